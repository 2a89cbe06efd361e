// Where tapped links go, over a store filled through the fake service: the outside launcher (only
// http, https, mailto and tel), the service's own web links routed inside the app, and the
// username, message-link and invite openers with each of their outcomes.
#include "state/ChatStoreFixture.h"

#include "config/AppConfig.h"
#include "screens/text/OpenAnyLink.h"
#include "state/DeepLinks.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/TextField.h"
#include "widgets/TopNotice.h"

#include "support/FakeUrlLauncher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QWidget>

using namespace quillmar;
using namespace quillmar::text;
using namespace quillmar::test;

namespace {

// Opens links of many kinds against a store filled by a fake service and checks what the user
// would meet: a launched address, a page, an alert, a notice or a lookup. The fixture signs in as
// user 42 with two known chats, and its page factories write a line to `pages` instead of building
// real pages. Openers that finish by themselves go through run(); those that stop at a sheet or
// prompt go through detail::capture, so that the test can answer while they wait. Since pages,
// notices and the request log pile up, reset() comes between scenarios. The last tests cover the
// invite link taken from the clipboard.
constexpr qint64 kMe = 42;

// Keeps the navigator, the notice host and the recorded pages together, so a test can read any
// outcome of an opener from one place.
class LinkOpeningTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        // Must come first: the lines below use the service data and the store that the base
        // fixture owns. The chats are added before startOnline, so that they are in the list when
        // the store starts.
        ChatStoreTest::SetUp();
        // Ann (chat 1, a person) and a bot (chat 3) are in the list; the notes chat is named as me.
        QJsonObject ann = chatJson(1, "private", 1, messageJson(1, 1, 1001, "hi", 5), 1001);
        // QJsonObject::value returns a copy, so the changed peer has to be inserted back into the
        // chat.
        QJsonObject peer = ann.value("peer").toObject();
        peer.insert("username", "ann_lee");
        ann.insert("peer", peer);
        serviceChats.append(ann);
        QJsonObject bot = chatJson(3, "private", 1, messageJson(3, 1, 1003, "hello", 5), 1003);
        QJsonObject botPeer = bot.value("peer").toObject();
        botPeer.insert("username", "helper_bot");
        // Marks chat 3 as a bot; the tests expect a start value to be passed on for it and dropped
        // for Ann.
        botPeer.insert("is_bot", true);
        bot.insert("peer", botPeer);
        serviceChats.append(bot);
        startOnline(kMe);

        window.resize(600, 500);
        navigator = new ui::Navigator;
        host = new widgets::TopNoticeMessenger(navigator, &window);
        host->setGeometry(window.rect());
        base = new QWidget;
        navigator->push(base);
        window.show();
        settle();

