// The shared-media section against the fake service: the tabs and their counts (the GIF tab's
// rule), the first page of 18 and "Show older" until an empty page, the one retry of a network
// failure, "Try again", answers arriving after the section went; and, as tables, linkIn (with the
// link card's rule through it), the link row and the context menu per kind of message; a tap on a
// file, voice or audio row opening or playing it through the chat's own tile; a press held on a
// cell or row showing the message in its chat; the tab bar's growing underline, its sideways
// scroll and its keys. Pictures of the tabs, light and dark.
#include "screens/media/SharedMedia.h"

#include "media/PhotoLoader.h"
#include "media/VoicePlayer.h"
#include "screens/chat/parts/ContentTile.h"
#include "screens/chat/parts/LinkPreview.h"
#include "screens/media/SharedRows.h"
#include "startup/ChatOpener.h"
#include "ui/Button.h"

#include "media/ViewerFixture.h"
#include "state/ChatStoreFixture.h"
#include "support/FakeMotion.h"
#include "support/FakeUrlLauncher.h"
#include "support/LoggedAudio.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QUrlQuery>

#include <deque>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// A message in chat 1 from sender 9 with media id "s<seq>". The last argument wraps at 60, so seq
// 100 passes 40. A "text" message gets no media; all other kinds share the same size, name and
// duration.
QJsonObject sharedJson(qint64 seq, const QString &kind = "photo", const QString &text = {})
{
    QJsonObject m = messageJson(1, seq, 9, text, int(seq % 60));
    m.insert("kind", kind);
    if (kind != "text")
        m.insert("media", QJsonObject{{"id", QString("s%1").arg(seq)}, {"kind", kind}, {"size", 2048},
                                      {"name", QString("f%1.pdf").arg(seq)}, {"duration_ms", 61000}});
    return m;
}

// Newest first, with the seq going down by one: pageOf(100, 18) holds 100 to 83, so the next older
// page has to start before 83.
QJsonArray pageOf(qint64 from, int count, const QString &kind = "photo")
{
    QJsonArray page;
    for (int i = 0; i < count; ++i)
        page.append(sharedJson(from - i, kind));
    return page;
}

// Joins the chat store, the fake service and a real window. A test queues the pages in `answers`,
// opens the section, and reads from `asked` which requests were made.
class SharedMediaTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        // The window has to be on screen, or the body would neither be painted nor reliably
        // receive its events. A failure here keeps the test body from running.
        ASSERT_TRUE(host.exposed);
        // Looks at `counts` when the request comes in, so a test can set it after SetUp. Until
        // then the counts fail with a 500, and a test that does not set them also covers a section
        // without counts.
        service.on("GET", "/v1/chats/1/shared/counts", [this](const FakeRequest &) {
            return counts ? FakeReply::json(*counts) : FakeReply::error(500, "down");
        });
        // Notes the query before it answers, so failed tries and retries are counted as well.
        // Replies go out strictly in the order queued, whatever tab asks; once the queue is empty
        // each further request gets an empty page.
        service.on("GET", "/v1/chats/1/shared", [this](const FakeRequest &request) {
            asked.append(QUrl(request.path).query());
            if (answers.empty())
                return FakeReply::json(QJsonArray());
            FakeReply next = answers.front();
            answers.pop_front();
            return next;
        });
        makeStore();
    }
    void TearDown() override
    {
        // The section was given references to the store and the services, so it must be gone
        // before the base class takes those down.
        section.reset();
        ChatStoreTest::TearDown();
        qputenv("QUILLMAR_HOME", previousHome);
    }
    // The fixture owns the section; the pointer returned is good until `section` is reset or
    // replaced.
    SharedMedia *open()
    {
        section = std::make_unique<SharedMedia>(SharedMedia::Deps{*store, api, media, photos}, 1, host.place);
        section->setGeometry(0, 0, 420, 700);
        section->show();
        return section.get();
    }
    // A failure the client reads as a network failure ("network_error"), answered once, so that
    // no resend of the connection's own gets in the way of counting.
    static FakeReply dropped() { return FakeReply::error(503, "network_error"); }
    // True as soon as no load is running for the tab, also when the load failed or never began; it
    // says nothing about success. False only when the time runs out.
    bool settled(const QString &key)
    {
        return waitUntil([&] { return !section->loading(key); }, 5s);
    }
    // The section over `files`, `opener` and `player`, showing `tab` with its one item: its body
    // once laid out, or null (with the failure) when it does not get there.
    SharedBody *showOne(MediaCache &files, ChatOpener *opener, VoicePlayer &player, const QString &tab)
    {
        section = std::make_unique<SharedMedia>(SharedMedia::Deps{*store, api, files, photos, opener, nullptr, &player}, 1,
                                                host.place);
        section->setGeometry(0, 0, 420, 700);
        section->show();
        // The section always loads the media tab first, and that takes the first queued reply. For
        // another tab the caller must therefore queue two: one for "media" and then the one with
        // the item.
        if (!settled("media")) {
            ADD_FAILURE() << "the first tab never settled";
            return nullptr;
        }
        section->pick(tab);
        if (!settled(tab) || section->items(tab).size() != 1) {
            ADD_FAILURE() << "the tab " << tab.toStdString() << " did not show its one item";
            return nullptr;
        }
        SharedBody *body = section->body();
        // The callers press at positions taken from the item's rectangle, which means something
        // only once the body has a size.
        if (!waitUntil([&] { return body->isVisible() && body->height() > 0; }, 2s)) {
            ADD_FAILURE() << "the body was never laid out";
            return nullptr;
        }
        return body;
    }

    // Declared before `photos`, whose initialiser takes a path from it; members are built in the
    // order of their declaration.
    QTemporaryDir home;
    QByteArray previousHome;
    ViewerWindow host;
    PhotoLoader photos{api, home.filePath("photos")};
    std::optional<QJsonObject> counts;
    std::deque<FakeReply> answers;
    QStringList asked;
    // Declared last, so that even without a reset it is destroyed before the window and the photo
    // loader it uses.
    std::unique_ptr<SharedMedia> section;
};

