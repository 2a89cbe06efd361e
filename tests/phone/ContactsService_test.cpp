// The contacts service against the fake service, with a fake phone book and its files in a
// temporary folder (phone layout: the address book may be read).
#include "state/ContactsService.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/PeopleNames.h"

#include "support/FakeAddressBook.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// Builds a contact as the service sends it. A phone that isn't given becomes JSON null rather than
// a missing key, and in_book follows from the book name: "Ann Book" gives true, an empty one
// false.
QJsonObject contactJson(qint64 id, const QString &name, const QString &nickname = {}, const QString &bookName = {},
                        std::optional<QString> phone = std::nullopt, bool bot = false)
{
    return QJsonObject{{"user", QJsonObject{{"id", id}, {"name", name}, {"is_bot", bot}}},
                       {"name", name},
                       {"phone", phone ? QJsonValue(*phone) : QJsonValue()},
                       {"nickname", nickname},
                       {"book_name", bookName},
                       {"in_book", !bookName.isEmpty()}};
}

QJsonObject listOf(QJsonArray contacts)
{
    return QJsonObject{{"contacts", contacts}};
}

// Local time with milliseconds and no zone, for the last_sync field of planted files: recent(3600)
// is one hour before now.
QString recent(qint64 secondsAgo)
{
    return QDateTime::currentDateTime().addSecs(-secondsAgo).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

// Gives each test its own home folder, fake service and fake phone book, with a real
// ContactsService on top. Tests plant an account's file, bind the account, and then compare what
// the service object holds, what PeopleNames publishes, what the file says and which requests
// arrived.
class Contacts : public ::testing::Test {
protected:
    // The environment has to point at the temporary folder and the fake service before a test
    // binds, since binding reads the account's file and asks for the contacts. The empty list is
    // the default answer; tests that need another one replace it.
    void SetUp() override
    {
        m_home = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", folder.path().toUtf8());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        PeopleNames::clear();
        service.on("GET", "/v1/contacts", FakeReply::json(listOf({})));
    }
    // PeopleNames and the environment belong to the whole process, so both are put back for the
    // tests that follow.
    void TearDown() override
    {
        PeopleNames::clear();
        qputenv("QUILLMAR_HOME", m_home);
    }

    // Plants what an earlier run would have left, so call it before binding that account. The
    // ASSERT leaves only this helper when the file can't be opened; the calling test goes on with
    // the failure recorded.
    void writeFile(qint64 userId, const QByteArray &text)
    {
        QFile file(ContactsService::fileOf(userId));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void writeFile(qint64 userId, const QJsonObject &object)
    {
        writeFile(userId, QJsonDocument(object).toJson());
    }
    // A file that can't be opened gives an empty object, so to the callers it looks the same as a
    // file without the key they ask for.
    QJsonObject fileOf(qint64 userId)
    {
        QFile file(ContactsService::fileOf(userId));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Binds and lets the refresh it starts finish.
    void bindTo(qint64 userId)
    {
        // Requests add up over a test, so the wait is for one more than before. The account must
        // not be bound already, because binding the same one again only records the owner. An
        // arrived request isn't yet an applied answer, hence the fixed pause of 50 ms, made with a
        // condition that never holds.
        const qsizetype before = service.requestsTo("/v1/contacts").size();
        test::run(contacts.bind(userId, &root));
        ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/contacts").size() > before; }));
        test::waitUntil([] { return false; }, 50ms);
    }
    // The index counts the sync requests of this test from 0, so uploaded(1) is the second upload.
    // The request must have arrived, since at() doesn't allow an index past the end.
    QJsonArray uploaded(qsizetype index = 0)
    {
        return service.requestsTo("/v1/contacts/sync").at(index).json().toObject().value("contacts").toArray();
    }

    // Members are destroyed in reverse order, so the owner, the folder and the fake service
    // outlive the contacts service that works with them.
    QObject root; // the owner that binds
    QTemporaryDir folder;
    test::FakeService service;
    test::AddressBookScope book;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); }};
    // Declared after api, because it is constructed from it.
    ContactsService contacts{api};

private:
    QByteArray m_home;
};

} // namespace

