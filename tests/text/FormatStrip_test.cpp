// The format strip and the link dialog in the composer: the strip shows only for a selection that
// is not blank and each chip makes its call; Ctrl+K asks for the address ("https://" to start,
// Cancel or "Add link") and links the words as one undo step; the field's text menu is Qt's own;
// and pictures of the styled field with the strip and of the dialog, light and dark.
#include "screens/chat/composer/Composer.h"
#include "screens/text/FormatStrip.h"
#include "screens/text/FormattingController.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/TextField.h"

#include "support/RunTask.h"
#include "ui/Tooltip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::text;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// A composer at the foot of a page in a navigator.
struct ComposerHost {
    // The stretch takes the spare height and keeps the composer at the bottom, which leaves room
    // above it for the strip to open. The navigator is in no layout, so it gets its size by hand.
    ComposerHost()
    {
        window.resize(560, 520);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        composer = new chat::Composer(page);
        column->addWidget(composer);
        navigator->push(page);
        window.show();
        // A condition that is never true makes this a plain 50 ms of event handling, in which the
        // window is shown and laid out before the field asks for the focus. The tests below use
        // the same form wherever they just let time pass.
        waitUntil([] { return false; }, 50ms);
        composer->field().setFocus();
    }
    // Closes any dialog still open, for instance after a failed `ASSERT`, while the window and the
    // composer still exist.
    ~ComposerHost() { navigator->popUntil([](ui::Route *route) { return route->isFirst(); }); }

    QPlainTextEdit &field() const { return composer->field(); }
    FormatStrip &strip() const { return composer->formatStrip(); }
    // Positions count characters from 0, and the caret ends at `to`. In "say hi   there", 4 to 6
    // is "hi"; equal positions leave a caret and no selection.
    void select(int from, int to) const
    {
        QTextCursor cursor = field().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field().setTextCursor(cursor);
    }
    // Null while the first page is on top or the top route holds no such prompt. It is looked up
    // at each call rather than kept, because a closed dialog would leave an old pointer behind.
    ui::TextPromptContent *prompt() const
    {
        ui::Route *top = navigator->topRoute();
        return top && !top->isFirst() && top->page() ? top->page()->findChild<ui::TextPromptContent *>() : nullptr;
    }
    // Waited for together with `prompt()`, so that clicks and keys come when the dialog is no
    // longer moving.
    bool settled() const { return !navigator->isTransitioning(); }

    // Owns the widgets through Qt's parent links; the two pointers below only refer to them.
    QWidget window;
    ui::Navigator *navigator = nullptr;
    chat::Composer *composer = nullptr;
};

} // namespace

