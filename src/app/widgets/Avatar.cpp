#include "widgets/Avatar.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"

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
} // namespace

Avatar::Avatar(QString name, std::optional<QString> photoUrl, double radius, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_photoUrl(std::move(photoUrl)), m_radius(radius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_name);
    ui::followTheme(this);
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
    const auto scheme = ui::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(width() / 2.0 - m_radius, height() / 2.0 - m_radius, 2 * m_radius, 2 * m_radius);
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
    QPixmap photo = m_photo;
    if (photo.isNull() && m_photos) {
        if (const std::optional<QString> address = photoAddress()) {
            const int side = int(std::ceil(2 * m_radius * devicePixelRatioF()));
            photo = m_photos->photo(*address, QSize(side, side));
        }
    }
    if (!photo.isNull()) {
        painter.setClipPath(clip);
        const QSizeF scaled = QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawPixmap(target, photo, QRectF(photo.rect()));
    }
}

} // namespace quillmar::widgets
