// Calls privacy (the rows by choice, "Saving…", a refused save bringing the old choice back, the
// exception lists through the people picker, each list's people left out of the other's picker,
// a refused list save), the devices page (this device, signing out one and all others, failures,
// the last-active text as a table) and the storage page on real files.

#include "settings/SettingsFixture.h"

#include "config/AppConfig.h"
#include "media/MediaCache.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/settings/CallsPrivacyScreen.h"
#include "screens/settings/DevicesScreen.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/StorageScreen.h"
#include "ui/Text.h"
#include "widgets/SettingsRow.h"

#include <QFile>
#include <QCoro/QCoroTimer>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The fake service keeps the two exception lists in allow and deny: GET serves what they hold at
// that moment and PUT replaces them, so a test reads these members to see what was stored. The
// choice itself (who may call) never goes through those handlers. It goes to the callback made in
// openCalls, which notes it in saves and answers later.
class CallsAndDevices : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        allow = QJsonArray{userJson(301, "Ann Lee", "annlee")};
        deny = QJsonArray{userJson(302, "Bob Stone")};
        service.on("GET", "/v1/me/privacy/calls/exceptions",
                   [this](const FakeRequest &) { return FakeReply::json(QJsonObject{{"allow", allow}, {"deny", deny}}); });
        service.on("PUT", "/v1/me/privacy/calls/exceptions", [this](const FakeRequest &request) {
            // Each queued refusal is used up by one PUT. Returning here leaves allow and deny as
            // they were, so a refused save changes nothing on the service's side.
            if (!listRefusals.isEmpty())
                return listRefusals.takeFirst();
            const QJsonObject body = request.json().toObject();
            // The request carries bare ids but the answer carries people, so each id gets a
            // made-up name: 301, seeded as "Ann Lee", comes back as "User 301" after any save.
            // Compare ids, not names, once a list was saved.
            const auto people = [](const QJsonArray &ids) {
                QJsonArray out;
                for (const QJsonValue &id : ids)
                    out.append(userJson(id.toInteger(), QStringLiteral("User %1").arg(id.toInteger())));
                return out;
            };
            // Both lists come from the same body, and a missing key reads as an empty array. A
            // request that named only one list would therefore empty the other.
            allow = people(body.value("allow").toArray());
            deny = people(body.value("deny").toArray());
            return FakeReply::json(QJsonObject{{"allow", allow}, {"deny", deny}});
        });
    }
    // A calls page whose save answers as the test says.
    CallsPrivacyScreen *openCalls(const QString &who)
    {
        // The value is noted before the wait, so refused choices are in saves too. refuseChoice is
        // read after the wait: what it holds when the save ends decides, not what it held at the
        // tap.
        auto *page = show(new CallsPrivacyScreen(services(), who, [this](QString value) -> QCoro::Task<> {
            saves << value;
            co_await waitSignal();
            if (refuseChoice)
                throw std::runtime_error("refused");
        }));
        // allow() has no value until the lists have loaded, and the row subtitles count them.
        // EXPECT is used because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return page->allow().has_value(); }, 3s));
        settle(150ms);
        return page;
    }
    // Holds the save open for 300 ms, which is the time a test has to see the page while it is
    // saving. The timer lives in the coroutine's frame, so it stays alive while the coroutine is
    // suspended.
    QCoro::Task<> waitSignal()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(300);
        co_await timer;
    }
    static bool has(QWidget *page, const QString &name) { return part(page, name) != nullptr; }
    static QString subtitle(QWidget *page, const QString &name)
    {
        // A missing row or subtitle gives an empty string, so the caller's comparison fails
        // instead of the test crashing.
        auto *row = waitPart<widgets::SettingsRow>(page, name);
        return row && row->subtitleText() ? row->subtitleText()->text() : QString();
    }
    // Keeps the list's order, so comparing the result checks the order as well as the people.
    static QStringList ids(const QJsonArray &people)
    {
        QStringList out;
        for (const QJsonValue &person : people)
            out << QString::number(person.toObject().value("id").toInteger());
        return out;
    }

    QJsonArray allow;
    QJsonArray deny;
    QStringList saves;
    bool refuseChoice = false;
    QList<FakeReply> listRefusals;
};

