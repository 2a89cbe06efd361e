/*
 * Lays out one settings row from left to right: icon tile, title with an optional subtitle,
 * optional value, then the caller's trailing control or a chevron. The constructor builds only the
 * parts the options ask for, so the other methods test the pointers before use. Whether onTap is
 * set decides the cursor, the focus policy, the mouse handling and the painting together. Theme
 * colours go through applyColours, and the value's width is limited anew at each resize.
 */
#include "widgets/SettingsRow.h"

#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/ScreenSize.h"
#include "ui/Text.h"
#include "ui/CleanKit.h"
#include "widgets/FitText.h"
#include "widgets/SectionCard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::widgets {

namespace {

// The 32 × 32 tile with the white icon.
class IconTile : public QWidget {
public:
    IconTile(const QString &icon, QColor colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(32, 32);
        auto *glyph = new ui::Icon(icon, 18, this);
        glyph->setColor(QColor(Qt::white));
        // Centres the glyph in the tile: (32 - 18) / 2 = 7.
        glyph->setGeometry(7, 7, 18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }

private:
    QColor m_colour;
};

} // namespace

int SettingsRow::valueWidthLimit(int screenWidth)
{
    // 36 % of the screen's width, kept within 84 to 150: a width of 360 gives 130, 200 gives 84
    // (from 72) and 500 gives 150 (from 180).
    return std::clamp(int(std::lround(screenWidth * 0.36)), 84, 150);
}

QColor SettingsRow::destructiveRed(const QWidget *widget)
{
    // fromRgba takes the alpha from the constant as well, so both reds must carry it.
    return QColor::fromRgba(ui::schemeOf(widget).isDark() ? kRedDark : kRedLight);
}

SettingsRow::SettingsRow(SettingsRowOptions options, QWidget *parent) : CardRow(parent), m_options(std::move(options))
{
    const theme::Theme &look = ui::lookOf(this);
    setMinimumHeight(54);
    // The constructor's argument has been moved from; everything from here on reads m_options.
    setAccessibleName(m_options.title);
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        // Inert: the row itself answers no press (see the mouse events below), while its trailing
        // control still takes its own. Letting presses through the whole row would take them from
        // the trailing control too: Qt finds no widget under the pointer inside such a row.
        setFocusPolicy(Qt::NoFocus);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(0);
    row->addWidget(new IconTile(m_options.icon, m_options.color, this), 0, Qt::AlignVCenter);
    row->addSpacing(14);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1); // the column stands centred in the row
    // Without the style's own colour: the title follows the theme when it changes.
    const theme::TextStyle titleStyle = look.textTheme.bodyLarge.withColor(QColor());
    // Just one of m_fitTitle and m_title is made, which is why applyColours tests both.
    if (m_options.fitTitle) {
        m_fitTitle = new FitText(m_options.title, titleStyle, this);
        texts->addWidget(m_fitTitle);
    } else {
        m_title = new ui::Text(m_options.title, ui::Text::Role::bodyLarge, this);
        m_title->setStyle(titleStyle);
        // The style's colour is the theme's of the moment: the title follows the scheme instead.
        m_title->setColorRole(&theme::ColorScheme::onSurface);
        m_title->setMaxLines(2);
        texts->addWidget(m_title);
    }
    if (!m_options.subtitle.isEmpty()) {
        texts->addSpacing(1);
        m_subtitle = new ui::Text(m_options.subtitle, ui::Text::Role::bodySmall, this);
        m_subtitle->setStyle(look.textTheme.bodySmall.withLineHeight(1.3));
        m_subtitle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_subtitle->setMaxLines(4);
        texts->addWidget(m_subtitle);
    }
    texts->addStretch(1);
    // The texts take all the spare width, which pushes the value and the trailing part to the
    // right edge.
    row->addLayout(texts, 1);

    if (!m_options.value.isEmpty()) {
        row->addSpacing(10);
        m_value = new ui::Text(m_options.value, ui::Text::Role::bodyMedium, this);
        m_value->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
        limitValue();
    }
    if (m_options.trailing) {
        row->addSpacing(8);
        // From here the row owns the control and deletes it along with itself.
        m_options.trailing->setParent(this);
        row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
    } else if (m_options.onTap && !m_options.destructive) {
        // A chevron marks a row that can be tapped; a destructive row goes without one, and a
        // trailing control takes its place.
        row->addSpacing(2);
        m_chevron = new ui::Icon(QStringLiteral("chevron_right"), 20, this);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    // Registered last, since applyColours reads the titles and the chevron built above.
    followThemeColours(this, [this] { applyColours(); });
}

void SettingsRow::applyColours()
{
    // Other rows keep the colours set in the constructor.
    if (m_options.destructive) {
        const QColor red = destructiveRed(this);
        if (m_title)
            m_title->setColor(red);
        if (m_fitTitle)
            m_fitTitle->setColor(red);
    }
    if (m_chevron)
        m_chevron->setColor(ui::withOpacity(ui::schemeOf(this).outline, 0.7));
}

void SettingsRow::limitValue()
{
    if (!m_value)
        return;
    const int limit = valueWidthLimit(ui::screenSizeOf(this).width());
    // A short value keeps its natural width: with a limit of 130, a hint of 40 gives 40 and a hint
    // of 200 gives 130.
    m_value->setMaximumWidth(std::min(limit, m_value->sizeHint().width()));
}

void SettingsRow::resizeEvent(QResizeEvent *event)
{
    limitValue();
    ui::Control::resizeEvent(event);
}

void SettingsRow::activate()
{
    // Calling an empty std::function throws, so an inert row must do nothing here.
    if (m_options.onTap)
        m_options.onTap();
}

// The three mouse handlers share one rule: a row without onTap ignores the event, and Qt then
// offers it to the parent widget.
void SettingsRow::mousePressEvent(QMouseEvent *event)
{
    if (m_options.onTap)
        ui::Control::mousePressEvent(event);
    else
        event->ignore();
}

void SettingsRow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_options.onTap)
        ui::Control::mouseMoveEvent(event);
    else
        event->ignore();
}

void SettingsRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_options.onTap)
        ui::Control::mouseReleaseEvent(event);
    else
        event->ignore();
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    // An inert row shows no feedback; its child widgets still paint themselves.
    if (!m_options.onTap)
        return;
    QPainter painter(this);
    paintFeedback(painter);
}

} // namespace quillmar::widgets
