// What a message's menu offers, by message and chat, as one table; and the context menu on the
// chat screen over the fake service: its rows at the pointer, the reaction strip, and the requests
// and screen changes of the actions.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/menu/DeleteMessages.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/menu/HeldReactions.h"
#include "support/FakeMotion.h"
#include "ui/FadeScale.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/menu/MessageActions.h"
#include "screens/chat/menu/Selection.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "screens/chat/menu/ReportDialog.h"
#include "state/OutboxRecords.h"
#include "ui/Button.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// The user's own id. The histories further down write the same 7 as the sender of the user's
// messages.
constexpr qint64 kMe = 7;
// A fixed clock that is handed to menuGroups, so a message's age in the table doesn't depend on
// when the test runs.
const Timestamp kNow = Timestamp::fromMsecs(1'800'000'000'000);

// One row of the table. setUp changes a fresh own text in a private chat, and album is the number
// of messages in its album. ids must match in full, while labels are spot checks and may be empty.
struct MenuCase {
    const char *what;
    std::function<void(ChatMessage &, Chat &)> setUp;
    int album;
    const char *ids;       // the three groups' ids, "|" between groups
    const char *labels;    // "id=Label" pairs that must hold, ";" between them
};

// The starting point of the table's messages: sent, the user's own and 600,000 ms (ten minutes)
// older than kNow. A case resets seq to make it an unsent one.
ChatMessage ownText(const QString &text = QStringLiteral("hello"))
{
    ChatMessage m;
    m.chatId = 1;
    m.clientMsgId = QStringLiteral("c1");
    m.senderId = kMe;
    m.seq = 5;
    m.text = text;
    m.createdAt = Timestamp::fromMsecs(kNow.msecsSinceEpoch() - 10 * 60 * 1000);
    return m;
}

// The kind here is that of the media, which can differ from the message's: the sticker case has a
// message of kind "sticker" with media of kind "photo".
MediaInfo media(const QString &kind, bool animated = false, bool note = false)
{
    MediaInfo info;
    info.id = QStringLiteral("m1");
    info.kind = kind;
    info.animated = animated;
    info.note = note;
    return info;
}

// Writes the groups in their order. An empty group still leaves its place, so "copy", nothing and
// "retry discard" become "copy |  | retry discard" with two spaces between the bars. The
// comparison is exact, so the table must keep those spaces.
QString idsOf(const MenuGroups &groups)
{
    QStringList out;
    for (const auto &group : groups) {
        QStringList ids;
        for (const MessageMenuItem &item : group)
            ids << item.id;
        out << ids.join(' ');
    }
    return out.join(" | ");
}

// Answers null when no group has the id. The pointer leads into groups and is good only as long as
// they live.
const MessageMenuItem *find(const MenuGroups &groups, const QString &id)
{
    for (const auto &group : groups)
        for (const MessageMenuItem &item : group)
            if (item.id == id)
                return &item;
    return nullptr;
}

// An age that tells the chats apart: at three hours an own text in a private chat has lost its
// edit row, while the own channel and the notes chat still offer it.
void threeHoursOld(ChatMessage &m)
{
    m.createdAt = Timestamp::fromMsecs(kNow.msecsSinceEpoch() - 3 * 3600 * 1000);
}

} // namespace

TEST(MessageMenu, GroupsByMessageAndChat)
{
    // Rights left out and a list of rights are two different states. The owner and the plain
    // member have no list at all, while the admins get a list with the single right under test.
    const auto asGroup = [](Chat &c, const char *role, std::optional<QStringList> rights = std::nullopt) {
        c.type = QStringLiteral("group");
        c.myRole = QLatin1String(role);
        c.myRights = std::move(rights);
    };
    // 42 stands for somebody else; it only has to differ from kMe.
    const auto others = [](ChatMessage &m) { m.senderId = 42; };
    // Several rows stand in pairs around a limit. 24 characters on one line have no "selecttext",
    // 25 have it, and so do the three characters of "a\nb" because of the line break. One photo
    // can be edited and replaced, the same photo in an album of three can't. The admin with "pin"
    // gets the pin row and no delete, the one with "delete" the reverse.
    const QList<MenuCase> cases = {
        {"own text, private, 10 minutes", [](ChatMessage &, Chat &) {}, 1,
         "reply copy forward notes | pin edit details | deleteme delete",
         "delete=Delete for everyone;edit=Edit;pin=Pin;notes=Save to My Notes;deleteme=Delete for me"},
        {"own text, three hours old", [](ChatMessage &m, Chat &) { threeHoursOld(m); }, 1,
         "reply copy forward notes | pin details | deleteme delete", ""},
        {"own post three hours old in own channel",
         [](ChatMessage &m, Chat &c) { threeHoursOld(m); c.type = "channel"; c.myRole = "owner"; }, 1,
         "reply copy link forward notes | pin edit details | delete", "link=Copy link"},
        {"someone's post in a channel, admin with edit, no delete",
         [&](ChatMessage &m, Chat &c) { others(m); c.type = "channel"; c.myRole = "admin"; c.myRights = QStringList{"edit"}; }, 1,
         "copy link forward notes | edit details | report", ""},
        {"notes chat, three hours old",
         [](ChatMessage &m, Chat &c) { threeHoursOld(m); c.notes = true; }, 1,
         "reply copy forward | pin edit details | delete", "delete=Delete"},
        {"pending long text",
         [](ChatMessage &m, Chat &) { m.seq.reset(); m.status = SendStatus::pending; m.text = QString(30, 'x'); }, 1,
         "copy selecttext |  | discard", "discard=Don't send"},
        {"failed short text",
         [](ChatMessage &m, Chat &) { m.seq.reset(); m.status = SendStatus::failed; }, 1,
         "copy |  | retry discard", "retry=Try again"},
        {"24 characters on one line", [](ChatMessage &m, Chat &) { m.text = QString(24, 'y'); }, 1,
         "reply copy forward notes | pin edit details | deleteme delete", ""},
        {"25 characters", [](ChatMessage &m, Chat &) { m.text = QString(25, 'y'); }, 1,
         "reply copy selecttext forward notes | pin edit details | deleteme delete", ""},
        {"a line break", [](ChatMessage &m, Chat &) { m.text = "a\nb"; }, 1,
         "reply copy selecttext forward notes | pin edit details | deleteme delete", ""},
        {"someone's, group admin without delete",
         [&](ChatMessage &m, Chat &c) { others(m); asGroup(c, "admin", QStringList{"pin"}); }, 1,
         "reply copy link forward notes | pin details | report deleteme", "report=Report"},
        {"someone's, group admin with delete",
         [&](ChatMessage &m, Chat &c) { others(m); asGroup(c, "admin", QStringList{"delete"}); }, 1,
         "reply copy link forward notes | details | report deleteme delete", "delete=Delete"},
        {"someone's, plain member of a group where only admins write",
         [&](ChatMessage &m, Chat &c) { others(m); asGroup(c, "member"); c.onlyAdminsSend = true; }, 1,
         "copy link forward notes | details | report deleteme", ""},
        {"own single photo with caption",
         [](ChatMessage &m, Chat &) { m.kind = "photo"; m.media = media("photo"); }, 1,
         "reply copy savephone forward notes | pin edit editphoto replacephoto details | deleteme delete",
         "edit=Edit caption;savephone=Save to Downloads"},
        {"own photo in an album of three",
         [](ChatMessage &m, Chat &) { m.kind = "photo"; m.media = media("photo"); m.text.clear(); }, 3,
         "reply savephone forward notes | pin edit details | deleteme delete", "edit=Edit caption"},
        {"own animated GIF",
         [](ChatMessage &m, Chat &) { m.kind = "photo"; m.media = media("photo", true); m.text.clear(); }, 1,
         "reply savephone savegif forward notes | pin edit details | deleteme delete", "savegif=Save GIF"},
        {"round video note of someone",
         [&](ChatMessage &m, Chat &) { others(m); m.kind = "video"; m.media = media("video", false, true); m.text.clear(); }, 1,
         "reply forward notes | pin details | report deleteme", ""},
        {"someone's file", [&](ChatMessage &m, Chat &) { others(m); m.kind = "file"; m.media = media("file"); m.text.clear(); }, 1,
         "reply savephone forward notes | pin details | report deleteme", ""},
        {"own sticker",
         [](ChatMessage &m, Chat &) { m.kind = "sticker"; m.media = media("photo"); m.text.clear(); }, 1,
         "reply forward notes | pin details | deleteme delete", ""},
        {"own poll", [](ChatMessage &m, Chat &) { m.kind = "poll"; m.text = "Which one?"; }, 1,
         "reply forward notes | pin details | deleteme delete", ""},
        {"service message in a group, owner",
         [&](ChatMessage &m, Chat &c) { others(m); m.kind = "service"; m.text = "{}"; asGroup(c, "owner"); }, 1,
         " |  | deleteme delete", ""},
        {"own deleted message",
         [](ChatMessage &m, Chat &) { m.deleted = true; }, 1,
         "reply | details | deleteme delete", ""},
        {"pinned", [](ChatMessage &, Chat &c) { c.pinnedSeqs = {5}; }, 1,
         "reply copy forward notes | pin edit details | deleteme delete", "pin=Unpin"},
    };
    for (const MenuCase &c : cases) {
        // The message and the chat are made anew for each case, so no change carries over to the
        // next.
        ChatMessage message = ownText();
        Chat chat;
        chat.id = 1;
        chat.type = QStringLiteral("private");
        c.setUp(message, chat);
        const MenuGroups groups = menuGroups(message, chat, kMe, c.album, kNow);
        EXPECT_EQ(idsOf(groups), QString::fromUtf8(c.ids)) << c.what;
        // Without SkipEmptyParts an empty labels string would give one empty pair, and the lookup
        // of an empty id would fail the case.
        for (const QString &pair : QString::fromUtf8(c.labels).split(';', Qt::SkipEmptyParts)) {
            const QString id = pair.section('=', 0, 0), label = pair.section('=', 1);
            const MessageMenuItem *item = find(groups, id);
            // Stops the test here, since the next line reads through the pointer.
            ASSERT_NE(item, nullptr) << c.what << ": " << id.toStdString();
            EXPECT_EQ(item->label, label) << c.what;
        }
        // Checked in both directions for all items of the case: "delete" and "discard" are marked
        // destructive and the rest are not, "deleteme" included, as it takes away only the user's
        // own copy.
        for (const auto &group : groups)
            for (const MessageMenuItem &item : group)
                EXPECT_EQ(item.destructive, item.id == "delete" || item.id == "discard") << c.what << " " << item.id.toStdString();
    }
}

