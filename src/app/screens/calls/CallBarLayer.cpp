/*
 * Slides a call bar in above the app's content and paints it. CallBarLayer::update_() decides from
 * the call's phase and the open state of the call screen whether the bar is wanted, and drives one
 * animation; place() turns its progress into the geometry of both content and bar. CallBar reads
 * its text, action and colour from the call service whenever they are needed, but takes its text
 * widths from the last refresh(), so refresh() has to run before it paints.
 */
#include "screens/calls/CallBarLayer.h"

#include "calls/CallService.h"
#include "screens/calls/CallScreen.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quillmar {

namespace {

// The bar's own colours, the same in a light and a dark theme: green while the call rings in or
// runs, blue while it is placed or connecting.
const QColor kRunning(0x16, 0xA3, 0x4A);
const QColor kPlacing(0x02, 0x84, 0xC7);

// Used both to measure in refresh() and to draw in paintEvent(), so the stored widths fit the
// painted text.
theme::TextStyle nameStyle(const QWidget *bar)
{
    return theme::TextRoles::strongCaption(theme::themeOf(bar).textTheme).withColor(Qt::white).withWeight(700);
}

theme::TextStyle stateStyle(const QWidget *bar)
{
    theme::TextStyle style = theme::TextRoles::caption(theme::themeOf(bar).textTheme).withColor(Qt::white);
    style.tabularFigures = true; // the running time does not jiggle
    return style;
}

// The phases that call for a bar. place() also uses it to tell a call that has ended from one
// whose screen was opened.
bool barPhase(CallPhase phase)
{
    return phase == CallPhase::outgoing || phase == CallPhase::incoming || phase == CallPhase::connecting ||
           phase == CallPhase::active;
}

} // namespace

// Takes the child over as its own widget. Without a service no bar is made and nothing is
// connected; place() then just gives the child the full area on each resize.
CallBarLayer::CallBarLayer(QWidget *child, CallService *calls, QWidget *parent)
    : QWidget(parent), m_child(child), m_calls(calls)
{
    m_child->setParent(this);
    m_slide.setDuration(220);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // By the time this signal comes the animation has stopped, so place() takes the exact end
    // position from m_wanted.
    connect(&m_slide, &QVariantAnimation::finished, this, [this] { place(); });
    if (!calls)
        return;
    m_bar = new calls::CallBar(*calls, this);
    m_bar->hide();
    connect(calls, &CallService::changed, this, &CallBarLayer::update_);
    connect(&calls::CallScreen::open(), &calls::CallScreenOpen::changed, this, &CallBarLayer::update_);
    // Picks up a call that was already under way when the layer was made.
    update_();
}

QWidget *CallBarLayer::bar() const
{
    // Defined here because the conversion to QWidget needs the full CallBar type, which the header
    // only declares ahead of this class.
    return m_bar;
}

// Runs on every change of the call service or of the call screen's open state, though the slide
// restarts only when the answer to "is the bar wanted" changes.
void CallBarLayer::update_()
{
    const bool wanted = m_calls && barPhase(m_calls->phase()) && !calls::CallScreen::open().value();
    // Comes before the early return: while the bar stays wanted, its text must still follow the
    // call from, say, connecting to active.
    if (m_bar && wanted)
        m_bar->refresh();
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    // A slide that is turned round midway goes on from where it is: opening the call screen at 0.4
    // runs from 0.4 to 0 instead of jumping to 1 first. At rest it starts from the end opposite to
    // the new target.
    const double from = m_slide.state() == QAbstractAnimation::Running ? m_slide.currentValue().toDouble() : (wanted ? 0.0 : 1.0);
    m_slide.stop();
    m_slide.setStartValue(from);
    m_slide.setEndValue(wanted ? 1.0 : 0.0);
    // When the call screen comes the bar slides away; when the call ends it goes at once (place()
    // hides it) and the content slides back up.
    m_slide.start();
}

// With a height of 38 and t at 0.5 the offset is 19: the child starts at y 19 and is 19 shorter,
// and the bar lies at y -19 with its lower half showing. At rest t is 1 or 0 by m_wanted.
void CallBarLayer::place()
{
    const double t = m_slide.state() == QAbstractAnimation::Running ? m_slide.currentValue().toDouble() : (m_wanted ? 1.0 : 0.0);
    const int height = kTopInset + kBarHeight;
    const int offset = int(std::lround(height * t));
    m_child->setGeometry(0, offset, width(), std::max(0, this->height() - offset));
    if (!m_bar)
        return;
    // Once the call has ended the bar would have nothing true to say, so it is hidden even though
    // t is still above 0.
    const bool ended = m_calls && !barPhase(m_calls->phase());
    m_bar->setVisible(t > 0 && !ended);
    m_bar->setGeometry(0, offset - height, width(), height);
    m_bar->raise();
}

void CallBarLayer::resizeEvent(QResizeEvent *)
{
    place();
}

