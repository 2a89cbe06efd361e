/*
 * Paints and runs the page shown for a call, from ringing through the conversation to its end.
 * CallService holds the call's state: onChange reads phase, peer, camera and sound from it, pushes
 * them into the child widgets, and relayout then places these. onChange runs at the end of the
 * constructor, on each changed signal, on taps on the videos, and each second while the call is
 * active. peerVideoShown picks between two looks: the other side's video filling the page, or a
 * tinted backdrop with the peer's round picture. When the service turns idle the screen pops its
 * own route, once.
 */
#include "screens/calls/CallScreen.h"

#include "calls/CallDetached.h"
#include "calls/CallService.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/calls/AudioRoutes.h"
#include "screens/calls/IncomingControls.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Tooltip.h"
#include "widgets/FrameView.h"
#include "widgets/Initials.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace quillmar::calls {

namespace {

const QColor kPage(0x07, 0x0D, 0x14);
const QColor kRed(0xEF, 0x44, 0x44);
const QColor kGreen(0x4A, 0xDE, 0x80);
const QColor kAmber(0xFB, 0xBF, 0x24);

// Straight blend of each channel, alpha included: t of 0 gives a, 1 gives b. mixed(tint, black,
// 0.72) keeps 28% of the tint's red, green and blue. Keep t within 0 to 1, as nothing clamps the
// result.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// `tabular` asks for digits of equal width. The status line uses it so that its centred clock does
// not shift sideways as the seconds change.
theme::TextStyle callText(double size, int weight, QColor colour, bool tabular = false)
{
    theme::TextStyle s;
    s.families = theme::fonts::nameFamilies();
    s.size = size;
    s.weight = weight;
    s.lineHeight = 1.25;
    s.color = colour;
    s.tabularFigures = tabular;
    return s;
}

// Fast at first and slow at the end: 0.5 gives 0.875.
double easeOutCubic(double p)
{
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(p);
}

// Fades a widget through an opacity effect and one animation, both made on the first call and
// found again on the widget later. The widget is never hidden here: at opacity 0 it keeps its
// place and geometry. Calls with an unchanged target do nothing, so onChange can repeat them at
// each refresh.
void fadeTo(QWidget *widget, bool shown, int ms)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // Qt's opacity effect starts below full, so it is set to 1 before the first fade reads it
        // as its starting point.
        effect->setOpacity(1);
        widget->setGraphicsEffect(effect);
    }
    auto *anim = widget->findChild<QVariantAnimation *>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly);
    if (!anim) {
        anim = new QVariantAnimation(widget);
        anim->setObjectName(QStringLiteral("fade"));
        // The effect is the context object, so the connection ends with it and the lambda cannot
        // run on a deleted effect.
        QObject::connect(anim, &QVariantAnimation::valueChanged, effect,
                         [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    }
    const double target = shown ? 1.0 : 0.0;
    // Already heading for the target, or already there. On the first call the end value is still
    // invalid, so the fade runs even if it only goes from 1 to 1.
    if (anim->endValue() == QVariant(target) && (anim->state() == QAbstractAnimation::Running || effect->opacity() == target))
        return;
    anim->stop();
    anim->setDuration(ms);
    // Starting from the present opacity keeps a reversal smooth: a fade-out turned round at 0.4
    // climbs from 0.4 to 1 without a jump.
    anim->setStartValue(effect->opacity());
    anim->setEndValue(target);
    anim->start();
    // A faded-out widget still lies on top of others, so its clicks must pass through to what is
    // beneath.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

// The minimise button of the top bar.
class MinimizeButton : public QWidget {
public:
    explicit MinimizeButton(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("call-minimize"));
        ui::Tooltip::attach(this, QStringLiteral("Back to chats (the call keeps going)"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(48, 48);
    }
    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIcon(painter, rect(), QStringLiteral("keyboard_arrow_down"), Qt::white, 28);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the button, so dragging off before letting go cancels.
        // Without an action set, a click does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action)
            action();
    }
};

// The strip along the top, with the minimise button at the left and a centred caption for the kind
// of call. onChange calls setVideo at each refresh, which is why it repaints only on a real
// change.
class TopBar : public QWidget {
public:
    explicit TopBar(QWidget *parent) : QWidget(parent)
    {
        button = new MinimizeButton(this);
        setFixedHeight(56);
    }
    void setVideo(bool video)
    {
        if (video != m_video) {
            m_video = video;
            update();
        }
    }
    MinimizeButton *button;

protected:
    // The bar is 56 high and the button 48, so 4 leaves the same margin above and below.
    void resizeEvent(QResizeEvent *) override { button->move(4, 4); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QString caption = m_video ? QStringLiteral("Quillmar video call") : QStringLiteral("Quillmar voice call");
        const theme::TextStyle s = callText(14, 500, withAlpha(Qt::white, 0.7));
        // The 22 is the icon's 16 and a gap of 6, so icon and caption are centred as one block. In
        // a bar of 400 a caption 128 wide makes a block of 150 that starts at 125.
        const double width = ui::textSize(s, caption).width() + 22;
        const QRectF centre((this->width() - width) / 2, 0, width, height());
        ui::drawIcon(painter, QRectF(centre.left(), 0, 16, height()), m_video ? QStringLiteral("videocam") : QStringLiteral("call"),
                     withAlpha(Qt::white, 0.7), 16);
        ui::drawText(painter, centre.adjusted(22, 0, 0, 0), s, caption, Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    bool m_video = false;
};

// The own camera tile: the frame with curved corners, a thin white border and a shadow.
class OwnTile : public widgets::FrameView {
public:
    explicit OwnTile(QWidget *parent) : widgets::FrameView(parent)
    {
        setObjectName(QStringLiteral("call-own-camera"));
        setCornerRadius(14);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner braces end this painter before the base class paints, since Qt allows one
            // active painter on a widget at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(ui::roundedRect(QRectF(rect()), 14), QColor(0x11, 0x18, 0x22));
        }
        widgets::FrameView::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(Qt::white, 0.35), 1));
        // Half a pixel inwards keeps the line of width 1 wholly inside the tile. On the edge
        // itself its outer half would be cut off.
        painter.drawPath(ui::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14));
    }
};

} // namespace

