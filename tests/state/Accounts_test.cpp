// Saved accounts: adding, switching and forgetting, the three-account limit, damaged files, and
// the unread totals of the other accounts against the fake service.
#include "state/Accounts.h"

#include "api/ApiClient.h"
#include "platform/DesktopAuth.h"
#include "util/Json.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// A username that is left out stays nullopt, which the account record keeps apart from an empty
// text.
Me user(qint64 id, QString name, std::optional<QString> username = std::nullopt)
{
    Me me;
    me.id = id;
    me.name = std::move(name);
    me.username = std::move(username);
    me.profileComplete = true;
    return me;
}

// A file that can't be opened gives the same empty array as an empty one, so the tests ask for
// existence separately where that difference matters.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly cuts off what was there, so a later case never sees the tail of an
// earlier one. The bytes reach the disk when the QFile goes out of scope, before the caller loads
// the file. A failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the order of the list, so a comparison with its result checks the order of the accounts as
// well as their slots.
QStringList slotsOf(const QList<SavedAccount> &accounts)
{
    QStringList names;
    for (const SavedAccount &account : accounts)
        names.append(account.slot);
    return names;
}

// GoogleTest makes a new fixture for each test, so each one begins in its own empty folder with no
// accounts file.
class SavedAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("accounts.json");
    }

    // Each call reads the file afresh into a separate object, so a second load() in a test stands
    // for a restart: it shows what was saved, not what the first object holds in memory.
    std::unique_ptr<Accounts> load() { return Accounts::loadFrom(path, &DesktopAuth::forSlot); }

    // Three users signed in, in "[DEFAULT]", "account2" and "account3".
    std::unique_ptr<Accounts> threeSignedIn()
    {
        // The first user needs no beginAdd(), since an empty start is already in "[DEFAULT]". Each
        // later beginAdd() moves to the next free slot and remember() fills it, so "account3" is
        // active at the end.
        auto accounts = load();
        accounts->remember(user(1, "Ann"));
        EXPECT_TRUE(accounts->beginAdd());
        accounts->remember(user(2, "Bob"));
        EXPECT_TRUE(accounts->beginAdd());
        accounts->remember(user(3, "Cid"));
        return accounts;
    }

    QTemporaryDir folder;
    QString path;
};

} // namespace

