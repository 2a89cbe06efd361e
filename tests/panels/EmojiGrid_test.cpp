// The emoji grid and the panel around it, under the offscreen platform.
#include "PanelFixture.h"

#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/EmojiPanel.h"
#include "screens/emoji/GifPanel.h"
#include "screens/emoji/StickerPanel.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Navigator.h"

#include <QDir>
#include <QAccessible>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace quillmar;
using namespace quillmar::emoji;
using namespace quillmar::test;

namespace {

// Collects in picked what the grids report, in the order of the picks. The grid's callback holds a
// pointer to the fixture, so a grid must not outlive its test.
class EmojiGridTest : public PanelFixture {
protected:
    std::unique_ptr<EmojiGrid> makeGrid(QSize size)
    {
        auto grid = std::make_unique<EmojiGrid>([this](const QString &text) { picked << text; });
        grid->resize(size);
        grid->show();
        // Sections, offsets and cell positions depend on the loaded emoji, so no grid is handed
        // out before loading ends.
        EXPECT_TRUE(waitUntil([&] { return !grid->loading(); }));
        return grid;
    }
    void click(EmojiGrid &grid, int section, int index, Qt::MouseButton button = Qt::LeftButton)
    {
        // The cell centre is used in viewport coordinates, and the viewport is the widget that
        // gets the mouse events of a scroll area. In strip and search mode the tests address the
        // cells as section 0.
        QTest::mouseClick(grid.body().viewport(), button, {}, grid.cellCentre(section, index).toPoint());
    }
    QStringList picked;
};

} // namespace

TEST_F(EmojiGridTest, ColumnsAndCellsFollowTheWidth)
{
    struct Case {
        int width;
        int columns;
        double cell;
    };
    // The cells share the width less 12: 348 / 8 = 43.5 at 360. At 80 there are still six columns,
    // each only about 11.3 wide, and at 1000 there are 14 of about 70.6.
    for (const Case c : {Case{360, 8, 43.5}, Case{80, 6, 68.0 / 6}, Case{1000, 14, 988.0 / 14}}) {
        SCOPED_TRACE(c.width);
        auto grid = makeGrid(QSize(c.width, 400));
        EXPECT_EQ(grid->columns(), c.columns);
        EXPECT_NEAR(grid->cell(), c.cell, 1e-9);
    }
}

TEST_F(EmojiGridTest, SectionsBeginAtTheirOffsetsAndTheTabFollowsTheScroll)
{
    // The recents must be set before the grid is made, because a grid keeps the recents it started
    // with.
    recents({"h3", "s2"});
    auto grid = makeGrid(QSize(360, 300));
    ASSERT_EQ(grid->sections().size(), 4);
    EXPECT_EQ(grid->sections()[0].name, EmojiGrid::kRecentsName);
    // Recents: 28 + 1 row; Smileys: 28 + 8 rows (60 emoji); Hearts: 28 + 2 rows.
    const QList<double> offsets{0, 71.5, 71.5 + 28 + 8 * 43.5, 71.5 + 2 * 28 + 10 * 43.5};
    // At 360 wide a row holds eight cells of 43.5, so 60 emoji need eight rows and ten need two.
    // The offsets come to 0, 71.5, 447.5 and 562.5.
    EXPECT_EQ(grid->offsets(), offsets);

    QScrollBar *bar = grid->body().verticalScrollBar();
    bar->setValue(64); // within 8 px of the section counts as in it
    EXPECT_EQ(grid->section(), 1);
    // With the 8 px of slack, 64 counts as 72 and is past the start at 71.5, while 60 counts as 68
    // and is still in the recents.
    bar->setValue(60);
    EXPECT_EQ(grid->section(), 0);

    // A tab tap makes the section current at once and glides the list to it.
    grid->selectSection(3);
    EXPECT_EQ(grid->section(), 3);
    // The offset 562.5 is cut to a whole scroll position and limited to the bar's maximum, since a
    // short last section may not be able to reach the top.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == std::min(int(offsets[3]), bar->maximum()); }));
    // The chosen section must also hold after the glide, even where the scroll position alone
    // would name an earlier one.
    EXPECT_EQ(grid->section(), 3);
}

