// Bots in the chat over the real store and the fake service: the commands of a bot chat and of a
// group's bot members (learnt for at most 8 bots, one request at a time, a failing bot skipped;
// "@" and the username in groups), writing and sending them, every kind of reply key with the
// one-time keyboard's dismissal, inline queries (one per typing pause, the newest answer only,
// sent as a reply), inline buttons' callback answers, and the failure texts.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "api/ApiException.h"
#include "screens/chat/BotChat.h"
#include "screens/chat/BotIntro.h"
#include "screens/chat/parts/BotKeyboard.h"
#include "screens/chat/composer/SlashSuggestions.h"
#include "theme/Theme.h"
#include "screens/chat/ChatBottomBar.h"
#include "screens/chat/ChatScreen.h"
#include "support/HeldTextScale.h"
#include "screens/miniapp/MiniAppScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/InlinePanel.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/composer/ReplyKeyboard.h"
#include "support/FakeUrlLauncher.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrlQuery>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The query's "q" as the service reads a form value ("+" a space).
QString askedText(const FakeRequest &request)
{
    // The query is split while still encoded, so a "%26" inside the text is not taken for a
    // separator. "+" becomes a space before the percent decoding, or a typed plus, sent as "%2B",
    // would turn into a space too. "q=a%26b+%23c" gives "a&b #c".
    for (const QString &item : QUrl(request.path).query(QUrl::FullyEncoded).split('&'))
        if (item.startsWith("q="))
            return QUrl::fromPercentEncoding(item.mid(2).replace('+', ' ').toUtf8());
    return {};
}

// Without a username the key is left out altogether rather than sent as null.
QJsonObject botUser(qint64 id, const QString &name, std::optional<QString> username)
{
    QJsonObject user{{"id", id}, {"name", name}, {"is_bot", true}};
    if (username)
        user.insert("username", *username);
    return user;
}

QJsonObject commandsJson(const QStringList &commands)
{
    QJsonArray list;
    for (const QString &command : commands)
        list.append(QJsonObject{{"command", command}, {"description", "Does " + command}});
    return QJsonObject{{"about", "A helper"}, {"commands", list}};
}

// Chat 8 is the private chat with the bot, whose user id is 108: routes under /v1/chats use the
// first number, routes under /v1/users the second. Chats 2 and 9 are groups and 6 is a channel,
// which the choose keys tell apart. A test fills botMessages, calls open() and then openChat(),
// and reads what went out from the fake service.
class BotChatTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        QJsonObject bot = shellChat(8, "private", "Helper", 0, false, true);
        // QJsonObject hands out copies, so the changed peer has to be put back into the bot chat.
        // The same goes for the channel below.
        QJsonObject peer = bot.value("peer").toObject();
        peer.insert("username", "helper_bot");
        bot.insert("peer", peer);
        chats = QJsonArray{bot, shellChat(2, "group", "Family"), shellChat(6, "channel", "News"),
                           shellChat(9, "group", "Quiet")};
        QJsonObject news = chats[2].toObject();
        news.insert("my_role", "owner");
        chats[2] = news;
        // The handler reads botMessages at each request, so a test can still set it after SetUp,
        // as long as it does so before the chat is opened.
        service.on("GET", "/v1/chats/8/messages", [this](const FakeRequest &) { return FakeReply::json(botMessages); });
        service.on("GET", "/v1/chats/2/messages", FakeReply::json(QJsonArray()));
        service.on("GET", "/v1/users", FakeReply::json(QJsonArray{botUser(108, "Helper", QStringLiteral("helper_bot"))}));
        service.on("GET", "/v1/users/108/bot", FakeReply::json(commandsJson({"start", "help", "settings"})));
    }
    ChatScreen *openChat(qint64 id)
    {
        auto *screen = new ChatScreen(*tree->services, id);
        root().push(screen);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. On a timeout the screen is still returned.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 5s));
        // Connected once the chat has loaded, so snacks holds only what the bot side says from
        // here on.
        QObject::connect(&screen->bots(), &chat::BotChat::snacked, screen, [this](const QString &text) { snacks << text; });
        return screen;
    }
    // The alert's button with this label, once an alert shows.
    ui::Button *alertButton(const QString &label)
    {
        // Looks again and again for up to three seconds and gives null if no visible button has
        // the label, so callers assert the result before clicking it.
        ui::Button *found = nullptr;
        waitUntil([&] {
            for (ui::Button *button : stackWindow->findChildren<ui::Button *>())
                if (button->label() == label && button->isVisible())
                    found = button;
            return found != nullptr;
        }, 3s);
        return found;
    }
    // The same route can serve the history by GET and take messages by POST, so counting all of
    // its requests would count loads as sends.
    QList<FakeRequest> posts(const QString &route) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : service.requestsTo(route))
            if (request.method == "POST")
                out << request;
        return out;
    }

    // Texts pile up in order over the whole test. Several checks compare the full list, so one
    // text too many fails them as well.
    QStringList snacks;
    QJsonArray botMessages;
};

} // namespace

