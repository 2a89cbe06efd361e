// The demo's bots: each bot user lists commands (the quiz bot also a web-app menu button), answers
// inline queries with three made-up results, answers inline-keyboard callbacks a moment later
// over the realtime link, and takes a shared phone number or a chosen chat from reply keys. The
// quiz bot's chat starts with a message that carries an inline keyboard and a reply keyboard.
// A bot answers each command sent in its chat with a line.
#include "DemoService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Gives the bots their canned behaviour. seedBots() puts two keyboards into the chat with this id,
// and the callback data of the inline buttons comes back to botRoute(), which picks its answer by
// comparing that text. What the user sends through an inline result or a reply key goes through
// sendFromMe(), as a typed message does, while the bots' own answers wait on single-shot timers.
// An inline query has to come before its result is sent, because the results are looked up in
// m_inlineAnswers by query id. botRoute() returns nullopt for whatever it does not handle.
constexpr qint64 kQuizChat = 19;

// Both texts are read as Latin-1, so a description holding an emoji or other wider characters
// would come out garbled. Such text needs QString::fromUtf8, as the button labels in seedBots()
// have.
QJsonObject commandJson(const char *command, const char *description)
{
    return {{QStringLiteral("command"), QLatin1String(command)}, {QStringLiteral("description"), QLatin1String(description)}};
}

// Chooses the list by the start of the username, so "weather_bot" and "weather2" get the same
// commands. The same list feeds the bot's info route and answerTo(), which keeps what a bot
// advertises and what it answers in step.
QJsonArray commandsOf(const QString &username)
{
    // The prefix test is case-sensitive: "WeatherBot" would fall through to the last line and know
    // nothing but /help.
    if (username.startsWith(QLatin1String("weather")))
        return {commandJson("weather", "The weather in a town"), commandJson("forecast", "Three days ahead"),
                commandJson("help", "What I can do")};
    if (username.startsWith(QLatin1String("remind")))
        return {commandJson("remind", "Remind me of something"), commandJson("list", "What you asked me"),
                commandJson("help", "What I can do")};
    if (username.startsWith(QLatin1String("quiz")))
        return {commandJson("start", "Begin"), commandJson("quiz", "Today's question"),
                commandJson("score", "Your points"), commandJson("hint", "A little help"),
                commandJson("leaders", "The best players"), commandJson("help", "What I can do")};
    // This one is matched as a whole name in any case, so "forgebot" fits and "ForgeBot2" does
    // not.
    if (username.compare(QLatin1String("ForgeBot"), Qt::CaseInsensitive) == 0)
        return {commandJson("create", "Make a new bot"), commandJson("help", "What I can do")};
    return {commandJson("help", "What I can do")};
}

// The bot's one-line answer to a command of its list (and /start); unknown commands get a pointer
// to /help.
QString answerTo(const QString &command, const QString &botName, const QJsonArray &commands)
{
    // Built once, on the first call, and shared by the bots. A command added to commandsOf()
    // without a line here still works, but is answered with "Done.".
    static const QHash<QString, QString> lines{
        {QStringLiteral("weather"), QStringLiteral("☀️ 21 °C and sunny in your town, a light breeze from the west.")},
        {QStringLiteral("forecast"), QStringLiteral("Tomorrow 19 °C and cloudy, then rain, then sun again at 23 °C.")},
        {QStringLiteral("remind"), QStringLiteral("Tell me what and when, like: water the plants at 18:00.")},
        {QStringLiteral("list"), QStringLiteral("You asked me for nothing yet.")},
        {QStringLiteral("quiz"), QStringLiteral("Today's question: which planet is largest?")},
        {QStringLiteral("score"), QStringLiteral("You have 120 points, 3 right answers in a row.")},
        {QStringLiteral("hint"), QStringLiteral("It has a great red spot.")},
        {QStringLiteral("leaders"), QStringLiteral("1. Tamsin 340 · 2. Kai 295 · 3. You 120")},
        {QStringLiteral("create"), QStringLiteral("Let's make a bot. What should it be called? (The demo makes none: try My bots.)")},
    };
    QStringList names;
    bool listed = false;
    // One pass does two jobs: it collects the names for the /help answer, with their slash, and
    // notes whether the command is on this bot's list.
    for (const QJsonValue &entry : commands) {
        const QString name = entry.toObject().value(QLatin1String("command")).toString();
        names.append(QLatin1Char('/') + name);
        listed = listed || name == command;
    }
    if (command == QLatin1String("start"))
        return QStringLiteral("Hi, I'm %1! Send /help to see what I can do.").arg(botName);
    if (command == QLatin1String("help"))
        return QStringLiteral("I know %1.").arg(names.join(QStringLiteral(", ")));
    // The list check keeps bots apart: /score has an entry in the shared table, yet a weather bot
    // says it doesn't know it.
    if (listed)
        return lines.value(command, QStringLiteral("Done."));
    return QStringLiteral("I don't know /%1. Send /help to see what I can do.").arg(command);
}

