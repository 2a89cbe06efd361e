// The contacts pages on a phone, over the real contacts service with a fake phone book and the
// fake service: the invite screen's two lists (the fold after five, the filter, inviting one
// number), find people's contact lists with sync on and off, and the synced contacts in the
// import's person sheet.
#include "data/LocalDb.h"
#include "models/PeopleNames.h"
#include "platform/DesktopAuth.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/contacts/ImportChatScreen.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatExportShare.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/PullToRefresh.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include "support/FakeAddressBook.h"
#include "support/FakeService.h"
#include "support/FakeShareLayer.h"
#include "support/RunTask.h"
#include "support/TestServices.h"
#include "widgets/ContactsPrompt.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// A private chat as the service lists it. The message's seq equals the chat's last_seq, and the
// client id is made from the chat id, so two chats never share a message id.
QJsonObject privateChat(qint64 id, const QString &name, qint64 peer)
{
    QJsonObject last{{"chat_id", id}, {"client_msg_id", QStringLiteral("c-%1").arg(id)}, {"sender_id", peer},
                     {"seq", 3}, {"kind", "text"}, {"text", "hi"}, {"created_at", "2026-01-02T10:00:00Z"}};
    return {{"id", id}, {"type", "private"}, {"title", name}, {"last_seq", 3}, {"last_message", last},
            {"peer", QJsonObject{{"id", peer}, {"name", name}}}};
}

// The book name equals the name, so a sync answer without "matched" still pairs these contacts
// with the phone book by name.
QJsonObject contactJson(qint64 id, const QString &name, const QString &phone, bool bot = false)
{
    return QJsonObject{{"user", QJsonObject{{"id", id}, {"name", name}, {"is_bot", bot}}},
                       {"name", name},
                       {"phone", phone},
                       {"book_name", name},
                       {"in_book", true}};
}

// With 1 to 9 the numbers have the same length and share the digits 30100000, which the filter
// test types to find all nine.
QString phoneOf(int i)
{
    return QStringLiteral("+4930100000%1").arg(i);
}

