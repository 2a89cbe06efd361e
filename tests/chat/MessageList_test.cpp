// The message list: rows with day chips and runs, changes told to the list by key, only the rows
// on screen and the build-ahead laid out, one row laid out again for one change, paging older
// without moving the view, arrivals, jumps, and pictures of each kind of bubble in both themes.
#include "screens/chat/MessageList.h"

#include "state/MessageLabels.h"

#include "support/RunTask.h"

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

constexpr qint64 kMe = 42;

// Message seq `seq` of a chat: every 10 a new day (at noon), senders alternating in pairs.
MessagePtr messageAt(qint64 seq, qint64 sender = -1, QString text = {})
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = 1;
    m->seq = seq;
    m->senderId = sender >= 0 ? sender : (seq / 2) % 2 == 0 ? kMe : 7;
    m->clientMsgId = "c" + QString::number(seq);
    m->text = text.isEmpty() ? "Message number " + QString::number(seq) + QString(" and more words").repeated(int(seq % 4))
                             : text;
    m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1).addDays(seq / 10), QTime(12, 0)).addSecs(seq % 10 * 60));
    return m;
}

QList<MessagePtr> range(qint64 from, qint64 to)
{
    QList<MessagePtr> list;
    for (qint64 seq = from; seq <= to; ++seq)
        list.append(messageAt(seq));
    return list;
}

Chat groupChat()
{
    Chat chat;
    chat.id = 1;
    chat.type = "group";
    chat.title = "Team";
    return chat;
}

struct ListFixture {
    MessageListView view;
    Chat chat = groupChat();
    ListFixture()
    {
        view.setChat(chat, inputs());
        view.resize(480, 640);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    MessageListView::Inputs inputs()
    {
        return {.myId = kMe,
                .ticks = [this](const ChatMessage &m) { return labels::ticksFor(chat, m); },
                .name = [](const ChatMessage &m) { return m.senderId == 7 ? QString("Ann") : QString("Me"); },
                .repliedTo = {}};
    }
    int topOf(const QString &key) { return view.rowRect(view.rows().rowOfKey(key)).top(); }
};

} // namespace

TEST(MessageRows, DayChipsRunsAndLabels)
{
    const QDateTime now(QDate(2026, 1, 3), QTime(18, 0));
    QList<MessagePtr> messages = {messageAt(10, kMe), messageAt(11, kMe), messageAt(12, 7), messageAt(20, 7)};
    const auto rows = buildRows(messages, now);
    QStringList keys;
    for (const auto &row : rows)
        keys << row.key;
    EXPECT_EQ(keys, QStringList({"d:2026-1-2", "m:42:c10", "m:42:c11", "m:7:c12", "d:2026-1-3", "m:7:c20"}));
    EXPECT_EQ(rows[0].chipText, "Yesterday");
    EXPECT_EQ(rows[4].chipText, "Today");
    EXPECT_TRUE(rows[1].joinedBelow);
    EXPECT_TRUE(rows[2].joinedAbove);
    EXPECT_FALSE(rows[2].joinedBelow) << "another sender";
    EXPECT_FALSE(rows[5].joinedAbove) << "a day chip parts a run";

    EXPECT_EQ(dayLabel(QDateTime(QDate(2025, 12, 5), QTime(9, 0)), now), "5 December 2025");
    EXPECT_EQ(dayLabel(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), now), "1 January");
}