TEST_F(SavedAccounts, AddingSavesOnlyOnceTheNewUserIsKnown)
{
    auto accounts = load();
    QSignalSpy changes(accounts.get(), &Accounts::changed);
    // No slot comes back when the user was stored in the active one. A slot is returned only when
    // the user is already saved elsewhere, as SwitchingAndForgetting shows.
    EXPECT_EQ(accounts->remember(user(1, "Ann", "ann")), std::nullopt);
    EXPECT_EQ(changes.size(), 1);
    // The same record again changes nothing and writes nothing.
    QFile::remove(path);
    accounts->remember(user(1, "Ann", "ann"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
    // One changed field is enough for a write, and it brings back the file removed above.
    accounts->remember(user(1, "Ann B", "ann"));
    ASSERT_TRUE(QFile::exists(path));

    // Between beginAdd() and remember() the new slot is active but holds no user. Only
    // addingFrom() knows the way back, and the file still names the previous account.
    ASSERT_TRUE(accounts->beginAdd());
    EXPECT_EQ(accounts->active(), "account2");
    EXPECT_EQ(accounts->addingFrom(), "[DEFAULT]");
    EXPECT_FALSE(accounts->signedIn());
    // Quitting now and starting again comes back to the previous account.
    EXPECT_EQ(load()->active(), "[DEFAULT]");

    accounts->remember(user(2, "Bob"));
    EXPECT_EQ(accounts->addingFrom(), std::nullopt);
    auto reloaded = load();
    EXPECT_EQ(reloaded->active(), "account2");
    EXPECT_EQ(slotsOf(reloaded->saved()), (QStringList{"[DEFAULT]", "account2"}));
    EXPECT_EQ(reloaded->saved(), accounts->saved());
    EXPECT_EQ(reloaded->lastKnown()->name, "Bob");
    EXPECT_EQ(slotsOf(reloaded->others()), QStringList{"[DEFAULT]"});

    const QJsonObject written = json::parse(contentsOf(path))->toObject();
    EXPECT_EQ(written.value("active"), QJsonValue("account2"));
    const QJsonObject first = written.value("accounts").toArray().first().toObject();
    // QJsonObject gives its keys sorted, so this list is alphabetical whatever order they were
    // written in.
    EXPECT_EQ(first.keys(), (QStringList{"me", "name", "photo_url", "slot", "user_id", "username"}));
    // A missing photo is written as an explicit null. A key left out would read as Undefined,
    // which is not equal to Null.
    EXPECT_EQ(first.value("photo_url"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(first.value("user_id"), QJsonValue(1));
}

TEST_F(SavedAccounts, CancellingAnAddReturnsToThePreviousAccountWithoutWriting)
{
    auto accounts = load();
    accounts->remember(user(1, "Ann"));
    // Taken before the add begins, so the comparison at the end covers both beginAdd() and
    // cancelAdd().
    const QByteArray before = contentsOf(path);
    ASSERT_TRUE(accounts->beginAdd());
    accounts->cancelAdd();
    EXPECT_EQ(accounts->active(), "[DEFAULT]");
    EXPECT_EQ(accounts->addingFrom(), std::nullopt);
    EXPECT_EQ(contentsOf(path), before);
}

TEST_F(SavedAccounts, TheThirdAccountIsTheLast)
{
    auto accounts = threeSignedIn();
    EXPECT_FALSE(accounts->canAdd());
    const QList<SavedAccount> before = accounts->saved();
    QSignalSpy changes(accounts.get(), &Accounts::changed);
    // A refused add must leave no half-done state: no signal, the same active slot and the same
    // list.
    EXPECT_FALSE(accounts->beginAdd());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(accounts->active(), "account3");
    EXPECT_EQ(accounts->saved(), before);

    // A freed slot in the middle is the one a new account takes.
    accounts->forget("account2");
    EXPECT_TRUE(accounts->canAdd());
    ASSERT_TRUE(accounts->beginAdd());
    EXPECT_EQ(accounts->active(), "account2");
}

TEST_F(SavedAccounts, SwitchingAndForgetting)
{
    auto accounts = threeSignedIn();
    // The spy is made after the three sign-ins, so it counts only the switches that follow.
    QSignalSpy changes(accounts.get(), &Accounts::changed);
    accounts->switchTo("account3"); // already active
    accounts->switchTo("account9"); // no such slot
    EXPECT_EQ(changes.size(), 0);

    accounts->switchTo("[DEFAULT]");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(load()->active(), "[DEFAULT]");
    EXPECT_EQ(accounts->current()->name, "Ann");

    // The user of "account2" signing in again in the active slot goes to "account2" instead.
    EXPECT_EQ(accounts->remember(user(2, "Bob")), "account2");
    // remember() only names the slot where the user already lives. It neither switches there nor
    // overwrites Ann's record, and no second entry for Bob appears.
    EXPECT_EQ(accounts->current()->userId, 1);
    EXPECT_EQ(accounts->saved().size(), 3);

    // forget() returns the slot that is active afterwards. Dropping the active "[DEFAULT]" moves
    // to "account2", the first one left, while dropping the inactive "account3" moves nothing.
    EXPECT_EQ(accounts->forget("[DEFAULT]"), "account2");
    EXPECT_EQ(accounts->active(), "account2");
    EXPECT_EQ(accounts->forget("account3"), "account2");
    EXPECT_EQ(accounts->active(), "account2");
    // With no account left there is no slot to return, yet active() keeps naming the last one
    // instead of going back to "[DEFAULT]".
    EXPECT_EQ(accounts->forget("account2"), std::nullopt);
    EXPECT_EQ(accounts->active(), "account2");
    EXPECT_TRUE(accounts->saved().isEmpty());
    EXPECT_TRUE(load()->saved().isEmpty());
}

TEST_F(SavedAccounts, DisplayNameAndLastKnownRecord)
{
    struct Case {
        QString name;
        std::optional<QString> username;
        QString shown;
    };
    // The name wins, then the username with "@" before it, then a fixed word. An empty name counts
    // as none.
    for (const Case &c : {Case{"Ann", "ann", "Ann"}, Case{"", "ann", "@ann"}, Case{"", std::nullopt, "Account"}}) {
        SavedAccount account;
        account.name = c.name;
        account.username = c.username;
        EXPECT_EQ(account.displayName(), c.shown);
    }

    // The inner "me" record has no id and can't be used, but that doesn't spoil the account around
    // it: user 5 is still loaded and only lastKnown() stays empty.
    writeFile(path, R"({"active":"[DEFAULT]","accounts":[{"slot":"[DEFAULT]","user_id":5,"name":"E","me":{"name":"no id"}}]})");
    auto accounts = load();
    ASSERT_TRUE(accounts->file());
    EXPECT_EQ(accounts->current()->userId, 5);
    EXPECT_EQ(accounts->lastKnown(), std::nullopt);
}

TEST_F(SavedAccounts, FileTolerance)
{
    struct Case {
        const char *what;
        QByteArray contents;
        // True when the whole file is rejected, which shows as an empty file() and no accounts.
        bool fallsBack;
        QString active;
        QStringList slotNames;
    };
    // A value of the wrong type rejects the whole file, even a user id of "12" given as text.
    // Nulls count as absent. Unknown slot names are only skipped: "elsewhere" is dropped,
    // "account2" stays in spite of its "me" of 7, and the active "account9" becomes "[DEFAULT]".
    const QList<Case> cases{
        {"not JSON", "{\"active\":", true, "[DEFAULT]", {}},
        {"a list at the top", "[]", true, "[DEFAULT]", {}},
        {"a number among the accounts", R"({"accounts":[5]})", true, "[DEFAULT]", {}},
        {"accounts not a list", R"({"accounts":{"slot":"[DEFAULT]"}})", true, "[DEFAULT]", {}},
        {"slot not a text", R"({"accounts":[{"slot":3}]})", true, "[DEFAULT]", {}},
        {"user id as text", R"({"accounts":[{"slot":"[DEFAULT]","user_id":"12"}]})", true, "[DEFAULT]", {}},
        {"active not a text", R"({"active":2,"accounts":[]})", true, "[DEFAULT]", {}},
        {"unknown active and slot", R"({"active":"account9","accounts":[{"slot":"elsewhere","user_id":1},{"slot":"account2","user_id":2,"me":7}]})",
         false, "[DEFAULT]", {"account2"}},
        {"nulls", R"({"active":null,"accounts":[{"slot":"account3","user_id":null,"name":null,"username":null,"photo_url":null}]})",
         false, "[DEFAULT]", {"account3"}},
        {"empty object", "{}", false, "[DEFAULT]", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.contents);
        auto accounts = load();
        EXPECT_EQ(!accounts->file().has_value(), c.fallsBack);
        EXPECT_EQ(accounts->active(), c.active);
        EXPECT_EQ(slotsOf(accounts->saved()), c.slotNames);
        if (c.fallsBack) {
            // The damaged file is never written during this run.
            accounts->remember(user(9, "Zed"));
            accounts->beginAdd();
            accounts->remember(user(10, "Yan"));
            accounts->switchTo("[DEFAULT]");
            accounts->forget("account2");
            EXPECT_EQ(contentsOf(path), c.contents);
        }
    }
}

TEST_F(SavedAccounts, AnUnreadableFileIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    auto accounts = load();
    // The path exists but can't be read as a file, which is treated like damaged contents and not
    // like a first start.
    EXPECT_FALSE(accounts->file());
    accounts->remember(user(1, "Ann"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

namespace {

class WaitingTotals : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        DesktopAuth::useStore(std::make_shared<test::FakeSecureStore>());
        // Each slot gets its own token, so the service can tell from the Authorization header
        // which account is asking.
        DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
        DesktopAuth::forSlot("account2").setStoredToken(QString("tok-2"));
        DesktopAuth::forSlot("account3").setStoredToken(QString("tok-3"));
        // This limit is static and outlives the fixture, so TearDown puts the normal value back
        // for later tests.
        Accounts::waitingTimeLimit = 1500ms;
        // The active account's own client: the other accounts' answers must never reach it.
        QObject::connect(&mainApi, &ApiClient::sessionEnded, &mainApi, [this] { ++sessionEnded; });
        ASSERT_TRUE(folder.isValid());
        accounts = Accounts::loadFrom(folder.filePath("accounts.json"), &DesktopAuth::forSlot);
        accounts->remember(user(1, "Ann"));
        accounts->beginAdd();
        accounts->remember(user(2, "Bob"));
        accounts->beginAdd();
        accounts->remember(user(3, "Cid"));
        // Leaves "account2" and "account3" as the other accounts, the ones whose totals are asked
        // for.
        accounts->switchTo("[DEFAULT]");
    }
    void TearDown() override
    {
        Accounts::waitingTimeLimit = Accounts::kWaitingTimeLimit;
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    }

    test::FakeService service;
    QTemporaryDir folder;
    std::unique_ptr<Accounts> accounts;
    int sessionEnded = 0;
    ApiClient mainApi{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok-1"); }};
};

} // namespace

TEST_F(WaitingTotals, EachOtherAccountAsksWithItsOwnLoginAndAFailureKeepsTheOldTotal)
{
    QMap<QByteArray, FakeReply> replies{{"Bearer tok-2", FakeReply::json(QJsonObject{{"messages", 4}})},
                                        {"Bearer tok-3", FakeReply::json(QJsonObject{{"messages", 7}})}};
    // The map is captured by reference, so replies changed later in the test apply to the next
    // refresh. An unexpected token gets a 400.
    service.on("GET", "/v1/me/unread", [&replies](const test::FakeRequest &request) {
        return replies.value(request.header("Authorization").value_or(""), FakeReply::error(400, "unexpected"));
    });
    QSignalSpy changes(accounts.get(), &Accounts::changed);

    test::run(accounts->refreshWaiting());
    EXPECT_EQ(accounts->waiting(), (QMap<QString, qint64>{{"account2", 4}, {"account3", 7}}));
    // Two new totals are announced by a single signal.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(service.requests().size(), 2); // never for the active account

    FakeReply slow = FakeReply::json(QJsonObject{{"messages", 99}});
    // Far beyond the 1.5 s limit set in SetUp, so this request is given up and "account3" keeps
    // its 7, while "account2" still moves from 4 to 6.
    slow.headDelay = 6s;
    replies["Bearer tok-2"] = FakeReply::json(QJsonObject{{"messages", 6}});
    replies["Bearer tok-3"] = slow;
    QElapsedTimer clock;
    clock.start();
    test::run(accounts->refreshWaiting());
    // Less than the 6 s delay, which proves that the refresh didn't wait for the slow answer, with
    // room left for a busy machine.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(accounts->waiting(), (QMap<QString, qint64>{{"account2", 6}, {"account3", 7}}));

    // Another account's refusals never reach this account's session hooks.
    replies["Bearer tok-2"] = FakeReply::error(401, "session_ended");
    // An answer without "messages" is a success that counts as 0, so 7 becomes 0. The refused
    // "account2" keeps its 6.
    replies["Bearer tok-3"] = FakeReply::json(QJsonObject{});
    test::run(accounts->refreshWaiting());
    EXPECT_EQ(accounts->waiting(), (QMap<QString, qint64>{{"account2", 6}, {"account3", 0}}));
    EXPECT_EQ(sessionEnded, 0);
}
