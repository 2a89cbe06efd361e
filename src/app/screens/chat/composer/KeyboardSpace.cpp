/*
 * Keeps a strip whose height is the larger of the keyboard's inset and the eased opening of a
 * panel, so one can take over from the other. The requested panel and the one still on show are
 * held apart: closing clears the first at once, and the second stays until the closing run ends.
 * measure() brings in insets, setPanel() starts or stops the animation, and both end in
 * relayout(), which turns the state into a fixed height and the panel's geometry. A close towards
 * the keyboard first waits, until either the inset has risen or the scheduled fallback fires.
 */
#include "screens/chat/composer/KeyboardSpace.h"

#include <QEasingCurve>
#include <QEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

KeyboardSpace::KeyboardSpace(QWidget *parent, QWidget *panel) : QWidget(parent)
{
    setObjectName(QStringLiteral("keyboard-space"));
    m_insetSource = [] { return 0.0; }; // a desktop: no on-screen keyboard
    // With this object as the timer's context, a pending call is dropped when the strip is
    // destroyed.
    m_scheduler = [this](int ms, std::function<void()> then) { QTimer::singleShot(ms, this, std::move(then)); };
    m_open = new QVariantAnimation(this);
    m_open->setStartValue(0.0);
    m_open->setEndValue(1.0);
    m_open->setDuration(240);
    connect(m_open, &QVariantAnimation::valueChanged, this, &KeyboardSpace::relayout);
    connect(m_open, &QAbstractAnimation::finished, this, [this] {
        // Glided away: the panel goes once it is still closed.
        if (m_open->direction() == QAbstractAnimation::Backward && !m_panel) {
            if (m_shown)
                m_shown->hide();
            m_shown = nullptr;
            relayout();
        }
    });
    m_panel = panel;
    m_shown = panel;
    if (panel) {
        panel->setParent(this);
        // Seeking without start() puts the value at 1 straight away, so a panel given at
        // construction does not slide in.
        m_open->setCurrentTime(m_open->duration());
        panel->show();
    }
    QPointer<KeyboardSpace> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->measure();
    });
    relayout();
}

void KeyboardSpace::setInsetSource(InsetSource source)
{
    // measure() calls the source unchecked, so an empty one is replaced by a source that answers
    // 0.
    m_insetSource = source ? std::move(source) : InsetSource([] { return 0.0; });
}

void KeyboardSpace::setScheduler(Scheduler scheduler)
{
    if (scheduler)
        m_scheduler = std::move(scheduler);
}

double KeyboardSpace::openness() const
{
    return m_open->currentValue().toDouble();
}

bool KeyboardSpace::moving() const
{
    return m_open->state() == QAbstractAnimation::Running;
}

// Both curves agree at 0 and 1 but differ between: at 0.5 the panel takes 0.875 of its height
// while opening and 0.125 while closing, so a closing panel falls fast first and settles slowly.
double KeyboardSpace::eased() const
{
    const double t = std::clamp(openness(), 0.0, 1.0);
    // Ease-out forwards, ease-in backwards.
    const QEasingCurve curve(m_open->direction() == QAbstractAnimation::Forward ? QEasingCurve::OutCubic
                                                                                : QEasingCurve::InCubic);
    return curve.valueForProgress(t);
}

void KeyboardSpace::measure()
{
    const double inset = m_insetSource();
    if (inset == m_inset)
        return;
    m_inset = inset;
    // Insets of 150 or less are not taken for a keyboard. While one is awaited its partial heights
    // are not stored either, as the remembered height is the mark the rise is compared with.
    if (inset > 150 && !m_awaitKeyboard)
        m_keyboard = inset;
    relayout();
    // With 300 remembered, the panel starts to leave at an inset of 298. If no keyboard was ever
    // seen there is no mark, and only the scheduled fallback ends the wait.
    if (m_awaitKeyboard && m_keyboard > 0 && inset >= m_keyboard - 2) {
        m_awaitKeyboard = false;
        glideAway();
    }
}

void KeyboardSpace::setSearchHeight(std::optional<double> height)
{
    if (height == m_searchHeight)
        return;
    m_searchHeight = height;
    relayout();
}

