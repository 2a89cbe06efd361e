// The account's server-side settings on the privacy and notification pages: the loader's failure
// text, retry and whole-record adoption; switches that move only with the service's answer and
// row taps that ask for the opposite of the stored value; the store's notification switches after
// every change; the device sound switches; the privacy choices as a table; the calls page's save
// failing when the service refused; the deletion link; and the blocked people page.

#include "settings/SettingsFixture.h"

#include "screens/settings/BlockedScreen.h"
#include "screens/settings/CallsPrivacyScreen.h"
#include "screens/settings/NotificationSettingsScreen.h"
#include "screens/settings/PrivacyScreen.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/SettingsLoader.h"
#include "state/StoreSettings.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/SettingsRow.h"

#include "support/FakeSoundOutput.h"
#include "support/FakeUrlLauncher.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

class AccountSettings : public SettingsTest {
protected:
    SettingsFrame *frameOf(QWidget *page) const { return page->findChild<SettingsFrame *>(); }
    static ui::Switch *switchOf(QWidget *page, const QString &key)
    {
        return waitPart<ui::Switch>(page, key + "-switch");
    }
    static QString subtitleOf(QWidget *page, const QString &key)
    {
        auto *row = waitPart<widgets::SettingsRow>(page, key);
        return row && row->subtitleText() ? row->subtitleText()->text() : QString();
    }
    StoreSettings::Switches shownSwitches(const UserSettings &settings) const
    {
        return {settings.notifyPrivate, settings.notifyGroups, settings.notifyChannels, settings.notifyPreview};
    }
};

TEST_F(AccountSettings, AnUnreachableServiceSaysSoAndTryAgainLoads)
{
    open();
    unreachable = true;
    auto *page = show(new NotificationSettingsScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return frameOf(page)->state() == "failed"; }, 5s));
    auto *failed = part(page, "settings-failed");
    ASSERT_NE(failed, nullptr);
    QStringList words;
    for (ui::Text *text : failed->findChildren<ui::Text *>())
        words << text->text();
    EXPECT_TRUE(words.contains("Can't reach the server. Check your internet.")) << words.join(" | ").toStdString();
    EXPECT_TRUE(words.contains(LoadFailed::kTitle));
    // The device switches are not there to change while the settings have not loaded.
    EXPECT_EQ(part(page, "in-chat-sounds"), nullptr);
    shoot("notifications-failed");
    unreachable = false;

    for (ui::Button *button : failed->findChildren<ui::Button *>())
        click(button);
    ASSERT_TRUE(waitUntil([&] { return frameOf(page)->state() == "cards"; }, 5s));
    EXPECT_TRUE(switchOf(page, "notify-private")->isChecked());
    EXPECT_FALSE(switchOf(page, "notify-groups")->isChecked());
    shoot("notifications");
}

TEST_F(AccountSettings, ASwitchMovesWithTheAnswerAndARowTapAsksForTheOppositeOfTheStoredValue)
{
    // The service holds its answers until the test lets them go.
    QList<FakeService::Answer> held;
    later("PATCH", "/v1/me/settings", [this, &held](const FakeRequest &request, FakeService::Answer answer) {
        const QJsonObject changes = request.json().toObject();
        held.append([this, changes, answer](FakeReply) {
            for (auto it = changes.begin(); it != changes.end(); ++it)
                record.insert(it.key(), it.value());
            // Meanwhile another device turned channel notifications off.
            record.insert("notify_channels", false);
            answer(FakeReply::json(record));
        });
    });
    open();
    auto *page = show(new NotificationSettingsScreen(services()));
    ui::Switch *groups = switchOf(page, "notify-groups");
    ASSERT_NE(groups, nullptr);
    click(groups);
    EXPECT_FALSE(switchOf(page, "notify-groups")->isChecked()) << "stays until the service answers";
    // A tap on the row a moment later still asks for the opposite of the stored value.
    click(waitPart(page, "notify-groups"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }, 3s));
    EXPECT_EQ(sent("/v1/me/settings"), QStringList({R"({"notify_groups":true})", R"({"notify_groups":true})"}));
    EXPECT_FALSE(switchOf(page, "notify-groups")->isChecked());

    held.takeFirst()(FakeReply());
    ASSERT_TRUE(waitUntil([&] { return switchOf(page, "notify-groups")->isChecked(); }, 3s));
    // The whole answer is adopted: a value changed elsewhere shows after an unrelated save.
    EXPECT_FALSE(switchOf(page, "notify-channels")->isChecked());
    held.takeFirst()(FakeReply());
    settle(200ms);
    EXPECT_EQ(StoreSettings(store()).switches(), shownSwitches(*page->loader().settings()));
}