// One line of text painted in white: the name.
class TextItem : public QWidget {
public:
    TextItem(QString key, theme::TextStyle s, QWidget *parent) : QWidget(parent), m_style(std::move(s))
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const QString &text)
    {
        if (text != m_text) {
            m_text = text;
            update();
        }
    }
    const QString &text() const { return m_text; }
    // Does not repaint by itself. onChange switches the shadow together with the size (20 or 30),
    // and setSize repaints.
    void setShadow(bool shadow) { m_shadow = shadow; }
    void setSize(double size)
    {
        if (size != m_style.size) {
            m_style.size = size;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_shadow)
            ui::drawText(painter, QRectF(rect()).translated(0, 1), m_style, m_text, Qt::AlignCenter, 1, withAlpha(Qt::black, 0.5));
        ui::drawText(painter, rect(), m_style, m_text, Qt::AlignCenter, 1, m_style.color);
    }

private:
    theme::TextStyle m_style;
    QString m_text;
    bool m_shadow = false;
};

// The status line: the text, with a green dot before it while live. The row cross-fades when its
// identity changes: "live" while live (the running clock does not fade every second), else the
// text itself.
class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("call-status"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_fade.setDuration(220);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Takes the new row and decides whether it fades in or just replaces the old one. Going from a
    // status text to the clock fades once; going from 0:01 to 0:02 keeps the identity and only
    // repaints.
    void set(const QString &text, bool live, bool onVideo)
    {
        // The control character in front keeps this identity apart from any status text that
        // happens to read "live".
        const QString identity = live ? QStringLiteral("\x01live") : text;
        if (identity != m_identity) {
            // The first text ever set has nothing to fade from, so it appears at once.
            if (!m_identity.isNull()) {
                // The outgoing row must be saved here, before m_text and m_live are overwritten
                // below.
                m_oldText = m_text;
                m_oldLive = m_live;
                ++m_crossFades;
                m_fade.stop();
                m_fade.start();
            }
            m_identity = identity;
        }
        if (text != m_text || live != m_live || onVideo != m_onVideo) {
            m_text = text;
            m_live = live;
            m_onVideo = onVideo;
            update();
        }
    }
    const QString &text() const { return m_text; }
    bool live() const { return m_live; }
    int crossFades() const { return m_crossFades; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool fading = m_fade.state() == QAbstractAnimation::Running;
        const double t = fading ? m_fade.currentValue().toDouble() : 1.0;
        if (fading && t < 1) {
            // The two opacities add up to 1: at t 0.25 the old row is drawn at 0.75 and the new
            // one at 0.25. Both rows use the present text size, even if m_onVideo has just
            // changed.
            painter.setOpacity(1 - t);
            paintRow(painter, m_oldText, m_oldLive);
        }
        painter.setOpacity(t);
        paintRow(painter, m_text, m_live);
    }

private:
    void paintRow(QPainter &painter, const QString &text, bool live)
    {
        const theme::TextStyle s = callText(m_onVideo ? 14 : 17, 500, withAlpha(Qt::white, 0.78), true);
        const double textWidth = ui::textSize(s, text).width();
        const double dot = live ? 14 : 0;
        // Dot and text are centred together; the 14 is the dot's 8 and a gap of 6. In a width of
        // 300 with a text of 46, the row starts at 120, the dot is centred at 124 and the text
        // begins at 134.
        const double left = (width() - textWidth - dot) / 2;
        if (live) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kGreen);
            painter.drawEllipse(QPointF(left + 4, height() / 2.0), 4, 4);
        }
        // Two spare pixels, so that rounding in the measured width does not cost the last
        // character.
        const QRectF box(left + dot, 0, textWidth + 2, height());
        if (m_onVideo)
            ui::drawText(painter, box.translated(0, 1), s, text, Qt::AlignLeft | Qt::AlignVCenter, 1, withAlpha(Qt::black, 0.55));
        ui::drawText(painter, box, s, text, Qt::AlignLeft | Qt::AlignVCenter, 1, s.color);
    }

    QString m_identity;
    QString m_text, m_oldText;
    bool m_live = false, m_oldLive = false, m_onVideo = false;
    int m_crossFades = 0;
    QVariantAnimation m_fade;
};

// The amber notice of a poor connection. Its fixed size matters outside too: relayout centres it
// by its width and puts the detail pill below it by its height.
class WeakPill : public QWidget {
public:
    explicit WeakPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("call-weak"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(170, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withAlpha(kAmber, 0.45), 1));
        painter.setBrush(withAlpha(kAmber, 0.12));
        // Radii of half the height give fully round ends.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        ui::drawIcon(painter, QRectF(12, 0, 16, height()), QStringLiteral("signal_cellular_alt"), kAmber, 16);
        ui::drawText(painter, QRectF(34, 0, width() - 40, height()), callText(13, 600, kAmber),
                     QStringLiteral("Weak connection"), Qt::AlignLeft | Qt::AlignVCenter);
    }
};