TEST_F(SharedMediaTest, TheTabsShowTheirCountsAndGifsOnlyWhenThereAreSome)
{
    counts = QJsonObject{{"media", 9999}, {"files", 12345}, {"links", 0}, {"voice", 10000}};
    answers.push_back(FakeReply::json(pageOf(30, 3)));
    SharedMedia *s = open();
    ASSERT_TRUE(waitUntil([&] { return !s->counts().isEmpty(); }, 5s));
    // A count of 0 does not hide a tab, as "links" shows; only the GIF tab depends on its count.
    EXPECT_EQ(s->tabStrip()->shown(), (QStringList{"media", "files", "links", "voice"})) << "no GIFs yet";
    EXPECT_EQ(service.requestsTo("/v1/chats/1/shared/counts").size(), 1);
    EXPECT_TRUE(asked.first().contains("kind=media&limit=18&low=1")) << asked.first().toStdString();

    struct Case {
        qint64 count;
        QString text;
    };
    // Up to 9999 the number is written in full. From 10,000 on it is rounded to the nearest
    // thousand: 12,345 becomes "12K" and 12,500 becomes "13K".
    for (const Case &c : QList<Case>{{0, ""}, {1, "1"}, {9999, "9999"}, {10000, "10K"}, {12345, "12K"}, {12500, "13K"}})
        EXPECT_EQ(sharedCountText(c.count), c.text) << c.count;

    EXPECT_EQ(sharedTabsShown({{"gifs", 1}}, "media").last(), "gifs") << "GIFs come last once there is one";
    EXPECT_EQ(sharedTabsShown({}, "gifs").last(), "gifs") << "the tab on show stays";

    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        host.shot("shared-media");
    }
    // The theme is one object for the whole process, so later tests would otherwise run in the
    // dark.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

