/*
 * Builds the plain pages of the app from shared parts: buttons, notes, tappable rows, a page frame
 * and a sheet that asks where a photo comes from. The pressable parts share one pattern: they
 * derive from ui::Control, take a callback at construction, run it from activate() and paint the
 * hover overlay and ink themselves. Colours come from the scheme of the widget at paint time or
 * through a colour role, and fixed colours are renewed through followThemeColours. The page frame
 * keeps a bar above and optional buttons below a scrolling body, and its busy state is passed on
 * to those buttons. The photo sheet is a coroutine that reuses the tile and resumes with the id of
 * the tapped entry.
 */
#include "ui/CleanKit.h"

#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::ui {

// Looked up from the scheme at each call, so painters that call it inside paintEvent get the
// current theme's line without a connection of their own.
QColor cleanLine(const QWidget *widget)
{
    return ui::withOpacity(ui::schemeOf(widget).outlineVariant, 0.6);
}

QColor cleanMuted(const QWidget *widget)
{
    return ui::schemeOf(widget).onSurfaceVariant;
}

theme::TextStyle cleanLabelStyle(const QWidget *widget)
{
    return ui::lookOf(widget).textTheme.bodySmall.withColor(cleanMuted(widget)).withSize(12.5);
}

QColor codePageBackground(const QWidget *widget)
{
    const theme::ColorScheme scheme = ui::schemeOf(widget);
    // A dark scheme has black mixed into its surface, so the page lies darker than its
    // surroundings; other schemes already carry a fitting container tone.
    if (scheme.isDark())
        return ui::blend(scheme.surface, Qt::black, 0.28);
    return scheme.surfaceContainerLow;
}

// Runs `apply` at once, then on every frame of a theme animation and when the current theme
// changes. Because it runs before returning, whatever it captures must already be set. `owner` is
// the context object of both connections, so they end with it; anything else captured must live at
// least as long as `owner`.
void followThemeColours(QWidget *owner, std::function<void()> apply)
{
    apply();
    QObject::connect(&ui::ThemeAnimator::instance(), &ui::ThemeAnimator::frame, owner, apply);
    QObject::connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, owner, apply);
}

namespace {

constexpr int kSpinnerSide = 22;

// A kit text in the caption style, changed by `change`; its colour is read at every paint.
ui::Text *caption(QString text, QWidget *parent, double size = 12.5)
{
    auto *shown = new ui::Text(std::move(text), ui::Text::Role::bodySmall, parent);
    shown->setStyle(cleanLabelStyle(parent).withSize(size));
    shown->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    return shown;
}

ui::Text *bodyText(QString text, QWidget *parent, double size = 16.5)
{
    auto *shown = new ui::Text(std::move(text), ui::Text::Role::bodyLarge, parent);
    shown->setStyle(ui::lookOf(parent).textTheme.bodyLarge.withSize(size));
    shown->setColorRole(&theme::ColorScheme::onSurface);
    return shown;
}

void drawBottomLine(QPainter &painter, const QWidget *widget)
{
    // Fills the last pixel row: a widget 54 high gets its line from y 53 to 54, inside its own
    // area.
    painter.fillRect(QRectF(0, widget->height() - 1, widget->width(), 1), cleanLine(widget));
}

} // namespace

// ---- CleanButton

CleanButton::CleanButton(QString label, std::function<void()> onPressed, bool busy, QWidget *parent)
    : ui::Control(parent), m_label(std::move(label)), m_onPressed(std::move(onPressed)), m_busy(busy)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_spinner->setFixedSize(kSpinnerSide, kSpinnerSide);
    // Must follow the creation of the spinner, which refresh() uses without a check.
    refresh();
}

void CleanButton::setLabel(const QString &label)
{
    m_label = label;
    refresh();
}

void CleanButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void CleanButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

void CleanButton::setDanger(bool danger)
{
    // Only the colours depend on this flag, so a repaint is enough; the enabled state and the
    // accessible name stay as they are.
    m_danger = danger;
    update();
}

void CleanButton::setGeometryLook(int height, double radius)
{
    m_height = height;
    m_radius = radius;
    // The height is part of the button's look, so the layout is asked to measure again as well as
    // the button to repaint.
    updateGeometry();
    update();
}

