/*
 * Shows one MessageText and turns mouse input on it into actions. Layout is lazy: size queries,
 * painting, presses and moves go through ensureLayout, which works only when the width or the
 * state has changed. A press remembers what lies under the pointer, and the release acts only if
 * it finds the same thing there. A reveal or quote toggle changes m_state and so the layout;
 * links, commands and copying leave it alone.
 */
#include "screens/text/MessageTextView.h"

#include "screens/text/OpenAnyLink.h"
#include "ui/SnackBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillmar::text {

using namespace std::chrono_literals;

MessageTextView::MessageTextView(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, moves arrive only while a button is held, so the hand would not show on
    // hover.
    setMouseTracking(true);
    m_grow.setDuration(260);
    m_grow.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
}

MessageTextView::~MessageTextView() = default;

void MessageTextView::setText(QString text, QList<TextEntity> entities, MessageTextOptions options)
{
    // Read once per call: onCommand has to be set before setText for commands to be found in this
    // text.
    options.commands = bool(onCommand);
    m_text = std::make_unique<MessageText>(std::move(text), std::move(entities), std::move(options));
    m_text->setOnEmojiChanged([this] { update(); });
    setAccessibleName(m_text->text());
    m_grow.stop();
    // Expanded and cut quotes are keyed by offsets into the old text, so they can't outlive it.
    m_state = {};
    updateGeometry();
    update();
}

// Const because the size queries need it; m_state is mutable since layout() may add to its cut
// set.
void MessageTextView::ensureLayout(double width) const
{
    if (m_text && m_text->needsLayout(width, m_state))
        m_text->layout(width, m_state);
}

QSize MessageTextView::sizeHint() const
{
    if (!m_text)
        return {};
    const double width = this->width() > 0 ? this->width() : 480;
    ensureLayout(width);
    return {int(std::ceil(m_text->naturalWidth())), int(std::ceil(shownHeight()))};
}

double MessageTextView::shownHeight() const
{
    return m_grow.state() == QAbstractAnimation::Running ? m_grow.currentValue().toDouble() : m_text->height();
}

QSize MessageTextView::minimumSizeHint() const
{
    return {0, 0};
}

int MessageTextView::heightForWidth(int width) const
{
    if (!m_text)
        return 0;
    ensureLayout(width);
    return int(std::ceil(shownHeight()));
}

void MessageTextView::resizeEvent(QResizeEvent *)
{
    ensureLayout(width());
}

void MessageTextView::paintEvent(QPaintEvent *)
{
    if (!m_text)
        return;
    ensureLayout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The text is already laid out at its final height while m_grow runs. Growing from 60 to 140,
    // the clip first shows 60 and then uncovers the rest.
    painter.setClipRect(QRectF(0, 0, width(), shownHeight()));
    m_text->paint(painter, {});
}

void MessageTextView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = {};
    if (m_text && event->button() == Qt::LeftButton) {
        ensureLayout(width());
        m_pressed = m_text->tapAt(event->position());
    }
    // A press on plain text is left unaccepted, so Qt offers it to the parent widget.
    event->setAccepted(m_pressed.kind != TextTap::Kind::none);
}

void MessageTextView::mouseReleaseEvent(QMouseEvent *event)
{
    const TextTap pressed = std::exchange(m_pressed, {});
    if (!m_text || event->button() != Qt::LeftButton || pressed.kind == TextTap::Kind::none)
        return;
    // Compared by value, so releasing on another line of the same wrapped link still counts.
    if (m_text->tapAt(event->position()) == pressed)
        act(pressed);
}

void MessageTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_text)
        return;
    ensureLayout(width());
    const TextTap tap = m_text->tapAt(event->position());
    if (tap.kind == TextTap::Kind::none)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void MessageTextView::act(const TextTap &tap)
{
    switch (tap.kind) {
    case TextTap::Kind::none:
        return;
    case TextTap::Kind::link:
        if (onLink)
            onLink(tap.text);
        return;
    case TextTap::Kind::refused:
        showUnopenableLink(this, tap.text);
        return;
    case TextTap::Kind::command:
        if (onCommand)
            onCommand(tap.text);
        return;
    case TextTap::Kind::copy:
        QGuiApplication::clipboard()->setText(tap.text);
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show({.text = QStringLiteral("Copied"), .duration = 1s});
        return;
    case TextTap::Kind::reveal:
        m_state.revealed = true;
        break;
    case TextTap::Kind::toggleQuote: {
        // Taken before the animation stops: a second tap midway starts from the height on screen,
        // without a jump.
        const double from = shownHeight();
        if (m_state.expanded.contains(tap.quote))
            m_state.expanded.remove(tap.quote);
        else
            m_state.expanded.insert(tap.quote);
        // The end value below needs the height of the new layout.
        ensureLayout(width());
        m_grow.stop();
        m_grow.setStartValue(from);
        m_grow.setEndValue(m_text->height());
        m_grow.start();
        break;
    }
    }
    ensureLayout(width());
    updateGeometry();
    update();
}

} // namespace quillmar::text
