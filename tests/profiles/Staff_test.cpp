// The staff console against the fake service: the overview's counters and failures, the report
// rows and page over a table of reports, the actions with their notes, evidence pictures (only
// safe ids, signed), tabs that load again when they come back, and banning from the user search.
#include "people/PeopleFixture.h"
#include "support/Press.h"

#include "screens/staff/ModerationScreen.h"
#include "screens/staff/ReportScreens.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Progress.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/Opening.h"

#include <QBuffer>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Builds the JSON of one report as the service would send it: reason spam, status open and a fixed
// creation time. Keys in `more` win over these defaults, so passing {"reason", "scam_ring"} gives
// a report with that reason and still open.
QJsonObject reportJson(qint64 id, const QString &type, const QJsonObject &more = {})
{
    QJsonObject report{{"id", id},         {"target_type", type}, {"reason", "spam"},
                       {"status", "open"}, {"created_at", "2026-01-02T10:00:00Z"}};
    return withKeys(report, more);
}

// Both handlers read `stats` and `reports` when a request arrives, not when they are registered. A
// test can therefore change either member between two loads and the next request gets the new
// answer.
class StaffTest : public PeopleTest {
protected:
    void SetUp() override
    {
        PeopleTest::SetUp();
        // Returns the whole FakeReply, so a test can put an error here as well as a set of
        // counters.
        service.on("GET", "/v1/admin/stats", [this](const FakeRequest &) { return stats; });
        // The query is ignored: whatever status the list filters by, it gets the full array. That
        // is how a handled report can show up among rows asked for with status=open.
        service.on("GET", "/v1/admin/reports", [this](const FakeRequest &) { return FakeReply::json(reports); });
    }
    // Opens the console over the shell and returns once it is the shown screen. The tests call
    // openWithContacts first, because the tree's services and the shell are used here.
    ModerationScreen *openConsole()
    {
        auto *screen = new ModerationScreen(*tree->services);
        openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<ModerationScreen>() == screen; }, 3s));
        return screen;
    }
    // Gives the current tab's view as the type the caller expects, or null when another tab is
    // showing. Ask again after each showTab; callers assert the result before they lean on it.
    template<typename View>
    View *viewOf(ModerationScreen *screen)
    {
        return qobject_cast<View *>(screen->view());
    }
    static void click(QWidget *widget)
    {
        clickAsUser(widget);
    }
    // Types `note` into the prompt on top and confirms it.
    void confirmNote(QWidget *from, const QString &note)
    {
        // The prompt is looked up on the root navigator, not on the one that holds the page.
        ui::Navigator *navigator = ui::Navigator::rootOf(from);
        ASSERT_TRUE(waitUntil([&] { return navigator->topRoute() && navigator->topRoute()->isPopup(); }, 3s));
        // Lets the prompt finish coming in before it is closed.
        settle(200ms);
        // The note becomes the result of the popup's route, as if confirmed; no key presses are
        // sent to the text field. It is passed on untrimmed, so trimming is left to the code under
        // test.
        navigator->topRoute()->pop(QVariant(note));
    }

    FakeReply stats = FakeReply::json(QJsonObject{{"users", 10}});
    QJsonArray reports;
};

} // namespace

