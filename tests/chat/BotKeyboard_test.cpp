// Bots' inline keyboards in the message list: the tiles' corners, markers and equal shares; a tap
// while the tile's press runs does nothing; the spinner goes when the press ends or fails; many
// keyboards add no widget.
#include "screens/chat/parts/BotKeyboard.h"
#include "screens/chat/list/MessageList.h"
#include "state/MessageLabels.h"

#include "support/RunTask.h"

#include <QCoro/QCoroSignal>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using quillmar::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The label doubles as the callback data, so every button made here starts with a callback action.
// A test that wants a link alone must reset callbackData first.
InlineButton callback(const QString &text)
{
    InlineButton button;
    button.text = text;
    button.callbackData = text;
    return button;
}

// Rising seq values give distinct clientMsgIds and times one second apart from noon, so the
// messages stay in order within one day. An empty keyboard leaves m->keyboard unset instead of
// storing an empty list.
MessagePtr botMessage(qint64 seq, InlineKeyboard keyboard)
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = 1;
    m->seq = seq;
    m->senderId = 7;
    m->clientMsgId = "c" + QString::number(seq);
    m->text = "Pick " + QString::number(seq);
    m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq));
    if (!keyboard.isEmpty())
        m->keyboard = std::move(keyboard);
    return m;
}

// A shown message list for user 42 in a private chat; botMessage() sends as user 7, so its
// messages come from the other side.
struct KeyboardList {
    MessageListView view;
    Chat chat;
    KeyboardList()
    {
        chat.id = 1;
        chat.type = "private";
        view.setChat(chat, {.myId = 42});
        view.resize(480, 640);
        view.show();
        // An EXPECT rather than an ASSERT, because gtest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The message is looked up from the end because the list also holds day labels: one message
    // gives a label row and then its own row.
    int lastRow() { return view.rows().rowCount() - 1; }
    // Tile rectangles are relative to their row's top left corner, so the row's position is added
    // to get a viewport point for a mouse click.
    QPoint centreOf(const BotTile &tile, int row)
    {
        return view.rowRect(row).topLeft() + tile.rect.center().toPoint();
    }
};

} // namespace

TEST(BotKeyboard, CornersAsTheKeyboardMeetsTheBubbleAndEnds)
{
    using R = CornerRadii;
    // The columns are the tile's row, its index in that row, the number of rows and the tiles in
    // this row. Outer top corners of the first row get 5, bottom corners of a last row's outer
    // tiles 14, the others 8. With rows of 3 and 1, the lower tile has 8 above and 14 below.
    const struct {
        int row, index, rows, count;
        R radii;
    } cases[] = {
        // One button: top corners 5, bottom corners 14.
        {0, 0, 1, 1, {.topLeft = 5, .topRight = 5, .bottomLeft = 14, .bottomRight = 14}},
        // Rows of 3 and 1.
        {0, 0, 2, 3, {.topLeft = 5, .topRight = 8, .bottomLeft = 8, .bottomRight = 8}},
        {0, 1, 2, 3, {.topLeft = 8, .topRight = 8, .bottomLeft = 8, .bottomRight = 8}},
        {0, 2, 2, 3, {.topLeft = 8, .topRight = 5, .bottomLeft = 8, .bottomRight = 8}},
        {1, 0, 2, 1, {.topLeft = 8, .topRight = 8, .bottomLeft = 14, .bottomRight = 14}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(botTileRadii(c.row, c.index, c.rows, c.count), c.radii) << c.row << "/" << c.index;

    InlineButton both = callback("App");
    both.webAppUrl = "https://app.example";
    both.url = "https://example.com";
    InlineButton link = callback("Site");
    // Without its callback data the button has only the link, unlike "both", which carries all
    // three actions.
    link.callbackData.reset();
    link.url = "https://example.com";
    EXPECT_EQ(botButtonMarker(both), "apps") << "the web app comes first";
    EXPECT_EQ(botButtonMarker(link), "north_east");
    EXPECT_EQ(botButtonMarker(callback("Vote")), "");

    // A line's tiles share its width with 3 between them; tiles are at least 44 high.
    const BotKeyboardLayout layout =
        layBotKeyboard({{callback("a"), callback("b"), callback("c")}, {callback(QString("A much longer label than fits here ").repeated(3))}},
                       10, 100, 303, 1);
    ASSERT_EQ(layout.tiles.size(), 4u);
    // Two gaps of 3 leave 303 - 6 = 297 for three tiles, so 99 each. The second starts one tile
    // and one gap after the left edge at 10.
    EXPECT_DOUBLE_EQ(layout.tiles[0].rect.width(), 99);
    EXPECT_DOUBLE_EQ(layout.tiles[1].rect.left(), 10 + 99 + 3);
    EXPECT_DOUBLE_EQ(layout.tiles[0].rect.top(), 103);
    EXPECT_GE(layout.tiles[0].rect.height(), 44);
    // Shares are counted per row: a tile alone in its row gets the full 303, whatever the row
    // above holds.
    EXPECT_DOUBLE_EQ(layout.tiles[3].rect.width(), 303);
    EXPECT_FALSE(layout.tiles[0].label == nullptr);
    EXPECT_TRUE(layout.tiles[3].label == nullptr) << "a long label fades instead of wrapping";
    EXPECT_FALSE(layout.tiles[3].faded.isNull());
    EXPECT_DOUBLE_EQ(layout.bottom, layout.tiles[3].rect.bottom() + 2);
}

TEST(BotKeyboard, ATapWhileBusyIsIgnoredAndTheSpinnerGoesWhenThePressEndsOrFails)
{
    KeyboardList f;
    int presses = 0;
    QTimer finish;
    finish.setSingleShot(true);
    bool fail = false;
    // The press stays suspended until the test starts the timer, so the busy state can be checked
    // in between. A coroutine frame copies the parameters but not a lambda's captures, so the
    // closure must outlive the press.
    f.view.setBotKeyboard(QColor(0, 0, 0, 80), [&](MessagePtr, InlineButton) -> QCoro::Task<> {
        ++presses;
        co_await qCoro(&finish, &QTimer::timeout);
        if (fail)
            throw std::runtime_error("press failed");
    });
    const MessagePtr message = botMessage(1, {{callback("Yes"), callback("No")}});
    f.view.setMessages({message});
    f.view.viewport()->repaint();
    const int row = f.lastRow();
    const BotKeyboardLayout *keyboard = f.view.keyboardOf(row);
    ASSERT_TRUE(keyboard);
    ASSERT_EQ(keyboard->tiles.size(), 2u);
    // Kept as a plain point, as the tiles may be laid out anew when the message is replaced. Both
    // texts are short, so the tile is expected at the same place.
    const QPoint yes = f.centreOf(keyboard->tiles[0], row);
    BotKeyboardPresses &state = *f.view.keyboardPresses();
    const QString key = messageKey(*message);

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, yes);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(state.busy(key, 0, 0));
    EXPECT_FALSE(state.busy(key, 0, 1));
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, yes);
    EXPECT_EQ(presses, 1) << "the second tap is ignored while the first runs";
    // The row laid out again (a new record) keeps the tile busy.
    auto edited = std::make_shared<ChatMessage>(*message);
    edited->text = "Pick again";
    f.view.setMessages({edited});
    f.view.viewport()->repaint();
    EXPECT_TRUE(state.busy(key, 0, 0));
    // A zero timeout fires on the next pass of the event loop, so the press resumes inside the
    // wait, not in this call.
    finish.start(0);
    ASSERT_TRUE(waitUntil([&] { return !state.busy(key, 0, 0); }, 2s));

    // A failing press clears the spinner too.
    fail = true;
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, yes);
    EXPECT_EQ(presses, 2);
    // The exception is thrown after the await, so a press that will fail is still busy here.
    EXPECT_TRUE(state.busy(key, 0, 0));
    finish.start(0);
    EXPECT_TRUE(waitUntil([&] { return !state.busy(key, 0, 0); }, 2s));
}

