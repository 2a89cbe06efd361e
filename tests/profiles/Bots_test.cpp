// The user's bots against the fake service: the command text as a table of lines with the request
// it makes (or none), saving, the photo, deleting and their failures; the new key that never
// reaches the log or an error report and whose dialog only "Done" closes; the list of bots; and
// "New bot", which sends "/create" into the one chat with @ForgeBot.
#include "people/PeopleFixture.h"

#include "screens/bots/BotCommandText.h"
#include "screens/bots/BotDetailScreen.h"
#include "screens/groups/MyBotsScreen.h"
#include "support/FakeFilePicker.h"
#include "support/Press.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/CleanField.h"
#include "ui/Look.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "util/ErrorReport.h"
#include "api/ApiClient.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The leak checks at the end of the key test search for the fragment "SECRET", so a key without
// that word would let them pass whatever had been written.
const QString kKey = QStringLiteral("900:SECRET-key-Zq81");

// The malformed answer in the key test relies on more replacing a default: it passes commands as a
// string where this function builds a list.
QJsonObject botJson(qint64 id, const QString &name, const QString &username, const QJsonObject &more = {})
{
    QJsonObject bot{{"user", QJsonObject{{"id", id}, {"name", name}, {"username", username}, {"is_bot", true},
                                         {"bio", "Tells the weather"}}},
                    {"commands", QJsonArray{QJsonObject{{"command", "start"}, {"description", "Start the bot"}}}},
                    {"group_privacy", true}};
    return withKeys(bot, more);
}

// Every message the process logs while it lives.
QStringList *g_log = nullptr;
// Kept for two uses: capture passes messages on to it, and the key test installs it again at the
// end.
QtMessageHandler g_previous = nullptr;
// Qt takes a plain function as message handler, so the list to fill can't be captured and is
// reached through g_log instead. While g_log is null nothing is recorded, but messages still go on
// to the earlier handler.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log)
        g_log->append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// Tests steer the fake service by assigning bots and read what the page sent from patches. The
// handlers look at bots when a request arrives, so a new value changes the next answer without
// registering anything again.
class BotsTest : public PeopleTest {
protected:
    void SetUp() override
    {
        PeopleTest::SetUp();
        bots = QJsonArray{botJson(900, "Weather", "weather_bot")};
        service.on("GET", "/v1/bots", [this](const FakeRequest &) { return FakeReply::json(bots); });
        // The answer is the record after the change: name, photo and commands from the body are
        // laid over a copy of bots[0]. The array itself stays as it was, so a second save starts
        // from "Weather" again. It fits bot 900 as long as that one is first in the array.
        service.on("PATCH", "/v1/bots/900", [this](const FakeRequest &request) {
            patches << request.json().toObject();
            QJsonObject bot = bots[0].toObject();
            const QJsonObject body = request.json().toObject();
            QJsonObject user = bot.value("user").toObject();
            if (body.contains("name"))
                user.insert("name", body.value("name"));
            // An uploaded id "bot-face" becomes "/v1/media/bot-face", the address the photo test
            // waits to see on the page.
            if (body.contains("photo_media_id"))
                user.insert("photo_url", "/v1/media/" + body.value("photo_media_id").toString());
            bot.insert("user", user);
            if (body.contains("commands"))
                bot.insert("commands", body.value("commands"));
            return FakeReply::json(bot);
        });
    }
    // Builds the page straight from the JSON, so no list has to be loaded first. The check is an
    // EXPECT because a gtest ASSERT can't be used in a function that returns a value.
    BotDetailScreen *openDetail(const QJsonObject &bot)
    {
        auto *page = new BotDetailScreen(*tree->services, BotAccount::fromJson(bot));
        openCompact(shell(), page);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<BotDetailScreen>() == page; }, 3s));
        settle(300ms);
        return page;
    }
    static void click(QWidget *widget)
    {
        clickAsUser(widget);
    }
    // Looked up from the window rather than the page, since the dialog is a route of its own above
    // it.
    QWidget *dialogButton(const char *name) const { return window->findChild<QWidget *>(name); }
    // Answers the question the page asked ("Delete", "New key": true).
    void answer(QWidget *from, bool yes)
    {
        ui::Navigator *navigator = ui::Navigator::rootOf(from);
        ASSERT_TRUE(navigator);
        // Waiting for a popup on top matters: popping earlier would take away whatever route is
        // there, possibly the page itself.
        ASSERT_TRUE(waitUntil([&] { return navigator->topRoute() && navigator->topRoute()->isPopup(); }, 3s));
        settle(200ms);
        // Ends the question with the value its caller awaits, without going through the dialog's
        // own buttons.
        navigator->topRoute()->pop(QVariant(yes));
    }

    QJsonArray bots;
    // Filled by the PATCH handler from SetUp; once a test registers its own PATCH answer, nothing
    // more is added here.
    QList<QJsonObject> patches;
};

} // namespace