TEST_F(Contacts, StartTakesTheFileOverFieldByField)
{
    // Fills each field with something that differs from the empty state. The 7 among the invited
    // numbers isn't text and is dropped, so two entries give an expected count of one.
    const QByteArray whole = QJsonDocument(QJsonObject{
        {"enabled", false},
        {"last_sync", recent(60)},
        {"contacts", QJsonArray{contactJson(5, "Ann", "Annie")}},
        {"invitable", QJsonArray{QJsonObject{{"name", "Bo"}, {"phone", "+4915112345678"}}}},
        {"invited", QJsonArray{"+4915112345678", 7}},
    }).toJson();
    // The expected state after a start with each text. Half of a JSON text doesn't parse, so
    // nothing is taken. With "contacts" as a text, enabled and last_sync still hold, but no
    // invited entry is expected although the file has "1". Nulls and an unreadable time count as
    // not set.
    struct Case {
        const char *what;
        QByteArray text;
        bool enabled, lastSync;
        qsizetype contacts, invitable, invited;
    } cases[] = {
        {"whole", whole, false, true, 1, 1, 1},
        {"truncated", whole.left(whole.size() / 2), false, false, 0, 0, 0},
        {"contacts a text", R"({"enabled":true,"last_sync":")" + recent(60).toUtf8() +
                                R"(","contacts":"x","invitable":[],"invited":["1"]})",
         true, true, 0, 0, 0},
        {"nulls", R"({"enabled":null,"last_sync":"not a time","contacts":null,"invitable":null,"invited":null})",
         false, false, 0, 0, 0},
    };
    service.on("GET", "/v1/contacts", FakeReply::error(503, "down")); // the refresh changes nothing
    // Raised before each use, so the cases run as accounts 11 to 14 and each binding is a new
    // start with its own file.
    qint64 userId = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(++userId, c.text);
        bindTo(userId);
        EXPECT_EQ(contacts.enabled(), c.enabled);
        EXPECT_EQ(contacts.lastSync().has_value(), c.lastSync);
        EXPECT_EQ(contacts.contacts().size(), c.contacts);
        EXPECT_EQ(contacts.invitable().size(), c.invitable);
        EXPECT_EQ(contacts.invited().size(), c.invited);
    }
    // The whole file's nickname was published while it was bound; each start dropped the last.
    EXPECT_EQ(PeopleNames::of(5), std::nullopt);
    // The third case has sync on with a last sync one minute ago, and even that start must not
    // upload.
    EXPECT_TRUE(service.requestsTo("/v1/contacts/sync").isEmpty());
}

// Follows a name through its sources: the file's nickname first, then what the refresh brings,
// then nothing once the account is stopped.
TEST_F(Contacts, StartPublishesNamesAndTakesTheRefreshedList)
{
    writeFile(7, QJsonObject{{"contacts", QJsonArray{contactJson(5, "Ann", "Annie"), contactJson(6, "Bot", "B", {}, {}, true)}}});
    // The refreshed contact 5 has lost its nickname and gained a book name, so its published name
    // must change from "Annie" to "Ann Book".
    service.on("GET", "/v1/contacts",
               FakeReply::json(listOf({contactJson(5, "Ann", {}, "Ann Book"), contactJson(8, "Cy", "Cyrus")})));
    // Calls bind itself rather than bindTo, whose pause would let the refresh replace the file's
    // names before they are checked.
    test::run(contacts.bind(7, &root));
    EXPECT_EQ(PeopleNames::of(5), "Annie"); // from the file, before the service answers
    EXPECT_EQ(PeopleNames::of(6), std::nullopt); // bots never
    // The file also holds two contacts, so the size alone would be true before the refresh; the id
    // 8 in second place shows that the new list is in.
    ASSERT_TRUE(test::waitUntil([&] { return contacts.contacts().size() == 2 && contacts.contacts()[1].user.id == 8; }));
    EXPECT_EQ(PeopleNames::of(5), "Ann Book");
    EXPECT_EQ(PeopleNames::of(8), "Cyrus");
    EXPECT_EQ(fileOf(7).value("contacts").toArray().size(), 2);

    // The same account again only records the owner; a stop by another owner is ignored.
    QObject other;
    test::run(contacts.bind(7, &other));
    EXPECT_EQ(contacts.owner(), &other);
    // The second bind made "other" the owner, so this stop changes nothing, and only the one from
    // "other" clears the account, its list and its names.
    contacts.stop(&root);
    EXPECT_EQ(contacts.userId(), 7);
    contacts.stop(&other);
    EXPECT_EQ(contacts.userId(), std::nullopt);
    EXPECT_TRUE(contacts.contacts().isEmpty());
    EXPECT_EQ(PeopleNames::of(8), std::nullopt);
}