// Nine people of the phone book on the service (Ann Lee is the peer of chat 5, Ivy a bot), and
// three who are not: one whose name holds "98", one whose number holds "987".
const QStringList kOnService{"Ann Lee", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hal", "Ivy"};

// Builds the app's services over the fake service, a fake phone book and a local database, and
// shows pages in a phone-sized navigator. A test first calls bind, with sync on or off, and then
// pushes the screen it looks at; the rows are found by their object names.
class PhoneContacts : public ::testing::Test {
protected:
    // The order matters: the environment and the replies come first, then the stored chats, then
    // the services, the login token, and last the start of the chat store, which uses all of them.
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        savedHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", folder.path().toUtf8());
        const QJsonArray chats{privateChat(4, "Old Friend", 104), privateChat(5, "Ann Lee", 105)};
        service.on("GET", "/v1/chats", FakeReply::json(chats));
        service.on("GET", "/v1/friends/invites", FakeReply::error(404, "not_found"));
        service.on("POST", "/v1/friends/invited", FakeReply::json(QJsonObject{}));
        QJsonArray synced;
        // Ann Lee gets the id 105, the same as the peer of chat 5, and the others get 201 to 208.
        // Each person goes into both the service's answer and the phone book under the same
        // number.
        for (int i = 0; i < kOnService.size(); ++i) {
            const qint64 id = i == 0 ? 105 : 200 + i;
            synced.append(contactJson(id, kOnService[i], phoneOf(i + 1), kOnService[i] == "Ivy"));
            book.fake->add(kOnService[i], {phoneOf(i + 1)});
        }
        // These three are in the phone book only, so matching against the answer leaves them as
        // the invitable ones.
        book.fake->add("Room 98", {"+441111111111"});
        book.fake->add("Zara", {"+441234987000"});
        book.fake->add("Bea", {"+442222222222"});
        service.on("POST", "/v1/contacts/sync", FakeReply::json(QJsonObject{{"contacts", synced}}));
        // Reads handSaved when the request arrives, so a test can still fill it after SetUp, but
        // must do so before it binds.
        service.on("GET", "/v1/contacts", [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"contacts", handSaved}});
        });
        // Answers the socket's login with "ready" and ignores other messages. The zero timer sends
        // the reply after the signal's handlers have returned, and is dropped if the socket goes
        // first.
        QObject::connect(&service, &FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") != QLatin1String("auth"))
                return;
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
        });
        forgetDatabase();
        {
            // The chats are stored before the services start, and the block closes this database
            // again before the store opens it.
            auto db = LocalDb::open(7);
            for (const QJsonValue &chat : chats)
                db->saveChat(Chat::fromJson(chat.toObject()));
        }
        tree = std::make_unique<TestTree>(
            folder.path(), [](const QString &slot) -> Auth & { return DesktopAuth::forSlot(slot); }, true);
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        run(store().start(7, &owner));
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == 2; }, 5s));
        navigator.resize(420, 900);
        new ui::SnackBarHost(&navigator);
        // An empty first page, so the pages under test are always pushed above it and TearDown can
        // remove them down to this one.
        navigator.push(new QWidget);
        navigator.show();
    }
    // Takes things down in the reverse of their use: pages first, then the contacts and the store,
    // then the services themselves. The home folder is restored last because the path of the
    // database depends on it.
    void TearDown() override
    {
        navigator.hide();
        while (ui::Route *top = navigator.topRoute()) {
            if (top->isFirst())
                break;
            navigator.removeRoute(top);
        }
        // Qt deletes such widgets only when this event is handled, and no event loop is running
        // here; without the call the pages would still exist when the services they use are
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        contacts().stop(&owner);
        store().stop(&owner);
        tree.reset();
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
        forgetDatabase();
        PeopleNames::clear();
        qputenv("QUILLMAR_HOME", savedHome);
    }
    // SQLite keeps its write-ahead log and shared memory in files beside the database, so all
    // three have to go for a fresh start.
    static void forgetDatabase()
    {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(LocalDb::pathFor(7) + suffix);
    }

    ChatStore &store() const { return tree->services->store(); }
    ContactsService &contacts() const { return tree->services->contacts(); }
    // Binds the account; with `sync` switches sync on and waits for its first sync.
    void bind(bool sync)
    {
        // With nothing saved by hand, the second wait holds at once, since both sizes are 0; the
        // pause after it gives the answer time to be applied. With sync on, the run returns after
        // enable has finished.
        run(contacts().bind(7, &owner));
        // The refresh the binding starts is answered before sync can begin.
        ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/contacts").isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return contacts().contacts().size() == handSaved.size(); }));
        waitUntil([] { return false; }, 50ms);
        if (sync)
            run(contacts().enable());
        ASSERT_EQ(contacts().enabled(), sync);
    }
    // Returns the screen with its own type, so a test can call its methods; the short wait lets
    // the page be laid out first.
    template <typename Screen>
    Screen *push(Screen *screen)
    {
        navigator.push(screen);
        QTest::qWait(20);
        return screen;
    }
    // The visible rows of a page whose object names start with `prefix`, in their order.
    static QStringList rowsOf(const QWidget *body, const QString &prefix)
    {
        // Visibility is judged relative to the body, so rows that are hidden or folded away don't
        // count. An empty prefix gives every row that has a name.
        QStringList keys;
        for (const ui::Control *row : body->findChildren<ui::Control *>())
            if (!row->objectName().isEmpty() && row->objectName().startsWith(prefix) && row->isVisibleTo(body))
                keys << row->objectName();
        return keys;
    }
    // The users whose private chat was asked of the service.
    QList<qint64> privateChatsAsked()
    {
        // A chat that is already known is opened without this request, so the list tells whether
        // the page used the known one.
        QList<qint64> users;
        for (const FakeRequest &request : service.requestsTo("/v1/chats/private"))
            users << request.json().toObject().value("user_id").toInteger();
        return users;
    }
    // A missing row or a row without a button gives an empty text, so a comparison fails instead
    // of crashing.
    static QString buttonOf(const QWidget *row)
    {
        const auto *button = row ? row->findChild<ui::Button *>() : nullptr;
        return button ? button->label() : QString();
    }

    FakeService service;
    QTemporaryDir folder;
    QByteArray savedHome;
    // Installed for the lifetime of the fixture, so the contacts service reads this phone book;
    // tests change its permission through book.fake.
    AddressBookScope book;
    QJsonArray handSaved;
    std::unique_ptr<TestTree> tree;
    QObject owner;
    // Declared last and so destroyed first, before the services that its pages refer to.
    ui::Navigator navigator;
};