// Brings the enabled state, spinner and accessible name in line with the fields; the setters for
// the label, the busy state and the callback end here, so their order doesn't matter.
void CleanButton::refresh()
{
    // An empty callback disables the button just as being busy does; fillColour() has to tell the
    // two apart.
    setEnabled(!m_busy && m_onPressed);
    m_spinner->setVisible(m_busy);
    setAccessibleName(m_label);
    update();
}

void CleanButton::activate()
{
    // Repeats the condition of refresh(), so a direct call while busy, or without a callback, does
    // nothing.
    if (!m_busy && m_onPressed)
        m_onPressed();
}

void CleanButton::resizeEvent(QResizeEvent *)
{
    // The spinner isn't in a layout, so it is centred here by hand: a button 300 wide puts it at x
    // (300 - 22) / 2 = 139.
    m_spinner->move((width() - kSpinnerSide) / 2, (height() - kSpinnerSide) / 2);
}

QColor CleanButton::fillColour() const
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    QColor fill = m_danger ? scheme.error : scheme.primary;
    // A busy button is disabled too, but it keeps its full colour behind the spinner; only one
    // disabled for another reason turns grey.
    if (!isEnabled() && !m_busy)
        fill = ui::withOpacity(scheme.onSurface, 0.12);
    return fill;
}

void CleanButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painted shape is m_height tall and centred in the widget: with a height of 52 in a
    // widget of 56 it starts at y 2.
    const QRectF box(0, (height() - m_height) / 2.0, width(), m_height);
    const QPainterPath shape = ui::roundedRect(box, m_radius);
    const QColor fill = fillColour();
    // A fully transparent fill is skipped, which is how GoogleButton gets by without a background.
    if (fill.alpha() > 0)
        painter.fillPath(shape, fill);
    const QColor ink = ui::schemeOf(this).onPrimary;
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(ink, overlayOpacity()));
    // The qualified name is needed, because the local colour `ink` hides the member function of
    // the same name.
    ui::Control::ink().paint(painter, shape, ink, 0.16);
    // While busy the label is left out, so the spinner, a child widget drawn on top, stands alone.
    if (!m_busy)
        paintIdle(painter, box);
}

void CleanButton::paintIdle(QPainter &painter, const QRectF &box)
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    // Only reached when not busy, so a disabled state here calls for the faded label and never for
    // the spinner.
    const QColor content = !isEnabled() ? ui::withOpacity(scheme.onSurface, 0.38)
                                        : (m_danger ? scheme.onError : scheme.onPrimary);
    const theme::TextStyle style = ui::lookOf(this).textTheme.labelLarge.withSize(16).withWeight(600);
    ui::drawText(painter, box.adjusted(16, 0, -16, 0), style, m_label, Qt::AlignCenter, 1, content);
}

// ---- GoogleButton

GoogleButton::GoogleButton(std::function<void()> onPressed, bool busy, QWidget *parent)
    : CleanButton(QStringLiteral("Continue with Google"), std::move(onPressed), busy, parent)
{
}

// An alpha of 0 makes the inherited paintEvent() leave out the fill, while the overlay, the ink
// and the busy handling still apply.
QColor GoogleButton::fillColour() const
{
    return Qt::transparent;
}

void GoogleButton::paintIdle(QPainter &painter, const QRectF &box)
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.setPen(QPen(cleanLine(this), 1.2));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen width of 1.2, so the whole stroke stays within the box instead of
    // being cut at the widget's edge.
    painter.drawPath(ui::roundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), m_radius));
    const theme::TextStyle words = ui::lookOf(this).textTheme.labelLarge.withSize(15.5).withWeight(600);
    // The disc (26), the gap (12) and the words are centred as one group, with 40 kept free. In a
    // box 320 wide the words get at most 242; words 180 wide put the left edge at 160 - (26 + 12 +
    // 180) / 2 = 51, and 51 is also left over on the right.
    const double textWidth = std::min(ui::textSize(words, m_label).width(), box.width() - 26 - 12 - 40);
    const double left = box.center().x() - (26 + 12 + textWidth) / 2;
    const QRectF disc(left, box.center().y() - 13, 26, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc);
    const theme::TextStyle mark = words.withSize(15).withWeight(700);
    // The disc is white in every theme, so the letter has a fixed colour instead of one from the
    // scheme.
    ui::drawText(painter, disc, mark, QStringLiteral("G"), Qt::AlignCenter, 1, QColor(0xFF4285F4));
    ui::drawText(painter, QRectF(disc.right() + 12, box.top(), textWidth, box.height()), words, m_label,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, isEnabled() ? scheme.onSurface : ui::withOpacity(scheme.onSurface, 0.38));
}