TEST(FormatStrip, ShowsOnlyForAWordSelectionAndEachChipMakesItsCall)
{
    ComposerHost h;
    h.composer->setText("say hi   there");
    EXPECT_FALSE(h.strip().isShown());
    // 6 to 9 are exactly the three blanks between the words.
    h.select(6, 9);
    EXPECT_FALSE(h.strip().isShown()) << "only blanks selected";
    h.select(4, 4);
    EXPECT_FALSE(h.strip().isShown()) << "a caret";
    h.select(4, 6);
    EXPECT_TRUE(h.strip().isShown());
    // `isShown()` changes at once, but the strip takes some time to reach its height, so the size
    // and position are read only after that.
    ASSERT_TRUE(waitUntil([&] { return h.strip().height() == FormatStrip::kHeight; }, 2s));
    EXPECT_EQ(h.strip().width(), h.composer->width());
    // `mapTo()` turns the field's top edge into the composer's coordinates, so that it can be
    // compared with the strip's.
    EXPECT_LT(h.strip().geometry().bottom(), h.field().mapTo(h.composer, QPoint(0, 0)).y()) << "above the field";
    h.select(4, 4);
    ASSERT_TRUE(waitUntil([&] { return h.strip().height() == 0; }, 2s));

    // `after` is the whole text once the chip was clicked with "hi" selected. The first six put
    // marks around the word; Quote works on the line and puts its mark at the start.
    struct Case {
        const char *label, *tooltip, *after;
    } cases[] = {
        {"Bold", "Bold", "say **hi**   there"},
        {"Italic", "Italic", "say __hi__   there"},
        {"Underline", "Underline", "say ^^hi^^   there"},
        {"Strike", "Strike through", "say ~~hi~~   there"},
        {"Mono", "Fixed-width letters", "say `hi`   there"},
        {"Hidden", "Hidden until tapped", "say ||hi||   there"},
        {"Quote", "Quote", "> say hi   there"},
    };
    QStringList labels;
    for (QWidget *chip : h.strip().chips())
        labels << chip->accessibleName();
    // The order is part of the check. Link is missing from the cases above because it opens a
    // dialog instead of changing the text at once.
    EXPECT_EQ(labels, (QStringList{"Bold", "Italic", "Underline", "Strike", "Mono", "Hidden", "Quote", "Link"}));
    for (const Case &c : cases) {
        // Text and selection are set anew for each chip, so the marks of one case do not end up in
        // the next.
        h.composer->setText("say hi   there");
        h.select(4, 6);
        QWidget *chip = h.strip().chip(c.label);
        ASSERT_NE(chip, nullptr) << c.label;
        EXPECT_EQ(ui::Tooltip::textOf(chip), c.tooltip);
        EXPECT_GE(chip->width(), 44);
        EXPECT_GE(chip->height(), 40);
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(h.field().toPlainText(), c.after) << c.label;
    }

    h.composer->setText("say hi   there");
    h.select(4, 6);
    EXPECT_EQ(ui::Tooltip::textOf(h.strip().chip("Link")), "Link to a web address");
    QTest::mouseClick(h.strip().chip("Link"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.prompt() && h.settled(); }, 3s));
    QTest::keyClicks(h.prompt()->field()->lineEdit(), "x.y");
    QTest::mouseClick(h.prompt()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.field().toPlainText() == "say [hi](https://x.y)   there"; }, 3s));
}

TEST(FormatStrip, CtrlKAsksForTheAddressAndLinksTheWordsAsOneUndoStep)
{
    ComposerHost h;
    h.composer->setText("see the map");
    QTest::keyClick(&h.field(), Qt::Key_K, Qt::ControlModifier);
    // That something does not open can't be waited for, so a dialog gets 100 ms in which it would
    // have appeared.
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(h.prompt(), nullptr) << "no words selected: the key travels on";

    // 8 to 11 is "map".
    h.select(8, 11);
    QTest::keyClick(&h.field(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return h.prompt() && h.settled(); }, 3s));
    ui::TextPromptContent *prompt = h.prompt();
    EXPECT_EQ(prompt->accessibleName(), "Link these words to");
    QLineEdit *edit = prompt->field()->lineEdit();
    EXPECT_EQ(edit->text(), "https://");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 8) << "typing goes after the scheme";
    EXPECT_EQ(prompt->confirmButton()->label(), "Add link");
    QStringList buttons;
    for (const ui::Button *b : prompt->findChildren<ui::Button *>())
        buttons << b->label();
    EXPECT_TRUE(buttons.contains("Cancel"));
    // An address is typed before Cancel is pressed, to show that it is thrown away and not linked.
    QTest::keyClicks(edit, "maps.example/a");
    for (ui::Button *b : prompt->findChildren<ui::Button *>())
        if (b->label() == "Cancel")
            QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !h.prompt() && h.settled(); }, 3s));
    EXPECT_EQ(h.field().toPlainText(), "see the map") << "cancelled";

    // The words are not selected again: the selection has to survive the cancelled dialog, or the
    // key would open nothing.
    QTest::keyClick(&h.field(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return h.prompt() && h.settled(); }, 3s));
    QTest::keyClicks(h.prompt()->field()->lineEdit(), "maps.example/a");
    // Return in the address field has to do the same as the "Add link" button.
    QTest::keyClick(h.prompt()->field()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h.field().toPlainText() == "see the [map](https://maps.example/a)"; }, 3s));
    EXPECT_EQ(h.field().textCursor().selectedText(), "map");
    // A single undo has to take out the brackets and the address together. Had they gone in as
    // separate edits, part of the link would still be there.
    h.field().undo();
    EXPECT_EQ(h.field().toPlainText(), "see the map");
}

