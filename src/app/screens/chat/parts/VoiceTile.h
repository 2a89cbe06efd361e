#pragma once
// The voice message tile: a round play button and the message's waveform as bars, the played
// part in full colour, the time under it and, while the message is the one in the player, the
// speed button. A tap on the waveform plays from there; while the message is current a
// horizontal drag over it seeks on release. Playback belongs to the app-wide VoicePlayer and
// starts through playMessage; the tile holds no player of its own.
//
// Also the pieces the audio tile shares: the seek area (Scrub), the waveform's geometry and the
// playing tile itself (PlayableContent).

#include "screens/chat/parts/ContentTile.h"

#include <QList>
#include <QPixmap>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

namespace quillmar {
class SpeedButton;
}

namespace quillmar::chat {

// The waveform as drawn in a box: bars of `stroke` width with round ends, centred on the middle
// line, and the knob's centre when active.
struct WaveBar {
    double x = 0;
    double top = 0;
    double bottom = 0;
    bool played = false;
};
struct WaveShape {
    double stroke = 0;
    std::vector<WaveBar> bars;
    std::optional<QPointF> knob; // radius 5.5
};
WaveShape waveShape(const QList<qint64> &waveform, const QSizeF &box, double value, bool active);
void paintWave(QPainter &painter, const QRectF &box, const WaveShape &shape, const QColor &colour);
// The samples a voice message without any draws with: 30 of level 6.
QList<qint64> flatWaveform();

// The tap-and-drag seek area: a tap seeks to its point; a horizontal drag beyond the platform's
// threshold, taken only while `active`, shows the dragged fraction and seeks on release.
class Scrub {
public:
    // The fraction of `x` in an area `width` wide: 0 when it has no width, else clamped to 0..1.
    static double at(double x, double width);
    void press(const QPointF &at);
    // True when the drag is (now) taken.
    bool move(const QPointF &at, double width, bool active);
    // The fraction to seek to: the tap's, or the drag's end; none after a drag that never set one.
    std::optional<double> release(const QPointF &at, double width);
    void cancel();
    const std::optional<double> &drag() const { return m_drag; }
    bool dragging() const { return m_dragging; }

private:
    std::optional<QPointF> m_pressed;
    bool m_dragging = false;
    std::optional<double> m_drag;
};

// A tile that plays its message in the app-wide player: whether the message is the player's
// current one, the round button's icon and place, and the start (with its loading state while a
// start fetches the file), repainting as the player changes.
class PlayableContent : public ContentTile {
    Q_OBJECT
public:
    QString key() const;
    bool current() const;
    // The played part while current, else 0.
    double fraction() const;
    QString buttonIcon() const;
    bool loading() const { return m_loading; }
    // Starts the message (at a fraction), or toggles or seeks it when it is current.
    void play(std::optional<double> startAt = std::nullopt);

    static QRectF buttonRect(const QRectF &box);

protected:
    // `label` names the tile's starts in the log of detached work.
    PlayableContent(ContentTileContext context, QString label);
    // The player's duration while current, else the message's own.
    std::optional<qint64> knownTotal() const;
    // The message's duration as sent or recorded.
    std::optional<qint64> storedDuration() const;
    // The seek area at `area`: the pointer's press, its move (true when the tile repaints for a
    // drag taken) and its release (the fraction to play from).
    void pressScrub(const QRectF &area, const QPointF &at);
    void moveScrub(const QRectF &area, const QPointF &at, bool active);
    std::optional<double> releaseScrub(const QRectF &area, const QPointF &at);
    // A release on the round button: a failed message's retry, else a start when `enabled`. True
    // when the release was the button's.
    bool releaseButton(const MessagePtr &message, const QRectF &box, const QPointF &at, bool enabled);

    bool m_loading = false;
    Scrub m_scrub;

private:
    void setLoading(bool loading);
    QString m_label;
};

class VoiceContent : public PlayableContent {
    Q_OBJECT
public:
    explicit VoiceContent(ContentTileContext context);
    ~VoiceContent() override;

    QSizeF size(double screenWidth) const override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    bool press(const QRectF &box, const QPointF &at) override;
    void move(const QRectF &box, const QPointF &at) override;
    void release(const QRectF &box, const QPointF &at) override;

    qint64 durationMs() const;
    qint64 total() const;
    QList<qint64> waveform() const;
    // The time under the waveform.
    QString timeText() const;
    const Scrub &scrub() const { return m_scrub; }

    // Parts of the box (and buttonRect).
    static QRectF waveRect(const QRectF &box);
    static QRectF speedRect(const QRectF &box);

private:
    bool m_inWave = false;
    std::unique_ptr<SpeedButton> m_speed;
    // The bars as last drawn, kept while their inputs stay (antialiased round bars are the
    // costliest part of a row).
    struct WaveCache {
        QPixmap pixmap;
        QList<qint64> waveform;
        QSizeF size;
        double value = -1;
        QColor colour;
        bool active = false;
        qreal ratio = 0;
    } m_wave;
};

} // namespace quillmar::chat