        places.api = &api;
        places.store = store.get();
        // Writes the arguments as one line: chat 1 with seq 7 gives "chat 1 at 7", chat 3 with a
        // start value gives "chat 3 start go-1". An argument that was not passed leaves no trace,
        // so the comparison also catches one that should have been dropped.
        places.chatPage = [this](qint64 chatId, std::optional<qint64> atSeq, std::optional<QString> start) {
            QString line = QStringLiteral("chat %1").arg(chatId);
            if (atSeq)
                line += QStringLiteral(" at %1").arg(*atSeq);
            if (start)
                line += QStringLiteral(" start ") + *start;
            pages.append(line);
            return new QWidget;
        };
        // Keeps the reference as it was given, so a test sees the "@" in "channel @news".
        places.channelPage = [this](QString reference) {
            pages.append(QStringLiteral("channel ") + reference);
            return new QWidget;
        };
    }

    void TearDown() override
    {
        // Pages and sheets are closed, and events settled, while the store and service behind
        // `places` still exist; the base teardown comes last.
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        settle();
        ChatStoreTest::TearDown();
    }

    // The alert on top as "title | message", or empty.
    QString alert() const
    {
        // The alert may be the route's page itself or sit somewhere inside it, so both are tried.
        // Empty means no alert on top, which is what the waits below rely on.
        ui::Route *top = navigator->topRoute();
        if (!top || !top->page())
            return {};
        auto *content = qobject_cast<ui::AlertContent *>(top->page());
        if (!content)
            content = top->page()->findChild<ui::AlertContent *>();
        return content ? content->alert().title + " | " + content->alert().message : QString();
    }

    // Answers the alert on top with `value` (none: dismissed).
    void answer(std::optional<QVariant> value)
    {
        // The opener may still be waiting for a lookup when this is called, so the alert is
        // awaited first; popping earlier would hit the wrong route. ASSERT needs a function that
        // returns void.
        ASSERT_TRUE(waitUntil([&] { return !alert().isEmpty(); }, 5s));
        navigator->topRoute()->pop(std::move(value));
    }

    // Clears what a scenario left behind but keeps the service's handlers: those set before the
    // loop in the first test answer through all its passes.
    void reset()
    {
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        host->hideCurrentNotice();
        pages.clear();
        service.clearRequests();
        settle(50ms);
    }

    // The lookups the openers made (users, channels, invites).
    QStringList requestPaths() const
    {
        // Only these three prefixes count, so requests to /v1/chats/ do not show up here. The path
        // keeps its query, as in "GET /v1/invites/mine?from=install".
        QStringList out;
        for (const FakeRequest &r : service.requests())
            if (r.path.startsWith("/v1/users/") || r.path.startsWith("/v1/channels/") || r.path.startsWith("/v1/invites/"))
                out.append(QString::fromLatin1(r.method) + " " + r.path);
        return out;
    }

    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *host = nullptr;
    QWidget *base = nullptr;
    LinkPlaces places;
    QStringList pages;
};

} // namespace