TEST_F(AccountSettings, TheStoreTakesTheSwitchesShownAfterEveryChangeARefusedOneToo)
{
    open();
    auto *page = show(new NotificationSettingsScreen(services()));
    ASSERT_NE(switchOf(page, "notify-preview"), nullptr);
    // Before any change the store holds its own defaults (all on); the page shows groups off.
    click(switchOf(page, "notify-preview"));
    ASSERT_TRUE(waitUntil([&] { return !switchOf(page, "notify-preview")->isChecked(); }, 3s));
    EXPECT_EQ(StoreSettings(store()).switches(), shownSwitches(*page->loader().settings()));

    // A refused change leaves the switch and still hands the shown record to the store.
    record.insert("notify_groups", true); // what a reload would show; the page still shows off
    refusals << FakeReply::error(400, "bad_settings");
    StoreSettings(store()).noteNotifySettings(UserSettings::fromJson(record));
    click(switchOf(page, "notify-channels"));
    ASSERT_TRUE(waitNotice("Couldn't save (bad_settings)"));
    EXPECT_TRUE(switchOf(page, "notify-channels")->isChecked());
    EXPECT_EQ(StoreSettings(store()).switches(), shownSwitches(*page->loader().settings()));
    EXPECT_FALSE(StoreSettings(store()).switches().groups);
}

TEST_F(AccountSettings, ADeviceSwitchMovesAtOnceAndPlaysOnlyWhenTurnedOn)
{
    SoundOutputScope<> sounds;
    open();
    auto *page = show(new NotificationSettingsScreen(services()));
    ASSERT_NE(switchOf(page, "in-chat-sounds"), nullptr);
    click(switchOf(page, "in-chat-sounds"));
    EXPECT_FALSE(page->inChatSounds());
    settle(200ms);
    EXPECT_TRUE(sounds.fake->played.isEmpty()) << "turning off is silent";
    click(waitPart(page, "in-chat-sounds")); // the row: on again
    ASSERT_TRUE(waitUntil([&] { return sounds.fake->played == QStringList{"in"}; }, 3s));
    click(switchOf(page, "other-chat-sounds"));
    click(switchOf(page, "other-chat-sounds"));
    ASSERT_TRUE(waitUntil([&] { return sounds.fake->played == QStringList({"in", "other"}); }, 3s));
    EXPECT_TRUE(run(ChatSounds::inChat()));
    // Nothing of it went to the service.
    EXPECT_TRUE(sent("/v1/me/settings").isEmpty());
    // On the desktop the footer keeps only what holds here.
    bool footer = false;
    for (ui::Text *text : page->findChildren<ui::Text *>())
        footer = footer || text->text() == "Muted chats never make a sound.";
    EXPECT_TRUE(footer);
}

struct Pick {
    const char *row;
    const char *key;
    const char *stored;
    const char *subtitle;
    const char *selected; // the option selected when the dialog opens; "" none
    const char *chosen;   // the option then tapped
    bool sends;
};

TEST_F(AccountSettings, PrivacyChoicesReadTheirLabelsAndSendOnlyANewValue)
{
    const Pick picks[] = {
        {"privacy-last-seen", "last_seen_privacy", "nobody", "Nobody", "nobody", "contacts", true},
        {"privacy-phone", "phone_privacy", "contacts", "My contacts", "contacts", "contacts", false},
        {"privacy-groups", "groups_privacy", "nobody", "Everyone", "", "everyone", true},
        {"privacy-find", "phone_find", "contacts", "My contacts", "contacts", "everyone", true},
    };
    for (const Pick &pick : picks)
        record.insert(pick.key, pick.stored);
    record.remove("calls_privacy"); // read as "contacts"
    open();
    auto *page = show(new PrivacyScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return page->loader().settings().has_value(); }, 5s));
    EXPECT_EQ(subtitleOf(page, "privacy-calls"), "My contacts");
    shoot("privacy");
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.key);
        EXPECT_EQ(subtitleOf(page, pick.row), pick.subtitle);
        const qsizetype before = sent("/v1/me/settings").size();
        click(waitPart(page, pick.row));
        QWidget *dialog = shown("privacy-choice");
        ASSERT_NE(dialog, nullptr);
        settle(300ms);
        QStringList selected;
        for (OptionRow *option : dialog->findChildren<OptionRow *>())
            if (option->isSelected())
                selected << option->objectName();
        EXPECT_EQ(selected, pick.selected[0] ? QStringList{QString("choice-") + pick.selected} : QStringList());
        if (QString(pick.key) == "last_seen_privacy")
            shoot("privacy-choice");
        auto *option = part<OptionRow>(dialog, QString("choice-") + pick.chosen);
        ASSERT_NE(option, nullptr);
        option->click();
        settle(400ms);

        settle(300ms);
        const QStringList bodies = sent("/v1/me/settings").mid(before);
        EXPECT_EQ(bodies, pick.sends ? QStringList{QStringLiteral(R"({"%1":"%2"})").arg(pick.key, pick.chosen)}
                                     : QStringList());
    }
}