TEST(FormatStrip, TheFieldsTextMenuIsQtsOwn)
{
    ComposerHost h;
    h.composer->setText("some words");
    // The caller owns the menu that `createStandardContextMenu()` returns, hence the `unique_ptr`.
    // It is never shown and only provides the texts to compare with.
    std::unique_ptr<QMenu> reference(h.field().createStandardContextMenu());
    QStringList standard;
    for (const QAction *a : reference->actions())
        standard << a->text();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), h.field().mapToGlobal(QPoint(10, 10)));
    // Sent to the viewport, since that is the widget of a scroll area that gets the mouse events.
    QApplication::sendEvent(h.field().viewport(), &event);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        return menu != nullptr;
    }, 2s));
    QStringList shown;
    for (const QAction *a : menu->actions())
        shown << a->text();
    EXPECT_EQ(shown, standard);
    // Closed here, so that no open menu is left over for the tests that follow.
    menu->close();
}

TEST(FormatStrip, TheFieldHoldsItsStyledLinesInView)
{
    // Fixed-width letters make a taller line than the font's line spacing: up to six lines all
    // stay in view without scrolling.
    ComposerHost h;
    h.composer->setText("one `mono` line\ntwo **bold** line\nthree ||hidden|| line");
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(h.composer->visibleLines(), 3);
    EXPECT_EQ(h.field().verticalScrollBar()->value(), 0);
    QTextCursor end = h.field().textCursor();
    end.movePosition(QTextCursor::End);
    // Moving the caret to the last line would scroll the field if that line did not fit. The
    // scroll bar of a `QPlainTextEdit` counts lines, so even one line of scrolling would change
    // the 0 checked below.
    h.field().setTextCursor(end);
    h.field().ensureCursorVisible();
    EXPECT_EQ(h.field().verticalScrollBar()->value(), 0) << "the last line fits below the first";
}

// Pictures of the styled field with the strip and of the link dialog, light and dark, for a
// person to look at.
TEST(FormatStrip, Pictures)
{
    const QString dir = QStringLiteral(QUILLMAR_TEXT_SHOTS_DIR);
    QDir().mkpath(dir);
    theme::CurrentTheme &current = theme::CurrentTheme::instance();
    // The theme is shared by the whole process, so the brightness found here is put back at the
    // end for the other tests.
    const Brightness before = current.brightness();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Set before the host is built, so the widgets are created under the brightness they are
        // pictured in.
        current.setBrightness(brightness);
        const QString suffix = brightness == Brightness::Light ? "light" : "dark";
        ComposerHost h;
        h.window.resize(760, 520);
        // Resizing the window does not resize the navigator, so it is given the new size as well.
        h.navigator->setGeometry(h.window.rect());
        h.composer->setText("Meet **at noon** by the __old__ ~~bridge~~ ^^gate^^,\nbring ||snacks|| and `code`: "
                            "[the map](https://example.com/map)");
        // Looked up in the field's own text, so the marks before the word need not be counted;
        // "bring" is five letters long.
        const int from = int(h.field().toPlainText().indexOf("bring"));
        h.select(from, from + 5);
        // Gives the strip time to open fully, so the picture does not catch it halfway.
        waitUntil([] { return false; }, 500ms);
        // The test fails only when a picture can't be written; how it looks is not compared with
        // anything.
        EXPECT_TRUE(h.window.grab().save(QDir(dir).filePath("format-strip-" + suffix + ".png")));
        h.composer->setText("> quoted line with **no** styling\n> and a second one\nthen plain");
        waitUntil([] { return false; }, 300ms);
        EXPECT_TRUE(h.window.grab().save(QDir(dir).filePath("format-quote-" + suffix + ".png")));
        h.composer->setText("see the map");
        h.select(8, 11);
        QTest::keyClick(&h.field(), Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return h.prompt() && h.settled(); }, 3s));
        waitUntil([] { return false; }, 300ms);
        EXPECT_TRUE(h.window.grab().save(QDir(dir).filePath("link-dialog-" + suffix + ".png")));
    }
    current.setBrightness(before);
}
