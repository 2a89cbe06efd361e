#pragma once
// What a recording shows in the composer: the strip that covers the input row (the "Throw away"
// button once locked, the red dot, the running time, the live level bars or the quick video's
// line, and the "Slide to cancel" hint that follows the finger), the lock pill above the record
// button, and the two pure pieces behind them: the 40-bar waveform sent with a voice message and
// the placement of the live bars.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

// The waveform of a voice message: always 40 values of 0..31 from the levels in dBFS (one per
// 100 ms). No levels: 40 times 4. Bar i takes its share of the levels, at least one, and the
// loudest of them: -50 dBFS or less gives 0, 0 dBFS gives 31.
QList<qint64> recordingWaveform(const QList<double> &levels);

// One live level bar: a line 3 wide with round ends from (x, top) to (x, bottom).
struct LiveLine {
    double x;
    double top;
    double bottom;
    bool operator==(const LiveLine &) const = default;
};
// The newest levels that fit a box (one every 5 units), the newest at the right edge; each as high
// as its level between -50 dBFS (a twentieth of the box) and 0 dBFS (all of it).
QList<LiveLine> liveLines(const QList<double> &levels, QSizeF box);
void paintLiveLevels(QPainter &painter, const QRectF &box, const QList<double> &levels, const QColor &colour);

struct StripState {
    bool locked = false;
    bool video = false;
    bool started = false;       // the recorder runs (the dot turns red, the time runs)
    qint64 elapsedMs = 0;
    QList<double> levels;       // a copy, for voice
    double dragX = 0;           // -400..0
};

class RecordingStrip : public QWidget {
    Q_OBJECT
public:
    explicit RecordingStrip(QWidget *parent = nullptr);
    void setState(StripState state);
    const StripState &state() const { return m_state; }
    // The time as shown: the running time, else "0:00" for voice and "Camera…" for a quick video.
    QString timeText() const;
    // Opacity and leftward shift of the hint (none shows while locked).
    double hintOpacity() const;
    ui::IconButton &throwAway() const { return *m_throwAway; }

Q_SIGNALS:
    void throwAwayAsked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StripState m_state;
    ui::IconButton *m_throwAway = nullptr;
};

// The lock pill over the record button while a held recording runs; ignores the pointer. `v` is
// how far the finger went up towards the lock, 0..1.
class LockPill : public QWidget {
    Q_OBJECT
public:
    explicit LockPill(QWidget *parent);
    // Places the pill over `button` (in the pill parent's coordinates) for the drag's y.
    void follow(const QRect &button, double dragY);
    double progress() const { return m_v; }
    bool closed() const { return m_v > 0.7; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_v = 0;
};

} // namespace quillmar::chat