TEST(MessageMenu, QuickReactionsByChat)
{
    Chat chat;
    chat.type = QStringLiteral("private");
    // The list set here has one entry, yet the private chat answers with seven of its own. The
    // group answers with exactly this list.
    chat.reactions = {QStringLiteral("👍")};
    EXPECT_EQ(quickReactions(chat), (QStringList{"\u2764\uFE0F", "🔥", "💯", "🍾", "👍", "😭", "💩"}));
    chat.type = QStringLiteral("group");
    EXPECT_EQ(quickReactions(chat), QStringList{"👍"});
    // A chat that sets nothing starts with nine reactions, so the empty list further down has to
    // be made by hand.
    EXPECT_EQ(Chat().reactions.size(), 9);
    ChatMessage message = ownText();
    EXPECT_EQ(reactionsFor(message, chat), QStringList{"👍"});
    // Having no seq is what makes the message unsent; the chat still allows a reaction here.
    message.seq.reset();
    EXPECT_TRUE(reactionsFor(message, chat).isEmpty()) << "an unsent message";
    // The message is sent again, so the empty answer below can come only from the chat's empty
    // list.
    message = ownText();
    chat.reactions.clear();
    EXPECT_TRUE(reactionsFor(message, chat).isEmpty()) << "a chat without reactions";
}

namespace {

// Chat 3 with Ann (user 103): her message with a link (seq 1), the user's own bold text (seq 2);
// chat 5 is the user's notes.
class ContextMenuTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), shellChat(5, "private", "My Notes", 0, false, false, true)};
        QJsonObject own = messageJson(3, 2, 7, "bold words", 1);
        // A minute old by the real clock, because the screen is not given kNow. With a fixed date
        // the message would grow too old and lose the edit row that a test below expects.
        own.insert("created_at", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
        // The entity covers characters 0 to 3, the word "bold". Editing the message should bring
        // it back as "**bold** words".
        own.insert("extra", QJsonObject{{"entities", QJsonArray{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 4}}}}});
        history = QJsonArray{messageJson(3, 1, 103, "see example.org/page today", 0), own};
        // The reply is built when the request comes, not here. A derived fixture or a test can
        // therefore still replace history, as long as it does so before showChat.
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &) { return FakeReply::json(history); });
        service.on("POST", "/v1/chats/3/pin", FakeReply::json(QJsonObject{{"ok", true}}));
        service.on("DELETE", "/v1/chats/3/messages/2", FakeReply::json(QJsonObject{{"ok", true}}));
        service.on("PUT", "/v1/chats/3/messages/1/reaction",
                   FakeReply::json(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "🔥"}, {"count", 1}}}}}));
        // The answer repeats the client_msg_id of the request, as that id is made by the sender
        // and can't be known in advance.
        service.on("POST", "/v1/chats/5/messages", [](const FakeRequest &request) {
            QJsonObject sent = messageJson(5, 11, 7, "see example.org/page today");
            sent.insert("client_msg_id", request.json().toObject().value("client_msg_id"));
            return FakeReply::json(sent);
        });
    }
    // Opens chat 3 and returns once its newest message has a row, since the tests find what they
    // click by seq. history must not be empty and must run from oldest to newest, because the last
    // entry is taken as the newest.
    ChatScreen &showChat()
    {
        pushChat(3);
        const qint64 newest = history.last().toObject().value("seq").toInteger();
        // EXPECT and not ASSERT, which can't be used in a function that returns a value. rowOfSeq
        // is below 0 as long as the message has no row.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && screen->list().rows().rowOfSeq(newest) >= 0; }, 5s));
        return *screen;
    }
    // Right-clicks the message with `seq` and answers the menu that opened.
    ui::PopupMenu *menuOn(qint64 seq)
    {
        // The message must be in view: a bubble with an empty rectangle has no middle to click.
        const int row = screen->list().rows().rowOfSeq(seq);
        const QRect bubble = screen->list().bubbleRect(row);
        EXPECT_FALSE(bubble.isEmpty());
        QTest::mouseClick(screen->list().viewport(), Qt::RightButton, {}, bubble.center());
        ui::PopupMenu *menu = nullptr;
        // The menu has to be visible too, as its rows are clicked next. If it doesn't come in
        // time, the test fails here and the caller may get null.
        EXPECT_TRUE(waitUntil([&] {
            menu = stackWindow->findChild<ui::PopupMenu *>();
            return menu && menu->isVisible();
        }, 3s));
        return menu;
    }
    // A separator belongs to the item after it and is written as a bar before that item's id, as
    // in "| pin". Unlike the helper for MenuGroups above, an empty group leaves no trace here.
    static QStringList idsOf(const ui::PopupMenu &menu)
    {
        QStringList ids;
        for (const ui::MenuItem &item : menu.items())
            ids << (item.separatorBefore ? "| " : "") + item.id.toString();
        return ids;
    }
    // Clicks the row as a user would, so its place and its action are tested together. menu must
    // not be null, and an id it doesn't have counts as a failure.
    void pick(ui::PopupMenu *menu, const QString &id)
    {
        for (int i = 0; i < int(menu->items().size()); ++i)
            if (menu->items()[std::size_t(i)].id.toString() == id) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(i).center());
                // The menu must be gone before the next step, because menuOn takes the first popup
                // it finds and would answer with the old one. The return below then leaves the
                // loop at once, so the closed menu is not read again.
                EXPECT_TRUE(waitUntil([&] { return !stackWindow->findChild<ui::PopupMenu *>(); }, 3s));
                return;
            }
        ADD_FAILURE() << "no " << id.toStdString();
    }
    QJsonArray history;
};

} // namespace