// Nine synced contacts are more than five, so the list starts folded, while the three invitable
// ones are all shown.
TEST_F(PhoneContacts, NineOnTheServiceShowFiveThenAllAndTheInvitableBelow)
{
    bind(true);
    ASSERT_EQ(contacts().contacts().size(), 9);
    ASSERT_EQ(contacts().invitable().size(), 3);
    auto *screen = push(new InviteFriendsScreen(*tree->services));
    const QStringList texts = screen->shownTexts();
    EXPECT_TRUE(texts.contains("On Quillmar · 9"));
    EXPECT_TRUE(texts.contains("Show all 9"));
    EXPECT_TRUE(texts.contains("Not on Quillmar yet · 3"));
    EXPECT_TRUE(texts.contains("We'll tell you when someone you invite joins."));
    // By the shown name, the first five.
    EXPECT_EQ(rowsOf(screen, "on-"), (QStringList{"on-105", "on-201", "on-202", "on-203", "on-204"}));
    // Invitable rows are named by their number. The three numbers start with +44 and those of the
    // people on the service with +49, so the prefix picks out this list alone.
    EXPECT_EQ(rowsOf(screen, "+44").size(), 3);
    EXPECT_TRUE(screen->findChild<ui::TextField *>()->isVisibleTo(screen)) << "12 entries get a search field";

    // Unfolding is one way: the row that did it goes once all nine are shown.
    QTest::mouseClick(screen->rowOf("show-all"), Qt::LeftButton);
    EXPECT_EQ(rowsOf(screen, "on-").size(), 9);
    EXPECT_EQ(screen->rowOf("show-all"), nullptr);
}

TEST_F(PhoneContacts, TheFilterMatchesNumbersFromThreeDigitsOn)
{
    bind(true);
    auto *screen = push(new InviteFriendsScreen(*tree->services));
    // Two digits search the names only: "98" finds "Room 98" but not Zara, whose number
    // +441234987000 contains it. With three digits, "987" finds her. Outer blanks and case are
    // ignored, and a filtered list isn't folded, so the nine matches all show.
    const struct {
        QString typed;
        QStringList invitable; // rows by number
        QStringList onService;
        QString line; // a text that shows ("" for none)
    } cases[] = {
        {"98", {"+441111111111"}, {}, "Not on Quillmar yet · 1"},           // the name alone
        {"987", {"+441234987000"}, {}, "Not on Quillmar yet · 1"},          // the number too
        {" 30100000 ", {}, {"on-105", "on-201", "on-202", "on-203", "on-204", "on-205", "on-206", "on-207", "on-208"}, "On Quillmar · 9"},
        {"CLE", {}, {"on-202"}, "On Quillmar · 1"},
        {"nobody", {}, {}, "No one in your contacts matches \"nobody\"."},
        {"", {"+442222222222", "+441111111111", "+441234987000"}, {"on-105", "on-201", "on-202", "on-203", "on-204"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        screen->findChild<ui::TextField *>()->lineEdit()->setText(c.typed);
        QStringList shown = rowsOf(screen, "+44");
        // Compared as sets, because the rule under test here is which rows appear and not their
        // order.
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(c.invitable.begin(), c.invitable.end()));
        EXPECT_EQ(rowsOf(screen, "on-"), c.onService);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(screen->shownTexts().contains(c.line)) << screen->shownTexts().join(" | ").toStdString();
        }
        // The fold, and with it this row, exists only while the filter is empty.
        EXPECT_EQ(screen->rowOf("show-all") != nullptr, c.typed.isEmpty());
    }
    // The clear button empties the field and the filter.
    screen->findChild<ui::TextField *>()->lineEdit()->setText("98");
    // Checks both the field and the screen's own filter, since clearing one without the other
    // would leave rows hidden for no visible reason.
    QTest::mouseClick(screen->findChild<QWidget *>("clear-filter"), Qt::LeftButton);
    EXPECT_TRUE(screen->filter().isEmpty());
    EXPECT_TRUE(screen->findChild<ui::TextField *>()->text().isEmpty());
    EXPECT_EQ(rowsOf(screen, "+44").size(), 3);
}

