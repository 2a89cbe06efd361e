// Editor text items: the style, shadow, box and wrapping rules of a look, each of the six fonts on
// an installed face, and the entry page over a real navigator: Escape and back finish like
// "Done", a blank text removes the item, and at most 300 user-perceived characters are kept.
#include "screens/media/EditorKit.h"
#include "screens/media/EditorState.h"
#include "screens/media/TextArt.h"
#include "screens/media/TextEntryScreen.h"

#include "ui/Navigator.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Background 0 is none, 1 a box filled with the look's colour, 2 a dark translucent box. The other
// fields keep their defaults.
TextLook lookOf(QColor colour, int background)
{
    TextLook look;
    look.color = colour;
    look.background = background;
    return look;
}

// The look's colour moves between text and box: it paints the letters for backgrounds 0 and 2, but
// the box for 1, where the letters turn near-black or white depending on how light the fill is.
// Only text without a box has a shadow.
TEST(TextArtRules, ColourShadowAndBoxFollowTheBackground)
{
    const QColor white(Qt::white), yellow = QColor::fromRgba(0xFFFFCC00), red = QColor::fromRgba(0xFFFF3B30);
    struct Case {
        TextLook look;
        QColor text;
        bool shadow;
        std::optional<QColor> box;
        const char *what;
    };
    const Case cases[] = {
        {lookOf(red, 0), red, true, std::nullopt, "no background: the colour itself, with a shadow"},
        {lookOf(white, 1), QColor::fromRgba(0xFF111111), false, white, "filled white: near-black text"},
        {lookOf(yellow, 1), QColor::fromRgba(0xFF111111), false, yellow, "filled yellow is light too"},
        {lookOf(red, 1), white, false, red, "filled red is dark: white text"},
        {lookOf(red, 2), red, false, QColor::fromRgba(0x99000000), "dark box: the colour"},
    };
    for (const Case &c : cases) {
        const TextArt::Style style = TextArt::styleOf(c.look, 40);
        EXPECT_EQ(style.text.color, c.text) << c.what;
        EXPECT_EQ(style.shadow.has_value(), c.shadow) << c.what;
        const auto box = TextArt::boxOf(c.look, 40);
        EXPECT_EQ(box.has_value(), c.box.has_value()) << c.what;
        // Whether a box exists is checked just above; this guard keeps a mismatch there from
        // reading an empty value. At size 40 the corner radius is 0.34 × 40 = 13.6.
        if (box && c.box) {
            EXPECT_EQ(box->color, *c.box) << c.what;
            EXPECT_DOUBLE_EQ(box->radius, 0.34 * 40);
        }
        EXPECT_DOUBLE_EQ(style.text.size, 40);
        EXPECT_DOUBLE_EQ(style.text.lineHeight, 1.22);
    }
    const TextArt::Style shadowed = TextArt::styleOf(lookOf(red, 0), 50);
    EXPECT_EQ(shadowed.shadow->color, QColor::fromRgba(0x8C000000));
    EXPECT_EQ(shadowed.shadow->offset, QPointF(0, 2));
    EXPECT_DOUBLE_EQ(shadowed.shadow->blur, 9);
}

// The width is the larger of maxWidth and size ÷ 0.085. Above scale 1 it grows in step with the
// letters, so scaling a text up does not move its line breaks; below that it stays at maxWidth.
TEST(TextArtRules, TheWrappingWidthGrowsWithTheSizeFromScaleOne)
{
    struct Case {
        double size, maxWidth, widest;
    };
    // On a 400 wide stage: size 0.075 × 400 × scale, maxWidth 0.88 × 400.
    const Case cases[] = {
        {30, 352, 352.941176470588}, // scale 1: 30 ÷ 0.085
        {60, 352, 60 / 0.085},       // scale 2: the lines break where they did
        {15, 352, 352},              // scale 0.5: 88 % of the stage
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TextArt::widestOf(c.size, c.maxWidth), c.widest, 1e-9) << c.size;
    TextLook look;
    look.text = QStringLiteral("a long line of words that has to wrap on the stage more than once or twice");
    // Here 30 ÷ 0.085 ≈ 352.9 exceeds the 200 passed in, so the text wraps at about 353. Its
    // height must pass two lines of 30 × 1.22 = 36.6, that is 73.2.
    const QSizeF whole = TextArt::sizeOf(look, 30, 200);
    EXPECT_LE(whole.width(), TextArt::widestOf(30, 200) + 0.5);
    EXPECT_GT(whole.height(), 2 * 30 * 1.22) << "it wraps onto several lines";
    // At size 60 the limit doubles to about 705.9 along with the letters. The same breaks then
    // give about twice the height, with some slack because glyph measures need not scale exactly.
    const QSizeF doubled = TextArt::sizeOf(look, 60, 200);
    EXPECT_NEAR(doubled.height() / whole.height(), 2, 0.15) << "the same breaks at twice the size";
}

