// The message menu's requests against quillmar-demo-service: a pin shows in the chat's pinned
// messages, a reaction is counted and taken back, a forward to the notes chat copies the message
// with where it came from and its author's name (kept when forwarded on), a deletion for everyone leaves a deleted message, one for the user
// alone drops it from their history, and a report is taken; each change reaches the other devices.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "data/RealtimeClient.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;
using test::waitUntil;

TEST(DemoMessageActions, PinReactForwardDeleteHideAndReport)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signInTo(demo.baseUrl);
    ApiClient api(true, nullptr, tokenOf(token));
    RealtimeClient other([token](bool) -> QCoro::Task<QString> { co_return token; });
    QList<QString> heardTypes;
    QObject::connect(&other, &RealtimeClient::events, &other,
                     [&](const QJsonObject &event) { heardTypes.append(event.value("type").toString()); });
    other.connect();
    ASSERT_TRUE(waitUntil([&] { return other.status() == ConnectionStatus::online; }, 5s));
    const auto heard = [&](const char *type) { return waitUntil([&] { return heardTypes.contains(type); }, 3s); };

    constexpr qint64 kChat = 2, kNotes = 1;
    const QList<ChatMessage> history = run(api.getMessages(kChat, 50));
    ASSERT_GE(history.size(), 2);
    const ChatMessage theirs = history.first();
    ASSERT_TRUE(theirs.seq);

    run(api.pinMessage(kChat, *theirs.seq, false));
    EXPECT_TRUE(run(api.getChat(kChat)).pinnedSeqs.contains(*theirs.seq));
    EXPECT_TRUE(heard("chat_updated"));
    run(api.pinMessage(kChat, *theirs.seq, true));
    EXPECT_FALSE(run(api.getChat(kChat)).pinnedSeqs.contains(*theirs.seq));

    const QList<ReactionCount> counted = run(api.react(kChat, *theirs.seq, QStringLiteral("🔥")));
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted[0].emoji, "🔥");
    EXPECT_TRUE(heard("reactions"));
    EXPECT_TRUE(run(api.react(kChat, *theirs.seq, std::nullopt)).isEmpty());

    const ChatMessage forwarded = run(api.sendMessage(kNotes, QStringLiteral("fwd-1"), std::nullopt, std::nullopt,
                                                      kChat, *theirs.seq));
    EXPECT_EQ(forwarded.text, theirs.text);
    ASSERT_TRUE(forwarded.forward);
    EXPECT_EQ(forwarded.forward->seq, theirs.seq);
    EXPECT_EQ(forwarded.forward->senderId, theirs.senderId);
    const QString author = theirs.senderId == 101 ? "Tamsin Rook" : "Robin Aldane";
    EXPECT_EQ(forwarded.forward->name, author) << "the header names the author";
    // Forwarded on, it still names where it first came from.
    const ChatMessage onward = run(api.sendMessage(kChat, QStringLiteral("fwd-3"), std::nullopt, std::nullopt,
                                                   kNotes, *forwarded.seq));
    ASSERT_TRUE(onward.forward);
    EXPECT_EQ(onward.forward->chatId, kChat);
    EXPECT_EQ(onward.forward->seq, theirs.seq);
    EXPECT_EQ(onward.forward->name, author);
    try {
        run(api.sendMessage(kNotes, QStringLiteral("fwd-2"), std::nullopt, std::nullopt, kChat, 99999));
        ADD_FAILURE() << "a forward of nothing was taken";
    } catch (const ApiException &) {
    }

    // The user's own copy in the notes goes for everyone: it stays as a deleted message.
    run(api.deleteMessage(kNotes, *forwarded.seq));
    EXPECT_TRUE(heard("message_deleted"));
    bool deleted = false;
    for (const ChatMessage &m : run(api.getMessages(kNotes, 200)))
        if (m.seq == forwarded.seq)
            deleted = m.deleted && m.text.isEmpty();
    EXPECT_TRUE(deleted);

    run(api.hideMessages(kChat, {*theirs.seq}));
    EXPECT_TRUE(heard("messages_hidden"));
    for (const ChatMessage &m : run(api.getMessages(kChat, 50)))
        EXPECT_NE(m.seq, theirs.seq) << "hidden for the user";

    run(api.report(QStringLiteral("message"), QStringLiteral("spam"), kChat, std::nullopt, history[1].seq));
    other.dispose();
}