TEST_F(Contacts, AStartWithSyncOnSyncsWhenTheLastIsOldOrTheInvitableListMissing)
{
    service.on("POST", "/v1/contacts/sync", FakeReply::json(listOf({})));
    // The service's answer contains no contacts, so Ann ends up in the invitable list. That single
    // entry is the sign that a sync has run to its end.
    book.fake->add("Ann", {"+4915112345678"});
    // Each row with sync on changes one condition: a last sync of one hour is fresh, one of seven
    // hours is old, and a missing last_sync or a missing invitable list forces a sync whatever the
    // rest says.
    struct Case {
        const char *what;
        QJsonObject file;
        bool syncs;
    } cases[] = {
        {"fresh", {{"enabled", true}, {"last_sync", recent(3600)}, {"invitable", QJsonArray{}}}, false},
        {"six hours old", {{"enabled", true}, {"last_sync", recent(7 * 3600)}, {"invitable", QJsonArray{}}}, true},
        {"never", {{"enabled", true}, {"invitable", QJsonArray{}}}, true},
        {"no invitable", {{"enabled", true}, {"last_sync", recent(60)}}, true},
        {"off", {{"enabled", false}}, false},
    };
    qint64 userId = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(++userId, c.file);
        // The fake service keeps the requests of earlier cases, so each case compares with the
        // count before its own start.
        const qsizetype before = service.requestsTo("/v1/contacts/sync").size();
        bindTo(userId);
        // A sync that should happen can be waited for; one that shouldn't can only be given time
        // to show up, hence the fixed 100 ms in the other branch.
        if (c.syncs)
            ASSERT_TRUE(test::waitUntil([&] { return !contacts.syncing() && contacts.invitable().size() == 1; }));
        else
            test::waitUntil([] { return false; }, 100ms);
        EXPECT_EQ(service.requestsTo("/v1/contacts/sync").size(), before + (c.syncs ? 1 : 0));
    }
    // Without the permission there is no sync.
    book.fake->state = AddressBookPermission::denied;
    // Without a last_sync this file would start a sync, as the "never" row does, so the denied
    // permission is the only thing that holds it back.
    writeFile(30, QJsonObject{{"enabled", true}});
    const qsizetype before = service.requestsTo("/v1/contacts/sync").size();
    bindTo(30);
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(service.requestsTo("/v1/contacts/sync").size(), before);
}

