// The user profile page against the fake service: what it shows for a person, a contact with a
// nickname, a blocked person and a bot, opened with a chat id or a bare user; how it follows the
// chat store and the contacts while open; "Message" with a bare user; the sender's avatar in a
// group; and pictures of the page in both themes.
#include "people/PeopleFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/profile/ProfilePhotoViewer.h"
#include "screens/profile/UserProfileScreen.h"
#include "startup/ChatOpener.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "widgets/Badges.h"
#include "widgets/SettingsRow.h"
#include "ui/Look.h"
#include "util/Detached.h"
#include "widgets/Opening.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Lays the given keys over the peer object inside a chat and gives the changed chat back. The chat
// comes in by value, so the caller's own copy keeps its old peer.
QJsonObject withPeer(QJsonObject chat, const QJsonObject &more)
{
    // value() hands out a copy of the peer, so the merged object has to be inserted again to take
    // its place.
    chat.insert("peer", withKeys(chat.value("peer").toObject(), more));
    return chat;
}

// Flattens a menu into strings so that one comparison covers its labels, order, separators and
// destructive items. A plain "Search in chat" followed by a destructive "Block" with a separator
// before it becomes "Search in chat", "|", "Block!".
QStringList labelsOf(const std::vector<ui::MenuItem> &items)
{
    QStringList labels;
    for (const ui::MenuItem &item : items)
    {
        // The separator is a flag on the item below it, so its mark goes in ahead of that item's
        // label.
        if (item.separatorBefore)
            labels << QStringLiteral("|");
        labels << item.label + (item.destructive ? "!" : "");
    }
    return labels;
}

// The people here are tied together by number: private chat N belongs to user 100 + N, so chat 3
// goes with the replies for user 103. A new person needs both numbers to match.
class ProfileTest : public PeopleTest {
protected:
    // Prepares data and replies but opens nothing. The window comes up when a test calls
    // openWithContacts(), which leaves the test room to add or replace replies first.
    void SetUp() override
    {
        PeopleTest::SetUp();
        // Chat 3 has to stay at index 1: the test that follows the chat while open rewrites
        // chats[1] and expects Ann there.
        chats = QJsonArray{
            shellChat(2, "group", "Family", 0),
            withPeer(shellChat(3, "private", "Ann Lee"), {{"username", "ann_lee"}, {"bio", "Hiking, see example.org"},
                                                          {"online", true}, {"invite_level", 2}}),
            shellChat(4, "private", "Bob Stone"),
            withPeer(shellChat(5, "private", "Helper Bot", 0, false, true), {{"username", "helper_bot"}, {"bio", "Helps"}}),
            withKeys(shellChat(6, "private", "Cal Ray"), {{"i_blocked", true}}),
        };
        // Bob is the one contact at the start. That is why his page is headed "Bobby" and his
        // menus offer "Delete contact", while Ann's does not until she is added.
        contactList = QJsonArray{contactOf(104, "Bob Stone", QString(), "Bobby")};
        // Ann has a phone and a contact_name here without being in contactList, so her page gets
        // the number and saved-as rows but keeps her own name in the header.
        service.on("GET", "/v1/users/103", FakeReply::json(QJsonObject{{"id", 103}, {"name", "Ann Lee"},
                                                                       {"phone", "+1 555 0100"}, {"contact_name", "Annie B"},
                                                                       {"invite_level", 2}}));
        // Bob's contact_name equals the nickname already in the header and he has no phone, so
        // neither a saved-as row nor a phone row is expected for him.
        service.on("GET", "/v1/users/104", FakeReply::json(QJsonObject{{"id", 104}, {"name", "Bob Stone"},
                                                                       {"contact_name", "Bobby"}}));
        // This request fails on purpose: Cal's page has to keep its other rows without a profile
        // answer.
        service.on("GET", "/v1/users/106", FakeReply::error(500, "internal"));
        service.on("GET", "/v1/users/130", FakeReply::json(QJsonObject{{"id", 130}, {"name", "Dee Free"}}));
        // The "about" text comes from this separate request, while the bio comes with the chat's
        // peer, so the bot's page can show both rows.
        service.on("GET", "/v1/users/105/bot",
                   FakeReply::json(QJsonObject{{"about", "I answer questions"}, {"commands", QJsonArray()}}));
        for (const char *path : {"/v1/chats/3/messages", "/v1/chats/4/messages", "/v1/chats/5/messages", "/v1/chats/6/messages"})
            service.on("GET", path, FakeReply::json(QJsonArray()));
    }