// With "contacts" both exception rows show, with "everyone" only the deny row, with "nobody" only
// the allow row.
TEST_F(CallsAndDevices, TheRowsFollowTheChoiceAndARefusedSaveBringsTheOldOneBack)
{
    open();
    auto *page = openCalls("contacts");
    EXPECT_TRUE(has(page, "calls-allow"));
    EXPECT_TRUE(has(page, "calls-deny"));
    EXPECT_EQ(subtitle(page, "calls-allow"), "1 person");
    shoot("calls-privacy");

    // Everybody: "Always allow" goes at once, "Saving…" shows until the save ends.
    click(waitPart(page, "calls-everyone"));
    // The page shows the new choice before the save ends. The checks from here to the next tap
    // must run within the callback's 300 ms, so put no long wait between them.
    EXPECT_EQ(page->who(), "everyone");
    EXPECT_FALSE(has(page, "calls-allow"));
    EXPECT_TRUE(has(page, "calls-deny"));
    EXPECT_NE(part(page, "calls-saving"), nullptr);
    click(waitPart(page, "calls-nobody")); // while saving: nothing
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }, 3s));
    EXPECT_EQ(part(page, "calls-saving"), nullptr);
    // A single entry proves that the tap on "nobody" during the save never reached the callback.
    EXPECT_EQ(saves, QStringList{"everyone"});

    // The current choice sends nothing; a refused one comes back as it was.
    click(waitPart(page, "calls-everyone"));
    refuseChoice = true;
    click(waitPart(page, "calls-nobody"));
    // The rows already follow "nobody" while its save is pending; only the failure turns the
    // choice back to "everyone".
    EXPECT_TRUE(has(page, "calls-allow"));
    EXPECT_FALSE(has(page, "calls-deny"));
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }, 3s));
    EXPECT_EQ(page->who(), "everyone");
    EXPECT_EQ(saves, QStringList({"everyone", "nobody"}));
}

TEST_F(CallsAndDevices, EachListsPeopleAreLeftOutOfTheOthersPickerAndTheListsSaveWhole)
{
    open();
    auto *page = openCalls("contacts");
    click(waitPart(page, "calls-allow"));
    ExceptionListPage *list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = window->findChild<ExceptionListPage *>()) && list->isVisible(); }, 3s));
    settle(400ms);
    shoot("calls-always-allow");
    click(waitPart(list, "exceptions-add"));
    PeoplePickerScreen *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = window->findChild<PeoplePickerScreen *>()) && picker->isVisible(); }, 3s));
    // The picker for the allow list leaves out 301, who is already on it, and 302, who is on the
    // deny list, so nobody can be picked into both.
    EXPECT_EQ(picker->options().excludeIds, QSet<qint64>({301, 302}));
    EXPECT_EQ(picker->options().actionLabel, "Add");
    // The person is handed to the picker directly, so the test doesn't depend on whom the picker
    // lists.
    PublicUser cy;
    cy.id = 303;
    cy.name = "Cy";
    picker->toggle(cy);
    picker->finish();
    ASSERT_TRUE(waitUntil([&] { return ids(allow) == QStringList({"301", "303"}); }, 3s));
    EXPECT_EQ(ids(deny), QStringList{"302"}) << "the other list goes as held";
    // allow changes inside the PUT handler, before the page has its answer, so the end of the
    // page's own work is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !list->busy(); }, 3s));

    // A refused save keeps both lists and says why.
    listRefusals << FakeReply::error(500, "oops");
    click(waitPart(list, "remove-301"));
    ASSERT_TRUE(waitNotice("Couldn't save. Try again."));
    // true picks the allow list. It still holds 301 and 303, although the removal of 301 was asked
    // for.
    EXPECT_EQ(page->list(true).size(), 2);
    // Removing everyone leaves "No one yet." here and "Add people" on the calls page.
    for (const char *id : {"remove-301", "remove-303"}) {
        click(waitPart(list, id));
        // Each save sends whole lists, so the second removal has to start from the first one's
        // result: 301 and 303, then 303, then none.
        ASSERT_TRUE(waitUntil([&] { return !list->busy(); }, 3s));
    }
    ASSERT_TRUE(waitUntil([&] { return page->list(true).isEmpty(); }, 3s));
    EXPECT_NE(waitPart(list, "exceptions-none"), nullptr);
    ui::Navigator::of(list)->routeOf(list)->pop();
    settle(400ms);
    EXPECT_EQ(subtitle(page, "calls-allow"), "Add people");
}

