// The message list: rows with day chips and runs, changes told to the list by key, only the rows
// on screen and the build-ahead laid out, one row laid out again for one change, paging older
// without moving the view, arrivals, jumps, and pictures of each kind of bubble in both themes.
#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/Appear.h"
#include "screens/chat/list/Dust.h"
#include "platform/ReduceMotion.h"
#include "screens/chat/parts/MediaFrame.h"

#include "state/MessageLabels.h"

#include "support/FakeMotion.h"
#include "support/RunTask.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// The own user's id. messageAt gives the other half of its messages to sender 7, so a row key
// starting "m:42:" is an own message and "m:7:" the other side's.
constexpr qint64 kMe = 42;

// Message seq `seq` of a chat: every 10 a new day (at noon), senders alternating in pairs.
MessagePtr messageAt(qint64 seq, qint64 sender = -1, QString text = {})
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = 1;
    m->seq = seq;
    // Any sender from 0 up is taken as given; the default -1 picks one from the seq by integer
    // halves. 4 / 2 and 5 / 2 are both 2, even, so 4 and 5 are own; 6 and 7 give 3, odd, so they
    // come from 7. Each run therefore starts on an even seq.
    m->senderId = sender >= 0 ? sender : (seq / 2) % 2 == 0 ? kMe : 7;
    // Row keys are built from the sender and this id, as in "m:7:c12", so two records made for the
    // same seq and sender have the same key although they are different objects.
    m->clientMsgId = "c" + QString::number(seq);
    // An empty text counts as none given and gets the numbered one. Its tail is repeated seq % 4
    // times, none for 8 and three for 7, so rows differ in length and some wrap.
    m->text = text.isEmpty() ? "Message number " + QString::number(seq) + QString(" and more words").repeated(int(seq % 4))
                             : text;
    // Seq 23 falls on 3 January at 12:03: 23 / 10 adds two days and 23 % 10 adds three minutes.
    // Times rise with the seq, which tests of ordered chats rely on.
    m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1).addDays(seq / 10), QTime(12, 0)).addSecs(seq % 10 * 60));
    return m;
}

// Both ends are included, and from greater than to gives an empty list. Every call makes new
// records, so a list built twice has equal contents and keys but different pointers; a test that
// needs unchanged messages to count as the same records must keep one list and change that.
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

// A shown 480 by 640 view with its chat. The ticks callback holds a pointer to this fixture and
// reads its chat when called, so the fixture has to stay where it was made. A test that changes
// the chat afterwards hands it to the view again with setChat.
struct ListFixture {
    MessageListView view;
    Chat chat = groupChat();
    ListFixture()
    {
        view.setChat(chat, inputs());
        view.resize(480, 640);
        view.show();
        // gtest's ASSERT macros return from the function and can't be used in a constructor, so a
        // window that never shows is recorded as a failure here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    MessageListView::Inputs inputs()
    {
        return {.myId = kMe,
                .ticks = [this](const ChatMessage &m) { return labels::ticksFor(chat, m); },
                .name = [](const ChatMessage &m) { return m.senderId == 7 ? QString("Ann") : QString("Me"); },
                .repliedTo = {}};
    }
    // The row number is looked up on each call, because a page landing above shifts every number
    // while the key stays. That lets a test compare a message's place before and after such a
    // change.
    int topOf(const QString &key) { return view.rowRect(view.rows().rowOfKey(key)).top(); }
};

} // namespace

TEST(MessageRows, DayChipsRunsAndLabels)
{
    const QDateTime now(QDate(2026, 1, 3), QTime(18, 0));
    // 10, 11 and 12 fall on 2 January and 20 on 3 January, the day of now. The senders are given
    // so that the first run is 10 and 11, broken by 12, and so that 12 and 20 share a sender with
    // only the day between them.
    QList<MessagePtr> messages = {messageAt(10, kMe), messageAt(11, kMe), messageAt(12, 7), messageAt(20, 7)};
    const auto rows = buildRows(messages, now);
    QStringList keys;
    for (const auto &row : rows)
        keys << row.key;
    EXPECT_EQ(keys, QStringList({"d:2026-1-2", "m:42:c10", "m:42:c11", "m:7:c12", "d:2026-1-3", "m:7:c20"}));
    EXPECT_EQ(rows[0].chipText, "Yesterday");
    EXPECT_EQ(rows[4].chipText, "Today");
    // Index 0 is a chip, so rows 1 to 3 are the messages 10, 11 and 12, row 4 is the second chip
    // and row 5 is message 20.
    EXPECT_TRUE(rows[1].joinedBelow);
    EXPECT_TRUE(rows[2].joinedAbove);
    EXPECT_FALSE(rows[2].joinedBelow) << "another sender";
    EXPECT_FALSE(rows[5].joinedAbove) << "a day chip parts a run";

    // A day in another year than now carries its year. 1 January 2026 is two days before now, so
    // it is neither today nor yesterday, and being in the same year it shows no year.
    EXPECT_EQ(dayLabel(QDateTime(QDate(2025, 12, 5), QTime(9, 0)), now), "5 December 2025");
    EXPECT_EQ(dayLabel(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), now), "1 January");
}