    // Puts a profile page up in the compact card and returns once that very page is the one on
    // show, so a test can work with it straight away.
    UserProfileScreen *openProfile(UserProfileScreen::Options options)
    {
        auto *page = new UserProfileScreen(*tree->services, std::move(options));
        openCompact(shell(), page);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded
        // as a failure and the page is returned all the same.
        EXPECT_TRUE(waitUntil([&] { return shownScreen<UserProfileScreen>() == page; }, 3s));
        return page;
    }
    static UserProfileScreen::Options withChat(qint64 chatId)
    {
        UserProfileScreen::Options options;
        options.chatId = chatId;
        // The presence of a mute action is what brings up the "Mute" button; the empty body is
        // enough because no test presses it. Pages from withUser() have no such action and no such
        // button.
        options.actions.mute = [] {};
        return options;
    }
    // Describes a person without naming a chat, so the page must look for one itself: user 104
    // leads it to chat 4, user 130 to none.
    static UserProfileScreen::Options withUser(qint64 id, const QString &name, const QString &username = {})
    {
        UserProfileScreen::Options options;
        PublicUser user;
        user.id = id;
        user.name = name;
        // An empty username is left unset, so the page sees a person who has none.
        if (!username.isEmpty())
            user.username = username;
        options.user = user;
        return options;
    }
    static void click(QWidget *widget)
    {
        // A missing widget is recorded as a failure and ends this helper, not the test that called
        // it.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Pops the card's route through the navigator that holds its screen. With no card open there
    // is nothing to pop, and the call just waits.
    void close()
    {
        if (desktop::CompactBox *box = card())
            if (ui::Navigator *navigator = ui::Navigator::of(box->screen()))
                if (ui::Route *route = navigator->routeOf(box->screen()))
                    route->pop();
        // The wait gives the card time to leave before the next page is opened in the same window.
        settle(400ms);
    }
};

} // namespace