TEST_F(LinkOpeningTest, OpenAnyLinkSortsEveryAddress)
{
    const QString own = webDomain();
    // The lookups may fail here: an "ask" case only checks that the right request was made. Any
    // alert that follows is popped by the next reset().
    service.on("GET", "/v1/users/by-username/bob", [](const FakeRequest &) {
        return FakeReply::error(404, "not_found");
    });
    service.on("GET", "/v1/channels/%40bob", [](const FakeRequest &) { return FakeReply::error(404, "not_found"); });
    service.on("GET", "/v1/invites/abc", [](const FakeRequest &) { return FakeReply::error(404, "invite_not_found"); });
    // Asking the service for chat 1 would fail, so the "page chat 1" cases have to be met from the
    // list the store already holds.
    service.on("GET", "/v1/chats/1", [](const FakeRequest &) { return FakeReply::error(500, "boom"); });

    struct Case {
        QString link;
        QString outcome; // "open <url>", "notice <text>", "page <line>", "ask <request>", "deep"
        bool launches = true;
    };
    // Just the first lookup is compared. For a plain name that is the user lookup; a channel
    // lookup may follow it.
    const QString nobody = "ask GET /v1/users/by-username/bob";
    // The table takes its domain from webDomain(), so it holds for any configured one. As an
    // example, helper_bot with start=go-1 gives "page chat 3 start go-1", while start=bad.value
    // still opens chat 3 but loses the value.
    const Case cases[] = {
        // Outside: the launcher, and only for the four safe schemes.
        {"https://example.org/a?b=1", "open https://example.org/a?b=1"},
        {"  example.org/page ", "open https://example.org/page"},
        {"mailto:me@example.org", "open mailto:me@example.org"},
        {"tel:+15550100", "open tel:+15550100"},
        {"file:///etc/passwd", "notice That link can't be opened: file:///etc/passwd"},
        {"smb://host/share", "notice That link can't be opened: smb://host/share"},
        {"javascript:alert(1)", "notice That link can't be opened: javascript:alert(1)"},
        {"http://exa mple.org", "notice That link can't be opened: http://exa mple.org"},
        {"mailto:me@example.org", "notice No mail app was found for me@example.org", false},
        {"tel:+1555", "notice No phone app was found for +1555", false},
        {"https://example.org", "notice Couldn't open https://example.org. Is a browser installed?", false},
        // The own domain, with and without "www.", in capitals, and without a scheme.
        {"https://" + own + "/ann_lee", "page chat 1"},
        {"https://www." + own + "/ann_lee", "page chat 1"},
        {"HTTPS://" + own.toUpper() + "/Ann_Lee", "page chat 1"},
        {own + "/ann_lee", "page chat 1"},
        {"http://" + own + "/@ann_lee", "page chat 1"},
        // Each rule: message link, "+code", a username form, "join/code", a bare name with start.
        {"https://" + own + "/@ann_lee/7", "page chat 1 at 7"},
        {"https://" + own + "/+abc", "ask GET /v1/invites/abc"},
        {"https://" + own + "/join/abc", "ask GET /v1/invites/abc"},
        {"https://" + own + "/u/bob", nobody},
        {"https://" + own + "/helper_bot?start=go-1", "page chat 3 start go-1"},
        {"https://" + own + "/helper_bot?start=bad.value", "page chat 3"},
        // Falls through to the browser: "/+" and "/join" alone, reserved names in any case, no path,
        // another scheme on the own host.
        {"https://" + own + "/+", "open https://" + own + "/+"},
        {"https://" + own + "/join", "open https://" + own + "/join"},
        {"https://" + own + "/privacy", "open https://" + own + "/privacy"},
        {"https://" + own + "/DownLoad", "open https://" + own + "/DownLoad"},
        {"https://" + own, "open https://" + own},
        {"ftp://" + own + "/bob", "notice That link can't be opened: ftp://" + own + "/bob"},
        // A host that only begins or ends with the own domain is someone else's.
        {"https://" + own + ".evil.example/@bob", "open https://" + own + ".evil.example/@bob"},
        {"https://evil.example/" + own + "/@bob", "open https://evil.example/" + own + "/@bob"},
        // Names.
        {"mention:bob", nobody},
        {"mention:@ann_lee", "page chat 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        reset();
        // A new launcher for each pass, so `opened` holds the addresses of this case alone.
        FakeUrlLauncher launcher;
        launcher.succeeds = c.launches;
        run(openAnyLink(places, base, c.link));
        // Gathers the effects in a fixed order: open, notice, page, ask. They are joined with " ;
        // ", so a second effect makes the comparison fail. When the launcher is told to fail, the
        // attempt is left out and the notice alone is expected.
        const auto outcome = [&] {
            QStringList got;
            for (const QUrl &url : launcher.opened)
                if (c.launches)
                    got.append("open " + url.toString());
            if (!host->currentText().isEmpty())
                got.append("notice " + host->currentText());
            for (const QString &p : pages)
                got.append("page " + p);
            const QStringList asked = requestPaths();
            if (!asked.isEmpty())
                got.append("ask " + asked.first());
            return got;
        };
        // The in-app openers run on their own: wait for the first thing they do.
        waitUntil([&] { return !outcome().isEmpty(); }, 5s);
        // The wait above ends at the first effect. This pause gives an unwanted second one time to
        // appear before the outcome is read again.
        settle(50ms);
        const QStringList got = outcome();
        EXPECT_EQ(got.join(" ; ").toStdString(), c.outcome.toStdString());
    }

    // The app's own scheme is sorted by the deep links.
    reset();
    // One instance serves the whole process, so the username is emptied before the call, to prove
    // who set it, and again afterwards for later tests.
    DeepLinks &links = DeepLinks::instance();
    links.username.set(std::nullopt);
    FakeUrlLauncher launcher;
    run(openAnyLink(places, base, "quillmar://user/carol_c"));
    // The name is left here as a value to be picked up; the launcher must see nothing.
    EXPECT_EQ(links.username.value(), "carol_c");
    links.username.set(std::nullopt);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(LinkOpeningTest, OpenUsernameOutcomes)
{
    // An invalid name asks nobody.
    reset();
    // Two letters remain after the "@", one short of the minimum of 3, so the name is refused
    // before any lookup.
    run(openUsername(places, base, "@ab"));
    EXPECT_EQ(alert(), "Not a username | \"@ab\" can't be a username. Usernames have 3 to 32 letters, digits or "
                       "underscores and start with a letter.");
    EXPECT_TRUE(requestPaths().isEmpty());

    // A known chat opens at the seq; a start value only for a bot.
    reset();
    // The name matches "ann_lee" whatever its case. Seq 9 is kept, but the start value "x" is
    // dropped because chat 1 is not a bot.
    run(openUsername(places, base, "ANN_LEE", 9, QString("x")));
    run(openUsername(places, base, "helper_bot", std::nullopt, QString("go")));
    EXPECT_EQ(pages, (QStringList{"chat 1 at 9", "chat 3 start go"}));
    // Both names belong to chats in the list, so no lookup was needed.
    EXPECT_TRUE(requestPaths().isEmpty());

    // The own name opens the notes chat; another person's private chat is opened at the service.
    reset();
    // The reply carries the signed-in user's own id, which is what leads to the notes chat.
    service.on("GET", "/v1/users/by-username/me_myself", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"id", kMe}, {"name", "Me"}, {"username", "me_myself"}});
    });
    service.on("GET", "/v1/users/by-username/new_bot", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"id", 77}, {"name", "Bot"}, {"username", "new_bot"}, {"is_bot", true}});
    });
    // One handler serves both calls below and chooses by the user_id in the body: 42 gets notes
    // chat 50, anyone else gets chat 60 with user 77.
    service.on("POST", "/v1/chats/private", [](const FakeRequest &request) {
        if (QJsonDocument::fromJson(request.body).object().value("user_id").toInteger() == kMe) {
            QJsonObject notes = chatJson(50, "private", 0);
            notes.insert("notes", true);
            return FakeReply::json(notes);
        }
        return FakeReply::json(chatJson(60, "private", 0, std::nullopt, 77));
    });
    run(openUsername(places, base, "me_myself", 4));
    run(openUsername(places, base, "new_bot", 4, QString("hi")));
    // Seq 4 was given both times, yet neither line has "at 4": a chat that had to be opened at the
    // service starts without a position. The start value still reaches the bot.
    EXPECT_EQ(pages, (QStringList{"chat 50", "chat 60 start hi"}));

    // Nobody, an unavailable channel, and the service's other errors.
    struct Case {
        QString name;
        // The channel reply stands before the user reply in a row, though the user lookup is the
        // first one made.
        FakeReply channel;
        FakeReply user = FakeReply::error(404, "not_found");
        QString shown;
    };
    // An error other than "not_found" decides the alert, whichever lookup it comes from: offline_x
    // fails on the user, broken_y on the channel. The service's own message is shown if it sent
    // one ("It broke."); without one, an unknown code appears in brackets, as in "(boom)".
    const Case cases[] = {
        {"nobody_x", FakeReply::error(404, "not_found"), FakeReply::error(404, "not_found"),
         "Nobody here | No person, bot or channel has the username @nobody_x."},
        {"gone_chan", FakeReply::error(404, "chat_unavailable_banned", "Closed by its owner."),
         FakeReply::error(404, "not_found"), "Unavailable | Closed by its owner."},
        {"gone_two", FakeReply::error(404, "chat_unavailable"), FakeReply::error(404, "not_found"),
         "Unavailable | This channel is unavailable."},
        {"offline_x", FakeReply::error(404, "not_found"), FakeReply::error(503, "no_connection"),
         "Couldn't open @offline_x | No connection. Try again."},
        {"broken_x", FakeReply::error(404, "not_found"), FakeReply::error(500, "boom", "It broke."),
         "Couldn't open @broken_x | It broke."},
        {"broken_y", FakeReply::error(500, "boom"), FakeReply::error(404, "not_found"),
         "Couldn't open @broken_y | Something went wrong (boom)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        reset();
        // The reply is copied into the handler, so the handler does not depend on the loop
        // variable.
        service.on("GET", "/v1/users/by-username/" + c.name, [r = c.user](const FakeRequest &) { return r; });
        service.on("GET", "/v1/channels/%40" + c.name, [r = c.channel](const FakeRequest &) { return r; });
        run(openUsername(places, base, c.name));
        // The alert is still up when run() returns, so it can be read at once. Sheets that wait
        // for an answer need capture and answer() instead.
        EXPECT_EQ(alert(), c.shown);
        EXPECT_TRUE(pages.isEmpty());
    }
}