// What the call goes without ("No microphone found"), or why it could not start: an icon and
// the text on a faint pill, two lines at most.
class DetailPill : public QWidget {
public:
    explicit DetailPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("call-detail"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::setAccessibleRole(this, QAccessible::StaticText);
    }
    void set(const QString &text, const QString &icon)
    {
        // onChange calls this at each refresh while there is a detail, so an unchanged text and
        // icon must not cause a new measurement and repaint.
        if (text == m_text && icon == m_icon)
            return;
        m_text = text;
        m_icon = icon;
        setAccessibleName(text);
        // A new text needs a new size at the widest width last allowed. relayout runs later in the
        // same refresh and centres the pill by that size.
        fit(m_widest);
        update();
    }
    // As wide as its text, up to `widest`.
    void fit(int widest)
    {
        m_widest = widest;
        const QSizeF size = ui::textSize(style(), m_text, widest - kTextLeft - 14, 2);
        // A text measured at 200 by 17 gives 200 + 34 + 14 = 248 wide, and 30 high as 17 + 12 is
        // less than the minimum. A two-line text 34 high gives 46.
        resize(std::min(widest, int(std::ceil(size.width())) + kTextLeft + 14), std::max(30, int(std::ceil(size.height())) + 12));
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withAlpha(Qt::white, 0.22), 1));
        painter.setBrush(withAlpha(Qt::white, 0.10));
        // Capped at 15, so one line has round ends while a taller, two-line pill keeps plain
        // rounded corners.
        const double radius = std::min(15.0, box.height() / 2);
        painter.drawRoundedRect(box, radius, radius);
        ui::drawIcon(painter, QRectF(10, 0, 18, height()), m_icon, withAlpha(Qt::white, 0.9), 17);
        // Leaves 12 at the right where fit reserved 14, so the text has two pixels more than it
        // was measured for and does not wrap differently.
        ui::drawText(painter, QRectF(kTextLeft, 0, width() - kTextLeft - 12, height()), style(), m_text,
                     Qt::AlignLeft | Qt::AlignVCenter, 2);
    }

private:
    static constexpr int kTextLeft = 34;
    static theme::TextStyle style() { return callText(13, 600, withAlpha(Qt::white, 0.9)); }

    QString m_text, m_icon;
    int m_widest = 320;
};