TEST_F(BotChatTest, ABotChatsCommandsAreSuggestedFilteredSentAndWritten)
{
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi")};
    open();
    ChatScreen *screen = openChat(8);
    chat::SlashSuggestions &suggestions = screen->bots().suggestions();
    // The commands are cached under the bot's user id, not the chat's. They have to be there
    // before "/" is typed, because the suggestions are checked at once, without another wait.
    ASSERT_TRUE(waitUntil([&] { return store().cachedBotInfo(108).has_value(); }, 3s)) << "a bot chat asks at once";
    screen->composer().setText("/");
    ASSERT_TRUE(suggestions.isVisible());
    EXPECT_EQ(suggestions.rows().size(), 3);
    // The match ignores case and goes by the start of the name: of start, help and settings only
    // the last is left.
    screen->composer().setText("/SE");
    ASSERT_EQ(suggestions.rows().size(), 1);
    EXPECT_EQ(suggestions.rows()[0]->choice().command, "settings");
    screen->composer().setText("/help me");
    EXPECT_TRUE(suggestions.isHidden()) << "arguments hide the suggestions";

    // A long press writes: the command and one space, the caret after it, whatever was there.
    screen->composer().setText("/he");
    chat::CommandRow *help = suggestions.rows().value(0);
    ASSERT_TRUE(help);
    // The right button stands in for the long press here.
    QTest::mouseClick(help, Qt::RightButton);
    EXPECT_EQ(screen->composer().text(), "/help ");
    // Six is the length of "/help ": the slash, four letters and the space.
    EXPECT_EQ(screen->composer().cursorPosition(), 6);
    // A tap sends it as it is in a bot chat and empties the field.
    screen->composer().setText("/st");
    QTest::mouseClick(suggestions.rows().value(0), Qt::LeftButton);
    // The field still holds "/st" when the row is tapped, so "/start" shows that the row's full
    // command is sent and not the typed text.
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service) == QStringList{"/start"}; }, 3s))
        << sentTexts(service).join(",").toStdString();
    EXPECT_TRUE(screen->composer().text().isEmpty());
    // Text typed while editing never suggests.
    EXPECT_FALSE(chat::slashQueryOf("/st art").has_value());
}

TEST_F(BotChatTest, GroupCommandsComeFromTheFirstEightBotsOneAtATimeAndAddressTheBot)
{
    // Ann comes first and is no bot, so she must neither be asked for commands nor use up one of
    // the eight places.
    QJsonArray members{QJsonObject{{"user", QJsonObject{{"id", 150}, {"name", "Ann"}}}, {"role", "member"}}};
    // Ten bots with ids 201 to 210 put two beyond the limit, 209 and 210. Bot 202 has no username,
    // which the addressing check further down needs.
    for (int i = 1; i <= 10; ++i)
        members.append(QJsonObject{
            {"user", botUser(200 + i, QStringLiteral("Bot %1").arg(i),
                             i == 2 ? std::nullopt : std::optional<QString>(QStringLiteral("b%1bot").arg(i)))},
            {"role", "member"}});
    service.on("GET", "/v1/chats/2/members", FakeReply::json(members));
    service.on("GET", "/v1/chats/9/members", FakeReply::error(500, "server_error"));
    service.on("GET", "/v1/chats/9/messages", FakeReply::json(QJsonArray()));
    // The delayed answers below change these locals by reference, so the test goes on only when
    // inFlight is back at 0.
    int inFlight = 0, most = 0;
    QStringList asked;
    // Takes the requests that have no route of their own. Only the member bots' command requests
    // are answered here; the rest get a 404.
    service.otherwise([&](const FakeRequest &request, FakeService::Answer answer) {
        const QString route = request.route();
        if (!route.startsWith("/v1/users/2") || !route.endsWith("/bot")) {
            answer(FakeReply::error(404, "not_found"));
            return;
        }
        // Splitting "/v1/users/203/bot" at the slashes gives an empty field 0, then "v1", "users"
        // and "203", so field 3 is the id.
        const qint64 id = route.section('/', 3, 3).toLongLong();
        asked << QString::number(id);
        // Counted up on arrival and down only 20 ms later, so a second request sent before the
        // first is answered would raise most to 2.
        most = std::max(most, ++inFlight);
        QTimer::singleShot(20, &service, [&, id, answer] {
            --inFlight;
            // Bot 203 fails in the middle of the run, which shows that the bots after it are still
            // asked. The others offer one command named after their number: 201 gives "c1".
            answer(id == 203 ? FakeReply::error(500, "server_error")
                             : FakeReply::json(commandsJson({QStringLiteral("c%1").arg(id - 200)})));
        });
    });
    open();
    ChatScreen *screen = openChat(2);
    chat::SlashSuggestions &suggestions = screen->bots().suggestions();
    screen->composer().setText("/");
    // The suggestions may show as soon as the first bots have answered, so being visible is not
    // enough: all eight must have been asked and none may still be waiting.
    ASSERT_TRUE(waitUntil([&] { return suggestions.isVisible() && asked.size() == 8 && inFlight == 0; }, 5s));
    EXPECT_EQ(asked, (QStringList{"201", "202", "203", "204", "205", "206", "207", "208"}));
    EXPECT_EQ(most, 1) << "one request at a time";
    QStringList shown;
    for (chat::CommandRow *row : suggestions.rows())
        shown << row->choice().command;
    EXPECT_EQ(shown, (QStringList{"c1", "c2", "c4", "c5", "c6", "c7", "c8"})) << "the failing bot is skipped";
    // In a group the bot is named; a bot without a username is not.
    screen->composer().setText("/c1");
    QTest::mouseClick(suggestions.rows().value(0), Qt::LeftButton);
    screen->composer().setText("/c2");
    QTest::mouseClick(suggestions.rows().value(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service).size() == 2; }, 3s));
    EXPECT_EQ(sentTexts(service), (QStringList{"/c1@b1bot", "/c2"}));
    // A tapped command in a message is addressed the same way.
    screen->tapCommand(204, "/c4");
    // 204 is the bot's user id. Its username "b4bot" is looked up from it and put behind the
    // command.
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service).size() == 3; }, 3s));
    EXPECT_EQ(sentTexts(service).last(), "/c4@b4bot");

    // A group whose member list cannot be had suggests nothing.
    root().pop();
    ChatScreen *quiet = openChat(9);
    quiet->composer().setText("/");
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/9/members").isEmpty(); }, 3s));
    // That nothing appears cannot be waited for, so the failed answer gets a fixed time to arrive
    // before the check.
    QTest::qWait(100);
    EXPECT_TRUE(quiet->bots().suggestions().isHidden());
}