void KeyboardSpace::setPanel(QWidget *panel, bool toKeyboard)
{
    QWidget *before = m_panel;
    if (panel == before)
        return;
    m_panel = panel;
    if (panel) {
        if (m_shown && m_shown != panel)
            m_shown->hide();
        m_shown = panel;
        if (panel->parentWidget() != this)
            panel->setParent(this);
        panel->show();
    }
    // Replacing one panel by another skips both branches: height and openness stay, only the shown
    // widget changes.
    if (panel && !before) {
        // Opened: as tall as the keyboard was, a little more.
        m_awaitKeyboard = false;
        ++m_waits;
        // A keyboard of 300 gives 360; one of 250 is raised to 320 and one of 400 is cut to 460.
        m_height = m_keyboard > 0 ? std::clamp(m_keyboard * 1.2, 320.0, 460.0) : defaultHeight;
        m_open->stop();
        m_open->setDirection(QAbstractAnimation::Forward);
        m_open->setDuration(240);
        if (m_inset > 80) {
            m_open->setCurrentTime(m_open->duration()); // in the keyboard's place at once
        } else {
            const double from = openness();
            m_open->start();
            m_open->setCurrentTime(int(std::lround(from * m_open->duration())));
        }
    } else if (!panel && before) {
        m_searchHeight.reset();
        if (toKeyboard) {
            m_awaitKeyboard = true;
            // The number ties the callback to this wait. If the panel is reopened and closed again
            // within the 700 ms, the first callback finds a higher number and does nothing.
            const int wait = ++m_waits;
            QPointer<KeyboardSpace> self(this);
            m_scheduler(awaitMs, [self, wait] {
                if (!self || self->m_waits != wait || !self->m_awaitKeyboard || self->m_panel)
                    return;
                self->m_awaitKeyboard = false;
                self->glideAway();
            });
        } else {
            glideAway();
        }
    }
    relayout();
}

void KeyboardSpace::glideAway()
{
    // Read before the direction and duration change, since both can move a stopped animation's
    // position. Half open, 0.5 becomes 100 of 200 ms, and the run back takes the remaining 100.
    const double from = openness();
    m_open->stop();
    m_open->setDirection(QAbstractAnimation::Backward);
    m_open->setDuration(200);
    // Nothing is left to animate, so the clean-up of the finished handler is done here directly.
    if (from <= 0) {
        if (!m_panel && m_shown) {
            m_shown->hide();
            m_shown = nullptr;
        }
        relayout();
        return;
    }
    m_open->start();
    m_open->setCurrentTime(int(std::lround(from * m_open->duration())));
}

// A panel with a search field sits on top of the keyboard: an inset of 300 and a search height of
// 120 make 420. Otherwise the two share the room and the taller one decides.
double KeyboardSpace::spaceHeight() const
{
    const bool extra = m_panel && m_searchHeight && m_inset > 80;
    if (extra)
        return m_inset + *m_searchHeight;
    return std::max(m_inset, eased() * m_height);
}

double KeyboardSpace::panelLayoutHeight() const
{
    const bool extra = m_panel && m_searchHeight && m_inset > 80;
    return extra ? *m_searchHeight : m_height;
}

// The panel gets its full layout height even while the strip is lower, so its content is not laid
// out anew on each frame of the slide.
void KeyboardSpace::relayout()
{
    const int h = int(std::lround(spaceHeight()));
    if (height() != h || minimumHeight() != h)
        setFixedHeight(h);
    if (m_shown)
        m_shown->setGeometry(0, 0, width(), int(std::lround(panelLayoutHeight()))); // clipped from its foot
}

QSize KeyboardSpace::sizeHint() const
{
    return {0, int(std::lround(spaceHeight()))};
}

QSize KeyboardSpace::minimumSizeHint() const
{
    return sizeHint();
}

bool KeyboardSpace::event(QEvent *event)
{
    // The strip's own setFixedHeight() also leads here; measure() returns at once on an unchanged
    // inset, which keeps this from looping.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Resize)
        measure();
    return QWidget::event(event);
}

void KeyboardSpace::resizeEvent(QResizeEvent *)
{
    if (m_shown)
        m_shown->setGeometry(0, 0, width(), int(std::lround(panelLayoutHeight())));
}

} // namespace quillmar::chat
