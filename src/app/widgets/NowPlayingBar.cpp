/*
 * Shows and drives the voice player's loaded item. The player's `changed` signal leads to
 * refresh(), which reads the player afresh, retargets the height animation and pushes the fraction
 * and colour to the seek line; the two text lines are instead pulled from the bar when they paint.
 * The buttons and the `seek` callback only call the player and change nothing on the bar
 * themselves. The seek strip lies over the foot of the row, so SeekableBar filters its events,
 * tells a drag from a tap and hands taps on to the control beneath.
 */
#include "widgets/NowPlayingBar.h"

#include "media/VoicePlayer.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Duration.h"
#include "widgets/SpeedButton.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// In pixels, and exclusive: a sideways move of exactly 4 is still a tap.
constexpr double kDragSlop = 4;

QString fallbackTitle(bool voice)
{
    return voice ? QStringLiteral("Voice message") : QStringLiteral("Audio");
}

// The touch strip along the seek line's foot; it also draws the line, above the row.
class SeekTouch : public QWidget {
public:
    explicit SeekTouch(SeekableBar &bar) : QWidget(&bar), m_bar(bar) { setMouseTracking(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double w = width();
        const std::optional<double> &drag = m_bar.dragged();
        // During a drag the pointer's fraction replaces the playback one, so a setFraction()
        // arriving meanwhile does not pull the line away from the pointer.
        const double shown = std::clamp(drag ? *drag : m_bar.fraction(), 0.0, 1.0);
        // The bar has no getter for its colour; setColour() leaves it in this dynamic property for
        // the strip to read.
        const QColor colour = m_bar.property("lineColour").value<QColor>();
        painter.fillRect(QRectF(0, height() - SeekableBar::lineHeight, w * shown, SeekableBar::lineHeight), colour);
        if (drag)
            painter.fillRect(QRectF(0, height() - 4, w * std::clamp(*drag, 0.0, 1.0), 4), colour);
    }

private:
    SeekableBar &m_bar;
};

// The title over the label and times.
class Lines : public QWidget {
public:
    explicit Lines(NowPlayingBar &bar) : QWidget(&bar), m_bar(bar) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &look = ui::lookOf(this);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        const theme::TextStyle first = look.textTheme.bodyMedium.withWeight(600).withColor(scheme.onSurface);
        theme::TextStyle second = look.textTheme.bodySmall.withColor(scheme.onSurfaceVariant);
        // Digits of equal width keep the times from shifting sideways as the seconds change.
        second.tabularFigures = true;
        const double h1 = first.lineHeightPx();
        const double h2 = second.lineHeightPx();
        // Centres both lines together with the 2 px gap between them.
        const double top = (height() - h1 - h2 - 2) / 2;
        ui::drawText(painter, QRectF(0, top, width(), h1), first, m_bar.firstLine());
        ui::drawText(painter, QRectF(0, top + h1 + 2, width(), h2), second, m_bar.secondLine());
    }

private:
    // Kept as a reference because the parent is no help here: the bar's constructor moves this
    // widget into the row.
    NowPlayingBar &m_bar;
};

} // namespace

// ---------------------------------------------------------------------------------------------

SeekableBar::SeekableBar(QWidget *row, QWidget *parent) : QWidget(parent), m_row(row)
{
    m_row->setParent(this);
    m_touch = new SeekTouch(*this);
    // The filter lets the bar handle the strip's events before the strip itself does;
    // eventFilter() holds the whole drag logic.
    m_touch->installEventFilter(this);
    m_touch->setObjectName(QStringLiteral("seek-line"));
    m_touch->setAccessibleName(QStringLiteral("Seek"));
    m_touch->setFocusPolicy(Qt::NoFocus);
    setColour(Qt::gray);
}

QSize SeekableBar::sizeHint() const
{
    return {m_row->sizeHint().width(), m_row->sizeHint().height() + lineHeight};
}

void SeekableBar::setFraction(double fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    m_touch->update();
}

void SeekableBar::setColour(const QColor &colour)
{
    m_colour = colour;
    setProperty("lineColour", colour);
    m_touch->update();
}

double SeekableBar::fractionAt(double x) const
{
    // Without a width there is nothing to divide by. Otherwise a pointer beyond an edge is held to
    // the ends: x = 450 on a 300 px bar gives 1.
    if (width() <= 0)
        return 0;
    return std::clamp(x / width(), 0.0, 1.0);
}

