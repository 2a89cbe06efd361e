// The shell's pane and compact pages: what opens a chat in the pane, what moves chat pages into
// it, the card of a compact page (its size, its keys, its result), what the list's other rows and
// "Delete chat" open, and the phone layout's ordinary pages.

#include "desktop/ShellFixture.h"
#include "desktop/ShortcutsScreen.h"

#include "desktop/CompactPage.h"
#include "state/ChatRoom.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "ui/Menu.h"
#include "screens/home/ArchivedChatsScreen.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/DropFiles.h"
#include "data/WaExport.h"
#include "state/ShareInbox.h"
#include "screens/groups/UnavailableChatScreen.h"
#include "screens/home/ChatListView.h"
#include "screens/settings/SettingsScreen.h"
#include "ui/Bars.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/ScreenSize.h"
#include "widgets/NowPlayingBar.h"
#include "widgets/Opening.h"
#include "widgets/SeamPage.h"
#include "widgets/TopNotice.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using desktop::CompactBox;
using desktop::DesktopPane;

namespace {

class Pane : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        chats = QJsonArray{shellChat(1, "private", "My Notes", 0, false, false, true), shellChat(2, "group", "Family", 3),
                           shellChat(3, "private", "Ann Lee")};
    }
    ui::Navigator &root() const { return app->navigator(); }
    CompactBox *card() const
    {
        for (auto *box : window->findChildren<CompactBox *>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    ChatScreen *shown() const
    {
        ui::Navigator *nav = shell()->paneNavigator();
        return nav && nav->topRoute() ? qobject_cast<ChatScreen *>(nav->topRoute()->page()) : nullptr;
    }
};

TEST_F(Pane, ChatsOpenInThePaneFreshEachTimeAndCloseEverythingOverTheShell)
{
    open();
    desktop::DesktopShell &s = *shell();
    DesktopPane &pane = s.pane();

    // A click on a chat of the list shows it in the pane; the list marks it as open.
    QTest::mouseClick(s.chatList()->listView()->viewport(), Qt::LeftButton, {},
                      s.chatList()->listView()->visualRect(s.chatList()->rowOfChat(2)).center());
    ASSERT_TRUE(waitUntil([&] { return shown() != nullptr; }, 2s));
    EXPECT_EQ(shown()->chatId(), 2);
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(2));
    EXPECT_EQ(s.chatList()->paneChat(), std::optional<qint64>(2));
    QWidget *backdrop = s.paneView()->findChild<QWidget *>("pane-backdrop");
    EXPECT_TRUE(!backdrop || !backdrop->isVisible());
    // The screens in the pane see the pane's size as the screen's.
    EXPECT_EQ(ui::screenSizeOf(shown()), s.paneView()->size());
    // What plays shows once, above the list: the chat beside it keeps no bar of its own.
    EXPECT_EQ(window->findChildren<NowPlayingBar *>().size(), 1);
    EXPECT_TRUE(shown()->findChildren<NowPlayingBar *>().isEmpty());
    // Their snack bars have a host over the window.
    ui::SnackBarHost *snacks = ui::SnackBarHost::of(shown());
    ASSERT_NE(snacks, nullptr);
    snacks->show({.text = "Copied"});
    EXPECT_TRUE(snacks->isShowing());
    EXPECT_EQ(snacks->window(), window.get());

    // Opening the same chat again builds a new screen; a compact page over the shell closes.
    ChatScreen *first = shown();
    const int serial = pane.serial();
    quillmar::openCompact(&s, new SettingsScreen(*tree->services));
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    quillmar::openChat(&s, new ChatScreen(*tree->services, 2));
    settle(300ms);
    EXPECT_EQ(pane.serial(), serial + 1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_NE(shown(), first);
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(root().depth(), 1);

    // Closing an empty pane tells nobody.
    pane.close();
    QSignalSpy told(&pane, &DesktopPane::changed);
    pane.close();
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(pane.serial(), serial + 2);
}

TEST_F(Pane, AChatThatGoesFromTheStoreLeavesThePaneEmpty)
{
    chats.append(shellChat(4, "group", "Hikers"));
    for (const int id : {2, 4})
        service.on("POST", QString("/v1/chats/%1/leave").arg(id), FakeReply::json(QJsonObject{}));
    open();
    DesktopPane &pane = shell()->pane();
    quillmar::openChat(shell(), new ChatScreen(*tree->services, 2));
    ASSERT_TRUE(waitUntil([&] { return shown() && shown()->chatId() == 2; }, 2s));

    // Another chat going leaves the shown one where it is.
    run(store().room(4)->leaveGroup());
    settle(300ms);
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(2));

    run(store().room(2)->leaveGroup());
    ASSERT_TRUE(waitUntil([&] { return pane.isEmpty(); }, 2s)) << "the left group is not left open";
    EXPECT_EQ(shell()->chatList()->paneChat(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return shown() == nullptr; }, 2s));
}