TEST(MessageRows, ChangesReachTheListAsRowsByKey)
{
    // One record per message, as the store keeps them: unchanged messages keep their pointers.
    const QList<MessagePtr> pool = range(0, 40);
    auto range = [&](int from, int to) { return pool.mid(from, to - from + 1); };
    MessageListModel model;
    model.setMessages(range(15, 29));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // An older page of the same day: the day's chip stays on top, the page comes in under it.
    model.setMessages(range(10, 29));
    EXPECT_TRUE(removed.isEmpty());
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 5) << "five messages";
    ASSERT_EQ(changed.size(), 1) << "the message under the page now joins it";
    EXPECT_TRUE(model.row(changed[0][0].toModelIndex().row()).joinedAbove);
    EXPECT_EQ(model.row(0).key, "d:2026-1-2");
    // A page of the day before: its own chip and messages above.
    inserted.clear();
    model.setMessages(range(5, 29));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 5);

    // An arrival below.
    auto list = range(5, 29);
    list.append(messageAt(30));
    inserted.clear();
    removed.clear();
    model.setMessages(list);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), model.rowCount() - 2) << "a new day's chip and the message";
    EXPECT_TRUE(removed.isEmpty());

    // An edit is a new record: one row changes.
    auto edited = std::make_shared<ChatMessage>(*list[5]);
    edited->text = "edited";
    list[5] = edited;
    inserted.clear();
    changed.clear();
    model.setMessages(list);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(model.row(changed[0][0].toModelIndex().row()).message, edited);
    EXPECT_TRUE(inserted.isEmpty());

    // The very same records: nothing at all. A day that empties loses its chip.
    changed.clear();
    model.setMessages(list);
    EXPECT_TRUE(changed.isEmpty());
    list.removeLast();
    model.setMessages(list);
    EXPECT_EQ(model.rowOfKey("d:2026-1-4"), -1);
    EXPECT_TRUE(reset.isEmpty());
}

TEST(MessageListView, LaysOutOnlyTheShownRowsAndOneRowPerChange)
{
    ListFixture f;
    f.chat.peerLastReadSeq = 4995;
    f.view.setChat(f.chat, f.inputs());
    f.view.setSlid(true);
    auto list = range(1, 5000);
    f.view.setMessages(list);
    f.view.viewport()->repaint();
    const quint64 opened = f.view.layoutCount();
    // 640 px of view and 900 px ahead above: a few dozen rows, not thousands.
    EXPECT_GT(opened, 10u);
    EXPECT_LT(opened, 120u);
    const int children = int(f.view.findChildren<QWidget *>().size());

    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), opened) << "a repaint lays out nothing";

    // An edit relays out its row only.
    auto edited = std::make_shared<ChatMessage>(*list[4998]);
    edited->text[0] = 'm'; // the same size
    list[4998] = edited;
    f.view.setMessages(list);
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), opened + 1);

    // A read mark changes the ticks of the own messages it reaches: those rows only.
    const int ownOnScreen = [&] {
        int count = 0;
        for (int row : f.view.visibleRows())
            count += f.view.rows().row(row).message && f.view.rows().row(row).message->senderId == kMe;
        return count;
    }();
    ASSERT_GT(ownOnScreen, 0);
    f.chat.peerLastReadSeq = 4997; // 4996 and 4997 are own (seq / 2 even) and now read
    f.view.setChat(f.chat, f.inputs());
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), opened + 1 + 2);

    EXPECT_EQ(int(f.view.findChildren<QWidget *>().size()), children) << "no widget per message";
}

TEST(MessageListView, PagingOlderAndArrivalsKeepTheViewAndAskOncePerApproach)
{
    ListFixture f;
    f.view.setMessages(range(951, 1000));
    QSignalSpy older(&f.view, &MessageListView::wantsOlder);
    EXPECT_TRUE(f.view.atBottom());
    // Near the top: one ask, however often it scrolls there; each page that lands keeps the view
    // and allows the next ask.
    QString anchor;
    int top = 0;
    for (qint64 from = 901; from > 0; from -= 50) {
        f.view.scrollToTop();
        f.view.scrollByPixels(30);
        f.view.scrollByPixels(-10);
        EXPECT_EQ(older.size(), (951 - from) / 50) << from;
        anchor = f.view.endAnchorKey();
        top = f.topOf(anchor);
        f.view.setMessages(range(from, 1000));
        EXPECT_EQ(f.topOf(anchor), top) << from;
    }
    // Arrivals while scrolled up stay below; at the end they come into view.
    auto list = range(1, 1000);
    for (qint64 seq = 1001; seq <= 1020; ++seq)
        list.append(messageAt(seq));
    f.view.setMessages(list);
    EXPECT_EQ(f.topOf(anchor), top);
    f.view.scrollToBottom();
    list.append(messageAt(1021));
    f.view.setMessages(list);
    const int last = f.view.rows().rowCount() - 1;
    EXPECT_EQ(f.view.rowRect(last).bottom() + 1, f.view.viewport()->height());
}

