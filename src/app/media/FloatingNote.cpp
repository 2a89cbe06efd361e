#include "media/FloatingNote.h"

namespace quillmar {

FloatingNote &FloatingNote::instance()
{
    static FloatingNote *note = new FloatingNote(); // kept until the process ends
    return *note;
}

FloatingNote::~FloatingNote() = default;

void FloatingNote::adopt(QString key, std::unique_ptr<VideoPlayer> player)
{
    m_player.reset();
    m_key = std::move(key);
    m_player = std::move(player);
    Q_EMIT changed();
}

std::unique_ptr<VideoPlayer> FloatingNote::takeBack(const QString &key)
{
    if (!m_player || m_key != key)
        return nullptr;
    std::unique_ptr<VideoPlayer> player = std::move(m_player);
    m_key.clear();
    Q_EMIT closeAsked();
    Q_EMIT changed();
    return player;
}

void FloatingNote::close()
{
    const bool held = m_player != nullptr;
    m_player.reset();
    m_key.clear();
    Q_EMIT closeAsked();
    if (held)
        Q_EMIT changed();
}

} // namespace quillmar
