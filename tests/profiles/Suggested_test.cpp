// The suggested channels at the end of the chat list: a card opens the channel's preview and the
// suggestions are asked for again once it closes; "Hide" takes the strip away for good, and later
// catch-ups ask the service nothing; a wide strip scrolls sideways.
#include "people/PeopleFixture.h"

#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/home/ChatListView.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "util/Detached.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class SuggestedTest : public PeopleTest {
protected:
    // Six cards with long titles make a strip wider than the list, which the sideways scrolling
    // needs. Only the first, id 500, has replies for its preview, so it is the one to open. The
    // suggestions are read anew at each request, so a test can change them midway.
    void SetUp() override
    {
        PeopleTest::SetUp();
        for (int i = 0; i < 6; ++i)
            suggestions.append(QJsonObject{{"id", 500 + i}, {"title", QStringLiteral("Channel number %1 with a long name").arg(i)},
                                           {"verified", i == 0}, {"member_count", 100}});
        service.on("GET", "/v1/channels", [this](const FakeRequest &) { return FakeReply::json(suggestions); });
        service.on("GET", "/v1/channels/500", FakeReply::json(QJsonObject{{"id", 500}, {"title", "Channel number 0"},
                                                                          {"member_count", 100}}));
        service.on("GET", "/v1/channels/500/messages", FakeReply::json(QJsonArray()));
    }
    // The window can hold more than one chat list; the visible one is the one a user would click.
    // Null when none is visible.
    home::ChatListView *list() const
    {
        for (home::ChatListView *view : window->findChildren<home::ChatListView *>())
            if (view->isVisible())
                return view;
        return nullptr;
    }
    QJsonArray suggestions;
};

} // namespace

TEST_F(SuggestedTest, ACardOpensItsPreviewAndHideTakesTheStripAway)
{
    openWithContacts();
    home::ChatListView *view = list();
    ASSERT_TRUE(view);
    // The row is negative while there is no strip, so this waits for the suggestions to arrive.
    ASSERT_TRUE(waitUntil([&] { return view->suggestedRow() >= 0; }, 3s));
    ui::ListView *rows = view->listView();
    // The strip is at the list's end and has to be in view before its rectangle can be used for
    // wheel and mouse events.
    rows->scrollToBottom();
    settle(300ms);
    const QRect strip = rows->visualRect(view->suggestedRow());
    ASSERT_FALSE(strip.isEmpty());

    // A sideways wheel moves the cards, but never past the first.
    QWheelEvent wheel(QPointF(strip.center()), rows->viewport()->mapToGlobal(QPointF(strip.center())), {}, QPoint(-240, 0),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // Sent straight to the viewport and handled before the call returns, so the scroll position
    // can be read at once.
    QApplication::sendEvent(rows->viewport(), &wheel);
    EXPECT_GT(view->suggestedScroll(), 0);
    QWheelEvent back(QPointF(strip.center()), rows->viewport()->mapToGlobal(QPointF(strip.center())), {}, QPoint(2400, 0),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows->viewport(), &back);
    // The way back is ten times as long as the way there, 2400 against -240, so only a limit at
    // the first card gives exactly 0.
    EXPECT_EQ(view->suggestedScroll(), 0);

    // Counted before the click, so that the request made after closing shows up as one more.
    const qsizetype asked = service.requestsTo("/v1/channels").size();
    // The strip is painted inside a list row, so the click goes to the card's rectangle on the
    // viewport.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, view->suggestionRect(strip, 0).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return shownScreen<ChannelPreviewScreen>() != nullptr; }, 3s));
    if (ui::Navigator *navigator = ui::Navigator::of(shownScreen<ChannelPreviewScreen>()))
        navigator->routeOf(shownScreen<ChannelPreviewScreen>())->pop();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/channels").size() == asked + 1; }, 3s))
        << "closing the preview asks for the suggestions again";

    // "Hide": the strip goes at once and a later catch-up asks for nothing.
    settle(300ms);
    // Measured again, since the suggestions were loaded anew after `strip` was taken.
    const QRect again = rows->visualRect(view->suggestedRow());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, view->suggestedHideRect(again).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return view->suggestedRow() < 0; }, 2s));
    const qsizetype hidden = service.requestsTo("/v1/channels").size();
    // The chats request is the sign that a catch-up really ran. Without it, an unchanged channels
    // count would prove nothing.
    const qsizetype syncs = service.requestsTo("/v1/chats").size();
    store().reconnectNow();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() > syncs; }, 5s));
    // Leaves time for a channels request that might follow the chats one.
    settle(500ms);
    EXPECT_EQ(service.requestsTo("/v1/channels").size(), hidden);
    EXPECT_LT(view->suggestedRow(), 0);
}

// Asks for the suggestions directly while the strip is showing; an empty answer must take it away
// instead of leaving the old cards.
TEST_F(SuggestedTest, AnEmptyAnswerRemovesTheStrip)
{
    openWithContacts();
    home::ChatListView *view = list();
    ASSERT_TRUE(waitUntil([&] { return view->suggestedRow() >= 0; }, 3s));
    suggestions = QJsonArray{};
    startDetached(store().loadSuggested(), "test.suggested");
    EXPECT_TRUE(waitUntil([&] { return view->suggestedRow() < 0; }, 3s));
}

// Saves the strip in both themes, scrolled into view each time.
TEST_F(SuggestedTest, PicturesOfTheStrip)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    openWithContacts();
    home::ChatListView *view = list();
    ASSERT_TRUE(waitUntil([&] { return view->suggestedRow() >= 0; }, 3s));
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        view->listView()->scrollToBottom();
        settle(400ms);
        // The whole window: the list paints on the shell's surface, not on its own.
        EXPECT_TRUE(window->grab().save(QDir(shots).filePath(
            brightness == theme::Brightness::Dark ? "suggested-dark.png" : "suggested-light.png")));
    }
    // Later tests share this theme object and expect the light one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