TEST_F(PhoneContacts, InvitingANumberSharesTheTextAndTurnsTheRowToInvited)
{
    bind(true);
    // Takes the place of the phone's share sheet and records the shared texts, so it must be there
    // before the click.
    FakeShareLayer shares;
    auto *screen = push(new InviteFriendsScreen(*tree->services));
    EXPECT_EQ(buttonOf(screen->rowOf("+441234987000")), "Invite");
    // Clicks the button inside the row; the second invitation further down clicks the row itself,
    // and both must share the text.
    QTest::mouseClick(screen->rowOf("+441234987000")->findChild<ui::Button *>(), Qt::LeftButton);
    ASSERT_EQ(shares.shared.size(), 1);
    EXPECT_EQ(shares.shared.first(), screen->message());
    EXPECT_EQ(buttonOf(screen->rowOf("+441234987000")), "Invited");
    EXPECT_EQ(buttonOf(screen->rowOf("+441111111111")), "Invite");
    // "Invite" in the primary colour, "Invited" muted, in either theme.
    const auto colourOf = [&](const char *phone) {
        return screen->rowOf(phone)->findChild<ui::Button *>()->style().foreground;
    };
    // The light theme comes last, so the theme shared by the whole process is light again for the
    // next test.
    for (Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400); // the change of theme has run
        const theme::ColorScheme &scheme = theme::CurrentTheme::instance().theme().scheme;
        EXPECT_EQ(colourOf("+441111111111"), scheme.primary);
        EXPECT_EQ(colourOf("+441234987000"), scheme.onSurfaceVariant);
    }
    EXPECT_TRUE(contacts().invited().contains("+441234987000"));
    // The report to the service is sent on its own after the row has changed, so it has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/friends/invited").isEmpty(); }));
    EXPECT_EQ(service.requestsTo("/v1/friends/invited").first().json().toObject().value("phone"), "+441234987000");
    // An invited number can be invited again, from the row itself.
    QTest::mouseClick(screen->rowOf("+441234987000"), Qt::LeftButton);
    EXPECT_EQ(shares.shared.size(), 2);
    EXPECT_EQ(buttonOf(screen->rowOf("+441234987000")), "Invited");
}

// Keeps one page open while sync goes from off to on, so it also checks that the page follows the
// contacts service without being opened again.
TEST_F(PhoneContacts, FindPeopleListsTheSyncedContactsOrTheHandSavedOnesAndTheOffer)
{
    // Sync off: the two contacts saved by hand, then the offer.
    handSaved = QJsonArray{contactJson(301, "Kim", "+15550001"), contactJson(302, "Lou", "+15550002")};
    // Must come after handSaved is filled, because bind waits until as many contacts have arrived.
    bind(false);
    auto *off = push(new FindPeopleScreen(*tree->services));
    QStringList texts = off->shownTexts();
    EXPECT_TRUE(texts.contains("Your contacts"));
    EXPECT_EQ(rowsOf(off, "contact-"), (QStringList{"contact-301", "contact-302"}));
    EXPECT_TRUE(texts.contains("+15550001")) << "without bio or username the number";
    EXPECT_TRUE(texts.contains("See which of your contacts use Quillmar"));
    EXPECT_TRUE(texts.contains("Bring your people to Quillmar"));
    // The body is rebuilt when the contacts change, so the control is looked up on each pull,
    // after the old bodies have been deleted.
    const auto pull = [&] {
        QTest::qWait(20); // the replaced bodies gone
        off->findChild<ui::PullToRefresh *>()->refreshNow();
        QTest::qWait(50);
    };
    pull();
    EXPECT_TRUE(service.requestsTo("/v1/contacts/sync").isEmpty()) << "a pull with sync off does nothing";

    // Sync on: the contacts on the service under their heading; the invite row counts the rest.
    run(contacts().enable());
    texts = off->shownTexts();
    EXPECT_TRUE(texts.contains("Contacts on Quillmar"));
    EXPECT_FALSE(texts.contains("Your contacts"));
    EXPECT_FALSE(texts.contains("See which of your contacts use Quillmar"));
    EXPECT_TRUE(texts.contains("3 of your contacts aren't on Quillmar yet"));
    EXPECT_EQ(rowsOf(off, "contact-").size(), 9);
    EXPECT_NE(off->findByKey("sync-again"), nullptr);
    // Enabling has already made a sync request, so the pull is measured from this count and must
    // add exactly one.
    const qsizetype synced = service.requestsTo("/v1/contacts/sync").size();
    pull();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/contacts/sync").size() == synced + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !contacts().syncing(); }));

    // A tap on a row opens that chat in place of the page.
    QTest::mouseClick(off->findByKey("contact-105"), Qt::LeftButton);
    // Only compares the pointer and doesn't use the page, which may already be on its way out.
    ASSERT_TRUE(waitUntil([&] { return navigator.topRoute()->page() != off; }, 3s));
    EXPECT_FALSE(privateChatsAsked().contains(105)) << "the chat with Ann Lee was known";
}

