// The composer's formatting verbs and the link answer as (text, selection) pairs: "«" and "»" mark
// where the selection starts and ends, "|" a caret. The live styling as a table of texts and their
// runs, a property over random markup, and the highlighter on a real field: marks spanning lines
// (which a block-by-block toy misses), only changed slices formatted again, the plain path without
// a mark search, pre-edit text, and passes that are no edit. The tidied text menu.
#include "screens/text/FormattingController.h"

#include "screens/chat/composer/Composer.h"
#include "theme/Theme.h"
#include "util/Markup.h"

#include "support/RunTask.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::text;
using namespace std::chrono_literals;

namespace {

// Turns a marked string into the value it stands for. "make «bold» now" gives the text "make bold
// now" with base 5 and extent 9. A string with neither sign keeps whatever selection a fresh
// TextValue has.
TextValue value(QString marked)
{
    TextValue v;
    // The first "|" is taken as a caret before any « is looked for, so an input here can't hold a
    // spoiler mark as text. Those appear only in expected strings, which are compared and never
    // parsed.
    if (const qsizetype caret = marked.indexOf(u'|'); caret >= 0) {
        marked.remove(caret, 1);
        v.base = v.extent = int(caret);
    } else if (marked.contains(u'«')) {
        // The opening sign must be taken out before the closing one is looked up. Only then is the
        // index of » a position in the final text: 9 in "make bold» now", where it would have been
        // 10 before.
        v.base = int(marked.indexOf(u'«'));
        marked.remove(v.base, 1);
        v.extent = int(marked.indexOf(u'»'));
        marked.remove(v.extent, 1);
    }
    v.text = marked;
    return v;
}

// The inverse of value(), so that a failing case prints in the notation of its table. The
// direction of the selection is lost on the way, as base and extent are put in order first.
QString marked(const TextValue &v)
{
    // A value without a valid selection prints as bare text, which is how the "no selection" rows
    // tell it from a caret at 0.
    if (!v.valid())
        return v.text;
    QString text = v.text;
    const int start = std::min(v.base, v.extent), end = std::max(v.base, v.extent);
    if (start == end)
        return text.insert(start, u'|');
    // The end goes in first. Inserting at the start would shift the text behind it and put » one
    // place too early.
    text.insert(end, u'»');
    return text.insert(start, u'«');
}

} // namespace

TEST(FormattingController, WrapSelection)
{
    // The same mark opens and closes in each row. The expected string carries the selection too,
    // so a row fails when the marks are right but the selection has moved off the words, as it
    // would if it grew to take in the marks.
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
    // value() can only write a selection forwards, so the ends are swapped by hand: base 2 and
    // extent 4 become base 4 and extent 2. Code that took base for the start would put the marks
    // the wrong way round.
    std::swap(backwards.base, backwards.extent);
    EXPECT_EQ(marked(wrapSelection(backwards, "__", "__")), "x __«yz»__ w");
}

// Quoting works on whole lines and toggles. If each line with words in it is quoted, the "> "
// marks go; otherwise the unquoted ones get them. Afterwards the selection covers the lines that
// were worked on, even where it began as a caret.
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
        // Sets the invalid selection outright instead of relying on the default. marked() then
        // prints no sign at all, so the row also checks that quoteSelection leaves the value
        // without a selection.
        if (QString::fromUtf8(c.before) == "no selection")
            v.base = v.extent = -1;
        EXPECT_EQ(marked(quoteSelection(v)), QString::fromUtf8(c.after)) << c.before;
    }
}

TEST(FormattingController, AppliesToTheFieldAsOneUndoStep)
{
    QPlainTextEdit field;
    FormattingController controller(&field);
    // setPlainText also resets the undo history, so the wrap below is the only thing left to undo.
    field.setPlainText("say hi");
    QTextCursor cursor = field.textCursor();
    // The anchor at 4 and the caret at 6 select "hi" in "say hi".
    cursor.setPosition(4);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    controller.wrapSelection("~~", "~~");
    EXPECT_EQ(field.toPlainText(), "say ~~hi~~");
    EXPECT_EQ(field.textCursor().selectedText(), "hi");
    // A single undo has to remove both marks. Had they gone in as two steps, one of them would
    // still be in the text.
    field.undo();
    EXPECT_EQ(field.toPlainText(), "say hi");
}

