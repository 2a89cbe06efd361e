#pragma once
// A message row pulled left by a finger to answer it. While pulled the row slides left and a round
// reply mark grows in the room it uncovers at the right edge; at 70 px the mark turns solid and
// pops, and the device gives a medium tick; let go past it, the row replies (on release, not when
// the threshold is crossed: a pull carried back under 70 answers nothing). Past the threshold the
// row follows with growing resistance and stops short of 104 px; let go, it springs back.
//
// The pull is row state kept by row key; the spring-back, the mark's pop and its fill run on the
// list's RowTransitions clock, so the rows they move repaint with its frames. ListTouch feeds the
// finger's movement in; a mouse never pulls.

#include "models/ChatMessage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

class QPainter;
class QRectF;

namespace quillmar::theme {
struct ColorScheme;
}

namespace quillmar::chat {

class RowTransitions;

// A damped spring (mass 1, stiffness 520, damping 40) towards 0, integrated once from its start
// into a path of one position per millisecond until it rests.
class SwipeSpring {
public:
    static constexpr double kStiffness = 520;
    static constexpr double kDamping = 40;

    SwipeSpring() = default;
    SwipeSpring(double from, double velocity);
    // The position `ms` milliseconds after the start; 0 once at rest.
    double at(double ms) const;
    // How long it runs until it rests.
    int duration() const { return int(m_path.size()); }
    double startVelocity() const { return m_velocity; }

private:
    std::vector<double> m_path;
    double m_velocity = 0;
};

class SwipeToReply : public QObject {
    Q_OBJECT
public:
    static constexpr double kThreshold = 70;
    static constexpr double kMaxPull = 400;
    static constexpr double kMaxVelocity = 2500;

    explicit SwipeToReply(RowTransitions &clock, QObject *parent = nullptr);

    // The pull's handlers: a finger took the row `key` (of `message`), moved by `dx` since the
    // last update (negative is leftward), let go at `vx` px/s, or was taken away.
    void start(const QString &key, MessagePtr message);
    void update(const QString &key, double dx);
    void end(const QString &key, double vx);
    void cancel(const QString &key) { end(key, 0); }

    // The row's leftward shift now (0 at rest).
    double offsetOf(const QString &key) const;
    bool armed(const QString &key) const;
    double distanceOf(const QString &key) const;
    // The spring running for the row, or none.
    const SwipeSpring *springOf(const QString &key) const;
    // Whether the row is pulled or springs back.
    bool moving(const QString &key) const;

    // The row's offset and mark, painted in row coordinates across `width` x `height`: call before
    // the row's own painting, then shift it left by offsetOf.
    void paintMark(QPainter &painter, const QString &key, double width, double height, bool dark,
                   const theme::ColorScheme &scheme) const;

    // The offset a pull of `distance` shows.
    static double offsetFor(double distance);

signals:
    // Let go past the threshold: reply to the message.
    void replied(MessagePtr message);
    // The row's shift or mark changed outside the clock's frames (the finger moved).
    void moved(const QString &key);

private:
    struct Pull {
        double offset = 0;
        double distance = 0;
        bool armed = false;
        bool dragging = false;
        SwipeSpring spring;
        MessagePtr message;
    };

    RowTransitions &m_clock;
    QHash<QString, Pull> m_pulls;
};

} // namespace quillmar::chat
