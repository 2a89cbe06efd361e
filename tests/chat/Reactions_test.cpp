// Reactions: chips that wrap without limit and grow in once per emoji, chips in the message
// list (tap, hold and right click, and neither in a channel), the reactors sheet (names, its
// failure notices, nothing without a sequence number), the burst's curves and its pass-through,
// and the reaction bar's cells. Pictures of chips in bubbles, under a sticker and of the sheet.
#include "StickerFixture.h"

#include "models/PeopleNames.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/ReactionBar.h"
#include "screens/chat/menu/ReactionBurst.h"
#include "screens/chat/parts/ReactionChips.h"
#include "screens/chat/menu/Reactors.h"
#include "state/MessageLabels.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include "support/RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// ListFixture passes this as myId, so a message with this sender counts as the user's own; the
// tests use 7 for someone else.
constexpr qint64 kMe = 42;

// Builds a text message in chat 5, the id that chatOf also gives. The pointer is to a mutable
// message, so a test can still turn it into a sticker or take away its sequence number before it
// is handed on as a MessagePtr.
std::shared_ptr<ChatMessage> withReactions(qint64 seq, qint64 sender, QList<ReactionCount> reactions, std::optional<QString> mine = {},
                         QString text = "Lunch at noon?")
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = 5;
    m->seq = seq;
    m->senderId = sender;
    m->clientMsgId = "c" + QString::number(seq);
    m->text = text;
    // The minute comes from the sequence number: seq 8 is 12:08. The remainder keeps the time
    // valid, so times rise with seq up to 59, and 60 would be 12:00 again.
    m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, int(seq % 60))));
    m->reactions = std::move(reactions);
    m->myReaction = std::move(mine);
    return m;
}

// The id has to stay 5, as in withReactions; the type is what the tests vary, because channels
// treat a held chip differently.
Chat chatOf(const QString &type)
{
    Chat chat;
    chat.id = 5;
    chat.type = type;
    chat.title = "Team";
    return chat;
}

// A message list in a real window, driven by mouse events. The ticks callback captures this and
// reads chat at call time, so the fixture must stay where it was built.
struct ListFixture {
    MessageListView view;
    Chat chat;
    explicit ListFixture(const QString &type, QList<MessagePtr> messages) : chat(chatOf(type))
    {
        view.setChat(chat, {.myId = kMe,
                            .ticks = [this](const ChatMessage &m) { return labels::ticksFor(chat, m); },
                            .name = [](const ChatMessage &) { return QString("Ann"); },
                            .repliedTo = {}});
        view.resize(480, 640);
        view.setMessages(std::move(messages));
        view.show();
        // An ASSERT cannot stand in a constructor, since it expands to a return with a value
        // expression, so a window that is not exposed is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The centre of the chip `emoji` of the message `seq`, in the viewport.
    QPoint chipCentre(qint64 seq, const QString &emoji)
    {
        // Finds the chip by probing chipAt rather than by repeating the layout's arithmetic: the
        // row is scanned every 2 pixels from its top left, and the first hit on the emoji lies at
        // the chip's upper edge.
        const int row = view.rows().rowOfSeq(seq);
        const QRect rect = view.rowRect(row);
        for (int y = rect.top(); y < rect.bottom(); y += 2)
            for (int x = rect.left(); x < rect.right(); x += 2)
                if (const auto chip = view.chipAt(QPoint(x, y)); chip && chip->second == emoji) {
                    int right = x;
                    // Walks right until a point belongs to no chip. The emoji is not compared
                    // here, so this relies on the gap between neighbours; were chips to touch, the
                    // centre would land too far right.
                    while (view.chipAt(QPoint(right + 1, y)))
                        ++right;
                    // With a first hit at x = 60 and the last at 99, x becomes 79. The 6 pixels
                    // move the point off the upper edge into the chip.
                    return QPoint((x + right) / 2, y + 6);
                }
        // The failure is not fatal: the caller gets the point (0, 0) and carries on, so later
        // checks in the same test may fail as a consequence.
        ADD_FAILURE() << "no chip " << emoji.toStdString();
        return {};
    }
};

} // namespace