TEST(FormattingController, LinkSelection)
{
    struct Case {
        const char *before, *answer, *after;
    } cases[] = {
        {"see «this» now", "", "see «this» now"},                                     // cancelled or empty
        {"see «this» now", "  https://  ", "see «this» now"},                         // "https://" alone
        {"see «this» now", " example.com/a ", "see [«this»](https://example.com/a) now"}, // no scheme
        {"see «this» now", "http://x.y", "see [«this»](http://x.y) now"},
        {"see «this» now", "mailto:a@b.c", "see [«this»](mailto:a@b.c) now"},
        {"see «this» now", "tel:+123", "see [«this»](tel:+123) now"},
        {"see «this» now", "HTTPS://X.Y", "see [«this»](HTTPS://X.Y) now"},           // capitals kept
        {"see «this» now", "https://a b", "see «this» now"},                         // a space
        {"see «this» now", "https://a(b)", "see «this» now"},                        // a parenthesis
        {"see «this» now", "x\u00A0y", "see «this» now"},                             // Unicode white space
        {"see [«this»](https://x.y) now", "https://x.y", "see «this» now"},           // the same link goes
        {"see | now", "https://x.y", "see | now"},                                   // no words selected
    };
    for (const Case &c : cases)
        EXPECT_EQ(marked(linkSelection(value(QString::fromUtf8(c.before)), QString::fromUtf8(c.answer))),
                  QString::fromUtf8(c.after))
            << c.before << " / " << c.answer;
}

namespace {

// The runs written as ⟨text⟩ and their style: m a mark, q a quote mark, Q a quote body, and the
// letters B I U S M H L for bold, italic, underline, struck, mono, hidden and link.
QString describe(const QString &text, const std::optional<std::vector<StyledRun>> &runs)
{
    // No runs at all means the text needs no styling and takes the ordinary rendering. That
    // differs from a single unstyled run, which prints as ⟨text⟩ with no letter after it.
    if (!runs)
        return QStringLiteral("ordinary");
    QString out;
    for (const StyledRun &run : *runs) {
        // The words are cut from the text by the run's own start and length, so a wrong offset
        // shows up as missing or repeated characters in the output.
        out += u'⟨' + text.mid(run.start, run.length) + u'⟩';
        const RunStyle &s = run.style;
        switch (s.kind) {
        case RunStyle::Kind::mark: out += u'm'; break;
        case RunStyle::Kind::quoteMark: out += u'q'; break;
        case RunStyle::Kind::quoteBody: out += u'Q'; break;
        case RunStyle::Kind::text: break;
        }
        // The letters come out in this fixed order, whatever the nesting: italic inside bold and
        // bold inside italic both print "BI".
        const std::pair<bool, char16_t> flags[] = {{s.bold, u'B'},  {s.italic, u'I'},  {s.underline, u'U'},
                                                   {s.strike, u'S'}, {s.mono, u'M'},    {s.spoiler, u'H'},
                                                   {s.link, u'L'}};
        for (const auto &[on, letter] : flags)
            if (on)
                out += QChar(letter);
    }
    return out;
}

} // namespace

