// Looking for a newer build on a phone: the app's version record, the store's update channel and
// where the app was installed from decide what is offered and how it opens; the popup opens once
// per process for builds below the service's "prompt" build.
#include "state/AppUpdates.h"

#include "api/ApiClient.h"
#include "platform/HostChannel.h"
#include "platform/PackageInfo.h"
#include "screens/updates/UpdatePopup.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Route.h"

#include "support/FakeService.h"
#include "support/FakeUrlLauncher.h"
#include "support/RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// The store channel as a test scripts it: a record per method, or a missing channel.
struct Store {
    // Left empty, a "check" call throws MissingChannel, as on a phone without the store; otherwise
    // this map is the answer.
    std::optional<QVariantMap> check;
    // What "start" answers; false stands for a store that refuses to begin the update.
    bool startAnswer = false;
    // Method names in the order they came in, noted before the answer, so a "check" that ends in
    // MissingChannel is listed too.
    QStringList calls;
    // The handler keeps a pointer to this Store, so it has to be taken down before the Store is
    // destroyed; TearDown() does that.
    void install()
    {
        HostChannel::setHandler([this](QString channel, QString method, QVariantMap) -> QCoro::Task<QVariant> {
            if (channel != AppUpdates::kChannel)
                throw MissingChannel("no such channel");
            calls << method;
            // Answered before `check` is looked at, so "start" works whether or not a "check"
            // answer is set.
            if (method == QLatin1String("start"))
                co_return startAnswer;
            if (!check)
                throw MissingChannel("no store");
            co_return *check;
        });
    }
};

class PhoneUpdates : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        store.install();
    }
    // The channel handler and the package info outlive a single test, so both are reset here,
    // while the `store` the handler points to still exists.
    void TearDown() override
    {
        HostChannel::setHandler({});
        setPackageInfo(std::nullopt);
    }
    // The installed app is build 100 of version 2.0 throughout, so a record with build 120 is
    // newer and one with build 100 is not. An empty installer means the app didn't come from the
    // store.
    void installedFrom(const QString &installer) { setPackageInfo(PackageInfo{"2.0", "100", installer}); }

    FakeService service;
    // The token callback ignores its argument and hands out "tok", so requests need no sign-in.
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); }};
    Store store;
};

const QString kPlay = PackageInfo::kPlayStore;
// The market link expected when the version record has no "package" key of its own.
const QString kMarket = QStringLiteral("market://details?id=example.quillmar.app");

