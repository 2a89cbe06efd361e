// The backdrop's icon sets: the lists' order, every drawing inside its box, arcs that end where
// their angles say, and drawings that do not depend on the pen.
#include "widgets/BackdropIcons.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmar;
using namespace quillmar::backdrop;

namespace {

constexpr double kPi = std::numbers::pi;

QStringList namesOf(std::span<const Icon> icons)
{
    QStringList names;
    for (const Icon &icon : icons)
        names.append(QString::fromLatin1(icon.name));
    return names;
}

// The subpaths of a path as (first point, last point).
QList<std::pair<QPointF, QPointF>> subpathEnds(const QPainterPath &path)
{
    QList<std::pair<QPointF, QPointF>> ends;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            ends.append({QPointF(e), QPointF(e)});
        else if (!ends.isEmpty())
            ends.back().second = QPointF(e);
    }
    return ends;
}

void expectNear(QPointF actual, QPointF expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
}

} // namespace

TEST(BackdropIcons, ListsInTheirFixedOrder)
{
    EXPECT_EQ(namesOf(personIcons()),
              QStringList({"plane", "envelope", "bubble", "heart", "camera", "cloud", "smile", "music", "phone", "cup",
                           "star", "lock", "gift", "bird", "headphones", "pin", "bubbleLines", "house", "magnifier",
                           "bell"}));
    EXPECT_EQ(namesOf(crowdIcons()),
              QStringList({"megaphone", "people", "poll", "globe", "hash", "at", "wifi", "link", "trend", "bulb",
                           "trophy", "rocket", "laptop", "bubble", "eye", "arrowLoop", "camera", "star", "cloud",
                           "magnifier", "plane", "bell"}));
    QStringList all = namesOf(allIcons());
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 35);
}

TEST(BackdropIcons, EveryIconStaysInsideItsBox)
{
    const QRectF box(0, 0, 100, 100);
    for (const Icon &icon : allIcons()) {
        const QPainterPath path = icon.path();
        ASSERT_FALSE(path.isEmpty()) << icon.name;
        // The exact bounds of the curves, not of their control points.
        const QRectF bounds = path.boundingRect();
        EXPECT_TRUE(box.contains(bounds)) << icon.name << " reaches " << bounds.left() << "," << bounds.top() << " to "
                                          << bounds.right() << "," << bounds.bottom();
    }
    // The furthest reach: the megaphone's outer wave peaks at 98 with its control point at 106.
    const QPainterPath megaphone = iconNamed("megaphone")->path();
    EXPECT_NEAR(megaphone.boundingRect().right(), 98, 0.01);
    // (The path keeps the quadratic as a cubic, whose control points still lie outside.)
    EXPECT_GT(megaphone.controlPointRect().right(), 100);
}

TEST(BackdropIcons, ArcsEndWhereTheirAnglesPutThem)
{
    // Clockwise radians with y down: the point at angle a lies at (cx + r cos a, cy + r sin a).
    const auto wifi = subpathEnds(iconNamed("wifi")->path());
    ASSERT_GE(wifi.size(), 3);
    const double radii[] = {16, 32, 48};
    for (int k = 0; k < 3; ++k) {
        const double r = radii[k];
        expectNear(wifi[k].first, {50 + r * std::cos(-0.78 * kPi), 80 + r * std::sin(-0.78 * kPi)}, "wifi start");
        expectNear(wifi[k].second, {50 + r * std::cos(-0.22 * kPi), 80 + r * std::sin(-0.22 * kPi)}, "wifi end");
        // Both ends lie above the centre: the arcs open upwards.
        EXPECT_LT(wifi[k].first.y(), 80);
    }
    const auto loop = subpathEnds(iconNamed("arrowLoop")->path());
    ASSERT_GE(loop.size(), 1);
    expectNear(loop[0].first, {50 + 36 * std::cos(-0.35 * kPi), 50 + 36 * std::sin(-0.35 * kPi)}, "loop start");
    expectNear(loop[0].second, {50 + 36 * std::cos(1.25 * kPi), 50 + 36 * std::sin(1.25 * kPi)}, "loop end");

    // The lock's shackle goes over the top, not under it.
    EXPECT_NEAR(iconNamed("lock")->path().boundingRect().top(), 14, 0.01);
    EXPECT_NEAR(pointOnOval(QRectF(0, 0, 100, 100), kPi / 2).y(), 100, 1e-9);
}

TEST(BackdropIcons, ShadeStrokes)
{
    QPainterPath path;
    shade(path, 3, 60, 62, 70, 80);
    const auto strokes = subpathEnds(path);
    ASSERT_EQ(strokes.size(), 3);
    const double starts[] = {61.6667, 65, 68.3333};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(strokes[k].first.x(), starts[k], 1e-3);
        EXPECT_DOUBLE_EQ(strokes[k].first.y(), 80);
        EXPECT_NEAR(strokes[k].second.x() - strokes[k].first.x(), 8.1, 1e-9);
        EXPECT_DOUBLE_EQ(strokes[k].second.y(), 62);
    }
}

TEST(BackdropIcons, TheDrawingDoesNotDependOnThePen)
{
    // Drawn twice with pens of other colours, every icon covers the same pixels and leaves the
    // painter's pen as it was.
    for (const Icon &icon : allIcons()) {
        EXPECT_EQ(icon.path(), icon.path()) << icon.name;
        QImage first(100, 100, QImage::Format_ARGB32_Premultiplied), second = first;
        first.fill(Qt::transparent);
        second.fill(Qt::transparent);
        const QPen red(Qt::red, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const QPen blue(Qt::blue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        {
            QPainter p(&first);
            p.setPen(red);
            drawIcon(p, red, icon);
            EXPECT_EQ(p.pen(), red) << icon.name;
        }
        {
            QPainter p(&second);
            drawIcon(p, blue, icon);
        }
        int covered = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(qAlpha(first.pixel(x, y)), qAlpha(second.pixel(x, y))) << icon.name;
                covered += qAlpha(first.pixel(x, y)) > 0;
            }
        // Stroked only: an outline covers far less than the box.
        EXPECT_GT(covered, 0) << icon.name;
        EXPECT_LT(covered, 5000) << icon.name;
    }
}