TEST_F(LinkOpeningTest, OpenUsernameOfAChannel)
{
    service.on("GET", "/v1/users/by-username/news", [](const FakeRequest &) { return FakeReply::error(404, "not_found"); });
    bool member = false;
    // Holds `member` by reference and reads it at each request, so changing the variable later
    // changes the reply without a new handler.
    service.on("GET", "/v1/channels/%40news", [&](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"id", 70}, {"title", "News"}, {"member_count", 3}, {"is_member", member}});
    });
    service.on("POST", "/v1/chats/70/join", [](const FakeRequest &) { return FakeReply::json(chatJson(70, "channel", 5)); });

    // Not joined: the join sheet; dismissing it ends there, joining opens the channel at the seq.
    auto declined = std::make_shared<detail::RunState<void>>();
    // The task cannot finish before the sheet is answered, so it is captured and left pending
    // while the test goes on.
    auto one = detail::capture<void>(openUsername(places, base, "news", 5), declined);
    answer(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return declined->done; }, 5s));
    EXPECT_TRUE(pages.isEmpty());
    // Dismissing must not join, so the service may not have seen a join request.
    EXPECT_TRUE(service.requestsTo("/v1/chats/70/join").isEmpty());

    auto joined = std::make_shared<detail::RunState<void>>();
    // The first attempt left nothing behind that skips the question: the same name brings up the
    // sheet again.
    auto two = detail::capture<void>(openUsername(places, base, "news", 5), joined);
    ASSERT_TRUE(waitUntil([&] { return !alert().isEmpty(); }, 5s));
    // The alert has to be there before its text is compared, because the two lookups come first.
    EXPECT_EQ(alert(), "News | Public channel  \u00B7  3 subscribers");
    answer(QVariant("join"));
    ASSERT_TRUE(waitUntil([&] { return joined->done; }, 5s));
    // Seq 5 outlives the question and the join, and reaches the opened chat.
    EXPECT_EQ(pages, QStringList{"chat 70 at 5"});

    // Joined: the channel's preview page.
    reset();
    // From now on the channel lookup reports membership, so no sheet appears and the preview page
    // opens by its "@" reference.
    member = true;
    run(openUsername(places, base, "news"));
    EXPECT_EQ(pages, QStringList{"channel @news"});
}

