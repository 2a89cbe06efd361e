#pragma once
// The song of a story being made: the music pill over the stage ("Add music", or the song chip
// once there is a song), picking an audio file, the loop around the song sheet (keep, replace,
// remove, dismiss), muting, and dropping the song with its outbox copy. The song's player goes
// with this object; a candidate the loop holds when the editor goes away is released and its
// file deleted too.

#include "models/Story.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace quillmar {

class AddMusicPill;
class SongChip;
class SongPlayer;

class EditorMusic : public QObject {
    Q_OBJECT
public:
    // The pill is made as a child of `parent` (the editor places it).
    explicit EditorMusic(QWidget *parent);
    ~EditorMusic() override;

    QWidget *pill() const { return m_pill; }
    const std::optional<StorySong> &song() const { return m_song; }
    SongPlayer *player() const { return m_player.get(); }
    bool muted() const { return m_muted; }
    // While busy the pill does nothing and the chip only mutes.
    void setBusy(bool busy);

    // The pill's and the chip's tap: pick a song or open the sheet for the present one.
    QCoro::Task<> music();
    void mute();
    // Removes the song: its player released, its outbox copy deleted.
    QCoro::Task<> drop();
    // Around posting: paused before the upload, playing again (unless muted) after a refusal.
    void holdForShare();
    void resumeAfterFailedShare();
    // After a successful share: the song's copy belongs to the post now (it deletes it).
    void handOver() { m_song.reset(); }

Q_SIGNALS:
    void message(const QString &text);
    void changed();

private:
    struct Pick {
        StorySong song;
        std::unique_ptr<SongPlayer> player;
    };
    QCoro::Task<std::optional<Pick>> pickSong();
    QCoro::Task<> loop();
    void releaseCandidate();
    void rebuild();

    QWidget *m_host;
    QWidget *m_pill;
    AddMusicPill *m_add;
    SongChip *m_chip;
    std::optional<StorySong> m_song;
    std::unique_ptr<SongPlayer> m_player;
    bool m_muted = false;
    bool m_busy = false;
    bool m_running = false;
    // The pick the sheet loop holds: released with this object when the editor goes first.
    std::optional<Pick> m_candidate;
};

} // namespace quillmar
