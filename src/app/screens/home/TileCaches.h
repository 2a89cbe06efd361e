#pragma once
// What the chat list keeps of a row between paints: its laid-out texts and its pictures (the
// avatar, a picture preview), for the rows on screen and a few pages either side only. The least
// recently painted row goes first once more are kept than the viewport's rows times kPages; a row
// that goes tells `release` the addresses of its pictures, so their decoded copies can go too.
// A new record of the chat lays its row's texts out afresh, so the texts of old previews do not
// pile up; its pictures stay, kept by address.

#include "models/Chat.h"
#include "ui/TextCache.h"

#include <QCache>
#include <QPixmap>
#include <QString>

#include <functional>

namespace quillmar::home {

class TileCaches {
public:
    // The rows kept: the viewport's own and two pages above and below it.
    static constexpr int kPages = 5;
    // A row draws about ten texts; a few more hold the time label as it changes.
    static constexpr int kTextsPerTile = 16;

    struct Tile {
        explicit Tile(const std::function<void(const QString &)> *release) : m_release(release) {}
        ~Tile();
        Tile(const Tile &) = delete;
        Tile &operator=(const Tile &) = delete;

        ui::TextCache texts{kTextsPerTile};
        // The picture of `address` from `load` (a null pixmap while it loads), kept once loaded.
        QPixmap picture(const QString &address, const std::function<QPixmap(const QString &)> &load);

    private:
        friend class TileCaches;
        ChatPtr m_record;
        QHash<QString, QPixmap> m_pictures; // by address, loaded ones only
        const std::function<void(const QString &)> *m_release;
    };

    explicit TileCaches(std::function<void(const QString &address)> release = {});

    // The row of `chat`, made when needed (its texts emptied for a new record).
    Tile &tile(const ChatPtr &chat);
    // Keeps at most kPages viewports of rows (at least one page's).
    void fitTo(int viewportHeight, int rowHeight);
    int capacity() const { return int(m_tiles.maxCost()); }
    int count() const { return int(m_tiles.count()); }
    bool holds(qint64 chatId) const { return m_tiles.contains(chatId); }
    void clear() { m_tiles.clear(); }

private:
    std::function<void(const QString &)> m_release;
    QCache<qint64, Tile> m_tiles;
};

} // namespace quillmar::home