TEST_F(Pane, ChatPagesPushedOnTheRootOrInsideTheShownChatMoveIntoThePane)
{
    open();
    DesktopPane &pane = shell()->pane();

    // On the root navigator: the chat page goes after the frame and its chat is in the pane.
    root().push(new ChatScreen(*tree->services, 3));
    ASSERT_TRUE(waitUntil([&] { return pane.chatId() == std::optional<qint64>(3); }, 2s));
    settle(200ms);
    EXPECT_EQ(root().depth(), 1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->chatId(), 3);

    // Inside the shown chat: the new chat takes its place.
    shell()->paneNavigator()->push(new ChatScreen(*tree->services, 2));
    ASSERT_TRUE(waitUntil([&] { return pane.chatId() == std::optional<qint64>(2); }, 2s));
    settle(200ms);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->chatId(), 2);
    EXPECT_EQ(shell()->paneNavigator()->depth(), 1);

    // Any other page stays where it was pushed.
    auto *other = new SeamPage("Other", {});
    root().push(other);
    settle(300ms);
    EXPECT_EQ(root().depth(), 2);
    EXPECT_EQ(root().topRoute()->page(), other);
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(2));
}

TEST_F(Pane, ACompactPageIsACentredCardThatGoesBackPageByPageAndHandsBackItsResult)
{
    open();
    desktop::DesktopShell &s = *shell();

    // 1180 × 760: asked for 480 the card is 480 × 696, centred.
    ui::RouteResult closed = quillmar::openCompact(&s, new SettingsScreen(*tree->services));
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    CompactBox *box = card();
    settle(250ms);
    const QRect cardInWindow(box->mapTo(window.get(), box->cardRect().topLeft()), box->cardRect().size());
    EXPECT_EQ(cardInWindow, QRect((1180 - 480) / 2, (760 - 696) / 2, 480, 696));
    ASSERT_NE(box->screen(), nullptr);
    EXPECT_EQ(ui::screenSizeOf(box->screen()), QSize(480, 696));

    // A second page inside: Esc closes only that page; the next Esc closes the card.
    auto *second = new SeamPage("Second", {});
    box->navigator()->push(second);
    settle(400ms);
    QTest::keyClick(second, Qt::Key_Escape);
    settle(400ms);
    EXPECT_EQ(box->navigator()->depth(), 2);
    EXPECT_EQ(card(), box);
    EXPECT_FALSE(closed.isDone());
    QTest::keyClick(box->screen(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed.isDone(); }, 2s));
    EXPECT_FALSE(closed.value());
    EXPECT_TRUE(waitUntil([&] { return card() == nullptr; }, 2s)) << "the card goes once its fade ends";
    EXPECT_EQ(root().depth(), 1);

    // The screen going back with a result closes the card with it.
    ui::RouteResult saved = quillmar::openCompact(&s, new SettingsScreen(*tree->services), 560);
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    EXPECT_EQ(card()->cardRect().size(), QSize(560, 696));
    card()->navigator()->pop(QVariant(QStringLiteral("saved")));
    ASSERT_TRUE(waitUntil([&] { return saved.isDone(); }, 2s));
    ASSERT_TRUE(saved.value());
    EXPECT_EQ(saved.value()->toString(), "saved");

    // A chat opened inside a card closes it and shows in the pane.
    quillmar::openCompact(&s, new SettingsScreen(*tree->services));
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    card()->navigator()->push(new ChatScreen(*tree->services, 3));
    ASSERT_TRUE(waitUntil([&] { return s.pane().chatId() == std::optional<qint64>(3); }, 2s));
    settle(300ms);
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(root().depth(), 1);
}