TEST_F(BotChatTest, ReplyKeysShareChooseOpenAndSendAndAOneTimeKeyboardHidesOnlyAfterTextOrContact)
{
    // Three rows with two keys each and one empty row make the six keys expected below. "Channel"
    // has an empty choose object to exercise the defaults, and the very last key is an empty
    // object.
    const QJsonArray rows{
        QJsonArray{QJsonObject{{"text", "Yes"}}, QJsonObject{{"text", "Phone"}, {"request", "contact"}}},
        QJsonArray{QJsonObject{{"text", "Channel"}, {"request", "choose"}, {"choose", QJsonObject{}}},
                   QJsonObject{{"text", "Group"}, {"request", "choose"}, {"choose", QJsonObject{{"kind", "group"}, {"id", 5}}}}},
        QJsonArray{},
        QJsonArray{QJsonObject{{"text", "App"}, {"web_app", "https://app.example/x"}}, QJsonObject{}}};
    // The keyboard travels in the extra data of a message from the bot, here the newest one in the
    // chat.
    QJsonObject keyed = messageJson(8, 2, 108, "Pick one");
    keyed.insert("extra", QJsonObject{{"reply_keyboard", QJsonObject{{"rows", rows}, {"one_time", true}}}});
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi"), keyed};
    QJsonObject answer = messageJson(8, 3, 7, "");
    // Each post gets the same answer, whatever it carried, so the checks look at the request
    // bodies and not at the chat.
    service.on("POST", "/v1/chats/8/messages", FakeReply::json(answer));
    open();
    ChatScreen *screen = openChat(8);
    chat::ReplyKeyboardView &keys = screen->replyKeys();
    ASSERT_TRUE(waitUntil([&] { return keys.isVisible(); }, 3s));
    // The keys are found once and clicked all through the test, which works as long as the
    // keyboard stays up and keeps its keys.
    QHash<QString, chat::ReplyKey *> byLabel;
    for (chat::ReplyKey *key : keys.keys())
        byLabel.insert(key->label(), key);
    ASSERT_EQ(keys.keys().size(), 6) << "the empty row takes no space";
    // Equal shares of a row, whatever the labels.
    EXPECT_LE(std::abs(byLabel["Channel"]->width() - byLabel["Group"]->width()), 1) << "a pixel of rounding at most";
    EXPECT_EQ(byLabel["Yes"]->y(), byLabel["Phone"]->y());
    EXPECT_EQ(byLabel["Yes"]->accessibleName(), "Yes");

    // A choose key without kind or id asks for a channel and sends request id 0; the keyboard stays.
    QTest::mouseClick(byLabel["Channel"], Qt::LeftButton);
    QWidget *channelRow = nullptr;
    // The chooser's rows are named by chat id, so "choose-6" is the channel News. The row must be
    // visible too, since it is clicked next.
    ASSERT_TRUE(waitUntil([&] { return (channelRow = stackWindow->findChild<QWidget *>("choose-6")) && channelRow->isVisible(); }, 3s));
    EXPECT_FALSE(stackWindow->findChild<QWidget *>("choose-2")) << "only channels are offered";
    QTest::mouseClick(channelRow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return posts("/v1/chats/8/messages").size() == 1; }, 3s));
    // The key gave no id, so the request id goes out as 0, while choose_id is the picked chat.
    QJsonObject body = posts("/v1/chats/8/messages")[0].json().toObject();
    EXPECT_EQ(body.value("choose_request_id").toInteger(), 0);
    EXPECT_EQ(body.value("choose_id").toInteger(), 6);
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(body.value("client_msg_id").toString().size(), 36);
    EXPECT_TRUE(keys.isVisible());
    // The chooser's closing has to finish first, or the next click would land while the pages are
    // still moving.
    ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning(); }, 3s));
    // With kind and id.
    QTest::mouseClick(byLabel["Group"], Qt::LeftButton);
    QWidget *groupRow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (groupRow = stackWindow->findChild<QWidget *>("choose-9")) && groupRow->isVisible(); }, 3s));
    QTest::mouseClick(groupRow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return posts("/v1/chats/8/messages").size() == 2; }, 3s));
    // The 5 comes from the key's own choose object and goes back unchanged, so the bot can tell
    // which key was answered; 9 is the group that was picked.
    body = posts("/v1/chats/8/messages")[1].json().toObject();
    EXPECT_EQ(body.value("choose_request_id").toInteger(), 5);
    EXPECT_EQ(body.value("choose_id").toInteger(), 9);
    ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning(); }, 3s));

    // A web-app key opens the bot's mini app; the keyboard stays.
    QTest::mouseClick(byLabel["App"], Qt::LeftButton);
    MiniAppScreen *app = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (app = stackWindow->findChild<MiniAppScreen *>()) != nullptr; }, 3s));
    EXPECT_EQ(app->target().url, "https://app.example/x");
    // The key itself names no bot; 108 is the sender of the message that brought the keyboard.
    EXPECT_EQ(app->target().botId, 108);
    root().pop();
    ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning(); }, 3s));
    EXPECT_TRUE(keys.isVisible());

    // The phone number: cancelled, nothing is sent and the keyboard stays.
    QTest::mouseClick(byLabel["Phone"], Qt::LeftButton);
    ui::Button *cancel = alertButton("Cancel");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // alertButton() gives null only after its own three seconds of looking, so this check for a
    // missing button takes that long.
    ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning() && !alertButton("Share"); }, 3s));
    // Still the two posts of the choose keys.
    EXPECT_EQ(posts("/v1/chats/8/messages").size(), 2);
    EXPECT_TRUE(keys.isVisible());
    // A key with neither text nor request sends nothing.
    QTest::mouseClick(keys.keys().last(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(sentTexts(service).isEmpty());

    // Shared: the keyboard goes before the request, and stays gone when the share fails.
    service.once("POST", "/v1/chats/8/messages", FakeReply::error(500, "server_error"));
    QTest::mouseClick(byLabel["Phone"], Qt::LeftButton);
    ui::Button *share = alertButton("Share");
    ASSERT_TRUE(share);
    QTest::mouseClick(share, Qt::LeftButton);
    // The failing answer was queued for one request only, and this third post is the one that gets
    // it.
    ASSERT_TRUE(waitUntil([&] { return posts("/v1/chats/8/messages").size() == 3; }, 3s));
    EXPECT_TRUE(posts("/v1/chats/8/messages")[2].json().toObject().value("share_contact").toBool());
    ASSERT_TRUE(waitUntil([&] { return snacks.contains("Couldn't share (server_error)"); }, 3s)) << snacks.join("|").toStdString();
    // Checked after the failure text has shown, so a keyboard brought back by the error would be
    // noticed.
    EXPECT_TRUE(keys.isHidden());
}

TEST_F(BotChatTest, ATextKeyOfAOneTimeKeyboardSendsItAndHidesIt)
{
    QJsonObject keyed = messageJson(8, 2, 108, "Pick");
    // One plain key with a text and no request: its label is the message that gets sent.
    keyed.insert("extra", QJsonObject{{"reply_keyboard", QJsonObject{{"rows", QJsonArray{QJsonArray{QJsonObject{{"text", "Yes"}}}}},
                                                                     {"one_time", true}}}});
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi"), keyed};
    open();
    ChatScreen *screen = openChat(8);
    ASSERT_TRUE(waitUntil([&] { return screen->replyKeys().isVisible(); }, 3s));
    QTest::mouseClick(screen->replyKeys().keys().value(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service) == QStringList{"Yes"}; }, 3s));
    EXPECT_TRUE(screen->replyKeys().isHidden());
}

