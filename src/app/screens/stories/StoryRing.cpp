/*
 * Draws the coloured ring that marks an avatar whose user has stories, and keeps it in step with
 * the chat store. The lookups at the top find a user's group, and whether all of it was seen
 * decides the ring's state. StoryAvatar repeats that lookup at each storiesChanged and holds
 * either a bare avatar or a StoryRing around one. Fresh rings hold the shared RingClock, whose
 * timer runs only while it has holders, and repaint at each tick. paintRing() takes its pictures
 * from QPixmapCache, so rings that look alike share the drawing.
 */
#include "screens/stories/StoryRing.h"

#include "screens/stories/StoryViewerScreen.h"
#include "startup/Services.h"
#include "models/Chat.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "util/Detached.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmar {

namespace {

// Round the circle clockwise from the top: cyan, blue, violet, pink, amber, and cyan again.
constexpr std::array<QRgb, 6> kRingColours = {0xFF22D3EE, 0xFF3B82F6, 0xFF8B5CF6, 0xFFEC4899, 0xFFF59E0B, 0xFF22D3EE};

// The sweep of `colours` clockwise on screen, turned clockwise by `turn` (0 … 1). QConicalGradient
// runs counter-clockwise from three o'clock: stops are mirrored and the turn negated here, once.
QConicalGradient clockwiseSweep(const QPointF &centre, double turn, const std::array<QColor, 6> &colours)
{
    QConicalGradient sweep(centre, -360.0 * turn);
    // Colour 1 of 6 gets the stop 1 - 1/5 = 0.8, which is 288° counter-clockwise and so 72°
    // clockwise from the start. A turn of 0.25 makes the start angle -90°, a quarter further
    // clockwise. The first and last colours are equal, so the seam does not show.
    for (size_t i = 0; i < colours.size(); ++i)
        sweep.setColorAt(1.0 - double(i) / double(colours.size() - 1), colours[i]);
    return sweep;
}

} // namespace

namespace {

// The user's own group never rings; a group without stories has nothing to open.
const StoryGroup *groupIn(const ChatStore &store, qint64 userId)
{
    // The first group of that user decides, even when it is empty. The result points into the
    // store's list and holds only until that list changes, which is why storyGroupOf() gives out
    // copies.
    for (const StoryGroup &each : store.stories())
        if (!each.mine && each.user.id == userId)
            return each.stories.isEmpty() ? nullptr : &each;
    return nullptr;
}

const StoryGroup *groupIn(const ChatStore &store, const Chat &chat)
{
    // Only a private chat with another person can have a ring. The peer is tested here because it
    // is dereferenced just below.
    if (chat.type != QLatin1String("private") || chat.notes || chat.isBotChat() || !chat.peer)
        return nullptr;
    return groupIn(store, chat.peer->id);
}

} // namespace

std::optional<StoryGroup> storyGroupOf(const ChatStore &store, qint64 userId)
{
    const StoryGroup *group = groupIn(store, userId);
    return group ? std::optional<StoryGroup>(*group) : std::nullopt;
}

std::optional<StoryGroup> storyGroupOf(const ChatStore &store, const Chat &chat)
{
    const StoryGroup *group = groupIn(store, chat);
    return group ? std::optional<StoryGroup>(*group) : std::nullopt;
}

RingState ringStateOf(const ChatStore &store, const Chat &chat)
{
    const StoryGroup *group = groupIn(store, chat);
    return !group ? RingState::none : group->allSeen() ? RingState::seen : RingState::fresh;
}

// ---- the clock ------------------------------------------------------------------------------------

RingClock &RingClock::instance()
{
    // Since it is not deleted at exit, a ring destroyed late in the shutdown can still call
    // release() on it.
    static RingClock *clock = new RingClock; // lives for the process
    return *clock;
}

RingClock::RingClock()
{
    // 33 ms gives about 30 repaints a second.
    m_timer.setInterval(33);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RingClock::ticked);
    // Started once and left running while the timer stops and starts, so the rings' position
    // depends on time alone and not on the number of ticks. A late tick makes them skip ahead
    // instead of slowing down.
    m_clock.start();
}

double RingClock::turn() const
{
    // The remainder is at most kTurnMs - 1, so the result runs from 0 up to but not including 1.
    return double(m_clock.elapsed() % kTurnMs) / kTurnMs;
}

void RingClock::hold(const QObject *ring)
{
    // A ring counts once however often it holds, so one release() is enough to let go.
    if (!m_holders.contains(ring))
        m_holders.append(ring);
    if (!m_timer.isActive())
        m_timer.start();
}

void RingClock::release(const QObject *ring)
{
    // A ring that holds nothing may call this too: the list stays as it is. StoryRing's destructor
    // relies on that.
    m_holders.removeAll(ring);
    if (m_holders.isEmpty())
        m_timer.stop();
}

// ---- sizes and painting ------------------------------------------------------------------------------

