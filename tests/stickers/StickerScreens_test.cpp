// The sticker packs screens against the fake service: the list's header, rows and footer (and
// an empty list), creating a pack, adding and removing someone else's pack, a built-in pack, an
// own pack taking pictures (the first 20, one emoji or "🙂", a failure stopping the rest), losing
// a sticker and being deleted, the busy lock, the outbox left empty after every path, and the
// screens in light and dark (sticker-shots/ in the tests' build folder).

#include "api/ApiClient.h"
#include "media/MediaTools.h"
#include "platform/DesktopAuth.h"
#include "screens/stickers/StickerSetScreen.h"
#include "screens/stickers/StickersScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/TopNotice.h"

#include "support/FakeFilePicker.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// The picture's address starts with "/v1/media/st", and routes() drops requests by that same
// prefix. Change both together, or picture fetches turn up in the lists of requests the tests
// compare.
QJsonObject sticker(qint64 id, qint64 setId, const QString &emoji = QStringLiteral("😀"))
{
    return {{"id", id}, {"set_id", setId}, {"emoji", emoji}, {"url", QStringLiteral("/v1/media/st%1").arg(id)}};
}

// Sticker ids come from the pack's id: pack 7 with two stickers holds 700 and 701. The flags go in
// last, so they can add a field or replace one set here.
QJsonObject pack(qint64 id, const QString &title, int stickers, QJsonObject flags = {})
{
    QJsonArray list;
    for (int i = 0; i < stickers; ++i)
        list.append(sticker(id * 100 + i, id));
    QJsonObject out{{"id", id}, {"name", QStringLiteral("p%1").arg(id)}, {"title", title}, {"stickers", list}};
    for (auto it = flags.begin(); it != flags.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Members are destroyed in reverse order of declaration, so the window goes before the service
// tree, and the tree before the folder and the fake service it was set up with. Keep that order
// when adding members.
class Packs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The variable belongs to the whole process, so its value is kept here for TearDown to put
        // back.
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", folder.path().toUtf8());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // The tree is built after the folder and the service's address are in the environment, so
        // whatever reads them from here on finds this test's values.
        tree = std::make_unique<TestTree>(folder.path(), [](const QString &slot) -> Auth & { return DesktopAuth::forSlot(slot); });
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        window.resize(480, 760);
        navigator = new ui::Navigator;
        notices = new widgets::TopNoticeMessenger(navigator, &window);
        notices->setGeometry(window.rect());
        // A plain page lies at the bottom, so a test can pop its own screen and still have a page
        // under it.
        navigator->push(new QWidget);
        window.show();
        // The reply is built from the list member when a request arrives, not now. A test changes
        // what the service holds by assigning to list, with no need to register the route again.
        service.on("GET", "/v1/stickers/sets", [this](const FakeRequest &) { return FakeReply::json(list); });
    }
    void TearDown() override
    {
        window.hide();
        // The token is cleared while QUILLMAR_HOME still names the test's folder; the old value
        // comes back only afterwards.
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
        qputenv("QUILLMAR_HOME", previousHome);
    }
    Services &services() { return *tree->services; }
    template<typename Screen>
    Screen *push(Screen *screen)
    {
        // Waits up to three seconds for the transition to end, so that clicks and visibility
        // checks do not meet a page still moving. It does not set lastPage: a test that pushes a
        // screen and then calls answer() has to do that itself.
        navigator->push(screen);
        waitUntil([&] { return !navigator->isTransitioning(); }, 3s);
        return screen;
    }
    ui::Route *top() const { return navigator->topRoute(); }
    // Answers the dialog or menu on top with `value` (none: dismissed).
    void answer(std::optional<QVariant> value)
    {
        // A dialog counts as open once the top page is something other than lastPage. So lastPage
        // must already be the screen that asks; were it still null, that screen itself would be
        // taken for the dialog and popped.
        ASSERT_TRUE(waitUntil([&] { return top() && top()->page() != lastPage; }, 3s));
        top()->pop(std::move(value));
        QCoreApplication::processEvents();
    }
    // Calling this again for the same pack replaces its record, which is how the tests change what
    // the next load of the pack returns.
    void servePack(const QJsonObject &record)
    {
        const QString route = QStringLiteral("/v1/stickers/sets/%1").arg(record.value("id").toInteger());
        service.on("GET", route, FakeReply::json(record));
    }
    StickerSetScreen *openPack(const QJsonObject &record)
    {
        // The record has to be served before the screen is pushed, since the wait below ends only
        // when the pack has loaded. A pack that is meant to fail can't be opened through this
        // helper.
        servePack(record);
        auto *screen = push(new StickerSetScreen(services(), QString::number(record.value("id").toInteger())));
        EXPECT_TRUE(waitUntil([&] { return screen->pack().has_value(); }));
        lastPage = screen;
        return screen;
    }
    QStringList routes() const
    {
        // Method and path of each request since the test began, in order, such as "GET
        // /v1/stickers/sets". Sticker pictures are left out, so that a screen drawing its tiles
        // does not disturb the comparisons.
        QStringList out;
        for (const FakeRequest &request : service.requests())
            if (!request.route().startsWith(QLatin1String("/v1/media/st")))
                out << QString::fromLatin1(request.method) + " " + request.route();
        return out;
    }
    // The names of the files waiting in the outbox; an empty list means that each copy made for an
    // upload has been removed.
    QStringList outbox() const { return QDir(outboxDir()).entryList(QDir::Files); }
    // Pictures on disk for the picker to hand over.
    QStringList pictures(int count)
    {
        // These are real 8 by 8 PNG files. The names start at picked-0.png on each call, so a
        // later call writes over the files of an earlier one in the same test.
        QStringList out;
        for (int i = 0; i < count; ++i) {
            const QString path = folder.filePath(QStringLiteral("picked-%1.png").arg(i));
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            image.save(path);
            out << path;
        }
        return out;
    }
    void shoot(QWidget *what, const QString &name)
    {
        const QString shots = QDir::current().filePath("sticker-shots");
        QDir().mkpath(shots);
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            // The pause lets the screen settle in the new brightness before it is grabbed.
            QTest::qWait(400);
            EXPECT_TRUE(what->grab().save(shots + "/" + name + (brightness == Brightness::Dark ? "-dark" : "-light") + ".png"));
        }
        // The theme is one instance shared by the whole process, so it goes back to light for the
        // steps and tests that follow.
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    }
    QString notice() const { return notices->currentText(); }

    FakeService service;
    QTemporaryDir folder;
    QByteArray previousHome;
    std::unique_ptr<TestTree> tree;
    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *notices = nullptr;
    // The page answer() treats as not being a dialog. openPack() sets it; other tests set it by
    // hand after push().
    QWidget *lastPage = nullptr;
    // What the service returns for the list of packs, read anew at each request.
    QJsonArray list;
};