// Puts one odd entry after another in the phone book and compares the upload with it: at most ten
// numbers per contact, trimmed and without repeats, names cut to 128 characters, and at most 5,000
// contacts.
TEST_F(Contacts, TheUploadFollowsThePhoneBook)
{
    service.on("POST", "/v1/contacts/sync", FakeReply::json(listOf({})));
    // The numbers run from +4915100000000 to +4915100000010; the upload keeps the first ten, so
    // the one ending in 10 is left out.
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QString("+49151000000%1").arg(i, 2, 10, QChar('0'));
    const QString longName = QString(300, QChar('n'));
    book.fake->add("Eleven", eleven);
    // Trimming makes the first two numbers equal and the tab empty, so one number remains.
    book.fake->add("Twice", {" +4915112345678 ", "+4915112345678", "\t"});
    // No number is left after trimming, so the whole contact is left out of the upload.
    book.fake->add("Blank", {" ", ""});
    book.fake->add("  " + longName + " ", {"+4915187654321"});
    book.fake->add(std::nullopt, {"+4915100000099"});
    // Each phone is a pair of the number as written and the form made by the reader of the address
    // book.
    AddressBookContact normalized;
    normalized.displayName = "Norm";
    normalized.phones = {{"0151 2222 2222", QString("+4915122222222")}, {"0151 3333", QString("")}};
    book.fake->book.append(normalized);

    test::run(contacts.bind(1, &root));
    test::run(contacts.sync());
    const QJsonArray sent = uploaded();
    EXPECT_EQ(service.requestsTo("/v1/contacts/sync").first().json().toObject().value("full"), QJsonValue(true));
    // Six contacts were added and "Blank" is dropped. The others keep the book's order, which the
    // indexes below rely on.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].toObject().value("phones").toArray(), QJsonArray::fromStringList(eleven.mid(0, 10)));
    EXPECT_EQ(sent[1].toObject(), (QJsonObject{{"name", "Twice"}, {"phones", QJsonArray{"+4915112345678"}}}));
    // The outer blanks go before the cut, so the 128 characters are all from the 300 letters.
    EXPECT_EQ(sent[2].toObject().value("name").toString(), longName.left(128));
    EXPECT_EQ(sent[3].toObject(), (QJsonObject{{"name", ""}, {"phones", QJsonArray{"+4915100000099"}}}));
    // The reader's own form wins, an empty one too (then the number is left out).
    EXPECT_EQ(sent[4].toObject().value("phones").toArray(), (QJsonArray{"+4915122222222"}));
    // The local entry keeps the whole name.
    const auto invitable = contacts.invitable();
    EXPECT_TRUE(std::any_of(invitable.begin(), invitable.end(), [&](const BookContact &c) { return c.name == longName; }));

    // 6,000 contacts upload the first 5,000.
    book.fake->book.clear();
    // The index is padded to eight digits, so the 6,000 numbers all differ and none is dropped as
    // a repeat.
    for (int i = 0; i < 6000; ++i)
        book.fake->add(QString("P%1").arg(i), {QString("+4915%1").arg(i, 8, 10, QChar('0'))});
    test::run(contacts.sync());
    const QJsonArray big = uploaded(1);
    ASSERT_EQ(big.size(), 5000);
    // The names count from P0, so the 5,000th contact is P4999: the cut keeps the start of the
    // book.
    EXPECT_EQ(big.last().toObject().value("name"), QJsonValue("P4999"));
}

// Calls the two static matching functions directly: the first finds the book's numbers that belong
// to synced contacts, the second turns the remaining entries into the invitable list.
TEST_F(Contacts, MatchingRules)
{
    using Entry = ContactsService::BookEntry;
    // Numbers are compared by their last ten digits: "+49 151 1234 5678" and "0151 1234 5678" both
    // end in 5112345678. Nine and sixteen digits fall outside the accepted 10 to 15, and the entry
    // without a name can't be invited.
    const QList<Entry> entries{
        {"zed", {"+49 151 1234 5678"}},
        {"Amy", {"0151 1234 5678"}},            // same last 10 digits as zed: zed came first
        {"Nine", {"123456789"}},
        {"Sixteen", {"1234567890123456"}},
        {"", {"+4915199999999"}},
        {"Known", {"+4915188888888"}},          // a synced contact's book name
        {"Numbered", {"+1 (030) 555 0101 01"}}, // a synced contact's number, last 10 digits
        {"bob", {"12", "+4915177777777", "+4915166666666"}}, // the first number of 10 to 15 digits
    };
    SyncedContact known;
    // Matches the entry "Known", so the comparison of names ignores outer blanks and case.
    known.bookName = " known ";
    SyncedContact numbered;
    // Its digits end in 0555010101, as do those of "+1 (030) 555 0101 01", although the two are
    // written differently and one has a country code.
    numbered.phone = "0305550101-01";
    numbered.nickname = "nick"; // a nickname hides the service name from the name match
    numbered.name = "Numbered";
    // The result holds the numbers as the phone book writes them, not their digits, so
    // notOnQuillmar can look entries up in it.
    const QSet<QString> on = ContactsService::onQuillmar(entries, {known, numbered});
    EXPECT_EQ(on, (QSet<QString>{"+4915188888888", "+1 (030) 555 0101 01"}));

    // Sorted by name rather than in the order of the book: bob comes before zed. Amy is missing
    // because zed already took the same number.
    const QList<BookContact> invitable = ContactsService::notOnQuillmar(entries, on);
    EXPECT_EQ(invitable, (QList<BookContact>{{"bob", "+4915177777777"}, {"zed", "+49 151 1234 5678"}}));
}