// Service lines are placed by their time, while the seq order decides between equal times. In the
// first case the line has seq 1 but a time in 2026, so it comes after the messages of 2021 and
// under a chip of its own day.
TEST(MessageRows, ServiceLinesStandByTheirTimeAmongTheMessages)
{
    const QDateTime now(QDate(2026, 1, 3), QTime(18, 0));
    // seq, a service line or not, when.
    struct Sent {
        qint64 seq;
        bool service;
        QDateTime at;
    };
    const auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    const struct {
        const char *name;
        QList<Sent> sent;
        QStringList keys;
    } cases[] = {
        {"a group made today for history brought in from an export",
         {{1, true, at(2026, 1, 3, 17, 0)}, {2, false, at(2021, 3, 12, 10, 0)}, {3, false, at(2021, 3, 12, 10, 5)},
          {4, false, at(2021, 3, 13, 9, 0)}},
         {"d:2021-3-12", "m:7:c2", "m:7:c3", "d:2021-3-13", "m:7:c4", "d:2026-1-3", "m:7:c1"}},
        {"the same with a message written after the import",
         {{1, true, at(2026, 1, 3, 17, 0)}, {2, false, at(2021, 3, 12, 10, 0)}, {3, false, at(2026, 1, 3, 17, 30)}},
         {"d:2021-3-12", "m:7:c2", "d:2026-1-3", "m:7:c1", "m:7:c3"}},
        {"an ordinary group keeps its order",
         {{1, true, at(2026, 1, 2, 10, 0)}, {2, false, at(2026, 1, 2, 10, 1)}, {3, true, at(2026, 1, 3, 9, 0)},
          {4, false, at(2026, 1, 3, 9, 1)}},
         {"d:2026-1-2", "m:7:c1", "m:7:c2", "d:2026-1-3", "m:7:c3", "m:7:c4"}},
        {"a line and a message of one moment keep their order",
         {{1, true, at(2026, 1, 3, 9, 0)}, {2, false, at(2026, 1, 3, 9, 0)}, {3, false, at(2026, 1, 3, 9, 0)},
          {4, true, at(2026, 1, 3, 9, 0)}},
         {"d:2026-1-3", "m:7:c1", "m:7:c2", "m:7:c3", "m:7:c4"}},
        {"only service lines",
         {{1, true, at(2026, 1, 3, 9, 0)}, {2, true, at(2026, 1, 3, 9, 5)}},
         {"d:2026-1-3", "m:7:c1", "m:7:c2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<MessagePtr> messages;
        for (const Sent &sent : c.sent) {
            // Records from messageAt are created as non-const objects and only handed out through
            // a const pointer, so casting the const away to finish one is legal. It must happen
            // before the record reaches a list, which treats a record as unchanged as long as its
            // pointer is the same.
            auto m = std::const_pointer_cast<ChatMessage>(messageAt(sent.seq, 7));
            m->createdAt = Timestamp(sent.at);
            // The kind is what makes it a service line. All records come from sender 7 whatever
            // their kind, so every message key in the table starts with "m:7:".
            if (sent.service) {
                m->kind = "service";
                m->text = R"({"action":"create","title":"Imported"})";
            }
            messages.append(m);
        }
        QStringList keys;
        for (const MessageRow &row : buildRows(messages, now))
            keys << row.key;
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(MessageRows, ChangesReachTheListAsRowsByKey)
{
    // One record per message, as the store keeps them: unchanged messages keep their pointers.
    const QList<MessagePtr> pool = range(0, 40);
    // This lambda hides the free function range for the rest of the test. The pool starts at seq
    // 0, so index and seq agree, and the slices share records: range(10, 29) holds the very
    // pointers that range(15, 29) did.
    auto range = [&](int from, int to) { return pool.mid(from, to - from + 1); };
    MessageListModel model;
    model.setMessages(range(15, 29));
    // The spies are attached after the first fill, so they record only what later changes signal.
    // The reset spy is never cleared and is checked at the end, covering every change in between.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // An older page of the same day: the day's chip stays on top, the page comes in under it.
    model.setMessages(range(10, 29));
    EXPECT_TRUE(removed.isEmpty());
    ASSERT_EQ(inserted.size(), 1);
    // The arguments of rowsInserted are the parent, the first row and the last row, both ends
    // included. Row 0 is the chip of 2 January, so the messages 10 to 14 become rows 1 to 5.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 5) << "five messages";
    // 14 and 15 both come from 7, since 14 / 2 and 15 / 2 are 7 and odd. Before the page landed 15
    // was the first message of its day on show; now its row has a neighbour in the same run, and
    // that is the one row whose data changes.
    ASSERT_EQ(changed.size(), 1) << "the message under the page now joins it";
    EXPECT_TRUE(model.row(changed[0][0].toModelIndex().row()).joinedAbove);
    EXPECT_EQ(model.row(0).key, "d:2026-1-2");
    // A page of the day before: its own chip and messages above.
    inserted.clear();
    model.setMessages(range(5, 29));
    ASSERT_EQ(inserted.size(), 1);
    // The messages 5 to 9 are of 1 January, so the chip and five messages take rows 0 to 5, above
    // the old first chip.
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
    // The list starts at seq 5, so index 5 is seq 10. The copy has the same sender and client id,
    // hence the same key, and the model has to report a change of that row instead of a removal
    // and an insertion.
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
    // Message 30 was the only one of 4 January, so its chip has to go with it. rowOfKey answers -1
    // for a key that has no row.
    list.removeLast();
    model.setMessages(list);
    EXPECT_EQ(model.rowOfKey("d:2026-1-4"), -1);
    EXPECT_TRUE(reset.isEmpty());
}

namespace {

// The rows as the model holds them and as they are built from the whole list.
void expectRowsOf(const MessageListModel &model, const QList<MessagePtr> &messages, const QDateTime &now,
                  const RowOptions &options = {})
{
    const std::vector<MessageRow> whole = buildRows(messages, now, options);
    // The count is asserted first because the loop indexes both lists by the same number. gtest's
    // ASSERT leaves only this helper, not the calling test, which goes on to its next step.
    ASSERT_EQ(model.rowCount(), int(whole.size()));
    for (int i = 0; i < model.rowCount(); ++i) {
        const MessageRow &row = model.row(i), &built = whole[std::size_t(i)];
        SCOPED_TRACE(built.key.toStdString());
        EXPECT_EQ(row.key, built.key);
        EXPECT_EQ(row.message, built.message);
        EXPECT_EQ(row.album, built.album);
        EXPECT_EQ(row.chipText, built.chipText);
        EXPECT_EQ(std::tuple(row.joinedAbove, row.joinedBelow, row.leaving),
                  std::tuple(built.joinedAbove, built.joinedBelow, built.leaving));
        // Insertions and removals shift the rows below them, so the lookup by key is compared with
        // the row's real position too. A stale index would otherwise pass the checks of the row
        // contents.
        EXPECT_EQ(model.rowOfKey(built.key), i);
    }
}

// A chat's pool of messages for keyed changes: days of ten, runs of pairs, an album of two photos
// in each day and a service line every third day.
MessagePtr poolMessage(qint64 seq)
{
    auto m = std::const_pointer_cast<ChatMessage>(messageAt(seq));
    // 4 and 5 have the same integer half and so the same sender, in each day. An album needs that,
    // as photos of different senders don't fold together.
    if (seq % 10 == 4 || seq % 10 == 5) {
        m->kind = "photo";
        m->media = MediaInfo();
        // The second photo has the caption, so the album's row takes its key from the second and
        // not from the oldest. Removing or replacing either photo then exercises the choice of
        // which one stands for the album.
        m->text = seq % 10 == 5 ? QString("caption %1").arg(seq) : QString();
        m->extra = QJsonObject{{"album", QString("al%1").arg(seq / 10)}};
    }
    // This hits 9, 39, 69, 99 and so on, always the last message of a day and never one of its
    // photos. Its time stays in order, so an ordinary service line does not by itself call for a
    // full build.
    if (seq % 30 == 9) {
        m->kind = "service";
        m->text = R"({"action":"create","title":"Team"})";
    }
    return m;
}

} // namespace

TEST(MessageRows, KeyedChangesBuildOnlyTheRowsTheyConcern)
{
    // Each step changes the list as the store does and must leave the rows as built from the
    // whole list, told to the list by rows (the model tester checks every signal), without
    // building every row again where the change is local.
    const QDateTime now(QDate(2026, 1, 30), QTime(18, 0));
    QList<MessagePtr> pool;
    for (qint64 seq = 0; seq < 200; ++seq)
        pool.append(poolMessage(seq));
    // A copy under the same key is how an edit looks to the model. It compares records by pointer,
    // so changing the text of the record already in the list would go unnoticed.
    const auto edited = [](const MessagePtr &m) {
        auto copy = std::make_shared<ChatMessage>(*m);
        copy->text += " (edited)";
        return MessagePtr(copy);
    };
    const auto back = [](const MessagePtr &m) { // written, by its time, before the chat began
        auto copy = std::make_shared<ChatMessage>(*m);
        copy->createdAt = Timestamp(QDateTime(QDate(2020, 5, 1), QTime(9, 0)));
        return MessagePtr(copy);
    };
    using Step = std::function<void(QList<MessagePtr> &)>;
    // The steps build on each other, each starting from the list the one before left. The list
    // begins as 90 to 100; after the two older pages it starts at 76, so index 12 in the replacing
    // step is seq 88. Moving or removing a step changes what the later ones do.
    const struct {
        const char *name;
        Step step;
        bool local; // no full build
    } steps[] = {
        {"an arrival joins the run above it", [&](auto &l) { l.append(pool[101]); }, true},
        {"an arrival in a new day", [&](auto &l) { l.append(pool[110]); }, true},
        {"arrivals fill the day", [&](auto &l) { l += pool.mid(111, 8); }, true},
        {"an older page of a whole day", [&](auto &l) { l = pool.mid(80, 10) + l; }, true},
        {"an older page ending inside a day", [&](auto &l) { l = pool.mid(76, 4) + l; }, true},
        {"a record replaced in the middle", [&](auto &l) { l[12] = edited(l[12]); }, true},
        {"one photo of an album goes: the other stands alone", [&](auto &l) { l.removeOne(pool[94]); }, true},
        {"it comes back: the album folds again", [&](auto &l) { l.insert(l.indexOf(pool[95]), pool[94]); }, true},
        {"an album's captioned photo replaced", [&](auto &l) { l[l.indexOf(pool[95])] = edited(pool[95]); }, true},
        {"a message inside a run goes", [&](auto &l) { l.removeOne(pool[97]); }, true},
        {"the whole day above the newest goes", [&](auto &l) { l.removeIf([](const MessagePtr &m) {
                                                                     // Of this day only 100 and 101 were ever added, by
                                                                     // the opening list and the first step. Both rows and
                                                                     // their chip go, and 110 to 118 then follow directly
                                                                     // on the day of 90 to 99.
                                                                     return m->seq >= 100 && m->seq < 110; }); },
         true},
        {"a day with a service line arrives", [&](auto &l) { l += pool.mid(119, 11); }, true},
        {"the newest goes", [&](auto &l) { l.removeLast(); }, true},
        {"a message with an older time arrives", [&](auto &l) { l.append(back(pool[150])); }, false},
        {"it goes again; the times are in order once more", [&](auto &l) { l.removeLast(); }, false},
        {"the next arrival is local again", [&](auto &l) { l.append(pool[130]); }, true},
    };
    MessageListModel model;
    // In Fatal mode the tester aborts the program on an inconsistent signal, for example a row
    // count that does not match the rows announced, so the failure shows at the change that caused
    // it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One whole day and the first message of the next, so the first step can add 101 to the run
    // that 100 starts.
    QList<MessagePtr> list = pool.mid(90, 10) + QList<MessagePtr>{pool[100]};
    model.setMessages(list, now);
    expectRowsOf(model, list, now);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        const quint64 before = model.fullBuilds();
        s.step(list);
        model.setMessages(list, now);
        expectRowsOf(model, list, now);
        // The check works in both directions. A local step must leave the counter alone, and a
        // step marked false must raise it, so a model that missed the times going out of order
        // would fail here as well.
        EXPECT_EQ(model.fullBuilds() == before, s.local);
    }

    // Random changes of a chat whose times are in order, checked the same way.
    std::mt19937 random(7);
    QList<MessagePtr> shown = pool.mid(40, 30);
    MessageListModel soak;
    QAbstractItemModelTester soakTester(&soak, QAbstractItemModelTester::FailureReportingMode::Fatal);
    soak.setMessages(shown, now);
    // The loop ends at the first failure, as every later round would compare lists that have
    // already gone apart. The trace then names the round.
    for (int round = 0; round < 400 && !::testing::Test::HasFailure(); ++round) {
        const qint64 seq = std::uniform_int_distribution<qint64>(0, 199)(random);
        // The first message at or after the drawn seq is both the one to erase or replace, if it
        // is that seq, and the place to insert before if it is not. Inserting there keeps the list
        // in order; past the newest it is the end of the list.
        const auto at = std::find_if(shown.begin(), shown.end(), [&](const MessagePtr &m) { return *m->seq >= seq; });
        const bool present = at != shown.end() && *(*at)->seq == seq;
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        // A draw that does not fit, such as inserting a seq already shown, leaves the list as it
        // was. The model then gets the same records again and has to keep its rows.
        case 0:
            if (!present)
                shown.insert(at, pool[seq]);
            break;
        case 1:
            // The last message is never erased, so the list stays non-empty for all the rounds and
            // shown.back() below has something to return.
            if (present && shown.size() > 1)
                shown.erase(at);
            break;
        default:
            if (present)
                *at = edited(*at);
        }
        soak.setMessages(shown, now);
        SCOPED_TRACE(round);
        expectRowsOf(soak, shown, now);
    }
    EXPECT_EQ(soak.fullBuilds(), 1u) << "only the first";

    // A leaving set, and a change after the day turned, build every row again: the chips may
    // change.
    const quint64 before = soak.fullBuilds();
    // joinedHere adds the closing "joined" row, and the leaving set names the newest message by
    // its key. Both are part of what the rows are built from, so the same options go to the model
    // and to the comparison.
    const RowOptions leaving{.leaving = {messageKey(*shown.back())}, .joinedHere = true};
    soak.setMessages(shown, now, leaving);
    expectRowsOf(soak, shown, now, leaving);
    // One edited record alone would be a local change. Passing now a day later at the same time is
    // what makes the model build everything again.
    shown.back() = edited(shown.back());
    soak.setMessages(shown, now.addDays(1), leaving);
    expectRowsOf(soak, shown, now.addDays(1), leaving);
    // One full build for the new options and one for the new day.
    EXPECT_EQ(soak.fullBuilds(), before + 2);
}

TEST(MessageListView, LaysOutOnlyTheShownRowsAndOneRowPerChange)
{
    ListFixture f;
    // The mark starts below 4996, so the later step to 4997 crosses exactly two own messages near
    // the end of the list, where the view stands.
    f.chat.peerLastReadSeq = 4995;
    f.view.setChat(f.chat, f.inputs());
    f.view.setSlid(true);
    auto list = range(1, 5000);
    f.view.setMessages(list);
    f.view.viewport()->repaint();
    // The count only grows, so each step below is checked as a difference from this value.
    const quint64 opened = f.view.layoutCount();
    // 640 px of view and 900 px ahead above: a few dozen rows, not thousands.
    EXPECT_GT(opened, 10u);
    EXPECT_LT(opened, 120u);
    // The number of child widgets is taken once rows are on show and compared at the end, after an
    // edit and a new read mark.
    const int children = int(f.view.findChildren<QWidget *>().size());

    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), opened) << "a repaint lays out nothing";

    // An edit relays out its row only.
    auto edited = std::make_shared<ChatMessage>(*list[4998]);
    edited->text[0] = 'm'; // the same size
    // The list starts at seq 1, so index 4998 is seq 4999, the last but one and therefore on
    // screen. It comes from 7, which keeps the edit apart from the own messages whose ticks change
    // later.
    list[4998] = edited;
    f.view.setMessages(list);
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), opened + 1);

    // A read mark changes the ticks of the own messages it reaches: those rows only.
    const int ownOnScreen = [&] {
        int count = 0;
        // A chip row has no message, so the pointer is tested before the sender is read. Each true
        // adds one to the count.
        for (int row : f.view.visibleRows())
            count += f.view.rows().row(row).message && f.view.rows().row(row).message->senderId == kMe;
        return count;
    }();
    // Without an own message in view the tick check below could not show anything, so the test
    // stops here instead.
    ASSERT_GT(ownOnScreen, 0);
    f.chat.peerLastReadSeq = 4997; // 4996 and 4997 are own (seq / 2 even) and now read
    f.view.setChat(f.chat, f.inputs());
    f.view.viewport()->repaint();
    // One layout for the edit and two for the own messages 4996 and 4997. Own messages up to 4995
    // were already read and must not be laid out again.
    EXPECT_EQ(f.view.layoutCount(), opened + 1 + 2);

    EXPECT_EQ(int(f.view.findChildren<QWidget *>().size()), children) << "no widget per message";
}