TEST(FormattingController, RunsOfTheMarkup)
{
    // The runs of a row, read in order, spell the whole text, and neighbours of the same style are
    // joined: "||^^~~" is three marks but one run. "ordinary" is expected only where nothing looks
    // like markup; mark characters that form no pair still give runs, though unstyled ones.
    struct Case {
        const char *text, *runs;
    } cases[] = {
        {"plain words\nand lines", "ordinary"},
        {"", "ordinary"},
        {"**bold** x", "⟨**⟩m⟨bold⟩B⟨**⟩m⟨ x⟩"},
        {"a **b __c__ d** e", "⟨a ⟩⟨**⟩m⟨b ⟩B⟨__⟩m⟨c⟩BI⟨__⟩m⟨ d⟩B⟨**⟩m⟨ e⟩"},
        {"||^^~~x~~^^||", "⟨||^^~~⟩m⟨x⟩USH⟨~~^^||⟩m"},                 // marks of every depth look alike
        {"`**a**` b", "⟨`⟩m⟨**a**⟩M⟨`⟩m⟨ b⟩"},                          // code does not nest
        {"[site](https://a.b/c) x", "⟨[⟩m⟨site⟩L⟨](https://a.b/c)⟩m⟨ x⟩"},
        {"[**a**](http://x)", "⟨[**⟩m⟨a⟩BL⟨**](http://x)⟩m"},
        {"**a\nb** c", "⟨**⟩m⟨a\nb⟩B⟨**⟩m⟨ c⟩"},                       // a mark spanning lines
        {"```code\nmore```", "⟨```⟩m⟨code\nmore⟩M⟨```⟩m"},
        {"snake__case__name ** no**", "⟨snake__case__name ** no**⟩"},  // mark characters, no pair
        {"> **q**\nplain", "⟨> ⟩q⟨**q**⟩Q⟨\nplain⟩"},                   // quotes: marks stay plain
        {"a\n> b\n> c", "⟨a\n⟩⟨> ⟩q⟨b⟩Q⟨\n⟩⟨> ⟩q⟨c⟩Q"},
        {"x > **y**", "⟨x > **y**⟩"},                                   // "> " inside a line: nothing styled
        {"> ", "⟨> ⟩q"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(describe(text, markupRuns(text)), QString::fromUtf8(c.runs)) << c.text;
    }
}

namespace {

QString randomMarkup(QRandomGenerator &random)
{
    // The pieces are whole and half marks, so that joining them gives pairs, overlaps, stray
    // brackets and unclosed code by chance. The emoji takes two UTF-16 units, which makes
    // positions and visible characters differ.
    static const char *const pieces[] = {"a", "bc", " ", "\n", "*", "**", "__", "~~", "^^", "`", "```", "||",
                                         "[", "](https://x.y)", "(", ")", "> ", "é", "😀"};
    QString out;
    // Between 1 and 30 pieces, since bounded() leaves out its upper limit; the text is never
    // empty.
    const int count = 1 + int(random.bounded(30));
    for (int i = 0; i < count; ++i)
        out += QString::fromUtf8(pieces[random.bounded(int(std::size(pieces)))]);
    return out;
}

// The positions a caret visits with Right from the start and Left from the end.
std::vector<int> caretWalk(QPlainTextEdit &field)
{
    std::vector<int> visited;
    QTextCursor start = field.textCursor();
    start.movePosition(QTextCursor::Start);
    field.setTextCursor(start);
    // characterCount() includes the separator that ends the last block, so the last caret position
    // is one less: "ab\nc" counts 5 and ends at 4.
    const int end = int(field.document()->characterCount()) - 1;
    // Two presses more than the last position, so the walk surely arrives and then shows that the
    // caret stays put. For "ab\nc" the visits are 1, 2, 3, 4, 4, 4, and the way back gives 3, 2,
    // 1, 0, 0, 0.
    for (int step = 0; step <= end + 1; ++step) {
        QTest::keyClick(&field, Qt::Key_Right);
        visited.push_back(field.textCursor().position());
    }
    for (int step = 0; step <= end + 1; ++step) {
        QTest::keyClick(&field, Qt::Key_Left);
        visited.push_back(field.textCursor().position());
    }
    return visited;
}

} // namespace

TEST(FormattingController, RunsSpellTheTextAndTheCaretMovesOverThePlainCharacters)
{
    // A fixed seed gives the same 300 texts in each run, so a failure can be repeated.
    QRandomGenerator random(29);
    QPlainTextEdit styled, plain;
    FormattingController controller(&styled);
    // Both fields get the same size and are shown, so that the styling is the only difference
    // between the two caret walks.
    for (QPlainTextEdit *field : {&styled, &plain}) {
        field->resize(300, 200);
        field->show();
    }
    for (int round = 0; round < 300; ++round) {
        const QString text = randomMarkup(random);
        // The forward walk of the mark search finds what a fresh search from each place finds.
        markup::MarkSearch walk(text);
        // The place to search from only ever rises, as the kept search walks forward. It may equal
        // the length of the text, so a search from the very end is compared too.
        for (int from = 0; from <= text.size();) {
            const auto kept = walk.next(from);
            const auto fresh = markup::next(text, from);
            // Must stop the test, not just note the failure: the comparison below reads through
            // both results.
            ASSERT_EQ(kept.has_value(), fresh.has_value()) << text.toStdString() << " from " << from;
            if (!fresh)
                break;
            EXPECT_EQ(std::tie(kept->start, kept->innerStart, kept->innerEnd, kept->end, kept->type, kept->url),
                      std::tie(fresh->start, fresh->innerStart, fresh->innerEnd, fresh->end, fresh->type, fresh->url))
                << text.toStdString() << " from " << from;
            // For a pair from 0 to 5, as in "**a**", odd rounds go on from 5 and even ones from 1.
            // The second way also starts searches in the middle of a mark and finds pairs nested
            // in others.
            from = round % 2 ? fresh->end : fresh->start + 1; // past the pair, or into it
        }
        const auto runs = markupRuns(text);
        // Runs must tile the text: each starts where the one before ended, none is empty, and
        // together they reach the end. "**bold** x" is 2 + 4 + 2 + 2 = 10 characters.
        if (runs) {
            int at = 0;
            for (const StyledRun &run : *runs) {
                ASSERT_EQ(run.start, at) << text.toStdString();
                ASSERT_GT(run.length, 0) << text.toStdString();
                at += run.length;
            }
            ASSERT_EQ(at, text.size()) << text.toStdString();
        }
        // Only every tenth round goes through the fields, since a caret walk sends a key press for
        // each step in both directions.
        if (round % 10 == 0) {
            styled.setPlainText(text);
            plain.setPlainText(text);
            EXPECT_EQ(styled.toPlainText(), text);
            EXPECT_EQ(caretWalk(styled), caretWalk(plain)) << text.toStdString();
        }
    }
}

namespace {

// A highlighter working block by block: each line's runs from its own text alone.
class BlockByBlock : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // `text` is one line without its neighbours, so "say **bold" has an opening mark and no
    // closing one, and gets no bold. That is the miss the tests below show against the real
    // highlighter.
    void highlightBlock(const QString &text) override
    {
        if (const auto runs = markupRuns(text))
            for (const StyledRun &run : *runs)
                if (run.style.bold) {
                    QTextCharFormat bold;
                    bold.setFontWeight(QFont::Bold);
                    setFormat(run.start, run.length, bold);
                }
    }
};

// The format the layout draws the character at `position` with.
QTextCharFormat drawnAt(QPlainTextEdit &field, int position)
{
    // A syntax highlighter puts its formats in the block's layout and not in the document, so
    // asking a cursor for its format would show none of them. Layout ranges count from the start
    // of the block: position 12 in a text whose second line starts at 11 is offset 1.
    const QTextBlock block = field.document()->findBlock(position);
    QTextCharFormat format = block.charFormat();
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (position - block.position() >= range.start && position - block.position() < range.start + range.length)
            format.merge(range.format);
    return format;
}

// Sends one key at a time, so the highlighter has to follow each half-finished state of the
// markup, as with real typing. A line break goes in as Return, which splits the block.
void typeInto(QPlainTextEdit &field, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(&field, Qt::Key_Return);
        else
            QTest::keyClicks(&field, QString(c));
    }
}

} // namespace