// A round button of the control panel: a disc of 58 with its icon, the label under it.
class RoundButton : public QWidget {
public:
    RoundButton(QString key, QWidget *parent) : QWidget(parent)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        m_press.setDuration(140);
        m_press.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_press, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        m_iconFade.setDuration(160);
        m_iconFade.setStartValue(0.0);
        m_iconFade.setEndValue(1.0);
        connect(&m_iconFade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Takes the whole state of the button at once, and is called again at each refresh. An empty
    // action means disabled: the button is drawn faint and lets clicks through. `disc` overrides
    // the fill that `active` would choose.
    void set(QString icon, QString label, std::function<void()> action, std::optional<QColor> disc, bool active,
             bool marker = false)
    {
        // Fades only between two different icons: not on the first one, and not when a refresh
        // repeats the same one.
        if (!m_icon.isEmpty() && icon != m_icon) {
            m_oldIcon = m_icon;
            m_iconFade.stop();
            m_iconFade.start();
        }
        m_icon = std::move(icon);
        m_label = std::move(label);
        m_action = std::move(action);
        m_disc = disc;
        m_active = active;
        m_marker = marker;
        setAttribute(Qt::WA_TransparentForMouseEvents, !m_action);
        update();
    }
    const QString &label() const { return m_label; }
    const QString &icon() const { return m_icon; }
    bool active() const { return m_active; }
    bool enabled() const { return bool(m_action); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_action)
            painter.setOpacity(0.4);
        // The press animation counts while it runs and also while the button is held, so the disc
        // stays at 0.9 after the 140 ms are over. At rest the scale is 1.
        const double scale = m_press.state() == QAbstractAnimation::Running || m_down
                                 ? m_press.currentValue().toDouble()
                                 : 1.0;
        // The disc takes the top 58 of the button's 84, and the label sits from 64 to 82.
        const QPointF centre(width() / 2.0, 29);
        const double r = 29 * (scale > 0 ? scale : 1.0);
        const QColor fill = m_disc ? *m_disc : (m_active ? QColor(Qt::white) : withAlpha(Qt::white, 0.14));
        // White ink would vanish on the white disc of an active button, so that case alone uses a
        // dark ink.
        const QColor ink = (!m_disc && m_active) ? QColor(0x0B, 0x12, 0x20) : QColor(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(centre, r, r);
        const QRectF iconBox(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        const bool fading = m_iconFade.state() == QAbstractAnimation::Running;
        const double t = fading ? m_iconFade.currentValue().toDouble() : 1.0;
        // The icon fade multiplies this base rather than replacing it, so a disabled button stays
        // at 0.4 all through a fade: halfway, each icon is drawn at 0.2.
        const double base = painter.opacity();
        if (fading) {
            painter.setOpacity(base * (1 - t));
            ui::drawIcon(painter, iconBox, m_oldIcon, ink, 26 * scale);
        }
        painter.setOpacity(base * t);
        ui::drawIcon(painter, iconBox, m_icon, ink, 26 * scale);
        painter.setOpacity(base);
        const theme::TextStyle s = callText(12, 300, Qt::white);
        QString label = m_label;
        // With a marker the label gives up 14 at the right, to make room for the arrow drawn
        // there.
        ui::drawText(painter, QRectF(0, 64, width() - (m_marker ? 14 : 0), 18), s, label, Qt::AlignCenter, 1, Qt::white);
        if (m_marker)
            ui::drawIcon(painter, QRectF(width() - 18, 64, 18, 18), QStringLiteral("arrow_drop_down"), Qt::white, 16);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_down = true;
        animatePress(0.9);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release without a left press on this button before it is ignored.
        if (!m_down)
            return;
        m_down = false;
        animatePress(1.0);
        // Letting go outside the button still plays the way back to full size, but runs nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }
    QSize sizeHint() const override { return {72, 84}; }

private:
    void animatePress(double to)
    {
        // An interrupted press goes on from the size it has reached: let go at 0.95, it grows from
        // 0.95 to 1. Otherwise it starts from the opposite resting size, 0.9 when growing and 1.0
        // when shrinking.
        const QVariant from = m_press.state() == QAbstractAnimation::Running ? m_press.currentValue() : QVariant(to > 0.95 ? 0.9 : 1.0);
        m_press.stop();
        m_press.setStartValue(from);
        m_press.setEndValue(to);
        m_press.start();
    }

    QString m_icon, m_oldIcon, m_label;
    std::function<void()> m_action;
    std::optional<QColor> m_disc;
    bool m_active = false, m_marker = false, m_down = false;
    QVariantAnimation m_press, m_iconFade;
};

// The frosted panel with the call's buttons. What lies behind it comes blurred from the screen.
class ControlPanel : public QWidget {
public:
    // The service is kept by reference, and the button actions capture it too, so it has to
    // outlive the panel.
    ControlPanel(CallService &calls, CallScreen *screen) : QWidget(screen), m_calls(calls), m_screen(screen)
    {
        setObjectName(QStringLiteral("call-controls"));
        m_camera = new RoundButton(QStringLiteral("call-camera"), this);
        m_flip = new RoundButton(QStringLiteral("call-flip"), this);
        m_sound = new RoundButton(QStringLiteral("call-sound"), this);
        m_mute = new RoundButton(QStringLiteral("call-mute"), this);
        m_end = new RoundButton(QStringLiteral("call-end"), this);
    }
    // Rebuilds every button's look and action from the service. onChange calls it at each refresh
    // while the panel is not hidden, so no button state is kept here.
    void refresh()
    {
        CallService &c = m_calls;
        const bool video = c.video();
        m_camera->setVisible(video);
        m_flip->setVisible(video);
        if (video) {
            m_camera->set(c.cameraOff() ? QStringLiteral("videocam_off") : QStringLiteral("videocam"), QStringLiteral("Camera"),
                          [&c] { c.toggleCamera(); }, std::nullopt, c.cameraOff());
            // Left empty while the camera is off, which disables the button through
            // RoundButton::set.
            std::function<void()> flip;
            if (!c.cameraOff())
                flip = [&c] { calls::detach(c.switchCamera()); };
            m_flip->set(QStringLiteral("switch_camera"), QStringLiteral("Flip"), flip, std::nullopt, false);
        }
        const QList<AudioRoute> routes = c.routes();
        if (std::any_of(routes.begin(), routes.end(), [](const AudioRoute &r) { return r.isHeadset(); })) {
            // A headset to choose: the button names the current route and opens the list.
            const auto current = std::find_if(routes.begin(), routes.end(), [&c](const AudioRoute &r) { return r.key() == c.routeKey(); });
            // The current key may be missing from the list, for instance when that device has just
            // gone. The kind is then the part of the key before the first colon: "bluetooth:x"
            // gives "bluetooth".
            const QString kind = current != routes.end() ? current->kind : c.routeKey().section(QLatin1Char(':'), 0, 0);
            const QString label = kind == QLatin1String("bluetooth")       ? QStringLiteral("Bluetooth")
                                  : kind == QLatin1String("wired-headset") ? QStringLiteral("Headphones")
                                  : kind == QLatin1String("speaker")       ? QStringLiteral("Speaker")
                                                                           : QStringLiteral("Earpiece");
            // A local copy of the pointer, so the lambda captures just the button the list is
            // anchored to and not the whole panel.
            RoundButton *anchor = m_sound;
            m_sound->set(audioRouteIcon(kind), label,
                         [&c, anchor] {
                             calls::detach(showAudioRoutes(
                                 anchor, c, [&c] { return c.routeKey(); },
                                 [&c](const QString &key) { calls::detach(c.selectRoute(key, true)); },
                                 [&c] { return c.routes(); }));
                         },
                         std::nullopt, c.speakerOn(), true);
        } else {
            // Without a headset (the desktop lists none): the loudspeaker toggle.
            m_sound->set(c.speakerOn() ? QStringLiteral("volume_up") : QStringLiteral("volume_down"), QStringLiteral("Speaker"),
                         [&c] { c.toggleSpeaker(); }, std::nullopt, c.speakerOn());
        }
        if (c.microphoneMissing()) {
            // Nothing to mute: the call sends silence.
            m_mute->set(QStringLiteral("mic_off"), QStringLiteral("No mic"), {}, std::nullopt, false);
        } else {
            m_mute->set(c.muted() ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                        c.muted() ? QStringLiteral("Unmute") : QStringLiteral("Mute"), [&c] { c.toggleMute(); },
                        std::nullopt, c.muted());
        }
        m_end->set(QStringLiteral("call_end"), QStringLiteral("End"), [&c] { calls::detach(c.hangUp()); }, kRed, false);
        // Has to follow the setVisible calls above, as the cells are shared out among the buttons
        // that are not hidden.
        layoutButtons();
        update();
    }
    QList<RoundButton *> buttons() const
    {
        QList<RoundButton *> shown;
        for (RoundButton *b : {m_camera, m_flip, m_sound, m_mute, m_end}) {
            // isHidden tells the button's own flag. isVisible would be false for all of them until
            // the screen itself is shown, and the first layout would find no buttons.
            if (!b->isHidden())
                shown << b;
        }
        return shown;
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutButtons(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = ui::roundedRect(QRectF(rect()), 28);
        // The clip keeps the blurred image, which is drawn as a full rectangle, inside the rounded
        // corners.
        painter.setClipPath(shape);
        // Frosted: what the screen shows behind the panel, shrunk and drawn large again.
        const QImage behind = m_screen->behind(geometry());
        if (!behind.isNull()) {
            // Shrinking by 12 averages the detail away, and smooth enlarging spreads what is left:
            // 360 by 112 becomes 30 by 9. At least 1 pixel is kept each way, because scaling to 0
            // gives a null image.
            const QImage small = behind.scaled(std::max(1, behind.width() / 12), std::max(1, behind.height() / 12),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(rect()), small);
        }
        painter.fillPath(shape, withAlpha(Qt::white, 0.08));
        painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
        painter.drawPath(ui::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28));
    }

private:
    void layoutButtons()
    {
        const QList<RoundButton *> shown = buttons();
        if (shown.isEmpty())
            return;
        // 12 is kept free at each side and the rest shared equally. At a width of 420 five buttons
        // get 79.2 each and start at 12, 91, 170, 249 and 328; the three of a voice call get 132
        // each. The height of 84 with 14 above and below fills the panel's 112.
        const double cell = (width() - 24.0) / shown.size();
        for (int i = 0; i < shown.size(); ++i)
            shown[i]->setGeometry(int(12 + i * cell), 14, int(cell), 84);
    }

    CallService &m_calls;
    CallScreen *m_screen;
    RoundButton *m_camera, *m_flip, *m_sound, *m_mute, *m_end;
};

namespace {

// Over the other side's video: dark at the top and the bottom, so the white texts and buttons read.
class Shade : public QWidget {
public:
    explicit Shade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient down(0, 0, 0, height());
        // On a height of 800 the top darkness is gone at 176, the middle stays clear down to 496,
        // and it then darkens to 0.7 at the bottom edge.
        down.setColorAt(0, withAlpha(Qt::black, 0.6));
        down.setColorAt(0.22, withAlpha(Qt::black, 0));
        down.setColorAt(0.62, withAlpha(Qt::black, 0));
        down.setColorAt(1, withAlpha(Qt::black, 0.7));
        painter.fillRect(rect(), down);
    }
};

// The ended phase: a faint red disc with the call-end icon in place of the controls.
class EndedDisc : public QWidget {
public:
    explicit EndedDisc(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("call-ended"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEF, 0x44, 0x44, 0x33));
        painter.drawEllipse(centre, 34, 34);
        ui::drawIcon(painter, QRectF(centre.x() - 34, centre.y() - 34, 68, 68), QStringLiteral("call_end"), kRed, 30);
    }
};

} // namespace

// ---- the screen -------------------------------------------------------------------------------

void CallScreenOpen::setIsOpen(bool open)
{
    // The plain flag changes at once while the observable one waits for the event loop, so
    // listeners of changed never run inside the screen's constructor or destructor.
    m_isOpen = open;
    // The observable value follows once the current frame is done.
    QTimer::singleShot(0, this, [this, open] {
        // Each queued call carries its own value. Setting the value that is already published
        // emits nothing.
        if (m_value == open)
            return;
        m_value = open;
        Q_EMIT changed(open);
    });
}

CallScreenOpen &CallScreen::open()
{
    // Made on first use and never deleted, so a screen destroyed late in the program's shutdown
    // still finds it.
    static CallScreenOpen *flag = new CallScreenOpen;
    return *flag;
}

// Call length as minutes and seconds, with hours only from the first full hour: 65 seconds give
// 1:05, and 3725 give 1:02:05. Without a connect time it is 0:00.
QString CallScreen::elapsedText(const std::optional<QDateTime> &connectedAt, const QDateTime &now)
{
    if (!connectedAt)
        return QStringLiteral("0:00");
    // A connect time later than now, as after a change of the system clock, counts as 0 instead of
    // giving negative digits.
    const qint64 s = std::clamp<qint64>(connectedAt->secsTo(now), 0, 2147483648LL);
    const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
}

CallScreen::CallScreen(CallService &calls, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_photos(photos)
{
    setObjectName(QStringLiteral("call-screen"));
    // Promises Qt that paintEvent covers every pixel, so nothing is cleared beforehand. paintEvent
    // keeps this by filling the whole page first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    open().setIsOpen(true);

    m_pulse.setDuration(2200);
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    // Loops without end; onChange starts it for the waiting states and stops it after them.
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(pictureArea().toAlignedRect()); });