TEST(MessageListView, RowsGivenBeforeTheViewHasItsSizeAreLaidOutOnceAtThatSize)
{
    // As a chat screen does: the cached page is handed over before the list is shown. Painted
    // with render(), which gives a hidden view its pending size as showing it would.
    const Chat chat = groupChat();
    const MessageListView::Inputs inputs{
        .myId = kMe, .ticks = {}, .name = [](const ChatMessage &) { return QString("Ann"); }, .repliedTo = {}};
    QImage picture(480, 640, QImage::Format_ARGB32_Premultiplied);
    MessageListView early;
    early.setChat(chat, inputs);
    early.resize(480, 640);
    // The spy is in place before the messages are handed over, so a request made too early, from
    // rows not yet measured, would be caught by the check that it is empty.
    QSignalSpy older(&early, &MessageListView::wantsOlder);
    early.setMessages(range(1, 12));
    EXPECT_EQ(early.layoutCount(), 0u) << "nothing is measured at the old size";
    EXPECT_TRUE(older.isEmpty());
    early.render(&picture);
    EXPECT_TRUE(early.atBottom());
    QCoreApplication::processEvents(); // the nearness of the oldest row is checked after the paint
    EXPECT_EQ(older.size(), 1) << "the first of 12 rows lies within 400 px once measured";

    // The same page given to a view that had its size first: the same rows, laid out once each.
    MessageListView sized;
    // This view is rendered once while empty, which settles its size before any row exists. The
    // second render then lays out the rows as an ordinary update would.
    sized.setChat(chat, inputs);
    sized.resize(480, 640);
    sized.render(&picture);
    sized.setMessages(range(1, 12));
    sized.render(&picture);
    QCoreApplication::processEvents();
    EXPECT_EQ(early.layoutCount(), sized.layoutCount());
    const int last = early.rows().rowCount() - 1;
    // Equal rectangles of the last row mean equal heights and the same scroll position, so taking
    // the rows early leaves no trace in the final picture.
    EXPECT_EQ(early.rowRect(last), sized.rowRect(last));
}