TEST_F(SharedMediaTest, EighteenThenShowOlderUntilAnEmptyPage)
{
    counts = QJsonObject{{"media", 18}};
    answers.push_back(FakeReply::json(pageOf(100, 18)));
    SharedMedia *s = open();
    ASSERT_TRUE(waitUntil([&] { return s->hasItems("media") && !s->loading("media"); }, 5s));
    EXPECT_EQ(s->items("media").size(), 18);
    ASSERT_TRUE(s->olderButton()->isVisibleTo(s)) << "a full first page may have older ones";
    EXPECT_TRUE(s->body()->findChildren<QWidget *>().isEmpty()) << "the cells are painted, not widgets";
    EXPECT_TRUE(waitUntil([&] { return s->body()->pictures() > 0; }, 2s)) << "pictures for the cells drawn";

    // Queued before the click, since the click itself starts the request.
    answers.push_back(FakeReply::json(QJsonArray()));
    QTest::mouseClick(s->olderButton(), Qt::LeftButton);
    // A second press while the first runs asks nothing more.
    QTest::mouseClick(s->olderButton(), Qt::LeftButton);
    ASSERT_TRUE(settled("media"));
    ASSERT_EQ(asked.size(), 2);
    // 83 is the lowest seq of the first page (100 down to 83). Older pages ask for 60 messages
    // where the first asked for 18.
    EXPECT_TRUE(asked[1].contains("limit=60") && asked[1].contains("before_seq=83")) << asked[1].toStdString();
    EXPECT_EQ(s->items("media").size(), 18);
    EXPECT_FALSE(s->olderButton()->isVisibleTo(s)) << "an empty older page hides it";

    // The toy shows what the guard holds back: a load that does not ask whether one runs sends a
    // request for each of the two presses.
    const auto unguarded = [this]() -> QCoro::Task<> {
        // Named first: g++ 12 destroys temporaries inside a co_await expression twice.
        const QString kind = QStringLiteral("media");
        const std::optional<qint64> before = 83;
        co_await api.sharedMessages(1, kind, before, SharedMedia::kOlderPage);
    };
    // Both tasks run from the call to their first wait, so the two requests overlap as two quick
    // presses would. The lambda has a name because its coroutine reads `this` through the lambda
    // object, which must live until both tasks end.
    QCoro::Task<> first = unguarded();
    QCoro::Task<> second = unguarded();
    run(std::move(first));
    run(std::move(second));
    // The two requests from above plus one for each unguarded call.
    EXPECT_EQ(asked.size(), 4) << "without the guard, two presses ask twice";
}

TEST_F(SharedMediaTest, ANetworkFailureIsTriedOnceMoreAndThenOffersTryAgain)
{
    // The failure takes the first reply and the retry the second, so the items appear without a
    // press.
    answers.push_back(dropped());
    answers.push_back(FakeReply::json(pageOf(5, 2, "file")));
    SharedMedia *s = open();
    ASSERT_TRUE(waitUntil([&] { return s->hasItems("media"); }, 5s));
    EXPECT_EQ(asked.size(), 2) << "one retry, at once";

    // Files: two failures in a row, then the note and its button.
    answers.push_back(dropped());
    answers.push_back(dropped());
    s->pick("files");
    ASSERT_TRUE(waitUntil([&] { return s->failed("files"); }, 5s)) << asked.join(" ").toStdString();
    // Two requests for the media tab and two for files: the first try and its single retry.
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(s->note(), "Couldn't load this");
    ASSERT_TRUE(s->retryButton()->isVisibleTo(s));
    answers.push_back(FakeReply::json(QJsonArray()));
    QTest::mouseClick(s->retryButton(), Qt::LeftButton);
    // Here hasItems() means that a page has arrived, even an empty one: the tab has nothing to
    // list, yet this becomes true and the note changes from the failure to "No files yet".
    ASSERT_TRUE(waitUntil([&] { return s->hasItems("files"); }, 5s));
    EXPECT_EQ(s->note(), "No files yet");

    // A refusal is not tried again.
    answers.push_back(FakeReply::error(403, "forbidden"));
    s->pick("links");
    ASSERT_TRUE(waitUntil([&] { return s->failed("links"); }, 5s));
    // Four so far, one from "Try again" and one for links. A retry of the 403 would have made it
    // seven.
    EXPECT_EQ(asked.size(), 6);
}

TEST_F(SharedMediaTest, AnAnswerAfterTheSectionWentIsDropped)
{
    FakeReply slow = FakeReply::json(pageOf(5, 2));
    // Long enough that the section is gone before the reply begins.
    slow.headDelay = 300ms;
    answers.push_back(slow);
    SharedMedia *s = open();
    // Waits until the service has the request, so that the reset below falls between the question
    // and its answer.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }, 5s));
    ASSERT_TRUE(s->loading("media"));
    section.reset();
    waitUntil([] { return false; }, 600ms); // the answer arrives; nothing may touch the gone section
    // A section still alive would ask for the counts once its page had come in, so no such request
    // shows that the late answer started nothing.
    EXPECT_TRUE(service.requestsTo("/v1/chats/1/shared/counts").isEmpty()) << "the counts follow the first page";
}