TEST_F(StaffTest, TheOverviewShowsItsCountersOrWhy)
{
    openWithContacts();
    // `error` and `ring` together name three outcomes: a text means the load failed, a ring
    // without a text means the answer could not be used and the view still waits, and neither
    // means the counters are up. The last three fields count only in the third outcome.
    struct Case {
        const char *what;
        FakeReply answer;
        std::optional<QString> error;      // LoadFailed with this text
        bool ring;                         // the progress ring stays
        qint64 openReports, bots;
        bool alarm;
    };
    // The 403 shows a fixed sentence instead of the service's "Staff only", while the 500 shows
    // the service's own text. The counter "many" is not an integer and yields no error, only the
    // ring. A missing bots key reads as 0.
    const QList<Case> cases{
        {"not staff", FakeReply::error(403, "staff_only", QStringLiteral("Staff only")), "This account is not a moderator.", false, 0, 0, false},
        {"a detail text", FakeReply::error(500, "internal", QStringLiteral("Try later")), "Try later", false, 0, 0, false},
        {"a counter that is no integer", FakeReply::json(QJsonObject{{"users", "many"}}), std::nullopt, true, 0, 0, false},
        {"no open reports, no bots key", FakeReply::json(QJsonObject{{"users", 10}, {"open_reports", 0}}), std::nullopt, false, 0, 0, false},
        {"three open reports", FakeReply::json(QJsonObject{{"open_reports", 3}, {"bots", 4}, {"extra", 9}}), std::nullopt, false, 3, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the console opens, since opening it sends the request.
        stats = c.answer;
        ModerationScreen *screen = openConsole();
        StaffOverview *overview = viewOf<StaffOverview>(screen);
        ASSERT_TRUE(overview);
        ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/admin/stats").isEmpty(); }, 3s));
        // The request is recorded before its answer has been handled, so the view gets time to
        // show the outcome. This matters most for the ring case, where nothing changes that could
        // be waited for.
        settle(300ms);
        EXPECT_EQ(overview->error(), c.error);
        EXPECT_EQ(overview->findChild<ui::Progress *>("overview-loading") != nullptr, c.ring);
        if (!c.error && !c.ring) {
            // Each counter is a widget named by its key, with the number in a child named "count".
            // The name is needed twice over, as all counters have a child of that same name.
            auto countOf = [&](const char *name) {
                return overview->findChild<QWidget *>(QStringLiteral("counter-") + name)->findChild<ui::Text *>("count");
            };
            // The number of counters is fixed: an answer with two keys still shows nine, and the
            // unknown key "extra" adds none.
            EXPECT_EQ(overview->findChildren<QWidget *>(QRegularExpression("^counter-")).size(), 9);
            EXPECT_EQ(countOf("open_reports")->text(), QString::number(c.openReports));
            EXPECT_EQ(countOf("bots")->text(), QString::number(c.bots));
            // Compares two truths: the number wears the theme's error colour exactly when an alarm
            // is expected. With 3 open reports it must, with 0 it must not.
            EXPECT_EQ(countOf("open_reports")->color() == ui::schemeOf(overview).error, c.alarm);
        }
        // Forgets the requests of this round. Otherwise the wait for a stats request in the next
        // round would be met at once by the old one.
        service.clearRequests();
        if (ui::Navigator *navigator = ui::Navigator::of(screen))
            navigator->routeOf(screen)->pop();
        settle(300ms);
    }

    // A failed first load, then "Try again": the ring, then the counters.
    stats = FakeReply::error(500, "internal");
    ModerationScreen *screen = openConsole();
    StaffOverview *overview = viewOf<StaffOverview>(screen);
    ASSERT_TRUE(waitUntil([&] { return overview->error().has_value(); }, 3s));
    // The answer is swapped only after the failure has been seen, so the first load is sure to get
    // the error and the retry the counters.
    stats = FakeReply::json(QJsonObject{{"users", 12}});
    overview->retry();
    // Checked without waiting: the ring has to be there by the time retry() returns. A later check
    // could miss it, since the answer takes it away.
    EXPECT_TRUE(overview->findChild<ui::Progress *>("overview-loading"));
    ASSERT_TRUE(waitUntil([&] { return overview->stats().has_value(); }, 3s));
}

TEST_F(StaffTest, ReportRowsAndPagesSayWhatTheReportIs)
{
    // What one report should look like in three places: the row's title, the lines under it and
    // the action buttons. `flagged` stands for the badge that takes the place of the time.
    struct Case {
        const char *what;
        QJsonObject report;
        QString title;
        QStringList lines;
        bool flagged;
        QStringList actions;
    };
    const QJsonObject bob{{"id", 104}, {"name", "Bob Stone"}, {"username", "bob"}};
    // Three reports flag the open message, but not the handled one with the same count. A known
    // reason gets a readable name while "scam_ring" is shown as it came. A missing title falls
    // back to "Chat", a missing user to "Someone". Banning is not offered for a banned user, nor
    // suspending for a suspended chat; the user report leaves out suspend_chat although it carries
    // a chat id. A handled report offers nothing.
    const QList<Case> cases{
        {"a voice message, 3 reports on it", reportJson(1, "message", {{"target_user_id", 104}, {"target_user", bob}, {"target_chat_id", 2},
                                                                           {"target_chat_title", "Family"}, {"reports_on_target", 3},
                                                                           {"evidence", QJsonObject{{"media_kind", "voice"}, {"media_id", "v1"}}}}),
         "Spam or scam · Bob Stone", {"🎤 Voice message"}, true, {"dismiss", "delete_message", "ban_user", "suspend_chat"}},
        {"a banned user with a chat id", reportJson(2, "user", {{"target_user_id", 104}, {"target_user", bob}, {"target_user_banned", true},
                                                                 {"target_chat_id", 3}, {"target_chat_title", "Bob"}, {"comment", "Rude"}}),
         "Spam or scam · Bob Stone", {"\"Rude\""}, false, {"dismiss"}},
        {"a suspended chat", reportJson(3, "chat", {{"target_chat_id", 6}, {"target_chat_title", "Deals"}, {"target_chat_suspended", true},
                                                     {"reason", "scam_ring"}}),
         "scam_ring · Deals", {}, false, {"dismiss"}},
        {"a chat without a title", reportJson(4, "chat", {{"target_chat_id", 6}}), "Spam or scam · Chat", {}, false, {"dismiss"}},
        {"handled, 3 reports", reportJson(5, "message", {{"status", "resolved"}, {"action", "dismiss"}, {"reports_on_target", 3},
                                                          {"evidence", QJsonObject{{"text", "Buy now"}}}}),
         "Spam or scam · Someone", {"Buy now", "Action: dismiss"}, false, {}},
    };
    // Filled before the reports tab is opened, because its first load takes the array as it is
    // then.
    for (const Case &c : cases)
        reports.append(c.report);
    openWithContacts();
    ModerationScreen *screen = openConsole();
    screen->showTab(1);
    // Taken after showTab(1): before that the console's view is the overview and the cast would
    // give null.
    StaffReportList *list = viewOf<StaffReportList>(screen);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->reports().has_value(); }, 3s));
    // The list asks for open reports unless told otherwise.
    EXPECT_TRUE(service.requestsTo("/v1/admin/reports").last().path.endsWith("status=open"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same JSON the service sent is parsed again here, so the title, line and action
        // functions are tested on their own, and the widget row is then found by the report's id.
        const AdminReport report = AdminReport::fromJson(c.report);
        EXPECT_EQ(reportRowTitle(report), c.title);
        EXPECT_EQ(reportRowLines(report), c.lines);
        EXPECT_EQ(reportActions(report), c.actions);
        auto *row = list->findChild<ui::ListRow *>(QStringLiteral("report-") + QString::number(report.id));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->findChild<QWidget *>("report-flag") != nullptr, c.flagged);
        // The trailing text and the flag exclude each other. For report 1, with the flag, the
        // trailing text is empty; for report 2, without it, the time must be there.
        EXPECT_EQ(row->content().trailing.isEmpty(), c.flagged) << "the time unless flagged";
    }
    // A row of two lines shows both: it stands taller than a row of one.
    EXPECT_GT(list->findChild<ui::ListRow *>("report-5")->sizeHint().height(),
              list->findChild<ui::ListRow *>("report-2")->sizeHint().height() + 10);
    // The page of the first: the count after the time, the user, the chat, the evidence.
    // The first row's badge opens it as the row does.
    click(list->findChild<QWidget *>("report-badge"));
    ReportDetailScreen *page = nullptr;
    // The click creates the page, so the test holds no pointer to it and searches the window until
    // it appears. The lambda stores what it finds in `page` for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<ReportDetailScreen *>()) != nullptr; }, 3s));
    EXPECT_TRUE(page->findChild<ui::Text *>("report-by")->text().endsWith(" · 3 open reports on this"));
    EXPECT_EQ(page->findChild<ui::ListRow *>("report-user")->content().subtitle, "@bob · id 104");
    EXPECT_TRUE(page->findChild<widgets::Avatar *>("report-user-avatar")) << "the person's own avatar leads the row";
    // The buttons are named "report-" plus the action's code, the same codes that reportActions
    // gives for the first case.
    for (const char *action : {"report-dismiss", "report-delete_message", "report-ban_user", "report-suspend_chat"})
        EXPECT_TRUE(page->findChild<QWidget *>(action)) << action;
}