// Runs one check per table row with a fresh AppUpdates and compares all it reports, including
// which store methods were called. Rows without an installer never reach the store channel; rows
// from kPlay ask it first and fall back on the record when it gives no answer.
TEST_F(PhoneUpdates, WhatIsOfferedByWhereTheAppCameFromAndWhatTheStoreSays)
{
    // The numbers differ on purpose: 2.2 belongs to build 120 and 2.3 to play_build 130, so the
    // offered version tells which pair was used. There is no "apk_url" and no "play_live" here;
    // rows add them.
    const QJsonObject base{{"build", 120}, {"version", "2.2"}, {"play_build", 130}, {"play_version", "2.3"},
                           {"play_url", "https://play.example/quillmar"}, {"prompt", QJsonObject{{"build", 110}}},
                           {"whats_new", QJsonArray{"Calls", "Stories"}}};
    // Works on a copy, so `base` stays the same for the next row. A key given again replaces the
    // old value, as {"build", 100} does to 120.
    auto with = [&](QJsonObject record, std::initializer_list<std::pair<QString, QJsonValue>> more) {
        for (const auto &[key, value] : more)
            record.insert(key, value);
        return record;
    };
    struct Case {
        const char *name;
        QString installer;
        QJsonObject record;
        std::optional<QVariantMap> store; // the channel's "check" answer; none: no channel
        // None means no update is offered, while an empty string means one is offered whose
        // version isn't known.
        std::optional<QString> offered;
        // Tells the way an update would open, so it can be true in rows where nothing is offered.
        bool viaStore;
        // Stays set even without a newer build: the row with build 100 still expects the package
        // file's link.
        std::optional<QUrl> url;
        bool immediate = false;
        QStringList calls = {};
    };
    // With a store answer, its code picks the version: 130 equals play_build and gives "2.3", 120
    // equals build and gives "2.2", and 125 equals neither, which leaves an empty version. An
    // update already in progress offers nothing but leads to a "start" call after "check". When
    // the store doesn't answer, "play_live" decides: with it the record's "2.3" is offered,
    // without it nothing.
    const Case cases[] = {
        {"a package file", "", with(base, {{"apk_url", "https://quillmar.example/q.apk"}}), std::nullopt, "2.2", false,
         QUrl("https://quillmar.example/q.apk")},
        {"no package file", "", base, std::nullopt, std::nullopt, false, std::nullopt},
        {"a package file, no newer build", "", with(base, {{"build", 100}, {"apk_url", "https://quillmar.example/q.apk"}}),
         std::nullopt, std::nullopt, false, QUrl("https://quillmar.example/q.apk")},
        {"the store is live", "", with(base, {{"play_live", true}}), std::nullopt, "2.3", true, QUrl(kMarket)},
        {"the store is live, its own package", "", with(base, {{"play_live", true}, {"package", "org.example.q"}}),
         std::nullopt, "2.3", true, QUrl("market://details?id=org.example.q")},
        {"from the store: its code is play_build", kPlay, base,
         QVariantMap{{"available", true}, {"code", 130}, {"immediate", true}}, "2.3", true, QUrl(kMarket), true, {"check"}},
        {"from the store: its code is build", kPlay, base, QVariantMap{{"available", true}, {"code", 120}}, "2.2", true,
         QUrl(kMarket), false, {"check"}},
        {"from the store: an unnamed code", kPlay, base, QVariantMap{{"available", true}, {"code", 125}}, "", true,
         QUrl(kMarket), false, {"check"}},
        {"from the store: nothing newer there", kPlay, with(base, {{"play_live", true}}),
         QVariantMap{{"available", false}, {"code", 100}}, std::nullopt, true, QUrl(kMarket), false, {"check"}},
        {"from the store: an update already running", kPlay, base,
         QVariantMap{{"available", false}, {"inProgress", true}}, std::nullopt, true, QUrl(kMarket), false,
         {"check", "start"}},
        {"from the store: no answer, the store is live", kPlay, with(base, {{"play_live", true}}), std::nullopt, "2.3",
         true, QUrl(kMarket), false, {"check"}},
        {"from the store: the store failed, not live", kPlay, base, QVariantMap{{"error", "no answer"}}, std::nullopt,
         true, QUrl(kMarket), false, {"check"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        installedFrom(c.installer);
        store.check = c.store;
        // The same Store serves all rows, so calls from the row before would otherwise be counted
        // here.
        store.calls.clear();
        service.on("GET", "/v1/app/version", FakeReply::json(c.record));
        AppUpdates updates(api);
        run(updates.check());
        // A missing channel or a store that reports an error doesn't count as a failed check, so
        // this holds for those rows too.
        EXPECT_EQ(updates.error(), std::nullopt);
        EXPECT_EQ(updates.newVersion(), c.offered);
        EXPECT_EQ(updates.viaStore(), c.viaStore);
        EXPECT_EQ(updates.url(), c.url);
        EXPECT_EQ(updates.immediate(), c.immediate);
        // No row changes "prompt" or "whats_new", so both are expected to come through whatever is
        // offered.
        EXPECT_EQ(updates.promptBuild(), 110);
        EXPECT_EQ(updates.whatsNew(), QStringList({"Calls", "Stories"}));
        if (c.viaStore) {
            EXPECT_EQ(updates.storeWebUrl(), QUrl("https://play.example/quillmar"));
        }
        // Compares order as well as content; an empty list proves the store wasn't asked.
        EXPECT_EQ(store.calls, c.calls);
    }
    // The installed build number, 100, goes along as the query.
    EXPECT_EQ(service.requests().last().path, "/v1/app/version?build=100");
}

// Follows open() down its chain: the store's own update, then the market link, then the web page.
// Each step is tried when the one before it fails.
TEST_F(PhoneUpdates, OpeningTriesTheStoreThenEachLinkInTurn)
{
    FakeUrlLauncher launcher;
    installedFrom(kPlay);
    service.on("GET", "/v1/app/version",
               FakeReply::json(QJsonObject{{"build", 120}, {"version", "2.2"}, {"play_url", "https://play.example/q"}}));

    // An immediate update the store starts: no link opens.
    store.check = QVariantMap{{"available", true}, {"code", 120}, {"immediate", true}};
    store.startAnswer = true;
    AppUpdates immediate(api);
    run(immediate.check());
    // With "immediate" set and "start" answering true, open() succeeds without touching the
    // launcher.
    EXPECT_TRUE(run(immediate.open()));
    EXPECT_TRUE(launcher.opened.isEmpty());

    // The store refuses: the market link, and the store's web page when that does not open.
    store.startAnswer = false;
    EXPECT_TRUE(run(immediate.open()));
    EXPECT_EQ(launcher.opened, QList<QUrl>({QUrl(kMarket)}));
    launcher.succeeds = false;
    // With the launcher failing as well, both links are tried and open() reports false.
    EXPECT_FALSE(run(immediate.open()));
    // The launcher's list runs on from the call before, so mid(1) skips that call's market link
    // and leaves the two of this one.
    EXPECT_EQ(launcher.opened.mid(1), QList<QUrl>({QUrl(kMarket), QUrl("https://play.example/q")}));
}

// The installed build 100 lies below the prompt build 110, so a check opens the popup. The test
// then takes it through a failed start, a successful one and closing, and checks again to see that
// it stays away.
TEST_F(PhoneUpdates, ThePopupOpensOncePerProcessForBuildsBelowThePromptAndSaysHowItWent)
{
    FakeUrlLauncher launcher;
    // With no installer and an "apk_url" in the record, the update is a download through the
    // launcher rather than the store.
    installedFrom("");
    service.on("GET", "/v1/app/version",
               FakeReply::json(QJsonObject{{"build", 120}, {"version", "2.2"}, {"apk_url", "https://quillmar.example/q.apk"},
                                           {"prompt", QJsonObject{{"build", 110}}}, {"whats_new", QJsonArray{"Calls"}}}));
    AppUpdates updates(api);

    // Declared after `updates`, so it is destroyed first, and the host inside it goes before the
    // AppUpdates it was given.
    QWidget root;
    root.resize(480, 800);
    auto *navigator = new ui::Navigator(&root);
    navigator->setGeometry(root.rect());
    auto *page = new QWidget;
    navigator->push(page);
    // Created before the check runs, so it is in place when the result arrives; it belongs to the
    // page and goes with it.
    auto *host = new updates::UpdatePopupHost(updates, page);
    root.show();
    run(updates.check());
    // Depth 1 is the page pushed above and depth 2 the popup's route on top of it.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }, 3s));
    EXPECT_TRUE(updates.popupDone());
    auto *popup = qobject_cast<updates::UpdatePopup *>(navigator->topRoute()->page()->findChild<updates::UpdatePopup *>());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->texts().contains("Update Quillmar"));
    EXPECT_TRUE(popup->texts().contains("Version 2.2 is ready. Your chats, settings and login stay as they are."));
    EXPECT_TRUE(popup->texts().contains("Calls"));
    EXPECT_TRUE(popup->texts().contains("Tap Update now. The new version downloads."));
    // A picture of the popup as it stands, light and dark.
    const auto pictures = [&](const QString &state) {
        QDir().mkpath(QUILLMAR_PHONE_SHOTS_DIR);
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            // Gives the change of theme time to finish before the picture is taken.
            QTest::qWait(450);
            const QString look = brightness == Brightness::Dark ? "dark" : "light";
            EXPECT_TRUE(root.grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR).filePath("update-popup-" + state + "-" + look + ".png")));
        }
        // Leaves the light theme on for the steps and tests that follow.
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    };
    QTest::qWait(400); // the popup's entrance
    pictures("offered");

    // A failed start says why and stays; a started one says how to finish.
    launcher.succeeds = false;
    // The start runs asynchronously, so its outcome is waited for rather than read straight after
    // the click.
    popup->updateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return popup->failed(); }, 3s));
    EXPECT_TRUE(popup->texts().contains("Couldn't start the download. Check your connection and try again."));
    // The card grows for the added line rather than squeezing its content.
    QWidget *card = popup->parentWidget();
    // True when the card is exactly as tall as its content needs at its present width, so it
    // catches both squeezed text and leftover gaps.
    const auto fits = [&] { return card->height() == card->heightForWidth(card->width()); };
    EXPECT_TRUE(waitUntil(fits, 1s)) << card->height() << " for " << card->heightForWidth(card->width());
    pictures("failed");
    launcher.succeeds = true;
    popup->updateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return popup->started(); }, 3s));
    // A start that works clears the earlier failure, so the two states don't show together.
    EXPECT_FALSE(popup->failed());
    EXPECT_TRUE(popup->texts().contains("Downloading Quillmar 2.2"));
    EXPECT_TRUE(popup->texts().contains("To finish"));
    // The steps for starting make way for the ones on finishing, rather than both being listed.
    EXPECT_FALSE(popup->texts().contains("Tap Update now. The new version downloads."));
    EXPECT_EQ(popup->updateButton()->label(), "Download again");
    EXPECT_EQ(popup->laterButton()->label(), "Done");
    EXPECT_TRUE(waitUntil(fits, 1s)) << "and shrinks for the shorter steps, leaving no gaps";
    pictures("started");
    // The button now labelled "Done" closes the popup, which brings the navigator back to the page
    // alone.
    popup->laterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }, 3s));

    // Another check, even of a newer build, opens no second popup in this process.
    run(updates.check(true));
    // Lets queued events run, so a popup put off to the event loop would have its chance to
    // appear.
    QCoreApplication::processEvents();
    // Checked along with the depth: no popup is waiting to open, and none is open already.
    EXPECT_FALSE(host->scheduled());
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
