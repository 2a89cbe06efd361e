#pragma once
// The small playback-speed control of the voice tile (compact, 40 × 22) and the now-playing bar
// (40 × 26): the player's speed label in bold tabular figures in a rounded box, "Playback speed"
// as its tooltip; a press steps the voice speed through 1, 1.5 and 2. The box is tinted with the
// control's colour when the speed is not 1 (the compact form is always lightly tinted, the regular
// form outlines itself at 1 instead). It does not listen to the player: its owner repaints it on
// the player's changes.

#include "ui/Control.h"

#include <QColor>
#include <QPointer>

namespace quillmar {

class VoicePlayer;

class SpeedButton : public ui::Control {
    Q_OBJECT
public:
    SpeedButton(VoicePlayer *player, QColor colour, bool compact, QWidget *parent = nullptr);

    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<VoicePlayer> m_player;
    QColor m_colour;
    bool m_compact;
};

} // namespace quillmar