TEST_F(Pane, KeysStepFromChatToChatOfThePlaceAndOpenTheMainPages)
{
    open();
    desktop::DesktopShell &s = *shell();
    DesktopPane &pane = s.pane();
    auto key = [&](int k, Qt::KeyboardModifiers mods) {
        QWidget *target = s.chatList() ? static_cast<QWidget *>(s.chatList()->listView()->viewport())
                                       : static_cast<QWidget *>(s.searchNavigator());
        QTest::keyClick(target, Qt::Key(k), mods);
        settle(40ms);
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrlShift = ctrl | Qt::ShiftModifier, altShift = alt | Qt::ShiftModifier;

    // All chats lists 3, 2, 1 (the notes chat); only chat 2 has unread messages.
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<qint64> shown;
        bool fresh; // a new chat screen was shown
    };
    const Row rows[] = {
        {Qt::Key_Tab, ctrl, 3, true},          // empty pane: the first chat
        {Qt::Key_Tab, ctrl, 2, true},
        {Qt::Key_PageDown, ctrl, 1, true},
        {Qt::Key_Down, alt, 3, true},          // past the last: the first
        {Qt::Key_Backtab, ctrlShift, 1, true}, // before the first: the last
        {Qt::Key_PageUp, ctrl, 2, true},
        {Qt::Key_Up, alt, 3, true},
        {Qt::Key_Down, altShift, 2, true},     // the next with unread messages
        {Qt::Key_Down, altShift, 2, false},    // no other unread chat: nothing
        {Qt::Key_Up, altShift, 2, false},
        {Qt::Key_Tab, ctrl | Qt::MetaModifier, 2, false}, // the Windows key held: nothing
        {Qt::Key_0, ctrl, 1, true},            // the notes chat
    };
    for (const Row &row : rows) {
        if (&row == &rows[7]) {
            // Showing chat 2 read it: a new message makes it the one unread chat again.
            QJsonObject message{{"chat_id", 2},   {"client_msg_id", "live-2"}, {"sender_id", 102},
                                {"seq", 11},      {"kind", "text"},           {"text", "Again"},
                                {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
            push(QJsonObject{{"type", "message"}, {"message", message}});
            ASSERT_TRUE(waitUntil([&] { return tree->services->store().chat(2)->unreadCount > 0; }, 5s));
        }
        SCOPED_TRACE(QKeySequence(int(row.mods) | row.key).toString().toStdString());
        const int serial = pane.serial();
        key(row.key, row.mods);
        EXPECT_EQ(pane.chatId(), row.shown);
        EXPECT_EQ(pane.serial() != serial, row.fresh);
    }
    // With a fresh pane, Ctrl+Shift+Tab starts from the last chat.
    pane.close();
    key(Qt::Key_Backtab, ctrlShift);
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(1));

    // The only chat of "Users" steps onto itself as a fresh screen; stepping ends a search, the
    // notes key does not.
    key(Qt::Key_4, ctrl);
    ASSERT_EQ(s.chosenPlace().label, "Users");
    key(Qt::Key_Tab, ctrl);
    ASSERT_EQ(pane.chatId(), std::optional<qint64>(3));
    int serial = pane.serial();
    key(Qt::Key_F, ctrl);
    ASSERT_TRUE(s.searching());
    key(Qt::Key_0, ctrl);
    EXPECT_TRUE(s.searching());
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(1));
    key(Qt::Key_Tab, ctrl);
    EXPECT_FALSE(s.searching());
    EXPECT_EQ(pane.chatId(), std::optional<qint64>(3));
    EXPECT_GT(pane.serial(), serial + 1);

    // The main pages open as compact pages of their widths.
    struct Page {
        int key;
        Qt::KeyboardModifiers mods;
        QString title;
        int width;
    };
    // Ctrl+N opens the find-people screen itself ("New chat"), Ctrl+, the settings, Ctrl+/ and F1 the shortcuts.
    key(Qt::Key_N, ctrl);
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    EXPECT_NE(qobject_cast<FindPeopleScreen *>(card()->screen()), nullptr);
    EXPECT_EQ(card()->cardRect().width(), 480);
    root().popUntil([](ui::Route *route) { return route->isFirst(); });
    ASSERT_TRUE(waitUntil([&] { return !card(); }, 2s)); // the page has left before the next opens
    const Page pages[] = {{Qt::Key_Comma, ctrl, "Settings", 480},
                          {Qt::Key_Slash, ctrl, "Keyboard shortcuts", 560},
                          {Qt::Key_F1, {}, "Keyboard shortcuts", 560}};
    for (const Page &page : pages) {
        SCOPED_TRACE(page.title.toStdString());
        key(page.key, page.mods);
        ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
        if (page.title == "Keyboard shortcuts")
            EXPECT_NE(qobject_cast<desktop::ShortcutsScreen *>(card()->screen()), nullptr);
        else
            EXPECT_NE(qobject_cast<SettingsScreen *>(card()->screen()), nullptr);
        EXPECT_EQ(card()->cardRect().width(), page.width);
        root().popUntil([](ui::Route *route) { return route->isFirst(); });
        ASSERT_TRUE(waitUntil([&] { return !card(); }, 2s)); // the page has left before the next opens
    }
}

