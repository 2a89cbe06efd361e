// Pages of sections: the theme's gaps (a hidden section takes none), the centred column, the
// kit's scroll bars in both themes, and the empty state.
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/ScrollBars.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "widgets/SectionCard.h"

#include "support/RunTask.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

QWidget *block(int height)
{
    auto *b = new QWidget;
    b->setFixedHeight(height);
    return b;
}

// A page on the theme's background, as screens paint it.
class Backed : public QWidget {
public:
    Backed() { followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), schemeOf(this).surface);
    }
};

} // namespace

TEST(ScrollPage, SectionsStandAtTheThemesGapsAndAHiddenOneTakesNone)
{
    Backed window;
    window.resize(500, 600);
    auto *page = new ScrollPage(&window);
    page->setGeometry(window.rect());
    auto *a = block(40), *b = block(40), *c = block(40), *d = block(40);
    page->addSection(a);
    page->addSection(b);
    page->addSection(c, {}, Gap::wide);
    page->addSection(d, {}, Gap::tight);
    page->setColumnWidth(300);
    window.show();
    QCoreApplication::processEvents();
    const theme::PageLook &look = lookOf(page).page;
    const auto gapAfter = [](QWidget *x, QWidget *y) { return y->mapTo(x->parentWidget(), QPoint()).y() - (x->y() + x->height()); };
    EXPECT_EQ(a->mapTo(page->sections(), QPoint()).y(), 0);
    EXPECT_EQ(gapAfter(a, b), int(look.gap));
    EXPECT_EQ(gapAfter(b, c), int(look.wideGap));
    EXPECT_EQ(gapAfter(c, d), int(look.tightGap));
    EXPECT_EQ(a->width(), 300);
    EXPECT_EQ(a->mapTo(&window, QPoint()).x(), (500 - 300) / 2) << "the column is centred";
    EXPECT_EQ(a->mapTo(&window, QPoint()).y(), int(look.margins.top()));

    // Hiding b leaves one gap between a and c, the one before c.
    b->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(c->mapTo(page->sections(), QPoint()).y() - 40, int(look.wideGap));
    // Hiding a: c is first and has no gap before it.
    a->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(c->mapTo(page->sections(), QPoint()).y(), 0);
}

TEST(ScrollPage, ScrollsWithTheKitsScrollBarInBothThemes)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(test::waitUntil([] { return !ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2)));
        Backed window;
        window.resize(300, 300);
        auto *page = new ScrollPage(&window);
        page->setGeometry(window.rect());
        for (int i = 0; i < 10; ++i)
            page->addSection(block(80));
        window.show();
        QCoreApplication::processEvents();
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->width(), kScrollBarWidth);
        const QImage shot = window.grab().toImage();
        const QPoint origin = bar->mapTo(&window, QPoint());
        const QColor page0 = schemeOf(&window).surface;
        // Below the handle (at the top) the bar shows the page itself: no grey groove.
        for (int y = bar->height() - 20; y < bar->height() - 2; ++y)
            for (int x = 0; x < bar->width(); ++x)
                ASSERT_EQ(shot.pixelColor(origin + QPoint(x, y)).rgb(), page0.rgb()) << x << "," << y;
        // The handle is drawn at the top, in the muted colour over the page.
        const QColor handle = shot.pixelColor(origin + QPoint(bar->width() - 4, 20));
        EXPECT_NE(handle.rgb(), page0.rgb());
        EXPECT_LT(std::abs(handle.lightness() - page0.lightness()), 140) << "a soft handle, not a stripe";
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST(ScrollPage, ItsSizeHintIsItsContentsUpToThirtySixByTwentyFourLinesOfBodyText)
{
    // A long page asks for no more than a bounded size, measured in the theme's body lines.
    struct Case {
        const char *what;
        int blocks;
        int columnWidth;
        bool bounded;
    };
    for (const Case &c : {Case{"a short, narrow page", 1, 200, false}, Case{"a long, wide page", 40, 1400, true}}) {
        SCOPED_TRACE(c.what);
        ScrollPage page;
        for (int i = 0; i < c.blocks; ++i)
            page.addSection(block(80));
        page.setColumnWidth(c.columnWidth);
        const int line = QFontMetrics(lookOf(&page).textTheme.bodyMedium.font()).height();
        const QSize content = page.scrollArea()->widget()->sizeHint();
        const QSize hint = page.scrollArea()->sizeHint();
        if (c.bounded) {
            EXPECT_EQ(hint, QSize(36 * line, 24 * line));
        } else {
            EXPECT_EQ(hint, content);
            EXPECT_LT(hint.height(), 24 * line);
        }
    }
}

TEST(EmptyState, ShowsItsIconTitleTextAndRunsItsAction)
{
    EmptyState empty(QStringLiteral("inbox"), QStringLiteral("No chats yet."));
    EXPECT_EQ(empty.bodyText()->text(), "No chats yet.");
    EXPECT_TRUE(empty.titleText()->isHidden());
    EXPECT_EQ(empty.action(), nullptr);
    empty.setTitle(QStringLiteral("Nothing here"));
    EXPECT_FALSE(empty.titleText()->isHidden());
    int pressed = 0;
    empty.setAction(QStringLiteral("Start a chat"), [&] { ++pressed; });
    ASSERT_NE(empty.action(), nullptr);
    EXPECT_EQ(empty.action()->label(), "Start a chat");
    empty.action()->click();
    EXPECT_EQ(pressed, 1);
    empty.setAction({}, {});
    EXPECT_EQ(empty.action(), nullptr);
}

TEST(ScrollPage, ACardWhoseFooterWrapsKeepsItsRowsWhole)
{
    // The footer takes two lines at these widths, more than the card's preferred height allows.
    struct Row : QWidget {
        QSize sizeHint() const override { return {200, 60}; }
    };
    Backed window;
    auto *page = new ScrollPage(&window);
    auto *row = new Row;
    row->setMinimumHeight(20);
    page->addSection(new widgets::SectionCard(
        {.title = "Left", .children = {row}, .footer = "You left these, so they are off your chat list, but you are still the owner."}));
    window.show();
    for (const int width : {470, 430}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        page->setGeometry(window.rect());
        QCoreApplication::processEvents();
        EXPECT_EQ(row->height(), 60);
    }
}