TEST_F(CallsAndDevices, CountTextsAndLastActiveTexts)
{
    // No value and an empty list differ: the first gives no text, the second invites adding
    // people.
    EXPECT_EQ(CallsPrivacyScreen::countText(std::nullopt), "");
    EXPECT_EQ(CallsPrivacyScreen::countText(QList<PublicUser>()), "Add people");
    EXPECT_EQ(CallsPrivacyScreen::countText(QList<PublicUser>(1)), "1 person");
    EXPECT_EQ(CallsPrivacyScreen::countText(QList<PublicUser>(3)), "3 people");

    // A fixed now keeps the table independent of the clock. The relative text ends between 59 and
    // 60 minutes. After that the calendar day decides, not 24 hours: 23:50 the evening before is
    // under 16 hours ago and still gets a date. The year is added when it isn't now's year.
    const QDateTime now(QDate(2026, 7, 14), QTime(15, 30));
    const struct {
        QDateTime time;
        const char *text;
    } cases[] = {
        {now.addSecs(-90), "just now"},
        {now.addSecs(600), "just now"}, // a future time
        {now.addSecs(-59 * 60), "59 minutes ago"},
        {now.addSecs(-60 * 60), "today, 2:30 PM"},
        {QDateTime(QDate(2026, 7, 14), QTime(0, 5)), "today, 12:05 AM"},
        {QDateTime(QDate(2026, 7, 13), QTime(23, 50)), "13 Jul, 11:50 PM"},
        {QDateTime(QDate(2025, 7, 14), QTime(15, 30)), "14 Jul 2025, 3:30 PM"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DevicesScreen::when(c.time, now), c.text) << c.time.toString().toStdString();
}

// The current session is looked up as "device-current", the others by id, such as "device-b".
QJsonObject sessionJson(const QString &id, const QString &device, bool current, const QString &seen = "2026-01-02T10:00:00Z")
{
    QJsonObject session{{"id", id}, {"device", device}, {"platform", "Linux"}, {"app_version", "1.59.75"},
                        {"ip", "10.0.0.1"}, {"country", "Wales"}, {"last_seen_at", seen}, {"current", current}};
    return session;
}

TEST_F(CallsAndDevices, DevicesSignOutOneOrAllOthersAndSayWhenItFails)
{
    QJsonArray sessions{sessionJson("a", "This laptop", true), sessionJson("b", "Old phone", false),
                        sessionJson("c", "Tablet", false)};
    service.on("GET", "/v1/me/sessions", [&](const FakeRequest &) { return FakeReply::json(sessions); });
    service.on("DELETE", "/v1/me/sessions/b", FakeReply::error(500, "oops"));
    service.on("DELETE", "/v1/me/sessions/c", [&](const FakeRequest &) {
        // Index 2 is "c" only while "b" is still in the array, which holds because signing out "b"
        // is refused.
        sessions.removeAt(2);
        return FakeReply::json(QJsonObject{});
    });
    open();
    auto *page = show(new DevicesScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return page->sessions() && page->sessions()->size() == 3; }, 3s));
    ASSERT_NE(waitPart(page, "device-current"), nullptr);
    shoot("devices");

    click(waitPart(page, "device-b"));
    answer(true);
    ASSERT_TRUE(waitNotice("Couldn't sign it out (oops)."));
    EXPECT_TRUE(page->ending().isEmpty());
    EXPECT_NE(waitPart(page, "device-b"), nullptr) << "a failed sign-out leaves the row";

    click(waitPart(page, "device-c"));
    answer(false); // Cancel: nothing sent
    // Checked before the confirmed attempt below, since that one does send a request to this path.
    EXPECT_TRUE(service.requestsTo("/v1/me/sessions/c").isEmpty());
    click(waitPart(page, "device-c"));
    answer(true);
    ASSERT_TRUE(waitNotice("Tablet was signed out"));
    EXPECT_EQ(page->sessions()->size(), 2);

    service.on("DELETE", "/v1/me/sessions", [&](const FakeRequest &) {
        // Only "a" and "b" are left by now, so keeping the first entry ends one session, which
        // matches the count answered and the singular notice.
        sessions = QJsonArray{sessions.at(0)};
        return FakeReply::json(QJsonObject{{"ended", 1}});
    });
    click(waitPart(page, "devices-end-others"));
    answer(true);
    ASSERT_TRUE(waitNotice("1 device was signed out"));
    EXPECT_EQ(page->sessions()->size(), 1);
    EXPECT_EQ(part(page, "devices-end-others"), nullptr);
    EXPECT_NE(waitPart(page, "devices-none"), nullptr);
}