TEST(ReactionChips, WrapOntoAsManyLinesAsTheyNeedInTheMessagesOrder)
{
    QList<ReactionCount> many;
    // The number makes the 30 emoji strings distinct, and the count i + 1 is what gives chip 3 its
    // count of 4 in the label check below.
    for (int i = 0; i < 30; ++i)
        many.append({QString::number(i) + "️⃣", i + 1});
    const MessagePtr m = withReactions(1, 7, many, "3️⃣");
    const ReactionChips chips = ReactionChips::lay(*m, 200, false);
    ASSERT_EQ(chips.chips().size(), 30u) << "no limit";
    double lines = 1, lastTop = 0;
    for (std::size_t i = 0; i < chips.chips().size(); ++i) {
        const ReactionChip &chip = chips.chips()[i];
        EXPECT_EQ(chip.emoji, many[int(i)].emoji);
        EXPECT_LE(chip.rect.right(), 200.5);
        // A chip more than half a pixel lower than the current line opens a new one. This counts
        // on the first chip lying at top 0: the branch is then entered with i at 1 or more, and i
        // - 1 is the last chip of the line above.
        if (chip.rect.top() > lastTop + 0.5) {
            ++lines;
            EXPECT_NEAR(chip.rect.top() - chips.chips()[i - 1].rect.bottom(), 4, 0.5) << "line gap";
            lastTop = chip.rect.top();
        }
    }
    EXPECT_GE(lines, 4);
    EXPECT_EQ(chips.chips()[3].label, "3️⃣ 4");
    EXPECT_TRUE(chips.chips()[3].mine);
    EXPECT_FALSE(chips.chips()[4].mine);
    // Below a sticker: larger chips with wider gaps.
    const ReactionChips onSticker = ReactionChips::lay(*m, 200, true);
    EXPECT_GT(onSticker.chips()[0].rect.height(), chips.chips()[0].rect.height());
    // The gap is measured between chips 0 and 1, so both must fit on the first line of 200 pixels
    // even at the larger size.
    EXPECT_NEAR(onSticker.chips()[1].rect.left() - onSticker.chips()[0].rect.right(), 6, 0.5);
}

TEST(ReactionChips, ColoursFollowMineAndTheSurface)
{
    theme::ColorScheme scheme = theme::buildTheme(Brightness::Light, true).scheme;
    // A colour not taken from the scheme, so that finding it again as the label shows the caller's
    // foreground was passed through.
    const QColor fg(20, 30, 40);
    const ChipColours mine = ReactionChips::colours(true, false, false, fg, scheme);
    EXPECT_EQ(mine.fill, scheme.primary);
    EXPECT_EQ(mine.outline, scheme.primary);
    EXPECT_FALSE(ReactionChips::colours(true, true, false, fg, scheme).outline.isValid());
    const ChipColours other = ReactionChips::colours(false, false, false, fg, scheme);
    // The tolerance leaves room for 8-bit alpha: 0.10 stored as 26 of 255 reads back as about
    // 0.102.
    EXPECT_NEAR(other.fill.alphaF(), 0.10, 0.01);
    EXPECT_NEAR(other.outline.alphaF(), 0.18, 0.01);
    EXPECT_EQ(other.label, fg);
    // With the second flag set, the third one decides how strong the fill of a chip that is not
    // the user's is: 0.38 with it, 0.22 without.
    EXPECT_NEAR(ReactionChips::colours(false, true, true, fg, scheme).fill.alphaF(), 0.38, 0.01);
    EXPECT_NEAR(ReactionChips::colours(false, true, false, fg, scheme).fill.alphaF(), 0.22, 0.01);
}

