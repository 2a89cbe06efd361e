#pragma once
// The ring round an avatar of a person with stories: none (only its space), seen (a muted,
// still sweep of the six ring colours) or fresh (the bright sweep, turning once every 5 s).
// Every turning ring reads one shared clock, which runs only while some ring turns; each ring
// repaints only its own rectangle on the clock's ticks.
//
// StoryAvatar draws a user's avatar inside the ring when the store has stories of that user
// (never the user's own), sized so the outer size stays the avatar's, and opens those stories on
// a tap. Painted lists use the same sizes and painter without a widget (ringSizes, paintRing).

#include "models/Story.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {

class Chat;
class ChatStore;
class Services;

enum class RingState { none, seen, fresh };

// The stories of `userId` among the others' in the store (never the user's own); none for a
// group without stories.
std::optional<StoryGroup> storyGroupOf(const ChatStore &store, qint64 userId);
// The ring of a chat list row: a private chat's peer only (not the notes chat, not a bot).
std::optional<StoryGroup> storyGroupOf(const ChatStore &store, const Chat &chat);
inline RingState ringStateOf(const std::optional<StoryGroup> &group)
{
    return !group ? RingState::none : group->allSeen() ? RingState::seen : RingState::fresh;
}
// The ring of a chat list row, read in place (paint copies no group).
RingState ringStateOf(const ChatStore &store, const Chat &chat);

// The one clock of every turning ring.
class RingClock : public QObject {
    Q_OBJECT
public:
    static RingClock &instance();
    static constexpr int kTurnMs = 5000;
    // The turn now, 0 … 1.
    double turn() const;
    // A ring that turns holds the clock; it ticks while any hold it.
    void hold(const QObject *ring);
    void release(const QObject *ring);
    bool running() const { return m_timer.isActive(); }
    int holders() const { return int(m_holders.size()); }

Q_SIGNALS:
    void ticked();

private:
    RingClock();
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<const QObject *> m_holders;
};

struct RingSizes {
    double ring = 0;
    double gap = 0;
    double inner = 0; // the plain avatar's radius inside
};

// For an avatar of `radius`: ring 0.085 r within 2 … 4, gap 0.075 r within 1.8 … 3.5.
RingSizes ringSizes(double radius);

// Draws the ring filling `box` (a square), `ring` thick, with the plain circle of `gap` inside it
// in `surface`; `turn` (0 … 1, clockwise on screen) for a fresh ring.
void paintRing(QPainter &painter, const QRectF &box, RingState state, double ring, double gap, const QColor &surface,
               double turn = 0);
// The page's surface under rings: surface container (dark) or lowest (light).
QColor ringSurface(const QWidget *widget);

// A ring round `child` (re-parented and centred in it).
class StoryRing : public QWidget {
    Q_OBJECT
public:
    StoryRing(RingState state, QWidget *child, double ring, double gap, QWidget *parent = nullptr);
    ~StoryRing() override;
    void setState(RingState state);
    RingState state() const { return m_state; }
    // Whether this ring holds the shared clock (exactly while fresh).
    bool turning() const { return m_turning; }
    QWidget *child() const { return m_child; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();

    RingState m_state;
    QWidget *m_child;
    double m_ring;
    double m_gap;
    bool m_turning = false;
};

// A user's avatar that carries the ring of the user's stories. `builder` makes the plain avatar
// at a radius (it is asked again when the ring comes or goes).
class StoryAvatar : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(double radius, QWidget *parent)>;
    StoryAvatar(Services &services, std::optional<qint64> userId, double radius, Builder builder, bool openOnTap = true,
                QWidget *parent = nullptr);

    std::optional<qint64> userId() const { return m_userId; }
    double radius() const { return m_radius; }
    // The group the ring stands for, if any.
    const std::optional<StoryGroup> &group() const { return m_group; }
    StoryRing *ring() const { return m_ringWidget; }
    QWidget *avatar() const { return m_avatar; }
    void setUserId(std::optional<qint64> userId);
    QSize sizeHint() const override;

Q_SIGNALS:
    void opened();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void rebuild();

    Services &m_services;
    std::optional<qint64> m_userId;
    double m_radius;
    Builder m_builder;
    bool m_openOnTap;
    std::optional<StoryGroup> m_group;
    bool m_allSeen = false;
    QWidget *m_avatar = nullptr;
    StoryRing *m_ringWidget = nullptr;
};

} // namespace quillmar