TEST(SharedLinks, LinkInFindsTheMessagesLinkAndTheCardKeepsItsGate)
{
    struct Case {
        QString text;
        QJsonArray entities;
        QString kind;
        std::optional<QString> link, card;
    };
    // The entity covers "link", the first four characters of the text, and carries the address,
    // which does not appear in the text itself.
    const QJsonArray textLink{QJsonObject{{"type", "text_link"}, {"offset", 0}, {"length", 4}, {"url", "https://e.x/t"}}};
    // Closing punctuation such as ")." or a comma is not part of the link, and "<" ends it. Upper
    // case and a missing scheme are kept as typed. A photo's caption yields a link for the list,
    // but no card.
    const QList<Case> cases{
        {"see (https://a.example/x).", {}, "text", "https://a.example/x", "https://a.example/x"},
        {"at WWW.Site.org/p?q=1, ok", {}, "text", "WWW.Site.org/p?q=1", "WWW.Site.org/p?q=1"},
        {"https://a.b/c<d", {}, "text", "https://a.b/c", "https://a.b/c"},
        {"link here", textLink, "text", "https://e.x/t", "https://e.x/t"},
        {"no link", {}, "text", std::nullopt, std::nullopt},
        {"a photo https://p.example", {}, "photo", "https://p.example", std::nullopt},
    };
    for (const Case &c : cases) {
        ChatMessage m;
        m.text = c.text;
        m.kind = c.kind;
        if (c.kind == "photo") {
            m.media = MediaInfo{};
            m.media->kind = "photo";
        }
        if (!c.entities.isEmpty())
            m.extra = QJsonObject{{"entities", c.entities}};
        EXPECT_EQ(chat::linkIn(m), c.link) << c.text.toStdString();
        EXPECT_EQ(chat::cardLinkIn(m), c.card) << c.text.toStdString();
    }
}

TEST(SharedLinks, TheLinkRowReadsItsLinkHostAndRest)
{
    struct Case {
        QString text;
        QString shown, host, initial, rest;
    };
    const QList<Case> cases{
        {"look https://www.news.example/a  now", "www.news.example/a", "news.example", "N", "look now"},
        {"www.site.org", "www.site.org", "site.org", "S", ""},
        {"nothing here", "nothing here", "", "#", "nothing here"},
    };
    for (const Case &c : cases) {
        ChatMessage m;
        m.text = c.text;
        const SharedLinkLine line = sharedLinkLine(m);
        EXPECT_EQ(line.shown, c.shown) << c.text.toStdString();
        EXPECT_EQ(line.host, c.host) << c.text.toStdString();
        EXPECT_EQ(line.initial, c.initial) << c.text.toStdString();
        EXPECT_EQ(line.rest, c.rest) << c.text.toStdString();
    }
}

TEST(SharedLinks, TheMenuFollowsTheKindOfMessage)
{
    // Turns the menu into one line of keys, with "|" between the groups, so a single comparison
    // checks entries, order and grouping.
    const auto keys = [](const ui::ContextGroups &groups) { return contextKeys(groups); };
    const auto message = [](const QString &kind, bool note, const QString &text, bool stored) {
        ChatMessage m;
        m.text = text;
        // The seq marks a message as stored by the service; without one the menu offers no
        // forwarding.
        if (stored)
            m.seq = 4;
        if (!kind.isEmpty()) {
            m.media = MediaInfo{};
            m.media->kind = kind;
            m.media->note = note;
        }
        return m;
    };
    // The link entries come from the text and not from the kind: this photo has them because its
    // caption holds a link. Saving is offered for the photo and the file, but not for voice
    // messages or quick videos.
    EXPECT_EQ(keys(sharedMenuEntries(message("photo", false, "see https://a.example", true))),
              "openlink copylink show | forward save");
    EXPECT_EQ(keys(sharedMenuEntries(message("video", true, "", true))), "show | forward") << "a quick video";
    EXPECT_EQ(keys(sharedMenuEntries(message("voice", false, "", true))), "show | forward");
    EXPECT_EQ(keys(sharedMenuEntries(message("file", false, "", false))), "show | save") << "not stored yet";
    ChatMessage gone = message("photo", false, "", true);
    // Being deleted takes away saving, while forwarding stays.
    gone.deleted = true;
    EXPECT_EQ(keys(sharedMenuEntries(gone)), "show | forward");
}

} // namespace