// Each round scrolls to the top, notes where one row stands, lands a page of fifty above and
// checks that the row has not moved. The pages come from range, so even the messages already shown
// arrive as new records, and the place has to be kept by key.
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
    // From 901 down to 1 in steps of 50 this lands nineteen pages, and (951 - from) / 50 counts
    // the requests expected so far: 1 for 901, 2 for 851, 19 for 1.
    for (qint64 from = 901; from > 0; from -= 50) {
        f.view.scrollToTop();
        // Positive pixels move towards the newest message and negative ones back up. Both moves
        // stay close to the top, so the view approaches the oldest row several times while one
        // request is still open, and must not ask again.
        f.view.scrollByPixels(30);
        f.view.scrollByPixels(-10);
        EXPECT_EQ(older.size(), (951 - from) / 50) << from;
        // The anchor is read after the scrolling and before the page lands. Its top is a viewport
        // coordinate, so equal values before and after mean the reader sees no jump.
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
    // The anchor and its top are still those of the last page above. Twenty messages added at the
    // far end must not move it.
    EXPECT_EQ(f.topOf(anchor), top);
    f.view.scrollToBottom();
    list.append(messageAt(1021));
    f.view.setMessages(list);
    const int last = f.view.rows().rowCount() - 1;
    // QRect::bottom() is the last pixel inside the rectangle, top + height - 1, so one more gives
    // the first pixel below the row. It equals the viewport's height when the row ends exactly at
    // the lower edge.
    EXPECT_EQ(f.view.rowRect(last).bottom() + 1, f.view.viewport()->height());
}

TEST(MessageListView, JumpsCentreAndFlashTheirMessage)
{
    ListFixture f;
    f.view.setMessages(range(1, 3000));
    EXPECT_TRUE(f.view.jumpTo(120));
    const int row = f.view.rows().rowOfSeq(120);
    EXPECT_EQ(f.view.highlightedKey(), f.view.rows().row(row).key);
    // One pixel of slack allows for halving an odd height, in the row or in the viewport.
    EXPECT_NEAR(f.view.visualRect(row).center().y(), f.view.viewport()->height() / 2, 1);
    EXPECT_FALSE(f.view.bubbleRect(row).isEmpty());
    // A point taken from the bubble's rectangle has to lead back to the same row, so the geometry
    // handed out and the hit test agree on coordinates after a far jump.
    EXPECT_EQ(f.view.rowAtPoint(f.view.bubbleRect(row).center()), row);
    EXPECT_FALSE(f.view.jumpTo(99999)) << "a seq that is not loaded";
    // Nothing here clears the highlight; it has to end by itself within the three seconds.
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
    // With the mark at 4 the own messages 3 and 4 are read, while 7 lies beyond it and has failed.
    // The chat has changed since the fixture gave it to the view, so it is set again before the
    // rows are built.
    f.chat.peerLastReadSeq = 4;
    f.view.setChat(f.chat, f.inputs());
    f.view.setMessages(list);
    // The folder is relative to the directory the test runs in. mkpath also succeeds when the
    // folder exists, and pictures of an earlier run are overwritten.
    QDir().mkpath("bubbles");
    for (bool dark : {false, true}) {
        f.view.setDark(dark);
        for (int row = 0; row < f.view.rows().rowCount(); ++row) {
            const QImage image = f.view.rowImage(row);
            ASSERT_FALSE(image.isNull());
            // Row keys contain colons, which Windows does not allow in file names: "m:42:c3" in
            // dark becomes "bubbles/m_42_c3-dark.png". Passing both values to one arg call fills
            // the two places at once, so a percent sign in a key could not be taken for a
            // placeholder.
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

namespace {

// The first point of a row's text where a tap does `kind`, in viewport coordinates.
std::optional<QPoint> spotOf(const MessageListView &view, int row, text::TextTap::Kind kind)
{
    QPointF at;
    // A row without text, such as a chip, gives a null pointer and so no spot. Otherwise at
    // receives the text's place within its row, which is added to the row's own place to get
    // viewport coordinates.
    const text::MessageText *text = view.textOf(row, &at);
    if (!text)
        return std::nullopt;
    const QPoint origin = view.rowRect(row).topLeft() + at.toPoint();
    // The text is probed on a grid, every 4 px down and 2 px across, row by row from the top, so
    // the spot found is the highest and then the leftmost. A point is good only while the layout
    // and scroll position stay as they are, so callers look it up just before they click.
    for (int y = 2; y < text->height(); y += 4)
        for (int x = 1; x < text->naturalWidth(); x += 2)
            if (view.tapAt(origin + QPoint(x, y)).kind == kind)
                return origin + QPoint(x, y);
    return std::nullopt;
}

MessagePtr withEntities(MessagePtr message, QJsonArray entities)
{
    // The record is changed in place and the same pointer returned, and the whole extra object is
    // replaced, not merged. To stand for a changed message in a list already shown, it has to be
    // given a fresh copy.
    auto m = std::const_pointer_cast<ChatMessage>(message);
    m->extra = QJsonObject{{"entities", entities}};
    return m;
}

} // namespace

TEST(MessageListView, TapsInTheTextOpenLinksRevealSpoilersAndHandCommandsToTheirOwnSlot)
{
    ListFixture f;
    auto inputs = f.inputs();
    // Only sender 7 counts as a bot. Messages 2 and 3 have the same text and differ in their
    // sender alone, so the different outcome of "/start" must come from this answer.
    inputs.isBot = [](qint64 id) { return id == 7; };
    f.view.setChat(f.chat, inputs);
    // These are 17 characters after the 9 of "spoiler: ", which is where the entity's offset and
    // length below come from. Changing either text means changing those numbers.
    const QString spoiled = "the secret ending";
    QList<MessagePtr> list{
        messageAt(1, 7, "see example.org/page now"),
        messageAt(2, 7, "try /start please"),              // a known bot: a command
        messageAt(3, 9, "try /start please"),              // not a bot: plain text
        withEntities(messageAt(4, 9, "spoiler: " + spoiled), {QJsonObject{{"type", "spoiler"}, {"offset", 9}, {"length", 17}}}),
        withEntities(messageAt(5, 9, "tap here"),
                     {QJsonObject{{"type", "text_link"}, {"offset", 0}, {"length", 8}, {"url", "command:7:/evil"}}}),
        messageAt(6, 9, "hello @someone"),
    };
    f.view.setMessages(list);
    QSignalSpy links(&f.view, &MessageListView::linkTapped);
    QSignalSpy commands(&f.view, &MessageListView::commandTapped);
    using Kind = text::TextTap::Kind;
    // mouseClick sends a press and a release at the same point through the viewport, so the taps
    // take the same way as a user's.
    auto click = [&](QPoint at) { QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, at); };

    const auto link = spotOf(f.view, f.view.rows().rowOfSeq(1), Kind::link);
    ASSERT_TRUE(link);
    click(*link);
    ASSERT_EQ(links.size(), 1);
    // The text holds a bare host and path; the signal carries the address completed with its
    // scheme.
    EXPECT_EQ(links[0][0].toString(), "https://example.org/page");

    const auto command = spotOf(f.view, f.view.rows().rowOfSeq(2), Kind::command);
    ASSERT_TRUE(command);
    click(*command);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].toLongLong(), 7);
    EXPECT_EQ(commands[0][1].toString(), "/start");
    EXPECT_EQ(links.size(), 1) << "a command is never handed on as a link";
    EXPECT_FALSE(spotOf(f.view, f.view.rows().rowOfSeq(3), Kind::command)) << "a person's slash is plain text";

    // A sender's "command:" link is refused, never run as a command nor opened.
    const auto refused = spotOf(f.view, f.view.rows().rowOfSeq(5), Kind::refused);
    ASSERT_TRUE(refused);
    click(*refused);
    // Both counts stay at the values from the earlier clicks, so the tap on the refused link
    // produced neither signal.
    EXPECT_EQ(commands.size(), 1);
    EXPECT_EQ(links.size(), 1);

    const auto mention = spotOf(f.view, f.view.rows().rowOfSeq(6), Kind::link);
    ASSERT_TRUE(mention);
    click(*mention);
    ASSERT_EQ(links.size(), 2);
    // A mention goes out through the link signal too, with the "@" replaced by a "mention:" prefix
    // that tells it from a web address.
    EXPECT_EQ(links[1][0].toString(), "mention:someone");

    // A spoiler reveals on a tap, and stays revealed when its record changes.
    const int spoilerRow = f.view.rows().rowOfSeq(4);
    const auto hidden = spotOf(f.view, spoilerRow, Kind::reveal);
    ASSERT_TRUE(hidden);
    const quint64 before = f.view.layoutCount();
    click(*hidden);
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.layoutCount(), before + 1) << "its row alone is laid out again";
    // The whole text is searched again, so this holds only if no part of the spoiler is still
    // covered.
    EXPECT_FALSE(spotOf(f.view, spoilerRow, Kind::reveal));
    // withEntities writes into the record it gets, so a copy is made first. With the old pointer
    // the list would see no change and the check below would prove nothing.
    list[3] = withEntities(std::make_shared<ChatMessage>(*list[3]), list[3]->extra->value("entities").toArray());
    f.view.setMessages(list);
    EXPECT_FALSE(spotOf(f.view, spoilerRow, Kind::reveal)) << "the reveal is kept by the row's key";
}

