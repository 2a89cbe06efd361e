/*
 * Keeps one video player alive under a key and passes it between owners. adopt takes a player in,
 * takeBack hands it out still running, and drop disposes of it for both adopt and close. The
 * player's changed signal drives tick, which closes the note at its end or on an error. m_inTick
 * tells drop that the player is still inside its own signal.
 */
#include "media/FloatingNote.h"

#include <QPointer>
#include <QTimer>

namespace quillmar {

FloatingNote &FloatingNote::instance()
{
    static FloatingNote *note = new FloatingNote(); // kept until the process ends
    return *note;
}

FloatingNote::~FloatingNote() = default;

void FloatingNote::notifyLater()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT changed(); });
}

void FloatingNote::drop()
{
    // The members are emptied before the player is touched, so isOpen is already false for
    // anything that runs from here on.
    std::unique_ptr<VideoPlayer> player = std::move(m_player);
    m_key.clear();
    m_paused = false;
    if (!player)
        return;
    // Disconnected before pause, so the pausing player cannot call tick again.
    player->disconnect(this);
    if (player->playing())
        player->pause();
    // The end or an error reaches us inside the player's own signal, which goes on after its
    // slots: the player goes once that signal is over. Otherwise it goes now.
    if (m_inTick)
        player.release()->deleteLater();
}

void FloatingNote::adopt(QString key, std::unique_ptr<VideoPlayer> player)
{
    drop();
    if (!player) {
        notifyLater();
        return;
    }
    m_key = std::move(key);
    m_player = std::move(player);
    m_paused = false;
    connect(m_player.get(), &VideoPlayer::changed, this, &FloatingNote::tick);
    connect(m_player.get(), &VideoPlayer::frameChanged, this, &FloatingNote::frameChanged);
    notifyLater();
}

std::unique_ptr<VideoPlayer> FloatingNote::takeBack(const QString &key)
{
    if (!m_player || m_key != key)
        return nullptr;
    m_player->disconnect(this);
    std::unique_ptr<VideoPlayer> player = std::move(m_player);
    m_key.clear();
    m_paused = false;
    notifyLater();
    return player;
}

void FloatingNote::close()
{
    // Read before drop empties the member; listeners of both signals then find the note closed.
    const bool held = m_player != nullptr;
    drop();
    Q_EMIT closeAsked();
    if (held)
        Q_EMIT changed();
}

void FloatingNote::toggle()
{
    if (!m_player)
        return;
    // The new state is announced before the player acts on it, so a listener can still close the
    // note in between.
    m_paused = !m_paused;
    Q_EMIT changed();
    if (!m_player)
        return; // a listener closed it
    if (m_paused)
        m_player->pause();
    else
        m_player->play();
}

void FloatingNote::tick()
{
    if (!m_player)
        return;
    const qint64 duration = m_player->duration();
    // A duration still at 0 must not count as the end, since position 0 would reach it. A pause at
    // 3000 of 5000 is not an end either.
    const bool ended = duration >= 1 && m_player->position() >= duration && !m_player->playing();
    if (!m_player->errorText().isEmpty() || ended) {
        m_inTick = true;
        close();
        m_inTick = false;
    } else {
        Q_EMIT changed();
    }
}

} // namespace quillmar
