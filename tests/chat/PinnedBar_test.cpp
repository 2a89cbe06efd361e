// The pinned bar: which pin it shows after some taps and how it words it, its marker's window of
// segments, and on the chat screen over the fake service the taps that cycle and jump (paging in a
// pin not loaded), "Unpin" or the pin icon by the right to pin, an unpin that leaves the tap count
// past the new number of pins, and the slot that grows and shrinks the bar. The context menu's
// reaction strip: its cap, its hover growth and "More reactions". Pictures in build/test/chat-shots.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/header/PinnedBar.h"
#include "screens/chat/header/Reveal.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"

#include <QDir>
#include <QTest>
#include <QUrlQuery>
#include <QVariantAnimation>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

MessagePtr made(qint64 seq, QString text, std::optional<QString> mediaKind = std::nullopt, bool deleted = false)
{
    auto message = std::make_shared<ChatMessage>();
    message->seq = seq;
    message->text = std::move(text);
    message->deleted = deleted;
    if (mediaKind) {
        MediaInfo media;
        media.id = QStringLiteral("m%1").arg(seq);
        media.kind = *mediaKind;
        message->media = media;
        message->kind = *mediaKind;
    }
    return message;
}

} // namespace

TEST(PinnedShown, NewestFirstCyclingAndWordedOnOneLine)
{
    const QHash<qint64, MessagePtr> loaded{{11, made(11, "first")},
                                           {12, made(12, "Top of the ridge\nat dawn", QStringLiteral("photo"))},
                                           {13, made(13, "gone", std::nullopt, true)},
                                           {15, made(15, "newest")}};
    const auto find = [&](qint64 seq) { return loaded.value(seq); };
    // Five pins in pin order (the newest last); seq 14 is not loaded and 13 was deleted.
    const QList<qint64> five{11, 12, 13, 14, 15};
    struct Case {
        int taps;
        QString title;
        int index;
        qint64 seq;
        QString preview;
    };
    for (const Case &c : {Case{0, "Pinned message #5", 4, 15, "newest"}, Case{1, "Pinned message #4", 3, 14, "Tap to see it"},
                          Case{2, "Pinned message #3", 2, 13, "Tap to see it"},
                          Case{3, "Pinned message #2", 1, 12, "📷 Photo Top of the ridge at dawn"},
                          Case{4, "Pinned message #1", 0, 11, "first"}, Case{5, "Pinned message #5", 4, 15, "newest"},
                          Case{12, "Pinned message #3", 2, 13, "Tap to see it"}}) {
        SCOPED_TRACE(c.taps);
        const auto shown = pinnedShown(five, c.taps, find);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, c.title);
        EXPECT_EQ(shown->index, c.index);
        EXPECT_EQ(shown->seq, c.seq);
        EXPECT_EQ(shown->preview, c.preview);
        EXPECT_EQ(shown->count, 5);
        EXPECT_EQ(shown->next, (c.taps % 5 + 1) % 5);
    }
    const auto one = pinnedShown({11}, 3, find);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title, "Pinned message");
    EXPECT_EQ(one->index, 0);
    EXPECT_EQ(one->next, 0);
    EXPECT_FALSE(pinnedShown({}, 0, find));
}

TEST(PinSegments, AWindowOfFourAtMostEndingAtTheShownPin)
{
    const auto lit = [](const QList<PinSegment> &segments) {
        QList<int> on;
        for (qsizetype i = 0; i < segments.size(); ++i)
            if (segments[i].opacity == 1)
                on.append(int(i));
        return on;
    };
    // One pin: one whole segment, 32 high.
    const auto single = pinSegments(1, 0);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].rect, QRectF(0, 0, 3, 32));
    EXPECT_EQ(lit(single), QList<int>{0});
    // Two pins: 15 px each with a 2 px gap, the other at 30 %.
    const auto two = pinSegments(2, 0);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].rect, QRectF(0, 17, 3, 15));
    EXPECT_EQ(two[1].opacity, 0.3);
    // Five pins: four segments of 6.5; the newest lights the last, the oldest the first.
    for (const auto &[index, on] : {std::pair{4, 3}, {3, 3}, {1, 1}, {0, 0}}) {
        const auto segments = pinSegments(5, index);
        ASSERT_EQ(segments.size(), 4);
        EXPECT_DOUBLE_EQ(segments[0].rect.height(), 6.5);
        EXPECT_EQ(lit(segments), QList<int>{on}) << index;
    }
}