// Runs one table of people through the same window, page after page, and compares the whole of
// each page: name, actions, rows, menu and edit button.
TEST_F(ProfileTest, ShowsWhatThePersonIs)
{
    openWithContacts();
    struct Case {
        const char *what;
        UserProfileScreen::Options options;
        QString name;
        QStringList actions;
        QStringList rows;
        QStringList menu;
        bool editButton;
    };
    // What sets the cases apart: a bot and a blocked person have no "Call" or "Video", a bot has
    // no share-number row or edit button, and "Search in chat" and "Block" appear on the pages
    // opened with a chat id. Bob as a bare user still gets "shared-4", because his chat is found.
    const QList<Case> cases{
        {"a person from their chat", withChat(3), "Ann Lee", {"Message", "Call", "Video", "Mute"},
         {"profile-phone", "profile-saved-as", "profile-username", "profile-bio", "profile-share-number", "shared-3"},
         {"Search in chat", "Share profile", "|", "Block!", "Report!"}, true},
        {"a contact with a nickname", withChat(4), "Bobby", {"Message", "Call", "Video", "Mute"},
         {"profile-own-name", "profile-share-number", "shared-4"}, {"Search in chat", "|", "Block!", "Delete contact!", "Report!"}, true},
        {"a blocked person", withChat(6), "Cal Ray", {"Message", "Mute"}, {"profile-share-number", "shared-6"},
         {"Search in chat", "|", "Unblock", "Report!"}, true},
        {"a bot", withChat(5), "Helper Bot", {"Message", "Mute"},
         {"profile-username", "profile-bio", "profile-about", "profile-add-group", "profile-add-channel", "shared-5"},
         {"Search in chat", "Share profile", "|", "Block!", "Report!"}, false},
        {"a bare user who has a chat", withUser(104, "Bob Stone"), "Bobby", {"Message", "Call", "Video"},
         {"profile-own-name", "profile-share-number", "shared-4"}, {"Delete contact!", "Report!"}, true},
        {"a bare user without a chat", withUser(130, "Dee Free", "dee"), "Dee Free", {"Message", "Call", "Video"},
         {"profile-username", "profile-share-number"}, {"Copy username", "Share profile", "|", "Report!"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UserProfileScreen *page = openProfile(c.options);
        ASSERT_TRUE(page);
        // The profile (or the bot's information) answers before the rows settle.
        waitUntil([&] { return page->rowKeys() == c.rows; }, 3s);
        EXPECT_FALSE(page->isGone());
        EXPECT_EQ(page->findChild<ui::Text *>("profile-name")->text(), c.name);
        EXPECT_EQ(page->actionLabels(), c.actions);
        // The wait above gives up quietly after three seconds. If the rows never settle, this
        // comparison is the one that fails, and it prints both lists.
        EXPECT_EQ(page->rowKeys(), c.rows);
        EXPECT_EQ(labelsOf(page->menuItems()), c.menu);
        // The button is found even when hidden, so its visibility is asked for. isVisibleTo(page)
        // leaves out whatever is above the page, such as a card still on its way in.
        EXPECT_EQ(page->findChild<QWidget *>("profile-edit-contact")->isVisibleTo(page), c.editButton);
        close();
    }
}

// Looks inside the rows of three pages opened in turn: a person with a full profile, a bot, and a
// person whose profile request fails.
TEST_F(ProfileTest, RowsSayWhatTheyHold)
{
    openWithContacts();
    UserProfileScreen *ann = openProfile(withChat(3));
    // The phone row appears when the profile answers. Waiting for it also makes it certain that
    // the pointer used below is not null.
    ASSERT_TRUE(waitUntil([&] { return ann->row("profile-phone") != nullptr; }, 3s));
    auto *phone = qobject_cast<widgets::SettingsRow *>(ann->row("profile-phone"));
    EXPECT_EQ(phone->titleText()->text(), "+1 555 0100");
    EXPECT_EQ(phone->subtitleText()->text(), "Mobile");
    EXPECT_EQ(qobject_cast<widgets::SettingsRow *>(ann->row("profile-saved-as"))->titleText()->text(), "Annie B");
    EXPECT_EQ(ann->findChild<ui::Text *>("profile-status")->text(), "online");
    EXPECT_TRUE(ann->findChild<widgets::InviteStar *>("profile-star"));
    // The clipboard is read right after the click, so the copy has to happen in the click itself;
    // the notice may take a moment longer and is waited for.
    click(ann->findChild<QWidget *>("profile-copy-phone"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "+1 555 0100");
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "Number copied"; }, 2s));
    auto *share = qobject_cast<widgets::SettingsRow *>(ann->row("profile-share-number"));
    EXPECT_EQ(share->subtitleText()->text(), "Your privacy settings decide who sees it");
    close();

    // A bot: its own status, "About" for its bio, no star even with a level.
    UserProfileScreen *bot = openProfile(withChat(5));
    ASSERT_TRUE(waitUntil([&] { return bot->row("profile-about") != nullptr; }, 3s));
    EXPECT_EQ(bot->statusLine(), QString("bot"));
    EXPECT_FALSE(bot->findChild<widgets::InviteStar *>("profile-star"));
    close();

    // A failed profile request leaves neither number nor contact name, and the rest stays.
    UserProfileScreen *cal = openProfile(withChat(6));
    // While the loading row is there, a missing phone row proves nothing. Once it has gone the
    // request has ended, and the checks below speak of the final rows.
    ASSERT_TRUE(waitUntil([&] { return !cal->rowKeys().contains("profile-loading"); }, 3s));
    EXPECT_FALSE(cal->row("profile-phone"));
    EXPECT_TRUE(cal->row("profile-share-number"));
}

