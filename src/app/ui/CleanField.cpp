/*
 * Builds a captioned text field with its own underline, a help or error line, and optionally a
 * counter, prefixes and a widget at the end. The input is either a one-line or a multi-line
 * editor, chosen once in the constructor, and the other pointer stays null. Changes typed or set
 * by code arrive in edited(), which applies the length limit, then refreshes the counter, then
 * calls the owner's callback. Lengths are counted in graphemes throughout, so the limit and the
 * counter agree. The input's focus events are watched because the underline is painted by the
 * field around it.
 */
#include "ui/CleanField.h"

#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "ui/CleanKit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::ui {

// Counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining accent
// counts as 1, although size() gives 2.
int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstGraphemes(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype at = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer graphemes than asked for, so all of it is returned. Otherwise the cut
        // falls on a boundary and never splits a surrogate pair or a combined character.
        if (next == -1)
            return text;
        at = next;
        ++seen;
    }
    return text.left(at);
}

// Null gives false, so the result of QApplication::focusWidget() can be passed in directly. The
// attribute also catches custom widgets that accept input methods.
bool isTextInput(const QWidget *widget)
{
    if (!widget)
        return false;
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// Tries to focus the node a little later, unless another text input has the focus by then. The
// timer belongs to `owner` and ends with it; the node may be deleted earlier, so it is held
// through a QPointer and checked when the timer fires.
QTimer *nudgeKeyboard(QWidget *node, QObject *owner)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    QPointer<QWidget> target(node);
    QObject::connect(timer, &QTimer::timeout, timer, [target] {
        if (!target || !target->isVisible())
            return;
        if (target->hasFocus())
            return; // no soft keyboard to show on this build
        if (isTextInput(QApplication::focusWidget()))
            return; // another text input took the focus: it keeps it
        target->setFocus(Qt::OtherFocusReason);
    });
    timer->start(CleanField::kNudgeMs);
    return timer;
}

namespace {

ui::Text *labelText(QString text, QWidget *parent, double size)
{
    auto *shown = new ui::Text(std::move(text), ui::Text::Role::bodySmall, parent);
    shown->setStyle(cleanLabelStyle(parent).withSize(size));
    shown->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    return shown;
}

// The 1 × 20 line after a prefix label, with 12 of space on each side.
class PrefixBar : public QWidget {
public:
    explicit PrefixBar(QWidget *parent) : QWidget(parent) { setFixedSize(25, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(12, 0, 1, 20), cleanLine(this));
    }
};

} // namespace