TEST(TextArtRules, EachFontIsAnInstalledFace)
{
    const char *expected[] = {"Inter", "DejaVu Serif", "DejaVu Sans Mono", "Z003", "Comic Neue", "Roboto Condensed"};
    for (int i = 0; i < 6; ++i) {
        TextLook look;
        look.font = i;
        // QFontInfo tells which face was really matched, while a QFont would just repeat the
        // family asked for, even if it were not installed.
        const QFontInfo info(TextArt::styleOf(look, 30).text.font());
        // (Qt names the foundry where two packages install a family: "Z003 [urw]".)
        EXPECT_TRUE(info.family().startsWith(QString::fromLatin1(expected[i]))) << textFonts()[size_t(i)].name << ": "
                                                                                 << info.family().toStdString();
        EXPECT_EQ(installedFamilyOf(i), QString::fromLatin1(expected[i]));
    }
    TextLook strong;
    strong.font = 5;
    // 700 is the weight Qt calls bold.
    EXPECT_GE(QFontInfo(TextArt::styleOf(strong, 30).text.font()).weight(), 700) << "its heaviest face";
}

// Runs the state's addText over a real navigator. start() launches the task and returns the page
// it pushed, the test types or clicks, and finishAndWait() sees the task through and the page
// gone. Every start() needs its finishAndWait() before the next one, since both share the one
// task.
class TextEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator = new ui::Navigator(&window);
        window.resize(400, 720);
        navigator->resize(window.size());
        // The blank page gives a resting depth of 1, which finishAndWait() takes as the sign that
        // the entry page has left.
        navigator->push(new QWidget);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Starts addText and returns the page once it is in.
    TextEntryScreen *start(ItemPtr item)
    {
        // A null item asks for a new text, an existing one is edited in place. Storing the task
        // replaces the previous one, which must have finished by then.
        task.emplace(state.addText(*navigator, std::move(item)));
        TextEntryScreen *page = nullptr;
        test::waitUntil([&] {
            page = window.findChild<TextEntryScreen *>();
            return page && !navigator->topRoute()->isAnimating();
        }, 3s);
        // Null if no page was found within the wait, so callers that go on to use it check it
        // first or rely on it being there.
        return page;
    }

    void finishAndWait()
    {
        ASSERT_TRUE(test::waitUntil([&] { return task->isReady(); }, 3s));
        // The task can be ready while the page is still leaving. Without this second wait the next
        // start() could find the old page and hand it back.
        test::waitUntil([&] { return navigator->depth() == 1 && !window.findChild<TextEntryScreen *>(); }, 2s);
    }

    // Declared first, so the state outlives the window and the task that work on it.
    EditorState state;
    QWidget window;
    ui::Navigator *navigator = nullptr;
    std::optional<QCoro::Task<>> task;
};

TEST_F(TextEntry, EscapeAndBackFinishLikeDone)
{
    TextEntryScreen *page = start(nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(state.typing());
    EXPECT_TRUE(page->field()->hasFocus());
    // The spaces at both ends are dropped when the page closes; those between the words stay.
    QTest::keyClicks(page->field(), QStringLiteral("  Hello there "));
    QTest::keyClick(page->field(), Qt::Key_Escape);
    finishAndWait();
    EXPECT_FALSE(state.typing());
    ASSERT_EQ(state.items().size(), 1u);
    const auto item = state.items()[0];
    EXPECT_EQ(item->look.text, QStringLiteral("Hello there"));
    // Positions are fractions of the stage: a new text sits midway across and a little above the
    // middle.
    EXPECT_EQ(item->centre, QPointF(0.5, 0.42));
    EXPECT_EQ(state.selected(), item);

    // Editing it again: back (the user's pop) keeps what was typed.
    TextEntryScreen *again = start(item);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->field()->toPlainText(), QStringLiteral("Hello there"));
    again->cycleBackground();
    // The mark lands behind the old text, which shows that the cursor starts at the end when an
    // item is opened again.
    QTest::keyClicks(again->field(), QStringLiteral("!"));
    // The refused pop still makes the page finish: the task completes, the page leaves and the
    // edit is kept, which the lines below check.
    EXPECT_FALSE(navigator->pop()) << "the page does not close by itself on back";
    finishAndWait();
    EXPECT_EQ(item->look.text, QStringLiteral("Hello there!"));
    EXPECT_EQ(item->look.background, 1);
}