// Keeps one page open through three changes, each built on the one before: Ann is blocked, then
// becomes a contact with a nickname, then her chat is removed.
TEST_F(ProfileTest, FollowsTheChatAndTheContactsWhileOpen)
{
    service.on("POST", "/v1/users/103/block", FakeReply::json(QJsonObject{}));
    openWithContacts();
    UserProfileScreen *page = openProfile(withChat(3));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->actionLabels().contains("Call"));

    // Blocked from the chat: the store refreshes the chat, and calls are gone.
    chats[1] = withKeys(chats[1].toObject(), {{"i_blocked", true}});
    // The list and the single chat must tell the same story, so this reply is taken from the list
    // entry just changed. Without it a refresh of chat 3 would not bring i_blocked.
    service.on("GET", "/v1/chats/3", FakeReply::json(chats[1].toObject()));
    // The block runs on its own without being awaited here; the event loop inside the wait below
    // carries it forward.
    startDetached(store().block(103), "test.block");
    ASSERT_TRUE(waitUntil([&] { return !page->actionLabels().contains("Call"); }, 3s));
    EXPECT_FALSE(page->actionLabels().contains("Video"));
    EXPECT_TRUE(labelsOf(page->menuItems()).contains("Unblock"));

    // Renamed by the service: the header takes the nickname and the own name gets its row.
    contactList = QJsonArray{contactOf(103, "Ann Lee", QString(), "Annie")};
    // The event carries no names, so the new contact list has to be in place before it is pushed.
    // "Annie" can reach the page only when the contacts are asked for again.
    push(QJsonObject{{"type", "contacts_changed"}});
    ASSERT_TRUE(waitUntil([&] { return page->findChild<ui::Text *>("profile-name")->text() == "Annie"; }, 3s));
    EXPECT_TRUE(page->row("profile-own-name"));
    EXPECT_EQ(qobject_cast<widgets::SettingsRow *>(page->row("profile-own-name"))->titleText()->text(), "Ann Lee");
    EXPECT_TRUE(labelsOf(page->menuItems()).contains("Delete contact!"));

    // The chat goes: the page says so and nothing else.
    push(QJsonObject{{"type", "chat_removed"}, {"chat_id", 3}});
    ASSERT_TRUE(waitUntil([&] { return page->isGone(); }, 3s));
    // The page reports that it is gone as soon as it knows; this lets its rows and actions be
    // rebuilt before they are checked for being empty.
    settle();
    EXPECT_TRUE(page->findChild<ui::Text *>("profile-gone"));
    EXPECT_TRUE(page->rowKeys().isEmpty());
    EXPECT_TRUE(page->actionLabels().isEmpty());
    // The menu button still exists on a page whose chat is gone, so the check is that it is
    // hidden.
    EXPECT_FALSE(page->findChild<QWidget *>("profile-menu")->isVisibleTo(page));
}

// Three bare users take the three ways "Message" can end: Bob has a chat already, Dee gets a new
// one, and Eve is refused.
TEST_F(ProfileTest, MessageFindsTheExistingChatOrOpensOne)
{
    // The answer depends on the user_id in the body: 130 gets chat 30, 131 a refusal with a text,
    // and other ids a 404. A body without the key reads as 0 and gets the 404 too.
    service.on("POST", "/v1/chats/private", [](const FakeRequest &request) {
        const qint64 id = request.json().toObject().value("user_id").toInteger();
        if (id == 130)
            return FakeReply::json(withPeer(shellChat(30, "private", "Dee Free"), {{"id", 130}}));
        // The refused person, and the notes chat the store asks for on its own.
        return id == 131 ? FakeReply::error(403, "forbidden", QStringLiteral("They don't take messages"))
                         : FakeReply::error(404, "not_found");
    });
    // Counts the requests for a private chat that a press of "Message" caused, leaving out those
    // for user_id 7. With requests for 7 and 130 on record, the result is 1.
    const auto asked = [this] {
        int count = 0;
        // The comparison is worth 1 or 0, so the sum is the number of requests for somebody other
        // than 7.
        for (const FakeRequest &request : service.requestsTo("/v1/chats/private"))
            count += request.json().toObject().value("user_id").toInteger() != 7;
        return count;
    };
    openWithContacts();
    UserProfileScreen *bob = openProfile(withUser(104, "Bob Stone"));
    click(bob->findChild<QWidget *>("profile-message"));
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 4; }, 3s));
    EXPECT_EQ(asked(), 0) << "the existing chat, no second one";
    // The profile has to leave by itself once the chat is up, because the next page is opened
    // without a call to close().
    EXPECT_TRUE(waitUntil([&] { return shownScreen<UserProfileScreen>() == nullptr; }, 3s));

    UserProfileScreen *dee = openProfile(withUser(130, "Dee Free"));
    click(dee->findChild<QWidget *>("profile-message"));
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 30; }, 3s));
    // The count runs over the whole test: nothing for Bob, one for Dee.
    EXPECT_EQ(asked(), 1);

    UserProfileScreen *refused = openProfile(withUser(131, "Eve"));
    click(refused->findChild<QWidget *>("profile-message"));
    // The notice is the text the service sent with its refusal, not a general one.
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "They don't take messages"; }, 3s));
    EXPECT_EQ(shownScreen<UserProfileScreen>(), refused) << "the page stays";
}

