#pragma once
// The round avatar: the initial of a name on a tinted circle, an icon in its place when there is
// no photo, and the photo over both once it has loaded. A photo that can't be loaded is never
// shown and the initial stays. In the chat list's look (setListed) it shows the chat's initials on
// a colour picked by the chat id instead, or the notes chat's bookmark on its own colour; the
// painted lists draw that look without a widget (paintListed), and a person's photo or initial on
// the scheme's colours (paintPerson).

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace quillmar {
class PhotoLoader;
}
namespace quillmar::theme {
struct ColorScheme;
struct ChatListColors;
struct TextStyle;
}

namespace quillmar::widgets {

class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(QString name, std::optional<QString> photoUrl, double radius, QWidget *parent = nullptr);

    void setIcon(const QString &iconName) { m_icon = iconName; update(); } // the icon font's name
    void setColor(std::optional<QColor> tint) { m_tint = tint; update(); } // the kind tint
    // The chat list's look for the chat `id` (the notes chat when `notes`).
    void setListed(qint64 id, bool notes);
    // The loaded photo (whoever fetches photoAddress() hands it in); a null pixmap clears it.
    void setPhoto(const QPixmap &photo) { m_photo = photo; update(); }
    // Where the photo comes from when none is handed in: painting asks `photos` for
    // photoAddress() at this avatar's size and repaints when it arrives.
    void setPhotos(PhotoLoader *photos);

    QString name() const { return m_name; }
    double radius() const { return m_radius; }
    // The address to fetch the photo from, or none.
    std::optional<QString> photoAddress() const { return photoAddressFor(m_photoUrl, m_radius); }

    QSize sizeHint() const override;

    // The first user-perceived character of the trimmed name in upper case; "?" for a blank name.
    static QString initialOf(const QString &name);
    // `photoUrl` made absolute; small avatars (radius <= 40) of the service's media ask for the
    // preview variant.
    static std::optional<QString> photoAddressFor(const std::optional<QString> &photoUrl, double radius);
    static QColor fillColour(const theme::ColorScheme &scheme, std::optional<QColor> tint);
    static QColor inkColour(const theme::ColorScheme &scheme, std::optional<QColor> tint);
    // Draws the chat list's look as a circle in `box` (a square), the photo over it when given.
    static void paintListed(QPainter &painter, const QRectF &box, const theme::ChatListColors &palette, qint64 id,
                            const QString &name, bool notes, const QPixmap &photo = {});
    // Draws a person as a circle in `box` (a square): the photo at `photoUrl` once `photos` has
    // it, else the initial of `name` in `initial` on the scheme's untinted avatar colours.
    static void paintPerson(QPainter &painter, const QRectF &box, const theme::ColorScheme &scheme,
                            const theme::TextStyle &initial, const QString &name,
                            const std::optional<QString> &photoUrl, PhotoLoader &photos);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    std::optional<QString> m_photoUrl;
    double m_radius;
    QString m_icon;
    std::optional<QColor> m_tint;
    std::optional<qint64> m_listedId; // the chat list's look for this chat
    bool m_notes = false;
    QPixmap m_photo;
    QPointer<PhotoLoader> m_photos;
    QMetaObject::Connection m_arrivals;
};

} // namespace quillmar::widgets