TEST(FormattingController, TheFieldShowsMarksFadedAndContentsStyledAcrossLines)
{
    QPlainTextEdit field, toy;
    FormattingController controller(&field);
    new BlockByBlock(toy.document());
    typeInto(field, "say **bold\nwords** [go](https://x.y)");
    typeInto(toy, "say **bold\nwords**");
    EXPECT_EQ(field.toPlainText(), "say **bold\nwords** [go](https://x.y)") << "the text is the markup itself";
    EXPECT_EQ(field.textCursor().position(), field.toPlainText().size());

    const QColor ink = field.palette().color(QPalette::Text);
    // Positions in "say **bold\nwords**": the opening mark is at 4 and 5, "bold" starts at 6, the
    // second line at 11, and the closing mark at 16.
    const QTextCharFormat mark = drawnAt(field, 4);
    EXPECT_NEAR(mark.foreground().color().alphaF(), 0.35, 0.01);
    // rgb() leaves the alpha out, so this checks that a mark has the field's own text colour and
    // differs only in opacity.
    EXPECT_EQ(mark.foreground().color().rgb(), ink.rgb());
    EXPECT_EQ(drawnAt(field, 6).fontWeight(), QFont::Bold) << "the first line's words";
    EXPECT_EQ(drawnAt(field, 12).fontWeight(), QFont::Bold) << "the second line's words";
    EXPECT_EQ(drawnAt(field, 16).fontWeight(), QFont::Normal) << "the closing mark";
    const int go = int(field.toPlainText().indexOf("go"));
    EXPECT_EQ(drawnAt(field, go).foreground().color(), theme::themeOf(&field).scheme.primary);
    EXPECT_TRUE(drawnAt(field, go).fontUnderline());

    EXPECT_EQ(drawnAt(toy, 12).fontWeight(), QFont::Normal) << "block by block the second line is missed";
    EXPECT_NE(drawnAt(toy, 6).fontWeight(), QFont::Bold);
}