namespace {

// A toy that keys the grow-in by the chip's place, as a list of animations by index would.
struct PlaceKeyedAppear {
    QHash<QString, qint64> started; // "index:emoji" as shown at that place
    void show(const QStringList &emojis, qint64 now)
    {
        // A key already present keeps its first start time, so a chip that stays in place goes on
        // growing; the same emoji at another index is a new key and starts over.
        for (int i = 0; i < emojis.size(); ++i)
            if (!started.contains(QString::number(i) + ':' + emojis[i]))
                started.insert(QString::number(i) + ':' + emojis[i], now);
    }
    double progress(const QStringList &emojis, const QString &emoji, qint64 now) const
    {
        // An emoji without a stored start is treated as begun 1000 ms ago, and 1000 / 380 is
        // clamped to 1, fully grown. One missing from the list gets index -1, which show does not
        // store, and ends the same way.
        const QString key = QString::number(emojis.indexOf(emoji)) + ':' + emoji;
        return std::clamp(double(now - started.value(key, now - 1000)) / 380, 0.0, 1.0);
    }
};

// Shows `before` at 0 and `after` at 600 ms; gives the grow-in of each chip of `after` then.
template<typename Appear, typename Progress>
QList<double> replayed(Appear &appear, Progress progress, const QStringList &before, const QStringList &after)
{
    // The 600 ms between the two lists exceed the 380 ms of a grow-in, so the results are
    // clear-cut: a chip that kept its start of 0 reads 1, and one started at 600 reads 0.
    appear.show(before, 0);
    appear.show(after, 600);
    QList<double> out;
    for (const QString &emoji : after)
        out << progress(appear, after, emoji);
    return out;
}

} // namespace

// A chip is known by its emoji: a count that changes or a new order keeps its grow-in where it
// is, and only a new emoji grows in. The toy keyed by place restarts the chips that moved.
TEST(ReactionChips, OnlyANewEmojiGrowsIn)
{
    const QStringList before{"👍", "🔥"}, after{"😀", "🔥", "👍"}; // 😀 new in front, 🔥 overtook 👍
    // Asked by emoji alone; the list that replayed passes along is needed just by the toy, which
    // has to look up the place.
    ChipAppear ours;
    EXPECT_EQ(replayed(ours, [](ChipAppear &a, const QStringList &, const QString &e) { return a.progress(e, 600); },
                       before, after),
              (QList<double>{0, 1, 1}));
    // The fire stays at index 1 and keeps its start, giving 1. The thumb goes from index 0 to 2,
    // so its key is new at 600 and gives 0, the same as the emoji that really is new.
    PlaceKeyedAppear toy;
    EXPECT_EQ(replayed(toy, [](PlaceKeyedAppear &a, const QStringList &l, const QString &e) { return a.progress(l, e, 600); },
                       before, after),
              (QList<double>{0, 1, 0}))
        << "👍 moved and would grow in again";

    ChipAppear appear;
    appear.show({"👍", "🔥"}, 0);
    EXPECT_EQ(appear.progress("👍", 0), 0);
    // Showing the same emojis again must not restart them: had this call reset the start to 500,
    // the progress at 500 would be 0 instead of 1.
    appear.show({"👍", "🔥"}, 500);
    EXPECT_EQ(appear.progress("🔥", 500), 1) << "done";
    // 🔥 now leads (its count rose) and 😀 is new, at the front.
    appear.show({"😀", "🔥", "👍"}, 600);
    EXPECT_EQ(appear.progress("🔥", 600), 1);
    EXPECT_EQ(appear.progress("👍", 600), 1);
    EXPECT_EQ(appear.progress("😀", 600), 0);
    // The new emoji started at 600, so 790 is 190 of 380 ms, half way. At 980 the 380 ms are
    // exactly over, and running must already answer false there, or a caller that repaints while
    // it is true would go on past the end.
    EXPECT_NEAR(appear.progress("😀", 790), 0.5, 0.01);
    EXPECT_TRUE(appear.running(790));
    EXPECT_FALSE(appear.running(980));
    // The overshooting curve: past full size on the way, from 0.35, ending at 1.
    EXPECT_NEAR(ChipAppear::scaleAt(0), 0.35, 1e-9);
    EXPECT_GT(ChipAppear::scaleAt(0.6), 1.0);
    EXPECT_NEAR(ChipAppear::scaleAt(1), 1.0, 1e-9);
    EXPECT_NEAR(ChipAppear::opacityAt(0.5), 1.0, 1e-9);
}

