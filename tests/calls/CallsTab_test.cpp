// The call history tab against the fake service: what each row says, loading and its failures,
// the reload after a call, pull-to-refresh and F5, and calling again from a row.
#include "CallFixture.h"

#include "screens/calls/CallsTab.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/PullToRefresh.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using quillmar::calls::CallsTab;

namespace {

// Runs the call history tab on the fixture's fake service. A test fills `history`, or queues a
// one-shot error, then calls make() and show(), in that order, since show() builds the tab from
// the fixture's api, store and calls. The fake reads `history` when a request arrives, so it must
// be filled before the tab loads. Results are read from rowLook(), the retry button, the list and
// the number of history GETs; where a reload must not happen, the test lets a fixed time pass and
// counts again.
const QColor kRed(0xE5, 0x48, 0x4D);
const QColor kGreen(0x16, 0xA3, 0x4A);

QJsonObject ann()
{
    return {{"id", 1}, {"name", "Ann Lee"}};
}

// The state is fixed at "ended"; whatever tells rows apart, such as peer, reason, direction and
// duration, comes in through `extra`.
QJsonObject historyRecord(qint64 id, QJsonObject extra)
{
    return callJson(id, "ended", extra);
}

class CallsTabTest : public CallFixture {
public:
    void SetUp() override
    {
        CallFixture::SetUp();
        service.on("GET", "/v1/calls", [this](const FakeRequest &) { return FakeReply::json(history); });
    }
    void TearDown() override
    {
        // The tab was built on the fixture's objects, so it goes before the fixture tears down. If
        // a test has already deleted it, the QPointer is null and the delete does nothing.
        delete tab.data();
        CallFixture::TearDown();
    }

    // The tab has no parent and `tab` does not own it: TearDown deletes only the latest one, so a
    // test that shows a second tab must delete the first itself.
    CallsTab &show()
    {
        tab = new CallsTab(*api, *store, *calls, nullptr);
        tab->resize(400, 700);
        tab->show();
        return *tab;
    }
    int historyGets() const
    {
        int n = 0;
        // Placing a call POSTs to this same path, so only the GETs count as loads.
        for (const FakeRequest &request : service.requestsTo("/v1/calls"))
            n += request.method == "GET";
        return n;
    }

    QJsonArray history;
    QPointer<CallsTab> tab;
};

} // namespace

TEST_F(CallsTabTest, EachRowSaysWhoWhichWayAndHowLong)
{
    history = QJsonArray{
        historyRecord(1, {{"peer", ann()}, {"end_reason", "busy"}}),                                    // incoming busy: missed
        historyRecord(2, {{"peer", ann()}, {"end_reason", "busy"}, {"outgoing", true}, {"duration", 59}}), // outgoing busy
        historyRecord(3, {{"peer", ann()}, {"end_reason", "declined"}, {"duration", 3600}}),            // declined
        historyRecord(4, {{"end_reason", "ended"}, {"duration", 0}}),                                    // no peer
        historyRecord(5, {{"peer", ann()}, {"end_reason", "ended"}, {"video", true}, {"duration", 125}}),
    };
    make();
    CallsTab &t = show();
    // An unset optional means not loaded yet, which differs from a loaded empty list. Rows can be
    // read only after this.
    ASSERT_TRUE(waitUntil([&] { return t.history().has_value(); }));
    const QColor ink = theme::CurrentTheme::instance().theme().scheme.onSurface;
    struct Row {
        QString title;
        QColor titleColour;
        QString lineStart; // the label and the separator
        QString icon;
        QColor iconColour;
        QString duration;
        QString button;
        QString initials;
    };
    // In the order of the records above. "busy" on an incoming call reads as missed, with title
    // and icon red, while the same reason on an outgoing call stays green. A declined call reddens
    // only the icon. Minutes do not roll over into hours: 3600 s gives 60:00, and 125 s gives
    // 2:05. A duration of 0 adds no text.
    const QList<Row> rows = {
        {"Ann Lee", kRed, "Missed  ·  ", "call_missed", kRed, "", "call", "AL"},
        {"Ann Lee", ink, "Outgoing  ·  ", "call_made", kGreen, "  ·  0:59", "call", "AL"},
        {"Ann Lee", ink, "Incoming  ·  ", "call_received", kRed, "  ·  60:00", "call", "AL"},
        {"Deleted account", ink, "Incoming  ·  ", "call_received", kGreen, "", "", "?"},
        {"Ann Lee", ink, "Incoming  ·  ", "call_received", kGreen, "  ·  2:05", "videocam", "AL"},
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const CallsTab::RowLook look = t.rowLook(i, QDateTime::currentDateTime());
        EXPECT_EQ(look.title, rows[i].title);
        EXPECT_EQ(look.titleColour, rows[i].titleColour);
        EXPECT_EQ(look.line, rows[i].lineStart + rows[i].duration); // no time: no date text
        EXPECT_EQ(look.icon, rows[i].icon);
        EXPECT_EQ(look.iconColour, rows[i].iconColour);
        EXPECT_EQ(look.buttonIcon, rows[i].button);
        EXPECT_EQ(look.initials, rows[i].initials);
    }
    EXPECT_EQ(t.rowLook(4, QDateTime::currentDateTime()).buttonTip, "Video call");
    EXPECT_EQ(CallsTab::durationText(3600), "  ·  60:00");
}