// Runs the same open report through each action on a fresh page: start the action, confirm its
// note, then compare what was sent with what the page shows. A refused action comes last.
TEST_F(StaffTest, EachActionSendsItsCodeAndNote)
{
    QList<QJsonObject> sent;
    // Keeps each body for the checks below and answers with the report as resolved, repeating the
    // action and note it was sent.
    service.on("POST", "/v1/admin/reports/1/resolve", [&sent](const FakeRequest &request) {
        sent << request.json().toObject();
        return FakeReply::json(reportJson(1, "message", {{"status", "resolved"}, {"action", request.json().toObject().value("action")},
                                                         {"note", request.json().toObject().value("note")}}));
    });
    openWithContacts();
    // Offers all that the four actions need: a user to ban and a chat with a title to suspend. Its
    // status stays at the default, open.
    const QJsonObject open = reportJson(1, "message", {{"target_user_id", 104}, {"target_chat_id", 2}, {"target_chat_title", "Family"},
                                                        {"target_user", QJsonObject{{"id", 104}, {"name", "Bob"}}}});
    // The first element spells out std::pair so that the list's type can be deduced; the others
    // can then be plain braces. The empty note and the padded one are the edge cases.
    for (const auto &[action, note] : {std::pair{"dismiss", ""}, {"delete_message", "  gone  "}, {"ban_user", "repeat"},
                                       {"suspend_chat", "ring"}}) {
        SCOPED_TRACE(action);
        auto *page = new ReportDetailScreen(*tree->services, AdminReport::fromJson(open));
        openCompact(shell(), page);
        ASSERT_TRUE(waitUntil([&] { return shownScreen<ReportDetailScreen>() == page; }, 3s));
        // Started without waiting, because act() goes on only once its prompt is answered, and
        // that is done by the next line. Waiting for it here would never end.
        startDetached(page->act(action), "test.act");
        confirmNote(page, note);
        ASSERT_TRUE(waitUntil([&] { return page->report().status == "resolved"; }, 3s));
        // The note travels trimmed: "  gone  " is sent as "gone". An empty one is still sent, as
        // an empty string, and the key is not left out.
        EXPECT_EQ(sent.last(), (QJsonObject{{"action", action}, {"note", QString(note).trimmed()}}));
        const QString handled = page->findChild<ui::Text *>("report-handled")->text();
        // The dash comes only with a note: "Handled: delete_message — gone", but just "Handled:
        // dismiss".
        EXPECT_EQ(handled, QString("Handled: ") + action + (QString(note).trimmed().isEmpty() ? "" : " — " + QString(note).trimmed()));
        // A handled report has no row of buttons left, so it cannot be acted on twice from this
        // page.
        EXPECT_FALSE(page->findChild<QWidget *>("report-actions"));
        EXPECT_TRUE(waitUntil([&] { return noticeText() == "Done"; }, 2s));
        if (ui::Navigator *navigator = ui::Navigator::of(page))
            navigator->routeOf(page)->pop();
        // Lets the closed page leave before the next one is opened.
        settle(300ms);
    }
    // A refusal: its text, and the buttons come back.
    service.on("POST", "/v1/admin/reports/1/resolve", FakeReply::error(409, "already_handled"));
    auto *page = new ReportDetailScreen(*tree->services, AdminReport::fromJson(open));
    openCompact(shell(), page);
    ASSERT_TRUE(waitUntil([&] { return shownScreen<ReportDetailScreen>() == page; }, 3s));
    // The reply registered above now answers this path. It has no text of its own, so the notice
    // falls back to the error's code.
    startDetached(page->act("dismiss"), "test.act");
    confirmNote(page, "");
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "already_handled"; }, 3s));
    // Both must hold after a refusal: a page that stayed busy, or kept its buttons hidden, would
    // leave no way to try again.
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->findChild<QWidget *>("report-actions"));
}

