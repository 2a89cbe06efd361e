// Pictures for a person to look at, light and dark: the "Chats" and "Messages" tabs with results,
// the recent list, and the shared tabs ("Media", "Links", "Files", "Voice") drawn as the shared
// media section draws them. They land in the build folder's "search-shots".
#include "search/SearchFixture.h"

#include "theme/Theme.h"
#include "ui/Look.h"

#include "support/Pictures.h"
#include "ui/ListView.h"

#include <QTest>

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The path comes from the build as a macro. Each test here creates the folder before it saves into
// it.
const QString kShots = QStringLiteral(QUILLMAR_SEARCH_SHOTS);

// Waits for the theme's animation to finish, so that no picture catches colours halfway between
// light and dark. A timeout records a failure but returns from this helper alone; the calling test
// goes on.
void settleTheme(theme::Brightness brightness)
{
    theme::CurrentTheme::instance().setBrightness(brightness);
    ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
    // Handles the events still queued after the last animation step, before anything is grabbed.
    QApplication::processEvents();
}

} // namespace

TEST_F(SearchTest, PicturesOfTheTabsAndTheRecentList)
{
    ASSERT_TRUE(QDir().mkpath(kShots));
    people = QJsonArray{userJson(200, "Annie Hall", "annie")};
    channels = QJsonArray{channelJson(300, "Anne's News", "annesnews")};
    // The entries name the channel and the user above by id, with the channel first.
    top = QJsonArray{"c:300", "u:200"};
    messages = QJsonArray{hitJson(3, "Ann Lee", 8, "Did ann send the photos from Saturday?"),
                          hitJson(2, "Anniversary", 4, "Plan for ann: cake at seven, then the long walk home")};
    open({1180, 760});
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        settleTheme(brightness);
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        // Lets the window come to rest before grabbing it. A failed save is an EXPECT, so the
        // remaining pictures are still taken; "chats" in the dark pass becomes "chats-dark.png".
        const auto shoot = [&](const QString &name) {
            settle(200ms);
            EXPECT_TRUE(window->grab().save(QDir(kShots).filePath(name + suffix)));
        };
        openSearch("ann", GlobalSearch::Chats);
        ASSERT_TRUE(ran(GlobalSearch::Chats));
        shoot("chats");
        // There is no runNow() here: switching the tab has to start the message search for the
        // same query, or ran() times out.
        page->setTab(GlobalSearch::Messages);
        ASSERT_TRUE(ran(GlobalSearch::Messages));
        shoot("messages");
        // Two found chats are remembered, Annals and then Ann Lee, so that the empty query opened
        // next has a recent list to show. No run is awaited for it; shoot() just gives it time to
        // settle.
        run(store().rememberFound(FoundEntry::ofChat(*store().chat(6))));
        run(store().rememberFound(FoundEntry::ofChat(*store().chat(3))));
        openSearch();
        shoot("recent");
    }
}

TEST_F(SearchTest, PicturesOfTheSharedTabs)
{
    ASSERT_TRUE(QDir().mkpath(kShots));
    realMedia = true;
    const QList<QColor> colours{QColor(40, 120, 200), QColor(220, 140, 60), QColor(90, 170, 110), QColor(180, 80, 150),
                                QColor(60, 60, 90)};
    // Serves a picture for each id sharedHitJson() builds for chats 2 and 3 with seq 1 to 5. The
    // colour follows from seq + chat: chat 3 with seq 5 gives 8 % 5 = 3, the fourth colour.
    for (qint64 seq = 1; seq <= 5; ++seq)
        for (const qint64 chat : {2, 3})
            service.on("GET", QStringLiteral("/v1/media/p%1-%2").arg(chat).arg(seq),
                       FakeReply::raw(200, solid(colours[int((seq + chat) % colours.size())], 300, 300), "image/png"));
    // In this list and the three below, the hits run from the highest seq down, across both chats.
    // The fake service passes them on in the order written.
    const QJsonArray media{sharedHitJson(3, "Ann Lee", 5, "photo"), sharedHitJson(2, "Anniversary", 4, "video"),
                           sharedHitJson(3, "Ann Lee", 3, "photo"), sharedHitJson(2, "Anniversary", 2, "photo"),
                           sharedHitJson(3, "Ann Lee", 1, "photo")};
    const QJsonArray links{hitJson(3, "Ann Lee", 6, "https://example.org/annual-report the figures for ann"),
                           hitJson(2, "Anniversary", 5, "Tickets: https://www.tickets.example/ann/42")};
    // An audio hit sits among the files, while the voice list below mixes voice messages with a
    // "note", so both tabs are drawn with more than one kind of media.
    const QJsonArray files{sharedHitJson(2, "Anniversary", 7, "file", "Ann - seating plan.pdf"),
                           sharedHitJson(3, "Ann Lee", 6, "file", "annual budget.xlsx"),
                           sharedHitJson(3, "Ann Lee", 5, "audio", "Ann's song.mp3")};
    const QJsonArray voice{sharedHitJson(3, "Ann Lee", 8, "voice"), sharedHitJson(2, "Anniversary", 3, "note"),
                           sharedHitJson(3, "Ann Lee", 2, "voice")};
    open({1180, 760});
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        settleTheme(brightness);
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        // `hits` is a reference to one of the arrays above, which outlive the loop. `name` serves
        // both the failure trace and the picture's file name.
        struct Tab {
            int tab;
            const QJsonArray &hits;
            const char *name;
        };
        for (const Tab &tab : {Tab{GlobalSearch::Media, media, "media"}, Tab{GlobalSearch::Links, links, "links"},
                               Tab{GlobalSearch::Files, files, "files"}, Tab{GlobalSearch::Voice, voice, "voice"}}) {
            SCOPED_TRACE(tab.name);
            // The shared route does not filter by kind, so the array must hold this tab's hits
            // before openSearch() sends the request.
            shared = tab.hits;
            openSearch("ann", tab.tab);
            ASSERT_TRUE(ran(tab.tab));
            // One row for each hit: a dropped hit or an extra row would stop the test before a
            // misleading picture is saved.
            ASSERT_EQ(page->search().rows(tab.tab).size(), tab.hits.size());
            settle(300ms);
            if (tab.tab == GlobalSearch::Media) {
                // The pointer over the second cell: that cell alone is shaded.
                ui::ListView &list = page->list(tab.tab);
                const QRect first = list.visualRect(0);
                QTest::mouseMove(list.viewport(), QPoint(first.width() / 2, first.center().y()));
                // Gives the list time to draw the shading before the window is grabbed.
                settle(50ms);
            }
            EXPECT_TRUE(window->grab().save(QDir(kShots).filePath(QStringLiteral("shared-") + tab.name + suffix)));
        }
    }
}
