// The chat screen's requests against quillmar-demo-service: the in-chat search finds texts
// newest first, an admin reads a group's insights and activity (a member is refused), blocking
// a person shows in their private chat until unblocked, and a channel's posts seen are answered
// with their view counts.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

TEST(DemoChatTools, SearchInsightsActivityAndBlocking)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    constexpr qint64 kFriend = 2, kHikers = 21, kFamily = 22;
    const QList<ChatMessage> history = run(api.getMessages(kFriend, 50));
    ASSERT_FALSE(history.isEmpty());
    // The newest message with words (the chat ends with round video notes, which have none).
    const auto worded = std::find_if(history.rbegin(), history.rend(), [](const ChatMessage &m) {
        return !m.text.section(' ', 0, 0).isEmpty();
    });
    ASSERT_NE(worded, history.rend());
    const QString word = worded->text.section(' ', 0, 0);
    ASSERT_FALSE(word.isEmpty());
    const QList<ChatMessage> found = run(api.searchChat(kFriend, word.toUpper()));
    ASSERT_FALSE(found.isEmpty());
    for (const ChatMessage &message : found)
        EXPECT_TRUE(message.text.contains(word, Qt::CaseInsensitive));
    for (qsizetype i = 1; i < found.size(); ++i)
        EXPECT_GT(*found[i - 1].seq, *found[i].seq) << "newest first";

    const QJsonObject insights = run(api.chatInsights(kHikers));
    EXPECT_GT(insights.value("members").toInteger(), 0);
    EXPECT_FALSE(run(api.chatActivity(kHikers)).isEmpty());
    try {
        run(api.chatInsights(kFamily));
        ADD_FAILURE() << "a member sees no insights";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 403);
    }

    const Chat chat = run(api.getChat(kFriend));
    ASSERT_TRUE(chat.peer);
    EXPECT_FALSE(chat.iBlocked);
    run(api.block(chat.peer->id));
    EXPECT_TRUE(run(api.getChat(kFriend)).iBlocked);
    run(api.unblock(chat.peer->id));
    EXPECT_FALSE(run(api.getChat(kFriend)).iBlocked);
}

TEST(DemoChatTools, ViewsOfAChannelsPostsAreAnsweredWithTheirCounts)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    constexpr qint64 kTransit = 32; // a channel
    const QList<ChatMessage> posts = run(api.getMessages(kTransit, 3));
    ASSERT_EQ(posts.size(), 3);
    QList<qint64> seqs;
    for (const ChatMessage &post : posts)
        seqs.append(*post.seq);
    const QMap<qint64, qint64> counts = run(api.reportViews(kTransit, seqs + QList<qint64>{999999}));
    ASSERT_EQ(counts.size(), 3) << "a seq the channel lacks is left out";
    for (const ChatMessage &post : posts)
        EXPECT_EQ(counts.value(*post.seq, -1), post.views) << *post.seq;
}