TEST(MessageListView, AnExpandableQuoteGrowsItsRowWhenTapped)
{
    ListFixture f;
    // Six short lines, more than the collapsed quote shows. The entity starts at 6, after "said:"
    // and its line break, and takes the length of this string, so lines can be added here without
    // touching the numbers.
    QString quote = "one\ntwo\nthree\nfour\nfive\nsix";
    const QString body = "said:\n" + quote;
    f.view.setMessages({withEntities(messageAt(1, 7, body),
                                     {QJsonObject{{"type", "expandable_blockquote"}, {"offset", 6}, {"length", quote.size()}}}),
                        messageAt(2, 7, "after")});
    const int row = f.view.rows().rowOfSeq(1);
    // The height is taken at rest before the tap, as the base for both checks: nearly unchanged
    // just after it, and clearly greater once the run is over.
    const int collapsed = f.view.rowRect(row).height();
    const auto toggle = spotOf(f.view, row, text::TextTap::Kind::toggleQuote);
    ASSERT_TRUE(toggle);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, *toggle);
    EXPECT_TRUE(f.view.transitions().running(f.view.rows().row(row).key, RowTransitions::Channel::size));
    EXPECT_LT(f.view.rowRect(row).height(), collapsed + 5) << "it grows over 220 ms";
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.transitions().anyRunning(); }, std::chrono::seconds(2)));
    EXPECT_GT(f.view.rowRect(row).height(), collapsed + 40);
    // The row below must follow the grown one without a gap or an overlap, which shows that the
    // final height reached the positions of the later rows.
    EXPECT_EQ(f.view.rowRect(f.view.rows().rowOfSeq(2)).top(), f.view.rowRect(row).bottom() + 1);
}

TEST(LeavingMessages, UpToFortyStayAtTheirPlacesAndAReturnStaysForGood)
{
    const QList<MessagePtr> all = range(1, 100);
    struct Case {
        int removed;
        bool stays;
    } cases[] = {{1, true}, {40, true}, {41, false}};
    // Removing from index 10 takes messages out of the middle, so the check of places means
    // something. With 40 removed all 100 are still shown and 40 keys start to leave; with 41 none
    // do and the 59 that are kept show at once.
    for (const Case &c : cases) {
        LeavingMessages leaving;
        // The first call only sets the base. Later calls compare against it to find what was
        // removed.
        leaving.apply(all);
        QList<MessagePtr> kept = all;
        kept.remove(10, c.removed);
        QStringList started;
        const QList<MessagePtr> shown = leaving.apply(kept, &started);
        EXPECT_EQ(started.size(), c.stays ? c.removed : 0) << c.removed;
        EXPECT_EQ(shown.size(), c.stays ? all.size() : kept.size()) << c.removed;
        if (c.stays) {
            EXPECT_EQ(shown, all) << "each at its old place";
        }
        // drop ends the leaving of the given keys, as the view does when their time is up. In the
        // case of 41 the list is empty and nothing changes.
        leaving.drop(started);
        EXPECT_EQ(leaving.shown(), kept) << c.removed;
    }

    // Removed, then back before its time is up: shown normally, and the timer leaves it alone.
    LeavingMessages leaving;
    leaving.apply(all);
    QList<MessagePtr> without = all;
    // Index 99 is the newest message. It has no later neighbour to be placed in front of, so it
    // tests the end of the list on its own.
    without.removeAt(99);
    QStringList started;
    EXPECT_EQ(leaving.apply(without, &started).size(), 100) << "the last one leaves at the end";
    ASSERT_EQ(started, QStringList{messageKey(*all[99])});
    EXPECT_EQ(leaving.apply(all), all);
    EXPECT_TRUE(leaving.keys().isEmpty());
    // The keys collected before the return are dropped late, as by a timer that was already
    // running. The message is no longer leaving, so it has to stay.
    leaving.drop(started);
    EXPECT_EQ(leaving.shown(), all);
}

TEST(MessageRows, AlbumsFoldIntoOneRowAndTheJoinedChipEndsTheList)
{
    auto photo = [](qint64 seq, qint64 sender, QString album, QString caption = {}) {
        auto m = std::const_pointer_cast<ChatMessage>(messageAt(seq, sender, "x"));
        // The caption replaces whatever text messageAt gave. It is set here because messageAt
        // would turn an empty text into its numbered one, and a photo without a caption must
        // really have none.
        m->text = caption;
        m->kind = "photo";
        m->media = MediaInfo();
        m->extra = QJsonObject{{"album", album}};
        return MessagePtr(m);
    };
    const QDateTime now(QDate(2026, 1, 1), QTime(18, 0));
    // Sender 7 has two albums of two photos, "a" with a caption on the second and "c" with none,
    // so they stand under c2 and c5. The photo 3 shares the id "a" but comes from 9, and "b" has a
    // single photo.
    const QList<MessagePtr> messages{photo(1, 7, "a"), photo(2, 7, "a", "the caption"), photo(3, 9, "a"),
                                     photo(4, 9, "b"), photo(5, 7, "c"), photo(6, 7, "c")};
    const auto rows = buildRows(messages, now, {.leaving = {}, .joinedHere = true});
    QStringList keys;
    QList<int> albums;
    for (const auto &row : rows) {
        keys << row.key;
        albums << int(row.album.size());
    }
    EXPECT_EQ(keys, QStringList({"d:2026-1-1", "m:7:c2", "m:9:c3", "m:9:c4", "m:7:c5", "joined"}))
        << "the captioned photo, else the oldest, stands for its album; another sender's photo of it stays alone";
    // The list of an album's photos is filled only from two up. A lone photo with an album id has
    // 0, like a chip, and is drawn as an ordinary message.
    EXPECT_EQ(albums, QList<int>({0, 2, 0, 0, 2, 0}));
    EXPECT_EQ(rows.back().chipText, "You joined this channel");
    EXPECT_TRUE(buildRows({}, now, {.leaving = {}, .joinedHere = true}).empty()) << "no chip without messages";

    // An empty album id or a GIF joins nothing.
    auto gif = std::const_pointer_cast<ChatMessage>(photo(7, 7, "d"));
    // The record keeps its kind "photo" and its album id, so the animated flag alone keeps it out
    // of an album.
    gif->media->animated = true;
    EXPECT_EQ(albumOf(*gif), std::nullopt);
    EXPECT_EQ(albumOf(*photo(8, 7, "")), std::nullopt);
    EXPECT_EQ(albumOf(*photo(9, 7, "e")), QString("e"));
}

TEST(MessageListView, LeavingRowsCollapseAndTheirDayChipGoesWithTheWholeDay)
{
    ListFixture f;
    const QList<MessagePtr> all = range(1, 39); // days of ten: 1-9, 10-19, 20-29, 30-39
    f.view.setMessages(all);
    QList<MessagePtr> kept = all;
    kept.remove(9, 10);  // the whole day of 10-19
    // After the first removal index 9 holds seq 20, so taking nine from index 10 removes 21 to 29
    // and leaves 20 as the one message of its day. With the ten before, nineteen messages leave at
    // once, within the forty that may stay to collapse.
    kept.remove(10, 9);  // 20-28 of the next day: 29 stays
    f.view.setMessages(kept);
    const int chip2 = f.view.rows().rowOfKey("d:2026-1-2");
    const int chip3 = f.view.rows().rowOfKey("d:2026-1-3");
    ASSERT_GE(chip2, 0) << "still shown while it leaves";
    EXPECT_TRUE(f.view.rows().row(chip2).leaving);
    EXPECT_FALSE(f.view.rows().row(chip3).leaving) << "its day keeps a message";
    EXPECT_TRUE(f.view.rows().row(f.view.rows().rowOfSeq(15)).leaving);
    // Index 14 is seq 15. Transitions are kept under the row key, which is messageKey with "m:" in
    // front, while the leaving messages are kept under messageKey alone.
    EXPECT_TRUE(f.view.transitions().running("m:" + messageKey(*all[14]), RowTransitions::Channel::leave));
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return f.view.rows().rowOfSeq(15) < 0; }, std::chrono::seconds(3)));
    EXPECT_EQ(f.view.rows().rowOfKey("d:2026-1-2"), -1);
    EXPECT_GE(f.view.rows().rowOfKey("d:2026-1-3"), 0);
    // The lists compare by pointer, so the messages left are the very records handed in, in the
    // same order.
    EXPECT_EQ(f.view.shownMessages(), kept);
    // Collapsed rows are gone from the layout: the last row still ends at the viewport's bottom.
    const int last = f.view.rows().rowCount() - 1;
    // The view stood at the bottom before the removal. Any room still kept for a collapsed row
    // would push the last row's end away from the lower edge.
    EXPECT_EQ(f.view.rowRect(last).bottom() + 1, f.view.viewport()->height());
}