TEST_F(TextEntry, ABlankTextRemovesTheItemAndAddsNothing)
{
    auto item = std::make_shared<Item>();
    item->look.text = QStringLiteral("old");
    {
        // A new text of spaces only adds nothing.
        TextEntryScreen *page = start(nullptr);
        // Spaces count as blank, so finishing has the same effect as leaving the field empty.
        QTest::keyClicks(page->field(), QStringLiteral("   "));
        page->finish();
        finishAndWait();
        EXPECT_TRUE(state.items().empty());
    }
    // Put an existing item on the stage through the page, then empty it.
    TextEntryScreen *page = start(nullptr);
    // Going through the page puts the item into the state's own list, where its removal can then
    // be seen.
    QTest::keyClicks(page->field(), QStringLiteral("keep"));
    page->finish();
    finishAndWait();
    ASSERT_EQ(state.items().size(), 1u);
    TextEntryScreen *edit = start(state.items()[0]);
    edit->field()->selectAll();
    QTest::keyClick(edit->field(), Qt::Key_Delete);
    // After the deletion two spaces are typed, so the field is not empty and the removal has to
    // come from the blank rule.
    QTest::keyClicks(edit->field(), QStringLiteral("  "));
    QWidget *done = edit->findChild<QWidget *>(QStringLiteral("text-done"));
    QTest::mouseClick(done, Qt::LeftButton, {}, QPoint(done->width() / 2, done->height() / 2));
    finishAndWait();
    EXPECT_TRUE(state.items().empty());
    // The removed item must not stay selected either.
    EXPECT_EQ(state.selected(), nullptr);
}

TEST_F(TextEntry, AtMostThreeHundredCharactersAndAPasteIsNeverCutInsideAnEmoji)
{
    TextEntryScreen *page = start(nullptr);
    TextArtField *field = page->field();
    field->setPlainText(QString(299, QLatin1Char('a')));
    // Setting the whole text leaves the cursor at the start, so it is moved to the end before
    // typing.
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    QTest::keyClicks(field, QStringLiteral("bc"));
    // 299 letters and the b make 300; the c is refused and nothing already there is pushed out.
    EXPECT_EQ(field->toPlainText(), QString(299, QLatin1Char('a')) + QLatin1Char('b')) << "the 301st cannot be typed";

    // A family emoji is one character of several code points: a paste that does not fit keeps
    // whole ones only.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // 298 letters leave room for two more characters. Three emoji are pasted, two go in whole and
    // the third is left out, for 298 + 2 = 300.
    field->setPlainText(QString(298, QLatin1Char('a')));
    end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    field->insertPlainText(family + family + family);
    EXPECT_EQ(field->toPlainText(), QString(298, QLatin1Char('a')) + family + family);
    // The count is by grapheme; the string's own size is larger, since each emoji takes several
    // code units.
    EXPECT_EQ(graphemeCount(field->toPlainText()), 300);
    page->finish();
    finishAndWait();
}

TEST_F(TextEntry, TheControlsCycleAndRestyleTheField)
{
    // Installed before the page opens, so the click count below covers everything done on it.
    test::HapticsScope haptics;
    TextLook look;
    look.text = QStringLiteral("Sunny day");
    auto item = std::make_shared<Item>();
    item->look = look;
    TextEntryScreen *page = start(item);
    // Alignment starts centred, and three taps lead through left and right back to the centre.
    const Qt::Alignment order[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    for (Qt::Alignment expected : order) {
        page->findChild<RoundIconButton *>(QStringLiteral("text-align"))->tap();
        EXPECT_EQ(page->look().align, expected);
    }
    QWidget *chip = page->findChild<QWidget *>(QStringLiteral("text-font-4"));
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() / 2, chip->height() / 2));
    EXPECT_EQ(page->look().font, 4);
    // The single click belongs to the font chip; the three alignment taps before it added none.
    EXPECT_EQ(haptics.fake->clicks, 1);
    EXPECT_EQ(QFontInfo(page->field()->font()).family(), QStringLiteral("Comic Neue"));
    page->setColor(QColor::fromRgba(0xFFFFCC00));

    const QString shots = QStringLiteral(QUILLMAR_EDITOR_SHOTS);
    QDir().mkpath(shots);
    for (int background = 0; background < 3; ++background) {
        // Each round checks and photographs one background, then moves on, so the loop ends having
        // wrapped round to 0.
        EXPECT_EQ(page->look().background, background);
        QTest::qWait(50);
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(QStringLiteral("text-entry-%1.png").arg(background))));
        // Yellow is a light fill, so the filled box switches the field's text to near-black; the
        // other two backgrounds show the yellow itself.
        const QColor expected = background == 1 ? QColor::fromRgba(0xFF111111) : QColor::fromRgba(0xFFFFCC00);
        EXPECT_EQ(page->field()->palette().color(QPalette::Text), expected) << background;
        page->cycleBackground();
    }
    EXPECT_EQ(page->look().background, 0) << "0 → 1 → 2 → 0";
    // The page works on its own copy of the look, so the item still equals the original after all
    // these changes. Finishing writes them back.
    EXPECT_EQ(item->look, look) << "the item changes only when the page closes";
    page->finish();
    finishAndWait();
    EXPECT_EQ(item->look.font, 4);
    EXPECT_EQ(item->look.color, QColor::fromRgba(0xFFFFCC00));
}

} // namespace