TEST(ReactionChipsInTheList, TapReactsAndHoldOrRightClickListsReactorsButNotInAChannel)
{
    for (const QString type : {"group", "channel"}) {
        SCOPED_TRACE(type.toStdString());
        ListFixture f(type, {withReactions(8, 7, {{"👍", 2}, {"🔥", 1}}, "🔥")});
        QSignalSpy tapped(&f.view, &MessageListView::chipTapped);
        QSignalSpy held(&f.view, &MessageListView::chipHeld);
        const QPoint fire = f.chipCentre(8, "🔥");
        // The message already carries this reaction as the user's own, and the list still just
        // reports the tap with message and emoji; its signal does not tell adding from taking
        // back.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, fire);
        ASSERT_EQ(tapped.size(), 1) << "the tap toggles in every chat";
        EXPECT_EQ(tapped[0][1].toString(), "🔥");
        EXPECT_EQ(tapped[0][0].value<MessagePtr>()->seq, 8);
        // Held for longer than half a second, then let go: no tap.
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.chipCentre(8, "👍"));
        QTest::qWait(650);
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, f.chipCentre(8, "👍"));
        // The count is still the one from the click before. This holds in the channel too, where
        // the hold gives no signal of its own but still must not turn into a tap on release.
        EXPECT_EQ(tapped.size(), 1);
        // Right click on a chip (the chat screen routes it here); beside the chips it is no chip's.
        EXPECT_TRUE(f.view.chipMenu(fire));
        EXPECT_FALSE(f.view.chipMenu(QPoint(2, 2)));
        // In the group the hold and the right click add one each, making 2. In the channel
        // chipMenu still answers true, as the point is on a chip, yet chipHeld is not emitted.
        EXPECT_EQ(held.size(), type == "channel" ? 0 : 2);
    }
}

TEST(ReactionChipsInTheList, PicturesOfChipsInBubblesAndUnderAStickerInBothThemes)
{
    auto sticker = withReactions(3, 7, {{"😂", 3}, {"👍", 1}}, "👍", "");
    // The kind and the sticker data are set before the list sees the message, with an empty text
    // so that no bubble text competes with the sticker.
    sticker->kind = "sticker";
    sticker->extra = QJsonObject{{"sticker", QJsonObject{{"id", 1}, {"emoji", "🙂"}, {"url", "/files/none.png"}}}};
    ListFixture f("group", {withReactions(1, 7, {{"👍", 12}, {"🔥", 3}, {"😂", 1}}, "🔥"),
                            withReactions(2, kMe, {{"❤️", 2}, {"👏", 1}, {"🎉", 1}, {"😮", 1}, {"🤔", 1}, {"💯", 1}}, "❤️",
                                          "Many reactions under a short text"),
                            sticker});
    f.view.setStickers(nullptr, nullptr); // no service: the sticker shows its emoji
    QTest::qWait(ChipAppear::kDurationMs + 50); // the chips have grown in
    // QImage::save does not create folders. The path is relative to the working directory, and
    // mkpath also succeeds when the folder exists.
    QDir().mkpath("reactions");
    for (bool dark : {false, true}) {
        f.view.setDark(dark);
        // Runs the event loop, so that work queued by the theme change is done before the rows are
        // drawn.
        QTest::qWait(20);
        for (qint64 seq : {1, 2, 3}) {
            const int row = f.view.rows().rowOfSeq(seq);
            const QImage image = f.view.rowImage(row);
            ASSERT_FALSE(image.isNull());
            // Sequence number and theme are both in the name, for instance chips-3-dark.png, so
            // the six pictures do not overwrite one another.
            EXPECT_TRUE(image.save(QString("reactions/chips-%1-%2.png").arg(seq).arg(dark ? "dark" : "light")));
        }
    }
    EXPECT_TRUE(f.view.chipAt(f.chipCentre(3, "😂"))) << "chips under the sticker take taps";
}