TEST(BotFailureTexts, EachOperationByItsTable)
{
    using chat::BotFailure;
    // botFailureText takes an exception pointer, so failures are wrapped here without being
    // thrown. In the table a detail is shown as it stands; without one, the code goes in
    // parentheses after the operation's own words.
    auto api = [](int status, const QString &code, std::optional<QString> detail) {
        return std::make_exception_ptr(ApiException(status, code, detail));
    };
    const auto network = std::make_exception_ptr(ApiException::network());
    // A failure that is no ApiException reads differently by operation: chooseChat appends its
    // text, "boom", while inlineResult falls back to the connection message.
    const auto other = std::make_exception_ptr(std::runtime_error("boom"));
    const struct {
        BotFailure operation;
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {BotFailure::shareContact, api(403, "forbidden", "No phone on file"), "No phone on file"},
        {BotFailure::shareContact, api(500, "server_error", std::nullopt), "Couldn't share (server_error)"},
        {BotFailure::shareContact, network, "Couldn't share. Check your connection."},
        {BotFailure::chooseChat, api(400, "bad", "Not that one"), "Not that one"},
        {BotFailure::chooseChat, api(500, "server_error", std::nullopt), "Couldn't share that chat (server_error)"},
        {BotFailure::chooseChat, other, "Couldn't share that chat: boom"},
        {BotFailure::keyText, api(429, "slow_down", std::nullopt), "Couldn't send (slow_down)"},
        {BotFailure::keyText, network, "Couldn't send. Check your connection."},
        {BotFailure::inlineResult, api(410, "expired", "That result expired"), "That result expired"},
        {BotFailure::inlineResult, api(500, "server_error", std::nullopt), "Couldn't send (server_error)"},
        {BotFailure::inlineResult, other, "Couldn't send. Check your connection."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chat::botFailureText(c.operation, c.failure), c.text) << c.text.toStdString();
}

TEST_F(BotChatTest, InlineQueriesWaitForAPauseKeepTheTextIntactAndOnlyTheNewestAnswerShows)
{
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi"), messageJson(8, 2, 108, "Hello")};
    // Answers kept back while hold is set. The test releases them one by one, which lets it choose
    // the order in which they arrive.
    QList<std::function<void()>> held;
    bool hold = false;
    service.otherwise([&](const FakeRequest &request, FakeService::Answer answer) {
        if (request.route() != "/v1/inline/picbot") {
            answer(FakeReply::error(404, "not_found"));
            return;
        }
        // The query id repeats the asked text, "q-cat" for "cat", so a check can tell which query
        // an answer belongs to. The second result has neither title nor thumbnail, to show what
        // stands in for them.
        const QJsonObject found{{"query_id", "q-" + askedText(request)},
                                {"results", QJsonArray{QJsonObject{{"id", "r1"}, {"type", "photo"}, {"title", "Cat"},
                                                                   {"thumb_url", "http://plain.example/c.jpg"}},
                                                       QJsonObject{{"id", "r2"}, {"type", "gif"}}}}};
        if (hold)
            held << std::function<void()>([answer, found] { answer(FakeReply::json(found)); });
        else
            answer(FakeReply::json(found));
    });
    service.on("POST", "/v1/chats/8/inline", FakeReply::json(messageJson(8, 3, 7, "Cat")));
    open();
    ChatScreen *screen = openChat(8);
    chat::InlinePanel &panel = screen->bots().inlinePanel();
    auto inlineAsks = [&] { return service.requestsTo("/v1/inline/picbot"); };
    // Three quick letters: one query for the word, 450 ms after the last.
    for (const char *text : {"@picbot c", "@picbot ca", "@picbot cat"}) {
        // The 60 ms between the texts are shorter than the typing pause, so each new text starts
        // the wait again.
        screen->composer().setText(text);
        QTest::qWait(60);
    }
    // With the loop's last 60 ms this makes about 360 ms since the last letter, still short of
    // 450, so no query may have gone out yet.
    QTest::qWait(300);
    EXPECT_TRUE(inlineAsks().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.rows().size() == 2; }, 3s));
    // Exactly one: "c" and "ca" were overtaken before their pause was over.
    ASSERT_EQ(inlineAsks().size(), 1);
    EXPECT_EQ(askedText(inlineAsks()[0]), "cat");
    EXPECT_EQ(panel.rows()[1]->title(), "gif") << "the type stands for a missing title";
    EXPECT_FALSE(panel.rows()[0]->showsPicture()) << "a plain http thumbnail is not fetched";

    // "&", "#" and "/" reach the service as typed, under the bot's own path.
    screen->composer().setText("@picbot a&b #c/d");
    ASSERT_TRUE(waitUntil([&] { return inlineAsks().size() == 2; }, 3s));
    // The route stays whole, so the "/" in the text did not become part of the path. An unencoded
    // "#" would have cut the query short, and an unencoded "&" would have ended "q" after "a".
    EXPECT_EQ(inlineAsks()[1].route(), "/v1/inline/picbot");
    EXPECT_EQ(askedText(inlineAsks()[1]), "a&b #c/d");
    EXPECT_EQ(QUrlQuery(QUrl(inlineAsks()[1].path).query()).queryItemValue("chat_id"), "8");
    // Waits for the answer and not just the request, because a pick sends the query id that came
    // with the answer.
    ASSERT_TRUE(waitUntil([&] { return screen->bots().inlineQueryId() == "q-a&b #c/d"; }, 3s));

    // Picked while replying: sent as a reply, the reply target gone before the answer.
    const MessagePtr hello = store().room(8)->findBySeq(2);
    ASSERT_TRUE(hello);
    screen->sending().startReply(hello);
    ASSERT_TRUE(waitUntil([&] { return panel.rows().size() == 2; }, 3s));
    // The three checks after this click do not wait, so the reply target, the panel and the text
    // must all be gone before the service has answered.
    QTest::mouseClick(panel.rows()[0], Qt::LeftButton);
    EXPECT_FALSE(screen->sending().replyTo());
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(screen->composer().text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/8/inline").isEmpty(); }, 3s));
    const QJsonObject body = service.requestsTo("/v1/chats/8/inline")[0].json().toObject();
    // The reply target was cleared at the click, yet its seq is in the body, so it has to be read
    // before the clearing.
    EXPECT_EQ(body.value("reply_to_seq").toInteger(), 2);
    EXPECT_EQ(body.value("query_id").toString(), "q-a&b #c/d");
    EXPECT_EQ(body.value("result_id").toString(), "r1");

    // An older answer arriving after a newer query started is dropped, and an answer that
    // arrives after the "@" was deleted does not reopen the panel.
    hold = true;
    screen->composer().setText("@picbot one");
    // One held answer means that the query has reached the service and is waiting there.
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }, 3s));
    EXPECT_TRUE(panel.isVisible()) << "asking shows the spinner";
    EXPECT_TRUE(panel.spinning());
    EXPECT_EQ(panel.emptyText(), "Asking @picbot\u2026");
    screen->composer().setText("@picbot two");
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }, 3s));
    // Releases the answer to "one" while "two" is still being asked. Accepting it would fill the
    // panel with results for text that is no longer in the field.
    held[0]();
    QTest::qWait(50);
    EXPECT_TRUE(panel.rows().isEmpty()) << "the first query's answer came too late";
    screen->composer().setText("picbot two");
    EXPECT_TRUE(panel.isHidden());
    // The newest query's answer, not an overtaken one: being the latest is not enough once the
    // text no longer addresses a bot.
    held[1]();
    QTest::qWait(100);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(screen->bots().inlineBot());
}