namespace {

// Chat 3 with Ann, its messages 1 to 12, pins as each test sets; chat 4, a group of 300 served by
// key, with seq 5 far above its first page.
class PinnedTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(ridgeWalkHistory()));
        service.on("POST", "/v1/chats/3/pin", FakeReply::json(QJsonObject{{"ok", true}}));
        service.on("GET", "/v1/chats/4/messages", [](const FakeRequest &request) {
            const QUrlQuery query(QUrl(request.path).query());
            const qint64 limit = std::max<qint64>(1, query.queryItemValue("limit").toLongLong());
            qint64 to = 300;
            if (query.hasQueryItem("before_seq"))
                to = query.queryItemValue("before_seq").toLongLong() - 1;
            if (query.hasQueryItem("after_seq"))
                return FakeReply::json(QJsonArray());
            QJsonArray page;
            for (qint64 seq = std::max<qint64>(1, to - limit + 1); seq <= to; ++seq)
                page.append(messageJson(4, seq, 100 + seq % 3, QStringLiteral("m%1").arg(seq), int(seq % 50)));
            return FakeReply::json(page);
        });
    }
    QJsonObject pinnedChat(qint64 id, const QString &type, const QString &title, QJsonArray pins, qint64 last = 12)
    {
        QJsonObject chat = shellChat(id, type, title);
        chat.insert("pinned_seqs", pins);
        chat.insert("last_seq", last);
        QJsonObject message = chat.value("last_message").toObject();
        message.insert("seq", last);
        chat.insert("last_message", message);
        chat.insert("my_last_read_seq", last);
        return chat;
    }
    void showChat(qint64 id)
    {
        pushChat(id);
        ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        waitUntil([] { return false; }, 300ms);
    }
    Reveal *slot() const { return qobject_cast<Reveal *>(screen->pinnedBar().parentWidget()); }
    void setPins(qint64 id, QList<qint64> pins)
    {
        ChatStoreTestAccess::editChat(store(), id, [&](Chat &c) { c.pinnedSeqs = pins; });
        Q_EMIT store().chatChanged(id);
    }
};

} // namespace

TEST_F(PinnedTest, TapsCycleAndJumpAndUnpinFollowsTheRight)
{
    chats = QJsonArray{pinnedChat(3, "private", "Ann Lee", {4, 8, 11})};
    showChat(3);
    PinnedBar &bar = screen->pinnedBar();
    ASSERT_TRUE(bar.isVisible());
    ASSERT_NE(slot(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return slot()->height() == PinnedBar::kHeight; }, 2s));
    EXPECT_EQ(bar.shown().title, "Pinned message #3");
    EXPECT_EQ(bar.shown().preview, "Message number 11 about the ridge walk");
    EXPECT_TRUE(bar.offersUnpin()) << "anyone may pin in a private chat";
    EXPECT_TRUE(bar.unpinButton().isVisible());

    // Each tap jumps to the shown pin and moves on to the next older one, then round again.
    for (const auto &[jumped, title] : {std::pair{11, "Pinned message #2"}, {8, "Pinned message #1"}, {4, "Pinned message #3"}}) {
        bar.click();
        EXPECT_EQ(bar.shown().title, title);
        const QString key = "m:" + messageKey(*store().room(3)->findBySeq(jumped));
        ASSERT_TRUE(waitUntil([&] { return screen->list().highlightedKey() == key; }, 2s)) << jumped;
    }
    EXPECT_TRUE(bar.textChange().state() == QAbstractAnimation::Running) << "the new lines slide in";
    EXPECT_EQ(bar.textChange().duration(), 260);

    // Two taps on: the oldest is shown (tap count 2); its unpin leaves two pins, and the count
    // taken round them shows the newest.
    bar.click();
    bar.click();
    ASSERT_EQ(bar.shown().seq, 4);
    QTest::mouseClick(&bar.unpinButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/pin").size() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/pin")[0].json().toObject(), (QJsonObject{{"seq", 4}, {"unpin", true}}));
    setPins(3, {8, 11});
    EXPECT_EQ(screen->pinIndex(), 2);
    EXPECT_EQ(bar.shown().seq, 11);
    EXPECT_EQ(bar.shown().title, "Pinned message #2");

    // One pin: no number, and taps jump without cycling.
    setPins(3, {8});
    EXPECT_EQ(bar.shown().title, "Pinned message");
    bar.click();
    EXPECT_EQ(bar.shown().seq, 8);
    // No pins: the slot shrinks the bar away.
    setPins(3, {});
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(slot()->animation().duration(), 180);
    ASSERT_TRUE(waitUntil([&] { return slot()->height() == 0; }, 2s));
}