// Each row is checked twice, first against parseBotCommands alone and then through the page's
// save, so a failure shows whether the parser or the screen is at fault.
TEST_F(BotsTest, CommandLinesMakeTheMenuOrStopTheSave)
{
    openWithContacts();
    // The two words sit on either side of the length limit: 32 characters pass, 33 stop the save.
    const QString w32(32, QLatin1Char('w')), w33(33, QLatin1Char('w'));
    struct Case {
        const char *what;
        QString text;
        // An empty list is not the same as none. The empty text gives a request with "commands":
        // [], which leaves the bot without a menu, while nullopt means the save must end before
        // any request.
        std::optional<QJsonArray> sent; // none: nothing is sent
    };
    const auto entry = [](const char *command, const char *description) {
        return QJsonObject{{"command", command}, {"description", description}};
    };
    // The first dash ends the command, with or without spaces around it: "my-cmd - Does it" gives
    // "my" and "cmd - Does it". Lines holding nothing but white space, the ideographic space
    // included, are skipped, and capitals in the command are lowered.
    const QList<Case> cases{
        {"a slash and capitals", "/Weather - Today's forecast", QJsonArray{entry("weather", "Today's forecast")}},
        {"an en dash", QString::fromUtf8("help \u2013 How to use it"), QJsonArray{entry("help", "How to use it")}},
        {"an em dash", QString::fromUtf8("menu\u2014Open the menu  "), QJsonArray{entry("menu", "Open the menu")}},
        {"no-break spaces around the separator", QString::fromUtf8("\u00A0ping\u00A0-\u00A0Pong\u00A0"), QJsonArray{entry("ping", "Pong")}},
        {"ideographic spaces around the separator", QString::fromUtf8("wave\u3000-\u3000Hello\u3000"), QJsonArray{entry("wave", "Hello")}},
        {"32 characters", w32 + " - Long", QJsonArray{QJsonObject{{"command", w32}, {"description", "Long"}}}},
        {"33 characters", w33 + " - Too long", std::nullopt},
        {"a hyphen inside the word", "my-cmd - Does it", QJsonArray{entry("my", "cmd - Does it")}},
        {"blank lines between", "start - Begin\n\n   \n\u3000\nstop - End", QJsonArray{entry("start", "Begin"), entry("stop", "End")}},
        {"no separator", "start Begin", std::nullopt},
        {"no description", "start - ", std::nullopt},
        {"duplicates stay", "a - One\na - Two", QJsonArray{entry("a", "One"), entry("a", "Two")}},
        {"an empty text", "", QJsonArray{}},
    };
    // One page serves the whole table, so a case also shows that the page can save again after a
    // refused text.
    BotDetailScreen *page = openDetail(bots[0].toObject());
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The parser itself (the field hands it no-break spaces as plain ones).
        const std::optional<QList<BotCommandInfo>> parsed = parseBotCommands(c.text);
        // Both must agree before going on, because the branch below reads *c.sent whenever the
        // parser gave a list.
        ASSERT_EQ(parsed.has_value(), c.sent.has_value());
        if (parsed) {
            QJsonArray list;
            for (const BotCommandInfo &command : *parsed)
                list.append(command.toJson());
            EXPECT_EQ(list, *c.sent);
        }
        // Emptied per case so that the wait below can't end on, and first() can't return, the body
        // of an earlier save.
        patches.clear();
        page->commandsField()->setText(c.text);
        // save() is a coroutine; it is started detached so that waitUntil can run the event loop
        // while the request is under way.
        startDetached(page->save(), "test.save");
        if (c.sent) {
            // The body reaches the service before the page has its answer. Waiting for saving() to
            // drop as well keeps the next case from starting in the middle of this save.
            ASSERT_TRUE(waitUntil([&] { return !patches.isEmpty() && !page->saving(); }, 3s));
            const QJsonObject body = patches.first();
            EXPECT_EQ(body.value("commands").toArray(), *c.sent);
            EXPECT_EQ(body.value("name"), "Weather");
            // The text arrives as "bio" in the bot's user record and goes out under the key
            // "about".
            EXPECT_EQ(body.value("about"), "Tells the weather");
            EXPECT_EQ(body.value("group_privacy"), true);
            // A picture travels in a PATCH of its own from changePhoto, so an ordinary save must
            // not mention it.
            EXPECT_FALSE(body.contains("photo_media_id"));
            EXPECT_TRUE(waitUntil([&] { return noticeText() == "Saved"; }, 2s));
        } else {
            // There is no event to wait for when nothing should be sent, so a fixed pause gives an
            // unwanted request time to show up.
            settle(300ms);
            EXPECT_TRUE(patches.isEmpty());
            EXPECT_EQ(noticeText(), "Each line: command - description (e.g. \"weather - Today's forecast\")");
        }
        // The typed text stays for correction either way.
        EXPECT_EQ(page->commandsField()->text(), QString(c.text).replace(QChar(0xA0), QLatin1Char(' ')));
    }
}

