// Looking for a newer build on the desktop, against the fake service: what a version record
// offers, the 6-hour rule, forced and failed checks, the strip closed for one version, and the
// update step, which only ever opens the service's download page.
#include "state/AppUpdates.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "platform/DesktopUpdate.h"
#include "platform/PackageInfo.h"
#include "screens/updates/UpdateStrip.h"
#include "ui/Button.h"

#include "support/FakeService.h"
#include "support/FakeUrlLauncher.h"
#include "support/RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Https, on the domain SetUp configures, and a path ending in .exe: a record that carries this
// link and still offers nothing was turned down for its build.
const QString kTrusted = QStringLiteral("https://quillmar.example/files/Quillmar-Setup-1.60.0.exe");

// Runs AppUpdates against a fake service and a clock the tests move by assigning `now`. The
// members are declared in the order they are needed, since updates is built from api.
class Updates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // api is already constructed when SetUp runs, so this address only counts because it is
        // read later than the constructor.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        qputenv("QUILLMAR_WEB_DOMAIN", "quillmar.example");
        qunsetenv("QUILLMAR_WEB_ORIGIN");
        // Build 15975 is the bar for every record below: 16000 is newer, while 15975 itself and
        // 15000 are not.
        setPackageInfo(PackageInfo{"1.59.75", "15975", {}});
        // The lambda reads the member on each call, so assigning `now` moves the time without
        // setting the clock again.
        updates.setClock([this] { return now; });
    }
    void TearDown() override { setPackageInfo(std::nullopt); }

    // Calling this again replaces the reply for the route, which is how a test changes the offer
    // midway.
    void answer(const QJsonObject &record) { service.on("GET", "/v1/desktop/version", FakeReply::json(record)); }
    int asked() const
    {
        int count = 0;
        // Compares the route rather than the path, because the path also carries the query, as in
        // ?build=15975.
        for (const FakeRequest &request : service.requests())
            count += request.route() == "/v1/desktop/version" ? 1 : 0;
        return count;
    }

    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); }};
    AppUpdates updates{api};
    QDateTime now = QDateTime(QDate(2027, 1, 1), QTime(9, 0), QTimeZone::utc());
};