namespace {

// A player whose opens and starts only succeed.
class QuietAudio : public test::LoggedAudio {
public:
    using LoggedAudio::LoggedAudio;
    // Logs the file name without its folder, since the temporary folder is different in every run,
    // and reports a length of ten seconds.
    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) override
    {
        m_log.append("open " + QFileInfo(path).fileName());
        co_return std::chrono::milliseconds(10000);
    }
    // Stop, speed and dispose write nothing to the log, so they cannot push "pause" off its end,
    // where the test looks for it.
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> setSpeed(double) override { co_return; }
    void dispose() override {}
};

} // namespace

TEST_F(SharedMediaTest, ATapOnAFileVoiceOrAudioRowOpensOrPlaysItThroughItsChatTile)
{
    struct Case {
        QString tab, kind, name, mime;
        bool plays; // else the file opens
        QString tile; // the chat tile the row draws
    };
    const QList<Case> cases{
        {"files", "file", "report.pdf", "application/pdf", false, "file"},
        {"files", "file", "song.mp3", "audio/mpeg", true, "audio"},
        {"voice", "voice", "", "audio/ogg", true, "voice"},
    };
    QTemporaryDir files;
    FileCache cache;
    const QString downloaded = files.filePath("downloaded");
    // Opened only to create an empty file; the temporary QFile closes it at once. The player here
    // does not decode anything, so the content does not matter.
    QFile(downloaded).open(QIODevice::WriteOnly);
    QStringList audioLog;
    // The log is taken by reference and is declared before the player, so it outlives every audio
    // object the player makes.
    VoicePlayer player{[&audioLog] { return std::make_unique<QuietAudio>(audioLog); }};
    test::FakeUrlLauncher launcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " in " + c.tab.toStdString());
        cache.file = downloaded;
        QJsonObject m = messageJson(1, 7, 9, "", 7);
        m.insert("kind", c.kind);
        m.insert("media", QJsonObject{{"id", "m7"}, {"kind", c.kind}, {"size", 2048}, {"name", c.name},
                                      {"mime", c.mime}, {"duration_ms", 61000}});
        // The empty page goes to the media tab, which loads first; the one message goes to the tab
        // picked after it.
        answers = {FakeReply::json(QJsonArray()), FakeReply::json(QJsonArray{m})};
        SharedBody *body = showOne(cache, nullptr, player, c.tab);
        ASSERT_TRUE(body);
        chat::ContentTile *tile = body->tileAt(0);
        ASSERT_NE(tile, nullptr) << "the row draws the chat's tile";
        EXPECT_EQ(tile->kind(), c.tile);
        const QRect row = body->itemRect(0);
        // The tile must lie within the row, whose whole area, including the date line below the
        // tile, takes the tap.
        ASSERT_TRUE(row.contains(body->tileBox(0).toRect()));

        for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(b);
            host.shot("shared-row-" + c.tile);
        }
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);

        // A tap on the row's date line, under the tile.
        const QPoint at(row.center().x(), row.bottom() - 6);
        QTest::mouseClick(body, Qt::LeftButton, {}, at);
        if (c.plays) {
            EXPECT_TRUE(waitUntil([&] { return player.currentId().has_value(); }, 2s)) << "the app's player plays it";
            // Only the start of the name is compared, because the file opened may be a copy with
            // an extension added to "downloaded".
            EXPECT_TRUE(audioLog.value(0).startsWith("open downloaded")) << audioLog.join(", ").toStdString();
            EXPECT_TRUE(launcher.opened.isEmpty());
            QTest::mouseClick(body, Qt::LeftButton, {}, at);
            EXPECT_TRUE(waitUntil([&] { return audioLog.endsWith("pause"); }, 2s)) << "a second tap pauses";
            // Leaves the player without a current message, which the file case relies on and the
            // next playing case waits to see change.
            run(player.stop());
        } else {
            EXPECT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }, 2s)) << "the file opens";
            EXPECT_EQ(launcher.opened.value(0), QUrl::fromLocalFile(downloaded));
            EXPECT_FALSE(player.currentId().has_value());
        }
        launcher.opened.clear();
        audioLog.clear();
        // The section works with the cache and the player, both locals of this test, so it must
        // not live longer than they do.
        section.reset();
    }
}