TEST_F(BotChatTest, CallbackAnswersOpenTheLinkThenShowTheTextAndServiceErrorsSaySo)
{
    FakeUrlLauncher launcher;
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi"), messageJson(8, 2, 108, "Vote")};
    // The wait is static and so shared with other tests. It is shortened so that the unanswered
    // press below takes 300 ms, and put back at the end.
    const auto previousWait = ChatStore::buttonAnswerWait;
    ChatStore::buttonAnswerWait = 300ms;
    int presses = 0;
    // The reply to a press carries only an id, "cb-a" for the data "a". What the bot says follows
    // in a pushed frame with the same id. "missing" and "refused" fail at the press itself,
    // without and with a detail text.
    service.on("POST", "/v1/chats/8/messages/2/callback", [&](const FakeRequest &request) {
        ++presses;
        const QString data = request.json().toObject().value("data").toString();
        if (data == "missing")
            return FakeReply::error(400, "bot_failed");
        if (data == "refused")
            return FakeReply::error(403, "forbidden", "Voting is closed");
        return FakeReply::json(QJsonObject{{"id", "cb-" + data}});
    });
    open();
    ChatScreen *screen = openChat(8);
    const MessagePtr vote = store().room(8)->findBySeq(2);
    ASSERT_TRUE(vote);
    auto press = [&](const QString &data) {
        InlineButton button;
        button.text = data;
        button.callbackData = data;
        return screen->bots().pressButton(vote, button);
    };
    // The 60 ms let the press get its id first and stay well within the 300 ms the store waits for
    // the frame.
    auto answerLater = [&](const QJsonObject &frame) {
        QTimer::singleShot(60, &service, [this, frame] { push(frame); });
    };
    answerLater(QJsonObject{{"type", "callback_answer"}, {"id", "cb-a"}, {"text", "Counted"}, {"url", "https://example.com/r"}});
    run(press("a"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl("https://example.com/r"));
    EXPECT_EQ(snacks, QStringList{"Counted"}) << "the link first, then the text";

    answerLater(QJsonObject{{"type", "callback_answer"}, {"id", "cb-b"}, {"text", "Are you sure?"}, {"show_alert", true}});
    bool done = false;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame. It
    // is therefore a named local that outlives the run; a temporary would leave done and press
    // dangling after the first suspension.
    auto alert = [&]() -> QCoro::Task<> {
        co_await press("b");
        done = true;
    };
    // Not run to its end, because the press finishes only once the dialog is closed, and the test
    // has to click OK in between.
    startDetached(alert(), "test");
    ui::Button *ok = alertButton("OK");
    ASSERT_TRUE(ok) << "show_alert opens a dialog";
    EXPECT_FALSE(done);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }, 3s));
    // Still just "Counted": a text shown as an alert is not given as a snack as well.
    EXPECT_EQ(snacks.size(), 1);

    // The 403 brings a detail, which is shown alone; the 400 after it has only a code, which is
    // put in parentheses.
    run(press("refused"));
    run(press("missing"));
    run(press("silent")); // no answer in time: nothing
    EXPECT_EQ(snacks, (QStringList{"Counted", "Voting is closed", "The bot didn't respond (bot_failed)"}));
    // The presses a, b, refused, missing and silent each reached the service once.
    EXPECT_EQ(presses, 5);
    ChatStore::buttonAnswerWait = previousWait;
}

