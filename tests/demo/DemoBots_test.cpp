// The demo's bots, walked with the client's own ApiClient: a bot's commands and web-app menu
// button, inline answers made of the query and sent as the user's message, the quiz chat's
// keyboards, and a button's callback answered by id.
#include "DemoSignIn.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

TEST(DemoBots, CommandsInlineAnswersKeyboardsAndCallbacks)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 152, "name": "Quiz Bot", "username": "quiz_demo_bot", "bio": "A question a day.", "bot": true}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 19, "type": "private", "peer": 152, "count": 2, "pools": ["p"]}]})";
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));

    const BotInfo info = run(api.botInfo(152));
    EXPECT_EQ(info.about, "A question a day.");
    ASSERT_GE(info.commands.size(), 6);
    EXPECT_EQ(info.commands[0].command, "start");
    ASSERT_TRUE(info.menuButton.has_value());
    EXPECT_EQ(info.menuButton->text, "Play");

    const InlineQueryAnswer answer = run(api.inlineQuery("quiz_demo_bot", "cats & dogs", 19));
    ASSERT_EQ(answer.results.size(), 3);
    EXPECT_EQ(answer.results[0].title, "About cats & dogs");
    const ChatMessage sent = run(api.inlineSend(19, answer.queryId, answer.results[0].id, "c-inline-1", std::nullopt));
    EXPECT_EQ(sent.text, "About cats & dogs");

    // The quiz chat's bot message carries both keyboards.
    const QList<ChatMessage> messages = run(api.getMessages(19, 50));
    const ChatMessage *quiz = nullptr;
    for (const ChatMessage &m : messages)
        if (m.keyboard)
            quiz = &m;
    ASSERT_TRUE(quiz);
    EXPECT_EQ(quiz->senderId, 152);
    EXPECT_EQ(quiz->keyboard->first().size(), 3);
    ASSERT_TRUE(quiz->extra.has_value());
    EXPECT_TRUE(quiz->extra->value("reply_keyboard").toObject().value("rows").isArray());
    EXPECT_TRUE(run(api.pressButton(19, *quiz->seq, "jupiter")).startsWith("demo-cb-"));
}