// One page goes through all the steps, and the request count at the end depends on every step
// before it: adding a save or delete here changes that number.
TEST_F(BotsTest, SavingPhotoAndDeletingSayHowTheyWent)
{
    FakeFilePicker picker;
    // The directory is removed when the test ends, so it is declared out here to outlast the
    // upload that reads the picture.
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("face.png");
    QImage face(200, 200, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    ASSERT_TRUE(face.save(picture));
    service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "bot-face"}, {"kind", "avatar"}}));
    openWithContacts();
    BotDetailScreen *page = openDetail(bots[0].toObject());
    EXPECT_EQ(page->commandsField()->text(), "start - Start the bot");
    EXPECT_FALSE(window->findChild<QWidget *>("bot-webhook")) << "no webhook, no row";

    // A switch flipped and the page left: nothing reaches the service.
    click(page->findChild<QWidget *>("bot-privacy"));
    // The flip lives in the page alone until save() is called; the next checks show that the photo
    // request doesn't carry it along.
    EXPECT_FALSE(page->privacy());
    // The photo goes up and the answer is the record shown.
    picker.answer(QStringList{picture});
    startDetached(page->changePhoto(), "test.photo");
    ASSERT_TRUE(waitUntil([&] { return patches.size() == 1; }, 5s));
    // Compares the whole body, so a group_privacy picked up from the flipped switch would fail
    // here.
    EXPECT_EQ(patches[0], (QJsonObject{{"photo_media_id", "bot-face"}}));
    // This address is made by the PATCH answer, not by the upload, so seeing it proves the page
    // took over the returned record.
    EXPECT_TRUE(waitUntil([&] { return page->bot().user.photoUrl == QString("/v1/media/bot-face"); }, 2s));

    // A refused save: the detail text, else the code; the mark is cleared.
    service.on("PATCH", "/v1/bots/900", FakeReply::error(409, "bot_busy", QStringLiteral("Try in a minute")));
    startDetached(page->save(), "test.save");
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "Try in a minute"; }, 3s));
    EXPECT_FALSE(page->saving());
    service.on("PATCH", "/v1/bots/900", FakeReply::error(500, "internal"));
    startDetached(page->save(), "test.save");
    // The wording differs from the first refusal, so the wait can't be met by the notice still on
    // screen from before.
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "Couldn't save (internal)"; }, 3s));
    // A button left disabled after a failure would keep the user from trying again.
    EXPECT_TRUE(page->findChild<ui::Button *>("bot-save")->isEnabled());

    // Deleting: refused, the page stays; then done, it closes.
    service.on("DELETE", "/v1/bots/900", FakeReply::error(403, "not_owner"));
    // deleteBot() stops at its question, so it has to be running before answer() looks for the
    // popup.
    startDetached(page->deleteBot(), "test.delete");
    answer(page, true);
    // With no detail text the bare code is the whole notice here, unlike a refused save, which
    // wraps it in "Couldn't save (...)".
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "not_owner"; }, 3s));
    EXPECT_EQ(shownScreen<BotDetailScreen>(), page);
    service.on("DELETE", "/v1/bots/900", FakeReply::json(QJsonObject{}));
    settle(300ms);
    startDetached(page->deleteBot(), "test.delete");
    answer(page, true);
    // The page may be gone from here on, so what follows asks the service and no longer touches
    // page.
    EXPECT_TRUE(waitUntil([&] { return shownScreen<BotDetailScreen>() == nullptr; }, 3s));
    // The picture itself goes to /v1/media and isn't counted, which leaves 1 + 2 + 2 = 5. A
    // request caused by the flipped switch would make it 6.
    EXPECT_EQ(service.requestsTo("/v1/bots/900").size(), 5) << "a photo, two saves, two deletes";
}

