#pragma once
// Compact pages: on the desktop layout, screens that a phone pushes as full pages open as a card
// of phone-like proportions centred over the dimmed window, with a navigator of their own, so the
// three-column shell stays visible behind. `openCompact` of widgets/Opening.h is the one way in;
// on the phone layout, or while no desktop shell lives, it pushes an ordinary page.

#include "desktop/DesktopPane.h"
#include "ui/RouteResult.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillmar::ui {
class Navigator;
class Route;
} // namespace quillmar::ui

namespace quillmar::desktop {

// What `openCompact` does while the shell lives. Takes `screen`; completes with the result the
// page is closed with.
ui::RouteResult showCompactPage(QWidget *context, QWidget *screen, int width = 480);

// The card of one compact page. Esc (and the dismiss action) goes back one page inside the card;
// going back from the screen itself closes the card with the screen's result.
class CompactBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 480;
    static constexpr int kShadow = 24; // room around the card for its shadow

    CompactBox(QWidget *screen, int width, QWidget *parent = nullptr);
    ~CompactBox() override;

    // The card's size in a window of `window` for a requested width.
    static QSize cardSize(QSize window, int width);

    int requestedWidth() const { return m_width; }
    QWidget *screen() const { return m_screen.data(); }
    ui::Navigator *navigator() const { return m_navigator; }
    QRect cardRect() const; // in this widget
    // Pops the top page inside the card when it may go (this closes the card from the screen).
    void back();

    // Called once the card's own route on the root navigator exists.
    void attach(ui::Route *route);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_width;
    QPointer<QWidget> m_screen;
    ui::Navigator *m_navigator;
    QPointer<ui::Route> m_route;
    std::unique_ptr<ChatsToPane> m_toPane;
};

} // namespace quillmar::desktop