// Runs the same phone book through two answers, one with "matched" and one without, and gets
// opposite invitable lists.
TEST_F(Contacts, MatchedFromTheServiceReplacesTheLocalMatching)
{
    book.fake->add("Ann", {"+4915112345678"});
    book.fake->add("Bo", {"+4915187654321"});
    // Ann's book name would match locally; the service says only Bo's number is on it.
    const QJsonObject answer{{"contacts", QJsonArray{contactJson(5, "Ann", {}, "Ann")}},
                             {"matched", QJsonArray{"+4915187654321"}}};
    service.on("POST", "/v1/contacts/sync", FakeReply::json(answer));
    test::run(contacts.bind(1, &root));
    test::run(contacts.sync());
    EXPECT_EQ(contacts.invitable(), (QList<BookContact>{{"Ann", "+4915112345678"}}));

    // This answer has no "matched", so the local rules decide: the book name "Ann" takes Ann off
    // the list and leaves Bo.
    service.on("POST", "/v1/contacts/sync", FakeReply::json(listOf({contactJson(5, "Ann", {}, "Ann")})));
    test::run(contacts.sync());
    EXPECT_EQ(contacts.invitable(), (QList<BookContact>{{"Bo", "+4915187654321"}}));
    EXPECT_EQ(PeopleNames::of(5), "Ann");
    EXPECT_TRUE(contacts.lastSync().has_value());
    const QJsonObject file = fileOf(1);
    EXPECT_EQ(file.value("invitable").toArray(), (QJsonArray{QJsonObject{{"name", "Bo"}, {"phone", "+4915187654321"}}}));
    EXPECT_TRUE(QDateTime::fromString(file.value("last_sync").toString(), Qt::ISODateWithMs).isValid());
}