// Log lines and request bodies are collected through a good answer and a malformed one, and
// searched together at the end.
TEST_F(BotsTest, TheNewKeyStaysInItsDialog)
{
    service.on("POST", "/v1/bots/900/token", FakeReply::json(botJson(900, "Weather", "weather_bot", {{"token", kKey}})));
    QStringList log;
    g_log = &log;
    // Installed before signing in, so messages from opening the window are recorded too.
    g_previous = qInstallMessageHandler(capture);
    service.on("POST", "/v1/debug/log", FakeReply::raw(204, ""));
    openWithContacts();
    // Error reports reach the fake service as start-up sends them.
    resetErrorReportsForTesting();
    ApiClient *api = &tree->services->api();
    // The sink keeps a bare pointer to the client owned by the services, which is why it is taken
    // out again before the test ends.
    setErrorReportSink([api](QJsonObject event) {
        // The client and the event are passed as parameters instead of captured: parameters are
        // kept in the coroutine's frame, while captures would die with this temporary lambda at
        // the first suspension.
        startDetached([](ApiClient *client, QJsonObject sent) -> QCoro::Task<> {
            try {
                QList<QJsonObject> events{sent};
                co_await client->sendDebugLog(events);
            } catch (...) {
            }
        }(api, std::move(event)), QStringLiteral("test.report"));
    });
    BotDetailScreen *page = openDetail(bots[0].toObject());
    startDetached(page->newKey(), "test.key");
    answer(page, true);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QLabel *>("token-text") != nullptr; }, 3s));
    settle(400ms);
    EXPECT_EQ(window->findChild<QLabel *>("token-text")->text(), kKey);
    // The dialog has the key at this moment, yet the page's own record must not, or it would
    // outlive the dialog.
    EXPECT_FALSE(page->bot().token) << "the record shown keeps no key";

    // A click beside the dialog leaves it open; "Copy key" twice copies and stays.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    settle(300ms);
    ASSERT_TRUE(window->findChild<QLabel *>("token-text"));
    for (int i = 0; i < 2; ++i) {
        // Without clearing, the second round would pass on the text the first one copied.
        QGuiApplication::clipboard()->clear();
        click(dialogButton("token-copy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kKey);
        EXPECT_TRUE(waitUntil([&] { return noticeText() == "Token copied"; }, 2s));
        EXPECT_TRUE(window->findChild<QLabel *>("token-text"));
    }
    click(dialogButton("token-done"));
    EXPECT_TRUE(waitUntil([&] { return window->findChild<QLabel *>("token-text") == nullptr; }, 3s));

    // A malformed answer carrying a key fails the flow: its error report carries no key either.
    service.on("POST", "/v1/bots/900/token",
               FakeReply::json(botJson(900, "Weather", "weather_bot", {{"token", kKey}, {"commands", "not a list"}})));
    // This answer has a token but a string for commands, so reading it fails. The flow must end in
    // an error report and open no dialog.
    startDetached(page->newKey(), "test.key");
    answer(page, true);
    // The report's arrival marks the end of the failed flow; removing the sink sooner could lose
    // the very request to be searched.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/debug/log").isEmpty(); }, 3s));
    EXPECT_FALSE(window->findChild<QLabel *>("token-text"));
    setErrorReportSink({});
    // The earlier handler goes back before g_log is reset and before log is read, so nothing is
    // appended during the loop or after the list is gone.
    qInstallMessageHandler(g_previous);
    g_log = nullptr;
    for (const QString &line : log)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
    for (const FakeRequest &request : service.requests()) {
        // The token path is left out of the search; every other request, the error report
        // included, must be free of the key.
        if (request.path != "/v1/bots/900/token") {
            EXPECT_FALSE(request.body.contains("SECRET")) << request.path.toStdString();
        }
    }
}

// The list is checked first, then "New bot" twice, then the list as it shrinks to one and to none.
TEST_F(BotsTest, TheListCountsItsBotsAndNewBotGoesToTheForge)
{
    bots = QJsonArray{botJson(900, "Weather", "weather_bot", {{"webhook_url", "https://hooks.example/w"}}),
                      botJson(901, "Quotes", "quotes_bot")};
    service.on("GET", "/v1/users/by-username/ForgeBot",
               FakeReply::json(QJsonObject{{"id", 950}, {"name", "ForgeBot"}, {"username", "ForgeBot"}, {"is_bot", true}}));
    service.on("POST", "/v1/chats/private", [](const FakeRequest &request) {
        // Just the id from the username lookup opens a chat, so the screen has to look the forge
        // up before it asks for one.
        if (request.json().toObject().value("user_id").toInteger() != 950)
            return FakeReply::error(404, "not_found");
        QJsonObject chat = shellChat(40, "private", "ForgeBot", 0, false, true);
        chat.insert("peer", QJsonObject{{"id", 950}, {"name", "ForgeBot"}, {"username", "ForgeBot"}, {"is_bot", true}});
        return FakeReply::json(chat);
    });
    // The "send" frames into the forge chat, in order.
    const auto sentTexts = [this] {
        QStringList texts;
        for (QWebSocket *ws : service.webSockets())
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                if (frame.value("type") == "send" && frame.value("chat_id").toInteger() == 40)
                    texts << frame.value("text").toString();
            }
        return texts;
    };
    service.on("GET", "/v1/chats/40/messages", FakeReply::json(QJsonArray()));
    openWithContacts();
    auto *screen = new MyBotsScreen(*tree->services);
    openCompact(shell(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->bots().has_value(); }, 3s));
    settle();
    auto *card = screen->findChild<widgets::SectionCard *>("bots-card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleText()->text(), "2 bots");
    // Bot 900 has a webhook address and 901 has none, so the two rows show the second line with
    // and without the mark.
    EXPECT_EQ(screen->findChild<QWidget *>("bot-900")->accessibleDescription(), QString::fromUtf8("@weather_bot  \u00B7  webhook"));
    EXPECT_EQ(screen->findChild<QWidget *>("bot-901")->accessibleDescription(), "@quotes_bot");
    auto *server = screen->findChild<widgets::SettingsRow *>("bots-api-server");
    EXPECT_EQ(server->subtitleText()->text(), apiBase());
    click(server);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), apiBase());

    // The first round has to create the chat, the second has to find it again and still send the
    // command.
    for (int i = 0; i < 2; ++i) {
        click(screen->findChild<QWidget *>("bots-new"));
        // Counts up with the rounds: one text after the first click, two after the second.
        ASSERT_TRUE(waitUntil([&] { return sentTexts().size() == i + 1; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 40; }, 3s));
        settle(300ms);
        // Opening the forge chat in the pane can close the compact pages, and the list with them.
        // A new one is opened then, so the next click and the loads below have a live screen.
        if (!shownScreen<MyBotsScreen>()) {
            screen = new MyBotsScreen(*tree->services);
            openCompact(shell(), screen);
            ASSERT_TRUE(waitUntil([&] { return shownScreen<MyBotsScreen>() == screen && screen->bots(); }, 3s));
        }
    }
    EXPECT_EQ(sentTexts(), (QStringList{"/create", "/create"}));
    int opened = 0;
    for (const FakeRequest &request : service.requestsTo("/v1/chats/private"))
        opened += request.json().toObject().value("user_id").toInteger() == 950;
    EXPECT_EQ(opened, 1) << "one chat with the forge";

    // With one bot the card says so; with none the empty state offers "New bot".
    bots = QJsonArray{bots[1]};
    startDetached(screen->load(), "test.load");
    // bots() may still hold the earlier answer while the load runs, so the wait is for the new
    // size and not merely for a value.
    ASSERT_TRUE(waitUntil([&] { return screen->bots() && screen->bots()->size() == 1; }, 3s));
    EXPECT_EQ(screen->findChild<widgets::SectionCard *>("bots-card")->titleText()->text(), "1 bot");
    bots = QJsonArray{};
    startDetached(screen->load(), "test.load");
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>("bots-empty") != nullptr; }, 3s));
    EXPECT_TRUE(screen->findChild<QWidget *>("bots-developers"));
}