TEST_F(ContextMenuTest, ItsRowsAndStripAtThePointerAndWhatTheyDo)
{
    showChat();
    // The spy gathers the messages of all the actions. Taking one out after reading it keeps a
    // later wait from being met by an old one.
    QSignalSpy snacks(&screen->actions(), &MessageActions::snacked);
    ui::PopupMenu *menu = menuOn(1);
    ASSERT_NE(menu, nullptr);
    // The text is 26 characters long, one over the limit for "selecttext", and its link brings
    // "copyurl". It is the other person's message, so "report" is there and "edit" and "delete"
    // are not.
    EXPECT_EQ(idsOf(*menu), (QStringList{"reply", "copy", "copyurl", "selecttext", "forward", "notes", "| pin", "details",
                                         "| report", "deleteme", "| select"}));
    auto *strip = menu->findChild<ReactionStrip *>();
    ASSERT_NE(strip, nullptr) << "the quick reactions above the rows";
    EXPECT_EQ(strip->cellCount(), 8) << "seven reactions and the picker in a private chat";
    // The viewport and the menu each count from their own corner, so both places are turned into
    // the window's coordinates before they are compared.
    const QPoint pointer = screen->list().viewport()->mapTo(stackWindow.get(),
                                                            screen->list().bubbleRect(screen->list().rows().rowOfSeq(1)).center());
    // Right of the pointer, below it or (too tall for the room below) above it.
    const QRect placed(menu->mapTo(stackWindow.get(), QPoint(0, 0)), menu->size());
    EXPECT_LE(std::abs(placed.left() - pointer.x()), 6);
    EXPECT_TRUE(std::abs(placed.top() - pointer.y()) <= 6 || std::abs(placed.bottom() - pointer.y()) <= 6)
        << placed.top() << " " << placed.bottom() << " " << pointer.y();

    pick(menu, "copyurl");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.org/page");
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 2s));
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), "Link copied");

    pick(menuOn(1), "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "see example.org/page today");

    pick(menuOn(1), "pin");
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/pin").size() == 1; }, 3s));
    // The whole body is compared, so an extra field would show too. "unpin" is false because the
    // message was not pinned before.
    EXPECT_EQ(service.requestsTo("/v1/chats/3/pin")[0].json().toObject(), (QJsonObject{{"seq", 1}, {"unpin", false}}));

    // The strip's fire reacts.
    menu = menuOn(1);
    strip = menu->findChild<ReactionStrip *>();
    // Cell 1 is the second one, the fire in the private chat's row of seven. The strip stands
    // inside the menu but is no row of it, so pick can't be used.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cellRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/messages/1/reaction").size() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/1/reaction")[0].json().toObject().value("emoji"), "🔥");

    pick(menuOn(1), "notes");
    // Counts the POST requests alone, as reading a chat's history uses the same path with GET.
    const auto posted = [&] {
        QList<FakeRequest> list;
        for (const FakeRequest &r : service.requestsTo("/v1/chats/5/messages"))
            if (r.method == "POST")
                list.append(r);
        return list;
    };
    ASSERT_TRUE(waitUntil([&] { return posted().size() == 1; }, 3s));
    const QJsonObject forwarded = posted()[0].json().toObject();
    // A forward names the chat and the seq the message came from.
    EXPECT_EQ(forwarded.value("forward_from_chat_id").toInteger(), 3);
    EXPECT_EQ(forwarded.value("forward_from_seq").toInteger(), 1);
    // Looks at the last message shown and not the first, since the actions in between may have
    // left theirs in the spy.
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty() && snacks.last().at(0).toString() == "Saved to My Notes"; }, 3s));

    // "Select text" shows the whole text; "Copy all" copies it and closes the sheet.
    QGuiApplication::clipboard()->clear();
    pick(menuOn(1), "selecttext");
    QPlainTextEdit *field = nullptr;
    // The assignment inside the condition is meant: it keeps the field that was found for the
    // check below. The field must also be visible, as it can exist before it shows.
    ASSERT_TRUE(waitUntil([&] { return (field = stackWindow->findChild<QPlainTextEdit *>("select-text")) && field->isVisible(); }, 3s));
    EXPECT_EQ(field->toPlainText(), "see example.org/page today");
    ui::Button *copyAll = nullptr;
    for (ui::Button *button : stackWindow->findChild<QWidget *>("select-text-sheet")->findChildren<ui::Button *>())
        if (button->label() == "Copy all")
            copyAll = button;
    ASSERT_NE(copyAll, nullptr);
    // Lets the sheet come to rest, so the click lands where the button stays.
    settle(300ms);
    QTest::mouseClick(copyAll, Qt::LeftButton, {}, copyAll->rect().center());
    // This says something only because the clipboard was cleared first: the "copy" row had already
    // put the very same text there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "see example.org/page today");
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<QPlainTextEdit *>("select-text"); }, 3s));

    pick(menuOn(1), "reply");
    ASSERT_NE(screen->sending().replyTo(), nullptr);
    EXPECT_EQ(screen->sending().replyTo()->seq, 1);
}

