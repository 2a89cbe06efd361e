// Pictures for a person to look at, light and dark: the "Chats" and "Messages" tabs with results
// and the recent list. They land in the build folder's "search-shots".
#include "search/SearchFixture.h"

#include "theme/Theme.h"
#include "ui/Look.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

const QString kShots = QStringLiteral(QUILLMAR_SEARCH_SHOTS);

void settleTheme(theme::Brightness brightness)
{
    theme::CurrentTheme::instance().setBrightness(brightness);
    ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
    QApplication::processEvents();
}

} // namespace

TEST_F(SearchTest, PicturesOfTheTabsAndTheRecentList)
{
    ASSERT_TRUE(QDir().mkpath(kShots));
    people = QJsonArray{userJson(200, "Annie Hall", "annie")};
    channels = QJsonArray{channelJson(300, "Anne's News", "annesnews")};
    top = QJsonArray{"c:300", "u:200"};
    messages = QJsonArray{hitJson(3, "Ann Lee", 8, "Did ann send the photos from Saturday?"),
                          hitJson(2, "Anniversary", 4, "Plan for ann: cake at seven, then the long walk home")};
    open({1180, 760});
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        settleTheme(brightness);
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        const auto shoot = [&](const QString &name) {
            settle(200ms);
            EXPECT_TRUE(window->grab().save(QDir(kShots).filePath(name + suffix)));
        };
        openSearch("ann", GlobalSearch::Chats);
        ASSERT_TRUE(ran(GlobalSearch::Chats));
        shoot("chats");
        page->setTab(GlobalSearch::Messages);
        ASSERT_TRUE(ran(GlobalSearch::Messages));
        shoot("messages");
        run(store().rememberFound(FoundEntry::ofChat(*store().chat(6))));
        run(store().rememberFound(FoundEntry::ofChat(*store().chat(3))));
        openSearch();
        shoot("recent");
    }
}
