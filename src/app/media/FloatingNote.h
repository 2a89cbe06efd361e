#pragma once
// The floating quick-video player, as the media side sees it: one process-wide object, made at
// first use. A round note whose tile goes away while it plays is adopted here under its key and
// keeps playing; a tile of that note shown again takes its player back. Playing a voice or audio
// item, or starting another note, closes it, so only one thing plays at a time. Until the floating
// player is drawn an adopted note plays its sound alone; FloatingNoteLayer, the widget that will
// show it, hears closeAsked.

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

    // Drops what it held and keeps this note's player playing.
    virtual void adopt(QString key, std::unique_ptr<VideoPlayer> player);
    // The held player when it is the note of `key`, handed over (the floating player closes);
    // none otherwise.
    virtual std::unique_ptr<VideoPlayer> takeBack(const QString &key);
    // Releases what it holds and closes.
    virtual void close();

Q_SIGNALS:
    void closeAsked();
    // A note was adopted, taken back or released.
    void changed();

protected:
    FloatingNote() = default;

private:
    QString m_key;
    std::unique_ptr<VideoPlayer> m_player;
};

} // namespace quillmar