TEST_F(ContextMenuTest, EditRestoresTheMarkupAndDeleteAsksTheService)
{
    showChat();
    // A draft is typed first, so the check below shows that editing replaces what was there and
    // doesn't add to it.
    screen->composer().setText("draft");
    ui::PopupMenu *menu = menuOn(2);
    ASSERT_NE(menu, nullptr);
    // The ten characters of "bold words" are too few for "selecttext". As the user's own young
    // message it has "edit" and "delete" in place of "report".
    EXPECT_EQ(idsOf(*menu), (QStringList{"reply", "copy", "forward", "notes", "| pin", "edit", "details",
                                         "| deleteme", "delete", "| select"}));
    pick(menu, "edit");
    ASSERT_NE(screen->sending().editing(), nullptr);
    EXPECT_EQ(screen->sending().editing()->seq, 2);
    EXPECT_EQ(screen->composer().text(), "**bold** words") << "the composer's text is replaced";

    // "Select" starts a selection with the message; its row shows it.
    pick(menuOn(2), "select");
    ASSERT_EQ(screen->selection().picked().size(), 1);
    // The list knows its selected rows by a text key and not by seq. This is the key of message 2.
    EXPECT_TRUE(screen->list().selectedKeys().contains("7:c-3-2"));
    // Ends the selection, so that the delete below comes from the menu of one message alone.
    screen->selection().clear();

    pick(menuOn(2), "delete");
    // No question is answered on the way: the menu's "delete" goes straight to the service, while
    // the selection's delete in the tests below first opens a sheet.
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/messages/2").size() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/2")[0].method, "DELETE");
}

TEST_F(ContextMenuTest, ReportSendsTheReasonAndTrimmedDetailsOnlyWhenConfirmed)
{
    showChat();
    QSignalSpy snacks(&screen->actions(), &MessageActions::snacked);
    int answered = 0;
    // The first report is accepted and the second refused. The cancelled one must not reach the
    // service, or it would use up the good answer.
    service.on("POST", "/v1/reports", [&](const FakeRequest &) {
        return ++answered == 1 ? FakeReply::json(QJsonObject{{"ok", true}}) : FakeReply::error(400, "bad_reason");
    });
    // Waits for the dialog to show and to come to rest before a button in it is clicked. Answers
    // null when none appears in time.
    const auto dialog = [&]() -> ReportContent * {
        ReportContent *found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = stackWindow->findChild<ReportContent *>()) && found->isVisible(); }, 3s));
        settle(300ms);
        return found;
    };
    // The buttons are told apart by their label. Answers null when none has it, and click reads
    // through its argument, so the label must be one the dialog shows.
    const auto button = [](QWidget *in, const QString &label) -> ui::Button * {
        for (ui::Button *b : in->findChildren<ui::Button *>())
            if (b->label() == label)
                return b;
        return nullptr;
    };
    const auto click = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    const auto reports = [&] { return service.requestsTo("/v1/reports"); };

    // Cancelled: nothing goes.
    pick(menuOn(1), "report");
    ReportContent *content = dialog();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->title(), "Report message");
    click(button(content, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<ReportContent *>(); }, 3s));
    // That nothing was sent can be seen only after a while, so a request that did go out gets 200
    // ms to arrive.
    settle(200ms);
    EXPECT_TRUE(reports().isEmpty());

    // Untouched: spam, no details; a message report names the chat and seq, not a user.
    pick(menuOn(1), "report");
    content = dialog();
    click(button(content, "Report"));
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 1; }, 3s));
    // An empty comment is still sent as a field, and comparing the whole object shows that no user
    // id goes along.
    EXPECT_EQ(reports()[0].json().toObject(),
              (QJsonObject{{"target", "message"}, {"reason", "spam"}, {"comment", ""}, {"chat_id", 3}, {"seq", 1}}));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), "Thanks. Our team will review it.");

    // Another reason and details of spaces, refused without a detail.
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<ReportContent *>(); }, 3s));
    // The earlier dialog was waited out first, because findChild would otherwise answer with the
    // closing one and the clicks would go there.
    pick(menuOn(1), "report");
    content = dialog();
    // The second reason, which the request names "abuse". The untouched dialog above sent "spam",
    // so this click has to change something.
    QTest::mouseClick(content, Qt::LeftButton, {}, content->reasonRect(1).center());
    content->field().setText("   ");
    click(button(content, "Report"));
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 2; }, 3s));
    EXPECT_EQ(reports()[1].json().toObject().value("reason"), "abuse");
    // The three spaces are trimmed to nothing, so a comment of blanks is sent like one left empty.
    EXPECT_EQ(reports()[1].json().toObject().value("comment"), "");
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    // The refusal came with a code and no sentence, so the code itself is shown in brackets. The
    // refused delete further down has a sentence, and there that sentence is shown.
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), "Couldn't send the report (bad_reason)");
}

TEST(DeleteMessages, TheQuestionByChatAndChoices)
{
    // forAll and forMe say which of the two deletions are open to the user, and count is the
    // number of messages. rows is compared in full, order included.
    struct Case {
        const char *what;
        std::function<void(Chat &)> setUp;
        bool forAll, forMe;
        int count;
        const char *title, *body;
        const char *rows; // "id:label:sub-label", ";" between rows
    };
    // With both choices the body asks for one, with "for me" alone it says who still sees the
    // message, and with "for everyone" alone it is empty. Of the peer's three-word name just the
    // first word is used. Without a peer a private chat says "the other person", a group or
    // channel "everyone here".
    const QList<Case> cases = {
        {"own two in a private chat", [](Chat &) {}, true, true, 2, "Delete 2 messages?", "Choose who it disappears for.",
         "me:Delete for me:Only your copy changes;all:Delete for everyone:It is removed for Ann too"},
        {"one of the other person's", [](Chat &) {}, false, true, 1, "Delete this message?",
         "It goes from your copy of the chat. Ann still sees it.", "me:Delete for me:Only your copy changes"},
        {"someone's in a group without the right", [](Chat &c) { c.type = "group"; c.peer.reset(); }, false, true, 1,
         "Delete this message?", "It goes from your copy of the chat. everyone here still see it.",
         "me:Delete for me:Only your copy changes"},
        {"the notes chat", [](Chat &c) { c.notes = true; }, true, false, 3, "Delete 3 messages?", "",
         "all:Delete:It is removed from your notes"},
        {"a channel where the user may delete", [](Chat &c) { c.type = "channel"; c.peer.reset(); }, true, false, 1,
         "Delete this message?", "", "all:Delete for everyone:It is removed for everyone here too"},
        {"a private chat without its peer", [](Chat &c) { c.peer.reset(); }, true, true, 1, "Delete this message?",
         "Choose who it disappears for.",
         "me:Delete for me:Only your copy changes;all:Delete for everyone:It is removed for the other person too"},
    };
    for (const Case &c : cases) {
        Chat chat;
        chat.type = QStringLiteral("private");
        Peer peer;
        peer.id = 103;
        peer.name = QStringLiteral("Ann Marie Lee");
        // The peer is set before setUp runs, so that a case can take it away again.
        chat.peer = peer;
        c.setUp(chat);
        const DeleteQuestion question = deleteQuestion(c.forAll, c.forMe, chat, c.count);
        EXPECT_EQ(question.title, c.title) << c.what;
        EXPECT_EQ(question.body, c.body) << c.what;
        QStringList rows;
        // The same rule as in the message menu: removing a message for all is marked destructive,
        // removing one's own copy is not.
        for (const SheetChoice &row : question.rows) {
            rows << row.id + ':' + row.label + ':' + row.subLabel;
            EXPECT_EQ(row.destructive, row.id == "all") << c.what;
        }
        EXPECT_EQ(rows.join(';'), c.rows) << c.what;
    }
}