// One string for each row, with its texts joined by " | ", so a whole card can be compared at
// once: a title and its detail line read "Cats | 1 stickers".
QStringList rowTexts(const widgets::SectionCard &card)
{
    QStringList out;
    for (QWidget *row : card.rows()) {
        QStringList parts;
        for (ui::Text *text : row->findChildren<ui::Text *>())
            parts << text->text();
        out << parts.join(" | ");
    }
    return out;
}

TEST_F(Packs, TheListShowsItsHeaderRowsAndFooterAndFollowsTheStore)
{
    // Nothing held yet: the indicator alone, and it stays when the first load fails.
    service.on("GET", "/v1/stickers/sets", FakeReply::error(500, "boom"));
    auto *screen = push(new StickersScreen(services()));
    ASSERT_TRUE(service.waitForRequests(1));
    // There is no change to wait for when a load fails quietly, so the test gives the reply a
    // moment to arrive and then checks that nothing moved.
    QTest::qWait(100);
    EXPECT_TRUE(screen->progress()->isVisibleTo(screen));
    EXPECT_FALSE(screen->card());
    navigator->pop();

    // An empty list: no header, the "New pack" row and the footer.
    service.on("GET", "/v1/stickers/sets", [this](const FakeRequest &) { return FakeReply::json(list); });
    // The failing reply above took the place of the one from SetUp, so the reply that reads list
    // had to be registered again before this screen opens.
    screen = push(new StickersScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return screen->card() != nullptr; }));
    EXPECT_FALSE(screen->progress()->isVisibleTo(screen));
    EXPECT_EQ(screen->card()->titleText(), nullptr);
    EXPECT_EQ(rowTexts(*screen->card()), QStringList({"New pack"}));
    ASSERT_TRUE(screen->card()->footerText());
    EXPECT_EQ(screen->card()->footerText()->text(), StickersScreen::kFooter);
    navigator->pop();

    list = {pack(1, "Cats", 1), pack(2, "Basics", 3, {{"builtin", true}}), pack(3, "Mine", 0, {{"mine", true}})};
    screen = push(new StickersScreen(services()));
    // Three packs and the "New pack" row make four; the header counts the packs alone and so says
    // three.
    ASSERT_TRUE(waitUntil([&] { return screen->card() && screen->card()->rows().size() == 4; }));
    ASSERT_TRUE(screen->card()->titleText());
    EXPECT_EQ(screen->card()->titleText()->text(), "3 packs");
    EXPECT_EQ(rowTexts(*screen->card()), QStringList({"Cats | 1 stickers", "Basics | 3 stickers  ·  built in",
                                                      "Mine | 0 stickers  ·  yours", "New pack"}));
    shoot(navigator, "packs");

    // The header's counting, and the list following the store's packs alone.
    EXPECT_EQ(StickersScreen::headerFor(1), "1 pack");
    EXPECT_EQ(StickersScreen::headerFor(2), "2 packs");
    list = {pack(1, "Cats", 2)};
    // The store is reloaded directly and the screen is not touched, so the drop to two rows, one
    // pack and "New pack", can only come from the screen following the store.
    run(services().store().loadStickerSets(true));
    ASSERT_TRUE(waitUntil([&] { return screen->card()->rows().size() == 2; }));
    EXPECT_EQ(rowTexts(*screen->card()).first(), "Cats | 2 stickers");
}

