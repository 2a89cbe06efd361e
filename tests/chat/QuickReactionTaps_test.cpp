// Double clicks that react, over the fake service: the quick reaction within 400 ms on one
// message, taken back by the same emoji without a burst, nothing for unsent, deleted, service and
// unjoined messages, Ctrl+click selecting; the touch path waiting 220 ms before the message menu;
// and, against a toy keyed by position, why the two clicks are matched by message. Also the
// message menu opened from the chat screen, with its answers carried out.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/MessageMenu.h"
#include "ui/Menu.h"
#include "screens/chat/menu/QuickReactionSheet.h"
#include "screens/settings/SettingsScreen.h"
#include "ui/Text.h"
#include "widgets/SettingsRow.h"
#include "screens/chat/list/QuickReactionTaps.h"
#include "screens/chat/menu/Selection.h"
#include "state/QuickReaction.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// Chat 3 with Ann (user 103): her messages seq 1 and 2, the second already wearing the user's ❤️.
class TapsTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        QuickReaction::resetForTesting();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        QJsonObject second = messageJson(3, 2, 103, "second one", 1);
        second.insert("my_reaction", QuickReaction::kDefault);
        history = QJsonArray{messageJson(3, 1, 103, "first one", 0), second};
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &) { return FakeReply::json(history); });
        for (int seq : {1, 2})
            service.on("PUT", QStringLiteral("/v1/chats/3/messages/%1/reaction").arg(seq),
                       FakeReply::json(QJsonObject{{"reactions", QJsonArray()}}));
    }
    void TearDown() override
    {
        ChatStackTest::TearDown();
        QuickReaction::resetForTesting();
    }
    ChatScreen &showChat()
    {
        pushChat(3);
        EXPECT_TRUE(waitUntil([&] {
            return screen->loaded() && !stack->isTransitioning() && screen->list().rows().rowOfSeq(2) >= 0;
        }, 5s));
        screen->taps().burst = [this](const QString &emoji, QPointF) { bursts.append(emoji); };
        return *screen;
    }
    QPoint centreOf(qint64 seq) const { return screen->list().bubbleRect(screen->list().rows().rowOfSeq(seq)).center(); }
    void doubleClick(qint64 seq, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, mods, centreOf(seq));
        QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, mods, centreOf(seq), 50);
    }
    QList<QJsonValue> reactionsSent(qint64 seq) const
    {
        QList<QJsonValue> sent;
        for (const FakeRequest &request : service.requestsTo(QStringLiteral("/v1/chats/3/messages/%1/reaction").arg(seq)))
            sent.append(request.json().toObject().value("emoji"));
        return sent;
    }

    QJsonArray history;
    QStringList bursts;
};

ChatMessage messageWith(const std::function<void(ChatMessage &)> &change)
{
    ChatMessage m;
    m.seq = 4;
    m.kind = QStringLiteral("text");
    change(m);
    return m;
}

} // namespace

TEST(QuickReactionTapsRule, NoQuickReactionForUnsentDeletedServiceOrUnjoined)
{
    QuickReaction::resetForTesting();
    Chat chat;
    chat.type = QStringLiteral("private");
    Chat preview = chat;
    preview.type = QStringLiteral("channel");
    preview.preview = true;
    struct Case {
        const char *what;
        ChatMessage message;
        const Chat &chat;
        bool gets;
    };
    const Case cases[] = {
        {"a sent message", messageWith([](ChatMessage &) {}), chat, true},
        {"unsent", messageWith([](ChatMessage &m) { m.seq.reset(); }), chat, false},
        {"deleted", messageWith([](ChatMessage &m) { m.deleted = true; }), chat, false},
        {"a service message", messageWith([](ChatMessage &m) { m.kind = "service"; }), chat, false},
        {"a post of an unjoined channel", messageWith([](ChatMessage &) {}), preview, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickReactionTaps::doubleTapReaction(c.message, c.chat).has_value(), c.gets) << c.what;
}

TEST_F(TapsTest, ADoubleClickReactsAndTheSameEmojiAgainTakesItBackWithoutABurst)
{
    showChat();
    doubleClick(1);
    ASSERT_TRUE(waitUntil([&] { return reactionsSent(1).size() == 1; }, 3s));
    EXPECT_EQ(reactionsSent(1)[0].toString(), QuickReaction::kDefault);
    EXPECT_EQ(bursts, QStringList{QuickReaction::kDefault});
    // Seq 2 already wears the heart: a double click takes it back, with no burst.
    doubleClick(2);
    ASSERT_TRUE(waitUntil([&] { return reactionsSent(2).size() == 1; }, 3s));
    EXPECT_TRUE(reactionsSent(2)[0].isNull()) << "taken back";
    EXPECT_EQ(bursts.size(), 1);
    // Two clicks further apart than 400 ms are two single clicks.
    QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, {}, centreOf(1));
    QTest::qWait(450);
    QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, {}, centreOf(1));
    settle(200ms);
    EXPECT_EQ(reactionsSent(1).size(), 1);
    // Ctrl+click selects and never reacts.
    QTest::qWait(450);
    QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(1));
    settle(200ms);
    EXPECT_EQ(reactionsSent(1).size(), 1);
    EXPECT_TRUE(screen->selection().selecting());
}

