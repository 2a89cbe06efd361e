#include "screens/text/FormattingController.h"

#include "util/Markup.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace quillmar::text {

TextValue wrapSelection(const TextValue &value, const QString &opening, const QString &closing)
{
    if (!value.valid() || value.base == value.extent)
        return value;
    const int start = std::min(value.base, value.extent);
    const int end = std::max(value.base, value.extent);
    const QString before = value.text.left(start);
    const QString selected = value.text.mid(start, end - start);
    const QString after = value.text.mid(end);
    const int open = int(opening.size());
    if (before.endsWith(opening) && after.startsWith(closing)) {
        // Already marked: the marks go.
        TextValue next;
        next.text = before.left(before.size() - open) + selected + after.mid(closing.size());
        next.base = start - open;
        next.extent = end - open;
        return next;
    }
    const QString words = markup::trimmed(selected);
    if (words.isEmpty())
        return value;
    int lead = 0;
    while (lead < selected.size() && markup::isSpace(selected[lead]))
        ++lead;
    const QString leading = selected.left(lead);
    const QString trailing = selected.mid(lead + words.size());
    TextValue next;
    next.text = before + leading + opening + words + closing + trailing + after;
    next.base = start + lead + open;
    next.extent = next.base + int(words.size());
    return next;
}

TextValue quoteSelection(const TextValue &value)
{
    if (!value.valid())
        return value;
    const QString &text = value.text;
    const int start = std::min(value.base, value.extent);
    const int end = std::max(value.base, value.extent);
    const bool collapsed = start == end;
    int lineStart = 0;
    if (start > 0) {
        const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), start - 1);
        lineStart = cut < 0 ? 0 : int(cut) + 1;
    }
    const qsizetype from = collapsed ? end : std::max(0, end - 1);
    qsizetype found = text.indexOf(QLatin1Char('\n'), from);
    int lineEnd = found < 0 ? int(text.size()) : int(found);
    if (lineEnd < lineStart)
        lineStart = lineEnd;
    QStringList lines = text.mid(lineStart, lineEnd - lineStart).split(QLatin1Char('\n'));
    const QString mark = QStringLiteral("> ");
    bool allQuoted = true;
    for (const QString &line : lines)
        if (!markup::trimmed(line).isEmpty() && !line.startsWith(mark))
            allQuoted = false;
    for (QString &line : lines) {
        if (allQuoted) {
            if (line.startsWith(mark))
                line.remove(0, 2);
        } else if (!markup::trimmed(line).isEmpty() && !line.startsWith(mark)) {
            line.prepend(mark);
        }
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    TextValue next;
    next.text = text.left(lineStart) + joined + text.mid(lineEnd);
    next.base = lineStart;
    next.extent = lineStart + int(joined.size());
    return next;
}

FormattingController::FormattingController(QPlainTextEdit *field) : QObject(field), m_field(field) {}

TextValue FormattingController::value() const
{
    const QTextCursor cursor = m_field->textCursor();
    TextValue value;
    value.text = m_field->toPlainText();
    value.base = cursor.anchor();
    value.extent = cursor.position();
    return value;
}

void FormattingController::setValue(const TextValue &value)
{
    // One edit of the whole text, so undo takes it back in one step.
    QTextCursor cursor = m_field->textCursor();
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(value.text);
    cursor.endEditBlock();
    if (value.valid()) {
        cursor.setPosition(value.base);
        cursor.setPosition(value.extent, QTextCursor::KeepAnchor);
    }
    m_field->setTextCursor(cursor);
}

void FormattingController::wrapSelection(const QString &opening, const QString &closing)
{
    const TextValue now = value();
    const TextValue next = text::wrapSelection(now, opening, closing);
    if (!(next == now))
        setValue(next);
}

void FormattingController::quoteSelection()
{
    const TextValue now = value();
    const TextValue next = text::quoteSelection(now);
    if (!(next == now))
        setValue(next);
}

} // namespace quillmar::text