TEST_F(Packs, CreatingAPackOpensItAndAFailureSaysWhy)
{
    auto *screen = push(new StickersScreen(services()));
    ASSERT_TRUE(waitUntil([&] { return screen->card() != nullptr; }));
    // push() leaves lastPage alone, and answer() needs it to tell the name dialog from this
    // screen.
    lastPage = screen;

    // A blank name does nothing.
    QTest::mouseClick(screen->newButton(), Qt::LeftButton);
    answer(QString("   "));
    // Time for a wrongly sent request to show up, since there is no event that marks a request not
    // being made.
    QTest::qWait(100);
    EXPECT_FALSE(routes().contains("POST /v1/stickers/sets"));

    // An error that brings its own text is shown in those words; one with only a code has the code
    // put in brackets after a general sentence.
    const struct {
        const char *name;
        FakeReply reply;
        QString notice;
    } failures[] = {
        {"the service's words", FakeReply::error(400, "bad_title", QString("That name is taken")), "That name is taken"},
        {"no words: the code", FakeReply::error(500, "boom"), "Couldn't create (boom)"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        service.once("POST", "/v1/stickers/sets", f.reply);
        // create() waits for the name dialog, so it has to run detached; running it to its end
        // here would block before answer() could close the dialog.
        startDetached(screen->create(), "test");
        answer(QString("Cats"));
        EXPECT_TRUE(waitUntil([&] { return notice() == f.notice; }, 3s)) << notice().toStdString();
        EXPECT_EQ(top()->page(), screen);
    }

    const QJsonObject made = pack(9, "Cats", 0, {{"mine", true}});
    service.on("POST", "/v1/stickers/sets", FakeReply::json(made));
    // The new pack is served by its id before it is created, because success opens its screen at
    // once and that screen loads pack 9.
    servePack(made);
    startDetached(screen->create(), "test");
    answer(QString("  Cats  "));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StickerSetScreen *>(top()->page()) != nullptr; }));
    QByteArray posted;
    // Reading the list and creating a pack share one path, so the method tells them apart. The
    // failed attempts above posted too; the loop keeps the last body, the one from the attempt
    // that worked, where "  Cats  " must have become "Cats".
    for (const FakeRequest &request : service.requestsTo("/v1/stickers/sets"))
        if (request.method == "POST")
            posted = request.body;
    EXPECT_EQ(QJsonDocument::fromJson(posted).object().value("title"), "Cats");
    auto *opened = static_cast<StickerSetScreen *>(top()->page());
    EXPECT_EQ(opened->setId(), "9");
    // Coming back asks for the packs again.
    const int before = service.requestsTo("/v1/stickers/sets").size();
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return service.requestsTo("/v1/stickers/sets").size() > before; }));
}