// ---- CleanPage

CleanPage::CleanPage(CleanPageOptions options, QList<QWidget *> children, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    ui::followTheme(this);
    // Three parts from top to bottom: the bar, the scrolling body and, if wanted, the button area.
    // Only the body stretches, so the other two stay in place while it scrolls.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new ui::AppBar(m_options.barTitle, this);
    if (m_options.showBack) {
        auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), m_bar);
        // The navigator is looked up at the press and not here, since the page may be built before
        // it is placed inside one; without a navigator the press does nothing.
        connect(back, &ui::Control::clicked, this, [this] {
            if (ui::Navigator *navigator = ui::Navigator::of(this))
                navigator->pop();
        });
        m_bar->setLeading(back);
    }
    for (QWidget *action : m_options.barActions)
        m_bar->addAction(action);
    column->addWidget(m_bar);

    m_body = new ui::ScrollPage(this);
    m_body->setPageMargins(QMarginsF(26, 0, 26, 20));
    // No spacing between sections: the gaps come from the margins of the parts themselves, such as
    // the 24 above a CleanSection.
    m_body->sections()->column()->setSpacing(0);
    auto *sections = m_body->sections();
    const bool header = !m_options.title.isEmpty() || !m_options.subtitle.isEmpty();
    if (!m_options.title.isEmpty()) {
        m_title = new ui::Text(m_options.title, ui::Text::Role::headlineMedium);
        m_title->setStyle(ui::lookOf(this).textTheme.headlineMedium.withWeight(600).withSize(30).withLetterSpacing(-0.4));
        m_title->setColorRole(&theme::ColorScheme::onSurface);
        m_title->setMaxLines(0);
        m_title->setContentsMargins(0, 6, 0, 0);
        sections->add(m_title, {}, ui::Gap::none);
    }
    if (!m_options.subtitle.isEmpty()) {
        m_subtitle = caption(m_options.subtitle, this, 14.5);
        m_subtitle->setStyle(cleanLabelStyle(this).withSize(14.5).withLineHeight(1.45));
        m_subtitle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_subtitle->setMaxLines(0);
        m_subtitle->setContentsMargins(0, 8, 0, 0);
        sections->add(m_subtitle, {}, ui::Gap::none);
    }
    // The extra 14 only separates a header from the content; a page with neither title nor
    // subtitle starts right with its children.
    if (header) {
        auto *space = new QWidget;
        space->setFixedHeight(14);
        sections->add(space, {}, ui::Gap::none);
    }
    for (QWidget *child : children) {
        // Remembers the first non-null child.
        if (!m_first)
            m_first = child;
        sections->add(child, {}, ui::Gap::none);
    }
    column->addWidget(m_body, 1);

    // The area exists only if a label asks for it, and each button only if its own label is set,
    // so m_main and m_secondary have to be checked before use.
    if (!m_options.actionLabel.isEmpty() || !m_options.secondaryLabel.isEmpty()) {
        m_bottom = new QWidget(this);
        m_bottom->setObjectName(QStringLiteral("clean-bottom"));
        auto *area = new QVBoxLayout(m_bottom);
        area->setContentsMargins(26, 6, 26, 14);
        area->setSpacing(4);
        if (!m_options.actionLabel.isEmpty()) {
            // An empty onAction still shows the button, but CleanButton then keeps it disabled.
            m_main = new CleanButton(m_options.actionLabel, m_options.onAction, m_options.busy, m_bottom);
            area->addWidget(m_main);
        }
        if (!m_options.secondaryLabel.isEmpty()) {
            m_secondary = new ui::Button(ui::Button::Kind::Text, m_options.secondaryLabel, m_bottom);
            followThemeColours(m_secondary, [this] {
                // Drops the style set by the previous run, so that style() starts from the current
                // theme's defaults and not from the old override with its old colours.
                m_secondary->setStyle(std::nullopt);
                theme::ButtonStyle style = m_secondary->style();
                const theme::ColorScheme scheme = ui::schemeOf(this);
                style.label = style.label.withSize(14.5).withWeight(600);
                style.foreground = m_options.secondaryDanger ? scheme.error : scheme.primary;
                style.minimumSize = QSizeF(120, 44);
                m_secondary->setStyle(style);
            });
            connect(m_secondary, &ui::Control::clicked, this, [this] {
                // Reads the busy flag at the press, which is why setBusy() also has to keep
                // m_options up to date.
                if (!m_options.busy && m_options.onSecondary)
                    m_options.onSecondary();
            });
            area->addWidget(m_secondary, 0, Qt::AlignHCenter);
        }
        column->addWidget(m_bottom);
    }
    // Comes last because both buttons must exist by now. The main one was built with the flag, but
    // the secondary one first learns of it here.
    setBusy(m_options.busy);
}

