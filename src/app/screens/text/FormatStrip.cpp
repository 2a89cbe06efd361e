/*
 * Builds the row of chips, slides it open and shut with the field's selection, and runs the link
 * dialog. The controller's changed signal drives follow, which decides whether the row should show
 * and starts the height animation; each animated height causes a resize, and place then moves the
 * row. Clicks go the other way, from a chip to the controller, which edits the field and so raises
 * changed again. The strip never touches the text itself, and the dialog's coroutine has to allow
 * for the controller being gone when the answer comes.
 */
#include "screens/text/FormatStrip.h"

#include "screens/text/FormattingController.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Surface.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Markup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStaticText>
#include <QVariantAnimation>

namespace quillmar::text {

namespace {

enum class Look { bold, italic, underline, strike, mono, plain };

// One chip: a rounded pressable surface with an optional icon and its label, at least 44 × 40.
class Chip : public ui::Surface {
public:
    // The look changes only the label's font, so that a chip shows the style it applies; `primary`
    // changes only the ink.
    Chip(QString label, QString tooltip, Look look, QString icon, bool primary, QWidget *parent)
        : ui::Surface(parent), m_icon(std::move(icon)), m_primary(primary)
    {
        setObjectName(QStringLiteral("format-chip"));
        setAccessibleName(label);
        ui::Tooltip::attach(this, tooltip);
        setShape(Shape::rounded, 12);
        // A click keeps the focus (and the selection's look) in the field.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        m_font = theme::CurrentTheme::instance().theme().textTheme.bodyLarge.font();
        switch (look) {
        case Look::bold: m_font.setWeight(QFont::Bold); break;
        case Look::italic: m_font.setItalic(true); break;
        case Look::underline: m_font.setUnderline(true); break;
        case Look::strike: m_font.setStrikeOut(true); break;
        case Look::mono:
            m_font.setFamilies({QStringLiteral("monospace")});
            m_font.setStyleHint(QFont::Monospace);
            break;
        case Look::plain: break;
        }
        m_label.setText(label);
        m_label.setTextFormat(Qt::PlainText);
        // Lays the label out in the chip's own font before anything measures it, since sizeHint
        // and paintContent both rely on m_label.size(). Painting must set the same font, or the
        // text would not fit the measured place.
        m_label.prepare(QTransform(), m_font);
        ui::followTheme(this);
    }
    QString label() const { return m_label.text(); }
    QSize sizeHint() const override
    {
        const int icon = m_icon.isEmpty() ? 0 : 18 + 6;
        // Padding of 14 on both sides, plus 18 for the icon and 6 for its gap: a label 30 wide
        // with an icon gives 14 + 24 + 30 + 14 = 82. Without an icon a label 10 wide would give 38
        // and is raised to 44.
        return {std::max(44, 14 + icon + int(std::ceil(m_label.size().width())) + 14), 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    std::optional<QColor> fill() const override { return ui::schemeOf(this).surfaceContainerHighest; }
    void paintContent(QPainter &painter, const QRectF &box) override
    {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const QColor ink = m_primary ? scheme.primary : scheme.onSurface;
        const QSizeF text = m_label.size();
        const double icon = m_icon.isEmpty() ? 0 : 18 + 6;
        // Icon and label are centred as one group, so x is the group's left edge and moves past
        // the icon and its gap before the text is drawn.
        double x = box.center().x() - (icon + text.width()) / 2;
        if (!m_icon.isEmpty()) {
            ui::drawIcon(painter, QRectF(x, box.center().y() - 9, 18, 18), m_icon, ink, 18);
            x += icon;
        }
        painter.setFont(m_font);
        painter.setPen(ink);
        painter.drawStaticText(QPointF(x, box.center().y() - text.height() / 2), m_label);
    }

private:
    QString m_icon;
    bool m_primary;
    QFont m_font;
    QStaticText m_label;
};

} // namespace

FormatStrip::FormatStrip(FormattingController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("format-strip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);

    m_scroll = new ui::ScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("format-strip-row"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    struct ChipKind {
        const char *label, *tooltip;
        Look look;
        const char *icon;
        const char *mark; // none: quote or link
    };
    // The same mark is used for opening and closing. A row without a mark is told apart by its
    // label in the click handler, so renaming "Quote" or "Link" here needs the same change there,
    // and "Link" also selects the primary ink.
    static const ChipKind chips[] = {
        {"Bold", "Bold", Look::bold, "", "**"},
        {"Italic", "Italic", Look::italic, "", "__"},
        {"Underline", "Underline", Look::underline, "", "^^"},
        {"Strike", "Strike through", Look::strike, "", "~~"},
        {"Mono", "Fixed-width letters", Look::mono, "", "`"},
        {"Hidden", "Hidden until tapped", Look::plain, "visibility_off", "||"},
        {"Quote", "Quote", Look::plain, "format_quote", nullptr},
        {"Link", "Link to a web address", Look::plain, "link", nullptr},
    };
    for (const ChipKind &kind : chips) {
        const QString label = QString::fromLatin1(kind.label);
        auto *chip = new Chip(label, QString::fromLatin1(kind.tooltip), kind.look, QString::fromLatin1(kind.icon),
                              label == QLatin1String("Link"), row);
        layout->addWidget(chip);
        // The connection lasts as long as the strip and the chip, not the controller, so the slot
        // checks a guarded pointer before it uses it.
        QPointer<FormattingController> owner(&controller);
        connect(chip, &ui::Control::clicked, this, [owner, label, mark = kind.mark] {
            if (!owner)
                return;
            if (mark)
                owner->wrapSelection(QString::fromLatin1(mark), QString::fromLatin1(mark));
            else if (label == QLatin1String("Quote"))
                owner->quoteSelection();
            else
                startDetached(askLink(*owner), QStringLiteral("FormatStrip.askLink"));
        });
    }
    layout->addStretch(1);
    m_scroll->setWidget(row);
    row->setAutoFillBackground(false); // the scroll area asks for a fill; the bar's colour shows through

    m_height = new QVariantAnimation(this);
    m_height->setDuration(140);
    m_height->setEasingCurve(theme::motion::easeOutCubic());
    connect(m_height, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setFixedHeight(value.toInt());
    });

    connect(&controller, &FormattingController::changed, this, &FormatStrip::follow);
    // Needs m_height, so it comes after the animation is made. It brings the strip in line with a
    // selection that already exists, for which no signal would come.
    follow();
    place();
}

QWidget *FormatStrip::chip(const QString &label) const
{
    for (QWidget *c : chips())
        if (static_cast<Chip *>(c)->label() == label)
            return c;
    return nullptr;
}

QList<QWidget *> FormatStrip::chips() const
{
    QList<QWidget *> out;
    for (QWidget *c : m_scroll->widget()->findChildren<QWidget *>(QStringLiteral("format-chip"), Qt::FindDirectChildrenOnly))
        out.append(c);
    return out;
}

void FormatStrip::follow()
{
    bool shown = false;
    // Asks the cursor first, because value() copies the whole text and changed arrives on every
    // caret move.
    if (m_controller.field().textCursor().hasSelection()) {
        const TextValue value = m_controller.value();
        // A selection dragged backwards has its base after its extent, so the two are put in order
        // before the cut.
        const int start = std::min(value.base, value.extent);
        const int end = std::max(value.base, value.extent);
        shown = !markup::trimmed(value.text.mid(start, end - start)).isEmpty();
    }
    // Compares with the target state, not with the current height: further signals during the
    // slide must not start it again.
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_height->stop();
    // Starts from the height reached so far. If the selection goes when the strip is 30 high, it
    // closes from 30 to 0 without a jump.
    m_height->setStartValue(height());
    m_height->setEndValue(shown ? kHeight : 0);
    m_height->start();
    updateGeometry();
}

void FormatStrip::resizeEvent(QResizeEvent *) { place(); }

// At height 20 the row's top lies at -36, so its lowest 20 pixels are visible; at the full 56 it
// lies at 0.
void FormatStrip::place()
{
    // The row keeps its full height and sits on the strip's bottom edge while the strip grows.
    m_scroll->setGeometry(0, height() - kHeight, width(), kHeight);
}

QCoro::Task<> askLink(FormattingController &controller)
{
    // The reference is good only up to the co_await. The field and its controller may be destroyed
    // while the dialog is open, so everything after it goes through this pointer.
    QPointer<FormattingController> owner(&controller);
    const TextValue remembered = controller.value();
    if (!remembered.valid() || remembered.base == remembered.extent)
        co_return;
    ui::Navigator *navigator = ui::Navigator::of(&controller.field());
    if (!navigator)
        co_return;
    ui::TextPromptOptions prompt;
    prompt.title = QStringLiteral("Link these words to");
    prompt.hint = QStringLiteral("https://example.com");
    prompt.text = QStringLiteral("https://");
    prompt.selectText = false;
    prompt.inputHints = Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    prompt.confirm = QStringLiteral("Add link");
    prompt.cancel = QStringLiteral("Cancel");
    ui::RouteResult result = ui::showTextPrompt(*navigator, std::move(prompt));
    const std::optional<QVariant> answer = co_await result;
    if (!owner)
        co_return;
    // The remembered selection goes back on the field's text as it is now.
    TextValue value = owner->value();
    const int length = int(value.text.size());
    // The text may have become shorter meanwhile: a remembered 4 to 9 on a text of 6 characters
    // becomes 4 to 6. If both ends meet, linkSelection has nothing to wrap and returns the value
    // unchanged.
    value.base = std::min(remembered.base, length);
    value.extent = std::min(remembered.extent, length);
    // A cancelled dialog gives no answer and is passed on as an empty address, which linkSelection
    // returns unchanged; the comparison then keeps the field and its undo history untouched.
    const TextValue linked = linkSelection(value, answer ? answer->toString() : QString());
    if (!(linked == value))
        owner->setValue(linked);
}

} // namespace quillmar::text
