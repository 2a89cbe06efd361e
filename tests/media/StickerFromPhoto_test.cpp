// "Create sticker" from a viewed photo against the fake service: only the user's own packs are
// offered, a new pack is made on the way (a blank name makes none), a dismissed emoji dialog
// uploads nothing, the upload is "sticker.png" with the photo's own type, and each failure says
// why. Pictures of the chooser and the emoji dialog, light and dark.
#include "screens/media/StickerFromPhoto.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/TextField.h"

#include "media/ViewerFixture.h"
#include "support/FakeService.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Runs the sticker flow against canned service replies while the test acts as the user. A test
// starts the flow as a pending task, clicks through the pack sheet, the name prompt and the emoji
// dialog as each appears, then runs the task to its end. Only after that does it read the requests
// the service recorded and the notice on screen. Replies are set up per route before a flow
// starts, and a test overrides one to make that step fail.
QJsonObject packJson(qint64 id, const QString &title, bool mine, int stickers)
{
    // Sticker ids come from the pack's: pack 1 with two stickers holds 100 and 101, so packs of
    // fewer than 100 never share one.
    QJsonArray list;
    for (int i = 0; i < stickers; ++i)
        list.append(QJsonObject{{"id", id * 100 + i}, {"set_id", id}, {"emoji", "x"}, {"url", "/s"}});
    return {{"id", id}, {"name", "n"}, {"title", title}, {"mine", mine}, {"stickers", list}};
}

class StickerFromPhoto : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Comes after the address is set, so that what is read after the reset is this test's
        // service.
        ClientInfo::reset();
        ASSERT_TRUE(host.exposed);
        photo = dir.filePath("viewed.png");
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Not a real picture; the upload's type is expected from the media's mime below.
        f.write("png bytes");
        f.close();
        media.id = "m1";
        media.kind = "photo";
        media.mime = "image/png";
        // Two own packs, one of them empty, and a foreign one with stickers, so the choice can be
        // seen to follow "mine" and not the count.
        service.on("GET", "/v1/stickers/sets",
                   FakeReply::json(QJsonArray{packJson(1, "Cats", true, 2), packJson(2, "Theirs", false, 5),
                                              packJson(3, "Dogs", true, 0)}));
        service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "st1"}, {"kind", "sticker"}}));
        service.on("POST", "/v1/stickers/sets/1/stickers", FakeReply::json(packJson(1, "Cats", true, 3)));
        // The new pack gets id 9, which is what leads the flow to the route below.
        service.on("POST", "/v1/stickers/sets", FakeReply::json(packJson(9, "Birds", true, 0)));
        service.on("POST", "/v1/stickers/sets/9/stickers", FakeReply::json(packJson(9, "Birds", true, 1)));
    }
    // The caller has to keep the returned task while it works the dialogs, and run it afterwards
    // to let the flow finish.
    QCoro::Task<> start() { return makeSticker(host.place, api, cache, photo, media); }
    QWidget *sheet() { return host.waitFor<QWidget>("sticker-packs"); }
    void click(QWidget *target)
    {
        // A fatal check leaves only this helper; the test carries on with the failure recorded.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    void choose(const char *row)
    {
        QWidget *packs = sheet();
        ASSERT_NE(packs, nullptr);
        // A row that isn't there comes back null and fails in click.
        click(packs->findChild<QWidget *>(QLatin1String(row)));
    }
    StickerEmojiChoice *emojiDialog() { return host.waitFor<StickerEmojiChoice>(); }
    void pickEmoji(int index)
    {
        StickerEmojiChoice *choice = emojiDialog();
        ASSERT_NE(choice, nullptr);
        // The click goes to the dialog itself, at the middle of the cell's rectangle.
        QTest::mouseClick(choice, Qt::LeftButton, {}, choice->cellRect(index).center());
    }
    // Types into the new-pack dialog and presses its button.
    void namePack(const QString &typed, const QString &button = "Create")
    {
        auto *prompt = host.waitFor<ui::TextPromptContent>("sticker-pack-name");
        ASSERT_NE(prompt, nullptr);
        // Replaces whatever was typed before, so it can follow earlier typing in the same prompt.
        prompt->field()->lineEdit()->setText(typed);
        for (ui::Button *b : prompt->findChildren<ui::Button *>())
            if (b->label() == button)
                click(b);
    }
    // Listing packs and making one share a path, so the method tells them apart.
    QList<FakeRequest> posts(const QString &route) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &r : service.requestsTo(route))
            if (r.method == "POST")
                out.append(r);
        return out;
    }
    // Searches below the sheet, not the sheet itself, whose own name has the same prefix. Names
    // keep the order of the search, so comparing the list checks the order too.
    QStringList rowsOf(QWidget *packs)
    {
        QStringList names;
        for (QWidget *w : packs->findChildren<QWidget *>())
            if (w->objectName().startsWith("sticker-"))
                names << w->objectName();
        return names;
    }

    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }};
    ViewerWindow host;
    // Declared after the api it is built from, so it is also destroyed before it.
    FileCache cache{api};
    QTemporaryDir dir;
    QString photo;
    MediaInfo media;
};