void CleanPage::setBusy(bool busy)
{
    m_options.busy = busy;
    if (m_main)
        m_main->setBusy(busy);
    if (m_secondary)
        m_secondary->setEnabled(!busy);
}

void CleanPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

// ---- CleanSection, CleanNote, CleanOr

CleanSection::CleanSection(QString text, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // Much more room above than below ties the heading to the content that follows it.
    column->setContentsMargins(0, 24, 0, 2);
    m_text = caption(std::move(text), this, 13);
    m_text->setWeight(600);
    m_text->setColorRole(&theme::ColorScheme::primary);
    column->addWidget(m_text);
}

CleanNote::CleanNote(QString text, bool isError, bool centered, QWidget *parent) : QWidget(parent), m_error(isError)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 0);
    m_text = caption(std::move(text), this, 13.5);
    // Replaces the style set by caption() to add the line height for text that wraps; the colour
    // role is chosen afterwards in recolour().
    m_text->setStyle(cleanLabelStyle(this).withSize(13.5).withLineHeight(1.4));
    m_text->setMaxLines(0);
    m_text->setAlignment((centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    column->addWidget(m_text);
    recolour();
}

void CleanNote::recolour()
{
    m_text->setColorRole(m_error ? &theme::ColorScheme::error : &theme::ColorScheme::onSurfaceVariant);
}

CleanOr::CleanOr(QWidget *parent) : QWidget(parent)
{
    ui::followTheme(this);
    m_word = caption(QStringLiteral("or"), this);
    setContentsMargins(0, 20, 0, 20);
}

QSize CleanOr::sizeHint() const
{
    // The 40 is the 20 above and the 20 below the word, the same offsets that paintEvent() uses: a
    // word 17 high gives 57.
    return {200, 40 + m_word->sizeHint().height()};
}

void CleanOr::paintEvent(QPaintEvent *)
{
    const QSize word = m_word->sizeHint();
    const int y = 20 + word.height() / 2;
    const int wordLeft = (width() - word.width()) / 2;
    // There is no layout, so the word is placed while painting; once it is in place, setting the
    // same geometry again changes nothing.
    m_word->setGeometry(wordLeft, 20, word.width(), word.height());
    QPainter painter(this);
    // The lines stop 14 short of the word. At a width of 200 with a word 14 wide, the word starts
    // at 93, the left line runs from 0 to 79 and the right one from 121 to 200. The max() keeps a
    // narrow widget from getting a negative width.
    painter.fillRect(QRectF(0, y, std::max(0, wordLeft - 14), 1), cleanLine(this));
    const double right = wordLeft + word.width() + 14;
    painter.fillRect(QRectF(right, y, std::max(0.0, width() - right), 1), cleanLine(this));
}

// ---- CleanTile

CleanTile::CleanTile(CleanTileOptions options, QWidget *parent) : ui::Control(parent), m_options(std::move(options))
{
    // Without a callback the tile is only a line of information: disabled, out of the focus order
    // and with the normal cursor.
    setEnabled(bool(m_options.onTap));
    setFocusPolicy(m_options.onTap ? Qt::StrongFocus : Qt::NoFocus);
    if (m_options.onTap)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_options.title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 15, 0, 15);
    row->setSpacing(0);
    auto *icon = new ui::Icon(m_options.icon, 23, this);
    icon->setColorRole(m_options.danger ? &theme::ColorScheme::error : &theme::ColorScheme::onSurfaceVariant);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = bodyText(m_options.title, this);
    if (m_options.danger)
        m_title->setColorRole(&theme::ColorScheme::error);
    texts->addWidget(m_title);
    if (!m_options.subtitle.isEmpty()) {
        auto *subtitle = caption(m_options.subtitle, this);
        subtitle->setMaxLines(2);
        texts->addWidget(subtitle);
    }
    // The texts take all spare width, which pushes the trailing value and the chevron to the right
    // edge.
    row->addLayout(texts, 1);
    if (!m_options.trailing.isEmpty()) {
        row->addSpacing(10);
        m_trailing = caption(m_options.trailing, this, 14);
        // Capped so that a long value can't crowd out the title.
        m_trailing->setMaximumWidth(140);
        if (m_options.accent) {
            m_trailing->setColorRole(&theme::ColorScheme::primary);
            m_trailing->setWeight(600);
        }
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    // The chevron marks a plain tile that can be tapped; dangerous and accented ones go without,
    // such as the entries of the photo sheet.
    if (m_options.onTap && !m_options.danger && !m_options.accent) {
        row->addSpacing(4);
        m_chevron = new ui::Icon(QStringLiteral("chevron_right"), 24, this);
        // setColor() fixes a colour, unlike a colour role, so it has to be set again whenever the
        // theme changes. m_chevron must be assigned first, as the function runs at once.
        followThemeColours(m_chevron, [this] { m_chevron->setColor(ui::withOpacity(cleanMuted(this), 0.6)); });
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
}

void CleanTile::activate()
{
    if (m_options.onTap)
        m_options.onTap();
}

void CleanTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
    ink().paint(painter, shape, ui::schemeOf(this).onSurface, 0.12);
    // Drawn after the overlay and the ink, so the separator stays visible on a pressed tile.
    drawBottomLine(painter, this);
}

// ---- CleanChoice

CleanChoice::CleanChoice(QString title, QString subtitle, bool selected, std::function<void()> onTap, QWidget *parent)
    : ui::Control(parent), m_selected(selected), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Must come before the title is moved into its text below, which leaves the string
    // unspecified.
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 11, 0, 11);
    row->setSpacing(0);
    row->addSpacing(20 + 16); // the radio mark is painted
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(bodyText(std::move(title), this));
    texts->addWidget(caption(std::move(subtitle), this));
    row->addLayout(texts, 1);
}