TEST_F(Packs, SomeoneElsesPackIsAddedAndRemovedAndABuiltInOneOffersNothing)
{
    // A record without "installed" counts as added.
    QJsonObject foreign = pack(4, "Dogs", 3);
    StickerSetScreen *screen = openPack(foreign);
    ASSERT_TRUE(screen->installButton());
    EXPECT_EQ(screen->installButton()->label(), "Remove pack");
    EXPECT_FALSE(screen->addTile());
    EXPECT_FALSE(screen->menuButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->bar().title(), "Dogs");

    service.on("DELETE", "/v1/stickers/sets/4/installed", FakeReply::json(QJsonObject{}));
    foreign.insert("installed", false);
    // The changed record is in place before the click, because the screen loads the pack again
    // after removing it and takes the button's new label from that reply.
    servePack(foreign);
    QTest::mouseClick(screen->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->installButton() && screen->installButton()->label() == "Add 3 stickers"; }));
    EXPECT_FALSE(screen->busy());
    QStringList asked = routes();
    // How often the pack itself is read is not the point here, so those requests are dropped. What
    // is left must be the removal followed by a refresh of the list, in that order.
    asked.removeAll("GET /v1/stickers/sets/4");
    EXPECT_EQ(asked, QStringList({"DELETE /v1/stickers/sets/4/installed", "GET /v1/stickers/sets"}));

    service.on("PUT", "/v1/stickers/sets/4/installed", FakeReply::json(QJsonObject{}));
    foreign.insert("installed", true);
    servePack(foreign);
    QTest::mouseClick(screen->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->installButton()->label() == "Remove pack"; }));
    EXPECT_TRUE(routes().contains("PUT /v1/stickers/sets/4/installed"));

    // A failure: the detail, else "Something went wrong (code)"; the button rests while it runs.
    FakeReply slow = FakeReply::error(500, "boom");
    // The delay holds the reply back long enough to look at the screen while the request is still
    // running.
    slow.headDelay = 400ms;
    service.on("DELETE", "/v1/stickers/sets/4/installed", slow);
    QTest::mouseClick(screen->installButton(), Qt::LeftButton);
    // Checked straight after the click with no wait: the lock must be set within the click itself,
    // or a second click could start the same work again.
    ASSERT_TRUE(screen->busy());
    EXPECT_TRUE(screen->busyBar());
    EXPECT_FALSE(screen->installButton()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return notice() == "Something went wrong (boom)"; }, 3s));
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->installButton()->isEnabled());

    // Built in: neither the button nor the add tile, and the sticker menu does nothing.
    StickerSetScreen *builtin = openPack(pack(5, "Basics", 2, {{"builtin", true}}));
    EXPECT_FALSE(builtin->installButton());
    EXPECT_FALSE(builtin->addTile());
    EXPECT_EQ(builtin->stickerTiles().size(), 2);
    // Pack 5 holds stickers 500 and 501, so this names a sticker that exists. The call has to
    // finish without an answer from anyone and leave the page on top.
    run(builtin->stickerMenu(500));
    EXPECT_EQ(top()->page(), builtin);

    // A pack that does not load says why in place of the grid.
    service.on("GET", "/v1/stickers/sets/6", FakeReply::error(404, "not_found"));
    // Pushed directly, because openPack() would wait for a pack that never arrives.
    auto *missing = push(new StickerSetScreen(services(), "6"));
    ASSERT_TRUE(waitUntil([&] { return missing->error().has_value(); }));
    EXPECT_EQ(*missing->error(), "Couldn't load this pack (not_found)");
    ASSERT_TRUE(missing->messageText());
    EXPECT_EQ(missing->messageText()->text(), "Couldn't load this pack (not_found)");
    // With no record there is no name to show, so the bar keeps its general title.
    EXPECT_EQ(missing->bar().title(), "Sticker pack");
}