TEST_F(Updates, WhatAVersionRecordOffersAndWhatTheStripReads)
{
    struct Case {
        const char *name;
        QJsonObject record;
        // nullopt means no offer at all; an empty string is an offer whose record gave no version
        // name, and the strip then reads "A new version is ready".
        std::optional<QString> offered;
        QString line; // the strip's second line
        QStringList whatsNew;
    };
    // Each refused record differs from an offered one in its build or its link. A build must be a
    // JSON number, so the text "16000" does not count, and the 7 among the whats_new entries is
    // skipped while its neighbours stay.
    const Case cases[] = {
        {"a newer build",
         {{"build", 16000}, {"version", "1.60.0"}, {"url", kTrusted}, {"whats_new", QJsonArray{"Faster", 7, "Stories"}}},
         "1.60.0", "Version 1.60.0 is ready", {"Faster", "Stories"}},
        {"no name", {{"build", 16000}, {"url", kTrusted}}, "", "A new version is ready", {}},
        {"the same build", {{"build", 15975}, {"version", "1.59.75"}, {"url", kTrusted}}, std::nullopt, {}, {}},
        {"an older build", {{"build", 15000}, {"version", "1.50"}, {"url", kTrusted}}, std::nullopt, {}, {}},
        {"no build", {{"version", "1.60.0"}, {"url", kTrusted}}, std::nullopt, {}, {}},
        {"no version key at all", {{"build", 16000}, {"url", kTrusted}, {"whats_new", QJsonArray{"One"}}}, "",
         "A new version is ready", {"One"}},
        {"http", {{"build", 16000}, {"version", "1.60.0"}, {"url", "http://quillmar.example/a.exe"}}, std::nullopt, {}, {}},
        {"another host", {{"build", 16000}, {"version", "1.60.0"}, {"url", "https://elsewhere.example/a.exe"}},
         std::nullopt, {}, {}},
        {"no link", {{"build", 16000}, {"version", "1.60.0"}}, std::nullopt, {}, {}},
        {"a build as text", {{"build", "16000"}, {"version", "1.60.0"}, {"url", kTrusted}}, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so neither an offer nor the time of the last check carries
        // over and every check() really asks.
        AppUpdates fresh(api);
        answer(c.record);
        // Made before the check, so shown() has to follow a result that arrives later.
        updates::UpdateStrip strip(fresh);
        run(fresh.check());
        EXPECT_EQ(fresh.newVersion(), c.offered);
        EXPECT_EQ(fresh.whatsNew(), c.whatsNew);
        EXPECT_EQ(fresh.thisBuild(), 15975);
        EXPECT_EQ(fresh.thisVersion(), QString("1.59.75 (15975)"));
        // A record that offers nothing is a normal answer, not a failure.
        EXPECT_EQ(fresh.error(), std::nullopt);
        EXPECT_FALSE(fresh.viaStore());
        EXPECT_EQ(fresh.promptBuild(), 0);
        EXPECT_EQ(strip.shown(), c.offered.has_value());
        if (c.offered) {
            EXPECT_EQ(strip.versionLine(), c.line);
            EXPECT_EQ(fresh.url(), QUrl(kTrusted));
        } else {
            EXPECT_EQ(fresh.url(), std::nullopt);
        }
    }
    EXPECT_EQ(service.requests().last().path, "/v1/desktop/version?build=15975");
    // `updates` itself has not checked here, so its title names no version; after an offer it
    // reads "Quillmar 1.60.0".
    EXPECT_EQ(updates.newTitle(), "A new version of Quillmar");
}

TEST_F(Updates, ChecksRunOnceInSixHoursUnlessForcedAndAFailureKeepsTheOffer)
{
    answer({{"build", 16000}, {"version", "1.60.0"}, {"url", kTrusted}});
    run(updates.check());
    ASSERT_EQ(updates.newVersion(), QString("1.60.0"));
    EXPECT_EQ(updates.lastChecked(), now);
    EXPECT_EQ(updates.newTitle(), "Quillmar 1.60.0");

    // 5 h 59 min is 21,540 seconds, one minute short of the 21,600 that make an unforced check
    // due.
    now = now.addSecs(5 * 3600 + 59 * 60);
    run(updates.check());
    EXPECT_EQ(asked(), 1) << "within 6 hours of the last check";

    int notices = 0;
    bool checkingSeen = false;
    // checking() is sampled inside the signal because it is false again by the time run() returns.
    QObject::connect(&updates, &AppUpdates::changed, [&] {
        ++notices;
        checkingSeen = checkingSeen || updates.checking();
    });
    run(updates.check(true));
    EXPECT_EQ(asked(), 2) << "a forced check always runs";
    EXPECT_TRUE(checkingSeen) << "a forced check says it is checking at once";
    // Two signals for the whole check, at least one of them sent while checking() was true.
    EXPECT_EQ(notices, 2);
    // Copied because `now` moves on below, and a failed check must leave lastChecked() at this
    // value.
    const QDateTime stamped = now;
    EXPECT_EQ(updates.lastChecked(), stamped);

    // A failure keeps the offer and its stamp, says why, and the next check may run at once.
    now = now.addSecs(6 * 3600);
    service.on("GET", "/v1/desktop/version", FakeReply::error(503, "unavailable"));
    // Unforced and exactly six hours after the forced check: the limit itself already counts as
    // due.
    run(updates.check());
    EXPECT_EQ(updates.error(), QString("Couldn't check for updates (unavailable)."));
    EXPECT_EQ(updates.newVersion(), QString("1.60.0"));
    EXPECT_EQ(updates.url(), QUrl(kTrusted));
    EXPECT_EQ(updates.lastChecked(), stamped);
    EXPECT_FALSE(updates.checking());

    // Valid JSON with status 200, but an array where a record is expected. It counts as a failure
    // too, and with no reason from the service the general text is shown.
    service.on("GET", "/v1/desktop/version", FakeReply::raw(200, "[1, 2]", "application/json"));
    run(updates.check());
    // Two good checks, the 503 and the array make four. The clock did not move between the last
    // two, so a failure must not start a new six-hour wait.
    EXPECT_EQ(asked(), 4) << "a failed check leaves the next unforced one free to run";
    EXPECT_EQ(updates.error(), QString("Couldn't check for updates. Check your connection."));
    EXPECT_EQ(updates.newVersion(), QString("1.60.0"));

    answer({{"build", 16000}, {"version", "1.60.0"}, {"url", kTrusted}});
    // Success clears the error and only now moves the stamp.
    run(updates.check());
    EXPECT_EQ(updates.error(), std::nullopt);
    EXPECT_EQ(updates.lastChecked(), now);
}

TEST_F(Updates, AClosedStripStaysAwayUntilAnotherVersionIsOffered)
{
    updates::UpdateStrip strip(updates);
    answer({{"build", 16000}, {"version", "1.60.0"}, {"url", kTrusted}});
    run(updates.check());
    ASSERT_TRUE(strip.shown());
    EXPECT_EQ(strip.updateButton()->objectName(), "update-strip-update");

    strip.closeButton()->click();
    // The closing is kept in AppUpdates, not just in the strip's own visibility.
    EXPECT_TRUE(updates.hidden());
    EXPECT_FALSE(strip.shown());

    // Forced, because the clock stands still in this test and a plain check would be skipped as
    // too early.
    run(updates.check(true));
    EXPECT_FALSE(strip.shown()) << "the same version again";
    answer({{"build", 16100}, {"version", "1.61.0"}, {"url", kTrusted}});
    run(updates.check(true));
    EXPECT_FALSE(updates.hidden());
    EXPECT_TRUE(strip.shown());

    // Suppressing is separate from closing: lifting it brings the strip back, and the offer is not
    // marked hidden.
    strip.setSuppressed(true);
    EXPECT_FALSE(strip.shown()) << "the shell's search results show";
    strip.setSuppressed(false);
    EXPECT_TRUE(strip.shown());
}

TEST(DesktopUpdateLinks, OnlyHttpsInstallersOnTheServicesOwnDomainAreTrusted)
{
    // No fixture here, so the test sets the domain it compares hosts with.
    qputenv("QUILLMAR_WEB_DOMAIN", "quillmar.example");
    // The host must be the domain or end in a dot and the domain, so download.quillmar.example
    // passes and evilquillmar.example does not. Letter case is ignored in the host but not in the
    // ending: Setup.EXE fails. Only the path is looked at for .exe, so a query after it does no
    // harm and a file name inside the query does not help.
    const std::pair<const char *, bool> cases[] = {
        {"https://quillmar.example/Setup.exe", true},
        {"https://download.quillmar.example/win/Setup.exe", true},
        {"https://QUILLMAR.EXAMPLE/Setup.exe", true},
        {"https://quillmar.example/Setup.exe?from=strip", true},
        {"http://quillmar.example/Setup.exe", false},
        {"https://elsewhere.example/Setup.exe", false},
        {"https://evilquillmar.example/Setup.exe", false},
        {"https://quillmar.example.evil.example/Setup.exe", false},
        {"https://quillmar.example/Setup.EXE", false},
        {"https://quillmar.example/Setup.exe.zip", false},
        {"https://quillmar.example/download?file=Setup.exe", false},
        {"file:///tmp/Setup.exe", false},
        {"", false},
    };
    for (const auto &[link, trusted] : cases)
        EXPECT_EQ(DesktopUpdate::trusted(QUrl(QString::fromLatin1(link))), trusted) << link;
}

TEST_F(Updates, UpdatingOpensTheDownloadPageAndNeverTheInstaller)
{
    QTemporaryDir temp;
    // Never handed to updates: constructing it is enough for opened links to land in `opened`.
    FakeUrlLauncher launcher;
    answer({{"build", 16000}, {"version", "1.60.0"}, {"url", kTrusted}});
    run(updates.check());
    // Counted after the check, so any request that open() makes would show up as a difference.
    const qsizetype requests = service.requests().size();
    const QStringList before = QDir(QDir::tempPath()).entryList(QDir::Files);

    bool sawInstalling = false;
    // installing() is true only while open() runs, so it has to be caught from the signal.
    QObject::connect(&updates, &AppUpdates::changed, [&] { sawInstalling = sawInstalling || updates.installing(); });
    EXPECT_TRUE(run(updates.open()));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl(webOrigin() + "/download"));
    // The literal address beside webOrigin(), so that a wrong origin cannot agree with itself.
    EXPECT_EQ(launcher.opened.first(), QUrl("https://quillmar.example/download"));
    EXPECT_EQ(service.requests().size(), requests) << "nothing is fetched";
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::Files), before) << "nothing is written";
    EXPECT_TRUE(sawInstalling);
    EXPECT_FALSE(updates.installing());
    EXPECT_EQ(updates.error(), std::nullopt);

    // A launcher that cannot open it: the strip says why.
    launcher.succeeds = false;
    EXPECT_FALSE(run(updates.open()));
    EXPECT_EQ(updates.error(), QString("Couldn't download the update. Check your connection and try again."));

    // Nothing offered: nothing opens.
    AppUpdates none(api);
    EXPECT_FALSE(run(none.open()));
    // The failed attempt was recorded as well, which makes two; the object without an offer never
    // reached the launcher.
    EXPECT_EQ(launcher.opened.size(), 2);
}

} // namespace
