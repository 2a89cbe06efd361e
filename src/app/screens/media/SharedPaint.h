#pragma once
// How a shared item is drawn, wherever shared items are listed (the shared-media section of a
// chat's info page, the search's "Media", "Links", "Files" and "Voice" tabs): a square cell of a
// photo or video (`SharedTile`), a link row (`SharedLinkRow`), a quick-video row
// (`SharedNoteRow`), and a file, voice or audio row drawing the chat's own tile from the tile
// factory over its date (`SharedFileRow`). They paint into a view's painter: no widget per cell or
// row. `SharedArt` keeps, for one view, the pictures and tiles made so far, by message.

#include "models/ChatMessage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <map>
#include <memory>

class QPainter;
class QWidget;

namespace quillmar {

class ChatStore;
class MediaCache;
class PhotoLoader;
class VoicePlayer;

namespace chat {
class ContentTile;
class MediaImage;
}

// The pictures and tiles of the shared items one view draws. Each tells `changed` when it has
// more to show; the view repaints.
class SharedArt : public QObject {
    Q_OBJECT
public:
    // `view`: where the tiles' notices and dialogs show, and whose theme the rows take.
    SharedArt(MediaCache &cache, PhotoLoader &photos, ChatStore &store, VoicePlayer *player, QWidget *view);
    ~SharedArt() override;

    QWidget *view() const { return m_view; }
    // The message's preview picture (made on first use).
    chat::MediaImage &pictureOf(const ChatMessage &message);
    int pictures() const { return int(m_pictures.size()); }
    // The chat's tile for a file, voice or audio row of `message` (made on first use); none for a
    // row drawn plainly (a quick video, or a playing row without the app's player).
    chat::ContentTile *tileOf(const MessagePtr &message);
    // The same for a message held by value: a copy is made only with the tile.
    chat::ContentTile *tileOf(const ChatMessage &message);
    // Lets go of the pictures and tiles of every message but `messages` (a view whose list is
    // replaced keeps only what it still shows).
    void keepOnly(const QList<const ChatMessage *> &messages);

signals:
    void changed();

private:
    MediaCache &m_cache;
    PhotoLoader &m_photos;
    ChatStore &m_store;
    VoicePlayer *m_player;
    QPointer<QWidget> m_view;
    QHash<QString, chat::MediaImage *> m_pictures; // by gallery key, children of this
    std::map<QString, std::unique_ptr<chat::ContentTile>> m_tiles; // by gallery key; null: drawn plainly
};

// A square cell: the preview cropped to fill (a plain box without one), a video's label with its
// play mark and duration, or "GIF".
struct SharedTile {
    static void paint(QPainter &painter, const QRect &cell, const ChatMessage &message, SharedArt &art);
};

// The host's letter in its square, the link, the rest of the text and the date line (`context`,
// when given, before the date).
struct SharedLinkRow {
    static constexpr int kHeight = 68;
    static void paint(QPainter &painter, const QRect &row, const ChatMessage &message, const QWidget *view,
                      const QString &context = {});
};

// A quick video: its round preview (a camera mark without one), "Video message" and its duration.
struct SharedNoteRow {
    static void paint(QPainter &painter, const QRect &row, const ChatMessage &message, SharedArt &art);
};

// A file, voice or audio row: the chat's tile at `tileBox` over the date line; a quick video is a
// `SharedNoteRow`, and a row without a tile is drawn plainly (its mark, name or kind, size or
// duration). `voice`: the row stands in a voice tab.
struct SharedFileRow {
    static constexpr int kHeight = 84;
    static QRectF tileBox(const QRect &row, chat::ContentTile &tile);
    static void paint(QPainter &painter, const QRect &row, const ChatMessage &message, bool voice, SharedArt &art,
                      const QString &context = {});
};

} // namespace quillmar