TEST_F(Packs, AnOwnPackTakesTheFirstTwentyPicturesWithOneEmoji)
{
    FakeFilePicker picker;
    QJsonObject mine = pack(7, "Mine", 1, {{"mine", true}});
    StickerSetScreen *screen = openPack(mine);
    ASSERT_TRUE(screen->addTile());
    EXPECT_FALSE(screen->installButton());
    ASSERT_TRUE(screen->messageText());
    EXPECT_EQ(screen->messageText()->text(), StickerSetScreen::kHint);
    EXPECT_TRUE(screen->menuButton()->isVisibleTo(screen));
    shoot(navigator, "own-pack");

    int uploads = 0;
    // The media ids are numbered in the order of the uploads, so the id of the first and the last
    // sticker show both the order and where it stopped.
    service.on("POST", "/v1/media", [&](const FakeRequest &) {
        ++uploads;
        return FakeReply::json(QJsonObject{{"id", QStringLiteral("m%1").arg(uploads)}, {"kind", "sticker"}});
    });
    QList<QJsonObject> added;
    // Each post answers with the whole pack, one sticker larger than before, as ids 801, 802 and
    // so on. Starting from one sticker, twenty posts lead to the 21 tiles expected below.
    service.on("POST", "/v1/stickers/sets/7/stickers", [&](const FakeRequest &request) {
        added << QJsonDocument::fromJson(request.body).object();
        QJsonArray stickers = mine.value("stickers").toArray();
        stickers.append(sticker(800 + added.size(), 7));
        mine.insert("stickers", stickers);
        return FakeReply::json(mine);
    });

    // 25 picked: 20 go up; the question dismissed gives "🙂".
    picker.answer(pictures(25));
    QTest::mouseClick(screen->addTile(), Qt::LeftButton);
    answer(std::nullopt);
    // Both conditions are needed: the screen is also not busy just before the uploads begin, so
    // that alone could end the wait too early.
    ASSERT_TRUE(waitUntil([&] { return !screen->busy() && added.size() == 20; }, 15s));
    EXPECT_EQ(uploads, 20);
    EXPECT_EQ(added.first().value("emoji").toString(), "🙂");
    EXPECT_EQ(added.first().value("media_id").toString(), "m1");
    EXPECT_EQ(added.last().value("media_id").toString(), "m20");
    EXPECT_EQ(screen->stickerTiles().size(), 21);
    EXPECT_EQ(outbox(), QStringList());

    // A chosen emoji for all; a failing upload stops the rest, and their copies go too.
    added.clear();
    int calls = 0;
    service.on("POST", "/v1/media", [&](const FakeRequest &) {
        ++calls;
        // The first of four pictures is uploaded and added, the second is refused, and the last
        // two are never sent. That gives two uploads and one added sticker.
        if (calls == 2)
            return FakeReply::error(413, "too_big", QString("That picture is too big"));
        return FakeReply::json(QJsonObject{{"id", QStringLiteral("n%1").arg(calls)}, {"kind", "sticker"}});
    });
    picker.answer(pictures(4));
    QTest::mouseClick(screen->addTile(), Qt::LeftButton);
    answer(QString("🔥"));
    ASSERT_TRUE(waitUntil([&] { return notice() == "That picture is too big"; }, 5s)) << notice().toStdString();
    // The notice may appear before the lock is lifted and the copies are cleared away, so the end
    // of the work is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().value("emoji").toString(), "🔥");
    EXPECT_EQ(outbox(), QStringList());

    // The screen closed while the question is open: nothing goes up, nothing stays behind.
    picker.answer(pictures(2));
    QTest::mouseClick(screen->addTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top()->page() != screen; }, 3s));
    // The copies are made before the emoji question is answered, so at this moment there is
    // something left to clean up. Without this check the empty outbox below would prove nothing.
    ASSERT_FALSE(outbox().isEmpty());
    delete screen; // the page goes while its question is still up
    answer(QString("👍"));
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 3s));
    // The count still stands at two from the batch before, so neither of the new pictures was
    // uploaded.
    EXPECT_EQ(calls, 2);
}

