// The demo service's sticker packs: a pack read by id, someone else's pack removed and added
// again, the user's own pack losing a sticker and then deleted, and refusals for the rest.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

QStringList titles(const QList<StickerSetInfo> &sets)
{
    QStringList out;
    for (const StickerSetInfo &set : sets)
        out << set.title;
    return out;
}

} // namespace

TEST(DemoStickers, PacksAreReadAddedRemovedAndDeleted)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.2")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    EXPECT_EQ(titles(run(api.stickerSets())), QStringList({"Faces", "Hearts", "Office cats", "My pack"}));
    const StickerSetInfo cats = run(api.stickerSet("3"));
    EXPECT_FALSE(cats.mine || cats.builtin);
    EXPECT_TRUE(cats.installed);
    EXPECT_EQ(cats.stickers.size(), 4);

    // Removed: out of the list, still readable by id, then added back at the end.
    run(api.installStickerSet(3, false));
    EXPECT_EQ(titles(run(api.stickerSets())), QStringList({"Faces", "Hearts", "My pack"}));
    EXPECT_FALSE(run(api.stickerSet("3")).installed);
    run(api.installStickerSet(3, true));
    EXPECT_EQ(titles(run(api.stickerSets())), QStringList({"Faces", "Hearts", "My pack", "Office cats"}));

    // The user's own pack loses a sticker, then goes.
    const StickerSetInfo mine = run(api.stickerSet("4"));
    ASSERT_TRUE(mine.mine);
    ASSERT_EQ(mine.stickers.size(), 2);
    run(api.removeSticker(4, mine.stickers[0].id));
    EXPECT_EQ(run(api.stickerSet("4")).stickers.size(), 1);
    run(api.deleteStickerSet(4));
    EXPECT_EQ(titles(run(api.stickerSets())), QStringList({"Faces", "Hearts", "Office cats"}));

    // Refused: an unknown pack, a built-in one's installation, deleting someone else's pack.
    EXPECT_THROW(run(api.stickerSet("99")), ApiException);
    EXPECT_THROW(run(api.installStickerSet(1, false)), ApiException);
    EXPECT_THROW(run(api.deleteStickerSet(3)), ApiException);
    EXPECT_THROW(run(api.stickerSet("4")), ApiException);
}