TEST(Selection, TheBarsButtonsAndTheCopiedText)
{
    // seq is optional because a message without one counts as unsent, which takes "Reply" and
    // "Forward" off the bar.
    const auto message = [](qint64 sender, std::optional<qint64> seq, const QString &text, const QString &kind = "text") {
        ChatMessage m = ownText(text);
        m.senderId = sender;
        m.seq = seq;
        m.kind = kind;
        return std::make_shared<const ChatMessage>(m);
    };
    // The text is empty, so these messages have nothing to copy. The file and the video keep the
    // message kind "photo", and the differing media kind is what the case is about.
    const auto withMedia = [](std::optional<qint64> seq, const QString &kind, bool note = false,
                              const QString &messageKind = "photo") {
        ChatMessage m = ownText("");
        m.seq = seq;
        m.kind = messageKind;
        m.media = media(kind, false, note);
        return std::make_shared<const ChatMessage>(m);
    };
    struct Case {
        const char *what;
        QList<MessagePtr> picked;
        QString type;
        QString role;
        const char *buttons;
    };
    // "Reply" and "More" appear for a single message and "Forward" when all picked ones are sent.
    // "Copy" needs one message with text to copy, and a poll's question is not such text. "Save to
    // phone" needs media that can be saved in all of them, so a text, a round note or a sticker
    // takes it away. A channel's plain member can neither reply nor delete.
    const QList<Case> cases = {
        {"one own text", {message(kMe, 1, "a")}, "private", "member", "Reply Copy Forward Delete More"},
        {"one unsent", {message(kMe, std::nullopt, "a")}, "private", "member", "Copy Delete More"},
        {"two, one a photo without caption", {message(kMe, 1, "a"), message(42, 2, "", "photo")}, "private", "member", "Copy Forward Delete"},
        {"a poll alone", {message(kMe, 1, "Which?", "poll")}, "private", "member", "Reply Forward Delete More"},
        {"someone's post, channel member", {message(42, 1, "a")}, "channel", "member", "Copy Forward More"},
        {"someone's post, channel owner", {message(42, 1, "a")}, "channel", "owner", "Reply Copy Forward Delete More"},
        {"someone's in a group", {message(42, 1, "a"), message(43, 2, "b")}, "group", "member", "Copy Forward Delete"},
        {"a photo, a file and a video", {withMedia(1, "photo"), withMedia(2, "file"), withMedia(3, "video")}, "private",
         "member", "Save to phone Forward Delete"},
        {"a photo and a round note, one unsent", {withMedia(1, "photo"), withMedia(std::nullopt, "video", true)}, "private",
         "member", "Delete"},
        {"a sticker", {withMedia(1, "photo", false, "sticker")}, "private", "member", "Reply Forward Delete More"},
    };
    for (const Case &c : cases) {
        Chat chat;
        chat.type = c.type;
        chat.myRole = c.role;
        EXPECT_EQ(selectionActions(c.picked, chat, kMe).join(' '), c.buttons) << c.what;
    }
    // The empty text and the poll are left out without leaving a gap. The rest are joined by a
    // blank line, and the line break inside the first stays single.
    EXPECT_EQ(selectedText({message(kMe, 1, "first\nline"), message(kMe, 2, ""), message(kMe, 3, "Q?", "poll"),
                            message(kMe, 4, "second")}),
              "first\nline\n\nsecond");
}

namespace {

// Five own messages in the chat with Ann; deleting the third for everyone is refused.
class SelectionTest : public ContextMenuTest {
protected:
    void SetUp() override
    {
        ContextMenuTest::SetUp();
        // The two messages of the base fixture are dropped. Its reply reads history when asked, so
        // the five below are what the screen gets.
        history = QJsonArray();
        // Each message has its own answer to a delete, so a test can tell how far a run of deletes
        // got before the refusal of the third.
        for (int seq = 1; seq <= 5; ++seq) {
            history.append(messageJson(3, seq, 7, QStringLiteral("t%1").arg(seq), seq));
            if (seq == 3)
                service.on("DELETE", "/v1/chats/3/messages/3", FakeReply::error(403, "forbidden", "Not yours to delete"));
            else
                service.on("DELETE", QStringLiteral("/v1/chats/3/messages/%1").arg(seq), FakeReply::json(QJsonObject{{"ok", true}}));
        }
    }
    // Turns the message's place in the selection on or off. It must be in view, since the click
    // goes to the middle of its bubble.
    void ctrlClick(qint64 seq)
    {
        const QRect bubble = screen->list().bubbleRect(screen->list().rows().rowOfSeq(seq));
        QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, Qt::ControlModifier, bubble.center());
    }
    // A hidden sheet counts as none, so the same helper serves to wait for a sheet to open and for
    // it to close.
    QWidget *sheet() const
    {
        QWidget *found = stackWindow->findChild<QWidget *>("choice-sheet");
        return found && found->isVisible() ? found : nullptr;
    }
    // Waits before the click, as a sheet or bar that still moves could slip away from under it.
    // widget must not be null.
    void press(QWidget *widget)
    {
        settle(300ms);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }    ui::IconButton *barButton(const QString &tip)
    {
        // The icon buttons have no label to go by, so the tooltip tells them apart. Hidden ones
        // are passed over: null means that the bar doesn't offer the button now.
        for (auto *button : screen->selection().bar().findChildren<ui::IconButton *>())
            if (ui::Tooltip::textOf(button) == tip && button->isVisible())
                return button;
        return nullptr;
    }
};

} // namespace