QJsonObject bodyOf(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Needs the world's chats to be in place already. Without the quiz chat, or if that chat has no
// peer to be the sender, it adds nothing.
void DemoService::seedBots()
{
    Chat *quiz = m_world.chat(kQuizChat);
    if (!quiz || !quiz->peerId)
        return;
    // The markup and the reply keyboard below are written through the reference append() returns,
    // so they belong to this very message.
    Message &message = m_world.append(*quiz, *quiz->peerId, QStringLiteral("Today's question: which planet is largest?"),
                                      QDateTime::currentDateTimeUtc());
    auto button = [](const char *text, const char *data) {
        return QJsonObject{{QStringLiteral("text"), QString::fromUtf8(text)}, {QStringLiteral("callback_data"), QLatin1String(data)}};
    };
    // An array of rows, each an array of buttons. The data strings are a contract with the
    // callback branch of botRoute(): "alert" and "jupiter" are tested there by name, and other
    // values count as a wrong answer. The last button carries a url instead of callback_data, so
    // it has nothing to match there.
    message.markup = QJsonObject{
        {QStringLiteral("inline_keyboard"),
         QJsonArray{QJsonArray{button("Mars", "mars"), button("Jupiter", "jupiter"), button("Venus", "venus")},
                    QJsonArray{button("Why? (tell me in a dialog)", "alert")},
                    QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Read about planets")},
                                           {QStringLiteral("url"), QStringLiteral("https://example.com/planets")}}}}}};
    // A key without "request" is plain text. The other two are answered in botRoute() through
    // share_contact and choose_request_id in the body of a message.
    const QJsonArray rows{
        QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Next question")}},
                   QJsonObject{{QStringLiteral("text"), QStringLiteral("My score")}}},
        QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Share my phone")}, {QStringLiteral("request"), QStringLiteral("contact")}},
                   QJsonObject{{QStringLiteral("text"), QStringLiteral("Pick a group")},
                               {QStringLiteral("request"), QStringLiteral("choose")},
                               {QStringLiteral("choose"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("group")}, {QStringLiteral("id"), 1}}}}}};
    message.botExtra.insert(QStringLiteral("reply_keyboard"), QJsonObject{{QStringLiteral("rows"), rows}});
}

// Finds the message by its seq and answers if the chat's peer is a bot and the text begins with a
// slash. An unknown seq leaves the text empty, which fails the slash test and ends the call
// quietly. Groups without a peerId get no answers.
void DemoService::botAnswersCommand(qint64 chatId, qint64 seq)
{
    const Chat *chat = m_world.chat(chatId);
    const User *bot = chat && chat->peerId ? m_world.user(*chat->peerId) : nullptr;
    if (!bot || !bot->bot)
        return;
    QString text;
    for (const Message &message : chat->messages)
        if (message.seq == seq)
            text = message.text.trimmed();
    if (!text.startsWith(QLatin1Char('/')))
        return;
    // "/help@weather_bot and more" asks for "help".
    const QString command = text.mid(1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('@'), 0, 0).toLower();
    // A lone "/" or "/ help" has nothing between the slash and the first space or @, so there is
    // no command to answer.
    if (command.isEmpty())
        return;
    // The answer and the bot's id are worked out now and copied into the timer. The chat and user
    // pointers are not captured, because the world may have changed by the time it fires. With
    // `this` as context, the timer is dropped if the service is destroyed first.
    const QString answer = answerTo(command, bot->name, commandsOf(bot->username));
    const qint64 botId = bot->id;
    QTimer::singleShot(700, this, [this, chatId, botId, answer] { postFrom(chatId, botId, answer); });
}