TEST_F(CallsTabTest, DatesOnAFixedClock)
{
    const QDateTime now(QDate(2026, 6, 10), QTime(14, 0));
    struct Case {
        std::optional<QDateTime> time;
        QString text;
    };
    // The calendar day decides, not the hours passed: 23:50 on the 9th is only 14 h 10 min before
    // `now`, yet reads as yesterday. An earlier day of the same year drops the year, and a day in
    // another year drops the time of day instead.
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 6, 10), QTime(0, 15)), "12:15 AM"},
        {QDateTime(QDate(2026, 6, 9), QTime(23, 50)), "Yesterday, 11:50 PM"},
        {QDateTime(QDate(2026, 3, 3), QTime(9, 5)), "3 Mar, 9:05 AM"},
        {QDateTime(QDate(2025, 3, 3), QTime(9, 5)), "3 Mar 2025"},
        {std::nullopt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallsTab::when(c.time, now), c.text) << c.text.toStdString();
}

TEST_F(CallsTabTest, AFailedFirstLoadOffersARetryAndALaterRefusalKeepsTheList)
{
    // Used up by the first load; the retry then gets `history` from the handler set in SetUp.
    service.once("GET", "/v1/calls", FakeReply::error(503, "busy"));
    history = QJsonArray{historyRecord(1, {{"peer", ann()}})};
    make();
    CallsTab &t = show();
    // The button has to exist, hidden, from the tab's construction on: it is looked up once here
    // and used in the waits below.
    auto *retry = t.findChild<ui::Button *>("calls-retry");
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }));
    EXPECT_EQ(retry->label(), "Couldn't load calls (busy)\nTap to retry");
    EXPECT_FALSE(t.list()->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return t.history().has_value(); }));
    EXPECT_TRUE(t.list()->isVisible());
    EXPECT_FALSE(retry->isVisible());

    // F5: refused, the list stays and nothing says so.
    service.once("GET", "/v1/calls", FakeReply::error(403, "nope", "Not now"));
    const int before = historyGets();
    QTest::keyClick(&t, Qt::Key_F5);
    // The count rises as soon as the request reaches the service, before the tab has dealt with
    // the refusal. Waiting for the refresh to finish as well makes the checks below see the state
    // after it.
    ASSERT_TRUE(waitUntil([&] { return historyGets() == before + 1 && !t.pull()->refreshing(); }));
    EXPECT_EQ(t.history()->size(), 1);
    EXPECT_TRUE(t.list()->isVisible());
    EXPECT_FALSE(retry->isVisible());
}

