// The demo's bots, walked with the client's own ApiClient: a bot's commands and web-app menu
// button, inline answers made of the query and sent as the user's message, the quiz chat's
// keyboards, a button's callback answered by id, and a line of the bot for each command.
#include "DemoSignIn.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "data/RealtimeClient.h"

#include "DemoService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

namespace {

// The tests lean on these values: 152 is the bot and 19 the private chat with it, the bio comes
// back as the bot's `about`, the name appears in its greeting, and the username addresses both
// inline queries and "/score@quiz_demo_bot".
const QByteArray kQuizSeed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 152, "name": "Quiz Bot", "username": "quiz_demo_bot", "bio": "A question a day.", "bot": true}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 19, "type": "private", "peer": 152, "count": 2, "pools": ["p"]}]})";

} // namespace

TEST(DemoBots, CommandsInlineAnswersKeyboardsAndCallbacks)
{
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(kQuizSeed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));

    const BotInfo info = run(api.botInfo(152));
    EXPECT_EQ(info.about, "A question a day.");
    ASSERT_GE(info.commands.size(), 6);
    EXPECT_EQ(info.commands[0].command, "start");
    ASSERT_TRUE(info.menuButton.has_value());
    EXPECT_EQ(info.menuButton->text, "Play");

    // An unescaped "&" would cut a query string short, so the full text in the first title shows
    // that the query reached the service whole.
    const InlineQueryAnswer answer = run(api.inlineQuery("quiz_demo_bot", "cats & dogs", 19));
    ASSERT_EQ(answer.results.size(), 3);
    EXPECT_EQ(answer.results[0].title, "About cats & dogs");
    // Only the ids of the query and of the chosen result go back. The message text is the
    // service's own, made from the result it offered before.
    const ChatMessage sent = run(api.inlineSend(19, answer.queryId, answer.results[0].id, "c-inline-1", std::nullopt));
    EXPECT_EQ(sent.text, "About cats & dogs");

    // The quiz chat's bot message carries both keyboards.
    const QList<ChatMessage> messages = run(api.getMessages(19, 50));
    const ChatMessage *quiz = nullptr;
    // Keeps the last message that has a keyboard. The pointer refers into `messages`, which must
    // stay unchanged and in scope while it is used.
    for (const ChatMessage &m : messages)
        if (m.keyboard)
            quiz = &m;
    ASSERT_TRUE(quiz);
    EXPECT_EQ(quiz->senderId, 152);
    EXPECT_EQ(quiz->keyboard->first().size(), 3);
    ASSERT_TRUE(quiz->extra.has_value());
    // The inline keyboard is a typed field of the message, but the reply keyboard is read from the
    // raw JSON in `extra`.
    EXPECT_TRUE(quiz->extra->value("reply_keyboard").toObject().value("rows").isArray());
    EXPECT_TRUE(run(api.pressButton(19, *quiz->seq, "jupiter")).startsWith("demo-cb-"));
}

TEST(DemoBots, EachCommandSentToABotGetsItsOneLineAnswer)
{
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(kQuizSeed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    const QString token = test::signInTo(service.baseUrl());
    // The refresh flag is ignored: the same signed-in token answers each request.
    RealtimeClient link([token](bool) -> QCoro::Task<QString> { co_return token; });
    QStringList heard;
    QObject::connect(&link, &RealtimeClient::events, &link, [&](const QJsonObject &event) {
        const QJsonObject message = event.value("message").toObject();
        // Filtering by sender keeps the user's own messages out, so `heard` holds the bot's lines
        // and nothing else.
        if (event.value("type") == QLatin1String("message") && message.value("sender_id").toInteger() == 152)
            heard.append(message.value("text").toString());
    });
    link.connect();
    // send() refuses frames until the service has said "ready", so the commands must wait for
    // this.
    ASSERT_TRUE(test::waitUntil([&] { return link.status() == ConnectionStatus::online; }, 5s));

    const struct {
        const char *sent;
        const char *answer; // the start of the bot's line
    } cases[] = {
        {"/start", "Hi, I'm Quiz Bot! Send /help"},
        {"/help", "I know /start, /quiz, /score, /hint, /leaders, /help."},
        {"/quiz", "Today's question: which planet is largest?"},
        {"/score@quiz_demo_bot", "You have 120 points"},
        {"/dance", "I don't know /dance. Send /help"},
        {"just words", nullptr},
    };
    // Numbers the sends from "cmd-1" to "cmd-6", so no two messages share a client_msg_id.
    int n = 0;
    for (const auto &c : cases)
        ASSERT_TRUE(link.send(QJsonObject{{"type", "send"}, {"chat_id", 19},
                                          {"client_msg_id", QStringLiteral("cmd-%1").arg(++n)}, {"text", c.sent}}));
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() >= 5; }, 5s)) << heard.join(" | ").toStdString();
    test::waitUntil([] { return false; }, 900ms); // words are no command: no sixth line comes
    ASSERT_EQ(heard.size(), 5) << heard.join(" | ").toStdString();
    // The answers are matched by position, so they must arrive in the order of the commands.
    // Stopping at five also keeps the null answer of the last row from being read.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(heard[i].startsWith(QString::fromUtf8(cases[i].answer))) << cases[i].sent << ": " << heard[i].toStdString();
        EXPECT_FALSE(heard[i].contains('\n')) << "one line";
    }
    // `heard` is declared after the link and so destroyed before it. Disposing here silences the
    // link while the list its slot appends to still exists.
    link.dispose();
}
