// A bot's profile, inline queries, callback buttons, choosing a chat for a bot, launching a mini
// app and managing the user's own bots, against the fake service.
#include "OperationTable.h"

#include "util/Json.h"
#include "util/UrlParts.h"

#include <QUrlQuery>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class BotOps : public OperationTable {};

// A stored message as the service sends it; "status" is this device's own and never read here.
QJsonObject messageJson(qint64 chatId, qint64 seq, const QString &clientMsgId)
{
    return {{"chat_id", chatId},   {"client_msg_id", clientMsgId}, {"sender_id", 7},
            {"seq", seq},          {"created_at", "2026-01-01T10:00:00Z"}, {"status", "failed"}};
}

QJsonObject botJson(qint64 id)
{
    return {{"user", QJsonObject{{"id", id}, {"name", "Helper"}, {"username", "helper_bot"}, {"is_bot", true}}}};
}

// The service's reading of a form-encoded value.
QString formDecoded(QString value)
{
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}

} // namespace

TEST_F(BotOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"botInfo",
         [](ApiClient &api) -> QCoro::Task<> {
             const BotInfo info = co_await api.botInfo(5);
             EXPECT_EQ(info.about, QStringLiteral("I help"));
             EXPECT_EQ(info.commands, (QList<BotCommandInfo>{{"start", "Begin"}, {"help", ""}}));
             EXPECT_EQ(info.menuButton, (BotMenuButton{"Open", "https://app.example/x"}));
         },
         "GET", "/v1/users/5/bot", std::nullopt,
         answer(QJsonObject{
             {"about", "I help"},
             {"commands", QJsonArray{QJsonObject{{"command", "start"}, {"description", "Begin"}},
                                     QJsonObject{{"command", "help"}, {"description", QJsonValue()}}}},
             {"menu_button", QJsonObject{{"type", "web_app"}, {"web_app", QJsonObject{{"url", "https://app.example/x"}}}}}})},
        {"botInfo with only commands",
         [](ApiClient &api) -> QCoro::Task<> {
             const BotInfo info = co_await api.botInfo(5);
             EXPECT_EQ(info.about, QString());
             EXPECT_TRUE(info.commands.isEmpty());
             EXPECT_FALSE(info.menuButton);
         },
         "GET", "/v1/users/5/bot", std::nullopt, answer(QJsonObject{{"commands", QJsonArray{}}})},
        {"inlineQuery escapes the username as a segment and the query as a value",
         [](ApiClient &api) -> QCoro::Task<> {
             const InlineQueryAnswer found = co_await api.inlineQuery("pic bot", "cats & dogs=1", 12);
             EXPECT_EQ(found.queryId, QStringLiteral("q9"));
             EXPECT_EQ(found.placeholder, QStringLiteral("Search pictures"));
             if (found.results.size() != 2) {
                 ADD_FAILURE() << "results: " << found.results.size();
                 co_return;
             }
             EXPECT_EQ(found.results[0].id, QStringLiteral("7"));
             EXPECT_EQ(found.results[0].type, QStringLiteral("article"));
             EXPECT_EQ(found.results[0].title, QStringLiteral("Cat"));
             EXPECT_EQ(found.results[1], (InlineResult{"r-2", "photo", "", "Big", "https://t.example/2.jpg"}));
         },
         "GET", "/v1/inline/pic%20bot?q=cats+%26+dogs%3D1&chat_id=12", std::nullopt,
         answer(QJsonObject{
             {"query_id", "q9"},
             {"placeholder", "Search pictures"},
             {"results", QJsonArray{QJsonObject{{"id", 7}, {"title", "Cat"}},
                                    QJsonObject{{"id", "r-2"}, {"type", "photo"}, {"description", "Big"},
                                                {"thumb_url", "https://t.example/2.jpg"}}}}})},
        {"inlineQuery tolerates an answer with nothing in it",
         [](ApiClient &api) -> QCoro::Task<> {
             const InlineQueryAnswer found = co_await api.inlineQuery("helper_bot", "", -100);
             EXPECT_EQ(found, InlineQueryAnswer());
         },
         "GET", "/v1/inline/helper_bot?q=&chat_id=-100", std::nullopt, answer(QJsonObject{})},
        {"inlineSend replying reads the message as the service sent it",
         [](ApiClient &api) -> QCoro::Task<> {
             const ChatMessage message = co_await api.inlineSend(3, "q9", "7", "c-1", 15);
             EXPECT_EQ(message.seq, 18);
             EXPECT_EQ(text(toString(message.status)), "SendStatus.sent");
         },
         "POST", "/v1/chats/3/inline",
         QJsonObject{{"query_id", "q9"}, {"result_id", "7"}, {"client_msg_id", "c-1"}, {"reply_to_seq", 15}},
         answer(messageJson(3, 18, "c-1"))},
        {"inlineSend without a reply",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.inlineSend(3, "q9", "7", "c-2"); },
         "POST", "/v1/chats/3/inline", QJsonObject{{"query_id", "q9"}, {"result_id", "7"}, {"client_msg_id", "c-2"}},
         answer(messageJson(3, 19, "c-2"))},
        {"pressButton",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ(co_await api.pressButton(3, 17, "vote:1"), QStringLiteral("cb-5"));
         },
         "POST", "/v1/chats/3/messages/17/callback", QJsonObject{{"data", "vote:1"}}, answer(QJsonObject{{"id", "cb-5"}})},
        {"chooseForBot",
         [](ApiClient &api) -> QCoro::Task<> {
             const ChatMessage message = co_await api.chooseForBot(3, "c-3", 4, 77);
             EXPECT_EQ(message.clientMsgId, QStringLiteral("c-3"));
             EXPECT_EQ(text(toString(message.status)), "SendStatus.sent");
         },
         "POST", "/v1/chats/3/messages", QJsonObject{{"client_msg_id", "c-3"}, {"choose_request_id", 4}, {"choose_id", 77}},
         answer(messageJson(3, 20, "c-3"))},
        {"launchWebApp from a message",
         [](ApiClient &api) -> QCoro::Task<> {
             const WebAppLaunch launch = co_await api.launchWebApp(5, "https://app.example/x", 3, 17);
             EXPECT_EQ(launch, (WebAppLaunch{"Helper", "auth=abc&hash=1", "https://app.example/x?s=1"}));
         },
         "POST", "/v1/webapps/launch",
         QJsonObject{{"bot_id", 5}, {"url", "https://app.example/x"}, {"chat_id", 3}, {"seq", 17}},
         answer(QJsonObject{{"bot_name", "Helper"}, {"init_data", "auth=abc&hash=1"}, {"url", "https://app.example/x?s=1"}})},
        {"launchWebApp from the menu button",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.launchWebApp(5, "https://app.example/x")).botName, QString());
         },
         "POST", "/v1/webapps/launch", QJsonObject{{"bot_id", 5}, {"url", "https://app.example/x"}},
         answer(QJsonObject{{"init_data", "d"}, {"url", "https://app.example/x"}})},
        {"myBots",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<BotAccount> bots = co_await api.myBots();
             if (bots.size() != 2) {
                 ADD_FAILURE() << "bots: " << bots.size();
                 co_return;
             }
             EXPECT_EQ(bots[0].user.id, 5);
             EXPECT_TRUE(bots[0].user.isBot);
             EXPECT_TRUE(bots[0].groupPrivacy);
             EXPECT_TRUE(bots[0].commands.isEmpty());
             EXPECT_FALSE(bots[0].webhookUrl);
             EXPECT_FALSE(bots[0].token);
             EXPECT_EQ(bots[1].user.id, 6);
             EXPECT_FALSE(bots[1].groupPrivacy);
             EXPECT_EQ(bots[1].commands, (QList<BotCommandInfo>{{"go", ""}}));
             EXPECT_EQ(bots[1].webhookUrl, QStringLiteral("https://hook.example/6"));
             EXPECT_EQ(bots[1].token, QStringLiteral("6:secret"));
         },
         "GET", "/v1/bots", std::nullopt,
         answer(QJsonArray{botJson(5), [] {
                               QJsonObject bot = botJson(6);
                               bot.insert("group_privacy", false);
                               bot.insert("commands", QJsonArray{QJsonObject{{"command", "go"}}});
                               bot.insert("webhook_url", "https://hook.example/6");
                               bot.insert("token", "6:secret");
                               return bot;
                           }()})},
        {"updateBot with only group privacy off",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.updateBot(5, BotChanges().withGroupPrivacy(false))).user.id, 5);
         },
         "PATCH", "/v1/bots/5", QJsonObject{{"group_privacy", false}}, answer(botJson(5))},
        {"updateBot with an empty command list",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.updateBot(5, BotChanges().withCommands({})); },
         "PATCH", "/v1/bots/5", QJsonObject{{"commands", QJsonArray{}}}, answer(botJson(5))},
        {"updateBot saving the details keeps the commands in order",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<BotCommandInfo> commands{{"start", "Begin"}, {"about", ""}};
             const BotChanges changes =
                 BotChanges().withName("Helper").withAbout("").withCommands(commands).withGroupPrivacy(true);
             co_await api.updateBot(5, changes);
         },
         "PATCH", "/v1/bots/5",
         QJsonObject{{"name", "Helper"},
                     {"about", ""},
                     {"commands", QJsonArray{QJsonObject{{"command", "start"}, {"description", "Begin"}},
                                             QJsonObject{{"command", "about"}, {"description", ""}}}},
                     {"group_privacy", true}},
         answer(botJson(5))},
        {"updateBot with a new photo",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.updateBot(5, BotChanges().withPhotoMediaId("m-1")); },
         "PATCH", "/v1/bots/5", QJsonObject{{"photo_media_id", "m-1"}}, answer(botJson(5))},
        {"deleteBot",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteBot(5); },
         "DELETE", "/v1/bots/5", std::nullopt, noContent()},
        {"resetBotToken",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.resetBotToken(5)).token, QStringLiteral("5:new"));
         },
         "POST", "/v1/bots/5/token", std::nullopt,
         answer([] {
             QJsonObject bot = botJson(5);
             bot.insert("token", "5:new");
             return bot;
         }())},
    });
}