TEST_F(CallsTabTest, AnEndedCallReloadsOnceAndARowCallsAgain)
{
    history = QJsonArray{historyRecord(1, {{"peer", bob().toJson()}, {"video", true}})};
    make();
    CallsTab &t = show();
    ASSERT_TRUE(waitUntil([&] { return t.history().has_value(); }));
    EXPECT_EQ(historyGets(), 1);

    // The row's button places a video call to Bob.
    const QRect row = t.list()->visualRect(0);
    // setTop() keeps the bottom edge and so changes the height, which is why the height is set
    // last. With a row at y = 0 the rectangle starts at 4 and is 72 high; the other way round it
    // would be 68.
    QRect first = row;
    first.setTop(first.top() + 4);
    first.setHeight(72);
    const QPoint button = CallsTab::buttonRect(first).center().toPoint();
    QTest::mouseClick(t.list()->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::outgoing; }));
    EXPECT_TRUE(calls->video());
    ASSERT_TRUE(waitUntil([&] { return peers->last() != nullptr; })); // the service answered the placing
    QJsonObject placing;
    // The history GETs share this path, so the body is taken from the POST.
    for (const FakeRequest &request : service.requestsTo("/v1/calls")) {
        if (request.method == "POST")
            placing = request.json().toObject();

    }
    EXPECT_EQ(placing.value("user_id").toInteger(), 2);

    run(calls->hangUp());
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::idle; }, 2s));
    ASSERT_TRUE(waitUntil([&] { return historyGets() == 2; }));
    Q_EMIT calls->changed(); // more notices while idle: no more reloads
    // Nothing signals that a reload did not happen, so the test gives a wrong one time to arrive
    // before it counts.
    settle(150ms);
    EXPECT_EQ(historyGets(), 2);
}

TEST_F(CallsTabTest, APullPastTheTopReloads)
{
    history = QJsonArray{historyRecord(1, {{"peer", ann()}})};
    make();
    CallsTab &t = show();
    ASSERT_TRUE(waitUntil([&] { return t.history().has_value(); }));
    QWidget *viewport = t.list()->viewport();
    // A move event carries no button of its own, only the set still held, so `button` is NoButton
    // for moves and the left button for press and release.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(viewport, &e);
    };
    // A short pull springs back; a long one reloads.
    for (const auto &[distance, reloads] : {std::pair{100, 0}, std::pair{200, 1}}) {
        const int before = historyGets();
        send(QEvent::MouseButtonPress, QPointF(200, 300), Qt::LeftButton);
        // The pull comes in five equal steps, as a drag would: for 200 the pointer passes y = 340,
        // 380, 420, 460 and 500. The distance that triggers a reload lies somewhere between the
        // two pulls tried.
        for (int i = 1; i <= 5; ++i)
            send(QEvent::MouseMove, QPointF(200, 300 + distance * i / 5.0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(200, 300 + distance), Qt::NoButton);
        settle(200ms);
        EXPECT_EQ(historyGets(), before + reloads) << distance;
    }
}

TEST_F(CallsTabTest, ScreenshotsInBothThemes)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto at = [&](qint64 secsAgo) { return now.addSecs(-secsAgo).toUTC().toString(Qt::ISODate); };
    // Ages chosen to vary the date text: ten minutes, about 83 minutes, 25 hours, about 35 days
    // and about 463 days. The last falls in an earlier year whatever today's date is. They count
    // from the real clock, so the pictures differ from run to run; the test checks only that they
    // were saved.
    history = QJsonArray{
        historyRecord(1, {{"peer", ann()}, {"end_reason", "missed"}, {"created_at", at(600)}}),
        historyRecord(2, {{"peer", bob().toJson()}, {"outgoing", true}, {"duration", 187}, {"video", true}, {"created_at", at(5000)}}),
        historyRecord(3, {{"peer", ann()}, {"end_reason", "declined"}, {"created_at", at(90000)}}),
        historyRecord(4, {{"created_at", at(3000000)}, {"duration", 42}}),
        historyRecord(5, {{"peer", bob().toJson()}, {"outgoing", true}, {"end_reason", "busy"}, {"created_at", at(40000000)}}),
    };
    make();
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Set before show(), so that the tab is built under the theme it is pictured in.
        theme::CurrentTheme::instance().setBrightness(brightness);
        CallsTab &t = show();
        ASSERT_TRUE(waitUntil([&] { return t.history().has_value(); }));
        settle(100ms);
        EXPECT_TRUE(t.grab().save(QDir(folder).filePath(brightness == Brightness::Dark ? "calls-tab-dark.png" : "calls-tab-light.png")));
        // Clears `tab` before the next round shows another, and leaves TearDown nothing to delete.
        delete tab.data();
    }
    // The theme belongs to the process, not to this test, so it is put back for the tests that
    // follow.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}