// These tests use real folders on disk and compare exact byte counts, so both folders are emptied
// before and after each test; one leftover file would change the totals.
class Storage : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QDir(MediaCache::folderPath()).removeRecursively();
        QDir(outbox()).removeRecursively();
    }
    void TearDown() override
    {
        // A test may leave a plain file at the folder's path, which removeRecursively doesn't
        // delete. On a real folder this call just fails and the next line does the work.
        QFile::remove(MediaCache::folderPath());
        QDir(MediaCache::folderPath()).removeRecursively();
        QDir(outbox()).removeRecursively();
        SettingsTest::TearDown();
    }
    static QString outbox() { return QDir(appSupportDir()).filePath("outbox"); }
    // Creates the parent folders first, so nested paths can be given. Only the size matters, not
    // the content.
    static void write(const QString &path, qsizetype bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    static QString sizeText(QWidget *page) { return waitPart<ui::Text>(page, "storage-size")->text(); }
};

TEST_F(Storage, SizesCountAtAnyDepthAndClearingTakesOnlyTheMedia)
{
    write(MediaCache::folderPath() + "/m1", 1000);
    write(MediaCache::folderPath() + "/previews/deep/m2", 48);
    write(outbox() + "/waiting.jpg", 1024);
    open();
    auto *page = show(new StorageScreen(services()));
    // 1000 + 48 in the media folder and 1024 in the outbox make 2072 bytes, a little over 2 ×
    // 1024, shown as "2 KB".
    ASSERT_TRUE(waitUntil([&] { return page->size() == 2072; }, 3s));
    EXPECT_EQ(sizeText(page), "2 KB");
    EXPECT_EQ(waitPart<ui::Text>(page, "storage-what")->text(), "Photos, videos and files kept on this computer");
    shoot("storage");

    click(waitPart(page, "storage-clear"));
    auto *question = shown<ui::AlertContent>();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->alert().message.contains("removed from this computer")) << question->alert().message.toStdString();
    EXPECT_TRUE(question->alert().message.contains("kept only on devices"));
    answer(true);
    // Clearing takes the 1048 media bytes, the nested file's included, and leaves the outbox's
    // 1024.
    ASSERT_TRUE(waitUntil([&] { return !page->clearing() && page->size() == 1024; }, 5s));
    EXPECT_FALSE(QFileInfo::exists(MediaCache::folderPath() + "/m1"));
    EXPECT_TRUE(QFileInfo::exists(outbox() + "/waiting.jpg"));
    // The outbox still counts, so the row stays enabled.
    EXPECT_TRUE(bool(waitPart<widgets::SettingsRow>(page, "storage-clear")->options().onTap));
}

TEST_F(Storage, AnEmptyCacheLeavesTheRowOffAndAFailingClearStillEndsClearing)
{
    open();
    auto *page = show(new StorageScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return page->size() == 0; }, 3s));
    EXPECT_EQ(sizeText(page), "0 B");
    // A row without an onTap function is one that is switched off.
    EXPECT_FALSE(bool(waitPart<widgets::SettingsRow>(page, "storage-clear")->options().onTap));

    // A plain file where the media folder belongs: the clearing fails.
    write(outbox() + "/waiting.jpg", 10);
    // This works because SetUp removed the folder: a file can't be opened for writing where a
    // folder stands.
    write(MediaCache::folderPath(), 5);
    // The page measured before these files existed, so it has to measure again before the row
    // turns on.
    run(page->measure());
    ASSERT_TRUE(bool(waitPart<widgets::SettingsRow>(page, "storage-clear")->options().onTap));
    click(waitPart(page, "storage-clear"));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return !page->clearing(); }, 5s));
    // The row has its usual title again, so the failure didn't leave the page stuck in its
    // clearing state.
    EXPECT_EQ(waitPart<widgets::SettingsRow>(page, "storage-clear")->titleText()->text(), "Clear downloaded media");
}

} // namespace