TEST_F(LinkOpeningTest, OpenMessageLinkIntoAChatNotJoined)
{
    // Chat 99 is not in the list and the service does not find it either; this is the case told to
    // the user as a private chat.
    service.on("GET", "/v1/chats/99", [](const FakeRequest &) { return FakeReply::error(404, "not_found"); });
    MessageLink link;
    link.chatId = 99;
    link.seq = 3;
    run(openMessageLink(places, base, link));
    EXPECT_EQ(alert(), "Can't open this message | It's in a private chat you're not in.");
    EXPECT_TRUE(pages.isEmpty());

    reset();
    // The same link with a chat from the list opens at its seq 3.
    link.chatId = 1;
    run(openMessageLink(places, base, link));
    EXPECT_EQ(pages, QStringList{"chat 1 at 3"});
}

TEST_F(LinkOpeningTest, OpenInviteOutcomes)
{
    struct Case {
        QString code;
        QString shown;
    };
    const Case failures[] = {
        {"invite_expired", "Couldn't join | This invite link has expired. Ask an admin for a new one."},
        {"invite_full", "Couldn't join | This invite link has reached its member limit. Ask an admin for a new one."},
        {"invite_not_found", "Couldn't join | This invite link is invalid or was reset."},
    };
    // The code has two uses: it is the invite in the path and also the error the service answers
    // with, so a row needs no third field.
    for (const Case &c : failures) {
        SCOPED_TRACE(c.code.toStdString());
        reset();
        service.on("GET", "/v1/invites/" + c.code, [c](const FakeRequest &) { return FakeReply::error(404, c.code); });
        run(openInvite(places, base, c.code));
        EXPECT_EQ(alert(), c.shown);
    }

    // The two flags choose the path: a member goes straight to the chat, a non-member gets the
    // sheet, and approval turns joining into a request. The handlers below hold this lambda by
    // reference, so it must live until the test ends.
    auto preview = [](qint64 id, bool member, bool approval) {
        return QJsonObject{{"chat_id", id}, {"title", "Club"}, {"description", "We meet."}, {"already_member", member},
                           {"type", "group"}, {"needs_approval", approval}, {"member_count", 4}};
    };
    // Already a member: the chat opens; the install flag reaches the service.
    reset();
    service.on("GET", "/v1/invites/mine", [&](const FakeRequest &) { return FakeReply::json(preview(1, true, false)); });
    // The last argument adds "?from=install" to the lookup. The handler is registered without a
    // query and still answers it.
    run(openInvite(places, base, "mine", true));
    EXPECT_EQ(pages, QStringList{"chat 1"});
    EXPECT_EQ(requestPaths(), QStringList{"GET /v1/invites/mine?from=install"});

    // Join: the sheet, then the chat.
    reset();
    service.on("GET", "/v1/invites/club", [&](const FakeRequest &) { return FakeReply::json(preview(80, false, false)); });
    // Joining replies with the chat itself, and its id 80 is what the page line shows.
    service.on("POST", "/v1/invites/club/use", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"chat", chatJson(80, "group", 1)}});
    });
    auto joining = std::make_shared<detail::RunState<void>>();
    auto one = detail::capture<void>(openInvite(places, base, "club"), joining);
    ASSERT_TRUE(waitUntil([&] { return !alert().isEmpty(); }, 5s));
    // A description follows the kind of group after an empty line.
    EXPECT_EQ(alert(), "Club | Private group\n\nWe meet.");
    answer(QVariant("join"));
    ASSERT_TRUE(waitUntil([&] { return joining->done; }, 5s));
    EXPECT_EQ(pages, QStringList{"chat 80"});

    // A request: no chat, a notice.
    reset();
    service.on("GET", "/v1/invites/ask", [&](const FakeRequest &) { return FakeReply::json(preview(81, false, true)); });
    // This reply has "requested" where the other has "chat", so there is no chat to open and the
    // notice is the only sign of success.
    service.on("POST", "/v1/invites/ask/use", [](const FakeRequest &) { return FakeReply::json(QJsonObject{{"requested", true}}); });
    auto asking = std::make_shared<detail::RunState<void>>();
    auto two = detail::capture<void>(openInvite(places, base, "ask"), asking);
    answer(QVariant("join"));
    ASSERT_TRUE(waitUntil([&] { return asking->done; }, 5s));
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(host->currentText(), "Join request sent");
}

