/*
 * Works out which pinned message to show and paints it beside a marker of up to four segments.
 * pinnedShown turns the pin list and a tap count into a PinnedShown; setShown keeps it and starts
 * an animation for whatever changed; paintEvent blends old and new while those animations run.
 * Text and marker are animated separately, as either can change without the other.
 */
#include "screens/chat/header/PinnedBar.h"

#include "state/MessageLabels.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QVariantAnimation>

#include <algorithm>

namespace quillmar::chat {

// pinned runs from oldest to newest. An empty list gives nothing, while a message that is deleted
// or not found still gives its seq, title and position, with a stock preview. find itself may be
// empty.
std::optional<PinnedShown> pinnedShown(const QList<qint64> &pinned, int pinIndex,
                                       const std::function<MessagePtr(qint64)> &find)
{
    const int count = int(pinned.size());
    if (count == 0)
        return std::nullopt;
    // Newest first; the tap count taken round the current number of pins.
    const int i = ((pinIndex % count) + count) % count;
    PinnedShown shown;
    shown.count = count;
    // With 3 pins and pinIndex 4, i is 1: index 1, the middle pin, title #2, next 2. A pinIndex of
    // -1 gives i = 2, the oldest, because adding count lifts the negative remainder.
    shown.index = count - i - 1;
    shown.seq = pinned.at(count - 1 - i);
    shown.next = (i + 1) % count;
    shown.title = count == 1 ? QStringLiteral("Pinned message") : QStringLiteral("Pinned message #%1").arg(count - i);
    const MessagePtr message = find ? find(shown.seq) : nullptr;
    if (!message || message->deleted) {
        shown.preview = QStringLiteral("Tap to see it");
        return shown;
    }
    QStringList parts;
    const QString label = labels::mediaLabel(*message);
    if (!label.isEmpty())
        parts << label;
    if (!message->text.isEmpty())
        parts << message->text;
    shown.preview = parts.join(QLatin1Char(' '));
    // The pair goes first, so that it becomes one space and not two. The loop also covers
    // Unicode's line and paragraph separators, which would break the preview's single line too.
    shown.preview.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar brk : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        shown.preview.replace(brk, QLatin1Char(' '));
    return shown;
}

// The top segment stands for the oldest pin in view, and the window slides to keep the current one
// inside. With 6 pins and index 4, first is 1 and the last segment is lit; with index 1, first is
// 0 and the second is lit.
QList<PinSegment> pinSegments(int count, int index)
{
    const int visible = std::clamp(count, 1, 4);
    const int first = std::clamp(index - visible + 1, 0, std::max(0, count - visible));
    // Segments and their 2 px gaps fill 32 px together: one of 32, two of 15 or four of 6.5.
    const double height = (32.0 - (visible - 1) * 2) / visible;
    QList<PinSegment> segments;
    for (int s = 0; s < visible; ++s)
        segments.append({QRectF(0, s * (height + 2), 3, height), count == 1 || first + s == index ? 1.0 : 0.3});
    return segments;
}

PinnedBar::PinnedBar(QWidget *parent) : ui::Control(parent)
{
    setObjectName(QStringLiteral("pinned-bar"));
    setAccessibleName(QStringLiteral("Pinned message"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setOverlayLevels(0.08, 0.06, 0.03);
    m_unpin = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Unpin"), this);
    m_unpin->setObjectName(QStringLiteral("pinned-unpin"));
    ui::Tooltip::attach(m_unpin, QStringLiteral("Unpin"));
    m_unpin->hide();
    connect(m_unpin, &ui::Control::clicked, this, &PinnedBar::unpinAsked);
    // Both animations run from 0 to 1 and only ask for a repaint; paintEvent reads their values
    // itself.
    const auto animation = [this](int ms, QEasingCurve curve) {
        auto *run = new QVariantAnimation(this);
        run->setDuration(ms);
        run->setStartValue(0.0);
        run->setEndValue(1.0);
        run->setEasingCurve(curve);
        connect(run, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        return run;
    };
    // Linear in time: the incoming and outgoing lines take their own curves.
    m_text = animation(kTextChange, QEasingCurve::Linear);
    m_marker = animation(kMarkerChange, QEasingCurve::Linear);
}

bool PinnedBar::offersUnpin() const
{
    return m_unpinShown;
}

void PinnedBar::setShown(const PinnedShown &shown, bool unpin)
{
    // A count of 0 means no pin has been shown yet, so the first one appears without a transition.
    const bool first = m_shown.count == 0;
    if (!first && (shown.title != m_shown.title || shown.preview != m_shown.preview)) {
        m_oldTitle = m_shown.title;
        m_oldPreview = m_shown.preview;
        m_text->stop();
        m_text->start();
    }
    if (!first && (shown.count != m_shown.count || shown.index != m_shown.index)) {
        // Built from the state m_shown still holds, so this has to come before the assignment
        // below.
        m_fromSegments = pinSegments(m_shown.count, m_shown.index);
        m_marker->stop();
        m_marker->start();
    }
    m_shown = shown;
    m_unpinShown = unpin;
    m_unpin->setVisible(unpin);
    setAccessibleDescription(shown.preview);
    update();
}

void PinnedBar::resizeEvent(QResizeEvent *event)
{
    ui::Control::resizeEvent(event);
    // A compact close button at the right end, 4 px in.
    m_unpin->setGeometry(width() - 4 - 36, (height() - 36) / 2, 36, 36);
}

// The lines are 17 and 19 high with 1 between them, from 18 above the box's centre to 19 below it.
// opacity multiplies what the painter already has, and restore keeps the shift from leaking into
// the next pair.
void PinnedBar::paintLines(QPainter &painter, const QRectF &box, const QString &title, const QString &preview,
                           double opacity, double shift) const
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    const theme::ColorScheme &scheme = theme.scheme;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.translate(0, shift);
    const QRectF titleBox(box.left(), box.center().y() - 18, box.width(), 17);
    const QRectF previewBox(box.left(), titleBox.bottom() + 1, box.width(), 19);
    ui::drawText(painter, titleBox, theme.textTheme.titleSmall.withWeight(600).withColor(scheme.primary), title);
    QColor text = scheme.onSurface;
    text.setAlphaF(0.86f);
    ui::drawText(painter, previewBox, theme.textTheme.bodyMedium.withColor(text), preview);
    painter.restore();
}

void PinnedBar::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    const theme::ColorScheme &scheme = theme.scheme;
    const bool dark = scheme.isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), dark ? scheme.surfaceContainerHigh : scheme.surfaceContainerLowest);
    QColor overlay = scheme.onSurface;
    overlay.setAlphaF(float(overlayOpacity()));
    painter.fillRect(rect(), overlay);
    QColor line = dark ? QColor(Qt::white) : scheme.outlineVariant;
    if (dark)
        line.setAlphaF(0.06f);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), line);

    // The marker: each segment from where it stood, over 220 ms.
    const QList<PinSegment> to = pinSegments(m_shown.count, m_shown.index);
    // A marker at rest counts as a finished one, which skips the blending.
    const double m = m_marker->state() == QAbstractAnimation::Running ? m_marker->currentValue().toDouble() : 1;
    const QPointF origin(14, (height() - 32) / 2.0);
    painter.setPen(Qt::NoPen);
    for (qsizetype s = 0; s < to.size(); ++s) {
        PinSegment segment = to.at(s);
        // Segments beyond the old number have no start and are drawn in their final place at once.
        // Going from 2 pins to 4, the first segment shrinks from 15 to 6.5 high, 10.75 when m is
        // 0.5, while the third and fourth simply appear.
        if (m < 1 && s < m_fromSegments.size()) {
            const PinSegment &from = m_fromSegments.at(s);
            segment.rect = QRectF(from.rect.topLeft() + (segment.rect.topLeft() - from.rect.topLeft()) * m,
                                  from.rect.size() + (segment.rect.size() - from.rect.size()) * m);
            segment.opacity = from.opacity + (segment.opacity - from.opacity) * m;
        }
        QColor fill = scheme.primary;
        fill.setAlphaF(float(segment.opacity));
        painter.setBrush(fill);
        painter.drawRoundedRect(segment.rect.translated(origin), 2, 2);
    }

    // The lines between the marker and the right end's button or icon.
    const double right = m_unpinShown ? width() - 4.0 - 36 : width() - 4.0 - 12 - 18 - 12;
    // On a bar 360 wide the box runs from 27 to 320 beside the button, or to 314 beside the icon;
    // on a very narrow bar its width stops at 0.
    const QRectF box(14 + 3 + 10, 0, std::max(0.0, right - 27), height());
    painter.save();
    painter.setClipRect(box);
    if (m_text->state() == QAbstractAnimation::Running) {
        // The old lines fade where they are while the new ones rise from 14 px below, both driven
        // by the same t.
        const double t = m_text->currentValue().toDouble();
        const double out = theme::motion::easeIn().valueForProgress(t);
        const double in = theme::motion::emphasizedDecelerate().valueForProgress(t);
        paintLines(painter, box, m_oldTitle, m_oldPreview, 1 - out, 0);
        paintLines(painter, box, m_shown.title, m_shown.preview, in, 0.35 * 40 * (1 - in));
    } else {
        paintLines(painter, box, m_shown.title, m_shown.preview, 1, 0);
    }
    painter.restore();
    if (!m_unpinShown)
        ui::drawIcon(painter, QRectF(width() - 4 - 12 - 18, (height() - 18) / 2.0, 18, 18), QStringLiteral("push_pin"),
                     scheme.onSurfaceVariant, 18);
}

} // namespace quillmar::chat