TEST(FormattingController, OnlyBlocksWhoseSliceChangedAreFormattedAgain)
{
    QPlainTextEdit field;
    FormattingController controller(&field);
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("line %1 with words").arg(i);
    lines[3] = "open **here";
    field.setPlainText(lines.join('\n'));
    MarkupHighlighter &h = controller.highlighter();

    // A letter inside line 20: only that block.
    QTextCursor at(field.document()->findBlockByNumber(20));
    at.movePosition(QTextCursor::EndOfBlock);
    field.setTextCursor(at);
    // The counter only adds up, so each step takes its value first and checks the difference.
    int before = h.blocksFormatted();
    QTest::keyClicks(&field, "x");
    EXPECT_EQ(h.blocksFormatted() - before, 1);

    // The closing mark on line 10 makes lines 3 to 10 bold, and nothing after.
    at = QTextCursor(field.document()->findBlockByNumber(10));
    at.movePosition(QTextCursor::EndOfBlock);
    field.setTextCursor(at);
    before = h.blocksFormatted();
    QTest::keyClicks(&field, "*");
    EXPECT_EQ(h.blocksFormatted() - before, 1) << "one star closes nothing yet";
    before = h.blocksFormatted();
    QTest::keyClicks(&field, "*");
    EXPECT_EQ(h.blocksFormatted() - before, 8);
    EXPECT_EQ(drawnAt(field, field.document()->findBlockByNumber(7).position()).fontWeight(), QFont::Bold);
    EXPECT_EQ(drawnAt(field, field.document()->findBlockByNumber(11).position()).fontWeight(), QFont::Normal);

    // Taking it away again restyles the same blocks back.
    before = h.blocksFormatted();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(h.blocksFormatted() - before, 9) << "Qt formats the block after a deletion too";
    EXPECT_EQ(drawnAt(field, field.document()->findBlockByNumber(7).position()).fontWeight(), QFont::Normal);
}