TEST_F(SelectionTest, CtrlClickSelectsTheKeysCopyAndTheDeleteSheet)
{
    showChat();
    MessageSelection &selection = screen->selection();
    QSignalSpy snacks(&selection, &MessageSelection::snacked);
    // The newer message is clicked first, so the order checked below comes from the messages' age
    // and not from the clicks.
    ctrlClick(2);
    ctrlClick(1);
    EXPECT_TRUE(selection.bar().isVisible());
    ASSERT_EQ(selection.picked().size(), 2);
    EXPECT_EQ(selection.picked()[0]->seq, 1) << "oldest first";
    // Ctrl+C copies the texts oldest first and ends the selection.
    screen->composer().field().setFocus();
    // The key goes to the composer's field, which has the focus. The selection must get it before
    // the field does, and the same holds for Escape and Delete below.
    QTest::keyClick(&screen->composer().field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "t1\n\nt2");
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), "Copied 2 messages");
    EXPECT_FALSE(selection.selecting());
    EXPECT_FALSE(selection.bar().isVisible());

    // While selecting a plain click toggles; a second Ctrl+click deselects; Escape empties it.
    ctrlClick(4);
    // Without a selection this click would not pick anything; it counts here because message 4 is
    // already selected.
    QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, {},
                      screen->list().bubbleRect(screen->list().rows().rowOfSeq(5)).center());
    EXPECT_EQ(selection.picked().size(), 2);
    ctrlClick(4);
    // Message 4 is out and 5 is left, so Escape below has something to empty.
    EXPECT_EQ(selection.picked().size(), 1);
    QTest::keyClick(&screen->composer().field(), Qt::Key_Escape);
    EXPECT_FALSE(selection.selecting());

    // Delete asks; a cancelled sheet keeps the selection.
    for (int seq = 1; seq <= 5; ++seq)
        ctrlClick(seq);
    ASSERT_EQ(selection.picked().size(), 5);
    QTest::keyClick(&screen->composer().field(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
    // The sheet's rows are found by the name "choice-" and their id. Cancel has no such name and
    // is found as the sheet's button.
    ASSERT_NE(sheet()->findChild<QWidget *>("choice-me"), nullptr);
    auto *cancel = sheet()->findChild<ui::Button *>();
    ASSERT_NE(cancel, nullptr);
    press(cancel);
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }, 2s));
    EXPECT_EQ(selection.picked().size(), 5);
    // Cancelling must send nothing, not even for the first message.
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/messages/1").isEmpty());

    // For everyone, one after the other: the third is refused and the rest stay.
    QTest::keyClick(&screen->composer().field(), Qt::Key_Delete);
    // The sheet is looked up again, because the one from before was cancelled and this is a new
    // one.
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->findChild<QWidget *>("choice-all"); }, 2s));
    press(sheet()->findChild<QWidget *>("choice-all"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    // Messages 1 and 2 are deleted and 3 is refused with 403, so 2 of 5 are done. The reason shown
    // is the service's own sentence.
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), "Deleted 2 of 5: Not yours to delete");
    // The selection ends even though three of its messages are still there.
    EXPECT_FALSE(selection.selecting());
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/3").size(), 1);
    // The run stops at the first refusal, so 4 and 5 are not asked for at all.
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/messages/4").isEmpty());
    // A message deleted for everyone can still be found in the room and is marked deleted; the one
    // after the refusal is unchanged.
    EXPECT_TRUE(tree->services->store().room(3)->findBySeq(1)->deleted);
    EXPECT_FALSE(tree->services->store().room(3)->findBySeq(4)->deleted);
}

TEST_F(SelectionTest, APickedMessageGoneMeanwhileLeavesThePickAndTheBar)
{
    showChat();
    MessageSelection &selection = screen->selection();
    ctrlClick(1);
    ctrlClick(2);
    ASSERT_EQ(selection.picked().size(), 2);
    // With two picked there is no "More", which makes its appearance at the end proof that the bar
    // was brought up to date.
    EXPECT_EQ(barButton("More"), nullptr);
    // Deletes through the room, past the selection and its sheet. The selection has to notice the
    // change by itself.
    run(store().room(3)->deleteForEveryone(store().room(3)->findBySeq(1)));
    ASSERT_TRUE(waitUntil([&] { return selection.picked().size() == 1; }, 2s));
    EXPECT_EQ(selection.picked()[0]->seq, 2);
    EXPECT_NE(barButton("More"), nullptr) << "the bar follows: one picked message offers its menu";
}

TEST_F(SelectionTest, AMouseSweepSelectsARunAndScrollsAtTheListsEdges)
{
    // Forty messages make the list longer than the window, without which it could not scroll at
    // the edge. history may still be replaced here, as showChat comes after.
    history = QJsonArray();
    for (int seq = 1; seq <= 40; ++seq)
        history.append(messageJson(3, seq, 7, QStringLiteral("line %1").arg(seq), seq));
    showChat();
    settle(300ms);
    MessageSelection &selection = screen->selection();
    QWidget *viewport = screen->list().viewport();
    auto bubble = [&](qint64 seq) { return screen->list().bubbleRect(screen->list().rows().rowOfSeq(seq)); };
    // The event is made by hand to say what a drag says: the left button is held and no button has
    // changed. It is sent to the viewport, in whose coordinates the bubbles are given.
    auto move = [&](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Reads each seq without asking whether there is one, which holds as all messages here are
    // sent.
    auto seqs = [&] {
        QList<qint64> out;
        for (const MessagePtr &m : selection.picked())
            out.append(*m->seq);
        return out;
    };

    // 17 px is still a click; at 18 px the row under the press is selected and the sweep goes on.
    const QPoint start = bubble(38).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    move(start + QPoint(0, -17));
    EXPECT_FALSE(selection.selecting());
    move(start + QPoint(0, -18));
    EXPECT_EQ(seqs(), (QList<qint64>{38}));
    // The pointer jumps from 38 to 36 without an event over 37. That 37 is selected too shows that
    // the run is filled between the two ends and not gathered from the rows passed.
    move(bubble(36).center());
    EXPECT_EQ(seqs(), (QList<qint64>{36, 37, 38}));
    // Back towards the anchor the run shrinks again.
    move(bubble(37).center());
    EXPECT_EQ(seqs(), (QList<qint64>{37, 38}));

    // Held within 70 px of the top, the list scrolls towards older messages and the run grows.
    QScrollBar *bar = screen->list().verticalScrollBar();
    // The value falls as the list moves towards older messages, so "further up" means less than
    // this one. Eight steps of 14 px are 112 px.
    const int before = bar->value();
    move(QPoint(start.x(), 20));
    EXPECT_TRUE(selection.edgeScrolling());
    // Eight steps of 14 px take 400 ms on an idle machine; a busy one may lose ticks.
    EXPECT_TRUE(waitUntil([&] { return bar->value() < before - 14 * 8; }, 3s)) << bar->value();
    const qsizetype grown = seqs().size();
    // How far the run got depends on the ticks, so only a lower limit is checked. Its newer end
    // stays at 38, where the press was.
    EXPECT_GT(grown, 4);
    EXPECT_EQ(seqs().last(), 38);
    // Out of the band it stops; the release ends the sweep and is no click.
    move(QPoint(start.x(), viewport->height() / 2));
    EXPECT_FALSE(selection.edgeScrolling());
    // The release is over a row. If it counted as a click it would toggle the message there.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x(), viewport->height() / 2));
    EXPECT_FALSE(selection.dragging());
    // The end of the sweep is not the end of the selection: the messages stay picked.
    EXPECT_TRUE(selection.selecting());

    // Messages selected before a sweep stay whatever its run does.
    selection.clear();
    // The sweep left the list scrolled up. Messages 30, 37 and 38 have to be in view again before
    // they can be clicked.
    screen->list().scrollToBottom();
    settle(200ms);
    ctrlClick(30);
    const QPoint again = bubble(37).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, again);
    // 30 px is past the 18 px that start a sweep, and it works downwards as well as up.
    move(again + QPoint(0, 30));
    move(bubble(38).center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, bubble(38).center());
    // 30 was picked by itself and stays so; 31 to 36 are not filled in, because the run begins at
    // the press on 37.
    EXPECT_EQ(seqs(), (QList<qint64>{30, 37, 38}));
}