// Drops the press along with the drag, so the release that follows is ignored and neither seeks
// nor counts as a tap.
void SeekableBar::cancelDrag()
{
    m_pressed = false;
    if (!m_drag)
        return;
    m_drag.reset();
    m_touch->update();
}

void SeekableBar::resizeEvent(QResizeEvent *)
{
    m_row->setGeometry(0, 0, width(), std::max(0, height() - lineHeight));
    // The strip is taller than the line it draws and overlaps the row: at a height of 48 the row
    // spans 0 to 46 and the strip 30 to 48. It must stay raised above the row, or the row would
    // get the presses meant for it.
    m_touch->setGeometry(0, height() - touchHeight, width(), touchHeight);
    m_touch->raise();
}

void SeekableBar::hideEvent(QHideEvent *)
{
    cancelDrag();
}

void SeekableBar::paintEvent(QPaintEvent *) {}

bool SeekableBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_touch)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_drag.reset();
        m_pressAt = mouse->position();
        m_touch->setFocus(Qt::MouseFocusReason); // Escape reaches the drag
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        const QPointF at = static_cast<QMouseEvent *>(event)->position();
        const QPointF moved = at - m_pressAt;
        // A move of (5, 2) starts the drag; (4, 0) is too short and (5, 8) too steep. Once
        // `m_drag` is set this test no longer applies, so the pointer may drift up or return to
        // where it began.
        if (!m_drag && (std::abs(moved.x()) <= kDragSlop || std::abs(moved.x()) < std::abs(moved.y())))
            return true; // not yet a horizontal drag
        m_drag = fractionAt(at.x());
        m_touch->update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressed)
            return false;
        m_pressed = false;
        // Taken and cleared in one step, so the drag is already over when `seek` runs.
        const std::optional<double> chosen = std::exchange(m_drag, std::nullopt);
        m_touch->update();
        if (chosen) {
            if (seek)
                seek(*chosen);
            return true;
        }
        // A tap: it goes to the control of the row under it.
        // The row and the strip are siblings: through their common parent.
        const QPoint inRow = m_row->mapFromParent(m_touch->mapToParent(mouse->position().toPoint()));
        // childAt() gives the deepest widget, which may be a part inside a control, so the loop
        // climbs to the nearest ui::Control. A disabled one ends the search without a click, and
        // bare row background does nothing.
        for (QWidget *under = m_row->childAt(inRow); under && under != m_row; under = under->parentWidget()) {
            if (auto *control = qobject_cast<ui::Control *>(under)) {
                if (control->isEnabled())
                    control->click();
                break;
            }
        }
        return true;
    }
    case QEvent::KeyPress:
        // Escape is consumed only while a press or drag is under way; otherwise it goes on to
        // whoever else handles it.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && (m_drag || m_pressed)) {
            cancelDrag();
            return true;
        }
        return false;
    // Losing the focus drops the drag without seeking. Returning false lets the strip still handle
    // the event itself.
    case QEvent::FocusOut:
        cancelDrag();
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

NowPlayingBar::NowPlayingBar(VoicePlayer *player, QWidget *parent) : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("now-playing"));
    setAutoFillBackground(false);
    ui::followTheme(this);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);
    m_play = new ui::IconButton(QStringLiteral("play_arrow"), QStringLiteral("Play"), row);
    m_play->setFixedSize(40, 40);
    ui::Tooltip::attach(m_play, QStringLiteral("Play"));
    layout->addWidget(m_play);
    m_texts = new Lines(*this);
    m_texts->setParent(row);
    layout->addWidget(m_texts, 1);
    m_speed = new SpeedButton(player, ui::schemeOf(this).primary, false, row);
    layout->addWidget(m_speed);
    m_stop = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Stop"), row);
    m_stop->setFixedSize(40, 40);
    ui::Tooltip::attach(m_stop, QStringLiteral("Stop"));
    layout->addWidget(m_stop);
    m_seek = new SeekableBar(row, this);

    // `m_player` is a QPointer and turns null when the player is destroyed, hence the check in
    // each of these handlers.
    connect(m_play, &ui::Control::clicked, this, [this] {
        if (m_player)
            m_player->togglePlay();
    });
    connect(m_stop, &ui::Control::clicked, this, [this] {
        if (m_player)
            startDetached(m_player->stop(), QStringLiteral("now playing stop"));
    });
    m_seek->seek = [this](double fraction) {
        if (m_player)
            startDetached(m_player->seek(fraction), QStringLiteral("now playing seek"));
    };

    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(180);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_height = value.toInt();
        setFixedHeight(m_height);
    });
    // With nothing loaded the strip's controls are hidden too, not merely out of sight: no key,
    // no pointer and no screen reader reaches a Play or Stop that is not there.
    connect(m_grow, &QAbstractAnimation::finished, this, [this] { m_seek->setVisible(m_height > 0); });
    if (player)
        connect(player, &VoicePlayer::changed, this, &NowPlayingBar::refresh);
    // The first height is set outright: a bar created with an item loaded opens at full size, and
    // refresh() below finds no difference to animate.
    m_height = targetHeight();
    setFixedHeight(m_height);
    m_seek->setVisible(m_height > 0);
    refresh();
}