RingSizes ringSizes(double radius)
{
    RingSizes sizes;
    // Ring and gap grow with the radius within limits. A radius of 30 gives 2.55 and 2.25 and
    // leaves 25.2 for the avatar; at 20 both lower limits apply, 2.0 and 1.8, and leave 16.2; at
    // 60 the upper ones, 4.0 and 3.5, leave 52.5.
    sizes.ring = std::clamp(0.085 * radius, 2.0, 4.0);
    sizes.gap = std::clamp(0.075 * radius, 1.8, 3.5);
    sizes.inner = radius - sizes.ring - sizes.gap;
    return sizes;
}

QColor ringSurface(const QWidget *widget)
{
    const theme::ColorScheme scheme = ui::schemeOf(widget);
    const QColor pick = theme::themeOf(widget).isDark() ? scheme.surfaceContainer : scheme.surfaceContainerLowest;
    return pick.isValid() ? pick : scheme.surface;
}

namespace {

// One ring drawn into a picture of `side` device pixels.
QPixmap drawnRing(int side, qreal ratio, RingState state, double ring, const QColor &surface, double turn)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter starts, so that drawing is in logical units: 120 device pixels at a
    // ratio of 2 make a box of 60.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(0, 0, side / ratio, side / ratio);
    if (state != RingState::none) {
        std::array<QColor, 6> colours;
        for (size_t i = 0; i < colours.size(); ++i) {
            const QColor c = QColor::fromRgba(kRingColours[i]);
            colours[i] = state == RingState::seen ? ui::blend(c, surface, 0.55) : c;
        }
        // Two ellipses in one path under the default odd-even rule: the inner one becomes a hole,
        // and only the band between them is filled.
        QPainterPath band;
        band.addEllipse(box);
        band.addEllipse(box.adjusted(ring, ring, -ring, -ring));
        painter.setBrush(clockwiseSweep(box.center(), state == RingState::fresh ? turn : 0, colours));
        painter.drawPath(band);
    }
    // Drawn in every state, so a ring of state none is still a plain disc of the surface colour.
    painter.setBrush(surface);
    painter.drawEllipse(box.adjusted(ring, ring, -ring, -ring));
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

} // namespace

void paintRing(QPainter &painter, const QRectF &box, RingState state, double ring, double gap, const QColor &surface,
               double turn)
{
    Q_UNUSED(gap); // the plain circle inside the ring is the surface; the avatar covers its middle
    // A sweep gradient is costly to fill: each look (and each of 150 steps of a turn) is drawn
    // once into a picture that every ring of that size shares.
    constexpr int kSteps = 150;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At least 1, because an image without a side cannot be painted on. A box 48 wide at a ratio
    // of 1.5 needs 72 pixels.
    const int side = std::max(1, int(std::ceil(box.width() * ratio)));
    // A turn of 0.5 is step 75. The remainder brings a turn of exactly 1 back to step 0, and the
    // states that do not turn stay at step 0 and need one picture each.
    const int step = state == RingState::fresh ? int(std::floor(turn * kSteps)) % kSteps : 0;
    // The key has to name everything that drawnRing() draws from. A new parameter there that is
    // missing here would let rings of different looks share one picture.
    const QString key = QStringLiteral("story-ring:%1:%2:%3:%4:%5:%6")
                            .arg(side)
                            .arg(ratio)
                            .arg(ring)
                            .arg(surface.rgba())
                            .arg(int(state))
                            .arg(step);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // Drawn at the step's own angle and not at `turn`, so the stored picture does not depend
        // on which moment within the step came first.
        picture = drawnRing(side, ratio, state, ring, surface, double(step) / kSteps);
        QPixmapCache::insert(key, picture);
    }
    // The source rectangle is in the picture's own pixels, the target in logical units.
    painter.drawPixmap(box, picture, QRectF(picture.rect()));
}

// ---- the ring widget ------------------------------------------------------------------------------------

StoryRing::StoryRing(RingState state, QWidget *child, double ring, double gap, QWidget *parent)
    : QWidget(parent), m_state(state), m_child(child), m_ring(ring), m_gap(gap)
{
    setObjectName(QStringLiteral("story-ring"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_child)
        m_child->setParent(this);
    // Every ring is connected to the clock, but one that is not fresh ignores the ticks.
    connect(&RingClock::instance(), &RingClock::ticked, this, [this] {
        if (m_turning)
            update(); // this ring's own rectangle only
    });
    sync();
}

StoryRing::~StoryRing()
{
    // Without this the clock would keep the address of a dead ring as a holder, and its timer
    // would not stop.
    RingClock::instance().release(this);
}

void StoryRing::setState(RingState state)
{
    if (m_state == state)
        return;
    m_state = state;
    sync();
    update();
}

void StoryRing::sync()
{
    const bool fresh = m_state == RingState::fresh;
    // Acts on a change only, so going from seen to none leaves the clock alone.
    if (fresh == m_turning)
        return;
    m_turning = fresh;
    if (fresh)
        RingClock::instance().hold(this);
    else
        RingClock::instance().release(this);
}

QSize StoryRing::sizeHint() const
{
    const QSize inner = m_child ? m_child->sizeHint() : QSize(0, 0);
    // Rounded up so that the child is not squeezed: 2 × (2.2 + 2) = 8.4 becomes 9.
    const int pad = int(std::ceil(2 * (m_ring + m_gap)));
    return inner + QSize(pad, pad);
}

void StoryRing::resizeEvent(QResizeEvent *)
{
    if (!m_child)
        return;
    const double pad = m_ring + m_gap;
    // toAlignedRect() rounds outward, so a fractional pad makes the child slightly larger rather
    // than smaller.
    m_child->setGeometry(QRectF(QPointF(pad, pad), QSizeF(width() - 2 * pad, height() - 2 * pad)).toAlignedRect());
}

void StoryRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The ring stays a circle in an oblong widget: 60 × 50 gives a side of 50, placed 5 in from
    // the left.
    const double side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paintRing(painter, box, m_state, m_ring, m_gap, ringSurface(this), RingClock::instance().turn());
}

