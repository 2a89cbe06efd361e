/*
 * Adds a surface-coloured background and a back arrow to the placeholder page. The arrow starts
 * hidden, showEvent decides from the page's route whether it is seen, and a click looks the route
 * up again before it pops.
 */
#include "widgets/SeamPage.h"

#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Tooltip.h"

#include <QPainter>

namespace quillmar {

SeamPage::SeamPage(QString title, QString detail, QWidget *parent)
    : PlaceholderPage(std::move(title), std::move(detail), nullptr, parent)
{
    setAutoFillBackground(false);
    ui::followTheme(this);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    ui::Tooltip::attach(back, QStringLiteral("Back"));
    back->setGeometry(4, 8, 40, 40);
    back->hide();
    m_back = back;
    connect(back, &ui::Control::clicked, this, [this] {
        auto *navigator = ui::Navigator::of(this);
        ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
        // The page must still be the current route, or a late click could pop a different page.
        if (route && route->isCurrent() && navigator->canPop())
            navigator->pop();
    });
}

QWidget &SeamPage::backButton() const
{
    return *m_back;
}

void SeamPage::showEvent(QShowEvent *event)
{
    PlaceholderPage::showEvent(event);
    // A page pushed over another shows the way back; a navigator's first page has none.
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    // Outside a navigator there is no route, and the arrow stays hidden.
    m_back->setVisible(route && !route->isFirst());
    m_back->raise();
}

void SeamPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