// Needs no fixture, as the function goes from text to text. An empty result means that the field
// starts empty.
TEST(JoinWithLink, PrefillsOnlyAnInviteLinkFromTheClipboard)
{
    // The link before the padding has 36 characters, so the whole is 316 long and passes the limit
    // of 300 although it starts like a good link.
    const QString longLink = "https://quillmar.example/+AbCdEfGh12" + QString(280, QChar('x'));
    const std::pair<QString, QString> cases[] = {
        {"  https://quillmar.example/+AbCdEfGh12 \n", "https://quillmar.example/+AbCdEfGh12"},
        {"https://quillmar.example/join/AbCdEfGh12", "https://quillmar.example/join/AbCdEfGh12"},
        {"+AbCdEfGh12", ""},                       // a code, but neither "/+" nor "join"
        {"AbCdEfGh12", ""},                        // a bare code
        {"https://quillmar.example/+short", ""},   // "/+" without a code
        {"see you at 5", ""},
        {longLink, ""},                            // 300 characters or more
    };
    for (const auto &[clipboard, prefill] : cases) {
        // Cut to 60 characters to keep the long link from filling the failure output.
        SCOPED_TRACE(clipboard.left(60).toStdString());
        EXPECT_EQ(inviteLinkPrefill(clipboard), prefill);
    }
}

