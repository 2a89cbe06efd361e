// Pictures of the panel's three tabs in the light and the dark theme, for a person to look at
// (panel-shots/ in the tests' build folder).
#include "PanelFixture.h"

#include "media/PhotoLoader.h"
#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/EmojiPanel.h"
#include "screens/emoji/GifPanel.h"
#include "screens/emoji/StickerPanel.h"
#include "support/Pictures.h"
#include "theme/Theme.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::emoji;
using namespace quillmar::test;

// Runs the emoji panel over fake replies and saves one PNG for each tab in each theme. The replies
// are registered before a panel exists, so that every tab finds its answer when it asks. Each pass
// of the theme loop then builds a new panel, takes it through tabs 0, 1 and 2, and grabs it once
// the tab reports that its content is there. The checks cover loading and saving the files; no
// pixels are compared.
TEST_F(PanelFixture, PicturesOfTheThreeTabs)
{
    EmojiData::resetForTests(); // the real emoji list
    recents({QString::fromUtf8("😂"), QString::fromUtf8("❤️"), QString::fromUtf8("👍")});
    QJsonArray saved, system, results, stickers;
    const QList<QColor> colours{QColor(0x3B, 0x82, 0xF6), QColor(0xF5, 0x9E, 0x0B), QColor(0x10, 0xB9, 0x81),
                                QColor(0xEF, 0x44, 0x44), QColor(0x8B, 0x5C, 0xF6), QColor(0xEC, 0x48, 0x99)};
    // One id feeds several lists: "g0" is a saved GIF, a search result and a sticker, all drawn
    // from the same blue picture. g0 and g1 go to the saved list, g2 to g5 to the system one.
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("g%1").arg(i);
        service.on("GET", "/v1/media/" + id, FakeReply::raw(200, solid(colours[i], 160, 120), "image/png"));
        (i < 2 ? saved : system).append(QJsonObject{{"id", id}, {"kind", "video"}, {"animated", true}});
        results.append(QJsonObject{{"id", id}, {"preview_url", service.baseUrl() + "/v1/media/" + id},
                                   {"url", "https://gifs.example/" + id}});
        stickers.append(QJsonObject{{"id", i}, {"set_id", 1}, {"emoji", "😺"}, {"url", "/v1/media/" + id}});
    }
    service.on("GET", "/v1/gifs", FakeReply::json(QJsonObject{{"saved", saved}, {"system", system}}));
    service.on("GET", "/v1/gifs/search", FakeReply::json(QJsonObject{{"enabled", true}, {"results", results}}));
    service.on("GET", "/v1/stickers/sets",
               FakeReply::json(QJsonArray{QJsonObject{{"id", 1}, {"name", "c"}, {"title", "Colours"}, {"stickers", stickers}},
                                          QJsonObject{{"id", 2}, {"name", "e"}, {"title", "Empty"}, {"stickers", QJsonArray{}}}}));
    PhotoLoader photos(api, home.filePath("photos"));

    // Taken from the working directory, so the place of the pictures follows from where the test
    // is run.
    const QString folder = QDir::current().filePath("panel-shots");
    QDir().mkpath(folder);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Set before the panel is built, so that the panel starts out in this theme.
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString shade = brightness == Brightness::Light ? "light" : "dark";
        EmojiPanel panel(api, store, &photos, {});
        panel.resize(400, EmojiPanel::kHeight);
        panel.show();
        ASSERT_TRUE(waitUntil([&] { return !panel.grid().loading(); }));
        panel.setFocus(); // as under a composer: the search field is not in use
        // The wait above covers the list's data only; this pause leaves time for the painting that
        // follows.
        QTest::qWait(300);
        EXPECT_TRUE(panel.grab().save(folder + "/emoji-" + shade + ".png"));
        panel.go(1);
        auto *gifs = static_cast<GifPanel *>(panel.content(1));
        ASSERT_TRUE(waitUntil([&] { return gifs->saved() && !gifs->loading(); }));
        QTest::qWait(400);
        EXPECT_TRUE(panel.grab().save(folder + "/gifs-" + shade + ".png"));
        panel.go(2);
        auto *sets = static_cast<StickerPanel *>(panel.content(2));
        ASSERT_TRUE(waitUntil([&] { return sets->state() == StickerPanel::State::Sets; }));
        QTest::qWait(400);
        EXPECT_TRUE(panel.grab().save(folder + "/stickers-" + shade + ".png"));
    }
    // The theme is one instance for the whole process, so light is put back for the tests that run
    // later.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}