namespace calls {

CallBar::CallBar(CallService &calls, QWidget *parent) : QWidget(parent), m_calls(calls)
{
    setObjectName(QStringLiteral("call-bar"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ui::setAccessibleRole(this, QAccessible::Button);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CallBar::refresh);
}

// The result has to begin with exactly the name, or "Call" without a peer: paintEvent() cuts that
// many characters off the front to get the state. In an active call a non-empty status from the
// service takes the place of the running time.
QString CallBar::text() const
{
    const CallPhase phase = m_calls.phase();
    QString status;
    if (phase == CallPhase::active)
        status = !m_calls.status().isEmpty() ? m_calls.status()
                                             : CallScreen::elapsedText(m_calls.connectedAt(), QDateTime::currentDateTime());
    else if (phase == CallPhase::incoming)
        status = QStringLiteral("Incoming call · tap to answer");
    else
        status = !m_calls.status().isEmpty() ? m_calls.status() : QStringLiteral("Calling…");
    const QString name = m_calls.peer() ? m_calls.peer()->displayName() : QStringLiteral("Call");
    return name + QStringLiteral("  ·  ") + status;
}

QString CallBar::action() const
{
    return m_calls.phase() == CallPhase::incoming ? QStringLiteral("Open") : QStringLiteral("Return");
}

QColor CallBar::colour() const
{
    const CallPhase phase = m_calls.phase();
    return phase == CallPhase::active || phase == CallPhase::incoming ? kRunning : kPlacing;
}

// Called by the layer on changes and by the bar's own tick once a second during an active call,
// which keeps the running time moving.
void CallBar::refresh()
{
    if (m_calls.phase() == CallPhase::active) {
        // Starting a running timer again would begin its second anew, and frequent changes could
        // then hold back the tick.
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        // After a call ends the layer no longer refreshes the bar, so it is the next tick that
        // gets here and stops the timer.
        m_tick.stop();
    }
    setAccessibleName(text() + QStringLiteral(", ") + action());
    // Measured here, not while painting.
    const QString name = m_calls.peer() ? m_calls.peer()->displayName() : QStringLiteral("Call");
    m_nameWidth = ui::textSize(nameStyle(this), name).width() + 1;
    m_labelWidth = ui::textSize(nameStyle(this), action()).width() + 1;
    update();
}

void CallBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colour());
    const QColor ink(Qt::white);
    // The content sits in the lowest kBarHeight pixels, so a top inset would be filled with colour
    // but hold no text.
    const QRectF row(0, height() - CallBarLayer::kBarHeight, width(), CallBarLayer::kBarHeight);
    const double mid = row.center().y();
    ui::drawIcon(painter, QRectF(14, mid - 10, 20, 20), m_calls.video() ? QStringLiteral("videocam") : QStringLiteral("call"), ink, 18);

    const theme::TextStyle strong = nameStyle(this);
    const theme::TextStyle plain = stateStyle(this);
    const QString label = action();
    const double chevron = 20;
    // Where name and state must stop, worked out from the right edge. At width 400 with a label 50
    // wide, end is 304, the label runs from 316 to 366 and the chevron from 370 to 390.
    const double end = row.right() - 10 - chevron - 4 - m_labelWidth - 12;
    // The name in bold, then the state; the line is cut with an ellipsis where it must be.
    const QString name = m_calls.peer() ? m_calls.peer()->displayName() : QStringLiteral("Call");
    const QString rest = text().mid(name.size());
    const double start = 44;
    // The name has first claim on the space. With end at 304 there are 260 pixels: a name of 100
    // leaves 160 for the state, and one of 300 is cut to 260 and leaves none.
    const double nameWidth = std::min(m_nameWidth, std::max(0.0, end - start));
    ui::drawText(painter, QRectF(start, row.top(), nameWidth, row.height()), strong, name, Qt::AlignLeft | Qt::AlignVCenter, 1);
    ui::drawText(painter, QRectF(start + nameWidth, row.top(), std::max(0.0, end - start - nameWidth), row.height()), plain, rest,
                 Qt::AlignLeft | Qt::AlignVCenter, 1);
    ui::drawText(painter, QRectF(end + 12, row.top(), m_labelWidth, row.height()), strong, label, Qt::AlignLeft | Qt::AlignVCenter, 1);
    ui::drawIcon(painter, QRectF(row.right() - 10 - chevron, mid - chevron / 2, chevron, chevron), QStringLiteral("chevron_right"), ink, 20);
    if (hasFocus()) {
        QPen pen(ink, 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 so that the 2-pixel pen, centred on the line, falls wholly inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void CallBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the bar, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_calls.showScreen();
}

void CallBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        m_calls.showScreen();
        return;
    }
    // Other keys, Tab among them, keep their usual handling.
    QWidget::keyPressEvent(event);
}

} // namespace calls

} // namespace quillmar
