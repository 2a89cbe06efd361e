#pragma once
// The strip that shows what the voice player has loaded: play/pause, the item's title over its
// label and times, the speed for a voice item, Stop, and a seek line along its foot. It takes no
// room while nothing is loaded and grows or shrinks to its height in 180 ms when an item comes or
// goes. Chat columns and the chat list put one at their top.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillmar {

class SpeedButton;
class VoicePlayer;

namespace ui {
class IconButton;
}

// A row with a line along its foot showing a fraction. A horizontal drag along the bottom 18 px
// shows the fraction under the pointer (a thicker line at the very bottom) and hands it to
// `seek` once, when the drag ends; a tap never seeks, and a cancelled drag (Escape, the line
// going away) forgets it. A tap in that strip over one of the row's controls presses it.
class SeekableBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int lineHeight = 2;
    static constexpr int touchHeight = 18;

    SeekableBar(QWidget *row, QWidget *parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    void setColour(const QColor &colour);
    // The fraction under the pointer while a drag runs.
    const std::optional<double> &dragged() const { return m_drag; }
    void cancelDrag();

    std::function<void(double)> seek;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double fractionAt(double x) const;

    QWidget *m_row;
    QWidget *m_touch;
    double m_fraction = 0;
    QColor m_colour;
    std::optional<double> m_drag;
    bool m_pressed = false;
    QPointF m_pressAt;
};

class NowPlayingBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 46;

    // `player` none: the bar never shows.
    explicit NowPlayingBar(VoicePlayer *player, QWidget *parent = nullptr);

    // The two lines as they read now.
    QString firstLine() const;
    QString secondLine() const;
    ui::IconButton *playButton() const { return m_play; }
    ui::IconButton *stopButton() const { return m_stop; }
    SpeedButton *speedButton() const { return m_speed; }
    SeekableBar *seekLine() const { return m_seek; }
    // The height the bar is heading for (0 or the strip and its line).
    int targetHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<VoicePlayer> m_player;
    ui::IconButton *m_play;
    ui::IconButton *m_stop;
    SpeedButton *m_speed;
    QWidget *m_texts;
    SeekableBar *m_seek;
    QVariantAnimation *m_grow;
    int m_height = 0;
};

} // namespace quillmar
