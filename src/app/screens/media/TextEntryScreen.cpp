/*
 * Shows a page for typing and styling one text, and hands the edited look back to its caller. The
 * page works on its own copy of the look: each control changes one field of it and calls
 * rebuild(), which pushes the look to the buttons, the text field and the box behind it. The typed
 * words stay in the field's document until finish() copies them into the look, emits it and pops
 * the route with it. Done, Escape and the route's pop guard all lead to finish(), which acts only
 * the first time.
 */
#include "screens/media/TextEntryScreen.h"

#include "platform/Haptics.h"
#include "screens/media/DrawTools.h"
#include "screens/media/EditorKit.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Tooltip.h"
#include "widgets/Motion.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar {

namespace {

// These equal TextArt::paddingOf() at font size 30: 0.42 × 30 and 0.2 × 30. The field's sizeHint()
// subtracts the same kPadX that FieldBox puts around it, so the two stay in step.
constexpr double kPadX = 12.6, kPadY = 6;

QString alignmentIcon(Qt::Alignment align)
{
    if (align & Qt::AlignLeft)
        return QStringLiteral("format_align_left");
    if (align & Qt::AlignRight)
        return QStringLiteral("format_align_right");
    return QStringLiteral("format_align_center");
}

// The position after the first `count` grapheme clusters of `text` from `from`.
int afterClusters(const QString &text, int from, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(from);
    int position = from;
    // Stops early at the end of the text and returns the last boundary reached; a count of 0
    // returns `from`.
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        position = int(next);
    }
    return position;
}

// The field inside the look's box, with the box's inner spacing around it.
class FieldBox : public QWidget {
public:
    explicit FieldBox(TextArtField *field) : m_field(field)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(int(std::lround(kPadX)), int(kPadY), int(std::lround(kPadX)), int(kPadY));
        layout->addWidget(field);
    }
    void setLook(const TextLook &look)
    {
        m_look = look;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn for background 0, but the layout margins stay, so the text does not
        // shift when the background is switched.
        if (const auto box = TextArt::boxOf(m_look, TextArtField::kSize)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(box->color);
            painter.drawRoundedRect(QRectF(rect()), box->radius, box->radius);
        }
    }

private:
    TextArtField *m_field;
    TextLook m_look;
};

} // namespace

TextArtField::TextArtField(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    // With no scroll bars the field grows with its text through sizeHint(), and the page's scroll
    // area does the scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setPlaceholderText(QStringLiteral("Type something"));
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    connect(document(), &QTextDocument::contentsChange, this, &TextArtField::keepLimit);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

void TextArtField::setLook(const TextLook &look)
{
    m_look = look;
    const TextArt::Style style = TextArt::styleOf(look, kSize);
    QFont font = style.text.font();
    setFont(font);
    document()->setDefaultFont(font);
    // The colour goes through the palette, not through character formats, so it covers text
    // already typed and text still to come.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, style.text.color);
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.38));
    setPalette(palette);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(look.align & Qt::AlignHorizontal_Mask);
    document()->setDefaultTextOption(option);
    // Line height is a block property, so it has to be merged into the blocks that exist; 122
    // percent matches the 1.22 of TextArt::styleOf().
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(look.align & Qt::AlignHorizontal_Mask);
    block.setLineHeight(122, QTextBlockFormat::ProportionalHeight);
    // Undo is off during the merge so that a look change is no undo step. Switching it off also
    // empties the undo stack, so undo reaches back only to the latest look change.
    const bool was = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    // The merge also emits contentsChange, and this flag stops keepLimit() from taking it for
    // typed text.
    m_trimming = true;
    all.mergeBlockFormat(block);
    m_trimming = false;
    document()->setUndoRedoEnabled(was);
    if (style.shadow) {
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(style.shadow->color);
        shadow->setOffset(style.shadow->offset);
        shadow->setBlurRadius(style.shadow->blur * 2);
        // setGraphicsEffect() takes ownership and deletes the effect set before, so a new one can
        // be made on each call.
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
    updateGeometry();
    viewport()->update();
    update();
}

void TextArtField::setWidest(int width)
{
    m_widest = std::max(60, width);
    updateGeometry();
}

QSize TextArtField::sizeHint() const
{
    // The probe has no wrapping width, so it gives the width of the longest unwrapped line, or of
    // the placeholder when nothing is typed. It lacks the 122 percent line height, so the height
    // is read from the real document once that is laid out at the chosen width. With m_widest at
    // 360, text 100 wide gives 104, while text 500 wide wraps at 334.8, rounded up to 335.
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(font());
    probe.setPlainText(toPlainText().isEmpty() ? placeholderText() : toPlainText());
    // The box is at least 60 wide and as wide as the text, within the page.
    const double inner = m_widest - 2 * kPadX;
    const double width = std::max(60 - 2 * kPadX, std::min(inner, probe.idealWidth() + 4));
    document()->setTextWidth(width);
    return QSize(int(std::ceil(width)), int(std::ceil(document()->size().height())));
}


