/*
 * Paints round avatars and connects them to the photo loader. The static paint() does the drawing
 * and needs no widget; ListAvatar wraps it for use on its own, while showListPhotos() gives the
 * chat list callbacks for fetching and releasing pictures. Both ask the loader for a picture at a
 * size in device pixels while painting and repaint on its loaded signal, so a missing picture
 * leaves the initials showing until then.
 */
#include "screens/home/ListAvatar.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/home/ChatListView.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillmar::home {

namespace {

// A name's initials, worked out once: splitting a name into words is not cheap, and every repaint
// of a row (one at each typing frame of its chat) paints its avatar.
QString initialsFor(const QString &name)
{
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    // Dropping everything at 4096 names keeps the memory bounded without tracking use; names still
    // on screen are worked out again at their next paint. The result is a copy, so clearing does
    // not touch strings already handed out.
    if (known.size() >= 4096)
        known.clear();
    return *known.insert(name, initialsOf(name));
}

} // namespace

ListAvatar::ListAvatar(qint64 id_, QString name_, std::optional<QString> photoUrl_, double radius_, bool notes_,
                       QWidget *parent)
    : QWidget(parent), id(id_), name(std::move(name_)), photoUrl(std::move(photoUrl_)), radius(radius_), notes(notes_)
{
    // sizeHint() reads radius, which the initialiser list has set by now. The radius is const, so
    // the size stays right for the widget's life.
    setFixedSize(sizeHint());
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, qOverload<>(&QWidget::update));
}

void showListPhotos(ChatListView &list, PhotoLoader &photos)
{
    // The tiles' avatars are 52 points across.
    constexpr double kSide = 52;
    // The callbacks are stored in the list and may be called after the loader is gone; the
    // QPointer turns that into an empty picture.
    QPointer<PhotoLoader> loader(&photos);
    ChatListView *view = &list;
    const auto sizeIn = [view] {
        // Worked out at each call, so a move to a screen of another density is followed: 52 points
        // are 78 pixels at 1.5 and 65 at 1.25. Fetch and release share this function so that they
        // name the same size.
        const int side = int(std::ceil(kSide * view->devicePixelRatioF()));
        return QSize(side, side);
    };
    list.photoFor = [loader, sizeIn](const QString &address) {
        return loader ? loader->photo(address, sizeIn()) : QPixmap();
    };
    // A row far from the screen lets its pictures go, so scrolling through thousands of chats
    // keeps only the decoded pictures of the rows near the screen.
    list.photoRelease = [loader, sizeIn](const QString &address) {
        if (loader)
            loader->release(address, sizeIn());
    };
    QObject::connect(&photos, &PhotoLoader::loaded, &list, [view] { view->listView()->viewport()->update(); });
}

void ListAvatar::setPhotos(PhotoLoader *photos)
{
    // Drops the previous loader's connection first, or its arrivals would go on repainting this
    // avatar. Null leaves the avatar without a loader.
    QObject::disconnect(m_arrivals);
    m_photos = photos;
    if (photos) {
        m_arrivals = connect(photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            // An avatar without an address equals no arriving one, so it never repaints here.
            if (address == photoAddress())
                update();
        });
    }
    update();
}

QSize ListAvatar::sizeHint() const
{
    // Rounded up so that a fractional circle is not cut off: a radius of 20.3 needs 41, not 40.
    const int side = int(std::ceil(2 * radius));
    return {side, side};
}

std::optional<QString> ListAvatar::addressFor(const std::optional<QString> &photoUrl)
{
    std::optional<QString> address = absoluteUrl(photoUrl);
    // An address that already carries a query is left as it is: "/v1/media/7" gets the variant,
    // "/v1/media/7?x=1" does not.
    if (address && address->contains(QLatin1String("/v1/media/")) && !address->contains(QLatin1Char('?')))
        address->append(QLatin1String("?variant=preview"));
    return address;
}

void ListAvatar::paint(QPainter &painter, const QRectF &box, const ChatsPalette &palette, qint64 id,
                       const QString &name, bool notes, const QPixmap &photo)
{
    const double r = box.width() / 2;
    const auto [fill, ink] = notes ? std::pair(palette.notesFill, palette.notesIcon) : palette.avatarFor(id);
    // The clip and render hints set below must not leak into whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    if (notes) {
        ui::drawIcon(painter, box, QStringLiteral("bookmark"), ink, 0.95 * r);
    } else {
        const QString initials = initialsFor(name);
        theme::TextStyle style;
        style.families = theme::fonts::nameFamilies();
        style.weight = 700;
        style.lineHeight = 1.0;
        // Two letters need a smaller size to fit the circle: at a radius of 26, one is 19.76 high
        // and two are 17.16.
        style.size = (initials.size() < 2 ? 0.76 : 0.66) * r;
        ui::drawText(painter, box, style, initials, Qt::AlignCenter, 1, ink);
        if (!photo.isNull()) {
            QPainterPath circle;
            circle.addEllipse(box);
            painter.setClipPath(circle);
            // Cropped to fill: scale the short side to the circle, centre the rest.
            const QSizeF size = QSizeF(photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // A 200 by 100 photo in a 52 square scales to 104 by 52 and starts 26 left of the box;
            // the clip hides both overhanging sides.
            const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, photo, QRectF(photo.rect()));
        }
    }
    painter.restore();
}

void ListAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPixmap photo = m_photo;
    // A picture handed in through setPhoto() wins, and the loader is asked only without one.
    if (photo.isNull() && m_photos) {
        if (const std::optional<QString> address = photoAddress()) {
            const int side = int(std::ceil(2 * radius * devicePixelRatioF()));
            photo = m_photos->photo(*address, QSize(side, side));
        }
    }
    paint(painter, QRectF(0, 0, 2 * radius, 2 * radius), ChatsPalette::of(this), id, name, notes, photo);
}

} // namespace quillmar::home