TEST_F(EmojiGridTest, ALowBodyIsOneStripOfTheFirstGroupOrTheResults)
{
    auto grid = makeGrid(QSize(360, 100));
    ASSERT_TRUE(grid->strip());
    // The first group has 60 emoji, so the strip shows its first 40 and not the whole group.
    ASSERT_EQ(grid->stripItems().size(), 40);
    EXPECT_EQ(grid->stripItems().first().text, QStringLiteral("s0"));
    EXPECT_EQ(grid->stripItems().last().text, QStringLiteral("s39"));
    click(*grid, 0, 2);
    EXPECT_EQ(picked, QStringList{"s2"});

    // The results replace the strip's items at once, without waiting, and the same click helper
    // then picks from them.
    grid->searchField().setText(QStringLiteral("heart"));
    EXPECT_EQ(grid->stripItems().size(), 10);
    click(*grid, 0, 1);
    EXPECT_EQ(picked.last(), QStringLiteral("h1"));

    // The mode follows the height of a living grid: 100 is a strip, 200 is not, and no new grid is
    // needed.
    grid->resize(360, 200);
    EXPECT_FALSE(grid->strip());
}

TEST_F(EmojiGridTest, SearchShowsResultsOrSaysThereAreNone)
{
    auto grid = makeGrid(QSize(360, 300));
    // Spaces around the query do not count, and both words must match, which leaves one of the ten
    // hearts.
    grid->searchField().setText(QStringLiteral("  heart 1 "));
    ASSERT_EQ(grid->results().size(), 1);
    click(*grid, 0, 0);
    EXPECT_EQ(picked, QStringList{"h1"});
    grid->searchField().setText(QStringLiteral("zebra"));
    EXPECT_TRUE(grid->results().isEmpty());
    // Grabbing runs the painting once with no results to draw; only a non-null image is asked for.
    const QImage shot = grid->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(EmojiGridTest, PicksFromRecentsKeepTheSectionUntilTheNextGrid)
{
    recents({"s5", "s6", "s7"});
    auto grid = makeGrid(QSize(360, 300));
    // The list in EmojiRecents moves "s7" to the front at once, but the open grid keeps s5, s6,
    // s7. If it reordered too, the next click at the same place would hit another emoji.
    click(*grid, 0, 2); // "s7" in the recents
    EXPECT_EQ(picked, QStringList{"s7"});
    EXPECT_EQ(EmojiRecents::list().first(), QStringLiteral("s7"));
    QStringList shown;
    for (const Emoji &e : grid->sections()[0].emoji)
        shown << e.text;
    EXPECT_EQ(shown, (QStringList{"s5", "s6", "s7"}));

    // Only a newly made grid takes up the changed order.
    auto next = makeGrid(QSize(360, 300));
    shown.clear();
    for (const Emoji &e : next->sections()[0].emoji)
        shown << e.text;
    EXPECT_EQ(shown, (QStringList{"s7", "s5", "s6"}));
}

TEST_F(EmojiGridTest, TonesAreOfferedForAnEmojiThatHasThem)
{
    recents({"s1"});
    ui::Navigator navigator;
    navigator.resize(360, 600);
    auto *grid = new EmojiGrid([this](const QString &text) { picked << text; });
    navigator.push(grid);
    navigator.show();
    ASSERT_TRUE(waitUntil([&] { return !grid->loading(); }));
    // The depth with only the grid's page is the baseline; a tone picker opened by mistake would
    // raise it.
    const int routes = navigator.depth();

    click(*grid, 1, 0, Qt::RightButton); // "s0": no tones
    click(*grid, 0, 0, Qt::RightButton); // "s1" in the recents: taps only
    // Lets events queued by the two clicks run first, so that a picker opened a moment later would
    // still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator.depth(), routes);

    // The same emoji as in the click before, but in section 1. What differs is the section: the
    // recents offer no tones.
    click(*grid, 1, 1, Qt::RightButton); // "s1" in its group
    ASSERT_TRUE(waitUntil([&] { return navigator.findChild<QWidget *>("emoji-tones") != nullptr; }));
    QWidget *row = navigator.findChild<QWidget *>("emoji-tones");
    // Six cells of 44 make 264, and 8 of padding on either side gives 280.
    EXPECT_EQ(row->width(), 6 * 44 + 16); // the emoji and its five tones
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    // x is 8 + 88 + 22 = 118, the middle of the third cell. The plain emoji has the first cell, so
    // the third is the second tone, "s1b".
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8 + 2 * 44 + 22, 32));
    ASSERT_TRUE(waitUntil([&] { return picked == QStringList{"s1b"}; }));
    // The recents remember the chosen tone, not the plain emoji it was opened from.
    EXPECT_EQ(EmojiRecents::list().first(), QStringLiteral("s1b"));
}