TEST_F(PinnedTest, APinNotLoadedReadsTapToSeeItAndATapPagesToIt)
{
    // A group where the user may not pin: the pin icon, no "Unpin".
    chats = QJsonArray{pinnedChat(4, "group", "Long", {5, 300}, 300)};
    showChat(4);
    PinnedBar &bar = screen->pinnedBar();
    EXPECT_FALSE(bar.offersUnpin());
    EXPECT_FALSE(bar.unpinButton().isVisible());
    EXPECT_EQ(bar.shown().title, "Pinned message #2");
    bar.click();
    ASSERT_EQ(bar.shown().seq, 5);
    ASSERT_EQ(store().room(4)->findBySeq(5), nullptr);
    EXPECT_EQ(bar.shown().preview, "Tap to see it");
    bar.click();
    ASSERT_TRUE(waitUntil([&] { return store().room(4)->findBySeq(5) != nullptr; }, 5s));
    EXPECT_GT(service.requestsTo("/v1/chats/4/messages").size(), 2) << "older pages until the pin came";
    bar.click();
    EXPECT_EQ(bar.shown().preview, "m5");
}

TEST_F(PinnedTest, TheContextStripCapsAtSevenGrowsUnderThePointerAndOffersMore)
{
    const QStringList nine{"❤️", "🔥", "💯", "🍾", "💋", "👍", "😭", "😡", "💩"};
    QString picked;
    ReactionStrip strip(nine, QStringLiteral("🔥"), true, [&](const QString &p) { picked = p; }, nullptr,
                        ReactionStrip::Look::header);
    strip.resize(strip.sizeHint());
    strip.show();
    EXPECT_EQ(strip.reactions(), nine.mid(0, 7));
    EXPECT_EQ(strip.cellCount(), 8) << "seven and the chevron";
    EXPECT_EQ(strip.cellRect(0).size(), QSize(34, 34));
    EXPECT_EQ(strip.sizeHint(), QSize(6 + 8 * 34 + 6, 1 + 34 + 2));
    QTest::mouseMove(&strip, strip.cellRect(2).center());
    ASSERT_TRUE(waitUntil([&] { return strip.scaleOf(2) == ReactionStrip::kHoverScale; }, 1s));
    QTest::mouseMove(&strip, strip.cellRect(3).center());
    ASSERT_TRUE(waitUntil([&] { return strip.scaleOf(2) == 1.0 && strip.scaleOf(3) == ReactionStrip::kHoverScale; }, 1s));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.cellRect(7).center());
    EXPECT_EQ(picked, "react-any");
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.cellRect(6).center());
    EXPECT_EQ(picked, "react:😭");
    // The pill keeps its own cells and every reaction it is given.
    ReactionStrip pill(nine, std::nullopt, false, {});
    EXPECT_EQ(pill.cellCount(), 9);
    EXPECT_EQ(pill.sizeHint().height(), 6 + 36 + 6);
}

#ifdef QUILLMAR_CHAT_SHOTS_DIR
TEST_F(PinnedTest, PicturesOfThePinnedBar)
{
    const QString folder = QStringLiteral(QUILLMAR_CHAT_SHOTS_DIR);
    QDir().mkpath(folder);
    chats = QJsonArray{pinnedChat(3, "private", "Ann Lee", {4, 8, 11, 12, 9})};
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        if (!screen)
            showChat(3);
        waitUntil([] { return false; }, 300ms);
        EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/pinned-bar-" + look + ".png"));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
#endif