TEST_F(BotChatTest, AnEmptyBotChatShowsItsCardAndTheMenuPill)
{
    botMessages = QJsonArray();
    // Takes the place of the answer set up for every test. The empty "about" leads to the card's
    // own sentence with the bot's name, and six commands are more than the card lists.
    service.on("GET", "/v1/users/108/bot", [](const FakeRequest &) {
        QJsonObject info = commandsJson({"a", "b", "c", "d", "e", "f"});
        info.insert("about", "");
        return FakeReply::json(info);
    });
    open();
    ChatScreen *screen = openChat(8);
    chat::BotIntro &intro = screen->bots().intro();
    // The card can show before the bot's details have come, so loading has to be over before its
    // parts are read.
    ASSERT_TRUE(waitUntil([&] { return intro.isVisible() && !intro.inputs().loading; }, 3s));
    const chat::BotIntroParts parts = intro.parts();
    EXPECT_EQ(parts.tagLine, "BOT @helper_bot");
    EXPECT_EQ(parts.about, "Press Start below and Helper will tell you what it does.");
    EXPECT_EQ(parts.commandRows, (QList<QString>{"/a", "/b", "/c", "/d"}));
    // Six commands less the four rows shown.
    EXPECT_EQ(parts.more, "and 2 more in the menu");
    EXPECT_EQ(screen->bottomBar().bar().text, "Start");
    // The card stands in for the usual text of an empty chat, so the two never show together here.
    EXPECT_TRUE(screen->emptyText().isEmpty());
}