// A toy keyed by the click's position reacts when the second click lands on the next message at
// the same height once the list has moved; keyed by message, that counts as a first click.
TEST_F(TapsTest, TwoClicksOnTwoMessagesAreTwoFirstClicks)
{
    showChat();
    QuickReactionTaps &taps = screen->taps();
    const ChatPtr chat = store().chat(3);
    const QPointF at(100, 300); // the same window point for both: the list scrolled between them
    std::optional<QPointF> toyFirst;
    bool toyReacted = false;
    auto toy = [&](QPointF point) {
        toyReacted = toyFirst && (*toyFirst - point).manhattanLength() < 4;
        toyFirst = point;
    };
    toy(at);
    taps.quickReact(store().room(3)->findBySeq(1), *chat, at, {});
    toy(at);
    taps.quickReact(store().room(3)->findBySeq(2), *chat, at, {});
    EXPECT_TRUE(toyReacted);
    settle(200ms);
    EXPECT_TRUE(reactionsSent(1).isEmpty());
    EXPECT_TRUE(reactionsSent(2).isEmpty());
    EXPECT_EQ(taps.tapKey(), messageKey(*store().room(3)->findBySeq(2))) << "the second is a first click on its own message";
}

TEST_F(TapsTest, ATouchTapWaitsThenOpensTheMessageMenu)
{
    showChat();
    QuickReactionTaps &taps = screen->taps();
    const ChatPtr chat = store().chat(3);
    taps.quickReact(store().room(3)->findBySeq(1), *chat, QPointF(100, 300), {}, false);
    QTest::qWait(150);
    EXPECT_EQ(stackWindow->findChild<MessageMenu *>(), nullptr) << "still waiting for a second tap";
    MessageMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<MessageMenu *>()) != nullptr; }, 2s));
    // The menu anchors to the bubble, with the private chat's pill and the picture of the bubble.
    const QRect bubble = screen->list().bubbleRect(screen->list().rows().rowOfSeq(1));
    ASSERT_NE(menu->pill(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->card()->isVisible(); }, 2s)) << "opened fully";
    // Near the list's end there is room only above: the pill stands 8 above the bubble.
    const QPoint top = screen->list().viewport()->mapTo(stackWindow.get(), bubble.topLeft());
    const QRectF pill = menu->currentLayout().piece(MenuPiece::Kind::pill)->rect;
    EXPECT_NEAR(pill.bottom(), top.y() - 8, 1);
    EXPECT_NEAR(pill.left(), top.x(), 1) << "others' messages: from the bubble's left edge";
    // "Reply" makes the message the reply target.
    const QRect reply = menu->rowRect("reply");
    ASSERT_FALSE(reply.isEmpty());
    QTest::mouseClick(menu->card(), Qt::LeftButton, {}, menu->card()->mapFrom(menu, reply.center()));
    ASSERT_TRUE(waitUntil([&] { return screen->sending().replyTo() != nullptr; }, 3s));
    EXPECT_EQ(screen->sending().replyTo()->seq, 1);
    ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() == nullptr; }, 2s)) << "closed";
}