void CleanChoice::activate()
{
    if (m_onTap)
        m_onTap();
}

void CleanChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
    const theme::ColorScheme scheme = ui::schemeOf(this);
    // The pen is 2 wide and reaches 1 beyond the ring on each side, so the mark covers x 0 to 20,
    // exactly the room reserved in the layout. In a row 60 high the ring spans y 21 to 39.
    const QRectF ring(1, height() / 2.0 - 9, 18, 18);
    painter.setPen(QPen(m_selected ? scheme.primary : cleanMuted(this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        // A dot of radius 5 inside a stroke whose inner edge is at radius 8 leaves a clear gap of
        // 3.
        painter.drawEllipse(ring.center(), 5, 5);
    }
}

// ---- CleanPick

namespace {

// The tappable part of a CleanPick. It has no Q_OBJECT, so its meta-object reports the name of a
// base class; pickRowFactory() therefore knows it by a property.
class PickRow : public ui::Control {
public:
    PickRow(std::function<void()> onTap, QWidget *parent) : ui::Control(parent), m_onTap(std::move(onTap))
    {
        setEnabled(bool(m_onTap));
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void activate() override
    {
        if (m_onTap)
            m_onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        if (overlayOpacity() > 0)
            painter.fillPath(shape, ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
        ink().paint(painter, shape, ui::schemeOf(this).onSurface, 0.12);
        drawBottomLine(painter, this);
    }

private:
    std::function<void()> m_onTap;
};

// The row is one button for assistive technology.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) { addControllingSignal(QStringLiteral("clicked()")); }
};

// Qt offers objects of all kinds to an installed factory, so anything but a marked row must get
// nullptr, which leaves it to the other factories. The widget check comes first because the cast
// depends on it.
QAccessibleInterface *pickRowFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property("quillmarPickRow").toBool())
        return new ButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// A view that assistive technology never reads on its own.
void silence(QWidget *widget)
{
    widget->setAccessibleName(QString());
    // Lets a press on the icon or the value through to the row beneath, so the whole row acts as
    // one target.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

CleanPick::CleanPick(QString label, QString value, QWidget *leading, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);
    auto *shownLabel = caption(label, this);
    column->addWidget(shownLabel);
    // A static initialiser runs once per process, so the factory is installed with the first
    // CleanPick and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(pickRowFactory);
        return true;
    }();
    (void)installed;
    m_row = new PickRow(std::move(onTap), this);
    // Set before the accessible name: the factory looks for this property, and Qt keeps the
    // interface it first creates for an object, so a row asked about too early would stay without
    // the button role.
    m_row->setProperty("quillmarPickRow", true);
    m_row->setObjectName(QStringLiteral("clean-pick"));
    // Speaks label and value as one phrase, for instance "Country: Norway", since the views inside
    // the row are silenced. It is built before `value` is moved away below.
    m_row->setAccessibleName(label + QStringLiteral(": ") + value);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 9, 0, 10);
    row->setSpacing(0);
    // `leading` may be null; then the gap of 12 is left out too and the value starts at the left
    // edge.
    if (leading) {
        leading->setParent(m_row);
        silence(leading);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    auto *shownValue = bodyText(std::move(value), m_row);
    silence(shownValue);
    row->addWidget(shownValue, 1, Qt::AlignVCenter);
    auto *chevron = new ui::Icon(QStringLiteral("chevron_right"), 24, m_row);
    followThemeColours(chevron, [this, chevron] { chevron->setColor(ui::withOpacity(cleanMuted(this), 0.7)); });
    silence(chevron);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    column->addWidget(m_row);
}

// ---- CleanPhoto, CleanPhotoBlank

CleanPhoto::CleanPhoto(QWidget *photo, QString label, std::function<void()> onTap, QWidget *parent)
    : ui::Control(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Uses the label before it is moved into the text further down.
    setAccessibleName(label);
    setContentsMargins(0, 8, 0, 2);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    if (photo) {
        // The photo becomes a child of the button and lets the mouse through, so a press on it
        // counts as a press on the button.
        photo->setParent(this);
        photo->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(photo, 0, Qt::AlignCenter);
        row->addSpacing(18);
    }
    auto *text = new ui::Text(std::move(label), ui::Text::Role::labelLarge, this);
    text->setStyle(ui::lookOf(this).textTheme.labelLarge.withSize(15).withWeight(600));
    text->setColorRole(&theme::ColorScheme::primary);
    row->addWidget(text, 1, Qt::AlignVCenter);
}

void CleanPhoto::activate()
{
    if (m_onTap)
        m_onTap();
}

void CleanPhoto::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ui::roundedRect(QRectF(rect()), 40);
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
    ink().paint(painter, shape, ui::schemeOf(this).onSurface, 0.12);
}