TEST_F(AccountSettings, ARefusedCallsChoiceComesBackOldWithOneNotice)
{
    open();
    auto *privacy = show(new PrivacyScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return privacy->loader().settings().has_value(); }, 5s));
    service.on("GET", "/v1/me/privacy/calls/exceptions",
               FakeReply::json(QJsonObject{{"allow", QJsonArray()}, {"deny", QJsonArray()}}));
    click(waitPart(privacy, "privacy-calls"));
    CallsPrivacyScreen *calls = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (calls = window->findChild<CallsPrivacyScreen *>()) && calls->isVisible(); }, 3s));
    settle(400ms);
    refusals << FakeReply::error(403, "not_allowed", QStringLiteral("Not now."));
    waitPart<OptionRow>(calls, "calls-nobody")->click();
    EXPECT_EQ(calls->who(), "nobody");
    EXPECT_TRUE(calls->saving());
    ASSERT_TRUE(waitUntil([&] { return !calls->saving(); }, 3s));
    EXPECT_EQ(calls->who(), "contacts") << "the service kept the old choice";
    EXPECT_EQ(notice(), "Not now.");
    EXPECT_EQ(privacy->loader().settings()->callsPrivacy, "contacts");
    // A taken choice stays and reaches the privacy page.
    waitPart<OptionRow>(calls, "calls-everyone")->click();
    ASSERT_TRUE(waitUntil([&] { return !calls->saving(); }, 3s));
    EXPECT_EQ(calls->who(), "everyone");
    EXPECT_EQ(privacy->loader().settings()->callsPrivacy, "everyone");
}

TEST_F(AccountSettings, TheDeletionPageOpensOnlyAsAWebAddressAndOnlyOnce)
{
    FakeUrlLauncher launcher;
    QList<FakeService::Answer> held;
    QString link = "https://quillmar.example/delete-account?t=1";
    later("POST", "/v1/me/deletion-link", [&](const FakeRequest &, FakeService::Answer answer) { held.append(answer); });
    open();
    auto *page = show(new PrivacyScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return page->loader().settings().has_value(); }, 5s));
    click(waitPart(page, "privacy-delete"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }, 3s));
    EXPECT_TRUE(page->deleting());
    // While the link loads the row is inert: even a press sent to it straight does nothing.
    QTest::mouseClick(waitPart(page, "privacy-delete"), Qt::LeftButton);
    settle(200ms);
    EXPECT_EQ(held.size(), 1);
    held.takeFirst()(FakeReply::json(QJsonObject{{"url", link}}));
    ASSERT_TRUE(waitUntil([&] { return !page->deleting(); }, 3s));
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(link)});

    // Any other kind of address never reaches the launcher.
    for (const QString &other : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)")}) {
        click(waitPart(page, "privacy-delete"));
        ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }, 3s));
        held.takeFirst()(FakeReply::json(QJsonObject{{"url", other}}));
        ASSERT_TRUE(waitUntil([&] { return !page->deleting(); }, 3s));
        EXPECT_EQ(notice(), "No browser found. Open " + webDomain() + "/delete-account");
    }
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(AccountSettings, BlockedPeopleUnblockOneByOneAndThePrivacyCountFollows)
{
    blocked = QJsonArray{userJson(201, "Dan Ray", "danray"), userJson(202, "Eve")};
    service.on("DELETE", "/v1/users/201/block", [this](const FakeRequest &) {
        blocked.removeAt(0);
        return FakeReply::json(QJsonObject{});
    });
    service.on("DELETE", "/v1/users/202/block", FakeReply::error(500, "oops"));
    open();
    auto *privacy = show(new PrivacyScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return privacy->blockedCount() == 2; }, 5s));
    EXPECT_EQ(subtitleOf(privacy, "privacy-blocked"), "2");
    click(waitPart(privacy, "privacy-blocked"));
    BlockedScreen *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<BlockedScreen *>()) && page->blocked(); }, 3s));
    settle(400ms);
    EXPECT_EQ(page->blocked()->size(), 2);
    shoot("blocked");
    click(waitPart(page, "unblock-202")); // refused: the list stays, not reloaded
    settle(300ms);
    EXPECT_EQ(page->blocked()->size(), 2);
    EXPECT_EQ(service.requestsTo("/v1/me/blocked").size(), 2); // the count and this page's load
    click(waitPart(page, "unblock-201"));
    ASSERT_TRUE(waitUntil([&] { return page->blocked()->size() == 1; }, 3s));
    blocked = QJsonArray();
    run(page->load());
    ASSERT_NE(waitPart(page, "blocked-empty"), nullptr);
    EXPECT_EQ(waitPart<ui::Text>(page, "blocked-empty")->text(), "You haven't blocked anyone");
    // Back on the privacy page the count is read again.
    ui::Navigator::of(page)->routeOf(page)->pop();
    ASSERT_TRUE(waitUntil([&] { return privacy->blockedCount() == 0; }, 3s));
    EXPECT_EQ(subtitleOf(privacy, "privacy-blocked"), "None");
}

} // namespace