    m_controlsAnim.setDuration(260);
    m_controlsAnim.setEasingCurve(QEasingCurve::OutCubic);
    // Both ends at 1 mean the panel begins fully in place, and give onChange an end value to
    // compare with, so it starts a slide only when the controls are really to change.
    m_controlsAnim.setStartValue(1.0);
    m_controlsAnim.setEndValue(1.0);
    // relayout uses the child widgets made further down, so this animation must not be started
    // before they exist.
    connect(&m_controlsAnim, &QVariantAnimation::valueChanged, this, [this] { relayout(); update(); });
    m_tileAnim.setDuration(260);
    m_tileAnim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_tileAnim, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    m_pictureFade.setDuration(300);
    connect(&m_pictureFade, &QVariantAnimation::valueChanged, this, [this] { update(pictureArea().toAlignedRect()); });

    // Children made later lie above earlier ones. The order from here on puts the video at the
    // bottom, then the shade, the own tile, and the texts and controls on top.
    m_video = new widgets::FrameView(this);
    m_video->setObjectName(QStringLiteral("call-video"));
    // A tap on the big video shows or hides the controls. The shade above it lets mouse events
    // through, so the tap arrives here.
    connect(m_video, &widgets::FrameView::clicked, this, [this] {
        m_controlsWanted = !m_controlsWanted;
        onChange();
    });
    m_shade = new Shade(this);
    m_tile = new OwnTile(this);
    connect(m_tile, &widgets::FrameView::clicked, this, [this] {
        // With no video from the other side there is nothing to swap the tile with.
        if (!peerVideoShown())
            return;
        m_swap = !m_swap;
        onChange();
    });
    auto *bar = new TopBar(this);
    // Only pops the route and tells the service nothing, so the call goes on.
    bar->button->action = [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this)) {
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
        }
    };
    m_topBar = bar;
    m_name = new TextItem(QStringLiteral("call-name"), callText(30, 700, Qt::white), this);
    m_status = new StatusLine(this);
    m_weak = new WeakPill(this);
    m_detail = new DetailPill(this);
    m_panel = new ControlPanel(calls, this);
    m_incoming = new IncomingControls(calls, this);
    m_endedDisc = new EndedDisc(this);

    // Drives the running clock. The timer runs for the screen's whole life, and ticks outside the
    // active phase are dropped.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        if (m_calls.phase() == CallPhase::active)
            onChange();
    });
    m_ticker.start();
    connect(&m_calls, &CallService::changed, this, &CallScreen::onChange);
    // A photo that arrives later is picked up by the next paintPicture, so repainting that area is
    // enough.
    if (m_photos)
        connect(m_photos, &PhotoLoader::loaded, this, [this] { update(pictureArea().toAlignedRect()); });
    // Must stay last: it fills, shows and places all the children made above.
    onChange();
}

CallScreen::~CallScreen()
{
    open().setIsOpen(false);
}

QString CallScreen::titleName() const
{
    return m_peer ? m_peer->displayName() : QStringLiteral("Quillmar call");
}