// One usable media id and two that would change the request's path if joined to it: "../x" climbs
// out of the media folder and "a/b" adds a segment. The first must be fetched with the session's
// token, the others must cause no request.
TEST_F(StaffTest, EvidencePicturesAreSignedAndOnlySafeIdsAsked)
{
    // A real picture encoded in memory, so that the reply holds bytes an image reader can decode.
    QImage face(40, 40, QImage::Format_RGB32);
    face.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, as a buffer has no file name to take it from.
    face.save(&buffer, "PNG");
    service.on("GET", "/v1/media/good-1", FakeReply::raw(200, png, "image/png"));
    realMedia = true;
    openWithContacts();
    // The ids sit in both places evidence can hold them: one on the evidence itself and two in its
    // recent messages. All are marked as photos, so only the id differs.
    const QJsonObject evidence{{"media_id", "good-1"}, {"media_kind", "photo"},
                               {"recent_messages", QJsonArray{QJsonObject{{"media_id", "../x"}, {"media_kind", "photo"}},
                                                              QJsonObject{{"media_id", "a/b"}, {"media_kind", "photo"}}}}};
    auto *page = new ReportDetailScreen(*tree->services, AdminReport::fromJson(reportJson(9, "message", {{"evidence", evidence}})));
    openCompact(shell(), page);
    ASSERT_TRUE(waitUntil([&] { return shownScreen<ReportDetailScreen>() == page; }, 3s));
    const QList<StaffImage *> images = page->findChildren<StaffImage *>();
    // A refused id still gets its picture widget, which is why three are expected. The checks by
    // index rely on their order: the evidence first, then the recent messages.
    ASSERT_EQ(images.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/media/good-1").isEmpty(); }, 3s));
    const FakeRequest asked = service.requestsTo("/v1/media/good-1").first();
    // The page asks for the preview variant, not for the full picture.
    EXPECT_TRUE(asked.path.endsWith("?variant=preview"));
    bool signedWithToken = false;
    // Header names are compared in lower case, since HTTP does not tell their cases apart.
    for (const auto &[name, value] : asked.headers)
        signedWithToken |= name.toLower() == "authorization" && value.startsWith("Bearer ");
    EXPECT_TRUE(signedWithToken);
    // Gives a wrong request time to go out; without the pause the loop below could pass merely by
    // being early.
    settle(500ms);
    // Looks through all recorded requests, for the ids as written and in percent-encoded form,
    // since either would reach the service.
    for (const FakeRequest &request : service.requests())
        EXPECT_FALSE(request.path.contains("/v1/media/..") || request.path.contains("a/b") || request.path.contains("a%2Fb")
                     || request.path.contains("%2E%2E"))
            << request.path.toStdString();
    // No address was built for these ids, so there is nothing that could be loaded later either.
    EXPECT_FALSE(images[1]->address());
    EXPECT_FALSE(images[2]->address());
    EXPECT_TRUE(images[1]->unavailable());
}

// Counts the stats requests to show that a tab loads anew when it returns, then follows a search,
// a ban and an unban. The fake service remembers the ban, so each refresh shows what the press
// before it did.
TEST_F(StaffTest, ATabBackInViewLoadsAgainAndBanningSearchesTheFieldAsItIsThen)
{
    QList<QJsonObject> bans;
    QStringList searches;
    bool banned = false;
    service.on("GET", "/v1/admin/users", [&](const FakeRequest &request) {
        // Records the text decoded, as the user would have typed it. The answer is the same
        // account for every search, so "bob" and "stone" are told apart only by this list.
        searches << QUrlQuery(QUrl(request.path).query()).queryItemValue("q", QUrl::FullyDecoded);
        return FakeReply::json(QJsonArray{QJsonObject{{"user", QJsonObject{{"id", 104}, {"name", "Bob Stone"}, {"username", "bob"}}},
                                                      {"email", "bob@example.org"}, {"banned", banned}, {"deleted", true},
                                                      {"reports_against", 2}, {"created_at", "2026-01-01T00:00:00Z"}}});
    });
    service.on("POST", "/v1/admin/users/104/ban", [&](const FakeRequest &request) {
        bans << request.json().toObject();
        // Kept for the next search, whose answer carries it; this is what turns the button from
        // "Ban" into "Unban".
        banned = request.json().toObject().value("banned").toBool();
        return FakeReply::json(QJsonObject{});
    });
    openWithContacts();
    ModerationScreen *screen = openConsole();
    // The first load must have been sent before the tabs change, or the count of two below would
    // not prove a second one.
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/admin/stats").size() == 1; }, 3s));
    screen->showTab(3);
    // Away and back: the return to the overview is what sends the second request.
    screen->showTab(0);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/admin/stats").size() == 2; }, 3s)) << "loaded again";

    screen->showTab(3);
    StaffUsers *users = viewOf<StaffUsers>(screen);
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->field()->text().isEmpty()) << "a fresh search";
    users->field()->setText("   ");
    click(users->findChild<QWidget *>("staff-search-go"));
    // Nothing is expected to happen, so there is no condition to wait for; the pause leaves room
    // for a wrong search to arrive.
    settle();
    EXPECT_TRUE(searches.isEmpty()) << "blanks send nothing";
    users->field()->setText(" bob ");
    click(users->findChild<QWidget *>("staff-search-go"));
    // Waits for the end of the search as well as for the result, so that the row is there to be
    // checked.
    ASSERT_TRUE(waitUntil([&] { return users->results().size() == 1 && !users->searching(); }, 3s));
    // " bob " is sent as "bob", and it is the only entry, so the blank search was not sent late
    // either.
    EXPECT_EQ(searches, QStringList{"bob"});
    auto *row = users->findChild<ui::ListRow *>("account-104");
    // The subtitle joins id, name, address, the reports against the account and its deleted state.
    EXPECT_EQ(row->content().subtitle, "id 104 · @bob · bob@example.org · 2 reports · deleted");
    EXPECT_EQ(row->findChild<ui::Button *>("account-ban")->label(), "Ban");

    // The field changed before the press: the refresh searches what it holds now.
    users->field()->setText("stone");
    click(row->findChild<QWidget *>("account-ban"));
    // The second search is the refresh that follows the ban; the test did not ask for it.
    ASSERT_TRUE(waitUntil([&] { return searches.size() == 2 && !users->searching(); }, 3s));
    settle();
    EXPECT_EQ(bans.last(), (QJsonObject{{"banned", true}}));
    EXPECT_EQ(searches.last(), "stone");
    // Looked up again instead of using the old pointer, as the refresh may have built new rows.
    row = users->findChild<ui::ListRow *>("account-104");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<ui::Button *>("account-ban")->label(), "Unban");
    click(row->findChild<QWidget *>("account-ban"));
    ASSERT_TRUE(waitUntil([&] { return bans.size() == 2; }, 3s));
    // The same button sends the opposite value once the account is shown as banned.
    EXPECT_EQ(bans.last(), (QJsonObject{{"banned", false}}));
}