TEST_F(EmojiGridTest, AScreenReaderHearsTheCellsOnScreenWhereTheyArePainted)
{
    auto grid = makeGrid(QSize(360, 300));
    QAccessibleInterface *body = QAccessible::queryAccessibleInterface(&grid->body());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->role(), QAccessible::List);
    QList<QAccessibleInterface *> cells;
    // Cells have no QObject behind them, so object() is null for them. That sorts out children
    // that are real widgets, such as a scroll bar.
    for (int i = 0; i < body->childCount(); ++i)
        if (QAccessibleInterface *child = body->child(i); child && !child->object())
            cells.append(child);
    // The cells on screen only, each named by its emoji, where a click on it picks that emoji.
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_LT(cells.size(), 200);
    QAccessibleInterface *first = cells.first();
    const QString name = first->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty());
    // Accessible rectangles are in screen coordinates and must be mapped back to the viewport for
    // the click. If they strayed from the painted cells, another emoji would be picked.
    const QPoint at = grid->body().viewport()->mapFromGlobal(first->rect().center());
    QTest::mouseClick(grid->body().viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(picked, QStringList{name});
    // Searching, the results are the cells.
    grid->searchField().setText(QStringLiteral("  heart 1 "));
    // The old cells are dropped before collecting again, because the interfaces gathered before
    // the search may no longer stand for anything.
    cells.clear();
    for (int i = 0; i < body->childCount(); ++i)
        if (QAccessibleInterface *child = body->child(i); child && !child->object())
            cells.append(child);
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0]->text(QAccessible::Name), "h1");
}

TEST_F(EmojiGridTest, CellsArePaintedNotWidgets)
{
    auto few = makeGrid(QSize(360, 300));
    const auto widgetsWithFew = few->findChildren<QWidget *>().size();
    // The second grid gets a much larger asset at the same size. If cells were widgets, its count
    // would rise above the first grid's.
    useAsset(panelAsset(1500));
    auto many = makeGrid(QSize(360, 300));
    EXPECT_EQ(many->findChildren<QWidget *>().size(), widgetsWithFew);
}

TEST_F(EmojiGridTest, TheScrollBarTakesTheThemesColoursLightAndDark)
{
    // The platform's bar is a light groove with a grey handle in both themes; the kit's has no
    // groove and a handle in the theme's muted colour.
    const QString folder = QDir::current().filePath("panel-shots");
    QDir().mkpath(folder);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // Changing the brightness animates the colours. A picture taken during that would hold
        // in-between shades and match neither theme.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }));
        const QString shade = brightness == Brightness::Light ? "light" : "dark";
        SCOPED_TRACE(shade.toStdString());
        auto grid = makeGrid(QSize(360, 300));
        QScrollBar *bar = grid->body().verticalScrollBar();
        // Without a scroll range there would be no handle to measure and perhaps no visible bar.
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_TRUE(bar->isVisible());
        const theme::ColorScheme scheme = ui::schemeOf(grid.get());
        QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts in the surface colour and only the children are rendered onto it. A
        // spot that is still the surface colour afterwards shows that nothing of another colour
        // was painted there.
        image.fill(scheme.surface);
        {
            // The inner block ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            grid->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        EXPECT_TRUE(image.save(folder + "/emoji-scroll-bar-" + shade + ".png"));
        // The bar's own coordinates are moved into the grid's, which are also the image's.
        const QRect box(bar->mapTo(grid.get(), QPoint()), bar->size());
        // At the top the handle (at least 32 long); below it the page shows through.
        const QPoint groove = box.topLeft() + QPoint(box.width() / 2, box.height() - 6);
        EXPECT_EQ(image.pixelColor(groove).name(), QColor(scheme.surface).name()) << "no groove of its own";
        const QColor ink = image.pixelColor(box.topLeft() + QPoint(box.width() - 4, 16));
        // Lightness is compared instead of the exact colour, with room of less than 24 for the
        // blending at the handle.
        EXPECT_LT(std::abs(ink.lightness() - ui::blend(scheme.surface, scheme.onSurfaceVariant, 0.38).lightness()), 24)
            << "the handle: " << ink.name().toStdString();
    }
    // The brightness is shared by the whole process, so later tests get the light theme back.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

namespace {

// Writes the panel's three callbacks into one log of strings, so a test can wait for an entry
// without caring what else was reported.
class EmojiPanelTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        service.on("GET", "/v1/gifs", FakeReply::json(QJsonObject{}));
        // Search is enabled with no results. The GIF tab shows its search field only when it is
        // told this, and the height test waits for that field.
        service.on("GET", "/v1/gifs/search", FakeReply::json(QJsonObject{{"enabled", true}}));
        service.on("GET", "/v1/stickers/sets", FakeReply::json(QJsonArray{}));
    }
    std::unique_ptr<EmojiPanel> makePanel()
    {
        EmojiPanelActions actions;
        actions.onEmoji = [this](const QString &text) { log << "emoji " + text; };
        actions.onBackspace = [this] { log << "backspace"; };
        actions.onSearchHeight = [this](std::optional<double> h) {
            // A missing height is logged as "height none", so giving the height up can be told
            // from never having asked for one.
            log << (h ? QStringLiteral("height %1").arg(*h) : QStringLiteral("height none"));
        };
        auto panel = std::make_unique<EmojiPanel>(api, store, nullptr, actions);
        panel->resize(360, EmojiPanel::kHeight);
        panel->show();
        return panel;
    }
    QStringList log;
};

} // namespace