namespace {

// Records where a chat was asked to open; opens nothing.
struct RecordingOpener : ChatOpener {
    // A request without a position is noted as -1, so it cannot pass for one that names a message.
    // No page is made, so the caller gets null.
    QWidget *chatPage(qint64 chatId, std::optional<qint64> atSeq, QString) override
    {
        opened.append({chatId, atSeq.value_or(-1)});
        return nullptr;
    }
    QCoro::Task<> openLink(QWidget *, QString) override { co_return; }
    QList<std::pair<qint64, qint64>> opened;
};

} // namespace

TEST_F(SharedMediaTest, APressHeldOnACellOrRowShowsTheMessageInItsChatAndItsReleaseDoesNothingMore)
{
    struct Case {
        QString tab, kind, text;
        bool note;
        bool hold; // else a plain tap
        QList<std::pair<qint64, qint64>> opened;
    };
    // Chat 1 at seq 7, the message each case below puts in its tab.
    const QList<std::pair<qint64, qint64>> atSeven{{1, 7}};
    const QList<Case> cases{
        {"media", "photo", "", false, true, atSeven},
        {"links", "text", "read https://news.example/a", false, true, atSeven},
        {"files", "file", "", false, true, atSeven},
        {"voice", "voice", "", false, true, atSeven},
        {"voice", "video", "", true, true, atSeven},
        // A quick video's row opens the chat at the message on a tap as well.
        {"voice", "video", "", true, false, atSeven},
    };
    QTemporaryDir files;
    FileCache cache;
    const QString downloaded = files.filePath("downloaded");
    QFile(downloaded).open(QIODevice::WriteOnly);
    cache.file = downloaded;
    QStringList audioLog;
    VoicePlayer player{[&audioLog] { return std::make_unique<QuietAudio>(audioLog); }};
    test::FakeUrlLauncher launcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + (c.note ? " (quick)" : "") + " in " + c.tab.toStdString() +
                     (c.hold ? ", held" : ", tapped"));
        QJsonObject m = messageJson(1, 7, 9, c.text, 7);
        m.insert("kind", c.kind);
        if (c.kind != "text")
            m.insert("media", QJsonObject{{"id", "m7"}, {"kind", c.kind}, {"size", 2048}, {"name", "r.pdf"},
                                          {"mime", c.kind == "voice" ? "audio/ogg" : "application/pdf"},
                                          {"duration_ms", 9000}, {"note", c.note}});
        // The media tab loads first in any case, so its item has to be in the first reply; for the
        // other tabs that reply is empty and the item follows in the second.
        answers = {c.tab == "media" ? FakeReply::json(QJsonArray{m}) : FakeReply::json(QJsonArray())};
        if (c.tab != "media")
            answers.push_back(FakeReply::json(QJsonArray{m}));
        // New for each case, so its list starts empty. The section that points to it is reset at
        // the end of the same round.
        RecordingOpener opener;
        SharedBody *body = showOne(cache, &opener, player, c.tab);
        ASSERT_TRUE(body);
        const QRect item = body->itemRect(0);
        // Off the tile's own button and waveform: the date line under a row, a grid cell's middle.
        const QPoint at = c.tab == "media" ? item.center() : QPoint(item.center().x(), item.bottom() - 6);
        if (c.hold) {
            QTest::mousePress(body, Qt::LeftButton, {}, at);
            // The button is still down here: the chat must open from the hold itself and not wait
            // for the release.
            ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }, 2s)) << "the hold shows it in the chat";
            QTest::mouseRelease(body, Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(body, Qt::LeftButton, {}, at);
        }
        // Gives a wrongly triggered tap the time to open a file, start playing or open the chat a
        // second time before the checks look.
        waitUntil([] { return false; }, 150ms);
        EXPECT_EQ(opener.opened, c.opened);
        EXPECT_TRUE(launcher.opened.isEmpty()) << "no file opened";
        EXPECT_FALSE(player.currentId().has_value()) << "nothing plays";

        // A press that moves away before the half second is no long press (and, let go off the
        // rows, no tap).
        opener.opened.clear();
        // Thirty pixels under the only item, so the release does not land on a row.
        const QPoint away(at.x(), item.bottom() + 30);
        QTest::mousePress(body, Qt::LeftButton, {}, at);
        // Built by hand to say that the left button is held during the move: the fourth argument
        // is the button that changed, none for a move, and the fifth those that are down.
        QMouseEvent drag(QEvent::MouseMove, QPointF(away), body->mapToGlobal(QPointF(away)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(body, &drag);
        // Longer than the half second of a long press, so a hold that the move failed to cancel
        // would have fired by now.
        waitUntil([] { return false; }, 700ms);
        QTest::mouseRelease(body, Qt::LeftButton, {}, away);
        EXPECT_TRUE(opener.opened.isEmpty());
        run(player.stop());
        launcher.opened.clear();
        audioLog.clear();
        section.reset();
    }
}