TEST_F(SelectionTest, SelectionModeOpensACheckColumnThatOthersMessagesMakeRoomFor)
{
    // Odd messages are Ann's, even ones the user's.
    history = QJsonArray();
    for (int seq = 1; seq <= 4; ++seq)
        history.append(messageJson(3, seq, seq % 2 ? 103 : 7, QStringLiteral("t%1").arg(seq), seq));
    showChat();
    settle(200ms);
    MessageListView &list = screen->list();
    const auto bubble = [&](qint64 seq) { return list.bubbleRect(list.rows().rowOfSeq(seq)); };
    // Taken before the column opens, as the places to compare with later.
    const QRect others = bubble(1), mine = bubble(2);
    // The circle's place in a row: 22 px, 2 px in, level with the bubble's middle.
    const auto circleBox = [&](qint64 seq) { return QRect(2, bubble(seq).center().y() - 11, 22, 22); };
    // The expected colour comes from the theme itself, so a change of the palette doesn't break
    // the test.
    const theme::ColorScheme scheme = theme::buildTheme(Brightness::Light, true).scheme;
    // Counts the points in the box that come near the primary colour. The red, green and blue
    // differences together may reach 59, so small deviations still count.
    const auto primaryPixels = [&](const QImage &image, const QRect &box) {
        int near = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                // The box is in the widget's units and the picture in the screen's pixels, so the
                // point is scaled by the picture's pixel ratio. On a screen with ratio 2, point
                // (10, 20) is read at (20, 40).
                const QColor c = image.pixelColor(QPoint(x, y) * image.devicePixelRatio());
                near += std::abs(c.red() - scheme.primary.red()) + std::abs(c.green() - scheme.primary.green())
                            + std::abs(c.blue() - scheme.primary.blue()) < 60;
            }
        return near;
    };
    // The list without its column, to show later that an empty circle has changed something in its
    // place.
    const QImage before = list.viewport()->grab().toImage();

    ctrlClick(2);
    settle(300ms); // the column opens over 180 ms
    EXPECT_EQ(bubble(1), others.translated(30, 0)) << "others' messages stand right of the column";
    EXPECT_EQ(bubble(2), mine) << "one's own keep the right edge";
    const QImage selecting = list.viewport()->grab().toImage();
    EXPECT_GT(primaryPixels(selecting, circleBox(2)), 40) << "the picked message's filled circle";
    // This check and the next belong together: none of the primary colour means not picked, and a
    // difference from the earlier picture means that a circle is there all the same.
    EXPECT_EQ(primaryPixels(selecting, circleBox(1)), 0) << "the others' empty circle is not filled";
    EXPECT_NE(selecting.copy(circleBox(1)), before.copy(circleBox(1))) << "an empty circle is drawn";

    // Clicking the bubble where it now stands toggles it; the last one out closes the column.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, bubble(1).center());
    EXPECT_EQ(screen->selection().picked().size(), 2);
    ctrlClick(1);
    ctrlClick(2);
    EXPECT_FALSE(screen->selection().selecting());
    settle(300ms);
    // Back at the place measured at the start, so the 30 px are given back in full.
    EXPECT_EQ(bubble(1), others);
}

TEST_F(SelectionTest, TheOnePickedMessageOffersItsQuickReactionsUnderItsBubble)
{
    service.on("PUT", "/v1/chats/3/messages/2/reaction",
               FakeReply::json(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 1}}}}}));
    showChat();
    settle(200ms);
    chat::HeldReactions &held = screen->heldReactions();
    // Without a selection there is no pill, so the one below comes from the click.
    EXPECT_EQ(held.pill(), nullptr);
    MotionScope motion; // animations on, whatever the desktop says
    ctrlClick(2);
    ASSERT_NE(held.pill(), nullptr);
    auto *fading = qobject_cast<ui::FadeScaleEffect *>(held.pill()->graphicsEffect());
    ASSERT_NE(fading, nullptr) << "it fades in";
    EXPECT_LT(fading->progress(), 1);
    // The effect is taken off when the fade is over, which makes its absence the sign that the
    // pill has come to rest.
    ASSERT_TRUE(waitUntil([&] { return held.pill() && !held.pill()->graphicsEffect(); }, 1s));
    const QRect bubble = screen->list().bubbleRect(screen->list().rows().rowOfSeq(2));
    // A QRect's bottom is the last line inside it, so 1 leads to the first line below and 4 more
    // are the gap. With a bottom of 99 the pill starts at 104. The right edge below is the width
    // less 1 for the same reason.
    EXPECT_EQ(held.pill()->y(), bubble.bottom() + 1 + 4) << "4 under the bubble";
    EXPECT_EQ(held.pill()->geometry().right(), screen->list().viewport()->width() - 1) << "an own message's side";

    // Two picked: no pill, its picture fading out and taking no clicks; back to one: it shows again.
    ctrlClick(4);
    // The pill is given up at once, while a picture of it may still be seen fading; the two are
    // checked separately.
    EXPECT_EQ(held.pill(), nullptr);
    // The fading picture can't be asked for, so it is known by its traits: a visible child of the
    // viewport that lets the mouse through, at the height where the pill was.
    auto leaving = [&] {
        QList<QWidget *> found;
        for (QWidget *w : screen->list().viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->y() == bubble.bottom() + 1 + 4)
                found << w;
        return found;
    };
    EXPECT_EQ(leaving().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return leaving().isEmpty(); }, 1s));
    ctrlClick(4);
    // One message is picked again and the pill is a new one, so its strip has to be looked up
    // afresh.
    ASSERT_NE(held.pill(), nullptr);

    // A pick ends the selection and reacts through the one reaction path.
    auto *strip = qobject_cast<ReactionStrip *>(held.pill()->row());
    ASSERT_NE(strip, nullptr);
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cellRect(0).center());
    EXPECT_FALSE(screen->selection().selecting());
    // The click ended the selection and with it the pill, so strip must not be used from here on.
    // The request follows later and is waited for.
    EXPECT_EQ(held.pill(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/3/messages/2/reaction").isEmpty(); }, 3s));
}

TEST(ForwardMessages, TheOutcomeSaysWhatReachedWhere)
{
    // failedChatId is filled whenever fewer chats were reached than asked for. Its value 9 plays
    // no part in the expected texts.
    const auto outcome = [](int done, int total, std::optional<QString> error, bool aborted = false) {
        ForwardOutcome o;
        o.done = done;
        o.total = total;
        o.error = std::move(error);
        o.aborted = aborted;
        o.failedChatId = done < total ? std::optional<qint64>(9) : std::nullopt;
        return o;
    };
    // The name is used when there is one chat. With several the text counts them, and the name is
    // passed empty.
    EXPECT_EQ(forwardOutcomeText(outcome(1, 1, std::nullopt), "Bo Reyes"), "Forwarded to Bo Reyes");
    EXPECT_EQ(forwardOutcomeText(outcome(4, 4, std::nullopt), ""), "Forwarded to 4 chats");
    EXPECT_EQ(forwardOutcomeText(outcome(1, 2, "Not allowed here"), ""), "Forwarded to 1 of 2 chats: Not allowed here");
    // With nothing done the text gives no count, not even "0 of 1".
    EXPECT_EQ(forwardOutcomeText(outcome(0, 1, "Not allowed here"), "Bo Reyes"), "Couldn't forward: Not allowed here")
        << "a refusal is never reported as done";
    // A forward that was broken off has no reason from the service, so the text points to the
    // connection instead.
    EXPECT_EQ(forwardOutcomeText(outcome(2, 5, std::nullopt, true), ""), "Forwarded to 2 of 5 chats. Check your connection.");
}

namespace {

// Chat 4 with Bo beside Ann's and the notes; forwards to 4 and 5 are answered.
class ForwardTest : public SelectionTest {
protected:
    void SetUp() override
    {
        SelectionTest::SetUp();
        // The chat is added before the test opens the screen, so the list has it from the start.
        chats.append(shellChat(4, "private", "Bo Reyes"));
        // Replaces the fixed answer for chat 5 by one that can serve several forwards: the new seq
        // is 20 plus the forwarded one, so messages 1 and 2 become 21 and 22 and don't share a
        // number. target is captured by value, because the handler outlives the loop.
        for (qint64 target : {4, 5})
            service.on("POST", QStringLiteral("/v1/chats/%1/messages").arg(target), [target](const FakeRequest &request) {
                const QJsonObject asked = request.json().toObject();
                QJsonObject sent = messageJson(target, 20 + asked.value("forward_from_seq").toInteger(), 7, "fwd");
                sent.insert("client_msg_id", asked.value("client_msg_id"));
                return FakeReply::json(sent);
            });
    }
    // Looks through all top-level windows, so it finds the chooser whether it stands in the test's
    // window or in one of its own. A hidden one counts as none.
    static ForwardScreen *chooser()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = top->findChild<ForwardScreen *>(); found && found->isVisible())
                return found;
        return nullptr;
    }
    // Gives the chooser time to come to rest, then looks it up again. The answer is null if it
    // didn't open.
    ForwardScreen *waitForChooser()
    {
        EXPECT_TRUE(waitUntil([] { return chooser() != nullptr; }, 3s));
        settle(400ms);
        return chooser();
    }
    // The forwarded seqs each target chat received, in order.
    QMap<qint64, QList<qint64>> forwarded() const
    {
        // A chat that received nothing has no entry, so an empty map means that no forward went
        // out. Requests that don't come from chat 3 are left out.
        QMap<qint64, QList<qint64>> out;
        for (qint64 target : {4, 5})
            for (const FakeRequest &r : service.requestsTo(QStringLiteral("/v1/chats/%1/messages").arg(target)))
                if (r.method == "POST" && r.json().toObject().value("forward_from_chat_id").toInteger() == 3)
                    out[target].append(r.json().toObject().value("forward_from_seq").toInteger());
        return out;
    }
};

} // namespace

