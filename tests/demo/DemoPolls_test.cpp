// Polls against quillmar-demo-service: a poll the user sends comes back as a poll, counts a vote
// and moves it, lists who voted; a quiz tells its right answer once answered; a closed poll takes
// no votes; a poll of one answer is refused. The seeded chats hold a named poll and a quiz.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/PollVote.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

TEST(DemoPolls, VotesQuizVotersClosingAndSending)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    // A named poll and a quiz the user sends in the hikers' group.
    constexpr qint64 chatId = 21;
    const std::optional<ChatMessage> open =
        run(api.sendPoll(chatId, "poll-1", "Where do we camp?", {"Lake", "Ridge", "Village"}, false, false, false));
    const std::optional<ChatMessage> quiz =
        run(api.sendPoll(chatId, "poll-2", "How high?", {"1,840 m", "2,210 m"}, true, false, true, 1, "The sign says so."));
    ASSERT_TRUE(open->poll() && quiz->poll());
    EXPECT_EQ(open->kind, "poll");
    EXPECT_EQ(open->poll()->options.size(), 3);
    const qint64 before = open->poll()->totalVoters;
    PollVote vote = run(api.vote(chatId, *open->seq, {1}));
    EXPECT_EQ(vote.myVotes, (QList<qint64>{1}));
    EXPECT_EQ(vote.poll.value("total_voters").toInteger(), before + 1);
    const qint64 onB = vote.poll.value("options").toArray()[1].toObject().value("voters").toInteger();
    vote = run(api.vote(chatId, *open->seq, {0}));
    EXPECT_EQ(vote.poll.value("total_voters").toInteger(), before + 1) << "a moved vote counts once";
    EXPECT_EQ(vote.poll.value("options").toArray()[1].toObject().value("voters").toInteger(), onB - 1);
    const auto voters = run(api.pollVoters(chatId, *open->seq));
    ASSERT_TRUE(voters.contains(0));
    EXPECT_FALSE(voters.value(0).isEmpty());

    const PollVote answered = run(api.vote(chatId, *quiz->seq, {0}));
    ASSERT_TRUE(answered.quizAnswer);
    EXPECT_EQ(answered.quizAnswer->value("correct_option").toInteger(), 1);
    EXPECT_FALSE(answered.quizAnswer->value("explanation").toString().isEmpty());

    EXPECT_TRUE(run(api.closePoll(chatId, *open->seq)).value("closed").toBool());
    try {
        run(api.vote(chatId, *open->seq, {1}));
        ADD_FAILURE() << "a closed poll takes no votes";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code, "poll_closed");
    }

    try {
        run(api.sendPoll(chatId, "poll-3", "Lonely?", {"Only one"}, true, false, false));
        ADD_FAILURE() << "a poll needs two answers";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 400);
    }
}

TEST(DemoPolls, TheSeededChatsHoldAPollAndAQuiz)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    const auto pollIn = [&](qint64 chatId) -> std::optional<ChatMessage> {
        for (const ChatMessage &m : run(api.getMessages(chatId, 20)))
            if (m.kind == "poll" && m.poll())
                return m;
        return std::nullopt;
    };
    // The family's poll names its voters.
    const std::optional<ChatMessage> family = pollIn(22);
    ASSERT_TRUE(family);
    EXPECT_EQ(family->poll()->options.size(), 3);
    EXPECT_EQ(family->poll()->totalVoters, 3);
    EXPECT_FALSE(run(api.pollVoters(22, *family->seq)).value(1).isEmpty());
    // The book club's quiz tells its answer once answered.
    const std::optional<ChatMessage> quiz = pollIn(23);
    ASSERT_TRUE(quiz);
    const PollVote answered = run(api.vote(23, *quiz->seq, {1}));
    ASSERT_TRUE(answered.quizAnswer);
    EXPECT_EQ(answered.quizAnswer->value("correct_option").toInteger(), 0);
}
