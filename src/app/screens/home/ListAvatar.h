#pragma once
// The chat list's round letter avatar: the chat's initials on a colour picked by the chat id, the
// notes chat's bookmark on its own colour, and the chat's picture over them once it has loaded.

#include "screens/home/ChatsPalette.h"
#include "widgets/Initials.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace quillmar {
class PhotoLoader;
}

namespace quillmar::home {

class ChatListView;

// Lets the chat list paint the service's photos: each tile asks `photos` for its avatar's
// picture (and its message preview's, read from disk for a message being sent) at the avatar's
// size, and the list repaints its visible rows when a picture arrives. Painting only reads what
// is loaded.
void showListPhotos(ChatListView &list, PhotoLoader &photos);

using widgets::initialsOf;

class ListAvatar : public QWidget {
    Q_OBJECT
public:
    ListAvatar(qint64 id, QString name, std::optional<QString> photoUrl, double radius, bool notes,
               QWidget *parent = nullptr);

    // The picture to fetch: the address made absolute, the service's media asked for in its
    // preview variant. None for the notes chat or without a photo.
    std::optional<QString> photoAddress() const { return notes ? std::nullopt : addressFor(photoUrl); }
    // The loaded picture (whoever fetches photoAddress() hands it in); a null pixmap clears it.
    void setPhoto(const QPixmap &photo)
    {
        m_photo = photo;
        update();
    }
    // Where the picture comes from when none is handed in; painting asks `photos` for
    // photoAddress() at this avatar's size and repaints when it arrives.
    void setPhotos(PhotoLoader *photos);
    QSize sizeHint() const override;

    static std::optional<QString> addressFor(const std::optional<QString> &photoUrl);
    // Draws the avatar as a circle in `box` (a square).
    static void paint(QPainter &painter, const QRectF &box, const ChatsPalette &palette, qint64 id, const QString &name,
                      bool notes, const QPixmap &photo = {});

    const qint64 id;
    const QString name;
    const std::optional<QString> photoUrl;
    const double radius;
    const bool notes;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_photo;
    QPointer<PhotoLoader> m_photos;
    QMetaObject::Connection m_arrivals;
};

} // namespace quillmar::home