TEST(MessageListView, JumpsCentreAndFlashTheirMessage)
{
    ListFixture f;
    f.view.setMessages(range(1, 3000));
    EXPECT_TRUE(f.view.jumpTo(120));
    const int row = f.view.rows().rowOfSeq(120);
    EXPECT_EQ(f.view.highlightedKey(), f.view.rows().row(row).key);
    EXPECT_NEAR(f.view.visualRect(row).center().y(), f.view.viewport()->height() / 2, 1);
    EXPECT_FALSE(f.view.bubbleRect(row).isEmpty());
    EXPECT_EQ(f.view.rowAtPoint(f.view.bubbleRect(row).center()), row);
    EXPECT_FALSE(f.view.jumpTo(99999)) << "a seq that is not loaded";
    EXPECT_TRUE(quillmar::test::waitUntil([&] { return f.view.highlightedKey().isEmpty(); }, std::chrono::seconds(3)));
}

TEST(MessageListView, PicturesOfEachKindOfBubbleInBothThemes)
{
    ListFixture f;
    QList<MessagePtr> list;
    list.append(messageAt(1, 7, "Hi"));
    list.append(messageAt(2, 7, "A longer message from someone else that wraps onto a second line in the bubble"));
    list.append(messageAt(3, kMe, "Mine, short"));
    auto edited = messageAt(4, kMe, "Mine, edited and read");
    std::const_pointer_cast<ChatMessage>(edited)->editedAt = edited->createdAt;
    list.append(edited);
    auto photo = messageAt(5, 7, "A caption");
    std::const_pointer_cast<ChatMessage>(photo)->kind = "photo";
    std::const_pointer_cast<ChatMessage>(photo)->media = MediaInfo();
    list.append(photo);
    auto deleted = messageAt(6, 7, "gone");
    std::const_pointer_cast<ChatMessage>(deleted)->deleted = true;
    list.append(deleted);
    auto failed = messageAt(7, kMe, "Not sent");
    std::const_pointer_cast<ChatMessage>(failed)->status = SendStatus::failed;
    list.append(failed);
    f.chat.peerLastReadSeq = 4;
    f.view.setChat(f.chat, f.inputs());
    f.view.setMessages(list);
    QDir().mkpath("bubbles");
    for (bool dark : {false, true}) {
        f.view.setDark(dark);
        for (int row = 0; row < f.view.rows().rowCount(); ++row) {
            const QImage image = f.view.rowImage(row);
            ASSERT_FALSE(image.isNull());
            const QString name = QString("bubbles/%1-%2.png").arg(QString(f.view.rows().row(row).key).replace(':', '_'), dark ? "dark" : "light");
            EXPECT_TRUE(image.save(name));
        }
    }
    // Own and others' bubbles stand on their sides and differ in colour.
    f.view.setDark(false);
    const QRect mine = f.view.bubbleRect(f.view.rows().rowOfSeq(3));
    const QRect theirs = f.view.bubbleRect(f.view.rows().rowOfSeq(2));
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_GT(mine.center().x(), theirs.center().x());
    EXPECT_LT(mine.width(), theirs.width()) << "a short text makes a narrow bubble";
    const QImage own = f.view.rowImage(f.view.rows().rowOfSeq(3));
    const QImage other = f.view.rowImage(f.view.rows().rowOfSeq(1));
    const QPoint inOwn = QPoint(mine.right() - 20, own.height() / 2) * own.devicePixelRatio();
    const QPoint inOther = QPoint(theirs.left() + 30, other.height() / 2) * other.devicePixelRatio();
    EXPECT_NE(own.pixelColor(inOwn), other.pixelColor(inOther));
}
