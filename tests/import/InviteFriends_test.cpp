// Invite progress (the record, the block's texts, star and bar, with a next-star count that is
// null or 0), the invite screen on the desktop against the fake service, and the contacts sync
// prompt's desktop path.
#include "api/ApiClient.h"
#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "screens/contacts/InviteProgress.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/ContactsPrompt.h"

#include "support/FakeService.h"
#include "support/FakeShareLayer.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

TEST(InviteProgress, ReadsTheRecordAndShowsTheStarTheLinesAndTheBar)
{
    // A missing next_at reads the same as null, but 0 is kept as a 0. The view is what treats 0 as
    // the top level, in a case further down.
    const struct {
        const char *json;
        std::optional<qint64> nextAt;
    } records[] = {
        {R"({"joined": 2, "next_at": null})", std::nullopt},
        {R"({"joined": 2})", std::nullopt},
        {R"({"joined": 2, "next_at": 3})", 3},
        {R"({"joined": 2, "next_at": 0})", 0},
    };
    for (const auto &r : records)
        EXPECT_EQ(FriendInvites::fromJson(QJsonDocument::fromJson(r.json).object()).nextAt, r.nextAt) << r.json;

    const QColor bronze(0xB8, 0x73, 0x33), silver(0x8E, 0x9A, 0xA6), gold(0xF2, 0xA9, 0x00);
    // Fills in just the fields the view's texts, star and bar are worked out from; the others keep
    // their defaults.
    const auto invites = [](qint64 joined, qint64 level, std::optional<qint64> nextAt, std::optional<QString> star) {
        FriendInvites out;
        out.joined = joined;
        out.level = level;
        out.nextAt = nextAt;
        out.nextStarName = star;
        return out;
    };
    // The bar is joined divided by the next count, in the colour of the star being earned: 4 of 10
    // fills 0.4 in silver, 1 of 3 fills a third in bronze. With 15 of 10 the bar stops at 1.0 and
    // the text at "0 more". Without a next star there is no bar at all, which `bar` expresses as
    // an empty optional. An unearned star is an outline at 0.9 opacity.
    const struct {
        const char *name;
        FriendInvites p;
        QString title, line;
        bool filled;
        QColor star;
        double opacity;
        std::optional<double> bar;
        QColor barColour;
    } cases[] = {
        {"nobody yet", invites(0, 0, 3, std::nullopt), "No friends have joined yet",
         "Invite 3 friends to earn a Bronze star on your profile", false, bronze, 0.9, 0.0, bronze},
        {"on the way to silver", invites(4, 1, 10, QString("Silver star")), "4 friends have joined",
         "6 more for a Silver star on your profile", true, bronze, 1.0, 0.4, silver},
        {"one friend, no star name", invites(1, 0, 3, std::nullopt), "1 friend has joined",
         "2 more for a star on your profile", false, bronze, 0.9, 1.0 / 3, bronze},
        {"the top level", invites(12, 3, std::nullopt, std::nullopt), "12 friends have joined",
         "You have the Gold star on your profile", true, gold, 1.0, std::nullopt, gold},
        {"a next-star count of 0 is the top level too", invites(5, 3, 0, QString("x")), "5 friends have joined",
         "You have the Gold star on your profile", true, gold, 1.0, std::nullopt, gold},
        {"more joined than needed", invites(15, 2, 10, QString("Gold star")), "15 friends have joined",
         "0 more for a Gold star on your profile", true, silver, 1.0, 1.0, gold},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const InviteProgressView view = InviteProgressView::of(c.p);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.line, c.line);
        EXPECT_EQ(view.filledStar, c.filled);
        // Compared through rgb(), which leaves transparency out; the star's opacity is a value of
        // its own, checked on the next line.
        EXPECT_EQ(view.starColor.rgb(), c.star.rgb());
        EXPECT_DOUBLE_EQ(view.starOpacity, c.opacity);
        // Fatal on a mismatch, because the comparison below reads both optionals and needs them to
        // be filled together.
        ASSERT_EQ(view.barFill.has_value(), c.bar.has_value());
        if (c.bar) {
            EXPECT_DOUBLE_EQ(*view.barFill, *c.bar);
        }
        EXPECT_EQ(view.barColor.rgb(), c.barColour.rgb());
    }
}

// A smaller setup than the import one: a logged-in service tree and a navigator, with no store
// started and no chats. Each test registers its answer for the invites before it pushes the
// screen.
class InviteScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        tree = std::make_unique<TestTree>(folder.path(), [](const QString &slot) -> Auth & { return DesktopAuth::forSlot(slot); });
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        navigator.resize(420, 760);
        // An empty first page for the invite screen to open over; the sync prompt test uses it as
        // the page that asks.
        navigator.push(new QWidget);
        navigator.show();
    }
    void TearDown() override
    {
        navigator.hide();
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
    }

    FakeService service;
    QTemporaryDir folder;
    std::unique_ptr<TestTree> tree;
    // Declared after the tree, so it is destroyed before it: the pages it holds go while their
    // services still exist.
    ui::Navigator navigator;
};