// Saves the overview, the report list and a report's page in the light and the dark theme. It
// checks that the pictures are written, not what they look like.
TEST_F(StaffTest, PicturesOfTheConsole)
{
    // The macro has to be a string literal, as QStringLiteral accepts nothing else.
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    // Gives all nine counters a value, so none is pictured at its fallback.
    stats = FakeReply::json(QJsonObject{{"users", 1520}, {"new_users_24h", 14}, {"active_24h", 402}, {"messages_24h", 9311},
                                        {"groups", 88}, {"channels", 21}, {"bots", 6}, {"banned", 3}, {"open_reports", 2}});
    reports = QJsonArray{reportJson(1, "message", {{"target_user", QJsonObject{{"id", 104}, {"name", "Bob Stone"}}}, {"target_user_id", 104},
                                                   {"reports_on_target", 2}, {"comment", "Sends links all day"},
                                                   {"evidence", QJsonObject{{"text", "Cheap watches here"}, {"sender_name", "Bob Stone"}}}}),
                         reportJson(2, "chat", {{"target_chat_id", 6}, {"target_chat_title", "Deals"}, {"reason", "illegal"}})};
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A grab during the change of theme would catch colours between the two.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        ModerationScreen *screen = openConsole();
        // The result is not checked: this wait only keeps the picture from being taken too early.
        waitUntil([&] { return viewOf<StaffOverview>(screen)->stats().has_value(); }, 3s);
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("staff-overview" + suffix)));
        screen->showTab(1);
        waitUntil([&] { return viewOf<StaffReportList>(screen)->reports().has_value(); }, 3s);
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("staff-reports" + suffix)));
        click(screen->view()->findChild<QWidget *>("report-1"));
        // Starts as null in each round, so the page found belongs to this round's click.
        ReportDetailScreen *page = nullptr;
        waitUntil([&] { return (page = window->findChild<ReportDetailScreen *>()) != nullptr; }, 3s);
        settle(600ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("staff-report" + suffix)));
        // The page lies above the console, so it goes first; the pause after it keeps the next
        // round from finding it in the window.
        ui::Navigator::of(page)->routeOf(page)->pop();
        settle(400ms);
        ui::Navigator::of(screen)->routeOf(screen)->pop();
        settle(400ms);
    }
    // The theme is one object for the whole process, so tests that run later would otherwise start
    // in the dark one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