// The switch between the two looks of the page: painting, layout, the tile and the hiding of
// controls all depend on it. A video call still shows the round picture while it rings, or while
// the peer's camera is off.
bool CallScreen::peerVideoShown() const
{
    return m_calls.video() && m_calls.peerCameraOn() && m_calls.phase() == CallPhase::active;
}

// The own camera already shows while calling out and connecting, but not while a call is ringing
// in or after the end.
bool CallScreen::ownPreviewShown() const
{
    return m_calls.video() && !m_calls.cameraOff() && m_calls.phase() != CallPhase::ended &&
           m_calls.phase() != CallPhase::incoming;
}

bool CallScreen::controlsVisible() const
{
    // Without the big video there is nothing to tap to bring the controls back, so they then stay
    // visible whatever was wanted.
    return m_controlsWanted || !peerVideoShown();
}

// True while the rings should pulse: before the call is active, and also during an active call as
// long as the service reports a status text.
bool CallScreen::waiting() const
{
    const CallPhase p = m_calls.phase();
    return p == CallPhase::outgoing || p == CallPhase::incoming || p == CallPhase::connecting ||
           (p == CallPhase::active && !m_calls.status().isEmpty());
}

// The clock shows only in an active call without a status. Otherwise the service's status comes
// first, and the kind of call stands in when that is empty.
QString CallScreen::lineText() const
{
    if (m_calls.phase() == CallPhase::active && m_calls.status().isEmpty())
        return elapsedText(m_calls.connectedAt(), QDateTime::currentDateTime());
    if (!m_calls.status().isEmpty())
        return m_calls.status();
    return m_calls.video() ? QStringLiteral("Video call") : QStringLiteral("Voice call");
}

QColor CallScreen::tint() const
{
    if (!m_peer)
        return QColor(0x0E, 0xA5, 0xE9);
    const qint64 peerId = m_peer->id;
    // The peer's id is the fallback key. A private chat with the same peer replaces it with the
    // chat's id, so the colour follows that chat when there is one.
    qint64 key = peerId;
    for (const ChatPtr &chat : m_calls.store().chats()) {
        if (chat && chat->type == QLatin1String("private") && chat->peer && chat->peer->id == peerId) {
            key = chat->id;
            break;
        }
    }
    return theme::ChatListColors::lightSet().avatarFor(key).first;
}

QString CallScreen::statusText() const
{
    return m_status->text();
}

bool CallScreen::statusLive() const
{
    return m_status->live();
}

int CallScreen::statusCrossFades() const
{
    return m_status->crossFades();
}

QString CallScreen::detailText() const
{
    // onChange hides the pill without clearing its text, so a hidden pill must be reported as
    // empty here.
    return m_detail->isHidden() ? QString() : m_detail->text();
}

void CallScreen::keyPressEvent(QKeyEvent *event)
{
    // Enter answers a call ringing in, as the Accept choice does (and only once with it).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_calls.phase() == CallPhase::incoming) {
        m_incoming->accept()->take();
        return;
    }
    QWidget::keyPressEvent(event);
}

QRect CallScreen::tileTarget() const
{
    // On the video the status line ends at 88 + 22 = 110, so 116 puts the tile just below it while
    // the controls show. Otherwise 64 clears the top bar of 56.
    const int top = (peerVideoShown() && controlsVisible()) ? 116 : 64;
    // relayout repeats the tile's margin of 16 and its size of 108 by 156; change both places
    // together.
    return QRect(width() - 16 - 108, top, 108, 156);
}