TEST_F(Packs, LeavingWhileStickersGoUpLetsThemFinishAndCleansEveryCopy)
{
    FakeFilePicker picker;
    QJsonObject mine = pack(7, "Mine", 0, {{"mine", true}});
    StickerSetScreen *screen = openPack(mine);
    FakeReply slow = FakeReply::json(QJsonObject{{"id", "m1"}, {"kind", "sticker"}});
    // Each upload takes at least 300 ms, so with three pictures the work is still going on when
    // the page is left.
    slow.headDelay = 300ms;
    service.on("POST", "/v1/media", slow);
    // The same unchanged pack comes back each time, which is enough here: the test counts requests
    // and not tiles.
    service.on("POST", "/v1/stickers/sets/7/stickers", FakeReply::json(mine));
    picker.answer(pictures(3));
    QTest::mouseClick(screen->addTile(), Qt::LeftButton);
    answer(QString("👍"));
    // Leaving before the work has begun would test another path, so the lock has to be seen first.
    ASSERT_TRUE(waitUntil([&] { return screen->busy(); }));
    EXPECT_FALSE(screen->addTile()->isEnabled());
    navigator->pop();
    // The page has been popped, yet all three stickers must still reach the pack.
    EXPECT_TRUE(waitUntil([&] { return service.requestsTo("/v1/stickers/sets/7/stickers").size() == 3; }, 10s));
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 3s));
}

TEST_F(Packs, AnOwnStickerIsRemovedAndThePackDeleted)
{
    QJsonObject mine = pack(7, "Mine", 2, {{"mine", true}});
    StickerSetScreen *screen = openPack(mine);
    list = {mine};

    // A right click asks; Cancel keeps it, Remove removes it and shows the pack again.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), screen->stickerTiles()[1]->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(screen->stickerTiles()[1], &menu);
    answer(false);
    QTest::qWait(50);
    EXPECT_FALSE(routes().contains("DELETE /v1/stickers/sets/7/stickers/701"));
    service.on("DELETE", "/v1/stickers/sets/7/stickers/701", FakeReply::json(QJsonObject{}));
    QJsonObject fewer = pack(7, "Mine", 1, {{"mine", true}});
    // Replaced before the second click, since the screen reloads the pack after a removal and must
    // then find one sticker.
    servePack(fewer);
    QApplication::sendEvent(screen->stickerTiles()[1], &menu);
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return screen->stickerTiles().size() == 1; }));
    EXPECT_TRUE(routes().contains("DELETE /v1/stickers/sets/7/stickers/701"));

    // "Delete pack" from the menu, asked first; a failure keeps the page.
    service.once("DELETE", "/v1/stickers/sets/7", FakeReply::error(500, "boom", QString("Not now")));
    QTest::mouseClick(screen->menuButton(), Qt::LeftButton);
    // Two answers in a row: the first picks the entry from the menu, the second agrees to the
    // question that follows it.
    answer(QString("delete"));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Not now"; }, 3s));
    EXPECT_EQ(top()->page(), screen);

    service.on("DELETE", "/v1/stickers/sets/7", FakeReply::json(QJsonObject{}));
    // Emptied before the pack is deleted, so that the refresh afterwards brings the store an empty
    // list.
    list = {};
    // A successful deletion closes the page, which may destroy it. The guarded pointer turns null
    // then, and the wait accepts either that or a page that no longer has a route.
    QPointer<StickerSetScreen> watched(screen);
    QTest::mouseClick(screen->menuButton(), Qt::LeftButton);
    answer(QString("delete"));
    answer(true);
    EXPECT_TRUE(waitUntil([&] { return !watched || !navigator->routeOf(watched); }, 3s));
    // The store must hold a loaded list that is empty; one not loaded yet does not count.
    EXPECT_TRUE(waitUntil([&] { return services().store().stickerSets() && services().store().stickerSets()->isEmpty(); }));
}

} // namespace