// "New bot" must work, and explain its own failure, even while the list above it couldn't be
// loaded.
TEST_F(BotsTest, TheForgeMissingSaysWhyAndAFailedListRetries)
{
    service.on("GET", "/v1/users/by-username/ForgeBot", FakeReply::error(404, "not_found", QStringLiteral("No such user")));
    service.on("GET", "/v1/bots", FakeReply::error(503, "maintenance"));
    openWithContacts();
    auto *screen = new MyBotsScreen(*tree->services);
    // Attached before the screen is opened, so that the first load is counted; the later wait for
    // two depends on it.
    QSignalSpy loads(screen, &MyBotsScreen::loaded);
    openCompact(shell(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->error() == QString("maintenance"); }, 3s));
    click(screen->findChild<QWidget *>("bots-new"));
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "No such user"; }, 3s));
    // The pane may have no chat at all, so that is tested before its id is read.
    EXPECT_FALSE(paneChat() && paneChat()->chatId() == 40);
    // The list loads again after the forge; that answer (still failing) must be in before the retry.
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 2; }, 3s));
    service.on("GET", "/v1/bots", [this](const FakeRequest &) { return FakeReply::json(bots); });
    // If the failing answer from the second load came in after this, it would put the error back
    // and the wait below could time out.
    screen->retry();
    ASSERT_TRUE(waitUntil([&] { return !screen->error() && screen->bots(); }, 3s));
}

