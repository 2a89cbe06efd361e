// The composer's formatting verbs as (text, selection) pairs: "«" and "»" mark where the selection
// starts and ends, "|" a caret.
#include "screens/text/FormattingController.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace quillmar::text;

namespace {

TextValue value(QString marked)
{
    TextValue v;
    if (const qsizetype caret = marked.indexOf(u'|'); caret >= 0) {
        marked.remove(caret, 1);
        v.base = v.extent = int(caret);
    } else if (marked.contains(u'«')) {
        v.base = int(marked.indexOf(u'«'));
        marked.remove(v.base, 1);
        v.extent = int(marked.indexOf(u'»'));
        marked.remove(v.extent, 1);
    }
    v.text = marked;
    return v;
}

QString marked(const TextValue &v)
{
    if (!v.valid())
        return v.text;
    QString text = v.text;
    const int start = std::min(v.base, v.extent), end = std::max(v.base, v.extent);
    if (start == end)
        return text.insert(start, u'|');
    text.insert(end, u'»');
    return text.insert(start, u'«');
}

} // namespace

TEST(FormattingController, WrapSelection)
{
    struct Case {
        const char *before, *mark, *after;
    } cases[] = {
        {"make «bold» now", "**", "make **«bold»** now"},
        {"make« bold »now", "**", "make **«bold»** now"},       // spaces stay outside the marks
        {"make **«bold»** now", "**", "make «bold» now"},       // marked already: the marks go
        {"a «b» c", "`", "a `«b»` c"},
        {"a «  » c", "**", "a «  » c"},                          // only blanks: nothing
        {"a | c", "**", "a | c"},                                // a caret: nothing
        {"no selection", "**", "no selection"},
        {"«\u2003x\u00A0»", "||", "\u2003||«x»||\u00A0"},       // Unicode white space counts
    };
    for (const Case &c : cases) {
        const TextValue got = wrapSelection(value(QString::fromUtf8(c.before)), QString::fromUtf8(c.mark),
                                            QString::fromUtf8(c.mark));
        EXPECT_EQ(marked(got), QString::fromUtf8(c.after)) << c.before;
    }
    // A selection made backwards is taken the same way.
    TextValue backwards = value("x «yz» w");
    std::swap(backwards.base, backwards.extent);
    EXPECT_EQ(marked(wrapSelection(backwards, "__", "__")), "x __«yz»__ w");
}

TEST(FormattingController, QuoteSelection)
{
    struct Case {
        const char *before, *after;
    } cases[] = {
        {"«a\n\n> b»", "«> a\n\n> b»"},                   // blank lines stay, quoted ones too
        {"«> a\n\n> b»", "«a\n\nb»"},                     // all quoted: the marks go
        {"one\ntw|o\nthree", "one\n«> two»\nthree"},     // a caret quotes its line
        {"«one\n»two", "«> one»\ntwo"},                  // ending just after a break: not the next line
        {"x\n«  »\ny", "x\n«  »\ny"},                    // only blanks: already "all quoted"
        {"|", "|"},
        {"no selection", "no selection"},
    };
    for (const Case &c : cases) {
        TextValue v = value(QString::fromUtf8(c.before));
        if (QString::fromUtf8(c.before) == "no selection")
            v.base = v.extent = -1;
        EXPECT_EQ(marked(quoteSelection(v)), QString::fromUtf8(c.after)) << c.before;
    }
}

TEST(FormattingController, AppliesToTheFieldAsOneUndoStep)
{
    QPlainTextEdit field;
    FormattingController controller(&field);
    field.setPlainText("say hi");
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(4);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    controller.wrapSelection("~~", "~~");
    EXPECT_EQ(field.toPlainText(), "say ~~hi~~");
    EXPECT_EQ(field.textCursor().selectedText(), "hi");
    field.undo();
    EXPECT_EQ(field.toPlainText(), "say hi");
}
