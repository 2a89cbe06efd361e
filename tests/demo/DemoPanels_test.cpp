// The demo service's answers for the composer's panel: saved and service GIFs, a search with
// previews of its own, import and removal, and the sticker sets with their pictures.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

TEST(DemoPanels, GifsSearchImportRemovalAndStickerSets)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.2")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    QTemporaryDir folder;

    const GifLists lists = run(api.gifs());
    ASSERT_EQ(lists.saved.size(), 2);
    ASSERT_EQ(lists.system.size(), 3);

    const GifSearchResults trending = run(api.gifSearch(QString()));
    EXPECT_TRUE(trending.enabled);
    EXPECT_EQ(trending.results.size(), 6);
    const GifSearchResults cats = run(api.gifSearch(QStringLiteral("Cat")));
    ASSERT_EQ(cats.results.size(), 1);
    // The preview is the demo's own picture.
    run(api.download(cats.results[0].previewUrl, folder.filePath("p.jpg"), {}, {}, true, 1 << 20));
    EXPECT_FALSE(QImage(folder.filePath("p.jpg")).isNull());

    const MediaInfo imported = run(api.gifImport(cats.results[0].url));
    EXPECT_TRUE(imported.animated);
    EXPECT_THROW(run(api.gifImport(QStringLiteral("https://elsewhere.example/x.gif"))), ApiException);

    run(api.removeGif(lists.saved[0].id));
    EXPECT_EQ(run(api.gifs()).saved.size(), 1);

    const QList<StickerSetInfo> sets = run(api.stickerSets());
    ASSERT_EQ(sets.size(), 4); // the two built-in sets, then someone else's pack and the user's own
    EXPECT_FALSE(sets[0].mine);
    EXPECT_TRUE(sets[3].mine);
    ASSERT_FALSE(sets[0].stickers.isEmpty());
    run(api.download(demo.baseUrl + sets[0].stickers[0].url, folder.filePath("s.webp"), {}, {}, true, 1 << 20));
    EXPECT_FALSE(QImage(folder.filePath("s.webp")).isNull());

    // A new pack of the user's takes a sticker made of an uploaded photo; a built-in one does not.
    const StickerSetInfo made = run(api.createStickerSet(QStringLiteral("Trip")));
    EXPECT_TRUE(made.mine);
    EXPECT_EQ(made.title, "Trip");
    const MediaInfo upload = run(api.uploadMedia(QStringLiteral("sticker"), folder.filePath("p.jpg"),
                                                 QStringLiteral("sticker.png"), QStringLiteral("image/jpeg")));
    const StickerSetInfo grown = run(api.addSticker(made.id, upload.id, QStringLiteral("🔥")));
    ASSERT_EQ(grown.stickers.size(), 1);
    EXPECT_EQ(grown.stickers[0].emoji, QStringLiteral("🔥"));
    EXPECT_THROW(run(api.addSticker(sets[0].id, upload.id, QStringLiteral("🔥"))), ApiException);
    EXPECT_EQ(run(api.stickerSets()).size(), 5) << "the new pack joins the four";
}