CleanField::CleanField(CleanFieldOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    ui::followTheme(this);
    const theme::TextTheme &type = ui::lookOf(this).textTheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);

    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(8);
    m_label = labelText(m_options.label, this, 12.5);
    captionRow->addWidget(m_label, 1);
    // The counter exists only when there is a limit and it is to be shown. refreshCounter() relies
    // on this when it reads maxLength; the limit itself works without a counter.
    if (m_options.maxLength && m_options.showCounter) {
        m_counter = labelText({}, this, 11.5);
        captionRow->addWidget(m_counter, 0, Qt::AlignRight);
    }
    column->addLayout(captionRow);

    m_inputRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_inputRow);
    row->setContentsMargins(0, 8, 0, 11);
    row->setSpacing(0);
    const theme::TextStyle inputStyle = type.bodyLarge.withSize(16.5);
    if (!m_options.prefixLabel.isEmpty()) {
        auto *prefix = labelText(m_options.prefixLabel, m_inputRow, 16.5);
        prefix->setStyle(inputStyle);
        theme::TextStyle tabular = inputStyle;
        // Figures of equal width keep prefixes with the same number of digits equally wide.
        tabular.tabularFigures = true;
        prefix->setStyle(tabular);
        prefix->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_prefixLabel = prefix;
        row->addWidget(prefix, 0, Qt::AlignVCenter);
        row->addWidget(new PrefixBar(m_inputRow), 0, Qt::AlignVCenter);
    }
    if (!m_options.prefixText.isEmpty()) {
        auto *prefix = labelText(m_options.prefixText, m_inputRow, 16.5);
        prefix->setStyle(inputStyle);
        prefix->setColorRole(&theme::ColorScheme::onSurface);
        row->addWidget(prefix, 0, Qt::AlignVCenter);
    }
    // A password field is forced to one line, because echo modes belong to QLineEdit. Zero or a
    // negative line count also becomes 1.
    const int lines = m_options.obscure ? 1 : std::max(1, m_options.maxLines);
    QWidget *input = nullptr;
    if (lines == 1) {
        // The initial text goes in before textChanged is connected, so it does not reach
        // onChanged; the refreshCounter() call at the end of the constructor counts it.
        m_line = new QLineEdit(m_options.initialText, m_inputRow);
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_options.hint);
        m_line->setAttribute(Qt::WA_MacShowFocusRect, false);
        connect(m_line, &QLineEdit::textChanged, this, &CleanField::edited);
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_options.onSubmitted)
                m_options.onSubmitted(m_line->text());
        });
        input = m_line;
    } else {
        m_multi = new QPlainTextEdit(m_options.initialText, m_inputRow);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setPlaceholderText(m_options.hint);
        // Tab leaves the field, as it does in a one-line input, instead of inserting a tab
        // character.
        m_multi->setTabChangesFocus(true);
        const int lineHeight = int(std::ceil(inputStyle.lineHeightPx())) + 4;
        // A line height of 24 gives 28 per line, so three lines make 28 × 3 + 8 = 92.
        m_multi->setFixedHeight(lineHeight * lines + 8);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &CleanField::edited);
        input = m_multi;
    }
    input->setFont(inputStyle.font());
    input->setAccessibleName(m_options.label);
    input->setEnabled(m_options.enabled);
    // The field paints its own underline: the input itself has no frame or background.
    input->setAutoFillBackground(false);
    // Built in a callback so that the colours can be taken from the current scheme again when the
    // theme changes.
    followThemeColours(input, [this, input] {
        QPalette palette = input->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, ui::schemeOf(this).onSurface);
        palette.setColor(QPalette::PlaceholderText, ui::withOpacity(cleanMuted(this), 0.8));
        input->setPalette(palette);
    });
    input->installEventFilter(this);
    row->addWidget(input, 1);

    m_endArea = new QWidget(m_inputRow);
    m_endArea->setMinimumSize(36, 32);
    auto *end = new QHBoxLayout(m_endArea);
    end->setContentsMargins(0, 0, 0, 0);
    if (m_options.obscure) {
        m_eye = new ui::IconButton(QStringLiteral("visibility"), QStringLiteral("Show"), m_endArea);
        m_eye->setObjectName(QStringLiteral("clean-eye"));
        m_eye->setFocusPolicy(Qt::NoFocus);
        connect(m_eye, &ui::Control::clicked, this, [this] { setObscured(!m_obscured); });
        end->addWidget(m_eye, 0, Qt::AlignCenter);
        // The suffix is not used on a password field.
        delete m_options.suffix;
        m_options.suffix = nullptr;
        // Comes after both m_line and m_eye are created, since it sets the echo mode of the one
        // and the icon, tooltip and name of the other.
        setObscured(true);
    } else if (m_options.suffix) {
        m_suffix = m_options.suffix;
        m_suffix->setParent(m_endArea);
        end->addWidget(m_suffix, 0, Qt::AlignCenter);
    }
    row->addWidget(m_endArea, 0, Qt::AlignVCenter);
    // With nothing to hold, the end area is hidden so that the input gets its width; setSuffix()
    // shows it again.
    if (!m_eye && !m_suffix)
        m_endArea->hide();
    column->addWidget(m_inputRow);

    m_supporting = labelText({}, this, 12.5);
    m_supporting->setStyle(cleanLabelStyle(this).withLineHeight(1.35));
    m_supporting->setMaxLines(0);
    m_supporting->setContentsMargins(0, 7, 0, 0);
    column->addWidget(m_supporting);

    refreshSupporting();
    refreshCounter();
}

QWidget *CleanField::input() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

QString CleanField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void CleanField::setHint(const QString &hint)
{
    m_options.hint = hint;
    if (m_line)
        m_line->setPlaceholderText(hint);
    else
        m_multi->setPlaceholderText(hint);
}

// Changes the label only if the field was built with a prefix label; otherwise the text is just
// stored.
void CleanField::setPrefixLabel(const QString &prefix)
{
    m_options.prefixLabel = prefix;
    if (m_prefixLabel)
        m_prefixLabel->setText(prefix);
}

// Goes through textChanged to edited(), so text set by code is cut to the limit and reported to
// onChanged like typed text. Mind this when calling it from within onChanged.
void CleanField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

void CleanField::setHelp(const QString &help)
{
    m_options.help = help;
    refreshSupporting();
}

void CleanField::setErrorText(const QString &error)
{
    m_options.errorText = error;
    refreshSupporting();
}

// Takes ownership of the suffix and deletes the one before it. Null removes the suffix and hides
// the end area. A password field keeps its eye button there, so the widget passed in is deleted at
// once and must not be used afterwards.
void CleanField::setSuffix(QWidget *suffix)
{
    if (m_options.obscure) {
        delete suffix;
        return;
    }
    delete m_suffix.data();
    m_suffix = suffix;
    if (suffix) {
        suffix->setParent(m_endArea);
        m_endArea->layout()->addWidget(suffix);
        // setParent() leaves a widget hidden, so it has to be shown explicitly.
        suffix->show();
    }
    m_endArea->setVisible(suffix != nullptr);
}

// Only the input is disabled; the eye button or suffix still responds. The repaint is needed
// because the underline depends on the enabled state.
void CleanField::setEnabledInput(bool enabled)
{
    m_options.enabled = enabled;
    input()->setEnabled(enabled);
    update();
}