TEST_F(EmojiPanelTest, TabsAreBuiltOnFirstChoiceAndKeptWithTheirState)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->content(1), nullptr);
    EXPECT_EQ(panel->content(2), nullptr);
    // A real click on the switch, to cover the path from its segment to the tab; the later changes
    // call go() directly.
    QTest::mouseClick(&panel->tabSwitch(), Qt::LeftButton, {}, panel->tabSwitch().segment(1).center().toPoint());
    EXPECT_EQ(panel->tab(), 1);
    QWidget *gifs = panel->content(1);
    ASSERT_NE(gifs, nullptr);
    EXPECT_EQ(panel->content(2), nullptr);
    // Tab 1 holds a GifPanel, which is what makes the cast valid. The text typed here shows later
    // whether the panel was kept.
    static_cast<GifPanel *>(gifs)->searchField().setText(QStringLiteral("cats"));
    panel->go(2);
    EXPECT_FALSE(gifs->isVisible());
    ASSERT_NE(panel->content(2), nullptr);
    panel->go(1);
    // The same pointer and the same text: leaving a tab hides its content and does not rebuild it.
    EXPECT_EQ(panel->content(1), gifs);
    EXPECT_EQ(static_cast<GifPanel *>(gifs)->searchField().text(), QStringLiteral("cats"));

    // The delete button ends the tab row of the emoji grid.
    panel->go(0);
    auto *del = panel->findChild<QWidget *>("emoji-delete");
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_TRUE(log.contains("backspace"));
}

TEST_F(EmojiPanelTest, SearchFieldsTellTheHeightTheyNeed)
{
    auto panel = makePanel();
    // A field gets keyboard focus only in the active window, and here the focus is what starts the
    // search layout.
    panel->activateWindow();
    panel->grid().searchField().setFocus();
    ASSERT_TRUE(waitUntil([&] { return log.contains("height 108"); }));
    EXPECT_TRUE(panel->searching());
    EXPECT_FALSE(panel->tabSwitch().isVisible());

    // Choosing the GIFs tab takes the focus away: the switch is back, no search height.
    log.clear();
    panel->go(1);
    ASSERT_TRUE(waitUntil([&] { return log.contains("height none"); }));
    EXPECT_FALSE(panel->searching());
    EXPECT_TRUE(panel->tabSwitch().isVisible());

    auto *gifs = static_cast<GifPanel *>(panel->content(1));
    ASSERT_TRUE(waitUntil([&] { return gifs->searchField().isVisible(); })); // search is on
    log.clear();
    gifs->searchField().setFocus();
    // The height asked for depends on the tab: 196 for the GIFs, against 108 for the emoji field
    // above.
    ASSERT_TRUE(waitUntil([&] { return log.contains("height 196"); }));
}