TEST_F(StickerFromPhoto, OwnPacksOnlyThenTheEmojiAddsThePhotoAsASticker)
{
    auto flow = start();
    QWidget *packs = sheet();
    ASSERT_NE(packs, nullptr);
    // Dogs has no stickers and is still offered; the row for a new pack comes last.
    EXPECT_EQ(rowsOf(packs), (QStringList{"sticker-pack-1", "sticker-pack-3", "sticker-new-pack"}))
        << "packs installed from others never appear";
    auto *cats = packs->findChild<ui::ListRow *>("sticker-pack-1");
    ASSERT_NE(cats, nullptr);
    EXPECT_EQ(cats->content().title, "Cats");
    EXPECT_EQ(cats->content().subtitle, "2 stickers");
    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        host.shot("sticker-packs");
    }
    // The theme is shared by the whole process, so it is put back for what follows.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    choose("sticker-pack-1");

    StickerEmojiChoice *choice = emojiDialog();
    ASSERT_NE(choice, nullptr);
    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        host.shot("sticker-emoji");
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    pickEmoji(1);
    // The request lists are complete only once the flow has ended.
    run(std::move(flow));

    const QList<FakeRequest> uploads = service.requestsTo("/v1/media");
    ASSERT_EQ(uploads.size(), 1);
    // The file on disk is viewed.png; the name sent is fixed.
    EXPECT_TRUE(uploads[0].body.contains("filename=\"sticker.png\""));
    EXPECT_TRUE(uploads[0].body.contains("image/png")) << "the photo's own type, whatever the name says";
    EXPECT_TRUE(uploads[0].body.contains("sticker"));
    const QList<FakeRequest> added = service.requestsTo("/v1/stickers/sets/1/stickers");
    ASSERT_EQ(added.size(), 1);
    // The id the upload answered with, so the upload must come before the adding.
    EXPECT_EQ(added[0].json()["media_id"].toString(), "st1");
    // Cell 1 is the heart, sent with its variation selector; the bare U+2764 would not compare
    // equal.
    EXPECT_EQ(added[0].json()["emoji"].toString(), QString::fromUtf8("\u2764\uFE0F"));
    EXPECT_EQ(host.notice(), QString::fromUtf8("Added to «Cats»"));
}

// Three flows share one service and its record of requests, so the counts add up from one flow to
// the next.
TEST_F(StickerFromPhoto, ANewPackIsMadeOnTheWayAndABlankNameMakesNone)
{
    // A blank name ends the flow: no pack, no upload.
    auto blank = start();
    choose("sticker-new-pack");
    namePack("    ");
    run(std::move(blank));
    EXPECT_TRUE(posts("/v1/stickers/sets").isEmpty());

    // A typed name is trimmed and held to 64 characters; dismissing the emoji dialog uploads
    // nothing, and the pack made stays.
    auto dismissed = start();
    choose("sticker-new-pack");
    auto *prompt = host.waitFor<ui::TextPromptContent>("sticker-pack-name");
    ASSERT_NE(prompt, nullptr);
    // Typed key by key, as a user would, so the field's limit applies: 70 go in, 64 stay.
    QTest::keyClicks(prompt->field()->lineEdit(), QString(70, 'a'));
    EXPECT_EQ(prompt->field()->text().size(), 64);
    namePack("  Birds  ");
    // The emoji dialog follows the pack's creation, so by now the request below has been made.
    ASSERT_NE(emojiDialog(), nullptr);
    ASSERT_EQ(posts("/v1/stickers/sets").size(), 1);
    EXPECT_EQ(posts("/v1/stickers/sets")[0].json()["title"].toString(), "Birds");
    // Closes the emoji dialog without a choice.
    host.navigator->pop();
    run(std::move(dismissed));
    EXPECT_TRUE(service.requestsTo("/v1/media").isEmpty());

    // With an emoji the sticker goes into the new pack.
    auto made = start();
    choose("sticker-new-pack");
    namePack("Birds");
    pickEmoji(0);
    run(std::move(made));
    // One, because the dismissed flow made its pack but never got as far as a sticker.
    EXPECT_EQ(service.requestsTo("/v1/stickers/sets/9/stickers").size(), 1);
    EXPECT_EQ(host.notice(), QString::fromUtf8("Added to «Birds»"));
}

