#include "widgets/Avatar.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/Initials.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace quillmar::widgets {

namespace {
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
    if (known.size() >= 4096)
        known.clear();
    return *known.insert(name, initialsOf(name));
}

// The photo cropped to fill the circle in `box`: the short side scaled to the circle, the rest
// centred.
void drawPhoto(QPainter &painter, const QRectF &box, const QPixmap &photo)
{
    QPainterPath circle;
    circle.addEllipse(box);
    painter.setClipPath(circle);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawPixmap(target, photo, QRectF(photo.rect()));
}
} // namespace

Avatar::Avatar(QString name, std::optional<QString> photoUrl, double radius, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_photoUrl(std::move(photoUrl)), m_radius(radius)
{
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

void Avatar::paintListed(QPainter &painter, const QRectF &box, const theme::ChatListColors &palette, qint64 id,
                         const QString &name, bool notes, const QPixmap &photo)
{
    const double r = box.width() / 2;
    const auto [fill, ink] = notes ? std::pair(palette.notesFill, palette.notesIcon) : palette.avatarFor(id);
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
        style.size = (initials.size() < 2 ? 0.76 : 0.66) * r;
        ui::drawText(painter, box, style, initials, Qt::AlignCenter, 1, ink);
        if (!photo.isNull())
            drawPhoto(painter, box, photo);
    }
    painter.restore();
}

void Avatar::setPhotos(PhotoLoader *photos)
{
    QObject::disconnect(m_arrivals);
    m_photos = photos;
    if (photos) {
        m_arrivals = connect(photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            if (address == photoAddress())
                update();
        });
    }
    update();
}

QSize Avatar::sizeHint() const
{
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

QString Avatar::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

std::optional<QString> Avatar::photoAddressFor(const std::optional<QString> &photoUrl, double radius)
{
    std::optional<QString> address = absoluteUrl(photoUrl);
    if (!address)
        return std::nullopt;
    if (address->contains(QStringLiteral("/v1/media/")) && radius <= 40 && !address->contains('?'))
        address->append(QStringLiteral("?variant=preview"));
    return address;
}

QColor Avatar::fillColour(const theme::ColorScheme &scheme, std::optional<QColor> tint)
{
    if (!tint)
        return scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    return mix(scheme.surface, *tint, scheme.isDark() ? 0.34 : 0.2);
}

QColor Avatar::inkColour(const theme::ColorScheme &scheme, std::optional<QColor> tint)
{
    if (!tint)
        return scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    return scheme.isDark() ? mix(*tint, Qt::white, 0.55) : mix(*tint, Qt::black, 0.35);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPixmap photo = m_photo;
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
    if (!photo.isNull())
        drawPhoto(painter, circle, photo);
}

} // namespace quillmar::widgets