// Brings the whole screen in line with the service. It can be called at any time and as often as
// needed, since fades, slides and repaints of the parts start only where a value differs. Texts
// and visibility are set first and relayout comes last, because positions depend on them.
void CallScreen::onChange()
{
    if (!isVisible() && !parentWidget() && m_closed)
        return;
    const CallPhase phase = m_calls.phase();
    if (phase == CallPhase::idle) {
        // The service may report idle more than once, and m_closed lets only the first report pop
        // the route.
        if (!m_closed) {
            m_closed = true;
            if (ui::Navigator *navigator = ui::Navigator::of(this)) {
                if (ui::Route *route = navigator->routeOf(this); route && !route->isFirst())
                    route->pop();
            }
        }
        // The widgets keep their last look while the screen is going away.
        return;
    }
    // Taken before anything else is filled in, as titleName and tint read m_peer.
    m_peer = m_calls.peer();
    if (waiting() && m_pulse.state() != QAbstractAnimation::Running)
        m_pulse.start();
    if (!waiting() && m_pulse.state() == QAbstractAnimation::Running) {
        m_pulse.stop();
        // Going back to the start makes the value 0, which paintPicture takes as no rings.
        // Stopping alone would leave them frozen in mid-air.
        m_pulse.setCurrentTime(0);
    }
    const bool ended = phase == CallPhase::ended;
    if (ended != m_wasEnded) {
        m_wasEnded = ended;
        m_pictureFade.stop();
        // Goes on from the present opacity, or from 1 if this fade has never run.
        m_pictureFade.setStartValue(m_pictureFade.currentValue().isValid() ? m_pictureFade.currentValue() : QVariant(1.0));
        m_pictureFade.setEndValue(ended ? 0.55 : 1.0);
        m_pictureFade.start();
    }

    const bool peerVideo = peerVideoShown();
    const bool controls = controlsVisible();
    // The big video and the tile.
    m_video->setVisible(peerVideo);
    m_shade->setVisible(peerVideo);
    fadeTo(m_shade, controls, 220);
    if (peerVideo) {
        // With the own camera off, the swap has nothing to show and the peer goes back to the big
        // view. m_swap itself is kept, so switching the camera on again restores the swap.
        const bool own = m_swap && !m_calls.cameraOff();
        m_video->setSink(own ? &m_calls.localRenderer() : &m_calls.remoteRenderer());
        m_video->setMirrored(own ? m_calls.frontCamera() : m_calls.peerFrontCamera());
    }
    const bool preview = ownPreviewShown();
    fadeTo(m_tile, preview, 220);
    if (preview) {
        // A preview means the own camera is on, so this is true exactly when the big view shows
        // the own picture: the two views never show the same side.
        const bool other = peerVideo && m_swap;
        m_tile->setSink(other ? &m_calls.remoteRenderer() : &m_calls.localRenderer());
        m_tile->setMirrored(other ? m_calls.peerFrontCamera() : m_calls.frontCamera());
    }
    const int tileTop = tileTarget().top();
    // Moves the tile only for a new target. Hiding the controls takes it from 116 to 64; if they
    // come back when it is at 90, it returns from 90.
    if (m_tileAnim.endValue() != QVariant(tileTop)) {
        const QVariant from = m_tileAnim.currentValue().isValid() ? m_tileAnim.currentValue() : QVariant(tileTop);
        m_tileAnim.stop();
        m_tileAnim.setStartValue(from);
        m_tileAnim.setEndValue(tileTop);
        m_tileAnim.start();
    }

    // Texts.
    static_cast<TopBar *>(m_topBar)->setVideo(m_calls.video());
    fadeTo(m_topBar, controls, 220);
    m_name->setText(titleName());
    m_name->setShadow(peerVideo);
    m_name->setSize(peerVideo ? 20 : 30); // on the video the name sits small above the status
    // Over the peer's video the row counts as live even when it holds a status text, so it keeps
    // the dot and changes of text there do not cross-fade.
    const bool live = peerVideo || (phase == CallPhase::active && m_calls.status().isEmpty());
    m_status->set(lineText(), live, peerVideo);
    m_weak->setVisible(m_calls.weakConnection() && (peerVideo || phase == CallPhase::active));
    // While a call rings in, the detail is held back, and the pill is hidden even if the service
    // has a text.
    const QString detail = phase == CallPhase::incoming ? QString() : m_calls.detail();
    m_detail->setVisible(!detail.isEmpty());
    if (!detail.isEmpty()) {
        const QString icon = ended ? QStringLiteral("error_outline")
                                   : m_calls.microphoneMissing() ? QStringLiteral("mic_off") : QStringLiteral("videocam_off");
        m_detail->set(detail, icon);
    }

    // The controls.
    m_endedDisc->setVisible(ended);
    // Of the ended disc, the incoming choices and the panel, just one is shown in any phase that
    // gets this far.
    m_incoming->setVisible(phase == CallPhase::incoming);
    m_panel->setVisible(!ended && phase != CallPhase::incoming);
    if (!m_panel->isHidden())
        m_panel->refresh();
    const double shown = controls ? 1.0 : 0.0;
    // Slide and fade of the panel start together, and only when the controls change between shown
    // and hidden.
    if (m_controlsAnim.endValue() != QVariant(shown)) {
        m_controlsAnim.stop();
        m_controlsAnim.setStartValue(m_controlsAnim.currentValue().isValid() ? m_controlsAnim.currentValue() : QVariant(1.0));
        m_controlsAnim.setEndValue(shown);
        m_controlsAnim.start();
        fadeTo(m_panel, controls, 200);
    }
    // After all visibility changes, since the place of the detail pill depends on whether the
    // weak-connection pill is hidden.
    relayout();
    update();
}

// Where the round picture goes; relayout hangs the name and status below it. Two fifths of the
// spare height go above: at a height of 800, 300 are spare and the top is 56 + 120 = 176. Below a
// height of 500 nothing is spare, and the picture starts right under the top bar.
QRectF CallScreen::pictureArea() const
{
    const double free = height() - 56 - 180 - 264;
    const double top = 56 + std::max(0.0, free) * 2 / 5;
    return QRectF((width() - 264) / 2.0, top, 264, 224.4);
}

// Places every child from the current size, phase and animation values. The slide of the panel and
// the tile's move call it at each step, so it must not start animations itself.
void CallScreen::relayout()
{
    const int w = width(), h = height();
    const bool peerVideo = peerVideoShown();
    m_video->setGeometry(rect());
    m_shade->setGeometry(rect());
    m_topBar->setGeometry(0, 0, w, 56);
    const QRectF picture = pictureArea();
    if (peerVideo) {
        m_name->setGeometry(24, 60, w - 48, 28);
        m_status->setGeometry(24, 88, w - 48, 22);
        m_weak->move((w - m_weak->width()) / 2, 112);
    } else {
        m_name->setGeometry(24, int(picture.bottom() + 8), w - 48, 40);
        m_status->setGeometry(24, int(picture.bottom() + 50), w - 48, 26);
        m_weak->move((w - m_weak->width()) / 2, int(picture.bottom() + 82));
    }
    // The detail under the status, below the weak-connection pill when that shows too.
    m_detail->fit(std::max(120, w - 48));
    // The weak-connection pill was placed above even if hidden, so its y is usable either way. On
    // the video the detail goes to 112, or to 112 + 28 + 8 = 148 with that pill shown.
    const int detailTop = m_weak->y() + (m_weak->isHidden() ? 0 : m_weak->height() + 8);
    m_detail->move((w - m_detail->width()) / 2, detailTop);
    const int panelWidth = std::min(w - 32, 420);
    const int panelHeight = 112;
    const double shown = m_controlsAnim.currentValue().isValid() ? m_controlsAnim.currentValue().toDouble() : 1.0;
    // Hidden controls sink by 35% of the panel's height, about 39 pixels, while fadeTo takes their
    // opacity to 0.
    const int slide = int(std::lround(panelHeight * 0.35 * (1 - shown)));
    m_panel->setGeometry((w - panelWidth) / 2, h - 24 - panelHeight + slide, panelWidth, panelHeight);
    m_incoming->setGeometry((w - std::min(w, 360)) / 2, h - 16 - 300, std::min(w, 360), 300);
    m_endedDisc->setGeometry((w - 104) / 2, h - 24 - 104, 104, 104);
    const int tileTop = m_tileAnim.currentValue().isValid() ? m_tileAnim.currentValue().toInt() : tileTarget().top();
    m_tile->setGeometry(w - 16 - 108, tileTop, 108, 156);
}

