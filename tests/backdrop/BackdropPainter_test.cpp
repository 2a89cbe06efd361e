// The doodle painter: each cell's icon, place, angle, scale and ornament against values worked
// out from the formulas by hand (in unbounded integers, then wrapped to 64 bits), the plain
// preset's gradient, and the repaint test.
#include "widgets/BackdropPainter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {
const ChatBackground &preset(const char *id) { return ChatBackground::byId(QString::fromLatin1(id), Brightness::Light); }
} // namespace

TEST(BackdropPainter, CellsOfBothKinds)
{
    struct Case {
        BackdropKind kind;
        int row, column;
        std::int64_t hash;
        int icon;
        double x, y;
        int angle;
        double scale;
        int ornament;
        double ox, oy;
    };
    // Row -1 counts as odd and is shifted by half a cell; with 32-bit arithmetic every hash
    // below comes out otherwise, and with `row % 2 == 1` the row -1 centres move left.
    const Case cases[] = {
        {BackdropKind::Person, 0, 0, 1847194925, 2, 32, 42, 20, 0.5712, 2, 63, 80},
        {BackdropKind::Person, -1, -1, 538716508, 3, 8, -34, 23, 0.5696, 1, 45, 4},
        {BackdropKind::Crowd, 2, 3, 329174891, 11, 217, 149, 15, 0.422, 1, 247, 175},
        {BackdropKind::Person, -1, 5, 1317244450, 5, 421, -35, -11, 0.5648, 1, 459, -1},
        {BackdropKind::Crowd, -1, -1, 2104255698, 14, -6, -27, 20, 0.4934, 0, 25, 6},
        {BackdropKind::Crowd, -1, 4, 502323038, 7, 306, -27, 3, 0.5046, 2, 339, 1},
        {BackdropKind::Person, 3, -1, 1050089705, 8, -8, 241, 18, 0.4496, 3, 25, 273},
        {BackdropKind::Crowd, 7, -1, 1862470170, 14, 2, 459, 0, 0.499, 1, 30, 490},
        {BackdropKind::Person, 12, 9, 1740005832, 15, 669, 876, 11, 0.5424, 0, 706, 913},
    };
    for (const Case &c : cases) {
        const auto cell = BackdropPainter::cellAt(c.kind, c.row, c.column);
        const std::string at = std::to_string(c.row) + "," + std::to_string(c.column);
        EXPECT_EQ(cell.hash, c.hash) << at;
        EXPECT_EQ(cell.icon, c.icon) << at;
        EXPECT_DOUBLE_EQ(cell.centre.x(), c.x) << at;
        EXPECT_DOUBLE_EQ(cell.centre.y(), c.y) << at;
        EXPECT_EQ(cell.angle, c.angle) << at;
        EXPECT_NEAR(cell.scale, c.scale, 1e-12) << at;
        EXPECT_EQ(cell.ornament, c.ornament) << at;
        EXPECT_DOUBLE_EQ(cell.ornamentAt.x(), c.ox) << at;
        EXPECT_DOUBLE_EQ(cell.ornamentAt.y(), c.oy) << at;
    }
}

TEST(BackdropPainter, PlainDrawsOnlyTheGradient)
{
    const QSize size(180, 140);
    for (bool dark : {false, true})
        for (BackdropKind kind : {BackdropKind::Person, BackdropKind::Crowd})
            for (const char *id : {"plain", "classic"}) {
                const BackdropPainter painter(kind, dark, QColor(20, 24, 30), preset(id));
                QImage drawn(size, QImage::Format_ARGB32_Premultiplied), gradient = drawn;
                {
                    QPainter p(&drawn);
                    painter.paint(p, size);
                }
                {
                    QPainter p(&gradient);
                    const auto [start, end] = painter.gradient();
                    QLinearGradient g(QPointF(0, 0), QPointF(size.width(), size.height()));
                    g.setColorAt(0, start);
                    g.setColorAt(1, end);
                    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), g);
                }
                // The plain preset is the gradient alone; any other has doodles over it.
                EXPECT_EQ(drawn == gradient, QString::fromLatin1(id) == "plain") << id << " dark " << dark;
            }
}

TEST(BackdropPainter, ColoursByKindAndTheme)
{
    const QColor surface(14, 21, 28);
    // "classic" has accents of its own for groups and channels.
    EXPECT_EQ(BackdropPainter(BackdropKind::Crowd, false, surface, preset("classic")).accent().rgba(), 0xFF159C82u);
    EXPECT_EQ(BackdropPainter(BackdropKind::Person, false, surface, preset("classic")).accent().rgba(), 0xFF3F6FE0u);
    // In the dark theme the base comes from the surface: "slate" and a preset with another base
    // but the same dark accent paint the same gradient.
    const auto slate = BackdropPainter(BackdropKind::Person, true, surface, preset("slate")).gradient();
    const auto plain = BackdropPainter(BackdropKind::Person, true, surface, preset("plain")).gradient();
    EXPECT_EQ(slate, plain);
    EXPECT_NE(BackdropPainter(BackdropKind::Person, false, surface, preset("slate")).gradient(),
              BackdropPainter(BackdropKind::Person, false, surface, preset("plain")).gradient());
}

TEST(BackdropPainter, RepaintsOnlyWhenTheFieldsDiffer)
{
    const QColor surface(0xFFFAFAFA);
    const BackdropPainter base(BackdropKind::Person, false, surface, preset("mint"));
    struct Case {
        const char *what;
        BackdropPainter next;
        bool repaint;
    };
    const Case cases[] = {
        {"equal", BackdropPainter(BackdropKind::Person, false, QColor(0xFFFAFAFA), preset("mint")), false},
        {"kind", BackdropPainter(BackdropKind::Crowd, false, surface, preset("mint")), true},
        {"dark", BackdropPainter(BackdropKind::Person, true, surface, preset("mint")), true},
        // Compared although only the dark theme uses it.
        {"surface", BackdropPainter(BackdropKind::Person, false, QColor(0xFFFAFAFB), preset("mint")), true},
        {"preset", BackdropPainter(BackdropKind::Person, false, surface, preset("sand")), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.next.shouldRepaint(base), c.repaint) << c.what;
}