// Trims an insertion that takes the text past kMaxCharacters. The cut comes off the end of the
// insertion, so text that already stood after it survives. If the limit were 10, pasting 5
// characters into 8 would give an excess of 3: the first 2 pasted stay and the caret goes right
// after them.
void TextArtField::keepLimit(int position, int removed, int added)
{
    (void)removed;
    if (m_trimming || added <= 0)
        return;
    // A paragraph break is one character both in the document and in toPlainText(), so document
    // positions index this string directly.
    const QString text = toPlainText();
    const int excess = graphemeCount(text) - kMaxCharacters;
    if (excess <= 0)
        return;
    // Keep the start of what was put in, whole clusters only, so an emoji is never cut.
    const int insertedClusters = graphemeCount(text.mid(position, added));
    const int keep = std::max(0, insertedClusters - excess);
    const int cut = afterClusters(text, position, keep);
    QTextCursor cursor(document());
    cursor.setPosition(cut);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    // Removing text emits contentsChange again; the flag makes that nested call return at once.
    m_trimming = true;
    cursor.removeSelectedText();
    m_trimming = false;
    QTextCursor caret = textCursor();
    caret.setPosition(cut);
    setTextCursor(caret);
}

TextEntryScreen::TextEntryScreen(TextLook look, QWidget *parent) : QWidget(parent), m_look(std::move(look))
{
    setObjectName(QStringLiteral("text-entry"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    m_alignButton = new RoundIconButton(alignmentIcon(m_look.align), QStringLiteral("Line up"), [this] { cycleAlignment(); });
    m_alignButton->setObjectName(QStringLiteral("text-align"));
    top->addWidget(m_alignButton);
    top->addSpacing(8);
    // The face reads m_look each time it paints, so rebuild() only has to call update() on it. The
    // circle is inset by half of the 1.4 pen, which keeps the outline inside the box.
    m_backgroundFace = new PaintedBox(QSize(42, 42), [this](QPainter &painter, const QRectF &r) {
        const int mode = m_look.background;
        const QRectF circle = r.adjusted(0.7, 0.7, -0.7, -0.7);
        painter.setPen(mode == 0 ? QPen(Qt::NoPen) : QPen(Qt::white, 1.4));
        painter.setBrush(mode == 0 ? QColor::fromRgbF(1, 1, 1, 0.16) : mode == 1 ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.54));
        painter.drawEllipse(circle);
        theme::TextStyle style;
        style.families = theme::fonts::textFamilies();
        style.size = 19;
        style.weight = 800;
        ui::drawText(painter, r, style, QStringLiteral("A"), Qt::AlignCenter, 1, mode == 1 ? Qt::black : Qt::white);
    });
    auto *background = pressable(m_backgroundFace, [this] { cycleBackground(); }, 0.9);
    background->setObjectName(QStringLiteral("text-background"));
    ui::Tooltip::attach(background, QStringLiteral("Background"));
    background->setAccessibleName(QStringLiteral("Background"));
    top->addWidget(background);
    top->addStretch(1);
    auto *doneFace = new PaintedBox(QSize(84, 40), [](QPainter &painter, const QRectF &r) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(r, 20, 20);
        theme::TextStyle style;
        style.families = theme::fonts::textFamilies();
        style.size = 15;
        style.weight = 700;
        ui::drawText(painter, r, style, QStringLiteral("Done"), Qt::AlignCenter, 1, Qt::black);
    });
    auto *done = pressable(doneFace, [this] { finish(); }, 0.94);
    done->setObjectName(QStringLiteral("text-done"));
    done->setAccessibleName(QStringLiteral("Done"));
    top->addWidget(done);
    column->addLayout(top);

    m_field = new TextArtField;
    m_field->setObjectName(QStringLiteral("text-field"));
    // The text goes in before the rebuild() at the end of the constructor, as setLook() formats
    // only the blocks that exist by then.
    m_field->setPlainText(m_look.text);
    auto *holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto *centre = new QGridLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_fieldBox = new FieldBox(m_field);
    // An aligned cell leaves the box at its size hint instead of stretching it, so it hugs the
    // text and stays centred as the text grows.
    centre->addWidget(m_fieldBox, 0, 0, Qt::AlignCenter);
    auto *scroll = new ui::ScrollArea;
    scroll->setWidget(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(scroll, 1);

    auto *chips = new QWidget;
    chips->setAttribute(Qt::WA_TranslucentBackground);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (int i = 0; i < int(textFonts().size()); ++i) {
        TextLook sample;
        sample.font = i;
        theme::TextStyle style = TextArt::styleOf(sample, 14.5).text;
        const QString name = QString::fromLatin1(textFonts()[size_t(i)].name);
        const int width = int(std::ceil(ui::textSize(style, name).width())) + 28;
        auto *face = new PaintedBox(QSize(width, 38), [this, i, style, name](QPainter &painter, const QRectF &r) {
            const bool chosen = m_look.font == i;
            painter.setPen(Qt::NoPen);
            painter.setBrush(chosen ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.12));
            painter.drawRoundedRect(r, 19, 19);
            ui::drawText(painter, r, style, name, Qt::AlignCenter, 1, chosen ? Qt::black : Qt::white);
        });
        auto *target = pressable(face, [this, i] { setFont(i); }, 0.92);
        target->setObjectName(QStringLiteral("text-font-%1").arg(i));
        target->setAccessibleName(name);
        chipRow->addWidget(target);
        m_fontChips.push_back(face);
    }
    chipRow->addStretch(1);
    auto *chipScroll = new ui::ScrollArea;
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setFixedHeight(38);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(chipScroll);

    m_colors = new ColorRow(m_look.color.rgba(), [this](QRgb colour) { setColor(QColor::fromRgba(colour)); });
    column->addWidget(m_colors);
    rebuild();
}