TEST_F(TapsTest, TheSelectionBarsMoreOpensTheMenuAndAReactionComesBack)
{
    showChat();
    screen->openActions(store().room(3)->findBySeq(1));
    MessageMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<MessageMenu *>()) && menu->card()->isVisible(); }, 2s));
    QWidget *row = menu->pill()->row();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(6 + 36 + 18, row->height() / 2)); // the second emoji
    ASSERT_TRUE(waitUntil([&] { return reactionsSent(1).size() == 1; }, 3s));
    EXPECT_EQ(reactionsSent(1)[0].toString(), QStringLiteral("🔥"));
    // The backdrop answers nothing.
    screen->openActions(store().room(3)->findBySeq(1));
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<MessageMenu *>()) && menu->card()->isVisible(); }, 2s));
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(470, 750));
    ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() == nullptr; }, 2s));
    settle(200ms);
    EXPECT_EQ(reactionsSent(1).size(), 1);
}

TEST_F(TapsTest, TheSheetSavesThePickAndShowsAnOutsideChoiceFirst)
{
    showChat();
    startDetached(pickQuickReaction(screen), "test.sheet");
    QuickReactionSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = stackWindow->findChild<QuickReactionSheet *>()) != nullptr; }, 2s));
    EXPECT_EQ(sheet->choices(), QuickReaction::defaults());
    settle(400ms);
    QWidget *fire = sheet->findChild<QWidget *>(QStringLiteral("quick-reaction-🔥"));
    ASSERT_NE(fire, nullptr);
    QTest::mouseClick(fire, Qt::LeftButton, {}, fire->rect().center());
    ASSERT_TRUE(waitUntil([&] { return QuickReaction::chosen() == QStringLiteral("🔥"); }, 2s));
    // Reopened: the choice is ringed; a choice from outside the defaults shows first.
    run(QuickReaction::choose(QStringLiteral("🦄")));
    QuickReactionSheet again([](const QString &) {});
    EXPECT_EQ(again.choices().first(), QStringLiteral("🦄"));
}

TEST(QuickReactionSample, TheSampleMessageWrapsInItsBubbleInsteadOfBeingCut)
{
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    QuickReactionSheet sheet([](const QString &) {});
    sheet.resize(420, sheet.heightForWidth(420));
    QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    sheet.render(&image);
    // The bubble's text starts 119 down and 46 in; its second line holds the last word in dark ink
    // (the reaction chip below it is blue, red and white).
    const double line = theme::TextRoles::entry(theme::themeOf(&sheet).textTheme).lineHeightPx();
    int ink = 0;
    for (int y = int(119 + line + 2); y < int(119 + 2 * line - 2); ++y)
        for (int x = 46; x < 46 + 236; ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(ink, 20) << "the sample's last word shows on a second line";
}

TEST_F(TapsTest, TheSettingsRowShowsTheChoiceAndOpensTheSheet)
{
    open();
    auto *page = new SettingsScreen(*tree->services);
    root().push(page);
    settle(400ms);
    auto *row = page->findChild<widgets::SettingsRow *>(QStringLiteral("settings-quick-reaction"));
    ASSERT_NE(row, nullptr);
    auto *emoji = row->findChild<ui::Text *>(QStringLiteral("quick-reaction-emoji"));
    ASSERT_NE(emoji, nullptr);
    EXPECT_EQ(emoji->text(), QuickReaction::kDefault);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QuickReactionSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = stackWindow->findChild<QuickReactionSheet *>()) != nullptr; }, 2s));
    settle(400ms);
    QWidget *fire = sheet->findChild<QWidget *>(QStringLiteral("quick-reaction-🔥"));
    ASSERT_NE(fire, nullptr);
    QTest::mouseClick(fire, Qt::LeftButton, {}, fire->rect().center());
    ASSERT_TRUE(waitUntil([&] { return emoji->text() == QStringLiteral("🔥"); }, 2s)) << "the row follows the choice";
    EXPECT_EQ(QuickReaction::chosen(), QStringLiteral("🔥"));
}
