#include "screens/home/TileCaches.h"

#include <algorithm>

namespace quillmar::home {

TileCaches::Tile::~Tile()
{
    const QStringList addresses = m_pictures.keys();
    m_pictures.clear(); // this row's copies first: a picture only the loader holds can then go
    if (m_release && *m_release)
        for (const QString &address : addresses)
            (*m_release)(address);
}

QPixmap TileCaches::Tile::picture(const QString &address, const std::function<QPixmap(const QString &)> &load)
{
    if (address.isEmpty())
        return {};
    if (const auto kept = m_pictures.constFind(address); kept != m_pictures.constEnd())
        return *kept;
    const QPixmap loaded = load ? load(address) : QPixmap();
    if (!loaded.isNull())
        m_pictures.insert(address, loaded);
    return loaded;
}

TileCaches::TileCaches(std::function<void(const QString &address)> release)
    : m_release(std::move(release)), m_tiles(kPages * 10)
{
}

TileCaches::Tile &TileCaches::tile(const ChatPtr &chat)
{
    if (Tile *kept = m_tiles.object(chat->id)) {
        if (kept->m_record != chat) {
            // A new record: its texts are laid out again; the pictures stay, kept by address.
            kept->texts.clear();
            kept->m_record = chat;
        }
        return *kept;
    }
    auto *made = new Tile(&m_release);
    made->m_record = chat;
    m_tiles.insert(chat->id, made); // may let the least recently painted row go
    return *made;
}

void TileCaches::fitTo(int viewportHeight, int rowHeight)
{
    const int rows = std::max(1, (std::max(0, viewportHeight) + rowHeight - 1) / std::max(1, rowHeight));
    m_tiles.setMaxCost(rows * kPages);
}

} // namespace quillmar::home
