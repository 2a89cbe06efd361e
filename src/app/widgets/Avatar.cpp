/*
 * Paints round avatars: a filled circle with initials or an icon, and the photo over it once there
 * is one. setListed switches paintEvent to the chat list's look, where paintListed copies finished
 * circles from a shared cache; otherwise the colours come from the theme's scheme and an optional
 * tint. Photos are asked for by the address photoAddressFor makes, and setPhotos repaints the
 * widget when that address arrives. The caches of initials and circles are shared by all avatars
 * and have no lock, so painting has to stay on one thread.
 */
#include "widgets/Avatar.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/Initials.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>
#include <memory>

namespace quillmar::widgets {

namespace {
// Blends linearly, alpha included: t = 0 gives `from`, t = 1 gives `to`. t is not clamped, so
// callers keep it between the two.
QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A name's initials, worked out once: splitting a name into words is not cheap, and every repaint
// of a list row (one at each typing frame of its chat) paints its avatar.
QString initialsFor(const QString &name)
{
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    // Emptying the whole table bounds its size without tracking which names are still in use;
    // names still on screen are worked out again at their next paint.
    if (known.size() >= 4096)
        known.clear();
    return *known.insert(name, initialsOf(name));
}

// The photo cropped to fill the circle in `box`: the short side scaled to the circle, the rest
// centred.
void drawPhoto(QPainter &painter, const QRectF &box, const QPixmap &photo)
{
    // The clip and the hint stay set on the painter, so a caller that draws anything afterwards
    // must save and restore around this call.
    QPainterPath circle;
    circle.addEllipse(box);
    painter.setClipPath(circle);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200 × 100 photo in a box of 40 becomes 80 × 40; centred, it loses 20 on each side to the
    // clip.
    const QSizeF size = QSizeF(photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawPixmap(target, photo, QRectF(photo.rect()));
}
} // namespace

Avatar::Avatar(QString name, std::optional<QString> photoUrl, double radius, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_photoUrl(std::move(photoUrl)), m_radius(radius)
{
    // Fixed in both directions, so a layout keeps the widget at its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_name);
    ui::followTheme(this);
}

void Avatar::setListed(qint64 id, bool notes)
{
    m_listedId = id;
    m_notes = notes;
    update();
}

namespace {

// The circle and its initials (or the notes bookmark) of the chat list's look, drawn at `box`.
void paintListedCircle(QPainter &painter, const QRectF &box, const QColor &fill, const QColor &ink, bool notes,
                       const QString &initials)
{
    const double r = box.width() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    if (notes) {
        ui::drawIcon(painter, box, QStringLiteral("bookmark"), ink, 0.95 * r);
        return;
    }
    theme::TextStyle style;
    style.families = theme::fonts::nameFamilies();
    style.weight = 700;
    style.lineHeight = 1.0;
    // A lone initial has more room: at a radius of 20 it is set at 15.2, two at 13.2.
    style.size = (initials.size() < 2 ? 0.76 : 0.66) * r;
    ui::drawText(painter, box, style, initials, Qt::AlignCenter, 1, ink);
}

// Listed circles drawn once and kept, by what they are drawn from and where they fall inside a
// device pixel: a list paints the same few chats' avatars row after row, query after query, and
// an antialiased circle and its letters cost far more than copying their pixels. Kept at the same
// fraction of a pixel as the row asks, the copy matches what drawing in place gives.
struct CircleKey {
    // Whatever changes the picture has to be part of the key, or one chat's circle would be shown
    // for another. Sizes and offsets are whole numbers so that equal places compare equal despite
    // rounding in the doubles. Only the width is kept, so the box has to be square.
    QRgb fill;
    QRgb ink;
    bool notes;
    QString initials;
    int side; // in 1/64 px
    int dx;   // where the box starts inside its device pixel, in 1/64 px
    int dy;
    bool operator==(const CircleKey &) const = default;
};

// Covers the same fields as operator==; a field added to the key belongs here too.
size_t qHash(const CircleKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.ink, key.notes, key.initials, key.side, key.dx, key.dy);
}

// The cache owns its images, and an insert may delete older ones, so a pointer taken from it is
// good only until the next insert. A 40 × 40 image takes 6400 bytes and counts as 6, which leaves
// room for about 680 of them.
QCache<CircleKey, QImage> &keptCircles()
{
    static QCache<CircleKey, QImage> kept(4096); // in KiB
    return kept;
}

} // namespace

void Avatar::paintListed(QPainter &painter, const QRectF &box, const theme::ChatListColors &palette, qint64 id,
                         const QString &name, bool notes, const QPixmap &photo)
{
    // The notes circle has its own colours and no initials, so its key does not depend on the name
    // or the id.
    const auto [fill, ink] = notes ? std::pair(palette.notesFill, palette.notesIcon) : palette.avatarFor(id);
    const QString initials = notes ? QString() : initialsFor(name);
    painter.save();
    // A kept copy is only the same picture where it lands on whole device pixels unscaled, over
    // the ordinary blend, at full opacity.
    const QTransform &device = painter.deviceTransform();
    // Anything scaled, rotated, translucent or wider than 256 goes to the direct drawing at the
    // end.
    if (device.type() <= QTransform::TxTranslate && painter.opacity() >= 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && box.width() > 0 && box.width() <= 256) {
        const QPointF at = device.map(box.topLeft());
        // Floor, so that a box partly off the left or top edge still gets a fraction from 0 up to
        // 1: -0.25 gives -1 and 0.75, where truncation would give -0.25.
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        const QPointF within = at - whole;
        const CircleKey key{fill.rgba(), ink.rgba(), notes, initials, int(std::lround(box.width() * 64)),
                            int(std::lround(within.x() * 64)), int(std::lround(within.y() * 64))};
        QImage *kept = keptCircles().object(key);
        if (!kept) {
            // The image has room for the fraction as well: a box of 40 starting at 0.25 needs 41
            // pixels.
            auto drawn = std::make_unique<QImage>(int(std::ceil(within.x() + box.width())),
                                                  int(std::ceil(within.y() + box.height())),
                                                  QImage::Format_ARGB32_Premultiplied);
            drawn->fill(Qt::transparent);
            QPainter circle(drawn.get());
            paintListedCircle(circle, QRectF(within, box.size()), fill, ink, notes, initials);
            // The painter must be done with the image before the cache takes it over, since the
            // cache may delete it.
            circle.end();
            // A small circle can round down to 0 KiB, which would let it sit in the cache without
            // counting.
            const int cost = std::max<int>(1, int(drawn->sizeInBytes() / 1024));
            kept = drawn.get();
            // insert() takes ownership and deletes the image at once if it costs more than the
            // whole cache holds; the pointer is then dropped and the circle drawn directly.
            if (!keptCircles().insert(key, drawn.release(), cost))
                kept = nullptr;
        }
        if (kept) {
            // Taking the fraction off again puts the copy on whole device pixels, so it is not
            // resampled.
            painter.drawImage(box.topLeft() - within, *kept);
            if (!notes && !photo.isNull()) {
                // paintListedCircle set this hint on the image's painter, not on this one.
                painter.setRenderHint(QPainter::Antialiasing);
                drawPhoto(painter, box, photo);
            }
            painter.restore();
            return;
        }
    }
    paintListedCircle(painter, box, fill, ink, notes, initials);
    if (!notes && !photo.isNull())
        drawPhoto(painter, box, photo);
    painter.restore();
}

// Works from its arguments alone and does not listen for arriving photos, so the caller has to
// repaint when one loads. The initial is drawn only while there is no photo.
void Avatar::paintPerson(QPainter &painter, const QRectF &box, const theme::ColorScheme &scheme,
                         const theme::TextStyle &initial, const QString &name, const std::optional<QString> &photoUrl,
                         PhotoLoader &photos)
{
    QPixmap photo;
    // Asked for in device pixels: a box of 40 at a ratio of 2 asks for 80.
    if (const std::optional<QString> address = photoAddressFor(photoUrl, box.width() / 2))
        photo = photos.photo(*address, (box.size() * painter.device()->devicePixelRatioF()).toSize());
    if (!photo.isNull()) {
        painter.save();
        drawPhoto(painter, box, photo);
        painter.restore();
    } else {
        QPainterPath circle;
        circle.addEllipse(box);
        painter.fillPath(circle, fillColour(scheme, std::nullopt));
        ui::drawText(painter, box, initial, initialOf(name), Qt::AlignCenter, 1, inkColour(scheme, std::nullopt));
    }
}

void Avatar::setPhotos(PhotoLoader *photos)
{
    // The old loader is let go first; otherwise its arrivals would go on repainting this widget. A
    // null loader only detaches.
    QObject::disconnect(m_arrivals);
    m_photos = photos;
    if (photos) {
        m_arrivals = connect(photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            // The address is worked out anew at each arrival and must be the same string
            // paintEvent asks for; other people's photos cause no repaint.
            if (address == photoAddress())
                update();
        });
    }
    update();
}

QSize Avatar::sizeHint() const
{
    // Rounded up so that a fractional radius is not cut off: 18.3 gives 37.
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

QString Avatar::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cut at a grapheme boundary, so an emoji or a letter with combining marks stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

std::optional<QString> Avatar::photoAddressFor(const std::optional<QString> &photoUrl, double radius)
{
    std::optional<QString> address = absoluteUrl(photoUrl);
    if (!address)
        return std::nullopt;
    // Small avatars take the preview variant. An address that already has a query is left alone,
    // as a second "?" would not start a new one.
    if (address->contains(QStringLiteral("/v1/media/")) && radius <= 40 && !address->contains('?'))
        address->append(QStringLiteral("?variant=preview"));
    return address;
}

QColor Avatar::fillColour(const theme::ColorScheme &scheme, std::optional<QColor> tint)
{
    if (!tint)
        return scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    // The tint is laid thinly over the surface: a light surface channel of 255 with a tint of 0
    // gives 204.
    return mix(scheme.surface, *tint, scheme.isDark() ? 0.34 : 0.2);
}

QColor Avatar::inkColour(const theme::ColorScheme &scheme, std::optional<QColor> tint)
{
    if (!tint)
        return scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    // The ink moves away from the fill, towards white on dark and towards black on light; on light
    // a channel of 200 becomes 130.
    return scheme.isDark() ? mix(*tint, Qt::white, 0.55) : mix(*tint, Qt::black, 0.35);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPixmap photo = m_photo;
    // A pixmap set on the widget wins over the loader, and the notes circle asks for none because
    // it never shows one.
    if (photo.isNull() && m_photos && !(m_listedId && m_notes)) {
        if (const std::optional<QString> address = photoAddress()) {
            const int side = int(std::ceil(2 * m_radius * devicePixelRatioF()));
            photo = m_photos->photo(*address, QSize(side, side));
        }
    }
    QPainter painter(this);
    const QRectF circle(width() / 2.0 - m_radius, height() / 2.0 - m_radius, 2 * m_radius, 2 * m_radius);
    if (m_listedId) {
        paintListed(painter, circle, theme::ChatListColors::of(this), *m_listedId, m_name, m_notes, photo);
        return;
    }
    const auto scheme = ui::schemeOf(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, fillColour(scheme, m_tint));
    const QColor ink = inkColour(scheme, m_tint);
    // Judged by the address, not by the pixmap, so a photo still on its way shows the initial
    // beneath it and not the icon.
    const bool hasPhoto = m_photoUrl && !m_photoUrl->isEmpty();
    if (!m_icon.isEmpty() && !hasPhoto) {
        ui::drawIcon(painter, circle, m_icon, ink, m_radius);
    } else {
        theme::TextStyle style;
        style.families = theme::fonts::textFamilies();
        style.size = 0.8 * m_radius;
        style.weight = 600;
        style.lineHeight = 1.0;
        ui::drawText(painter, circle, style, initialOf(m_name), Qt::AlignCenter, 1, ink);
    }
    // Drawn last, as its clip stays on the painter.
    if (!photo.isNull())
        drawPhoto(painter, circle, photo);
}

} // namespace quillmar::widgets