// Sets up one contact and one invitable number with a good sync, then checks that each kind of
// failure sets its text and leaves both lists at one entry.
TEST_F(Contacts, AFailedSyncSaysWhyAndKeepsTheLists)
{
    book.fake->add("Bo", {"+4915187654321"});
    service.on("POST", "/v1/contacts/sync", FakeReply::json(listOf({contactJson(5, "Ann")})));
    bindTo(1); // the binding's own refresh must not land after the sync
    test::run(contacts.sync());
    ASSERT_EQ(contacts.invitable().size(), 1);

    // A message from the service is shown as it is; without one the error code goes in brackets.
    // In the last row the service would answer with an empty list, so the contact that stays shows
    // that a failed read of the book never takes that answer over.
    struct Case {
        FakeReply reply;
        bool readerFails;
        QString error;
    } cases[] = {
        {FakeReply::error(400, "too_many", QString("Too many contacts")), false, "Too many contacts"},
        {FakeReply::error(500, "boom"), false, "Couldn't sync contacts (boom)"},
        {FakeReply::json(listOf({})), true, "Couldn't read your contacts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        service.on("POST", "/v1/contacts/sync", c.reply);
        book.fake->fails = c.readerFails;
        test::run(contacts.sync());
        EXPECT_EQ(contacts.error(), c.error);
        // A failure has to end the syncing state too, or a later sync would look as if it were
        // still under way.
        EXPECT_FALSE(contacts.syncing());
        EXPECT_EQ(contacts.contacts().size(), 1);
        EXPECT_EQ(contacts.invitable().size(), 1);
    }
}

// Unlike sync, which puts its failure in error(), save and remove throw it to the caller, and the
// list, the names and the file change only after a good answer.
TEST_F(Contacts, SaveAndRemoveChangeTheListOnlyWhenTheServiceAgrees)
{
    service.on("GET", "/v1/contacts", FakeReply::json(listOf({contactJson(5, "Ann"), contactJson(6, "Bo")})));
    bindTo(1);
    service.on("PUT", "/v1/contacts/5", FakeReply::json(contactJson(5, "Ann", "Annie")));
    // The given name is sent as "name" and comes back as the nickname. Called without a name, as
    // for contact 6 below, save leaves the key out of the body altogether.
    const SyncedContact saved = test::run(contacts.save(5, true, QString("Annie")));
    EXPECT_EQ(saved.nickname, "Annie");
    EXPECT_EQ(service.requestsTo("/v1/contacts/5").last().json(),
              QJsonValue(QJsonObject{{"name", "Annie"}, {"share_phone", true}}));
    ASSERT_EQ(contacts.contacts().size(), 2);
    // The saved contact replaces its old entry by being appended, so the order 5, 6 becomes 6, 5.
    EXPECT_EQ(contacts.contacts().last().user.id, 5); // moved to the end
    EXPECT_EQ(PeopleNames::of(5), "Annie");
    EXPECT_EQ(fileOf(1).value("contacts").toArray().last().toObject().value("nickname"), QJsonValue("Annie"));

    service.on("PUT", "/v1/contacts/6", FakeReply::error(403, "blocked"));
    service.on("DELETE", "/v1/contacts/6", FakeReply::error(403, "blocked"));
    EXPECT_THROW(test::run(contacts.save(6, false)), ApiException);
    EXPECT_THROW(test::run(contacts.remove(6)), ApiException);
    EXPECT_EQ(service.requestsTo("/v1/contacts/6").first().json(), QJsonValue(QJsonObject{{"share_phone", false}}));
    EXPECT_EQ(contacts.contacts().size(), 2);

    service.on("DELETE", "/v1/contacts/5", FakeReply::json(QJsonObject{}));
    test::run(contacts.remove(5));
    ASSERT_EQ(contacts.contacts().size(), 1);
    EXPECT_EQ(PeopleNames::of(5), std::nullopt);
    EXPECT_EQ(fileOf(1).value("contacts").toArray().size(), 1);
}

TEST_F(Contacts, EnableSyncsAndDisableKeepsInvitedAndBringsHandSavedBack)
{
    book.fake->add("Bo", {"+4915187654321"});
    // Ann has a book name and Cy has none, which marks Cy as saved by hand; the list served after
    // switching sync off holds only Cy.
    service.on("POST", "/v1/contacts/sync", FakeReply::json(listOf({contactJson(5, "Ann", {}, "Ann"), contactJson(6, "Cy")})));
    bindTo(1);
    test::run(contacts.enable());
    EXPECT_TRUE(contacts.enabled());
    EXPECT_EQ(contacts.contacts().size(), 2);
    contacts.markInvited("+4915187654321");
    // Marking the same number twice must leave one entry in the file.
    contacts.markInvited("+4915187654321");
    EXPECT_EQ(fileOf(1).value("invited").toArray(), (QJsonArray{"+4915187654321"}));

    service.on("DELETE", "/v1/contacts", FakeReply::json(QJsonObject{}));
    service.on("GET", "/v1/contacts", FakeReply::json(listOf({contactJson(6, "Cy")})));
    // Sends a DELETE and then asks for the list again. Both requests have the same path, so the
    // method of the last one shows their order.
    test::run(contacts.disable());
    EXPECT_FALSE(contacts.enabled());
    EXPECT_EQ(service.requestsTo("/v1/contacts").last().method, "GET");
    ASSERT_EQ(contacts.contacts().size(), 1);
    EXPECT_EQ(contacts.contacts().first().user.id, 6);
    EXPECT_TRUE(contacts.invitable().isEmpty());
    const QJsonObject file = fileOf(1);
    EXPECT_EQ(file.value("enabled"), QJsonValue(false));
    EXPECT_EQ(file.value("invited").toArray(), (QJsonArray{"+4915187654321"}));
    // The key is written with null; a missing key would read as undefined and fail this
    // comparison.
    EXPECT_EQ(file.value("last_sync"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(PeopleNames::of(5), std::nullopt);
}

// The first question for an account answers true and is remembered, so the next ones answer false.
TEST_F(Contacts, TheOfferIsMadeOncePerAccountAcrossARestart)
{
    EXPECT_FALSE(test::run(contacts.shouldOffer())); // no account
    bindTo(1);
    EXPECT_TRUE(test::run(contacts.shouldOffer()));
    EXPECT_FALSE(test::run(contacts.shouldOffer()));
    {
        // A second service object over the same home folder plays the restart: it must find
        // account 1's answer in what was stored, while account 2 has its own.
        ContactsService restarted(api);
        test::run(restarted.bind(1, &root));
        EXPECT_FALSE(test::run(restarted.shouldOffer()));
        test::run(restarted.bind(2, &root));
        EXPECT_TRUE(test::run(restarted.shouldOffer()));
    }
    // The recent last_sync and the present invitable list keep this start from syncing, so only
    // the enabled flag can decide the answer.
    writeFile(3, QJsonObject{{"enabled", true}, {"last_sync", recent(10)}, {"invitable", QJsonArray{}}});
    bindTo(3);
    EXPECT_FALSE(test::run(contacts.shouldOffer())); // sync is already on
}

// What an account learned after the other was bound never reaches the second's lists, names or
// file: the fake service holds the first account's answer until the switch is made.
TEST_F(Contacts, AnAccountSwitchDuringASlowSyncOrSaveDropsWhatTheFirstLearned)
{
    QList<std::pair<test::FakeRequest, test::FakeService::Answer>> held;
    // Requests without a set reply end up here, and their answers are kept instead of sent. That
    // is why this test sets no reply for the sync, the save or the removal.
    service.otherwise([&](const test::FakeRequest &request, test::FakeService::Answer answer) {
        held.append({request, std::move(answer)});
    });
    const QJsonObject secondFile{{"enabled", false}, {"contacts", QJsonArray{contactJson(9, "Zoe", "Zed")}}};
    writeFile(2, secondFile);
    book.fake->add("Bo", {"+4915187654321"});

    // The array has to outlive the running tasks: a coroutine lambda reads its captures through
    // the lambda object after it resumes, not from a copy of its own.
    struct Case {
        const char *what;
        std::function<QCoro::Task<>()> work;
        bool stopInstead;
    } cases[] = {
        {"sync", [&]() -> QCoro::Task<> { co_await contacts.sync(); }, false},
        {"save", [&]() -> QCoro::Task<> { co_await contacts.save(5, true, QString("Annie")); }, false},
        {"remove", [&]() -> QCoro::Task<> { co_await contacts.remove(6); }, false},
        {"sync then stop", [&]() -> QCoro::Task<> { co_await contacts.sync(); }, true},
    };
    const QJsonObject firstAnswer{{"contacts", QJsonArray{contactJson(5, "Ann", "Annie")}},
                                  {"matched", QJsonArray{}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous pass may have left the second account's list as the reply, so the first
        // account's is set again before it is bound.
        service.on("GET", "/v1/contacts", FakeReply::json(listOf({contactJson(6, "Bo", "Bobby")})));
        bindTo(1);
        ASSERT_EQ(PeopleNames::of(6), "Bobby");
        held.clear();
        // The task starts at once and stays suspended at its request until the held answer is
        // given, which leaves room for the switch in between.
        auto work = c.work();
        ASSERT_TRUE(test::waitUntil([&] { return !held.isEmpty(); }));
        if (c.stopInstead) {
            contacts.stop(&root);
        } else {
            service.on("GET", "/v1/contacts", FakeReply::json(listOf({contactJson(9, "Zoe", "Zed")})));
            bindTo(2);
            EXPECT_FALSE(contacts.syncing()); // the second account may sync at once
        }
        // A save expects a single contact back; the sync and the removal get the list. In either
        // form Annie's name is in it, so a late answer that was taken over would show.
        const QJsonValue body = held.first().first.method == "PUT" ? QJsonValue(contactJson(5, "Ann", "Annie"))
                                                                   : QJsonValue(firstAnswer);
        held.first().second(FakeReply::json(body));
        // Runs the first account's work to its end before the checks, so that its late steps have
        // had their chance to do damage.
        test::run(std::move(work));
        if (c.stopInstead) {
            EXPECT_EQ(contacts.userId(), std::nullopt);
            EXPECT_TRUE(contacts.contacts().isEmpty());
            EXPECT_EQ(PeopleNames::of(5), std::nullopt);
        } else {
            EXPECT_EQ(contacts.userId(), 2);
            ASSERT_EQ(contacts.contacts().size(), 1);
            EXPECT_EQ(contacts.contacts().first().user.id, 9);
            EXPECT_TRUE(contacts.invitable().isEmpty());
            EXPECT_EQ(contacts.error(), std::nullopt);
            EXPECT_EQ(PeopleNames::of(9), "Zed");
            EXPECT_EQ(PeopleNames::of(5), std::nullopt);
            EXPECT_EQ(PeopleNames::of(6), std::nullopt);
            const QJsonArray kept = fileOf(2).value("contacts").toArray();
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(kept.first().toObject().value("user").toObject().value("id").toInteger(), 9);
            EXPECT_TRUE(fileOf(2).value("invitable").toArray().isEmpty());
            // Leaves no account bound, so the next pass begins from the same state as the first.
            contacts.stop(&root);
        }
        // The first account's file did not take the late answer either.
        for (const QJsonValue &entry : fileOf(1).value("contacts").toArray())
            EXPECT_NE(entry.toObject().value("nickname"), QJsonValue("Annie"));
    }
}