TEST_F(BotOps, TheServiceReadsTheWholeInlineQueryBack)
{
    const QString query = QStringLiteral("a+b & c=d?#e/\u00e9 100%");
    service.on("GET", "/v1/inline/helper_bot", answer(QJsonObject{}));
    run(api.inlineQuery("helper_bot", query, 1));
    ASSERT_EQ(service.requests().size(), 1);
    const QUrlQuery sent(QUrl(service.requests().first().path).query(QUrl::FullyEncoded));
    ASSERT_EQ(sent.queryItems().size(), 2);
    const QString q = sent.queryItemValue("q", QUrl::FullyEncoded);
    EXPECT_EQ(text(formDecoded(q)), text(query));
    EXPECT_EQ(text(sent.queryItemValue("chat_id")), "1");
}

TEST(BotMenuButton, OnlyAWebAppWithAUrlIsAButton)
{
    const QJsonObject webApp{{"url", "https://app.example/m"}};
    struct Case {
        const char *name;
        QJsonValue json;
        std::optional<BotMenuButton> button;
    };
    const QList<Case> cases{
        {"none", QJsonValue(), std::nullopt},
        {"not an object", QJsonValue("web_app"), std::nullopt},
        {"the commands menu", QJsonObject{{"type", "commands"}, {"web_app", webApp}}, std::nullopt},
        {"no type", QJsonObject{{"web_app", webApp}}, std::nullopt},
        {"a web app without url", QJsonObject{{"type", "web_app"}, {"web_app", QJsonObject{}}}, std::nullopt},
        {"a url that is not text", QJsonObject{{"type", "web_app"}, {"web_app", QJsonObject{{"url", 5}}}}, std::nullopt},
        {"web_app as text", QJsonObject{{"type", "web_app"}, {"web_app", "https://app.example/m"}}, std::nullopt},
        {"no caption", QJsonObject{{"type", "web_app"}, {"web_app", webApp}}, BotMenuButton{"Open", "https://app.example/m"}},
        {"a caption", QJsonObject{{"type", "web_app"}, {"text", "Play"}, {"web_app", webApp}},
         BotMenuButton{"Play", "https://app.example/m"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BotMenuButton::fromJson(c.json), c.button) << c.name;
}

TEST_F(BotOps, MalformedAnswersAreTypeErrors)
{
    struct Case {
        const char *name;
        QByteArray method;
        QString route;
        QJsonValue reply;
        std::function<QCoro::Task<>(ApiClient &)> call;
    };
    const auto botInfo = [](ApiClient &api) -> QCoro::Task<> { co_await api.botInfo(5); };
    const auto launch = [](ApiClient &api) -> QCoro::Task<> { co_await api.launchWebApp(5, "https://app.example/x"); };
    const auto myBots = [](ApiClient &api) -> QCoro::Task<> { co_await api.myBots(); };
    const QList<Case> cases{
        {"a bot profile without commands", "GET", "/v1/users/5/bot", QJsonObject{{"about", "x"}}, botInfo},
        {"commands as an object", "GET", "/v1/users/5/bot", QJsonObject{{"commands", QJsonObject{}}}, botInfo},
        {"a command that is not an object", "GET", "/v1/users/5/bot", QJsonObject{{"commands", QJsonArray{"start"}}},
         botInfo},
        {"a command without its word", "GET", "/v1/users/5/bot",
         QJsonObject{{"commands", QJsonArray{QJsonObject{{"description", "x"}}}}}, botInfo},
        {"an inline result that is not an object", "GET", "/v1/inline/helper_bot",
         QJsonObject{{"results", QJsonArray{7}}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.inlineQuery("helper_bot", "x", 1); }},
        {"a callback answer without id", "POST", "/v1/chats/3/messages/1/callback", QJsonObject{},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.pressButton(3, 1, "d"); }},
        {"a numeric callback id", "POST", "/v1/chats/3/messages/1/callback", QJsonObject{{"id", 5}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.pressButton(3, 1, "d"); }},
        {"a launch without init data", "POST", "/v1/webapps/launch", QJsonObject{{"url", "https://app.example/x"}},
         launch},
        {"a launch without url", "POST", "/v1/webapps/launch", QJsonObject{{"init_data", "d"}}, launch},
        {"a bot without user", "GET", "/v1/bots", QJsonArray{QJsonObject{{"token", "t"}}}, myBots},
        {"bots as an object", "GET", "/v1/bots", botJson(5), myBots},
        {"a sent message without its chat", "POST", "/v1/chats/3/messages", QJsonObject{{"seq", 1}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.chooseForBot(3, "c", 1, 2); }},
    };
    for (const Case &c : cases) {
        service.once(c.method, c.route, answer(c.reply));
        EXPECT_THROW(run(c.call(api)), json::TypeError) << c.name;
    }
}

TEST_F(BotOps, NoRequestForAnUnusableUsername)
{
    EXPECT_THROW(run(api.inlineQuery("", "cats", 1)), url::SegmentError);
    EXPECT_THROW(run(api.inlineQuery("..", "cats", 1)), url::SegmentError);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(BotOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/bots/5/token", FakeReply::error(403, "forbidden", "Not your bot"));
    const ApiException error = refusal(api.resetBotToken(5));
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, "forbidden");
    EXPECT_EQ(error.detail, "Not your bot");
}