// Each row spoils one reply, takes the path that reaches it and names the notice expected. Words
// from the service are shown as they are; without them the error code goes in brackets, as in
// "(bad)".
TEST_F(StickerFromPhoto, EachFailureSaysWhy)
{
    struct Case {
        const char *what;
        std::function<void(FakeService &)> arrange;
        // Whether to go by way of a new pack; a refusal to make one can't be met otherwise.
        bool newPack;
        QString text;
    };
    const QList<Case> cases{
        {"packs refused", [](FakeService &s) { s.on("GET", "/v1/stickers/sets", FakeReply::error(500, "down")); }, false,
         "Couldn't load your sticker packs. Check your connection."},
        {"pack refused with words",
         [](FakeService &s) {
             s.on("POST", "/v1/stickers/sets", FakeReply::error(400, "too_many", QStringLiteral("You have 100 packs")));
         },
         true, "You have 100 packs"},
        {"pack refused bare", [](FakeService &s) { s.on("POST", "/v1/stickers/sets", FakeReply::error(400, "bad")); },
         true, "Couldn't make the pack (bad)"},
        {"sticker refused bare",
         [](FakeService &s) { s.on("POST", "/v1/stickers/sets/1/stickers", FakeReply::error(409, "full")); }, false,
         "Couldn't make the sticker (full)"},
        {"sticker unanswered",
         [](FakeService &s) {
             FakeReply dropped;
             // The connection goes before any answer, so there is no code to quote and the notice
             // speaks of the connection.
             dropped.dropBeforeHead = true;
             s.on("POST", "/v1/stickers/sets/1/stickers", dropped);
         },
         false, "Couldn't make the sticker. Check your connection."},
        {"upload refused with words",
         [](FakeService &s) { s.on("POST", "/v1/media", FakeReply::error(413, "big", QStringLiteral("Too big"))); },
         false, "Too big"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the standard replies back, so one row's failure doesn't carry into the next.
        SetUp();
        c.arrange(service);
        auto flow = start();
        // With no packs loaded there is no sheet to click, so the flow runs straight to its
        // notice. The row is known by how its text begins; rewording that notice means changing
        // this too.
        if (c.text.startsWith("Couldn't load your")) {
            run(std::move(flow));
            EXPECT_EQ(host.notice(), c.text);
            continue;
        }
        if (c.newPack) {
            // The refusal ends the flow before the emoji dialog, so no emoji is picked here.
            choose("sticker-new-pack");
            namePack("Birds");
        } else {
            choose("sticker-pack-1");
            pickEmoji(0);
        }
        run(std::move(flow));
        EXPECT_EQ(host.notice(), c.text);
        // Lets the closing dialog finish its transition before the next row opens its own.
        waitUntil([&] { return !host.navigator->isTransitioning(); }, 2s);
    }

    // No file to make it from: nothing is asked of the service.
    cache.file.reset();
    // Earlier rows have already asked for packs, so the count is compared with itself and not with
    // zero.
    const qsizetype asked = service.requestsTo("/v1/stickers/sets").size();
    run(makeSticker(host.place, api, cache, std::nullopt, media));
    EXPECT_EQ(host.notice(), "Couldn't load it. Check your connection.");
    EXPECT_EQ(service.requestsTo("/v1/stickers/sets").size(), asked);
}

} // namespace