TEST(BotKeyboard, FiftyKeyboardsAddNoWidget)
{
    KeyboardList f;
    f.view.setBotKeyboard(QColor(0, 0, 0, 80), [](MessagePtr, InlineButton) -> QCoro::Task<> { co_return; });
    // The baseline is taken with a message already shown but without a keyboard, so the later
    // count differs only by what the keyboards add.
    f.view.setMessages({botMessage(0, {})});
    f.view.viewport()->repaint();
    const qsizetype children = f.view.findChildren<QWidget *>().size();
    QList<MessagePtr> messages;
    for (int i = 1; i <= 50; ++i)
        messages << botMessage(i, {{callback("One"), callback("Two")}, {callback("Three")}});
    f.view.setMessages(messages);
    f.view.viewport()->repaint();
    // Painting at both ends of the list gives keyboards far apart a chance to create widgets
    // before the count.
    f.view.scrollToTop();
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.findChildren<QWidget *>().size(), children);
}

TEST(BubbleChips, DayLabelsAndServiceLinesSitInRoundedBoxesAndLongLinesWrap)
{
    KeyboardList f;
    auto service = [](qint64 seq, const QString &text) {
        auto m = std::make_shared<ChatMessage>();
        m->chatId = 1;
        m->seq = seq;
        m->senderId = 7;
        m->clientMsgId = "s" + QString::number(seq);
        m->kind = "service";
        m->text = text;
        m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq));
        return MessagePtr(m);
    };
    f.view.setMessages({service(1, "Ann joined"), service(2, QString("Ann changed the group's name to a very long one ").repeated(4))});
    f.view.viewport()->repaint();
    ASSERT_EQ(f.view.rows().rowCount(), 3) << "a day label and two service lines";
    const int day = f.view.rowRect(0).height();
    const int shortLine = f.view.rowRect(1).height();
    const int longLine = f.view.rowRect(2).height();
    EXPECT_EQ(day, shortLine) << "one line each: 8 + 5 + the line + 5 + 8";
    // The parts add up to 39, with 13 as the least height of a text line.
    EXPECT_GE(day, 8 + 5 + 13 + 5 + 8);
    EXPECT_GT(longLine, shortLine + 10) << "a long service line wraps inside the 24-pixel margins";
}
