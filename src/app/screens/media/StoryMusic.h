#pragma once
// A story's song on screen: the chip that names it over the story (a music note, the label on
// one line, a speaker that mutes), and the song sheet where the title, the performer and the
// 15-second window are chosen over a drawing of the track. The sheet ends with a SongChoice.

#include "models/Story.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QVariantAnimation;

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

class SongPlayer;

enum class SongChoice { keep, replace, remove };

// The pill: a tap on the speaker says muteTapped; a tap elsewhere says tapped when the chip is
// tappable, else muteTapped too.
class SongChip : public QWidget {
    Q_OBJECT
public:
    SongChip(QString label, bool muted, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setMuted(bool muted);
    bool muted() const { return m_muted; }
    QString label() const { return m_label; }
    void setTappable(bool tappable) { m_tappable = tappable; }
    bool tappable() const { return m_tappable; }
    // Where the speaker sits, in the chip's coordinates.
    QRect muteRect() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();
    void muteTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_label;
    bool m_muted;
    bool m_tappable = false;
};

// "1:15" for 75 s, "60:00" for an hour.
QString songClock(std::chrono::milliseconds duration);

// The track under the song sheet's window: position ↔ time, and where a drag takes hold.
struct SongTrackMath {
    double width = 0;
    std::chrono::milliseconds length{0};

    double windowWidth() const;                                  // c
    double leftOf(std::chrono::milliseconds start) const;        // x0
    std::chrono::milliseconds timeAt(double x) const;            // round(x / W × L)
    std::chrono::milliseconds latestStart() const;               // L − 15 s, at least 0
    std::chrono::milliseconds clamp(std::chrono::milliseconds wished) const;
    // The grip of a drag that begins at x: inside the window where it was pressed, else its middle.
    double grip(double x, std::chrono::milliseconds start) const;
};

// Shows the sheet for `song` and its opened `player` (which it starts) and yields the choice, or
// none when it was dismissed. Only `keep` writes the title, the performer and the start into the
// song; the player is left to the caller in every case.
QCoro::Task<std::optional<SongChoice>> editStorySong(ui::Navigator &navigator, StorySong &song, SongPlayer &player);

} // namespace quillmar