// Saving a contact can change what the service says about the person, so the open page has to
// fetch the profile once more.
TEST_F(ProfileTest, EditingTheContactAsksForTheProfileAgain)
{
    // Echoes the submitted name as both name and nickname, so the reply fits whatever the editor
    // sends.
    service.on("PUT", "/v1/contacts/103", [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", 103}, {"name", "Ann Lee"}}},
                                           {"name", request.json().toObject().value("name").toString()},
                                           {"nickname", request.json().toObject().value("name").toString()},
                                           {"share_phone", false}});
    });
    openWithContacts();
    UserProfileScreen *page = openProfile(withChat(3));
    ASSERT_TRUE(waitUntil([&] { return page->row("profile-phone") != nullptr; }, 3s));
    // Taken after the phone row is up, when the first profile request has been answered, so a
    // later increase comes from saving.
    const qsizetype asked = service.requestsTo("/v1/users/103").size();
    click(page->findChild<QWidget *>("profile-edit-contact"));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("contact-save") != nullptr; }, 3s));
    // The save button can be found as soon as it exists, which may be while the editor is still
    // moving into place; the click waits until it rests.
    settle(400ms);
    click(window->findChild<QWidget *>("contact-save"));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/users/103").size() == asked + 1; }, 3s));
    // Ann is a contact now, and the button may show it by its accessible name or by its icon;
    // either one is enough.
    EXPECT_TRUE(waitUntil([&] { return page->findChild<QWidget *>("profile-edit-contact")
                                           ->property("accessibleName").toString() == "Edit contact"
                                    || qobject_cast<ui::IconButton *>(page->findChild<QWidget *>("profile-edit-contact"))
                                               ->iconName() == "edit"; },
                          3s));
}

