#pragma once
// The bar under the chat header while the chat has pinned messages: one pin at a time, newest
// first. A tap jumps to the shown pin and, with several, moves the bar on to the next older one
// (after the oldest, the newest again); a segmented marker at its left shows where the shown pin
// stands among them (a window of four at most). Those who may pin get "Unpin" at its right, the
// others a pin icon. A new title or preview fades in sliding up over 260 ms while the old fades.

#include "models/ChatMessage.h"
#include "ui/Control.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

// What the bar shows for the pins (`pinned` in pin order, the newest last) after `pinIndex` taps.
struct PinnedShown {
    QString title;   // "Pinned message", or "Pinned message #" and the pin's number (the oldest is 1)
    QString preview; // the media label and text on one line, or "Tap to see it"
    int count = 0;
    int index = 0;   // 0 for the oldest pin
    qint64 seq = 0;  // the shown pin
    int next = 0;    // the tap count that shows the next older pin
};
std::optional<PinnedShown> pinnedShown(const QList<qint64> &pinned, int pinIndex,
                                       const std::function<MessagePtr(qint64)> &find);

// The marker's segments for `count` pins with `index` shown: a column 3 × 32 split in up to four,
// the shown pin's whole and the others at 30 % (all whole for a single pin).
struct PinSegment {
    QRectF rect;
    double opacity = 1;
};
QList<PinSegment> pinSegments(int count, int index);

class PinnedBar : public ui::Control {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kTextChange = 260;
    static constexpr int kMarkerChange = 220;

    explicit PinnedBar(QWidget *parent = nullptr);
    // Shows `shown`; `unpin` offers "Unpin" (else the pin icon).
    void setShown(const PinnedShown &shown, bool unpin);
    const PinnedShown &shown() const { return m_shown; }
    bool offersUnpin() const;
    ui::IconButton &unpinButton() const { return *m_unpin; }
    QVariantAnimation &textChange() const { return *m_text; }
    QVariantAnimation &markerChange() const { return *m_marker; }
    QSize sizeHint() const override { return {320, kHeight}; }

signals:
    void unpinAsked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintLines(QPainter &painter, const QRectF &box, const QString &title, const QString &preview, double opacity,
                    double shift) const;

    PinnedShown m_shown;
    QString m_oldTitle, m_oldPreview;
    QList<PinSegment> m_fromSegments;
    ui::IconButton *m_unpin = nullptr;
    QVariantAnimation *m_text = nullptr;
    QVariantAnimation *m_marker = nullptr;
    bool m_unpinShown = false;
};

} // namespace quillmar::chat
