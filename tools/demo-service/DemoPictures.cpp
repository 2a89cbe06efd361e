#include "DemoPictures.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

namespace quillmar::demo {

namespace {

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 86);
    return bytes;
}

} // namespace

QString initialsOf(const QString &name)
{
    QString initials;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar first = word.at(0);
        if (!first.isLetterOrNumber())
            continue;
        initials += first.toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials.isEmpty() ? name.left(1) : initials;
}

Picture makePicture(QSize size, quint32 tone, const QString &caption)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int hue = int(tone * 47u % 360u);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, QColor::fromHsv(hue, 150, 235));
    gradient.setColorAt(1, QColor::fromHsv((hue + 70) % 360, 200, 150));
    painter.fillRect(image.rect(), gradient);
    // A few soft circles, so photos of the same tone still differ.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        const quint32 mix = tone * 2654435761u + quint32(i) * 40503u;
        painter.setBrush(QColor(255, 255, 255, 28 + int(mix % 30)));
        const double r = size.height() * (0.18 + double(mix % 17) / 60.0);
        painter.drawEllipse(
            QPointF(double(mix % 997) / 997.0 * size.width(), double(mix / 997 % 991) / 991.0 * size.height()), r, r);
    }
    QFont font;
    font.setWeight(QFont::DemiBold);
    const bool square = size.width() == size.height();
    font.setPixelSize(square ? size.height() * 2 / 5 : size.height() / 11);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(image.rect().adjusted(size.width() / 12, 0, -size.width() / 12, 0),
        Qt::AlignCenter | Qt::TextWordWrap, caption);
    painter.end();

    Picture picture;
    picture.size = size;
    picture.bytes = jpeg(image);
    picture.preview = jpeg(image.scaled(QSize(160, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return picture;
}

} // namespace quillmar::demo