CleanPhotoBlank::CleanPhotoBlank(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    ui::followTheme(this);
    setFixedSize(size, size);
}

void CleanPhotoBlank::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ui::drawIconDisc(painter, QRectF(rect()), QStringLiteral("add_a_photo"), ui::schemeOf(this).primary, 0.14,
                     iconSize());
}

// Resumes with "gallery", "camera" or "remove", or with nullopt when there is no navigator to show
// the sheet on or it closes without a choice. `context` and `name` are read only before the
// co_await, so neither needs to outlive the time the sheet is open.
QCoro::Task<std::optional<QString>> askPhotoSource(QWidget *context, const QString &name, bool canRemove)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(0);
    // The sheet is shown before it has entries, because their handlers need its route. The tiles
    // are added before the coroutine first suspends.
    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    // A guarded pointer, since a tile's handler may still be called after the route has been
    // deleted.
    QPointer<ui::Route> route = result.route();
    const auto entry = [&](const QString &id, const QString &icon, const QString &title) {
        // The handler copies `route` and `id`, as it outlives this call. It pops only while the
        // route is active, so a tap that comes after the sheet has been left doesn't pop anything;
        // the popped id is what the co_await below receives.
        auto *tile = new CleanTile({.icon = icon, .title = title, .onTap = [route, id] {
                                        if (route && route->isActive())
                                            route->pop(QVariant(id));
                                    },
                                    .accent = true});
        tile->setObjectName(QStringLiteral("photo-") + id);
        column->addWidget(tile);
    };
    entry(QStringLiteral("gallery"), QStringLiteral("photo_library"), QStringLiteral("Choose from gallery"));
    entry(QStringLiteral("camera"), QStringLiteral("photo_camera"), QStringLiteral("Take a photo"));
    if (canRemove)
        entry(QStringLiteral("remove"), QStringLiteral("delete"), QStringLiteral("Remove photo"));
    const std::optional<QVariant> answer = co_await result;
    // No value means that the sheet was closed without a choice, which the caller must not confuse
    // with "remove".
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::ui