// Pictures of the phone's lists for a person to look at, light and dark: find people with sync
// off (the contacts saved by hand and the offer) and on, and the invite screen's two lists.
TEST_F(PhoneContacts, PicturesOfTheLists)
{
    // Saves one picture per brightness after waiting for the change of theme to run, and ends on
    // light so that the next page starts from the same state.
    const auto save = [&](const QString &name) {
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            QTest::qWait(350);
            QDir().mkpath(QUILLMAR_IMPORT_SHOTS);
            navigator.grab().save(QStringLiteral(QUILLMAR_IMPORT_SHOTS "/phone-") + name +
                                  (brightness == Brightness::Dark ? "-dark" : "-light") + ".png");
        }
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    };
    handSaved = QJsonArray{contactJson(301, "Kim Park", "+15550001"), contactJson(302, "Lou Reed", "+15550002")};
    bind(false);
    auto *find = push(new FindPeopleScreen(*tree->services));
    ASSERT_TRUE(find->shownTexts().contains("Your contacts"));
    save("find-people-sync-off");

    // The page pushed before is kept, so this picture shows it after the switch rather than a new
    // one.
    run(contacts().enable());
    ASSERT_TRUE(find->shownTexts().contains("Contacts on Quillmar"));
    save("find-people");

    auto *invite = push(new InviteFriendsScreen(*tree->services));
    // Makes sure the folded list with its nine people is on screen; otherwise the picture would be
    // saved without the part it is meant to show.
    ASSERT_TRUE(invite->shownTexts().contains("Show all 9"));
    save("invites");

    // The import's sheet of people: the chats first, then the synced contacts.
    QList<WaMessage> messages;
    for (const char *author : {"Ann", "Bob", "Cy"})
        messages.append(WaMessage{Timestamp::fromMsecs(1609495200000), author, "hi", std::nullopt});
    auto *import = push(new ImportChatScreen(
        *tree->services, std::make_shared<ChatExportShare>(WaExport("Trip", messages, 0), QHash<QString, SharedFile>())));
    ASSERT_TRUE(waitUntil([&] { return import->chatId() == 0; }));
    QTest::mouseClick(import->findByText("A chat with someone on Quillmar…"), Qt::LeftButton);
    // The sheet belongs to the navigator and not to the import page, so it is searched for from
    // there.
    ASSERT_TRUE(waitUntil([&] { return navigator.findChild<QWidget *>("person-sheet") != nullptr; }));
    save("import-person-sheet");
}

TEST_F(PhoneContacts, AFoundPersonWhoIsAContactOffersToEditIt)
{
    bind(true);
    // 201 is the id of the synced contact Ben, while 999 belongs to no contact. The label must
    // depend on that id, as both answers otherwise look alike.
    service.on("GET", "/v1/users/by-username/ben", FakeReply::json(QJsonObject{{"id", 201}, {"name", "Ben"}}));
    service.on("GET", "/v1/users/by-username/zed", FakeReply::json(QJsonObject{{"id", 999}, {"name", "Zed"}}));
    auto *screen = push(new FindPeopleScreen(*tree->services));
    // The "@" typed before "ben" has to be removed before the request, since the reply is set for
    // the path ending in "ben".
    for (const auto &[name, label] : {std::pair{"@ben", "Edit contact"}, std::pair{"zed", "Add to contacts"}}) {
        SCOPED_TRACE(name);
        screen->field()->setText(name);
        screen->search();
        ASSERT_TRUE(waitUntil([&] { return !screen->searching() && screen->found(); }));
        auto *button = qobject_cast<ui::Button *>(screen->findByKey("found-add-contact"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->label(), QString::fromUtf8(label));
    }
}

// Opens the sheet from an import, compares its people with the chats and contacts, and then picks
// a person who has no chat yet, which makes the service create one.
TEST_F(PhoneContacts, ThePersonSheetAddsSyncedContactsWhoAreNotPeersOrBots)
{
    bind(true);
    // The replies for choosing Cleo: her user id 202 gives chat 9, which is then read and checked
    // for the import.
    service.on("POST", "/v1/chats/private", FakeReply::json(privateChat(9, "Cleo", 202)));
    service.on("GET", "/v1/chats/9", FakeReply::json(privateChat(9, "Cleo", 202)));
    service.on("GET", "/v1/chats/9/import", FakeReply::json(QJsonObject{{"ok", true}}));
    QList<WaMessage> messages;
    for (const char *author : {"Ann", "Bob", "Cy"})
        messages.append(WaMessage{Timestamp::fromMsecs(1609495200000), author, "hi", std::nullopt});
    auto *screen = push(new ImportChatScreen(
        *tree->services, std::make_shared<ChatExportShare>(WaExport("Trip", messages, 0), QHash<QString, SharedFile>())));
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() == 0; }));
    QTest::mouseClick(screen->findByText("A chat with someone on Quillmar…"), Qt::LeftButton);
    QWidget *sheet = nullptr;
    // Assigns the pointer inside the condition, so the wait ends with the sheet already found.
    ASSERT_TRUE(waitUntil([&] { return (sheet = navigator.findChild<QWidget *>("person-sheet")) != nullptr; }));
    const auto names = [&] { return rowsOf(sheet, ""); };
    // Two chats and nine contacts make eleven; Ann Lee is already there as a chat's peer and Ivy
    // is a bot, so nine rows remain.
    const QStringList all = names();
    ASSERT_EQ(all.size(), 9) << all.join(", ").toStdString();
    EXPECT_EQ(QSet<QString>(all.begin(), all.begin() + 2), (QSet<QString>{"Old Friend", "Ann Lee"})) << "the chats first";
    EXPECT_EQ(QSet<QString>(all.begin() + 2, all.end()), (QSet<QString>{"Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hal"}))
        << "the peer's contact and the bot left out";
    // The blanks and the small letter are on purpose: the search trims the text and ignores case.
    sheet->findChild<QLineEdit *>()->setText(" cle ");
    EXPECT_EQ(names(), QStringList{"Cleo"});
    QWidget *cleo = nullptr;
    // The filter hides rows rather than removing them from the search by type, so the visible one
    // is picked for the click.
    for (ui::Control *row : sheet->findChildren<ui::Control *>())
        if (row->objectName() == "Cleo" && row->isVisibleTo(sheet))
            cleo = row;
    ASSERT_NE(cleo, nullptr);
    QTest::mouseClick(cleo, Qt::LeftButton);
    // Waits for both the new chat's id and the end of its check, since the id may be set while the
    // check is still running.
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() == 9 && !screen->checking(); }, 3s));
    // Counts the requests for Cleo, so that a chat asked for twice would fail here.
    EXPECT_EQ(privateChatsAsked().count(202), 1);
}

} // namespace

