// The shortcuts page: its four cards and their rows exactly as shown (runs of spaces, arrows and
// the ellipsis included), in order, and Esc closing it.

#include "desktop/ShellFixture.h"

#include "desktop/CompactPage.h"
#include "desktop/ShortcutsScreen.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "widgets/SectionCard.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// One expected line of the page. The card's title is repeated on every row, so this flat table can
// be compared with lines collected card by card. The strings are decoded with QString::fromUtf8,
// because the arrows and the ellipsis take several bytes each.
struct Row {
    const char *section;
    const char *keys;
    const char *description;
};

// clang-format off
const Row kRows[] = {
    {"Chats", "Ctrl+F", "Search in the open chat"},
    {"Chats", "Ctrl+K", "Search chats, people and channels"},
    {"Chats", "Alt+\u2193   Ctrl+Tab   Ctrl+Page Down", "Next chat"},
    {"Chats", "Alt+\u2191   Ctrl+Shift+Tab   Ctrl+Page Up", "Previous chat"},
    {"Chats", "Alt+Shift+\u2193  /  Alt+Shift+\u2191", "Next / previous chat with unread messages"},
    {"Chats", "Ctrl+1 \u2026 Ctrl+9", "Folders on the left, top to bottom"},
    {"Chats", "Ctrl+0", "My Notes"},
    {"Chats", "Esc", "Close the chat (or the search)"},
    {"Writing", "Enter", "Send"},
    {"Writing", "Shift+Enter", "New line"},
    {"Writing", "\u2191 in an empty box", "Edit your last message"},
    {"Writing", "Ctrl+\u2191  /  Ctrl+\u2193", "Reply to an older / newer message"},
    {"Writing", "Esc", "Stop replying or editing"},
    {"Writing", "Ctrl+V", "Paste text, a picture or files"},
    {"Writing", "Ctrl+B   Ctrl+I   Ctrl+U", "Bold, italic, underline"},
    {"Writing", "Ctrl+Shift+X", "Strikethrough"},
    {"Writing", "Ctrl+Shift+M", "Code"},
    {"Writing", "Ctrl+Shift+P", "Spoiler"},
    {"Writing", "Ctrl+Shift+.", "Quote the selected lines"},
    {"Writing", "Ctrl+K", "Link the selected words"},
    {"Messages", "Right click", "Everything you can do with a message, a chat or a person"},
    {"Messages", "Page Up  /  Page Down", "Scroll the chat"},
    {"Messages", "Ctrl+End", "Go to the newest message"},
    {"Messages", "Ctrl+C", "Copy the selected messages"},
    {"Messages", "Delete", "Delete the selected messages"},
    {"Messages", "Esc", "Clear the selection"},
    {"Quillmar", "Ctrl+N", "Find people"},
    {"Quillmar", "Ctrl+,", "Settings"},
    {"Quillmar", "Ctrl+/   F1", "This list"},
    {"Quillmar", "Ctrl+Shift+L", "Night mode on or off"},
    {"Quillmar", "Ctrl+M", "Minimize the window"},
    {"Quillmar", "Ctrl+Q", "Quit Quillmar"},
};
// clang-format on

TEST(Shortcuts, ThePageShowsEveryRowOfItsFourCardsInOrder)
{
    // The page stands on its own here, without the shell that the Esc test opens.
    desktop::ShortcutsScreen page;
    page.resize(560, 700);
    page.show();
    QList<Row> shown;
    // findChildren searches the whole subtree, so a card counts however deeply it is nested. The
    // order it returns is the order both list checks rely on.
    const auto cards = page.findChildren<widgets::SectionCard *>();
    ASSERT_EQ(cards.size(), 4);
    QStringList titles;
    QStringList lines;
    // Each row becomes one line from its card's title and its accessible name, for example "Chats
    // | Search in the open chat: Ctrl+F". The prefix makes a row under the wrong card fail, even
    // where keys such as Esc or Ctrl+K appear in two sections.
    for (widgets::SectionCard *card : cards) {
        titles << card->titleText()->text();
        for (QWidget *row : card->rows())
            lines << card->titleText()->text() + " | " + row->accessibleName();
    }
    EXPECT_EQ(titles, (QStringList{"Chats", "Writing", "Messages", "Quillmar"}));
    QStringList expected;
    for (const Row &row : kRows)
        expected << QString::fromUtf8(row.section) + " | " + QString::fromUtf8(row.description) + ": "
                        + QString::fromUtf8(row.keys);
    // Whole lists are compared, so a missing, extra or swapped row fails, and so does a run of
    // three spaces shortened to one.
    EXPECT_EQ(lines, expected);
}

// Adds nothing to ShellTest; it only gives the test below a suite name of its own.
class ShortcutsPage : public ShellTest {};

TEST_F(ShortcutsPage, EscClosesThePage)
{
    // The chat list is filled before open() runs.
    chats = QJsonArray{shellChat(20, "private", "Ann Lee")};
    open();
    desktop::showShortcuts(shell());
    desktop::CompactBox *box = nullptr;
    // The lambda stores the box it finds as well as testing it, and the null check comes before
    // isVisible(). The ASSERT matters because box is dereferenced below.
    ASSERT_TRUE(waitUntil([&] { return (box = window->findChild<desktop::CompactBox *>()) && box->isVisible(); }, 2s));
    settle(400ms);
    // The key goes to the page inside the box, not to the main window.
    QTest::keyClick(box->screen(), Qt::Key_Escape);
    // The depth is polled for up to two seconds, so the close may finish after keyClick returns.
    ASSERT_TRUE(waitUntil([&] { return app->navigator().depth() == 1; }, 2s));
}

} // namespace
