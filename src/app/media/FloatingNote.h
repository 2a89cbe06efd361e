#pragma once
// The floating quick-video player, as the media side sees it: one process-wide object, made at
// first use. A round note whose tile goes away while it plays is adopted here under its key and
// keeps playing; a tile of that note shown again takes its player back. Playing a voice or audio
// item, or starting another note, closes it, so only one thing plays at a time. The held note
// closes by itself when it reaches its end or runs into an error. FloatingNoteLayer draws it.
//
// adopt and takeBack come while tiles are being removed and made: their notices (changed) are
// sent in a task of their own right after the current one, never from inside the call.

#include "media/VideoPlayer.h"

#include <QObject>
#include <QString>

#include <memory>

namespace quillmar {

class FloatingNote : public QObject {
    Q_OBJECT
public:
    static FloatingNote &instance();
    ~FloatingNote() override;

    bool isOpen() const { return m_player != nullptr; }
    const QString &key() const { return m_key; }
    VideoPlayer *player() const { return m_player.get(); }
    // The user paused the floating player.
    bool paused() const { return m_paused; }

    // Drops (and disposes) what it held and keeps this note's player playing.
    virtual void adopt(QString key, std::unique_ptr<VideoPlayer> player);
    // The held player when it is the note of `key`, handed over as it is (the floating player
    // goes away); none otherwise, and nothing changes.
    virtual std::unique_ptr<VideoPlayer> takeBack(const QString &key);
    // Releases (and disposes) what it holds and closes.
    virtual void close();
    // Pauses or plays the held note.
    void toggle();

Q_SIGNALS:
    // Every close, also when nothing was held (the voice player closes before it loads).
    void closeAsked();
    // A note was adopted, taken back, released, paused or played, or its position moved.
    void changed();
    // The held note has a new frame.
    void frameChanged();

protected:
    FloatingNote() = default;

private:
    void tick();
    void drop();
    void notifyLater();

    QString m_key;
    std::unique_ptr<VideoPlayer> m_player;
    bool m_paused = false;
    bool m_inTick = false;
};

} // namespace quillmar