TEST_F(PhoneContacts, TheSyncQuestionOffersTheSettingsWhenRefusedAndSwitchesSyncOnWhenAllowed)
{
    bind(false);
    // Waits for the alert with this title on top and closes it with the value of the named action,
    // as its button would. The lookup is repeated on each try because the second question takes
    // the place of the first. A missing alert or label is recorded as a failure.
    auto answer = [&](const QString &title, const QString &label) {
        ui::AlertContent *alert = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            ui::Route *top = navigator.topRoute();
            alert = top && top->page() ? top->page()->findChild<ui::AlertContent *>() : nullptr;
            return alert && alert->alert().title == title;
        }, 3s)) << title.toStdString();
        if (!alert)
            return;
        for (const ui::DialogAction &action : alert->alert().actions)
            if (action.label == label) {
                navigator.topRoute()->pop(action.value);
                return;
            }
        ADD_FAILURE() << "no " << label.toStdString();
    };

    // Refused: the second question offers the system settings; sync stays off.
    book.fake->state = AddressBookPermission::denied;
    std::optional<bool> on;
    // The value is set only when the questions are over, so it also marks the end. The task is
    // started and not awaited, because the test itself has to answer the dialogs meanwhile.
    auto asking = [&]() -> QCoro::Task<> { on = co_await askToSyncContacts(&navigator, ContactsAccess::of(contacts())); };
    auto first = asking();
    answer("Find friends from your contacts", "Allow");
    answer("Contacts permission is off", "Cancel");
    ASSERT_TRUE(waitUntil([&] { return on.has_value(); }, 3s));
    EXPECT_FALSE(*on);
    // The system was asked for the permission once, after "Allow"; the question about the settings
    // doesn't ask it again.
    EXPECT_EQ(book.fake->requests, 1);
    EXPECT_FALSE(contacts().enabled());

    // Granted: sync goes on and the first sync reaches the service.
    book.fake->state = AddressBookPermission::granted;
    // Without this the wait below would end at once on the first round's answer.
    on.reset();
    auto second = asking();
    answer("Find friends from your contacts", "Allow");
    ASSERT_TRUE(waitUntil([&] { return on.has_value(); }, 5s));
    EXPECT_TRUE(*on);
    EXPECT_TRUE(contacts().enabled());
    EXPECT_FALSE(service.requestsTo("/v1/contacts/sync").isEmpty());
}