// Joins two sources: the messages say who sent them, and the users request says what the sender
// looks like. The imported message has no user behind it and serves as the counterexample.
TEST_F(ProfileTest, ASendersAvatarShowsThePhotoAndOpensTheirProfile)
{
    // The checks read painted pixels, so the photo has to be really loaded; this is set before the
    // window opens.
    realMedia = true;
    // One flat red means that a pixel anywhere in the avatar will do, however the picture is
    // scaled or cut.
    const QImage face = [] {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        return image;
    }();
    QByteArray png;
    {
        // The inner block closes the buffer before its bytes are handed to the fake service.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
    }
    service.on("GET", "/v1/media/face1", FakeReply::raw(200, png, "image/png"));
    const QJsonArray messages{
        QJsonObject{{"chat_id", 2}, {"client_msg_id", "g-1"}, {"sender_id", 104}, {"seq", 9}, {"kind", "text"},
                    {"text", "From Bob"}, {"created_at", "2026-01-02T10:00:00Z"}},
        QJsonObject{{"chat_id", 2}, {"client_msg_id", "g-2"}, {"sender_id", 0}, {"seq", 10}, {"kind", "text"},
                    {"text", "Imported"}, {"created_at", "2026-01-02T10:01:00Z"},
                    {"extra", QJsonObject{{"imported", QJsonObject{{"name", "Old Friend"}}}}}},
    };
    service.on("GET", "/v1/chats/2/messages", FakeReply::json(messages));
    // Neither the message nor the reply for user 104 names a photo, so the avatar depends on this
    // answer.
    service.on("GET", "/v1/users", FakeReply::json(QJsonArray{
        QJsonObject{{"id", 104}, {"name", "Bob Stone"}, {"photo_url", "/v1/media/face1"}}}));
    openWithContacts();
    tree->services->chats().openChat(shell(), 2);
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 2; }, 3s));
    chat::MessageListView *list = paneChat()->findChild<chat::MessageListView *>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() >= 2; }, 3s));
    int bobRow = -1, importedRow = -1;
    // The list may hold rows that carry no message, so row numbers cannot be assumed: the two
    // messages are found by their client ids, and a row without a message is passed over.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const MessagePtr message = list->rows().row(row).message;
        if (message && message->clientMsgId == "g-1")
            bobRow = row;
        if (message && message->clientMsgId == "g-2")
            importedRow = row;
    }
    ASSERT_GE(bobRow, 0);
    ASSERT_GE(importedRow, 0);
    ASSERT_TRUE(waitUntil([&] { return store().user(104) && store().user(104)->photoUrl; }, 3s))
        << "the store learns the sender's photo";
    // The spy is in place before the first click, so an empty spy afterwards means the signal was
    // not sent.
    QSignalSpy taps(list, &chat::MessageListView::avatarTapped);
    // The imported message's avatar does nothing.
    const QRect importedAvatar = list->avatarRect(importedRow);
    // With an empty rectangle the click would miss the avatar, and the check that nothing happened
    // would pass for the wrong reason.
    ASSERT_FALSE(importedAvatar.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, importedAvatar.center());
    settle();
    EXPECT_EQ(taps.size(), 0);
    EXPECT_EQ(shownScreen<UserProfileScreen>(), nullptr);
    // Bob's shows his photo (red) and opens his profile.
    const QRect avatar = list->avatarRect(bobRow);
    ASSERT_FALSE(avatar.isEmpty());
    // The photo arrives some time after its address is known, so the list is painted again and
    // again until the middle of the avatar is red.
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = list->viewport()->grab().toImage();
        // The rectangle is in logical units and the image in device pixels. At a ratio of 2, the
        // point (30, 40) is pixel (60, 80).
        const QColor c = shot.pixelColor(avatar.center() * shot.devicePixelRatio());
        return c.red() > 150 && c.green() < 90 && c.blue() < 90;
    }, 5s)) << "the photo is painted";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, avatar.center());
    ASSERT_TRUE(waitUntil([&] { return shownScreen<UserProfileScreen>() != nullptr; }, 3s));
    EXPECT_EQ(shownScreen<UserProfileScreen>()->person()->id, 104);
    // Bob does have chat 4, but from a group his profile is opened for the person, so the page
    // holds no chat id.
    EXPECT_FALSE(shownScreen<UserProfileScreen>()->chatId());
}

TEST_F(ProfileTest, ThePhotoViewerZoomsOneToFiveTimes)
{
    openWithContacts();
    ProfilePhotoViewer viewer(tree->services->photos(), "https://example.invalid/p.png");
    // At this size (200, 200) is the middle of the page, which the rectangle checks below depend
    // on.
    viewer.resize(400, 400);
    viewer.show();
    // The factors multiply and the result is held between 1 and 5: 1 × 0.5 stays at 1, then × 2
    // gives 2, × 3 gives 6 and is cut to 5, × 2 stays at 5, and × 0.1 gives 0.5 and is raised to
    // 1.
    const struct {
        double factor;
        double zoom;
    } steps[] = {{0.5, 1}, {2, 2}, {3, 5}, {2, 5}, {0.1, 1}};
    for (const auto &step : steps) {
        // The point lies off the middle, so the picture is shifted as well as scaled.
        viewer.zoomBy(step.factor, QPointF(100, 100));
        EXPECT_DOUBLE_EQ(viewer.zoom(), step.zoom);
        // However far it zooms around a corner, the picture still covers the middle of the page.
        EXPECT_TRUE(viewer.pictureRect().contains(QPointF(200, 200)));
    }
    // An angle of 120 is one notch of an ordinary wheel. The steps above ended at 1, so one notch
    // up gives 1.25.
    QWheelEvent up(QPointF(200, 200), viewer.mapToGlobal(QPointF(200, 200)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&viewer, &up);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.25);
    // The gesture's value is a change added to one: 1.0 doubles the zoom, and 1.25 × 2 = 2.5.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(200, 200),
                              QPointF(200, 200), viewer.mapToGlobal(QPointF(200, 200)), 1.0, QPointF());
    QApplication::sendEvent(&viewer, &pinch);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 2.5);
}