TEST(MessageListView, TransitionsRepaintOnlyTheirRows)
{
    ListFixture f;
    f.view.setMessages(range(1, 30));
    // The signal names the rows to repaint and, in a second set, those whose height changed as
    // well. The checks below read both, so a needless layout shows up even when the picture is
    // right.
    QSignalSpy frames(&f.view.transitions(), &RowTransitions::frame);
    const int row = f.view.rows().rowOfSeq(29);
    const QString key = f.view.rows().row(row).key;
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.view.bubbleRect(row).center());
    // The release is sent only after a frame of the press has come, so the press run is known to
    // have started. The frames are examined once nothing runs any more, which takes in those of
    // the release.
    ASSERT_TRUE(frames.wait(1000));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, f.view.bubbleRect(row).center());
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.transitions().anyRunning(); }, std::chrono::seconds(2)));
    for (const auto &frame : frames) {
        EXPECT_EQ(frame[0].value<QSet<QString>>(), QSet<QString>{key});
        EXPECT_TRUE(frame[1].value<QSet<QString>>().isEmpty()) << "a press changes no height";
    }
    // A new edit time flashes its row; a text that grows resizes it over 220 ms.
    auto list = range(1, 30);
    // Index 28 is seq 29, the row pressed above, so row and key still fit. range has made new
    // records for all thirty messages, but the others have the same contents and no new edit time.
    auto edited = std::make_shared<ChatMessage>(*list[28]);
    edited->text += QString(" and a much longer tail that wraps the bubble onto more lines").repeated(3);
    edited->editedAt = Timestamp(QDateTime(QDate(2026, 1, 4), QTime(9, 0)));
    list[28] = edited;
    // Taken before the longer text arrives, as the size run starts from this height and the final
    // height is measured against it.
    const int before = f.view.rowRect(row).height();
    f.view.setMessages(list);
    f.view.viewport()->repaint();
    EXPECT_TRUE(f.view.transitions().running(key, RowTransitions::Channel::flash));
    EXPECT_TRUE(f.view.transitions().running(key, RowTransitions::Channel::size));
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.transitions().anyRunning(); }, std::chrono::seconds(2)));
    EXPECT_GT(f.view.rowRect(row).height(), before + 20);
}

TEST(MessageListView, AMessageDeletedInPlaceFadesItsNewLookIn)
{
    ListFixture f;
    f.view.setMessages(range(1, 30));
    auto list = range(1, 30);
    auto deleted = std::make_shared<ChatMessage>(*list[28]);
    deleted->deleted = true;
    deleted->text.clear();
    auto edited = std::make_shared<ChatMessage>(*list[27]);
    edited->text += " and a changed tail";
    // The messages 28 and 29 change in the same update, one edited and one deleted, so the fade
    // can be tied to the deletion and not to the arrival of a new record.
    list[28] = deleted;
    list[27] = edited;
    const int row = f.view.rows().rowOfSeq(29);
    const QString key = f.view.rows().row(row).key;
    // The pixels of the row that stand out from its own corner: its bubble, as far as it shows.
    auto inked = [&] {
        const QImage shot = f.view.viewport()->grab(f.view.rowRect(row)).toImage();
        // The corner pixel is the row's background, whatever colour the theme gives it. A pixel
        // counts when its grey value or its alpha is more than 40 of 255 away, so a bubble still
        // faint adds little.
        const QRgb corner = shot.pixel(shot.width() - 1, 0);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QRgb p = shot.pixel(x, y);
                count += std::abs(qGray(p) - qGray(corner)) > 40 || std::abs(qAlpha(p) - qAlpha(corner)) > 40;
            }
        return count;
    };
    f.view.setMessages(list);
    EXPECT_TRUE(f.view.transitions().running(key, RowTransitions::Channel::wipe));
    EXPECT_FALSE(f.view.transitions().running(f.view.rows().row(f.view.rows().rowOfSeq(28)).key,
                                              RowTransitions::Channel::wipe))
        << "only a deletion fades in";
    // This has to come right after the change, while the fade is near its start. Any waiting put
    // in between would let the new look fill in and spoil the comparison.
    const int early = inked();
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.transitions().running(key, RowTransitions::Channel::wipe); },
                                          std::chrono::milliseconds(600)))
        << "260 ms";
    const int settled = inked();
    EXPECT_GT(settled, 0);
    EXPECT_LT(early, settled / 2) << "the new look starts faint";

    // A message removed from the chat leaves; it does not fade in as deleted.
    list.removeAt(27);
    // Message 28 is now missing from the list, but its row is still there while it collapses,
    // which is why rowOfSeq still finds it and the channel can be asked about.
    f.view.setMessages(list);
    EXPECT_FALSE(f.view.transitions().running(f.view.rows().row(f.view.rows().rowOfSeq(28)).key,
                                              RowTransitions::Channel::wipe));
}