// Here parts[1] is the area and parts[2] the id of the user, bot or chat. The sizes are checked
// before the later parts are indexed.
std::optional<FakeReply> DemoService::botRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString area = parts.value(1);
    // A bot's description and commands.
    if (area == QLatin1String("users") && parts.size() == 4 && parts[3] == QLatin1String("bot") && method == "GET") {
        const User *user = m_world.user(parts[2].toLongLong());
        // A person's id gets the same 404 as an unknown one.
        if (!user || !user->bot)
            return FakeReply::error(404, QStringLiteral("not_found"));
        QJsonObject info{{QStringLiteral("about"), user->bio}, {QStringLiteral("commands"), commandsOf(user->username)}};
        if (user->username.startsWith(QLatin1String("quiz")))
            info.insert(QStringLiteral("menu_button"),
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("web_app")},
                                    {QStringLiteral("text"), QStringLiteral("Play")},
                                    {QStringLiteral("web_app"),
                                     QJsonObject{{QStringLiteral("url"), QStringLiteral("https://example.com/quiz-app")}}}});
        return FakeReply::json(info);
    }
    // Inline queries: three results made of the query.
    if (area == QLatin1String("inline") && parts.size() == 3 && method == "GET") {
        const QString bot = QUrl::fromPercentEncoding(parts[2].toUtf8());
        const QString q = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                              .replace(QLatin1Char('+'), QLatin1Char(' '));
        // Queries and callbacks draw on one counter, so numbers are not repeated between them: a
        // query may get "demo-q-1" and the next callback "demo-cb-2".
        const QString id = QStringLiteral("demo-q-%1").arg(++m_botAnswers);
        const QString about = q.isEmpty() ? QStringLiteral("anything") : q;
        // The ids a, b and c are unique within one query; together with the query id they name a
        // result. The third has no title on purpose of its type, which matters when it is sent.
        QList<QJsonObject> results{
            {{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("type"), QStringLiteral("article")},
             {QStringLiteral("title"), QStringLiteral("About ") + about}, {QStringLiteral("description"), QStringLiteral("A short note from @") + bot}},
            {{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("type"), QStringLiteral("photo")},
             {QStringLiteral("title"), QStringLiteral("A picture of ") + about}},
            {{QStringLiteral("id"), QStringLiteral("c")}, {QStringLiteral("type"), QStringLiteral("gif")}}};
        // Kept so that the later POST, which brings back just the two ids, can find the title.
        m_inlineAnswers.insert(id, results);
        QJsonArray list;
        for (const QJsonObject &result : results)
            list.append(result);
        return FakeReply::json(QJsonObject{{QStringLiteral("query_id"), id}, {QStringLiteral("results"), list}});
    }
    if (area != QLatin1String("chats") || parts.size() < 4 || method != "POST")
        return std::nullopt;
    // An unknown chat is left to the caller as unhandled instead of being answered with an error
    // here.
    Chat *chat = m_world.chat(parts[2].toLongLong());
    if (!chat)
        return std::nullopt;
    const QJsonObject body = bodyOf(request);
    // Builds an ordinary message body out of the request. The client's own message id is passed
    // along, and reply_to_seq just when it was given. An "error" in the result turns the status
    // into 400.
    auto sendMine = [&](const QString &text) {
        QJsonObject mine{{QStringLiteral("client_msg_id"), body.value(QLatin1String("client_msg_id"))},
                         {QStringLiteral("text"), text}};
        if (body.contains(QLatin1String("reply_to_seq")))
            mine.insert(QStringLiteral("reply_to_seq"), body.value(QLatin1String("reply_to_seq")));
        const QJsonObject answer = sendFromMe(*chat, mine, nullptr);
        return FakeReply::json(answer, answer.contains(QLatin1String("error")) ? 400 : 200);
    };
    // An inline result sent: the result's title as the user's message.
    if (parts.size() == 4 && parts[3] == QLatin1String("inline")) {
        // An unknown query id yields an empty list, so the loop finds nothing and the request ends
        // in result_expired, as does an unknown result id.
        const QList<QJsonObject> results = m_inlineAnswers.value(body.value(QLatin1String("query_id")).toString());
        // The type stands in for a missing title: result "c" has none, so sending it posts the
        // word "gif".
        for (const QJsonObject &result : results)
            if (result.value(QLatin1String("id")) == body.value(QLatin1String("result_id")))
                return sendMine(result.value(QLatin1String("title")).toString(result.value(QLatin1String("type")).toString()));
        return FakeReply::error(400, QStringLiteral("result_expired"), QStringLiteral("That result has expired."));
    }
    // Reply keys: a shared phone number, a chosen chat.
    if (parts.size() == 4 && parts[3] == QLatin1String("messages") && body.value(QLatin1String("share_contact")).toBool())
        return sendMine(QStringLiteral("📞 My phone number"));
    // The presence of the key marks the request; its value is not compared. An id that names no
    // chat is sent as "Shared: a chat".
    if (parts.size() == 4 && parts[3] == QLatin1String("messages") && body.contains(QLatin1String("choose_request_id"))) {
        const Chat *picked = m_world.chat(body.value(QLatin1String("choose_id")).toInteger());
        return sendMine(QStringLiteral("Shared: ") + (picked ? picked->title : QStringLiteral("a chat")));
    }
    // A callback button: answered by its id, then the bot's answer a moment later.
    if (parts.size() == 6 && parts[3] == QLatin1String("messages") && parts[5] == QLatin1String("callback")) {
        // The message named in the path is not looked at: the button's data alone decides the
        // answer.
        const QString data = body.value(QLatin1String("data")).toString();
        const QString id = QStringLiteral("demo-cb-%1").arg(++m_botAnswers);
        QJsonObject event{{QStringLiteral("type"), QStringLiteral("callback_answer")}, {QStringLiteral("id"), id}};
        if (data == QLatin1String("alert")) {
            event.insert(QStringLiteral("text"), QStringLiteral("Jupiter is more than twice as heavy as all the other planets together."));
            event.insert(QStringLiteral("show_alert"), true);
        } else {
            event.insert(QStringLiteral("text"), data == QLatin1String("jupiter") ? QStringLiteral("Right! 🎉")
                                                                                : QStringLiteral("Not quite, try again"));
        }
        // The reply below hands the client the id first, and the event repeats that id 400 ms
        // later so that the two can be matched. The event is copied into the timer, as the local
        // one is gone by then.
        QTimer::singleShot(400, this, [this, event] { broadcast(event); });
        return FakeReply::json(QJsonObject{{QStringLiteral("id"), id}});
    }
    return std::nullopt;
}

} // namespace quillmar::demo