TEST_F(BotChatTest, TheMenuPillOpensTheBotMenuAndAPickedCommandIsSent)
{
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi")};
    open();
    ChatScreen *screen = openChat(8);
    chat::BotMenuPill &pill = screen->bots().menuPill();
    ASSERT_TRUE(waitUntil([&] { return pill.isVisible(); }, 3s));
    EXPECT_EQ(pill.label(), std::optional<QString>("Menu")) << "480 wide at text scale 1";
    screen->composer().setText("typing");
    EXPECT_TRUE(pill.isHidden()) << "the pill gives way while the text is not blank";
    screen->composer().clear();
    // Emptying the field brings the pill back at once, and it has to be visible to take the click.
    ASSERT_TRUE(pill.isVisible());
    QTest::mouseClick(&pill, Qt::LeftButton);
    chat::BotMenu *menu = nullptr;
    // The menu slides in as a page of its own, so the click waits until the transition is over as
    // well.
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<chat::BotMenu *>()) && menu->isVisible()
                                       && !root().isTransitioning(); }, 3s));
    EXPECT_EQ(menu->subtitle(), "3 commands \u00b7 tap one to send it");
    ASSERT_EQ(menu->rows().size(), 3);
    // The second of start, help and settings, hence "/help" below.
    QTest::mouseClick(menu->rows()[1], Qt::LeftButton, {}, QPoint(60, 10));
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service) == QStringList{"/help"}; }, 3s))
        << sentTexts(service).join(",").toStdString();

}

TEST_F(BotChatTest, TheMenuPillFollowsTheAppsTextScale)
{
    test::HeldTextScale scale(2);
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi")};
    // Called for its effect: the window and the stack have to exist before they are resized.
    root();
    stackWindow->resize(600, 760);
    // The stack does not follow the window's size by itself here, so it is fitted by hand before
    // the chat opens.
    stack->setGeometry(stackWindow->rect());
    open();
    ChatScreen *screen = openChat(8);
    chat::BotMenuPill &pill = screen->bots().menuPill();
    ASSERT_TRUE(waitUntil([&] { return pill.isVisible(); }, 3s));
    EXPECT_EQ(screen->width(), 600);
    EXPECT_EQ(pill.label(), std::nullopt) << "600 wide at text scale 2 reads as 300: the icon alone";
    // The label is checked with no wait and no resize in between, so the pill has to react to the
    // scale change itself.
    scale.set(1);
    EXPECT_EQ(pill.label(), std::optional<QString>("Menu")) << "followed at once";
}