TEST_F(SharedMediaTest, TheChosenTabsBarGrowsInAsTheOldOneShrinksAndTheRowScrollsSideways)
{
    MotionScope motion;
    // With GIFs counted, all five tabs are shown, which is what makes the row too wide for the
    // section.
    counts = QJsonObject{{"media", 9999}, {"files", 12345}, {"links", 40}, {"voice", 300}, {"gifs", 2}};
    answers.push_back(FakeReply::json(pageOf(30, 3)));
    SharedMedia *s = open();
    s->setGeometry(0, 0, 240, 500); // narrower than its tabs
    ASSERT_TRUE(waitUntil([&] { return s->tabStrip()->shown().size() == 5; }, 5s));
    SharedTabStrip *strip = s->tabStrip();
    // The scrolling checks below mean nothing unless the row is wider than its strip.
    ASSERT_GT(strip->sizeHint().width(), strip->width()) << "the tabs overflow the card";
    EXPECT_EQ(strip->barWidth("media"), SharedTabStrip::kBar);
    EXPECT_EQ(strip->barWidth("files"), 0);

    // A click on the second tab: its bar grows while the first one's shrinks, both over 180 ms.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect("files").center());
    ASSERT_EQ(s->tab(), "files");
    // Read straight after the click, before the event loop has run again, so the animation is
    // still at its first frame.
    EXPECT_EQ(strip->barWidth("files"), 0) << "it grows, not jumps";
    EXPECT_EQ(strip->barWidth("media"), SharedTabStrip::kBar) << "the old bar shrinks from where it was";
    ASSERT_TRUE(waitUntil([&] { return strip->barWidth("files") == SharedTabStrip::kBar; }, 2s));
    // Both bars run over the same time, so the old one is gone when the new one is full.
    EXPECT_EQ(strip->barWidth("media"), 0);

    // The keyboard walks the tabs, and the chosen one is scrolled into view.
    strip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip, Qt::Key_End);
    EXPECT_EQ(s->tab(), "gifs");
    EXPECT_GT(strip->offset(), 0);
    // The tab's rectangle already takes the scroll offset into account, so it can be compared with
    // the strip's width directly.
    EXPECT_LE(strip->tabRect("gifs").right(), strip->width());
    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        host.shot("shared-tabs-scrolled");
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    // GIFs are the last tab and voice the one before it, so a single step left from the end lands
    // there.
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(s->tab(), "voice");
    QTest::keyClick(strip, Qt::Key_Home);
    EXPECT_EQ(s->tab(), "media");
    EXPECT_EQ(strip->offset(), 0);
    EXPECT_GE(strip->tabRect("media").left(), 0);

    // The wheel and a drag scroll the row; a drag picks no tab.
    QWheelEvent wheel(QPointF(20, 20), strip->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    // Two notches of an ordinary vertical wheel, 120 units each, which the strip turns into
    // sideways scrolling.
    QCoreApplication::sendEvent(strip, &wheel);
    const int wheeled = strip->offset();
    EXPECT_GT(wheeled, 0);
    const QPoint from(200, 20);
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, QPointF(from + QPoint(60, 0)), strip->mapToGlobal(QPointF(from + QPoint(60, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip, &drag);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, from + QPoint(60, 0));
    // Dragging to the right brings earlier tabs back, so the offset falls by the 60 pixels moved
    // but not below 0: from 100 it would go to 40, from 40 to 0.
    EXPECT_EQ(strip->offset(), std::max(0, wheeled - 60));
    EXPECT_EQ(s->tab(), "media") << "the drag's release chose nothing";

    // Under reduced motion the bar moves at once.
    motion.fake->on = true;
    // No wait follows: the widths must be final as soon as the tab is picked.
    s->pick("links");
    EXPECT_EQ(strip->barWidth("links"), SharedTabStrip::kBar);
    EXPECT_EQ(strip->barWidth("media"), 0);
}