// ---------------------------------------------------------------------------------------------

namespace {

// Puts the asking view on a navigator in a window that also has a snack bar host. The tests run
// showReactors from that view and judge it by what a user would notice: the navigator's depth, the
// snack bar's text and the reactor rows.
class ReactorsTest : public StickerTest {
protected:
    void SetUp() override
    {
        StickerTest::SetUp();
        window.resize(420, 640);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        asking = new QWidget;
        navigator->push(asking);
        snacks = new ui::SnackBarHost(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The published names are shared between tests, so they are cleared here; otherwise "Alice
        // (work)" would show up in later ones.
        PeopleNames::clear();
        StickerTest::TearDown();
    }
    static QJsonObject user(qint64 id, const QString &name, bool bot = false)
    {
        return {{"id", id}, {"name", name}, {"username", name.toLower()}, {"is_bot", bot}};
    }
    // Siblings come out of findChildren in child order, so this list stands for the order on
    // screen as long as the rows are created from top to bottom.
    QStringList rowNames() const
    {
        QStringList names;
        for (QWidget *row : window.findChildren<QWidget *>("reactor-row"))
            names << row->accessibleName();
        return names;
    }
    // Returns without waiting for the answer, so a test has to poll for the outcome, or wait a
    // while when it expects none.
    void show(MessagePtr message) { startDetached(showReactors(asking, api, &photos, std::move(message)), "test"); }

    // The navigator and the snack bar host are children of this window and are deleted with it;
    // the bare pointers below own nothing.
    QWidget window;
    ui::Navigator *navigator = nullptr;
    QWidget *asking = nullptr;
    ui::SnackBarHost *snacks = nullptr;
};

} // namespace

TEST_F(ReactorsTest, TheSheetListsEntriesInOrderWithBotsByTheirOwnName)
{
    PeopleNames::publish({{3, "Alice (work)"}, {4, "My helper"}});
    service.on("GET", "/v1/chats/5/messages/8/reactions",
               FakeReply::json(QJsonArray{QJsonObject{{"emoji", "🔥"}, {"user", user(3, "Alice")}},
                                          QJsonObject{{"emoji", "👍"}, {"user", user(4, "Helper Bot", true)}},
                                          QJsonObject{{"emoji", "😂"}, {"user", user(9, "Bo")}}}));
    show(withReactions(8, 7, {{"🔥", 1}, {"👍", 1}, {"😂", 1}}));
    ASSERT_TRUE(waitUntil([&] { return rowNames().size() == 3; }, 5s));
    // User 3 appears under the published name. User 4 has one as well, "My helper", but is a bot
    // and keeps the service's name. User 9 has none published, so the service's name is used.
    EXPECT_EQ(rowNames(), (QStringList{"Alice (work)", "Helper Bot", "Bo"}));
    QTest::qWait(400); // the sheet has risen
    QDir().mkpath("reactions");
    EXPECT_TRUE(window.grab().save("reactions/reactors-sheet.png"));
}

TEST_F(ReactorsTest, AFailureShowsItsDetailOrTheCodeAndNoSheet)
{
    // The first error carries a detail, which is shown word for word; the second has none, so its
    // code is put into the general notice.
    const struct {
        FakeReply reply;
        QString notice;
    } cases[] = {{FakeReply::error(403, "forbidden", QString("Only members see this")), "Only members see this"},
                 {FakeReply::error(500, "server_error"), "Couldn't load (server_error)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        service.once("GET", "/v1/chats/5/messages/8/reactions", c.reply);
        const int depth = navigator->depth();
        show(withReactions(8, 7, {{"🔥", 1}}));
        // The two notices differ, so text left over from the first round cannot satisfy the wait
        // in the second.
        ASSERT_TRUE(waitUntil([&] { return snacks->currentText() == c.notice; }, 5s));
        EXPECT_EQ(navigator->depth(), depth);
    }
}

TEST_F(ReactorsTest, NothingShowsOnceTheAskingViewHasGone)
{
    // Both outcomes are tried, because each has its own way to show up late: the error as a
    // notice, the list as a sheet.
    for (FakeReply reply : {FakeReply::error(500, "server_error"),
                            FakeReply::json(QJsonArray{QJsonObject{{"emoji", "🔥"}, {"user", user(3, "Alice")}}})}) {
        reply.headDelay = 200ms;
        service.once("GET", "/v1/chats/5/messages/8/reactions", reply);
        // A child of the asking page is deleted instead of the page itself, so navigator and snack
        // bar live on and would show anything that came through.
        auto *inner = new QWidget(asking);
        const int depth = navigator->depth();
        startDetached(showReactors(inner, api, &photos, withReactions(8, 7, {{"🔥", 1}})), "test");
        // 50 ms let the request leave, while the answer is held back for 200 ms. The view is
        // therefore deleted in between, and the 400 ms afterwards reach well past the answer.
        QTest::qWait(50);
        delete inner;
        QTest::qWait(400);
        // Proves that the request did go out, so the silence checked next is not simply that of a
        // call that did nothing.
        EXPECT_EQ(service.requestsTo("/v1/chats/5/messages/8/reactions").size(), 1);
        EXPECT_TRUE(snacks->currentText().isEmpty());
        EXPECT_EQ(navigator->depth(), depth);
        // Without this the second round would count two requests.
        service.clearRequests();
    }
}

TEST_F(ReactorsTest, AMessageWithoutASequenceNumberFetchesNothing)
{
    auto unsent = withReactions(8, kMe, {{"🔥", 1}});
    unsent->seq.reset();
    const int depth = navigator->depth();
    show(unsent);
    // Gives a request that should not exist time to reach the service before the list is checked
    // for being empty.
    QTest::qWait(100);
    EXPECT_TRUE(service.requestsTo("/v1/chats/5/messages/8/reactions").isEmpty());
    EXPECT_EQ(navigator->depth(), depth);
}

// ---------------------------------------------------------------------------------------------

TEST(ReactionBurst, CurvesAtTheirSegmentEnds)
{
    // Times are in milliseconds of a 900 ms run and are divided by 900 for the curve: the peak of
    // the scale at 234 ms is 0.26, and the rise starts at 414 ms, 0.46. Changing the length means
    // working out these times again.
    const struct {
        BurstCurve curve;
        double ms;
        double value;
    } cases[] = {{BurstCurve::scale, 0, 0.25},   {BurstCurve::scale, 234, 1.28}, {BurstCurve::scale, 396, 1.0},
                 {BurstCurve::scale, 900, 0.82}, {BurstCurve::rise, 0, 0},       {BurstCurve::rise, 414, 0},
                 {BurstCurve::rise, 900, -64},   {BurstCurve::fade, 0, 0},       {BurstCurve::fade, 90, 1},
                 {BurstCurve::fade, 558, 1},     {BurstCurve::fade, 900, 0}};
    for (const auto &c : cases)
        EXPECT_NEAR(burstCurve(c.curve, c.ms / 900), c.value, 1e-6) << int(c.curve) << " at " << c.ms << " ms";
    // The rise starts only after 414 ms, and goes up (negative).
    EXPECT_LT(burstCurve(BurstCurve::rise, 450.0 / 900), 0);
    // Compared exactly: before its start the rise is a flat 0, not merely a small value.
    EXPECT_EQ(burstCurve(BurstCurve::rise, 400.0 / 900), 0);
    // The pop overshoots between its ends: rising towards 1.28, then easing back to 1.
    EXPECT_GT(burstCurve(BurstCurve::scale, 300.0 / 900), 1.0);
    EXPECT_LT(burstCurve(BurstCurve::scale, 300.0 / 900), 1.28);
}

TEST(ReactionBurst, ClicksPassThroughAndSeveralRunAtOnceThenGo)
{
    QWidget window;
    window.resize(300, 300);
    // The button fills the window, so it is what a click at the centre has to reach beneath the
    // bursts.
    auto *button = new QPushButton("Below", &window);
    button->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPoint centre(150, 150);
    // The point goes in as a global one and is checked below in the window's coordinates. QPointer
    // turns null when the burst is deleted, which is how the test sees that it has gone.
    QPointer<ReactionBurst> first = showReactionBurst(button, window.mapToGlobal(centre), "❤️");
    // Sets the second burst 100 ms behind, so that there is a moment when the first has ended and
    // the second still runs.
    QTest::qWait(100);
    QPointer<ReactionBurst> second = showReactionBurst(button, window.mapToGlobal(centre), "❤️");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(window.findChildren<ReactionBurst *>("reaction-burst").size(), 2);
    EXPECT_NEAR(first->centre().x(), 150, 1);
    // A second double click lands on what lies below while both run.
    QTest::mouseClick(window.childAt(centre), Qt::LeftButton, {}, centre);
    // QTest delivers a click to whatever widget it is given, so the hit test is done by childAt,
    // which leaves out widgets transparent to the mouse. A burst that caught clicks would be
    // returned here in place of the button.
    EXPECT_EQ(window.childAt(centre), button);
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(waitUntil([&] { return !first; }, 3s));
    EXPECT_TRUE(second) << "each burst goes by itself";
    ASSERT_TRUE(waitUntil([&] { return !second; }, 3s));
    EXPECT_EQ(showReactionBurst(nullptr, centre, "❤️"), nullptr);
}

// ---------------------------------------------------------------------------------------------

TEST(ReactionBar, CellSizes)
{
    // A cell is the width divided by the count, at most 46: 300 / 10 gives 30, while 600 / 10
    // would be 60 and is cut to 46. A negative width sets no bound and gives the full 46.
    const struct {
        double width;
        int count;
        int cell;
    } cases[] = {{300, 10, 30}, {600, 10, 46}, {250, 10, 25}, {-1, 10, 46}, {100, 4, 25}, {112, 4, 28}};
    for (const auto &c : cases)
        EXPECT_EQ(ReactionBar::cellFor(c.width, c.count), c.cell) << c.width << " / " << c.count;
}

TEST(ReactionBar, EmptyTakesNoSpaceAndOnlyTheSelectedEmojiIsTinted)
{
    ReactionBar empty({});
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_FALSE(empty.isVisibleTo(nullptr));

    QString picked;
    // The callback writes to picked by reference, so the bars must not outlive it.
    auto make = [&](std::optional<QString> selected) {
        return std::make_unique<ReactionBar>(ReactionBar::Options{
            .emojis = {"👍", "🔥", "😂"}, .selected = selected, .onPick = [&](const QString &e) { picked = e; }});
    };
    // A point inside cell i's disc, below the glyph.
    auto at = [](ReactionBar &bar, int i) {
        // The bar takes its natural size first, so that the cell rectangles and the grabbed
        // picture agree. Widget coordinates then serve as image pixels, which holds at a device
        // pixel ratio of 1.
        bar.resize(bar.sizeHint());
        const QImage image = bar.grab().toImage();
        const QRect cell = bar.cellRect(i);
        return image.pixelColor(cell.center().x(), cell.bottom() - 4);
    };
    auto bar = make("🔥");
    EXPECT_EQ(bar->sizeHint(), QSize(3 * 46, 46));
    // Cell 0 is not selected and serves as the reference colour for the other cells and for the
    // second bar.
    const QColor plain = at(*bar, 0);
    EXPECT_NE(at(*bar, 1), plain);
    EXPECT_EQ(at(*bar, 2), plain);
    auto none = make("💯");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(*none, i), plain) << "a selected emoji not in the list tints nothing";
    bar->show();
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->cellRect(2).center());
    EXPECT_EQ(picked, "😂");
}