// Writes pictures for people to look at. No image is compared, so a pass means that the pages
// opened and the files were saved.
TEST_F(BotsTest, PicturesOfTheBots)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    bots = QJsonArray{botJson(900, "Weather", "weather_bot", {{"webhook_url", "https://hooks.example/w"}}),
                      botJson(901, "Quotes", "quotes_bot")};
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A grab during the change of theme would catch colours between the two.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        auto *list = new MyBotsScreen(*tree->services);
        openCompact(shell(), list);
        waitUntil([&] { return list->bots().has_value(); }, 3s);
        settle(500ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("my-bots" + suffix)));
        click(list->findChild<QWidget *>("bot-900"));
        BotDetailScreen *detail = nullptr;
        // The click creates this page, so the test has no pointer to it and must search for it.
        ASSERT_TRUE(waitUntil([&] { return (detail = window->findChild<BotDetailScreen *>()) != nullptr; }, 3s));
        settle(600ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("bot-detail" + suffix)));
        // The detail page lies on top, so it is popped before the list; the next theme then starts
        // from the same state.
        if (ui::Navigator *navigator = ui::Navigator::of(detail))
            navigator->routeOf(detail)->pop();
        settle(400ms);
        if (ui::Navigator *navigator = ui::Navigator::of(list))
            navigator->routeOf(list)->pop();
        settle(400ms);
    }
    // The theme is one object for the whole process, so it is set back for the tests that run
    // afterwards.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