// An error takes the place of the help, which is kept and returns once the error is empty.
QString CleanField::supportingText() const
{
    return m_options.errorText.isEmpty() ? m_options.help : m_options.errorText;
}

QString CleanField::counterText() const
{
    return m_counter ? m_counter->text() : QString();
}

void CleanField::refreshSupporting()
{
    const QString text = supportingText();
    m_supporting->setText(text);
    m_supporting->setColorRole(showsError() ? &theme::ColorScheme::error : &theme::ColorScheme::onSurfaceVariant);
    // Hidden when empty, so that the line and its top margin take no height. The underline takes
    // its colour from the error too, hence the repaint below.
    m_supporting->setVisible(!text.isEmpty());
    update();
}

void CleanField::refreshCounter()
{
    if (m_counter)
        m_counter->setText(QString::number(graphemeCount(text())) + QLatin1Char('/') + QString::number(*m_options.maxLength));
}

void CleanField::edited()
{
    // Writing the shortened text back emits textChanged again. The flag stops that inner call, so
    // the counter and onChanged run once, with the final text.
    if (m_limiting)
        return;
    if (m_options.maxLength) {
        const QString now = text();
        const int excess = graphemeCount(now) - *m_options.maxLength;
        if (excess > 0) {
            // Too long: the characters just typed or pasted before the caret that go past the
            // limit are dropped, whole; the rest of the text stays as it was.
            const int caret = m_line ? m_line->cursorPosition() : m_multi->textCursor().position();
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, now);
            finder.setPosition(caret);
            qsizetype start = caret;
            // Steps back from the caret one grapheme for each one too many. With a limit of 5,
            // typing X after "ab" in "abcde" gives "abXcde" with the caret at 3: start becomes 2
            // and "abcde" remains. The test for start > 0 stops at the beginning, before the
            // finder would return -1.
            for (int i = 0; i < excess && start > 0; ++i)
                start = finder.toPreviousBoundary();
            QString kept = now.left(start) + now.mid(caret);
            // With a limit of 4, "abcdef" and the caret at 0, there is nothing before the caret to
            // drop, so the end is cut and "abcd" remains.
            if (graphemeCount(kept) > *m_options.maxLength) // the caret stood too near the start
                kept = firstGraphemes(kept, *m_options.maxLength);
            m_limiting = true;
            if (m_line) {
                m_line->setText(kept);
                // setText() puts the caret at the end, so it is moved back to where the cut was
                // made, bounded by the new length.
                m_line->setCursorPosition(int(std::min<qsizetype>(start, kept.size())));
            } else {
                m_multi->setPlainText(kept);
                QTextCursor cursor = m_multi->textCursor();
                cursor.setPosition(int(std::min<qsizetype>(start, kept.size())));
                m_multi->setTextCursor(cursor);
            }
            m_limiting = false;
        }
    }
    refreshCounter();
    // The text is read again here, because `now` may still hold the characters that were dropped.
    if (m_options.onChanged)
        m_options.onChanged(text());
}

void CleanField::setObscured(bool obscured)
{
    m_obscured = obscured;
    if (m_line) {
        const int caret = m_line->cursorPosition();
        m_line->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
        m_line->setCursorPosition(caret);
    }
    if (m_eye) {
        // Icon, tooltip and accessible name tell what a click will do, not the present state:
        // "Show" while the text is hidden.
        m_eye->setIconName(obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        const QString tip = obscured ? QStringLiteral("Show") : QStringLiteral("Hide");
        ui::Tooltip::attach(m_eye, tip);
        m_eye->setAccessibleName(tip);
    }
}

QColor CleanField::underlineColour() const
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    const bool focused = input()->hasFocus() && m_options.enabled;
    // An error keeps its colour whether or not the input has the focus; the focus then shows only
    // in the line's width.
    if (showsError())
        return scheme.error;
    return focused ? scheme.primary : cleanLine(this);
}

double CleanField::underlineWidth() const
{
    return input()->hasFocus() && m_options.enabled ? 2 : 1;
}

void CleanField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect row = m_inputRow->geometry();
    const double lineWidth = underlineWidth();
    // QRect::bottom() is the last row of pixels, hence the + 1. A row with top 40 and height 50
    // has bottom 89, so a line of 2 runs from 88 to 90. It grows upward into the row's bottom
    // margin, and gaining the focus moves nothing.
    painter.fillRect(QRectF(row.left(), row.bottom() + 1 - lineWidth, row.width(), lineWidth), underlineColour());
}

void CleanField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Autofocus belongs to the first showing; a field hidden and shown again does not pull the
    // focus back.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_options.autofocus) {
        // Another text input that holds the focus keeps it. The nudge tests again later, in case
        // the focus did not arrive or that input has lost it.
        if (!isTextInput(QApplication::focusWidget()))
            input()->setFocus(Qt::OtherFocusReason);
        m_nudge = nudgeKeyboard(input(), this);
    }
}

bool CleanField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed: the base class returns false, so the input still receives it.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmar::ui