TEST_F(LinkOpeningTest, JoinWithLinkDialogOpensTheInviteOrSaysWhy)
{
    // Looks the prompt up again at each call and gives null while none is on top, so it also
    // serves as the waiting condition.
    auto prompt = [&]() -> ui::TextPromptContent * {
        ui::Route *top = navigator->topRoute();
        return top && top->page() ? top->page()->findChild<ui::TextPromptContent *>() : nullptr;
    };
    // The clipboard is filled before the dialog opens, because the field gets its first text from
    // there. The task is returned with its state so that it lives as long as the caller's block.
    // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
    auto start = [&](const QString &clipboard) {
        QGuiApplication::clipboard()->setText(clipboard);
        auto state = std::make_shared<detail::RunState<void>>();
        auto task = detail::capture<void>(joinWithLinkDialog(places, base), state);
        EXPECT_TRUE(waitUntil([&] { return prompt() != nullptr; }, 5s));
        return std::make_pair(state, std::move(task));
    };

    // Prefilled from the clipboard; Join opens the invite (already a member: the chat).
    reset();
    service.on("GET", "/v1/invites/AbCdEfGh12", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"chat_id", 1}, {"title", "Club"}, {"description", ""}, {"already_member", true},
                                           {"type", "group"}, {"needs_approval", false}, {"member_count", 4}});
    });
    {
        auto [state, task] = start("https://quillmar.example/+AbCdEfGh12");
        EXPECT_EQ(prompt()->field()->text(), "https://quillmar.example/+AbCdEfGh12");
        // The click ends the prompt, and the same task goes on to look up the invite, so done
        // comes only after the chat page was asked for.
        prompt()->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
        EXPECT_EQ(pages, QStringList{"chat 1"});
    }

    // Text without a code: the notice, no request.
    reset();
    {
        auto [state, task] = start("lunch at noon");
        // The clipboard text is no invite link, so nothing is filled in.
        EXPECT_EQ(prompt()->field()->text(), "");
        prompt()->field()->setText("not a link");
        // Return in the field confirms just as the button does.
        QTest::keyClick(prompt()->field()->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
        EXPECT_EQ(host->currentText(), "That doesn't look like an invite link");
        // The text is turned down before the service is asked.
        EXPECT_TRUE(requestPaths().isEmpty());
    }

    // Cancelled: nothing.
    reset();
    {
        auto [state, task] = start("https://quillmar.example/+AbCdEfGh12");
        // The prefilled link would open if confirmed, so an empty request list proves that
        // cancelling stops it.
        navigator->topRoute()->pop(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
        EXPECT_TRUE(pages.isEmpty());
        EXPECT_TRUE(requestPaths().isEmpty());
        EXPECT_EQ(host->currentText(), "");
    }
}
