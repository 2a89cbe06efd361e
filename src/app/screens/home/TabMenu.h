#pragma once
// The menu of a held tab: over a dimmed screen the held tab is drawn lit where it stands and a
// card of action rows opens just below the strip. The menu knows nothing of chats: it shows
// groups of rows and answers the id of the row chosen (none when the dimmed area, the lit tab or
// Back closes it). Every group after the first is preceded by a divider, empty groups included:
// an empty group between two others leaves two dividers in a row.
//
// The menu is one widget over the root navigator, animated from its route's value (ease-out cubic
// opening, ease-in cubic closing): the dimming and the lit tab fade in, the lit tab grows from
// 0.94 and the card from 0.9 about its top-left corner. The card is the kit's menu with this
// menu's measures and colours, so it takes the keyboard: Up and Down, Enter, Escape.

#include "models/ChatFolder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar::ui {
class FadeScaleEffect;
class PopupMenu;
class Route;
}

namespace quillmar::home {

// What the tab strip reports of a held tab. `rect` and `stripBottom` are in the coordinates of the
// navigator that shows the menu.
struct HeldTab {
    QString key;   // "all", a kind key or "folder-" + id
    QString label;
    QRectF rect;
    double stripBottom = 0;
    int count = 0; // the unread count on the tab (0: none)
    std::optional<ChatFolder> folder;
};

struct TabMenuItem {
    QString id;
    QString icon; // the icon font's name
    QString label;
    bool destructive = false;
};
using TabMenuGroups = QList<QList<TabMenuItem>>;

struct TabMenuMetrics {
    static constexpr int kCardWidth = 220;
    static constexpr int kRow = 44;
    static constexpr int kDivider = 9;
    static constexpr int kEnds = 6;   // empty space above the first and below the last row
    static constexpr int kMargin = 8; // the card stays this far from the screen's edges
    static constexpr int kGap = 6;    // between the strip's bottom and the card
    static constexpr int kLeast = 88; // the card's least available height
};

// The card's content height: 44 a row, 9 a divider, 12 of ends.
int tabMenuContentHeight(const TabMenuGroups &groups);
// The card on a screen of `screen` size, with `keyboard` taken at its bottom.
QRectF tabMenuCardRect(QSizeF screen, const HeldTab &held, const TabMenuGroups &groups, double keyboard = 0);
// The lit tab over the held one: 20 wider, at most 34 high, centred on it.
QRectF litTabRect(const HeldTab &held);
// A count as the lit tab's pill writes it ("99+" from 100).
QString tabCountText(int count);

class TabMenu : public QWidget {
    Q_OBJECT
public:
    TabMenu(HeldTab held, TabMenuGroups groups, QWidget *parent = nullptr);

    // The route whose value animates the menu; without one the menu is fully shown.
    void setRoute(ui::Route *route);
    // The bottom inset of an on-screen keyboard (none on desktops).
    void setKeyboardInset(double inset);

    // Where things are now, in this widget's coordinates (unanimated).
    QRectF cardRect() const;
    QRectF litRect() const { return litTabRect(m_held); }
    // A row's rectangle in this widget's coordinates (scrolled), empty when there is no such row.
    QRectF rowRect(const QString &id) const;
    bool scrolls() const;
    // The animation's eased progress.
    double progress() const;
    // The card: the kit's menu in this menu's look, which takes the keyboard.
    ui::PopupMenu *card() const { return m_card; }

    const TabMenuGroups &groups() const { return m_groups; }

signals:
    // The menu closes with this answer (none: closed without a choice).
    void answered(std::optional<QString> id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintLitTab(QPainter &painter);
    void placeCard();
    void follow();
    void answer(std::optional<QString> id);

    HeldTab m_held;
    TabMenuGroups m_groups;
    ui::PopupMenu *m_card;
    ui::FadeScaleEffect *m_grow;
    QPointer<ui::Route> m_route;
    double m_keyboard = 0;
    bool m_answered = false;
};

// Shows the menu over the root navigator of `context` and answers the chosen row's id, or none.
QCoro::Task<std::optional<QString>> showTabMenu(QWidget *context, TabMenuGroups groups, HeldTab held);

} // namespace quillmar::home