// Reapplies the look after a change to one of its fields. It leaves m_look.text out, since that
// still holds the opening text while the user types and would overwrite the newer words.
void TextEntryScreen::rebuild()
{
    m_alignButton->setIcon(alignmentIcon(m_look.align));
    m_backgroundFace->update();
    for (QWidget *chip : m_fontChips)
        chip->update();
    m_colors->setColor(m_look.color.rgba());
    m_field->setLook(m_look);
    static_cast<FieldBox *>(m_fieldBox)->setLook(m_look);
}

void TextEntryScreen::cycleAlignment()
{
    // centre → left → right → centre
    if (m_look.align & Qt::AlignLeft)
        m_look.align = Qt::AlignRight;
    else if (m_look.align & Qt::AlignRight)
        m_look.align = Qt::AlignHCenter;
    else
        m_look.align = Qt::AlignLeft;
    rebuild();
}

void TextEntryScreen::cycleBackground()
{
    m_look.background = (m_look.background + 1) % 3;
    rebuild();
}

void TextEntryScreen::setFont(int font)
{
    haptics().selectionClick();
    m_look.font = std::clamp(font, 0, int(textFonts().size()) - 1);
    rebuild();
}

void TextEntryScreen::setColor(QColor colour)
{
    m_look.color = colour;
    rebuild();
}

void TextEntryScreen::finish()
{
    if (m_finished)
        return;
    // Set before the signal and the pop, so a call that comes back in during either returns at
    // once and one result is delivered.
    m_finished = true;
    // Surrounding white space is dropped, so a text of spaces comes back as a look with empty
    // text, not as none.
    m_look.text = m_field->toPlainText().trimmed();
    emit finished(m_look);
    if (auto *navigator = ui::Navigator::of(this))
        if (auto *route = navigator->routeOf(this))
            route->pop(QVariant::fromValue(m_look));
}

void TextEntryScreen::paintEvent(QPaintEvent *)
{
    // The page dims what lies behind it with 70 percent black itself, since openTextEntry() sets
    // the popup's barrier opacity to 0.
    QPainter(this).fillRect(rect(), QColor::fromRgba(0xB3000000));
}

void TextEntryScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextEntryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
    QTextCursor end = m_field->textCursor();
    end.movePosition(QTextCursor::End);
    m_field->setTextCursor(end);
}

void TextEntryScreen::resizeEvent(QResizeEvent *event)
{
    // The 48 is made of the column's side margins, 12 each, and 24 more. A page 400 wide lets the
    // box grow to about 352.
    m_field->setWidest(width() - 48);
    QWidget::resizeEvent(event);
}

QCoro::Task<std::optional<TextLook>> openTextEntry(ui::Navigator &navigator, TextLook look)
{
    auto *page = new TextEntryScreen(std::move(look));
    ui::PopupOptions options;
    options.name = QStringLiteral("text-entry");
    options.barrierOpacity = 0;
    options.barrierDismissible = false;
    options.popOnEscape = true;
    options.motion = ui::PopupMotion::Fade;
    options.duration = std::chrono::milliseconds(160);
    options.reverseDuration = std::chrono::milliseconds(120);
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult result = navigator.pushPopup(page, options);
    // Back never closes the page by itself: it finishes like "Done", keeping what was typed.
    if (ui::Route *route = result.route()) {
        // The guarded pointer turns null if the page is deleted first, so a late pop request then
        // does nothing.
        QPointer<TextEntryScreen> guarded(page);
        route->setPopGuard([] { return false; }, [guarded](bool) {
            if (guarded)
                guarded->finish();
        });
    }
    const std::optional<QVariant> value = co_await result;
    // A route that ends without a value, or with one of another type, counts as no answer.
    if (!value || !value->canConvert<TextLook>())
        co_return std::nullopt;
    co_return value->value<TextLook>();
}

} // namespace quillmar