void CallScreen::resizeEvent(QResizeEvent *)
{
    // On a resize the tile jumps to its place: start and end are both the target, and the time is
    // set to the end, so relayout reads the target and not a position from halfway through an old
    // move.
    m_tileAnim.stop();
    m_tileAnim.setStartValue(tileTarget().top());
    m_tileAnim.setEndValue(tileTarget().top());
    m_tileAnim.setCurrentTime(m_tileAnim.duration());
    relayout();
}

void CallScreen::paintBackdrop(QPainter &painter)
{
    const QColor tint = this->tint();
    QLinearGradient down(0, 0, 0, height());
    down.setColorAt(0, mixed(tint, Qt::black, 0.72));
    down.setColorAt(0.85, kPage);
    down.setColorAt(1, kPage);
    painter.fillRect(rect(), down);
    // The glow is centred at 34% of the height. On a page of 360 by 800 that is y 272, with a
    // radius of 162.
    const QPointF centre(width() / 2.0, height() / 2.0 * (1 - 0.32));
    const double radius = 0.9 * std::min(width(), height()) / 2.0;
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, withAlpha(tint, 0.38));
    glow.setColorAt(0.45, withAlpha(tint, 0.10));
    // The last stop must be fully transparent, because the gradient carries its colour on over the
    // rest of the page that is filled here.
    glow.setColorAt(1, withAlpha(tint, 0));
    painter.fillRect(rect(), glow);
}

void CallScreen::paintPicture(QPainter &painter, const QRectF &area)
{
    const QColor tint = this->tint();
    const QPointF centre = area.center();
    // The rings: two growing, fading circles half a cycle apart.
    const double t = m_pulse.currentValue().isValid() ? m_pulse.currentValue().toDouble() : 0.0;
    // A value of 0 means the pulse is at rest, and no rings are drawn.
    if (t > 0) {
        for (double offset : {0.0, 0.5}) {
            // The second ring wraps round: at t 0.75 the rings stand at 0.75 and 0.25. The one at
            // 0.25 has a radius of about 102 and an alpha of 0.165, the other about 123 and 0.055,
            // so a ring has faded out when it starts again.
            const double p = std::fmod(offset + t, 1.0);
            const double e = (p == 0 || p == 1) ? p : easeOutCubic(p);
            const double radius = 72 + 52 * e;
            const double alpha = 0.22 * (1 - p);
            painter.setPen(QPen(withAlpha(Qt::white, alpha), 1.6));
            painter.setBrush(withAlpha(Qt::white, alpha * 0.18));
            painter.drawEllipse(centre, radius, radius);
        }
    }
    const double opacity = m_pictureFade.currentValue().isValid() ? m_pictureFade.currentValue().toDouble() : 1.0;
    // Opacity and clip from here on hold for the picture alone; the rings above are drawn before
    // the dimming that marks an ended call.
    painter.save();
    painter.setOpacity(opacity);
    const QRectF circle(centre.x() - 66, centre.y() - 66, 132, 132);
    // The glow of the tint around the circle.
    QRadialGradient halo(centre, 66 + 40);
    // 66 of 106 is the circle's own edge, so the glow is strongest there and gone 40 pixels
    // further out.
    halo.setColorAt(66.0 / 106, withAlpha(tint, 0.35));
    halo.setColorAt(1, withAlpha(tint, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 68 + 40, 68 + 40);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, mixed(tint, Qt::white, 0.12));
    fill.setColorAt(1, mixed(tint, Qt::black, 0.12));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // The initials are painted first in any case, and a loaded photo then covers them. Without a
    // peer, a photo address or a ready photo they stay visible.
    const QString initials = widgets::initialsOf(titleName());
    ui::drawText(painter, circle, callText(initials.size() < 2 ? 54 : 46, 700, Qt::white).withLineHeight(1.0), initials,
                 Qt::AlignCenter, 1, Qt::white);
    if (m_photos && m_peer) {
        if (const std::optional<QString> address = absoluteUrl(m_peer->photoUrl)) {
            const qreal dpr = devicePixelRatioF();
            // Asks for the size in device pixels, 264 by 264 on a display with a ratio of 2, so
            // the photo stays sharp.
            const QPixmap photo = m_photos->photo(*address, QSize(int(132 * dpr), int(132 * dpr)));
            if (!photo.isNull()) {
                QPainterPath clip;
                clip.addEllipse(circle);
                painter.setClipPath(clip);
                // Fills the circle and crops the longer side: a photo of 200 by 100 is drawn at
                // 264 by 132, centred, and the clip cuts off its ends.
                const QSizeF size = QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawPixmap(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), photo,
                                   QRectF(photo.rect()));
                // The rim below is drawn without the clip, so its edge stays smooth.
                painter.setClipping(false);
            }
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 0.16), 2));
    // Moved in by half the pen's width of 2, so the rim ends exactly at the circle's edge.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    painter.restore();
}

// Paints again what lies under `area`, given in the screen's coordinates, for the panel's frosted
// look. Drawing it anew instead of grabbing the screen keeps the panel itself out of the image,
// and keeps its paintEvent from calling itself.
QImage CallScreen::behind(const QRect &area) const
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kPage);
    QPainter painter(&image);
    // Moves the area's corner to the image's origin, so the code below can paint in screen
    // coordinates.
    painter.translate(-area.topLeft());
    if (peerVideoShown()) {
        const QImage frame = m_video->currentFrame();
        // Before the first frame has arrived, the image stays in the plain page colour.
        if (!frame.isNull()) {
            const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF(width() / 2.0, height() / 2.0) - QPointF(size.width() / 2, size.height() / 2), size),
                              frame);
        }
    } else {
        // paintBackdrop is not const, though it changes nothing in the screen, hence the cast.
        const_cast<CallScreen *>(this)->paintBackdrop(painter);
    }
    return image;
}

void CallScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Covers the whole widget in both looks, as WA_OpaquePaintEvent demands.
    painter.fillRect(rect(), kPage);
    if (peerVideoShown())
        return; // the video covers the page; the shade is painted over it by the video's parent below
    paintBackdrop(painter);
    paintPicture(painter, pictureArea());
}

} // namespace quillmar::calls