TEST_F(InviteScreen, TheDesktopShowsTheProgressTheShareRowAndTheNote)
{
    // One friend of the three needed gives "2 more for a Bronze star". The friend's full name is
    // Kai Lee, and the screen is expected to show just "Kai".
    const QJsonObject answer{{"code", "abc123"}, {"joined", 1}, {"level", 0}, {"next_at", 3}, {"next_name", "Bronze star"},
                             {"people", QJsonArray{QJsonObject{{"id", 5}, {"name", "Kai Lee"}}}}};
    service.on("GET", "/v1/friends/invites", FakeReply::json(answer));
    // Receives what would go to the system's share sheet. It has to exist before the row is
    // pressed, and it keeps the shared texts for the checks below.
    FakeShareLayer shares;
    auto *screen = new InviteFriendsScreen(*tree->services);
    navigator.push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->progress().has_value(); }));
    const QStringList shown = screen->shownTexts();
    for (const char *text : {"1 friend has joined", "2 more for a Bronze star on your profile", "Kai",
                                "Share your invite link", "Send it on any app",
                                "On your phone, Quillmar can also show which of your contacts to invite."})
        EXPECT_TRUE(shown.contains(text)) << text << "\n" << shown.join(" | ").toStdString();

    // A press while the page still glides in goes to the glide, not to the row.
    ASSERT_TRUE(waitUntil([&] { return !navigator.isTransitioning(); }));
    QTest::mouseClick(screen->findChild<ui::ListRow *>(), Qt::LeftButton);
    ASSERT_EQ(shares.shared.size(), 1);
    // Checks the end alone, so the wording in front of the link may change while the link with the
    // user's code must close the text.
    EXPECT_TRUE(shares.shared.front().endsWith(Links::friendInvite("abc123"))) << shares.shared.front().toStdString();

    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(300);
        QDir().mkpath(QUILLMAR_IMPORT_SHOTS);
        navigator.grab().save(QStringLiteral(QUILLMAR_IMPORT_SHOTS "/invites-") +
                              (brightness == Brightness::Dark ? "dark" : "light") + ".png");
    }
    // The theme belongs to the whole process and would otherwise stay dark for later tests.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST_F(InviteScreen, AProgressThatFailsToLoadLeavesItsBlockOut)
{
    service.on("GET", "/v1/friends/invites", FakeReply::error(500, "oops"));
    auto *screen = new InviteFriendsScreen(*tree->services);
    navigator.push(screen);
    ASSERT_TRUE(service.waitForRequests(1));
    // A failed load leaves progress() as empty as it was before, so there is no change to wait
    // for. The pause gives the error time to arrive and be handled.
    QTest::qWait(100);
    EXPECT_FALSE(screen->progress());
    // This is the title for zero friends. Seeing it would mean that a failed load was shown as a
    // real count of 0.
    EXPECT_FALSE(screen->shownTexts().contains("No friends have joined yet"));
    EXPECT_TRUE(screen->shownTexts().contains("Share your invite link"));
}

// On the desktop the address book can never be read: "Allow" leads to the desktop's refusal,
// which offers "Cancel" alone; sync is never switched on.
TEST_F(InviteScreen, TheSyncPromptOnTheDesktopEndsWithTheRefusal)
{
    // The open question: the alert whose route is still active (one that was answered may still
    // be fading out).
    const auto routeOf = [&](QWidget *w) {
        ui::Route *route = nullptr;
        // Climbs from a widget to the route that shows it. A null widget gives a null route, so
        // passing on a question that isn't there ends in the check inside `answer`.
        for (; w && !route; w = w->parentWidget())
            route = navigator.routeOf(w);
        return route;
    };
    const auto question = [&]() -> ui::AlertContent * {
        for (ui::AlertContent *alert : navigator.findChildren<ui::AlertContent *>())
            if (ui::Route *route = routeOf(alert); route && route->isActive())
                return alert;
        return nullptr;
    };
    // Closes the open question with a value, as its buttons would. The ASSERT leaves just this
    // lambda when it fails, not the test.
    const auto answer = [&](const QVariant &value) {
        ui::Route *route = routeOf(question());
        ASSERT_TRUE(route);
        route->pop(value);
    };
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "Allow" : "Not now");
        int asked = 0, enabled = 0;
        ContactsAccess access = ContactsAccess::desktop();
        // Counts how often permission is asked about, and says it isn't granted. The counters are
        // locals of this loop pass held by reference, so the prompt has to finish before the pass
        // ends; the wait for `result` sees to that.
        access.hasPermission = [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        };
        access.enable = [&enabled]() -> QCoro::Task<> {
            ++enabled;
            co_return;
        };
        QWidget *page = navigator.topRoute()->page();
        std::optional<bool> result;
        // The coroutine's lambda captures nothing and takes what it needs as parameters.
        // Parameters are copied into the coroutine and last as long as it does, while captures
        // would live in the temporary lambda, which is gone once this statement ends and the
        // prompt is still open.
        startDetached(
            [](QWidget *from, ContactsAccess steps, std::optional<bool> *out) -> QCoro::Task<> {
                *out = co_await askToSyncContacts(from, std::move(steps));
            }(page, access, &result),
            "prompt");
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        EXPECT_EQ(question()->alert().title, QStringLiteral("Find friends from your contacts"));
        answer(allow);
        if (allow) {
            // Waits for the second title, not just for a question, since the first one may still
            // be the one found right after the answer.
            ASSERT_TRUE(waitUntil([&] {
                return question() && question()->alert().title == QStringLiteral("Contacts permission is off");
            }));
            EXPECT_EQ(question()->alert().message, QStringLiteral("Quillmar can't read contacts on this computer."));
            ASSERT_EQ(question()->alert().actions.size(), 1u);
            EXPECT_EQ(question()->alert().actions[0].label, QStringLiteral("Cancel"));
            answer(false);
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
        // "Not now" ends the prompt before permission is looked at; "Allow" asks exactly once. In
        // both passes sync stays off and the result is false.
        EXPECT_EQ(asked, allow ? 1 : 0);
        EXPECT_EQ(enabled, 0);
        // Lets the closed questions fade out before the next pass opens its own.
        QTest::qWait(300);
    }
}

} // namespace