TEST(MessageListView, ALoneJoinedMessageOffersSayHiWhileTheUserMaySend)
{
    MessageListView view;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    // serviceText gives the words shown for a service message. The record keeps its raw text, as
    // the check of the row's message below confirms.
    view.setChat(chat, {.myId = kMe, .ticks = {}, .name = {}, .repliedTo = {}, .isBot = {}, .emojiClient = nullptr,
                        .serviceText = [](const ChatMessage &) { return QString("Ann joined"); }});
    view.resize(480, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto joined = std::const_pointer_cast<ChatMessage>(messageAt(1, 7));
    joined->kind = "service";
    joined->text = R"({"action":"joined"})";
    view.setMessages({joined});
    const int row = view.rows().rowOfSeq(1);
    EXPECT_EQ(view.rows().row(row).message->text, joined->text);
    // An empty rectangle means that the row has no button. The click further down uses this one's
    // centre, so it is taken after the only message is in place.
    const QRect button = view.sayHiRect(row);
    ASSERT_FALSE(button.isEmpty());
    QSignalSpy hi(&view, &MessageListView::sayHi);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(hi.size(), 1);
    // The joined message is the same record as before and only the number of messages has changed,
    // so the view has to look at the first row again for the button to go.
    view.setMessages({joined, messageAt(2, 7, "hello")});
    EXPECT_TRUE(view.sayHiRect(view.rows().rowOfSeq(1)).isEmpty()) << "gone with a second message";
}

TEST(MessageListView, AGroupRunShowsItsSendersAvatarBesideItsLastBubbleOnly)
{
    ListFixture f;
    // The senders are given because the usual pattern would make only 2 and 3 a pair. Here 1 to 3
    // are one run of sender 7, ended by an own message.
    f.view.setMessages({messageAt(1, 7, "one"), messageAt(2, 7, "two"), messageAt(3, 7, "three"), messageAt(4, kMe, "mine")});
    auto avatar = [&](qint64 seq) { return f.view.avatarRect(f.view.rows().rowOfSeq(seq)); };
    EXPECT_TRUE(avatar(1).isEmpty());
    EXPECT_TRUE(avatar(2).isEmpty());
    ASSERT_FALSE(avatar(3).isEmpty());
    EXPECT_TRUE(avatar(4).isEmpty()) << "own messages have none";
    const QRect bubble = f.view.bubbleRect(f.view.rows().rowOfSeq(3));
    EXPECT_EQ(avatar(3).bottom(), bubble.bottom());
    EXPECT_EQ(avatar(3).width(), 34);
    // QRect::right() is the last pixel inside, so the pixels between the two are bubble.left() -
    // avatar.right() - 1. The 34 px of the avatar and this gap make up the 42 px that a group
    // bubble has to leave free at its side.
    EXPECT_EQ(bubble.left() - avatar(3).right() - 1, 8) << "an 8 px gap";
    EXPECT_EQ(f.view.bubbleRect(f.view.rows().rowOfSeq(1)).left(), bubble.left()) << "the run lines up";
}

TEST(MessageListView, TheNewestButtonPastSixHundredAndToBottomJumpsFromFifteenHundred)
{
    ListFixture f;
    f.view.setMessages(range(1, 400));
    f.view.scrollToBottom();
    struct Case {
        int away;
        bool button;
    } buttons[] = {{600, false}, {601, true}};
    for (const Case &c : buttons) {
        // Each case starts again from the end, so the distances don't add up.
        f.view.scrollToBottom();
        f.view.scrollByPixels(-c.away);
        // The distance is checked first, to be sure that the scroll was not cut short by the top
        // of the list and that the button is judged at exactly 600 and 601.
        EXPECT_EQ(f.view.distanceToEnd(5000), c.away);
        EXPECT_EQ(f.view.wantsNewestButton(), c.button) << c.away;
    }
    f.view.scrollToBottom();
    f.view.scrollByPixels(-1500);
    f.view.toBottom();
    EXPECT_TRUE(f.view.atBottom()) << "1500 px away: at once";
    // The jump before ended at the bottom, so this is 1499 px from the end and one pixel under the
    // limit. toBottom then returns with the view still away and the animation running.
    f.view.scrollByPixels(-1499);
    f.view.toBottom();
    EXPECT_FALSE(f.view.atBottom());
    EXPECT_TRUE(f.view.isScrollAnimating()) << "1499 px away: animated";
    EXPECT_TRUE(quillmar::test::waitUntil([&] { return f.view.atBottom(); }, std::chrono::seconds(2)));
}

TEST(MessageListView, AChannelsPostsReportTheirViewsAsTheirRowsAreBuilt)
{
    MessageListView view;
    Chat channel;
    channel.id = 1;
    channel.type = "channel";
    QList<qint64> viewed;
    // The callback only notes each seq, so repeated reports of one post would show in the size of
    // the list as well.
    view.setChat(channel, {.myId = kMe, .ticks = {}, .name = {}, .repliedTo = {}, .isBot = {}, .emojiClient = nullptr,
                           .serviceText = {}, .viewed = [&](qint64 seq) { viewed.append(seq); }});
    view.resize(480, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setMessages(range(1, 300));
    // repaint paints at once, where update would wait for the event loop, so the rows needed for
    // this paint have been built and reported when the next line looks.
    view.viewport()->repaint();
    ASSERT_FALSE(viewed.isEmpty());
    EXPECT_TRUE(viewed.contains(300)) << "the newest, on screen";
    EXPECT_FALSE(viewed.contains(1)) << "far above: never built";
    const qsizetype once = viewed.size();
    view.viewport()->repaint();
    EXPECT_EQ(viewed.size(), once) << "a repaint builds nothing";
}

TEST(MessageListView, ALongTextWrapsWithinTheBubblesWidestWidth)
{
    const QString longText = QString("words that go on and on ").repeated(12);
    // The width of the view and the widest bubble allowed in it. At 480 a private chat gives 424;
    // at 900 the same rule would give 844, so the cap of 460 decides; a group at 480 gives 418.
    struct Case {
        QString type;
        int width;
        int bubble;
    } cases[] = {
        {"private", 480, 480 - 56}, // W - 56
        {"private", 900, 460},      // at most 460
        {"group", 480, 480 - 20 - 42}, // what the avatar column leaves
    };
    for (const Case &c : cases) {
        MessageListView view;
        Chat chat;
        chat.id = 1;
        chat.type = c.type;
        view.setChat(chat, {.myId = kMe});
        view.resize(c.width, 640);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setMessages({messageAt(1, 7, longText)});
        // Wrapped, the bubble is as wide as its longest line: within a word of the widest.
        const int width = view.bubbleRect(view.rows().rowOfSeq(1)).width();
        EXPECT_LE(width, c.bubble) << c.type.toStdString() << c.width;
        // The lower bound shows that the text really uses the room: with 424 allowed, the width
        // must be between 365 and 424.
        EXPECT_GT(width, c.bubble - 60) << c.type.toStdString() << c.width;
    }
}

TEST(MessageListView, AQuotesFrameStaysInsideItsBubble)
{
    // A short quote in a bubble narrower than the widest a bubble may be: the frame spans the
    // bubble's text width, not the width the text was first laid out to.
    ListFixture f;
    f.view.setChat(f.chat, f.inputs());
    const QString text = "Quoted words\nafter";
    auto quoted = withEntities(messageAt(1, 9, text),
                               QJsonArray{QJsonObject{{"type", "blockquote"}, {"offset", 0}, {"length", 12}}});
    f.view.setMessages({quoted});
    QTest::qWait(30);
    const int row = f.view.rows().rowOfSeq(1);
    QPointF at;
    const text::MessageText *laid = f.view.textOf(row, &at);
    ASSERT_NE(laid, nullptr);
    const QRect bubble = f.view.bubbleRect(row);
    // The blocks are placed relative to the text, so the text's own origin in the viewport is
    // needed before their edges can be compared with the bubble's.
    const QPoint origin = f.view.rowRect(row).topLeft() + at.toPoint();
    bool sawQuote = false;
    for (const auto &block : laid->blocks()) {
        if (!block.quote)
            continue;
        sawQuote = true;
        // bubble.right() is the last pixel inside the bubble, so one more is its outer edge, which
        // the frame may touch but not cross.
        EXPECT_LE(origin.x() + block.box.right(), bubble.right() + 1);
        EXPECT_LT(block.box.width(), 300) << "a short quote in a narrow bubble";
    }
    // A text that laid out no quote block would pass the loop without a single check, so finding
    // one is required.
    EXPECT_TRUE(sawQuote);
}

TEST(AppearLook, TheCurvesAtSamplePoints)
{
    // An empty optional means that this channel is not running, a value is its progress from 0 to
    // 1. The last five fields are the expected look; a negative height, opacity or scale is not
    // checked in that case, while the shift always is.
    struct Case {
        const char *what;
        std::optional<double> enter, leave;
        bool leaveDust = false;
        std::optional<double> wipe;
        bool wipeDust = false;
        double height, opacity, scale, shift;
        double tolerance = 1e-6;
    };
    // ease-out-back overshoots: at half the arrival the row stands a little over its size.
    const Case cases[] = {
        {"arrival starts", 0.0, {}, false, {}, false, 0, 0, 0.86, 0.35},
        {"arrival has its height at 70 %", 0.7, {}, false, {}, false, 1, 1, 0.86 + 0.14 * 1.0, 0, 0.02},
        {"arrival done", 1.0, {}, false, {}, false, 1, 1, 1, 0},
        {"dusted leave: gone at once, room whole till 30 %", {}, 0.3, true, {}, false, 1, 0, 1, 0},
        {"dusted leave: room closed", {}, 1.0, true, {}, false, 0, 0, 1, 0},
        {"plain leave: half the room at half time", {}, 0.5, false, {}, false, 0.5, -1, -1, 0, 0.03},
        {"plain leave: faded by 60 %", {}, 0.6, false, {}, false, -1, 0, -1, 0},
        {"plain leave: shrunk to 0.92", {}, 1.0, false, {}, false, 0, 0, 0.92, 0},
        {"a row built leaving stands collapsed", {}, 1.0, true, {}, false, 0, 0, 1, 0},
        {"dusted wipe: nothing of the new look till 40 %", {}, {}, false, 0.4, true, 1, 0, 0.92, 0},
        {"plain wipe starts", {}, {}, false, 0.0, false, 1, 0, 0.92, 0},
        {"a leave wins over a wipe", {}, 0.0, false, 0.0, false, 1, 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AppearLook look = appearLook(c.enter, c.leave, c.leaveDust, c.wipe, c.wipeDust);
        // Leaving out a negative value lets a case speak only of what it is about, such as the
        // opacity at 60 % of a plain leave, where height and scale are midway and have no round
        // number.
        if (c.height >= 0) {
            EXPECT_NEAR(look.height, c.height, c.tolerance);
        }
        if (c.opacity >= 0) {
            EXPECT_NEAR(look.opacity, c.opacity, c.tolerance);
        }
        if (c.scale >= 0) {
            EXPECT_NEAR(look.scale, c.scale, c.tolerance);
        }
        EXPECT_NEAR(look.shift, c.shift, c.tolerance);
    }
    // Between the sample points: the arrival overshoots its size, a plain leave is half faded a
    // little after 20 %, a dusted wipe is coming in at 70 %.
    EXPECT_GT(appearLook(0.5, {}, false, {}, false).scale, 1.0);
    // By 30 % of the arrival the row is already more than half visible although its room is not
    // fully open yet, so the opacity runs ahead of the height.
    EXPECT_GT(appearLook(0.3, {}, false, {}, false).opacity, 0.5);
    EXPECT_LT(appearLook(0.3, {}, false, {}, false).height, 1.0);
    const double half = appearLook({}, 0.3, false, {}, false).opacity;
    EXPECT_GT(half, 0.05);
    EXPECT_LT(half, 0.6);
    // The dusted wipe shows nothing until 40 %, so at 70 % it must be partly in: past a third, but
    // not finished.
    const AppearLook coming = appearLook({}, {}, false, 0.7, true);
    EXPECT_GT(coming.opacity, 0.3);
    EXPECT_LT(coming.opacity, 1.0);
}

TEST(MessageListView, LeavingRowsDustOrFadeByTheMotionSettingAndChipsOnlyCollapse)
{
    test::MotionScope scope;
    const std::shared_ptr<test::FakeMotion> &motion = scope.fake;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // The setting is changed before the fixture is made, so the view sees the same value from
        // its first row on.
        motion->on = reduced;
        ListFixture f;
        DustController dust;
        f.view.setDust(&dust);
        const QList<MessagePtr> all = range(21, 39);
        f.view.setMessages(all);
        // Seq 37 is deleted in place: its new look comes in over 260 ms without dust, else 600.
        QList<MessagePtr> kept = all;
        auto deleted = std::make_shared<ChatMessage>(*kept[16]);
        deleted->deleted = true;
        deleted->text.clear();
        // The list starts at seq 21, so index 16 is seq 37. It stays in the list with its deleted
        // flag set, which makes it a wipe and not a leave.
        kept[16] = deleted;
        f.view.setMessages(kept);
        const QString wiped = "m:" + messageKey(*deleted);
        f.view.viewport()->repaint();
        EXPECT_TRUE(f.view.transitions().running(wiped, RowTransitions::Channel::wipe));
        EXPECT_EQ(dust.isEmpty(), reduced) << "no dust when motion is reduced";
        // 400 ms lies between the two lengths of the wipe, so afterwards the short one is over and
        // the long one still runs. A change of either length has to keep this wait in between.
        QTest::qWait(400);
        EXPECT_EQ(f.view.transitions().running(wiped, RowTransitions::Channel::wipe), !reduced);
        // The day of 30 to 39 goes: its messages leave, its day chip collapses.
        kept = kept.mid(0, 9);
        f.view.setMessages(kept);
        const QString leaving = "m:" + messageKey(*all[15]);
        const QString chip = "d:2026-1-4";
        ASSERT_GE(f.view.rows().rowOfKey(chip), 0);
        EXPECT_TRUE(f.view.transitions().running(chip, RowTransitions::Channel::leave));
        EXPECT_FALSE(f.view.transitions().running(chip, RowTransitions::Channel::dust)) << "a chip never dusts";
        EXPECT_TRUE(f.view.transitions().running(leaving, RowTransitions::Channel::leave));
        EXPECT_EQ(f.view.transitions().running(leaving, RowTransitions::Channel::dust), !reduced);
        EXPECT_EQ(dust.isEmpty(), reduced);
    }
}

TEST(MessageListView, ARowThatComesBackFromLeavingStandsWhole)
{
    ListFixture f;
    const QList<MessagePtr> all = range(1, 30);
    f.view.setMessages(all);
    const QString key = "m:" + messageKey(*all[28]);
    const int height = f.view.rowRect(f.view.rows().rowOfKey(key)).height();
    QList<MessagePtr> without = all;
    without.removeAt(28);
    f.view.setMessages(without);
    // Long enough for the row to have lost some height, short enough for it to be still in the
    // list, which the next line requires.
    QTest::qWait(150);
    ASSERT_TRUE(f.view.rows().row(f.view.rows().rowOfKey(key)).leaving);
    EXPECT_LT(f.view.rowRect(f.view.rows().rowOfKey(key)).height(), height);
    // The same records come back, so nothing but the end of the leaving can restore the row. A
    // leave run that went on would hold its height below the full one.
    f.view.setMessages(all);
    const int row = f.view.rows().rowOfKey(key);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(f.view.rows().row(row).leaving);
    EXPECT_EQ(f.view.rowRect(row).height(), height) << "full size at once";
}

TEST(MessageListView, AnArrivingRowShowsWhatChangesWhileItArrives)
{
    // An arriving row is drawn from a picture of itself: an edit made meanwhile must show, not
    // the picture taken before it.
    ListFixture f;
    QList<MessagePtr> all = range(1, 12);
    f.view.setMessages(all);
    const QString key = "m:" + messageKey(*all.last());
    // From 0.9 to 0.9 over an hour holds the row in its arrival for the whole test, almost fully
    // visible. A real arrival would be over before the edit had grown the row.
    f.view.transitions().animate(key, RowTransitions::Channel::enter, 0.9, 0.9, std::chrono::hours(1), QEasingCurve::Linear);
    f.view.viewport()->repaint();
    const QRect before = f.view.rowRect(f.view.rows().rowOfKey(key));
    // Seq 12 with the default sender is own, as in the first list, so the key stays and the view
    // takes the new record for an edit of the arriving row.
    all.last() = messageAt(12, -1, QString("A much longer message now, edited while it arrives. ").repeated(8));
    f.view.setMessages(all);
    QTest::qWait(500); // its room grows to the new text
    f.view.viewport()->repaint();
    const QRect after = f.view.rowRect(f.view.rows().rowOfKey(key));
    ASSERT_GT(after.height(), before.height() + 40);
    const QImage shot = f.view.viewport()->grab().toImage();
    // grab gives a picture in device pixels while row rectangles are in logical ones. At a ratio
    // of 2 a row bottom of 600 is looked up at (600 - 24) * 2 = 1152.
    const double ratio = shot.devicePixelRatio();
    // Low in the grown row, across its width, something of the bubble is drawn.
    const int y = int((after.bottom() - 24) * ratio);
    // The pixel at the right edge is taken as background, and every pixel on the line that differs
    // from it counts as drawn. A picture taken before the edit would be too short to reach this
    // line.
    const QColor ground = shot.pixelColor(shot.width() - 1, y);
    int drawn = 0;
    for (int x = 0; x < shot.width(); ++x)
        drawn += shot.pixelColor(x, y) != ground;
    EXPECT_GT(drawn, 100) << "the edited row's bubble reaches its new bottom";
}

TEST(RowTransitions, ARunHeldAtOneValueMovesItsRowOnceAndItsEndAgain)
{
    RowTransitions clock;
    QSet<QString> named;
    QSet<QString> resized;
    // Each frame's names are added up, so a row appears here if any frame since the last clear
    // named it.
    QObject::connect(&clock, &RowTransitions::frame, [&](const QSet<QString> &keys, const QSet<QString> &sized) {
        named += keys;
        resized += sized;
    });
    clock.animate("held", RowTransitions::Channel::enter, 0.9, 0.9, std::chrono::milliseconds(400), QEasingCurve::Linear);
    clock.animate("moving", RowTransitions::Channel::enter, 0, 1, std::chrono::milliseconds(400), QEasingCurve::Linear);
    // The run that is held still is named in its first frame, which puts the row at 0.9. Only
    // after that are the sets cleared, so what follows shows whether it is named again without a
    // change.
    ASSERT_TRUE(test::waitUntil([&] { return named.contains("held"); }, std::chrono::seconds(1)));
    named.clear();
    resized.clear();
    // Well inside the 400 ms of both runs, so neither has ended. The moving run shows that frames
    // did come in this time and that their lack of "held" means something.
    QTest::qWait(150);
    EXPECT_FALSE(named.contains("held")) << "nothing of it changed";
    EXPECT_TRUE(resized.contains("moving"));
    ASSERT_TRUE(test::waitUntil([&] { return !clock.anyRunning(); }, std::chrono::seconds(2)));
    // When the run ends the row goes from 0.9 to its resting look, so it has to be named once more
    // or it would stay drawn as it was held.
    EXPECT_TRUE(named.contains("held")) << "its end is a frame";
}