TEST(CompactSize, FollowsTheWindowWithinItsBounds)
{
    struct Row {
        QSize window;
        int asked;
        QSize card;
    };
    const Row rows[] = {
        {{1180, 760}, 480, {480, 696}}, {{1180, 760}, 560, {560, 696}}, {{720, 760}, 1000, {672, 696}},
        {{1180, 1400}, 480, {480, 860}}, {{1180, 520}, 480, {480, 456}}, {{1180, 300}, 100, {320, 360}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1x%2 asked %3").arg(row.window.width()).arg(row.window.height()).arg(row.asked).toStdString());
        EXPECT_EQ(CompactBox::cardSize(row.window, row.asked), row.card);
    }
}

// The rows of the list that are no chats, and the menu's "Delete chat", each lead somewhere.
TEST_F(Pane, TheArchivedRowTheUnavailableTileAndDeleteChatEachDoSomething)
{
    QJsonObject old = shellChat(4, "private", "Old Friend");
    old.insert("archived", true);
    chats.append(old);
    service.on("GET", "/v1/chats/unavailable",
               FakeReply::json(QJsonArray{QJsonObject{{"id", 60}, {"type", "group"}, {"title", "Gone Group"}}}));
    service.on("POST", "/v1/chats/3/clear", FakeReply::json(QJsonObject{}));
    open({1180, 760}, 3);
    home::ChatListView *list = shell()->chatList();
    ASSERT_TRUE(waitUntil([&] { return list->rowKeys().contains("gone-60") && list->rowKeys().contains("archived"); }, 5s));
    const auto press = [&](const QString &key) {
        // The keys leave out the padding rows above the first one.
        const int padding = list->rowOfChat(3) - int(list->rowKeys().indexOf("3"));
        ui::ListView *view = list->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(padding + int(list->rowKeys().indexOf(key))).center());
    };

    // The archived row: the archived chats over the shell; a chat there opens in the pane.
    press("archived");
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    auto *archive = qobject_cast<ArchivedChatsScreen *>(card()->screen());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->bar().title(), "Archived");
    EXPECT_EQ(archive->list().mainChats().size(), 1);
    ui::ListView *inCard = archive->list().listView();
    QTest::mouseClick(inCard->viewport(), Qt::LeftButton, {}, inCard->visualRect(archive->list().rowOfChat(4)).center());
    ASSERT_TRUE(waitUntil([&] { return shown() && shown()->chatId() == 4 && !card(); }, 2s));

    // An unavailable tile: its screen's page, naming the chat.
    press("gone-60");
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 2s));
    auto *gone = qobject_cast<UnavailableChatScreen *>(card()->screen());
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->chat().id, 60);
    root().popUntil([](ui::Route *route) { return route->isFirst(); });
    ASSERT_TRUE(waitUntil([&] { return !card(); }, 2s));

    // "Delete chat": asks in the choice sheet, deletes for the user only and says so.
    ui::ListView *view = list->listView();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(list->rowOfChat(3)).center());
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = window->findChild<ui::PopupMenu *>()) && menu->isVisible(); }, 2s));
    emit menu->chosen(QStringLiteral("delete"));
    QWidget *choice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (choice = window->findChild<QWidget *>("choice-delete")) && choice->isVisible(); }, 2s));
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/clear").isEmpty()); // nothing before the answer
    settle(300ms);
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !store().chat(3); }, 5s));
    const QList<FakeRequest> sent = service.requestsTo("/v1/chats/3/clear");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, "/v1/chats/3/clear?forget=true");
    EXPECT_TRUE(waitUntil([&] { return app->notices().currentText() == "Chat deleted"; }, 2s));
}