// ---- the story avatar ------------------------------------------------------------------------------------

StoryAvatar::StoryAvatar(Services &services, std::optional<qint64> userId, double radius, Builder builder,
                         bool openOnTap, QWidget *parent)
    : QWidget(parent), m_services(services), m_userId(userId), m_radius(radius), m_builder(std::move(builder)),
      m_openOnTap(openOnTap)
{
    setObjectName(QStringLiteral("story-avatar"));
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = int(std::ceil(2 * radius));
    setFixedSize(side, side);
    connect(&m_services.store(), &ChatStore::storiesChanged, this, &StoryAvatar::follow);
    follow();
    if (!m_avatar)
        rebuild();
}

void StoryAvatar::setUserId(std::optional<qint64> userId)
{
    if (m_userId == userId)
        return;
    m_userId = userId;
    m_group.reset();
    follow();
    // follow() alone is not enough: if neither the old nor the new user has stories it sees no
    // change and would leave the old user's avatar in place.
    rebuild();
}

QSize StoryAvatar::sizeHint() const
{
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

void StoryAvatar::follow()
{
    std::optional<StoryGroup> group;
    if (m_userId) {
        group = storyGroupOf(m_services.store(), *m_userId);
    }
    const bool allSeen = group && group->allSeen();
    const bool had = m_group.has_value();
    // Only the presence of a group and its seen state alter the widgets. A further story in a
    // group that is still unwatched skips the rebuild, but m_group is replaced all the same, so
    // that a tap opens the current stories.
    const bool same = had == group.has_value() && allSeen == m_allSeen;
    m_group = std::move(group);
    m_allSeen = allSeen;
    if (same && m_avatar)
        return; // the pair (group, all seen) did not change
    rebuild();
}

void StoryAvatar::rebuild()
{
    // The ring owns the avatar inside it; without a ring the avatar is this widget's own.
    if (m_ringWidget) {
        // This deletes the avatar as well, being the ring's child. Deleting m_avatar too would
        // free it twice, so it is only set to null below.
        delete m_ringWidget;
        m_ringWidget = nullptr;
    } else {
        delete m_avatar;
    }
    m_avatar = nullptr;
    if (!m_group) {
        m_avatar = m_builder ? m_builder(m_radius, this) : new QWidget(this);
        m_avatar->setGeometry(rect());
        // A child made after its parent was shown stays hidden until it is shown itself.
        m_avatar->show();
        setCursor(Qt::ArrowCursor);
        return;
    }
    const RingSizes sizes = ringSizes(m_radius);
    // Inside a ring the avatar is built at the smaller inner radius and without a parent, as
    // StoryRing adopts it. At a radius of 30 it is built for 25.2.
    m_avatar = m_builder ? m_builder(sizes.inner, nullptr) : new QWidget;
    m_ringWidget = new StoryRing(m_allSeen ? RingState::seen : RingState::fresh, m_avatar, sizes.ring, sizes.gap, this);
    m_ringWidget->setGeometry(rect());
    // When taps open stories, the ring and the avatar let the mouse through, so that press and
    // release arrive at this widget.
    m_ringWidget->setAttribute(Qt::WA_TransparentForMouseEvents, m_openOnTap);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents, m_openOnTap);
    m_ringWidget->show();
    m_avatar->show();
    if (m_openOnTap)
        setCursor(Qt::PointingHandCursor);
}

void StoryAvatar::resizeEvent(QResizeEvent *)
{
    if (m_ringWidget)
        m_ringWidget->setGeometry(rect());
    else if (m_avatar)
        m_avatar->setGeometry(rect());
}

// Accepting the press brings the matching release to this widget; a press left to QWidget is
// ignored and goes on to the parent.
void StoryAvatar::mousePressEvent(QMouseEvent *event)
{
    // The whole square takes the press while a ring opens stories, its corners too.
    if (m_openOnTap && m_group && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void StoryAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the square does not open anything, so a press can be called off by
    // dragging away.
    if (!m_openOnTap || !m_group || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    Q_EMIT opened();
    // A copy, because follow() can replace m_group while the viewer is open.
    const StoryGroup group = *m_group;
    startDetached(watchStories(this, m_services, QList<StoryGroup>{group}, group), QStringLiteral("StoryAvatar.open"));
}

} // namespace quillmar
