/*
 * Chooses the widget for a group's photo: a local file wins over the photo address, and a plain
 * blank stands in when there is neither. The local picture is decoded once in the constructor,
 * then cropped to a circle at each paint.
 */
#include "screens/groups/GroupPhoto.h"

#include "ui/Look.h"
#include "widgets/Avatar.h"
#include "ui/CleanKit.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace quillmar {

namespace {

constexpr int kSide = 76;

// A local picture, decoded once at the circle's size when the view is made.
class LocalCircle : public QWidget {
public:
    LocalCircle(const QString &path, QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(kSide, kSide);
        setObjectName(QStringLiteral("group-photo-local"));
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo taken sideways appears upright.
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Decodes at no less than twice the side in both directions, keeping the proportions: 4000
        // by 3000 becomes 202 by 152. If the size can't be read beforehand, the picture is decoded
        // in full.
        if (full.isValid() && !full.isEmpty())
            reader.setScaledSize(full.scaled(kSide * 2, kSide * 2, Qt::KeepAspectRatioByExpanding));
        m_picture = QPixmap::fromImage(reader.read());
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(circle, ui::schemeOf(this).primaryContainer);
        // A file that couldn't be decoded leaves just the coloured disc.
        if (m_picture.isNull())
            return;
        painter.setClipPath(circle);
        // Covers the circle and centres the excess: 202 by 152 is drawn 101 by 76, starting at x =
        // -12.5.
        const QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
        painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
    }

private:
    QPixmap m_picture;
};

} // namespace

QWidget *groupPhotoView(const std::optional<QString> &localPath, const std::optional<QString> &photoUrl,
                        PhotoLoader &photos)
{
    if (localPath)
        return new LocalCircle(*localPath);
    if (photoUrl && !photoUrl->isEmpty()) {
        auto *avatar = new widgets::Avatar(QString(), photoUrl, kSide / 2.0);
        avatar->setObjectName(QStringLiteral("group-photo-chat"));
        avatar->setPhotos(&photos);
        return avatar;
    }
    auto *blank = new ui::CleanPhotoBlank(kSide);
    blank->setObjectName(QStringLiteral("group-photo-blank"));
    return blank;
}

} // namespace quillmar