// Drags files over `target` and drops them there; answers whether the drop was taken.
bool dropOn(QWidget *target, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(Pane, FilesDroppedOnTheEmptyPaneAreAShareAndADropOnAChatStaysTheChats)
{
    ShareInbox::instance().pending.set(std::nullopt);
    open();
    desktop::DesktopShell &s = *shell();
    QTemporaryDir files;
    const auto make = [&files](const QString &name, const QByteArray &text) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString chat = make("WhatsApp Chat with Ann.txt", "31/12/21, 10:00 - Ann: hi\n31/12/21, 10:01 - Seven: hello\n");
    const QString pdf = make("notes.pdf", "%PDF-1.4\n");
    QDir(files.path()).mkdir("folder");

    QWidget *backdrop = s.paneView()->findChild<QWidget *>("pane-backdrop");
    ASSERT_NE(backdrop, nullptr);
    auto *veil = backdrop->findChild<chat::DropFiles *>();
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->hint(), QStringLiteral("Drop a chat export here"));

    // An export dropped on the empty pane opens the import; other files are an ordinary share,
    // without the folder dropped beside them.
    const qsizetype before = tree->openers->opened.size();
    EXPECT_TRUE(dropOn(backdrop, {chat}));
    ASSERT_TRUE(waitUntil([&] { return tree->openers->opened.size() == before + 1; }, 5s));
    EXPECT_EQ(tree->openers->opened.last(), "import " + WaExport::titleFrom("WhatsApp Chat with Ann.txt"));
    EXPECT_TRUE(dropOn(backdrop, {files.filePath("folder"), pdf}));
    ASSERT_TRUE(waitUntil([&] { return tree->openers->opened.size() == before + 2; }, 5s));
    EXPECT_EQ(tree->openers->opened.last(), "share files notes.pdf");
    EXPECT_FALSE(ShareInbox::instance().pending.value());

    // With a chat in the pane the backdrop is gone and the chat's own target takes the drop.
    service.on("POST", "/v1/chats/3/messages", FakeReply::json(QJsonObject{}, 500));
    QTest::mouseClick(s.chatList()->listView()->viewport(), Qt::LeftButton, {},
                      s.chatList()->listView()->visualRect(s.chatList()->rowOfChat(3)).center());
    ASSERT_TRUE(waitUntil([&] { return shown() != nullptr; }, 2s));
    QWidget *left = s.paneView()->findChild<QWidget *>("pane-backdrop");
    EXPECT_TRUE(!left || !left->isVisible());
    auto *chatVeil = shown()->findChild<chat::DropFiles *>();
    ASSERT_NE(chatVeil, nullptr);
    EXPECT_EQ(chatVeil->hint(), chat::DropFiles::kSendHint);
    EXPECT_TRUE(dropOn(shown(), {chat}));
    settle(300ms);
    EXPECT_EQ(tree->openers->opened.size(), before + 2);
    EXPECT_FALSE(ShareInbox::instance().pending.value());
}

TEST(WithoutAShell, ChatsAndCompactPagesAreOrdinaryPages)
{
    ASSERT_EQ(desktop::currentPane(), nullptr);
    QWidget window;
    window.resize(720, 600);
    auto *navigator = new ui::Navigator(&window);
    navigator->setGeometry(window.rect());
    auto *home = new SeamPage("Home", {});
    navigator->push(home);
    window.show();

    auto *settings = new SeamPage("Settings", {});
    ui::RouteResult result = quillmar::openCompact(home, settings);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topRoute()->page(), settings);
    EXPECT_TRUE(window.findChildren<CompactBox *>().isEmpty());
    navigator->pop(QVariant(7));
    ASSERT_TRUE(waitUntil([&] { return result.isDone(); }, 2s));
    EXPECT_EQ(result.value()->toInt(), 7);
}

TEST(CurrentPane, ALateEndOfAnOldShellLeavesTheNewPane)
{
    DesktopPane old;
    DesktopPane fresh;
    desktop::setCurrentPane(&old);
    desktop::setCurrentPane(&fresh);
    desktop::clearCurrentPane(&old);
    EXPECT_EQ(desktop::currentPane(), &fresh);
    EXPECT_NE(openingHost(), nullptr); // screens still open through the new shell
    desktop::clearCurrentPane(&fresh);
    EXPECT_EQ(desktop::currentPane(), nullptr);
    EXPECT_EQ(openingHost(), nullptr);
}

} // namespace