int NowPlayingBar::targetHeight() const
{
    // 46 + 2 = 48 with an item loaded, 0 without one or without a player.
    return m_player && m_player->currentId() ? stripHeight + SeekableBar::lineHeight : 0;
}

QSize NowPlayingBar::sizeHint() const
{
    return {0, m_height};
}

QString NowPlayingBar::firstLine() const
{
    if (!m_player || !m_player->currentId())
        return {};
    return m_player->title().isEmpty() ? fallbackTitle(m_player->voice()) : m_player->title();
}

QString NowPlayingBar::secondLine() const
{
    if (!m_player || !m_player->currentId())
        return {};
    // An unknown duration is written as zero.
    const QString times = formatDuration(m_player->position().count()) + QStringLiteral(" / ") +
                          formatDuration(m_player->duration().value_or(std::chrono::milliseconds(0)).count());
    // Without a title the first line already carries the fallback name, so only the times are left
    // for this one.
    if (m_player->title().isEmpty())
        return times;
    const QString label = m_player->label().isEmpty() ? fallbackTitle(m_player->voice()) : m_player->label();
    return label + QStringLiteral("  ·  ") + times;
}

void NowPlayingBar::refresh()
{
    const int target = targetHeight();
    // Shown before growing starts. Hiding is left to the animation's `finished` handler, so the
    // strip stays visible while it shrinks.
    if (target > 0)
        m_seek->show();
    // A running animation is compared by its end value, not by the passing height; otherwise each
    // `changed` signal during the 180 ms would restart it. A real change of target starts from the
    // height reached, for example from 30 back up to 48.
    if (target != (m_grow->state() == QAbstractAnimation::Running ? m_grow->endValue().toInt() : m_height)) {
        m_grow->stop();
        m_grow->setStartValue(m_height);
        m_grow->setEndValue(target);
        m_grow->start();
    }
    // With nothing loaded, the button and the seek line keep their last look while the strip
    // shrinks.
    if (!m_player || !m_player->currentId())
        return;
    const bool playing = m_player->playing();
    const QString action = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    m_play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    m_play->setAccessibleName(action);
    ui::Tooltip::attach(m_play, action);
    m_speed->setVisible(m_player->voice());
    m_speed->update();
    // A missing or zero duration gives 0 instead of a division by zero; 30 s into 120 s gives
    // 0.25, and a position past the end is held at 1.
    const std::optional<std::chrono::milliseconds> duration = m_player->duration();
    const double fraction = duration && duration->count() >= 1
                                ? std::clamp(double(m_player->position().count()) / double(duration->count()), 0.0, 1.0)
                                : 0.0;
    m_seek->setFraction(fraction);
    m_seek->setColour(ui::schemeOf(this).primary);
    m_texts->update();
    update();
}

void NowPlayingBar::paintEvent(QPaintEvent *)
{
    if (m_height <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surfaceContainerHigh);
}

void NowPlayingBar::resizeEvent(QResizeEvent *)
{
    // Anchored at the top: the strip keeps its full height and the bar's own height clips it.
    m_seek->setGeometry(0, 0, width(), stripHeight + SeekableBar::lineHeight);
}

} // namespace quillmar
