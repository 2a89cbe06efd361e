// What the chat screen's bars say: the header's subtitle and the bar in the composer's place by
// their tables, the reply keyboard found in the newest messages (and only a known bot's), and the
// presence and day texts across a daylight-saving change (the folder's ENVIRONMENT sets TZ).
#include "screens/chat/ChatBars.h"
#include "screens/chat/list/MessageList.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// Checks the functions that turn chat, peer and message data into short texts, bars and keys. The
// two helpers build minimal inputs; only a private chat gets a peer, so the tests reach through
// the peer only on those chats. The subtitle, bar and day-label tests change a few fields per chat
// and walk a table of expected results, where a row that meets several rules at once fixes which
// one wins. Where a function takes the current time, the tests pass a fixed one, so those results
// do not depend on when they run.
Chat chatOf(QString type)
{
    Chat chat;
    chat.id = 1;
    chat.type = type;
    chat.title = "T";
    if (type == "private") {
        Peer peer;
        peer.id = 5;
        peer.name = "Ann";
        chat.peer = peer;
    }
    return chat;
}

// Without an explicit zone QDateTime uses the process's local time, so the same arguments give a
// different instant under another TZ. The daylight-saving test relies on this.
QDateTime local(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST(ChatBars, SubtitleByTheFirstRuleThatApplies)
{
    const QDateTime now = local(2026, 6, 10, 12);
    Chat channel = chatOf("channel");
    channel.memberCount = 1;
    // Copied after the count is set, so this chat still has one member; the hidden flag must win
    // and give "New channel" instead of "1 subscriber".
    Chat hidden = channel;
    hidden.countHidden = true;
    Chat group = chatOf("group");
    group.memberCount = 12;
    Chat notes = chatOf("private");
    notes.notes = true;
    Chat official = chatOf("private");
    official.peer->isVerified = true;
    // Mixed case here and lower case in the bar test below: with isVerified set, both spellings
    // are expected to count as the official account.
    official.peer->username = "QuillMar";
    Chat bot = chatOf("private");
    bot.peer->isBot = true;
    // A private chat can lack its peer; the expected result is then an empty Subtitle.
    Chat noPeer = chatOf("private");
    noPeer.peer.reset();
    Chat online = chatOf("private");
    online.peer->online = true;
    Chat seen = chatOf("private");
    seen.peer->lastSeenAt = Timestamp(now.addSecs(-5 * 60));
    // The chats are held by reference, so they must stay alive as long as the table. The first two
    // rows use the same group: with connecting and typing both set the connection text wins, and
    // without connecting the typing text wins over the 12 members.
    struct Case {
        const Chat &chat;
        bool connecting;
        std::optional<QString> typing;
        Subtitle expected;
    } cases[] = {
        {group, true, "Ann is typing…", {"connecting…", false}},
        {group, false, "Ann is typing…", {"Ann is typing…", true}},
        {channel, false, {}, {"1 subscriber", false}},
        {hidden, false, {}, {"New channel", false}},
        {group, false, {}, {"12 members", false}},
        {notes, false, {}, {"only you see this", false}},
        {official, false, {}, {"service notifications", false}},
        {bot, false, {}, {"bot", false}},
        {noPeer, false, {}, {}},
        {online, false, {}, {"online", true}},
        {seen, false, {}, {"last seen 5 min ago", false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chatSubtitle({.chat = c.chat, .connecting = c.connecting, .typing = c.typing, .now = now}), c.expected)
            << c.expected.text.toStdString();
}

TEST(ChatBars, TheBarInTheComposersPlace)
{
    using Kind = BottomBar::Kind;
    Chat blocked = chatOf("private");
    blocked.iBlocked = true;
    Chat official = chatOf("private");
    official.peer->isVerified = true;
    official.peer->username = "quillmar";
    Chat bot = chatOf("private");
    bot.peer->isBot = true;
    Chat preview = chatOf("channel");
    preview.preview = true;
    Chat reader = chatOf("channel");
    Chat mutedReader = reader;
    // Taken from the real clock, because the inputs in this table carry no time of their own. A
    // full day ahead keeps the chat muted for the whole run.
    mutedReader.mutedUntil = Timestamp(QDateTime::currentDateTimeUtc().addDays(1));
    Chat adminNoPost = chatOf("channel");
    adminNoPost.myRole = "admin";
    // An admin whose only right is "pin" gets the no-permission text, not the MUTE bar that a
    // plain reader of a channel sees.
    adminNoPost.myRights = QStringList{"pin"};
    Chat adminsOnly = chatOf("group");
    adminsOnly.onlyAdminsSend = true;
    Chat restricted = chatOf("group");
    restricted.restricted = true;
    Chat open = chatOf("group");
    // The bot rows fix an order: a pending start shows "Start" even after messages were sent;
    // otherwise a history with nothing sent here shows "Restart", an empty chat shows "Start", and
    // having sent something gives a default BottomBar. Editing likewise clears the bar of a
    // restricted member.
    struct Case {
        const Chat &chat;
        BottomBarInputs in;
        BottomBar expected;
    } cases[] = {
        {blocked, {.chat = blocked}, {Kind::blocked, "You blocked this person · UNBLOCK"}},
        {official, {.chat = official}, {Kind::official, "Official Quillmar notifications. Replies are not read here."}},
        {bot, {.chat = bot, .startPending = true, .sentHere = true, .hasMessages = true}, {Kind::botStart, "Start"}},
        {bot, {.chat = bot, .hasMessages = true}, {Kind::botStart, "Restart"}},
        {bot, {.chat = bot}, {Kind::botStart, "Start"}},
        {bot, {.chat = bot, .sentHere = true, .hasMessages = true}, {}},
        {preview, {.chat = preview}, {Kind::join, "JOIN CHANNEL"}},
        {preview, {.chat = preview, .joining = true}, {Kind::join, "JOINING…"}},
        {reader, {.chat = reader}, {Kind::mute, "MUTE"}},
        {mutedReader, {.chat = mutedReader}, {Kind::mute, "UNMUTE"}},
        {adminNoPost, {.chat = adminNoPost},
         {Kind::noSending, "You are an admin here, but sending messages is not one of your permissions"}},
        {adminsOnly, {.chat = adminsOnly}, {Kind::noSending, "Only admins can send messages in this group"}},
        {restricted, {.chat = restricted}, {Kind::noSending, "An admin has stopped you from sending messages here"}},
        {restricted, {.chat = restricted, .editing = true}, {}},
        {open, {.chat = open}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bottomBarOf(c.in), c.expected) << c.expected.text.toStdString();
}

TEST(ChatBars, TheReplyKeyboardOfTheNewestKnownBotWithinTwoHundredMessages)
{
    // Static, so the lambdas below can name these ids without capturing them.
    static constexpr qint64 me = 1, bot = 2, person = 3;
    // Without a keyboard argument extra stays untouched. The argument is any JSON value, so
    // malformed keyboards can be built too.
    auto message = [](qint64 seq, qint64 sender, std::optional<QJsonValue> keyboard = {}) {
        auto m = std::make_shared<ChatMessage>();
        m->seq = seq;
        m->senderId = sender;
        m->clientMsgId = "c" + QString::number(seq);
        if (keyboard)
            m->extra = QJsonObject{{"reply_keyboard", *keyboard}};
        return MessagePtr(m);
    };
    // Junk is mixed in at both levels: a string among the first row's keys and a string among the
    // rows. Two rows should survive, so the "No" row moves from index 2 to index 1.
    const QJsonObject keys{{"rows", QJsonArray{QJsonArray{QJsonObject{{"text", "Yes"}}, "junk"}, "not a row",
                                              QJsonArray{QJsonObject{{"text", "No"}}}}},
                           {"one_time", true}};
    const auto knownBot = [](qint64 id) { return id == bot; };
    // Oldest first: the keyboard has seq 1, followed by othersAfter plain messages that alternate
    // between the bot and me. chatWith(3) therefore ends with seq 2 from the bot, 3 from me and 4
    // from the bot.
    auto chatWith = [&](int othersAfter) {
        const qint64 afterSender = bot;
        QList<MessagePtr> list{message(1, bot, keys)};
        for (int i = 0; i < othersAfter; ++i)
            list.append(message(2 + i, i % 2 ? me : afterSender));
        return list;
    };

    const auto found = replyKeyboardIn(chatWith(3), me, knownBot);
    ASSERT_TRUE(found) << "newer messages without a keyboard pass over";
    EXPECT_EQ(found->message->seq, 1);
    EXPECT_TRUE(found->oneTime);
    ASSERT_EQ(found->rows.size(), 2) << "rows that are lists only";
    EXPECT_EQ(found->rows[0].size(), 1) << "keys that are objects only";
    EXPECT_EQ(found->rows[1][0].toObject().value("text").toString(), "No");

    // 199 later messages make the keyboard the 200th from the end, the last place still searched.
    EXPECT_TRUE(replyKeyboardIn(chatWith(199), me, knownBot));
    EXPECT_FALSE(replyKeyboardIn(chatWith(200), me, knownBot)) << "201 messages back";
    // Each chatWith call builds new message objects, so the dismissed message has to be recognised
    // by its key, not by its pointer.
    EXPECT_FALSE(replyKeyboardIn(chatWith(0), me, knownBot, messageKey(*chatWith(0)[0]))) << "dismissed";

    QList<MessagePtr> hidden = chatWith(2);
    hidden.append(message(10, bot, QJsonObject{{"rows", "nope"}}));
    EXPECT_FALSE(replyKeyboardIn(hidden, me, knownBot)) << "a newer keyboard whose rows are not a list hides it";

    // A person (or a sender the store does not know as a bot) cannot put keys under the composer.
    QList<MessagePtr> spoofed = chatWith(2);
    // Unlike the broken bot keyboard above, a person's keyboard does not end the search: the older
    // one from the bot is still found.
    spoofed.append(message(10, person, QJsonObject{{"rows", QJsonArray{QJsonArray{QJsonObject{{"text", "Pay"}}}}}}));
    const auto still = replyKeyboardIn(spoofed, me, knownBot);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->message->senderId, bot);
    // With no predicate given, no sender counts as a known bot, so even the bot's own keyboard is
    // ignored.
    EXPECT_FALSE(replyKeyboardIn(chatWith(0), me, {}));
}

TEST(ChatTimes, PresenceAndDaysAcrossADaylightSavingChange)
{
    // In St. John's the clocks go forward at 2:00 on 8 March 2026: that day has 23 hours.
    ASSERT_EQ(local(2026, 3, 7, 12).secsTo(local(2026, 3, 8, 12)), 23 * 3600) << "TZ is set by ENVIRONMENT";
    const QDateTime now = local(2026, 3, 8, 12);
    // Labels follow calendar dates, not elapsed hours: 13:00 on 6 March is only 46 real hours
    // before now, yet two dates back. The year appears once it differs from the current one.
    struct Case {
        QDateTime time;
        QString day;
    } days[] = {
        {local(2026, 3, 8, 0, 10), "Today"},
        {local(2026, 3, 7, 1, 0), "Yesterday"},   // 35 hours back on a short day
        {local(2026, 3, 6, 13, 0), "6 March"},    // under 48 hours back, yet two days
        {local(2025, 3, 5, 9, 0), "5 March 2025"},
    };
    for (const Case &c : days)
        EXPECT_EQ(dayLabel(c.time, now), c.day) << c.time.toString().toStdString();

    Peer peer;
    // Each call overwrites lastSeenAt on the one shared peer, and the last value stays for the
    // check after these.
    auto seenAt = [&](QDateTime time) {
        peer.lastSeenAt = Timestamp(time);
        return presenceText(peer, now);
    };
    EXPECT_EQ(seenAt(now.addSecs(-59 * 60)), "last seen 59 min ago");
    // 61 minutes before noon is 10:59 on the same date, so the text has changed from counted
    // minutes to a clock time.
    EXPECT_EQ(seenAt(now.addSecs(-61 * 60)), "last seen today at 10:59 AM");
    EXPECT_EQ(seenAt(local(2026, 3, 7, 23, 30)), "last seen yesterday at 11:30 PM");
    EXPECT_EQ(seenAt(local(2026, 1, 2, 9, 0)), "last seen 2 January");
    EXPECT_EQ(seenAt(now.addSecs(300)), "last seen just now") << "a clock ahead of ours";
    // The peer still holds the time five minutes ahead, so the hidden flag has to win over "last
    // seen just now".
    peer.presenceHidden = true;
    EXPECT_EQ(presenceText(peer, now), "last seen recently");

    // Three forms by distance: another year gives day, month and a short year without a leading
    // zero (2009 becomes 9), the same year gives day and month name, and the same day gives the
    // time.
    EXPECT_EQ(shortDate(local(2009, 7, 9, 10), now), "9/7/9");
    EXPECT_EQ(shortDate(local(2026, 1, 9, 10), now), "9 Jan");
    EXPECT_EQ(shortDate(local(2026, 3, 8, 0, 10), now), "12:10 AM");
}