TEST(FormattingController, PlainTextTakesTheOrdinaryRenderingWithoutAMarkSearch)
{
    QPlainTextEdit field;
    FormattingController controller(&field);
    typeInto(field, "just words, lines\nand (brackets) - 100% plain!");
    // Brackets, a dash and a percent sign must not start a search, or writing ordinary text would
    // pay for one at each key.
    EXPECT_EQ(controller.highlighter().searches(), 0);
    for (QTextBlock b = field.document()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
    typeInto(field, " > x");
    EXPECT_GT(controller.highlighter().searches(), 0) << "\"> \" inside a line takes the quote path";
    field.clear();
    // Taken after clear(), so that only the typing below is measured. The emptied field has to
    // return to the path without a search, even though its earlier text had left it.
    const int before = controller.highlighter().searches();
    typeInto(field, "plain again");
    EXPECT_EQ(controller.highlighter().searches(), before);
    for (QTextBlock b = field.document()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
}

TEST(FormattingController, PreeditTextKeepsItsOwnLook)
{
    QPlainTextEdit field;
    field.show();
    FormattingController controller(&field);
    typeInto(field, "**a** ");
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    underline.setUnderlineStyle(QTextCharFormat::DashUnderline);
    // The attribute counts from the start of the pre-edit text, while the layout counts from the
    // start of the block. "**a** " is 6 characters long, so the same two letters are looked for at
    // 6 below.
    QInputMethodEvent composing("ni", {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, 2, underline)});
    QApplication::sendEvent(&field, &composing);
    EXPECT_EQ(field.toPlainText(), "**a** ") << "the pre-edit text is not in the text";
    const QTextLayout *layout = field.document()->firstBlock().layout();
    EXPECT_EQ(layout->preeditAreaText(), "ni");
    bool preeditDrawn = false;
    for (const QTextLayout::FormatRange &range : layout->formats())
        if (range.start == 6 && range.length == 2 && range.format.underlineStyle() == QTextCharFormat::DashUnderline)
            preeditDrawn = true;
    EXPECT_TRUE(preeditDrawn) << "the input method's own format stays on the pre-edit text";
    // The highlighter's formats and those of the input method share the layout's list, so setting
    // one must not drop the other.
    EXPECT_EQ(drawnAt(field, 2).fontWeight(), QFont::Bold);
    // An event with no pre-edit text and a commit string ends the composing; only now do the
    // letters enter the document.
    QInputMethodEvent committed;
    committed.setCommitString("ni");
    QApplication::sendEvent(&field, &committed);
    EXPECT_EQ(field.toPlainText(), "**a** ni");
}

TEST(FormattingController, AHighlighterPassIsNoEdit)
{
    // The same typing into a styled and a plain field: the same signals and the same undo steps.
    QPlainTextEdit styled, plain;
    // On the heap because it is deleted below while the field lives on, to hear what its removal
    // sets off.
    auto *controller = new FormattingController(&styled);
    QSignalSpy styledChanges(&styled, &QPlainTextEdit::textChanged);
    QSignalSpy styledContents(styled.document(), &QTextDocument::contentsChange);
    QSignalSpy plainChanges(&plain, &QPlainTextEdit::textChanged);
    test::waitUntil([] { return false; }, 50ms); // the pass a new highlighter would schedule
    EXPECT_EQ(styledChanges.count(), 0);
    for (QPlainTextEdit *field : {&styled, &plain}) {
        // The text becomes "**a\n words**b": Left puts the caret before the "b", and the closing
        // mark typed there makes the first line bold as well. Moving the caret between the typing
        // also makes the undo history more than one merged step.
        typeInto(*field, "**a\nb");
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClicks(field, " words");
        typeInto(*field, "**"); // restyles the first line too
    }
    EXPECT_EQ(styledChanges.count(), plainChanges.count());
    EXPECT_EQ(styledContents.count(), styledChanges.count());
    // Shows that a restyling did take place; without it the equal counts would also hold for a
    // highlighter that does nothing.
    EXPECT_EQ(drawnAt(styled, 2).fontWeight(), QFont::Bold);
    EXPECT_EQ(styled.document()->availableUndoSteps(), plain.document()->availableUndoSteps());

    const int changes = int(styledChanges.count());
    theme::CurrentTheme &current = theme::CurrentTheme::instance();
    const Brightness was = current.brightness();
    // Switched and switched back, so two theme changes reach the highlighter and the shared theme
    // is left as it was found for the tests that follow.
    current.setBrightness(was == Brightness::Dark ? Brightness::Light : Brightness::Dark);
    current.setBrightness(was);
    controller->highlighter().restyle();
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(styledChanges.count(), changes) << "restyling is heard by nobody";
    EXPECT_EQ(styled.document()->availableUndoSteps(), plain.document()->availableUndoSteps());
    // Both histories are walked back in step. A format change recorded as an edit would show here
    // as an undo that leaves the styled text behind the plain one.
    while (styled.document()->isUndoAvailable()) {
        styled.undo();
        plain.undo();
        EXPECT_EQ(styled.toPlainText(), plain.toPlainText());
    }
    EXPECT_EQ(styledChanges.count(), plainChanges.count());
    const int undone = int(styledChanges.count());
    delete controller; // the formats go quietly too
    EXPECT_EQ(styledChanges.count(), undone);
}

TEST(FormattingController, TheComposersListenersHearOnlyTheUsersWriting)
{
    chat::Composer composer;
    int heard = 0;
    QObject::connect(&composer, &chat::Composer::edited, [&](const QString &) { ++heard; });
    composer.show();
    // Text set by the program is styled like typed text, but must not reach the listeners as an
    // edit by the user.
    composer.setText("**a\nb** and __c__");
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(heard, 0);
    theme::CurrentTheme &current = theme::CurrentTheme::instance();
    const Brightness was = current.brightness();
    current.setBrightness(was == Brightness::Dark ? Brightness::Light : Brightness::Dark);
    current.setBrightness(was);
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(heard, 0) << "a theme change restyles, quietly";
    QTextCursor cursor = composer.field().textCursor();
    cursor.setPosition(2);
    composer.field().setTextCursor(cursor);
    QTest::keyClicks(&composer.field(), "*"); // "***a" restyles the lines after it
    EXPECT_EQ(heard, 1);
}

TEST(FormattingController, TidyTextMenu)
{
    // An entry flagged true stays. One flagged false stays only if its label speaks of
    // translating, capitals or not, so "Search the web" and "Look up" go. The order of the rest is
    // kept.
    const QList<TextMenuEntry> entries{{true, "Cut"},           {false, "Search the web"}, {true, "Copy"},
                                       {false, "Translate"},     {true, "Paste"},           {false, "Look up"},
                                       {false, "ÜBERSETZEN / TRANSLATION"}, {true, "Select all"}};
    const QList<TextMenuEntry> kept{{true, "Cut"}, {true, "Copy"}, {false, "Translate"}, {true, "Paste"},
                                    {false, "ÜBERSETZEN / TRANSLATION"}, {true, "Select all"}};
    EXPECT_EQ(tidyTextMenu(entries), kept);

    // Qt's own menu of the field keeps every entry; entries of another kind go.
    QPlainTextEdit field;
    field.setPlainText("some text");
    // The caller owns the menu Qt creates here, and the added actions go with it as its children.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    // Taken before anything is added, as the list to compare with. Separators are actions too,
    // with an empty text, so losing one would show.
    QStringList standard;
    for (const QAction *a : menu->actions())
        standard << a->text();
    ASSERT_GE(standard.size(), 5);
    // One entry goes in between Qt's own and one at the end, so the filter has to tell them by
    // what they are and not by where they stand.
    menu->insertAction(menu->actions().value(2), new QAction("Search the web", menu.get()));
    menu->addAction("Translate this");
    tidyTextMenu(menu.get());
    QStringList shown;
    for (const QAction *a : menu->actions())
        shown << a->text();
    EXPECT_EQ(shown, standard + QStringList{"Translate this"});
}