TEST_F(BotChatTest, AWebAppMenuButtonTakesTheMenuPillsPlaceAndOpensTheMiniApp)
{
    botMessages = QJsonArray{messageJson(8, 1, 7, "hi")};
    // One command is still there, so the menu pill would have something to show; it is the web_app
    // button that displaces it.
    QJsonObject info = commandsJson({"start"});
    info.insert("menu_button", QJsonObject{{"type", "web_app"}, {"text", "Play"},
                                           {"web_app", QJsonObject{{"url", "https://app.example/play"}}}});
    service.on("GET", "/v1/users/108/bot", FakeReply::json(info));
    open();
    ChatScreen *screen = openChat(8);
    chat::ComposerPill &pill = screen->bots().webAppPill();
    ASSERT_TRUE(waitUntil([&] { return store().cachedBotInfo(108).has_value(); }, 3s));
    // Tells a menu button that was not read from the JSON apart from a pill that merely fails to
    // show.
    ASSERT_TRUE(store().cachedBotInfo(108)->menuButton.has_value());
    ASSERT_TRUE(waitUntil([&] { return pill.isVisible(); }, 3s));
    EXPECT_EQ(pill.label(), std::optional<QString>("Play"));
    EXPECT_TRUE(screen->bots().menuPill().isHidden());
    QTest::mouseClick(&pill, Qt::LeftButton);
    MiniAppScreen *app = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (app = stackWindow->findChild<MiniAppScreen *>()) != nullptr; }, 3s));
    EXPECT_EQ(app->target().url, "https://app.example/play");
}

TEST_F(BotChatTest, PicturesOfABotChatInBothThemes)
{
    // This message carries both kinds of keyboard: inline buttons under "markup", which are drawn
    // in its row, and reply keys under "extra", which show by the composer.
    QJsonObject keyed = messageJson(8, 2, 108, "Which planet is largest?");
    keyed.insert("markup", QJsonObject{{"inline_keyboard",
                                        QJsonArray{QJsonArray{QJsonObject{{"text", "Mars"}, {"callback_data", "m"}},
                                                              QJsonObject{{"text", "Jupiter"}, {"callback_data", "j"}}},
                                                   QJsonArray{QJsonObject{{"text", "Read more"}, {"url", "https://example.com"}}}}}});
    const QJsonArray keyRows{QJsonArray{QJsonObject{{"text", "Next question"}}, QJsonObject{{"text", "My score"}}}};
    keyed.insert("extra", QJsonObject{{"reply_keyboard", QJsonObject{{"rows", keyRows}}}});
    botMessages = QJsonArray{messageJson(8, 1, 7, "/quiz"), keyed};
    open();
    ChatScreen *screen = openChat(8);
    ASSERT_TRUE(waitUntil([&] { return screen->replyKeys().isVisible(); }, 3s));
    // The pictures go to a directory beside the one that holds the test program.
    const QString dir = QCoreApplication::applicationDirPath() + "/../bot-shots";
    QDir().mkpath(dir);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // The slash opens the command suggestions, so they are in the picture together with both
        // keyboards.
        screen->composer().setText("/");
        QCoreApplication::processEvents();
        QTest::qWait(50);
        EXPECT_TRUE(stackWindow->grab().save(dir + (brightness == theme::Brightness::Dark ? "/bot-chat-dark.png"
                                                                                           : "/bot-chat-light.png")));
        screen->composer().clear();
    }
    // The theme is shared by the whole process, so later tests would otherwise start dark.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    // The inline keyboard's tiles are part of the row: a tap on one reaches the bot side.
    chat::MessageListView &list = screen->list();
    const int row = list.rows().rowOfSeq(2);
    ASSERT_GE(row, 0);
    const chat::BotKeyboardLayout *keyboard = list.keyboardOf(row);
    ASSERT_TRUE(keyboard);
    // The tiles form one flat list across the keyboard's rows: Mars, Jupiter, Read more.
    ASSERT_EQ(keyboard->tiles.size(), 3u);
    service.on("POST", "/v1/chats/8/messages/2/callback", FakeReply::error(502, "bot_down"));
    // Tile rectangles are measured from the row's top left corner, so the row's position is added
    // to get a point in the viewport. Tile 1 is Jupiter.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.rowRect(row).topLeft() + keyboard->tiles[1].rect.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return snacks.contains("The bot didn't respond (bot_down)"); }, 3s))
        << snacks.join("|").toStdString();
    // The press is known by message, row and column; 0, 1 is Jupiter again. After the failure it
    // must not stay busy.
    EXPECT_FALSE(list.keyboardPresses()->busy(chat::messageKey(*store().room(8)->findBySeq(2)), 0, 1));
}