TEST_F(ForwardTest, TheBarForwardsThePickedToTheTickedChatsAndBackingOutKeepsThem)
{
    showChat();
    MessageSelection &selection = screen->selection();
    // The newer message is picked first, so the order in which they are sent can't come from the
    // clicks.
    ctrlClick(2);
    ctrlClick(1);
    ASSERT_NE(barButton("Forward"), nullptr);
    press(barButton("Forward"));
    ForwardScreen *page = waitForChooser();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->listed(), (QList<qint64>{5, 4, 3})) << "the chats the user may send to, as the list orders them";
    // Back: nothing is sent and the selection stays.
    press(page->findChild<ui::IconButton *>());
    ASSERT_TRUE(waitUntil([] { return chooser() == nullptr; }, 3s));
    // A forward sent by mistake would need a moment to arrive, so the check for none waits a
    // little.
    settle(200ms);
    EXPECT_EQ(selection.picked().size(), 2);
    EXPECT_TRUE(forwarded().isEmpty());

    press(barButton("Forward"));
    page = waitForChooser();
    ASSERT_NE(page, nullptr);
    auto *send = page->findChild<ui::IconButton *>("forward-send");
    EXPECT_FALSE(send->isEnabled()) << "nothing ticked yet";
    // The rows are ticked in the order 5, 4, and ticked() gives them back in that order.
    clickPickRow(page, 5);
    clickPickRow(page, 4);
    EXPECT_EQ(page->ticked(), (QList<qint64>{5, 4}));
    press(send);
    // Waits for all four requests, two messages to two chats, before their order is looked at.
    ASSERT_TRUE(waitUntil([&] { return forwarded().value(4).size() == 2 && forwarded().value(5).size() == 2; }, 5s));
    EXPECT_EQ(forwarded().value(4), (QList<qint64>{1, 2})) << "oldest first, one chat after the other";
    EXPECT_EQ(forwarded().value(5), (QList<qint64>{1, 2}));
    // Unlike backing out above, sending ends the selection.
    EXPECT_FALSE(selection.selecting()) << "emptied once the chats were picked";
}

TEST_F(ForwardTest, AnAlbumIsPickedFromOnePhotoAndTheMenuForwardsItWhole)
{
    // Three photos with the same album name in their extra data make one album. They are still
    // three messages, each with its own seq.
    history = QJsonArray();
    for (int seq = 1; seq <= 3; ++seq) {
        QJsonObject photo = messageJson(3, seq, 7, "", seq);
        photo.insert("kind", "photo");
        photo.insert("media", QJsonObject{{"id", QStringLiteral("p%1").arg(seq)}, {"kind", "photo"}, {"mime", "image/jpeg"},
                                          {"width", 400}, {"height", 300}});
        photo.insert("extra", QJsonObject{{"album", "trip"}});
        history.append(photo);
    }
    // A message outside the album, so that a pick of three shows that the pick ends where the
    // album does.
    history.append(messageJson(3, 4, 103, "nice", 5));
    showChat();
    settle(200ms);
    MessageSelection &selection = screen->selection();
    ctrlClick(1);
    EXPECT_EQ(selection.picked().size(), 3) << "one photo's click picks its whole album";
    // All three picked messages are photos, so the bar can offer to save them.
    EXPECT_NE(barButton("Save to phone"), nullptr);
    // A different photo from the one that was clicked first, so any of the two lets go of the
    // whole album.
    ctrlClick(2);
    EXPECT_FALSE(selection.selecting()) << "and one click lets it go whole";

    // The selection is empty here, so the forward comes from the menu of one photo and not from
    // picked messages.
    ui::PopupMenu *menu = menuOn(1);
    ASSERT_NE(menu, nullptr);
    pick(menu, "forward");
    ForwardScreen *page = waitForChooser();
    ASSERT_NE(page, nullptr);
    clickPickRow(page, 4);
    press(page->findChild<ui::IconButton *>("forward-send"));
    ASSERT_TRUE(waitUntil([&] { return forwarded().value(4).size() == 3; }, 5s));
    // The menu was opened on photo 1 alone, yet three requests go out, one for each photo and in
    // the album's order.
    EXPECT_EQ(forwarded().value(4), (QList<qint64>{1, 2, 3}));
}
