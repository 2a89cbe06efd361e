#pragma once
// The live screen's stage: a notice (joining, a failed join, nobody on camera), one camera tile
// alone with its picture fitted inside, or the first tile above a sideways strip of the others
// (84 wide, rounded 12, their pictures filling them). Each tile's view stays with its track while
// the order holds; a new order builds the tiles anew. And the small looks the screen shares.

#include "live/LiveTiles.h"
#include "theme/Theme.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace quillmar {

namespace ui {
class ScrollArea;
class Text;
} // namespace ui
namespace widgets {
class FrameView;
}

namespace live {

// White at `alpha`.
QColor white(int alpha = 255);
const theme::TextTheme &textTheme();
// A line of `style` in `colour`.
ui::Text *styledText(const QString &text, const theme::TextStyle &style, const QColor &colour, QWidget *parent);

// A rounded shape of one colour behind its children; a radius below 0 makes a pill.
class Fill : public QWidget {
public:
    Fill(QColor colour, double radius, QWidget *parent = nullptr) : QWidget(parent), m_colour(colour), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    double m_radius;
};

class Notice;
class Tile;

class LiveStage : public Fill {
public:
    static constexpr int kStrip = 120;
    static constexpr int kStripTile = 84;

    explicit LiveStage(QWidget *parent = nullptr);

    void showNotice(const QString &text, const QString &icon, bool spinner);
    void setTiles(const QList<LiveTile> &tiles);

    // The notice's text, or empty while tiles show.
    QString noticeText() const;
    // The tiles' views, the big one first.
    QList<widgets::FrameView *> views() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    Notice *m_notice;
    ui::ScrollArea *m_strip;
    QWidget *m_stripRow;
    QList<Tile *> m_tiles;
    QStringList m_keys;
};

} // namespace live
} // namespace quillmar