TEST_F(ProfileTest, PicturesOfTheProfiles)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // The colours pass gradually from one theme to the other; a picture taken before that ends
        // would show a mixture.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        for (const auto &[name, chatId] : {std::pair{"profile-person", 3}, {"profile-bot", 5}, {"profile-blocked", 6}}) {
            UserProfileScreen *page = openProfile(withChat(chatId));
            waitUntil([&] { return !page->rowKeys().contains("profile-loading"); }, 3s);
            settle(500ms);
            // Takes the card alone, so the pictures do not depend on what the window shows behind
            // it.
            EXPECT_TRUE(card()->grab().save(QDir(shots).filePath(name + suffix)));
            close();
        }
    }
    // The theme is shared by the whole process, so light is put back for the tests that run after
    // this one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

TEST_F(ProfileTest, PicturesOfThePhotoViewer)
{
    realMedia = true;
    // Blue with a yellow square from (100, 60) to (219, 179). The middle of the picture, (160,
    // 120), lies in the square, which gives the pixel check below a colour that is neither black
    // nor the blue around it.
    QImage face(320, 240, QImage::Format_RGB32);
    face.fill(QColor(60, 120, 200));
    {
        // The painter has to be finished with the image before the image is saved, hence the
        // block.
        QPainter painter(&face);
        painter.fillRect(QRect(100, 60, 120, 120), QColor(240, 200, 80));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
    }
    service.on("GET", "/v1/media/face2", FakeReply::raw(200, png, "image/png"));
    service.on("GET", "/v1/users/140", FakeReply::json(QJsonObject{{"id", 140}, {"name", "Eve Sun"}, {"photo_url", "/v1/media/face2"}}));
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        UserProfileScreen::Options options = withUser(140, "Eve Sun");
        // The photo button is looked up right after the page opens, without waiting for the
        // profile, so the options must already carry the photo.
        options.user->photoUrl = QStringLiteral("/v1/media/face2");
        UserProfileScreen *page = openProfile(std::move(options));
        auto *button = page->findChild<QWidget *>("profile-photo-button");
        ASSERT_TRUE(button) << "a person with a photo opens it from the avatar";
        click(button);
        ProfilePhotoViewer *viewer = nullptr;
        // The condition also stores what it finds, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (viewer = window->findChild<ProfilePhotoViewer *>()) && viewer->isVisible(); }, 3s));
        // The picture arrives: the middle of the page turns from black to the photo.
        EXPECT_TRUE(waitUntil([&] {
            const QImage shot = viewer->grab().toImage();
            const QColor c = shot.pixelColor(shot.rect().center());
            // Red 240 and green 200 pass; black fails on both, and the blue, with red 60 and green
            // 120, fails too.
            return c.red() > 150 && c.green() > 150;
        }, 5s));
        settle(400ms);
        EXPECT_TRUE(window->grab().save(QDir(shots).filePath(
            brightness == theme::Brightness::Dark ? "profile-photo-dark.png" : "profile-photo-light.png")));
        // The viewer lies over the card as a page of the root navigator, so it is popped first and
        // close() then takes the card.
        ui::Navigator::rootOf(viewer)->routeOf(viewer)->pop();
        settle(400ms);
        close();
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
