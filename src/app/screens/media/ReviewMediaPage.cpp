/*
 * Shows picked attachments full size before they are sent, lets the user page through, edit,
 * caption or take them out, and runs the two flows that change or resend a photo or video. The
 * page and reviewMedia share one attachment list: edit and remove write to it, rebuild redraws the
 * screen from it, and reviewMedia reads it once the route has closed. m_index is the item on show;
 * the pager and the strip both read it, the strip and the wheel change it through show, and a
 * dragged pager through onPage. The flows suspend often, so they hold their widgets and store by
 * QPointer and clean up the files they prepared when they give up.
 */
#include "screens/media/ReviewMediaPage.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "screens/media/ViewerTools.h"
#include "state/ChatStore.h"
#include "platform/Haptics.h"
#include "screens/media/EditorKit.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/Motion.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

constexpr QRgb kCardFill = 0xFF1E2329;
constexpr int kStripHeight = 76, kThumbWidth = 60, kThumbStep = 66;

bool isKind(const LocalAttachment &a, const char *kind)
{
    return a.kind == QLatin1String(kind);
}

// Identifies a page by the files it shows. An edit that writes a new file or overlay changes the
// key, so the pager builds a fresh page, while an untouched item keeps its page with its zoom and
// loaded picture.
QString pageKey(const LocalAttachment &a)
{
    return a.path + QLatin1Char(' ') + a.overlayPath.value_or(QString());
}

// Reads a picture turned as its metadata says. With a width above 0, a wider picture is shrunk
// while decoding, which saves the memory of the full image: 4000 × 3000 at width 180 comes out as
// 180 × 135. The limit applies to the stored width, before any turning. An unreadable file gives a
// null image.
QImage readPicture(const QString &path, int width = 0)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The height is at least 1, since a very flat picture would otherwise round down to 0 and give
    // an empty size.
    if (width > 0 && size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, size.height() * width / size.width())));
    return reader.read();
}

theme::TextStyle whiteText(double size, int weight, double opacity = 1)
{
    theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.bodyLarge;
    style.size = size;
    style.weight = weight;
    // The opacity becomes an alpha of 0 to 255, so 0.6 gives 153.
    style.color = QColor(255, 255, 255, int(std::lround(255 * opacity)));
    return style;
}

// The largest rectangle of the picture's shape that fits the box, centred in it. A 1600 × 900
// frame in a 400 × 400 box becomes 400 × 225, its top 87.5 below the box's. An empty picture gives
// an empty rectangle.
QRectF fitted(QSizeF picture, const QRectF &box)
{
    if (picture.isEmpty())
        return {};
    const QSizeF size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// A file's card: the icon in a square of the primary colour, the name and the size.
class FileCard : public QWidget {
public:
    FileCard(QString icon, QString name, const QString &path, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_name(std::move(name)), m_size(formatBytes(fileSize(path)))
    {
        setObjectName(QStringLiteral("review-file-card"));
        // Lets presses fall through to the pager, so a swipe that starts on the card still turns
        // the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(m_name);
    }
    QString sizeText() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = std::max(0.0, width() - 56.0), h = 84 + 16 + 66 + 8 + 20 + 48;
        const QRectF card(28, (height() - h) / 2, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kCardFill));
        painter.drawPath(ui::roundedRect(card, 24));
        const QRectF square(card.center().x() - 42, card.top() + 24, 84, 84);
        painter.setBrush(theme.scheme.primary);
        painter.drawPath(ui::roundedRect(square, 24));
        ui::drawIcon(painter, square, m_icon, theme.scheme.onPrimary, 42);
        ui::drawText(painter, QRectF(card.left() + 20, square.bottom() + 16, card.width() - 40, 66), whiteText(16, 600), m_name,
                     Qt::AlignHCenter | Qt::AlignTop, 3);
        ui::drawText(painter, QRectF(card.left() + 20, square.bottom() + 16 + 66 + 8, card.width() - 40, 20),
                     whiteText(14, 400, 0.6), m_size.isEmpty() ? QStringLiteral(" ") : m_size, Qt::AlignHCenter);
    }

private:
    QString m_icon, m_name, m_size;
};

// A photo fitted whole, zoomed up to 4 times by the wheel or a pinch (and then dragged about).
class PhotoPage : public QWidget {
public:
    PhotoPage(const QString &path, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("review-photo"));
        // The lambda captures nothing and takes its values as parameters, because those are kept
        // in the coroutine's frame while a capture would go with the lambda when the constructor
        // returns. The decoding runs on a worker thread; the QPointer tells whether the page was
        // deleted meanwhile. A file that can't be read leaves the page empty.
        auto load = [](QPointer<PhotoPage> self, QString file) -> QCoro::Task<> {
            auto work = QtConcurrent::run([file] { return readPicture(file); });
            QImage image = co_await work;
            if (!self || image.isNull())
                co_return;
            self->m_picture = std::move(image);
            self->update();
        };
        startDetached(load(this, path), QStringLiteral("ReviewMediaPage.photo"));
    }
    double zoom() const { return m_zoom; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void zoomBy(double factor, QPointF at)
    {
        // The zoom is held to 1 to 4, and the pan below uses the clamped ratio rather than
        // `factor`; otherwise the picture would go on drifting once a limit is reached.
        const double next = std::clamp(m_zoom * factor, 1.0, 4.0);
        // Keep the point under the pointer where it is.
        const QPointF centre = QPointF(width(), height()) / 2;
        // With no pan, a pointer 100 px right of the centre and a zoom from 1 to 2, the pan
        // becomes (0 − 100) × 2 + 100 = −100. The point that was 100 px out is now 200 − 100 = 100
        // px out, still under the pointer.
        m_pan = (m_pan - (at - centre)) * (next / m_zoom) + (at - centre);
        m_zoom = next;
        // Back at 1 the photo is fitted whole, so a leftover pan would only leave it off centre.
        if (m_zoom == 1)
            m_pan = {};
        update();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const double steps = event->angleDelta().y() / 120.0;
        // A purely sideways wheel is ignored here so that it travels on to the pager, which turns
        // the page with it.
        if (steps == 0) {
            event->ignore();
            return;
        }
        // One notch of 120 zooms by 1.2 and two by 1.44; a notch back divides by the same factor,
        // so the steps undo each other.
        zoomBy(std::pow(1.2, steps), event->position());
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::NativeGesture) {
            auto *gesture = static_cast<QNativeGestureEvent *>(event);
            // The gesture reports the change since its last event, so 0.05 means a factor of 1.05.
            if (gesture->gestureType() == Qt::ZoomNativeGesture)
                zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // An ignored event goes on to the parent. At zoom 1 both the press and the moves have to
        // be passed on, or the pager would see only part of the swipe.
        if (m_zoom <= 1) {
            event->ignore(); // the pager swipes
            return;
        }
        m_last = event->position();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_zoom <= 1) {
            event->ignore();
            return;
        }
        m_pan += event->position() - m_last;
        m_last = event->position();
        update();
    }
    // A double click on a zoomed photo multiplies by the inverse of its zoom and so returns to 1;
    // on a fitted one it doubles.
    void mouseDoubleClickEvent(QMouseEvent *event) override { zoomBy(m_zoom > 1 ? 1 / m_zoom : 2, event->position()); }
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF base = fitted(m_picture.size(), QRectF(rect()));
        const QPointF centre = QPointF(width(), height()) / 2;
        // Scales the fitted box about the widget's centre and then shifts it by the pan. zoomBy
        // relies on this same centre when it keeps the pointer's place.
        QRectF shown(centre + m_pan + (base.topLeft() - centre) * m_zoom, base.size() * m_zoom);
        painter.drawImage(shown, m_picture);
    }

private:
    QImage m_picture;
    double m_zoom = 1;
    QPointF m_pan, m_last;
};

} // namespace

// ---- the video still ---------------------------------------------------------------------------

VideoStill::VideoStill(LocalAttachment attachment, VideoPlayerFactory videos, QWidget *parent)
    : QWidget(parent), m_attachment(std::move(attachment))
{
    setObjectName(QStringLiteral("review-video"));
    // Nothing on the still reacts to the mouse; presses belong to the pager underneath, which
    // swipes with them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The spinner shows until the load below has ended, whether it found a frame or not.
    m_spinner = new Spinner(28, 2.5, Qt::white, this);
    if (m_attachment.overlayPath)
        m_overlay = readPicture(*m_attachment.overlayPath);
    // As with the photo page, the lambda has no captures and keeps its values in the coroutine's
    // frame. Empty or undecodable bytes put a file card in the still's place, and ready() is
    // emitted in either case, so a listener isn't left waiting on a video that has no usable
    // frame.
    auto load = [](QPointer<VideoStill> self, QString path, VideoPlayerFactory factory) -> QCoro::Task<> {
        QByteArray bytes = co_await stillOf(path, std::move(factory));
        if (!self)
            co_return;
        self->m_thumb = bytes;
        self->m_picture = QImage::fromData(bytes);
        self->m_loaded = true;
        self->m_spinner->hide();
        if (self->m_picture.isNull()) {
            self->m_card = new FileCard(QStringLiteral("movie"), self->m_attachment.name, self->m_attachment.path, self);
            self->m_card->setGeometry(self->rect());
            self->m_card->show();
        }
        self->update();
        emit self->ready();
    };
    startDetached(load(this, m_attachment.path, std::move(videos)), QStringLiteral("ReviewMediaPage.still"));
}

// Takes the first frame of a video as JPEG bytes. The player comes from the given factory, or from
// makeQtVideoPlayer when there is none. Each failure (no player, not ready within 8 seconds, no
// frame, a failed save, an exception) ends in an empty array, so the caller has one case to test
// for.
QCoro::Task<QByteArray> VideoStill::stillOf(QString path, VideoPlayerFactory videos)
{
    try {
        std::unique_ptr<VideoPlayer> player = videos ? videos(path) : makeQtVideoPlayer(path);
        if (!player)
            co_return QByteArray();
        const bool ready = co_await initialiseWithin(*player, std::chrono::seconds(8));
        if (!ready)
            co_return QByteArray();
        // Muted before play(), which may be needed below to get a frame, so the video makes no
        // sound behind the still.
        player->setVolume(0);
        if (player->frame().isNull()) {
            QTimer limit;
            limit.setSingleShot(true);
            limit.start(std::chrono::seconds(5));
            // The time limit emits the player's own frameChanged. The wait below therefore ends
            // after 5 seconds even if no frame has come, and the null check that follows tells the
            // two outcomes apart.
            QObject::connect(&limit, &QTimer::timeout, player.get(), &VideoPlayer::frameChanged);
            player->play();
            co_await qCoro(player.get(), &VideoPlayer::frameChanged);
            player->pause();
        }
        const QImage frame = player->frame();
        if (frame.isNull())
            co_return QByteArray();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // JPEG holds no transparency, so the frame is made opaque first.
        if (!frame.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 70))
            co_return QByteArray();
        co_return bytes;
    } catch (...) {
        co_return QByteArray();
    }
}

QString VideoStill::label() const
{
    QStringList parts;
    if (m_attachment.durationMs) {
        // Whole seconds, the rest dropped: 75 500 ms gives 75 and reads 1:15. Minutes aren't
        // carried into hours, so 3 700 seconds read 61:40. Without a duration the label is the
        // size alone.
        const qint64 seconds = *m_attachment.durationMs / 1000;
        parts << QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    parts << formatBytes(fileSize(m_attachment.path));
    return parts.join(QStringLiteral("  ·  "));
}

void VideoStill::paintEvent(QPaintEvent *)
{
    // The spinner and the card are placed while painting, so they follow the widget's size without
    // a step of their own on resize.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    if (m_card)
        m_card->setGeometry(rect());
    if (!m_loaded || m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shown = fitted(m_picture.size(), QRectF(rect()));
    painter.drawImage(shown, m_picture);
    // The overlay is fitted to the same area as the frame, so the two line up when they have the
    // same proportions.
    if (!m_overlay.isNull())
        painter.drawImage(fitted(m_overlay.size(), QRectF(rect())), m_overlay);
    const QRectF disc(width() / 2.0 - 34, height() / 2.0 - 34, 68, 68);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 138));
    painter.drawEllipse(disc);
    ui::drawIcon(painter, disc, QStringLiteral("play_arrow"), Qt::white, 44);
    const QString text = label();
    const theme::TextStyle style = whiteText(12.5, 600);
    // 10 px of room on either side of the text.
    const double w = QFontMetricsF(style.font()).horizontalAdvance(text) + 20;
    const QRectF tag(14, height() - 14 - 28, w, 28);
    painter.setBrush(QColor(0, 0, 0, 138));
    painter.drawPath(ui::roundedRect(tag, 14));
    ui::drawText(painter, tag, style, text, Qt::AlignCenter);
}

// ---- the paged view ----------------------------------------------------------------------------

class ReviewPager : public QWidget {
public:
    // The pager's position is counted in pages, not pixels: 1.5 is halfway between the second and
    // the third page. A resize therefore leaves it valid, and place() turns it into pixels.
    ReviewPager(ReviewMediaPage &page, QWidget *parent) : QWidget(parent), m_page(page)
    {
        setObjectName(QStringLiteral("review-pages"));
        m_motion = new QVariantAnimation(this);
        m_motion->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toDouble()); });
    }
    // Builds a page per item; an item whose key did not change keeps its page.
    void rebuild(const QList<LocalAttachment> &items, const VideoPlayerFactory &videos)
    {
        // Each item takes its page out of m_pages when the keys match. Two items with the same key
        // thus get a page each, and what is left in m_pages at the end belongs to no item and is
        // deleted. `kept` follows the order of the items, as pageAt and place go by index.
        QList<QPair<QString, QWidget *>> kept;
        for (const LocalAttachment &item : items) {
            const QString key = pageKey(item);
            QWidget *widget = nullptr;
            for (qsizetype i = 0; i < m_pages.size(); ++i)
                if (m_pages[i].first == key) {
                    widget = m_pages[i].second;
                    m_pages.removeAt(i);
                    break;
                }
            if (!widget) {
                if (isKind(item, "photo"))
                    widget = new PhotoPage(item.path, this);
                else if (isKind(item, "video"))
                    widget = new VideoStill(item, videos, this);
                else
                    widget = new FileCard(QStringLiteral("insert_drive_file"), item.name, item.path, this);
                widget->setProperty("pageKey", key);
                widget->show();
            }
            kept.append({key, widget});
        }
        // Deleted at once, not later: a load still running for such a page finds its QPointer null
        // and stops.
        for (const auto &[key, widget] : m_pages)
            delete widget;
        m_pages = kept;
        place();
    }
    QWidget *pageAt(int index) const { return index >= 0 && index < m_pages.size() ? m_pages[index].second : nullptr; }
    int count() const { return int(m_pages.size()); }
    double offset() const { return m_offset; }
    void animateTo(int index, int ms = 260)
    {
        m_motion->stop();
        m_motion->setDuration(ms);
        // Starts from the present offset, so a slide or a drag that was cut short goes on from
        // where it stands.
        m_motion->setStartValue(m_offset);
        m_motion->setEndValue(double(index));
        m_motion->start();
    }
    void jumpTo(int index)
    {
        // Stopped first, or the next tick of a running slide would overwrite the offset set here.
        m_motion->stop();
        setOffset(index);
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press catches a running slide and holds the pages where they are; the drag is then
        // measured from that offset.
        m_motion->stop();
        m_dragging = true;
        m_pressX = event->position().x();
        m_pressOffset = m_offset;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves can arrive without a press of the pager's own, from a zoomed photo for instance,
        // and a width of 0 would divide by zero.
        if (!m_dragging || width() <= 0)
            return;
        const double moved = (m_pressX - event->position().x()) / width();
        // The clamp stops the drag at the first and last page; there is no overscroll.
        setOffset(std::clamp(m_pressOffset + moved, 0.0, double(std::max(0, count() - 1))));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A zoomed photo takes the press for itself but lets the release through, so one without a
        // drag is dropped.
        if (!m_dragging)
            return;
        m_dragging = false;
        const double moved = (m_pressX - event->position().x()) / std::max(1, width());
        // Past half a page the rounding already picks the neighbour. A shorter drag of more than
        // 15 % counts as a swipe: in a width of 1000, 200 px to the left from page 1 gives an
        // offset of 1.2, which rounds to 1, and the step makes it 2. A drag of 600 px rounds to 2
        // and gets no second step.
        int target = int(std::lround(m_offset));
        if (std::abs(moved) > 0.15 && target == int(std::lround(m_pressOffset)))
            target += moved > 0 ? 1 : -1;
        // A swipe beyond either end is clamped and settles on the page it began on.
        animateTo(std::clamp(target, 0, std::max(0, count() - 1)), 220);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // A sideways wheel or a touchpad's sideways swipe turns the page.
        const int dx = event->angleDelta().x();
        // A vertical wheel has no meaning for the pages and is passed on to the parent.
        if (dx == 0) {
            event->ignore();
            return;
        }
        m_page.show(std::clamp(m_page.index() + (dx < 0 ? 1 : -1), 0, std::max(0, count() - 1)));
    }

private:
    // The one place where the offset changes, for drags, slides and jumps alike. It moves the
    // pages and reports the nearest one to the review page when that differs from its index.
    // onPage stores the new index before it jumps the pager, so the setOffset nested in that jump
    // finds them equal and the calls end there.
    void setOffset(double offset)
    {
        m_offset = offset;
        place();
        const int most = std::clamp(int(std::lround(offset)), 0, std::max(0, count() - 1));
        if (count() > 0 && most != m_page.index())
            m_page.onPage(most);
    }
    void place()
    {
        // With a width of 400 and an offset of 1.25, page 1 stands at −100 and page 2 at 300.
        // Rounding the position keeps the pages on whole pixels.
        for (int i = 0; i < m_pages.size(); ++i)
            m_pages[i].second->setGeometry(int(std::lround((i - m_offset) * width())), 0, width(), height());
    }

    ReviewMediaPage &m_page;
    QList<QPair<QString, QWidget *>> m_pages;
    double m_offset = 0;
    QVariantAnimation *m_motion;
    bool m_dragging = false;
    double m_pressX = 0, m_pressOffset = 0;
};

// ---- the thumbnail strip -----------------------------------------------------------------------

class ReviewStrip : public QWidget {
public:
    ReviewStrip(ReviewMediaPage &page, QWidget *parent) : QWidget(parent), m_page(page)
    {
        setObjectName(QStringLiteral("review-strip"));
        setFixedHeight(kStripHeight);
        m_motion = new QVariantAnimation(this);
        m_motion->setDuration(220);
        m_motion->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_scroll = v.toDouble();
            update();
        });
    }
    // Fills two lists that run in step by index, as the painting reads both. Videos and files get
    // a null image and are drawn as icons. The scroll is clamped last because maxScroll counts the
    // new thumbnails; after a removal the old value could lie beyond the end.
    void setItems(const QList<LocalAttachment> &items)
    {
        m_thumbs.clear();
        for (const LocalAttachment &item : items)
            m_thumbs.append(isKind(item, "photo") ? readPicture(item.path, 180) : QImage());
        m_kinds.clear();
        for (const LocalAttachment &item : items)
            m_kinds.append(item.kind);
        m_scroll = std::clamp(m_scroll, 0.0, maxScroll());
        update();
    }
    // Ten thumbnails take 12 + 660 = 672 px, so a strip 400 px wide scrolls by up to 272. When
    // they fit, the result is 0 and the strip stands still.
    double maxScroll() const { return std::max(0.0, 12.0 + m_thumbs.size() * kThumbStep - width()); }
    double scroll() const { return m_scroll; }
    void follow(int index)
    {
        m_motion->stop();
        m_motion->setStartValue(m_scroll);
        // Aims to leave some earlier thumbnails in view: index 5 scrolls to 330 − 120 = 210, which
        // puts its thumbnail 135 px from the left edge. Near either end the clamp wins.
        m_motion->setEndValue(std::clamp(index * double(kThumbStep) - 120, 0.0, maxScroll()));
        m_motion->start();
    }
    // Each thumbnail of 60 sits in the middle of a step of 66, hence the 3. Painting and hit
    // testing share this rectangle, so a click lands on what is drawn there.
    QRectF thumbRect(int i) const { return QRectF(12 + i * kThumbStep + 3 - m_scroll, 8, kThumbWidth, kThumbWidth); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < m_thumbs.size(); ++i) {
            const bool current = i == m_page.index();
            QRectF box = thumbRect(i);
            if (!current) {
                const QPointF c = box.center();
                // Shrinks the box to 86 % about its centre: 0.43 is half of 0.86, so 60 becomes
                // 51.6 with 4.2 free on each side.
                box = QRectF(c - QPointF(box.width(), box.height()) * 0.43, box.size() * 0.86);
            }
            painter.save();
            painter.setOpacity(current ? 1 : 0.6);
            const QPainterPath shape = ui::roundedRect(box, 12);
            painter.fillPath(shape, QColor(255, 255, 255, 26));
            painter.setClipPath(shape);
            if (!m_thumbs[i].isNull()) {
                // The picture covers the box and the clip cuts off what stands out, so thumbnails
                // of any proportions look alike.
                const QSizeF size = QSizeF(m_thumbs[i].size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                painter.drawImage(QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size), m_thumbs[i]);
            } else {
                ui::drawIcon(painter, box, m_kinds[i] == QLatin1String("video") ? QStringLiteral("movie") : QStringLiteral("insert_drive_file"),
                             Qt::white, 26);
            }
            painter.setClipping(false);
            if (current) {
                painter.setPen(QPen(theme.scheme.primary, 2.5));
                painter.setBrush(Qt::NoBrush);
                // Inset by half the pen's width, so the 2.5 px ring lies within the box instead of
                // straddling its edge.
                painter.drawPath(ui::roundedRect(box.adjusted(1.25, 1.25, -1.25, -1.25), 11));
            }
            painter.restore();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Tests the full 60 px box, so the smaller look of the other thumbnails doesn't shrink
        // their target. The method returns straight after show(), which may rebuild the strip and
        // replace the list being walked here.
        for (int i = 0; i < m_thumbs.size(); ++i)
            if (thumbRect(i).contains(event->position())) {
                m_page.show(i);
                return;
            }
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint d = event->angleDelta();
        // Stopped so that a running follow() doesn't pull the strip back under the user's wheel.
        m_motion->stop();
        // The sideways delta is preferred, the vertical one stands in when there is none. A notch
        // of 120 moves the strip 60 px.
        m_scroll = std::clamp(m_scroll - (d.x() != 0 ? d.x() : d.y()) / 2.0, 0.0, maxScroll());
        update();
    }

private:
    ReviewMediaPage &m_page;
    QList<QImage> m_thumbs;
    QStringList m_kinds;
    double m_scroll = 0;
    QVariantAnimation *m_motion;
};

// ---- the send button ----------------------------------------------------------------------------

class ReviewSend : public QWidget {
public:
    ReviewSend(bool editing, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_editing(editing), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("review-send"));
        ui::setAccessibleRole(this, QAccessible::Button);
        setAccessibleName(editing ? QStringLiteral("Save") : QStringLiteral("Send"));
        setCursor(Qt::PointingHandCursor);
        // The circle of 52 plus room for the badge, which stands out 14 px to the right and 8 px
        // above.
        setFixedSize(52 + 14, 52 + 8);
    }
    void setCount(int count)
    {
        m_count = count;
        update();
    }
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double k = m_pressed ? 0.9 : 1.0;
        // While pressed the circle shrinks to 90 % about its own centre: the top left moves in by
        // 26 × 0.1 = 2.6.
        const QRectF circle(QPointF(0, 8) + QPointF(26, 26) * (1 - k), QSizeF(52, 52) * k);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.primary);
        painter.drawEllipse(circle);
        ui::drawIcon(painter, circle, m_editing ? QStringLiteral("check") : QStringLiteral("send"), theme.scheme.onPrimary, 24);
        if (m_count > 1) {
            const QString text = QString::number(m_count);
            theme::TextStyle style = whiteText(11.5, 700);
            style.color = Qt::black;
            const double w = std::max(22.0, QFontMetricsF(style.font()).horizontalAdvance(text) + 12);
            // The right edge works out at 66, the widget's own, whatever the width; a longer
            // number grows the badge to the left over the circle.
            const QRectF badge(52 + 3 - w + 11, 0, w, 22);
            painter.setBrush(Qt::white);
            painter.setPen(QPen(Qt::black, 2));
            painter.drawPath(ui::roundedRect(badge, 11));
            ui::drawText(painter, badge, style, text, Qt::AlignCenter);
        }
    }
    void mousePressEvent(QMouseEvent *) override
    {
        m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_pressed = false;
        update();
        // Released outside, the press is called off. The tap runs last, after the pressed look is
        // cleared, since it may close the page.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_editing;
    std::function<void()> m_onTap;
    int m_count = 1;
    bool m_pressed = false;
};

// ---- the page -----------------------------------------------------------------------------------

ReviewMediaPage::ReviewMediaPage(QString title, std::shared_ptr<QList<LocalAttachment>> attachments, QString caption,
                                 bool editing, EditorNeeds needs, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_attachments(std::move(attachments)), m_editing(editing),
      m_needs(std::move(needs))
{
    setObjectName(QStringLiteral("review-media"));
    // paintEvent fills the whole rectangle with black, so Qt needn't clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_cancel = new RoundIconButton(QStringLiteral("close"), QStringLiteral("Cancel"), [this] { back(); }, this);
    m_cancel->setObjectName(QStringLiteral("review-back"));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("review-title"));
    // Plain text, as the names shown here come from outside and must not be read as markup.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: 700;"));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("review-subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153); font-size: 13px;"));
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("review-counter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setStyleSheet(QStringLiteral("color: white; font-size: 13px; font-weight: 600;"
                                            " background: rgba(255,255,255,31); border-radius: 16px; padding: 0 12px;"));
    m_takeOut = new RoundIconButton(QStringLiteral("delete_outline"), QStringLiteral("Take this one out"),
                                    [this] { remove(m_index); }, this);
    m_takeOut->setObjectName(QStringLiteral("review-take-out"));
    m_pager = new ReviewPager(*this, this);
    m_strip = new ReviewStrip(*this, this);
    m_captionRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_captionRow);
    row->setContentsMargins(12, 6, 12, 12);
    row->setSpacing(10);
    m_caption = new QLineEdit(caption, m_captionRow);
    m_caption->setObjectName(QStringLiteral("review-caption"));
    // Also cuts a starting caption that is longer than this.
    m_caption->setMaxLength(1024);
    m_caption->setMinimumHeight(52);
    m_caption->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: white; border: none;"
                                            " border-radius: 26px; padding: 0 18px; font-size: 16px; }").arg(QColor(30, 35, 41).name()));
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 138));
    m_caption->setPalette(palette);
    row->addWidget(m_caption, 1, Qt::AlignBottom);
    m_send = new ReviewSend(editing, [this] {
        haptics().lightImpact();
        send();
    }, m_captionRow);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    // The keys go to the caption: what the user types captions the media, and Enter sends.
    setFocusProxy(m_caption);
    connect(m_caption, &QLineEdit::returnPressed, this, &ReviewMediaPage::send);
    // Last, because it fills and lays out all the widgets made above.
    rebuild();
}

QWidget *ReviewMediaPage::pager() const
{
    return m_pager;
}

QWidget *ReviewMediaPage::strip() const
{
    return m_strip;
}

// A GIF is told by the end of its path, in upper or lower case, and is left out of editing; files
// of other kinds have no editor either.
bool ReviewMediaPage::canEdit(const LocalAttachment &attachment)
{
    if (isKind(attachment, "photo"))
        return !attachment.path.toLower().endsWith(QLatin1String(".gif"));
    return isKind(attachment, "video");
}

// A single item is named by its kind. Several read "3 photos" when all are photos and "3 items"
// when they are mixed.
QString ReviewMediaPage::heading() const
{
    const QList<LocalAttachment> &items = *m_attachments;
    if (items.size() == 1)
        return isKind(items[0], "photo") ? QStringLiteral("Photo")
               : isKind(items[0], "video") ? QStringLiteral("Video")
                                           : QStringLiteral("File");
    const bool photos = std::all_of(items.begin(), items.end(), [](const LocalAttachment &a) { return isKind(a, "photo"); });
    return QString::number(items.size()) + (photos ? QStringLiteral(" photos") : QStringLiteral(" items"));
}

QString ReviewMediaPage::subtitle() const
{
    return (m_editing ? QStringLiteral("in ") : QStringLiteral("to ")) + m_title;
}

QString ReviewMediaPage::counter() const
{
    return QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_attachments->size());
}

// Brings the whole screen in line with the shared list and m_index, so each change to either ends
// here. Pages whose key is unchanged survive, so calling it again is harmless to their zoom. An
// empty list returns early and leaves the screen as it was.
void ReviewMediaPage::rebuild()
{
    const QList<LocalAttachment> &items = *m_attachments;
    if (items.isEmpty())
        return;
    // The list may have become shorter; the index has to be valid before the heading, the counter
    // and the tools use it.
    m_index = std::clamp(m_index, 0, int(items.size()) - 1);
    const bool several = items.size() > 1;
    m_heading->setText(heading());
    m_subtitle->setText(subtitle());
    m_counter->setText(counter());
    m_counter->setVisible(several);
    m_takeOut->setVisible(several);
    m_strip->setVisible(several);
    m_send->setCount(int(items.size()));
    m_caption->setPlaceholderText(isKind(items[0], "file") ? QStringLiteral("Add a message") : QStringLiteral("Add a caption"));
    // The pages come before layOut, whose jumpTo clamps against the number of pages the pager
    // holds.
    m_pager->rebuild(items, m_needs.videos);
    m_strip->setItems(items);

    // The editor's tools over a photo or a video.
    delete m_tools;
    m_tools = nullptr;
    const LocalAttachment &shown = items[m_index];
    if (canEdit(shown)) {
        auto *panel = new PaintedBox(QSize(54, 0), [](QPainter &painter, const QRectF &box) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 138));
            painter.drawPath(ui::roundedRect(box, 28));
        });
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(6);
        struct Tool {
            const char *name;
            const char *icon;
            const char *label;
            EditorTool tool;
        };
        const Tool tools[] = {{"review-draw", "brush", "Draw", EditorTool::draw},
                              {"review-text", "text_fields", "Text", EditorTool::text},
                              {"review-sticker", "mood", "Stickers and emoji", EditorTool::sticker},
                              {"review-crop", "crop_rotate", "Crop and turn", EditorTool::crop}};
        int count = 0;
        for (const Tool &t : tools) {
            if (t.tool == EditorTool::crop && !isKind(shown, "photo"))
                continue;
            // The tool is captured by value, as `t` and the table are gone by the time the button
            // is clicked.
            auto *button = new RoundIconButton(QLatin1String(t.icon), QLatin1String(t.label), [this, tool = t.tool] {
                startDetached(edit(tool), QStringLiteral("ReviewMediaPage.edit"));
            }, panel);
            button->setObjectName(QLatin1String(t.name));
            column->addWidget(button);
            ++count;
        }
        // Fixed to its contents: 8 px above and below, the buttons, and 6 px between each two, so
        // four buttons have three gaps.
        panel->setFixedSize(54, 16 + count * RoundIconButton::kSize + (count - 1) * 6);
        widgets::RiseInOptions rise;
        rise.delay = std::chrono::milliseconds(100);
        m_tools = new widgets::RiseIn(panel, rise, this);
        m_tools->setObjectName(QStringLiteral("review-tools"));
        m_tools->show();
    }
    // Last, since the room for the heading, the strip and the pager depends on whether there are
    // several items, and the new panel has no place yet.
    layOut();
    update();
}

// Places everything by hand: the bar of 64 px on top, the caption row at the bottom, the strip
// above it, and the pager in what is left. With one item the strip counts as 0 high, so the pager
// gets its room.
void ReviewMediaPage::layOut()
{
    const int w = width(), h = height();
    const int top = 64;
    m_cancel->move(10, (top - RoundIconButton::kSize) / 2);
    const bool several = m_attachments->size() > 1;
    // With several items this is the left edge of the counter, else the window's edge less a
    // margin. The labels start at 62 and are right − 70 wide, so they end 8 px before it.
    const int right = several ? w - 10 - RoundIconButton::kSize - 8 - 64 : w - 12;
    m_heading->setGeometry(62, 10, std::max(0, right - 70), 24);
    m_subtitle->setGeometry(62, 34, std::max(0, right - 70), 18);
    // The text is shortened here because the width is known only now; rebuild sets the full text
    // first and then comes this way.
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(subtitle(), Qt::ElideRight, m_subtitle->width()));
    m_takeOut->move(w - 10 - RoundIconButton::kSize, (top - RoundIconButton::kSize) / 2);
    m_counter->setGeometry(m_takeOut->x() - 8 - 64, (top - 32) / 2, 64, 32);
    const int captionHeight = m_captionRow->sizeHint().height();
    const int stripHeight = several ? kStripHeight : 0;
    m_captionRow->setGeometry(0, h - captionHeight, w, captionHeight);
    m_strip->setGeometry(0, h - captionHeight - stripHeight, w, kStripHeight);
    m_pager->setGeometry(0, top, w, std::max(0, h - top - captionHeight - stripHeight));
    if (m_tools) {
        m_tools->adjustSize();
        m_tools->move(w - 10 - m_tools->width(), top + 8);
        // Raised above the pager, which covers the same area.
        m_tools->raise();
    }
    m_pager->jumpTo(m_index);
}

void ReviewMediaPage::resizeEvent(QResizeEvent *)
{
    layOut();
}

void ReviewMediaPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once shown, the caption takes the keys, so typing goes straight into it.
    m_caption->setFocus(Qt::OtherFocusReason);
}

void ReviewMediaPage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: back(); return;
    // Clamped to the ends, so at the last page the key simply settles on it again.
    case Qt::Key_PageDown: show(std::min(m_index + 1, int(m_attachments->size()) - 1)); return;
    case Qt::Key_PageUp: show(std::max(m_index - 1, 0)); return;
    default: QWidget::keyPressEvent(event);
    }
}

// Turns to an item by index; one out of range is ignored. m_index is set before rebuild because
// the layout there jumps the pager to m_index.
void ReviewMediaPage::show(int index)
{
    if (index < 0 || index >= m_attachments->size())
        return;
    if (index != m_index) {
        m_index = index;
        rebuild();
    }
    m_pager->animateTo(index);
}

// Called by the pager when another page has become the nearest. m_index changes before rebuild,
// which lays the pager out at that index; with the old value it would go back to the page being
// left.
void ReviewMediaPage::onPage(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    // Only what depends on the item on show; the pages stay.
    m_counter->setText(counter());
    const double offset = m_pager->offset();
    rebuild();
    m_pager->jumpTo(int(std::lround(offset)));
    // With a single item the strip is hidden and has nothing to follow.
    if (m_strip->isVisible())
        m_strip->follow(index);
}

// Opens the editor on the item on show and puts the result in its place in the shared list. The
// index and the item are copied first, as the page may turn while the editor is open. A cancelled
// edit, a deleted page or a list that has become too short leaves things unchanged.
QCoro::Task<> ReviewMediaPage::edit(EditorTool tool)
{
    QPointer<ReviewMediaPage> self(this);
    const int at = m_index;
    // Takes the focus from the caption, so it doesn't stay there under the editor.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    if (at < 0 || at >= m_attachments->size())
        co_return;
    const LocalAttachment item = m_attachments->at(at);
    const std::optional<LocalAttachment> edited = co_await editMedia(this, item, tool, m_needs);
    if (!self || !edited || at >= m_attachments->size())
        co_return;
    (*m_attachments)[at] = *edited;
    rebuild();
}

void ReviewMediaPage::remove(int index)
{
    // The last item can't be taken out; doing so means backing out, so the page doesn't end up
    // with an empty list.
    if (m_attachments->size() < 2) {
        back();
        return;
    }
    if (index < 0 || index >= m_attachments->size())
        return;
    haptics().selectionClick();
    const LocalAttachment gone = m_attachments->takeAt(index);
    // Taking out the last of three, at index 2, moves to index 1; elsewhere the index stays and
    // shows the item that followed.
    m_index = std::clamp(m_index, 0, int(m_attachments->size()) - 1);
    rebuild();
    m_pager->jumpTo(m_index);
    // Cleaned after rebuild, when no page refers to the item any more, and detached so the screen
    // doesn't wait for it.
    startDetached(cleanAttachment(gone), QStringLiteral("ReviewMediaPage.remove"));
}

// Closes the page with the trimmed caption as its answer. An empty caption is still an answer,
// which tells sending apart from back(). The route has to be active, so a second Enter while the
// page is leaving doesn't pop again.
void ReviewMediaPage::send()
{
    if (m_attachments->isEmpty())
        return;
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop(QVariant(m_caption->text().trimmed()));
}

// Pops without a value, which reviewMedia reports as no outcome.
void ReviewMediaPage::back()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop();
}

void ReviewMediaPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// Shows the review page and waits for its answer. Without a place or a root navigator, or when the
// user backs out, the result is empty; otherwise it carries the caption and the attachments as
// they were left.
QCoro::Task<std::optional<ReviewOutcome>> reviewMedia(QWidget *place, QString title, QList<LocalAttachment> attachments,
                                                      QString caption, bool editing, EditorNeeds needs)
{
    ui::Navigator *navigator = place ? ui::Navigator::rootOf(place) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Shared with the page, which changes it by editing and removing. Holding it here keeps the
    // result readable after the page has gone.
    auto list = std::make_shared<QList<LocalAttachment>>(std::move(attachments));
    auto *page = new ReviewMediaPage(std::move(title), list, std::move(caption), editing, std::move(needs));
    ui::PopupOptions options = wholeWindow(QStringLiteral("review-media"), ui::PopupMotion::FadeScale,
                                           std::chrono::milliseconds(280), std::chrono::milliseconds(200));
    options.scaleFrom = 0.94;
    options.popOnEscape = true;
    ui::RouteResult shown = navigator->pushPopup(page, options);
    const std::optional<QVariant> answer = co_await shown;
    if (!answer)
        co_return std::nullopt;
    ReviewOutcome outcome;
    outcome.caption = answer->toString();
    outcome.attachments = *list;
    co_return outcome;
}

namespace {

// Takes its list by value, so it stays alive in the coroutine's frame across the waits. The
// attachments are cleaned one after another.
QCoro::Task<> cleanAll(QList<LocalAttachment> attachments)
{
    for (const LocalAttachment &each : attachments)
        co_await cleanAttachment(each);
}

} // namespace

// Replaces the photo of a message already sent, with a newly picked one or with the present one
// edited, and its caption. It goes through picking or loading, the review page, and the store's
// replaceMedia. The message must have a known chat, media and a seq; otherwise nothing happens.
QCoro::Task<> changeSentPhoto(QWidget *place, ChatStore &store, MediaCache &cache, MessagePtr message, bool replace,
                              bool close, EditorNeeds needs)
{
    QPointer<QWidget> context(place);
    QPointer<ChatStore> shop(&store);
    const ChatPtr chat = message ? store.chat(message->chatId) : nullptr;
    if (!context || !chat || !message->media || !message->seq)
        co_return;
    const auto say = [&](const QString &text) { viewerSayIfShown(context, text); };

    std::optional<LocalAttachment> photo;
    try {
        if (replace) {
            QList<LocalAttachment> picked = co_await pickGalleryPhotos();
            if (picked.isEmpty())
                co_return;
            // One message holds one photo, so the first picked is kept and the files of the others
            // are cleaned at once.
            photo = picked.takeFirst();
            co_await cleanAll(picked);
        } else {
            const MediaInfo media = *message->media;
            const std::optional<QString> file = co_await cache.get(media);
            if (!file) {
                say(QStringLiteral("Couldn't load the photo. Check your connection."));
                co_return;
            }
            photo = co_await preparePhoto(*file, 2048, 90);
        }
    } catch (const std::exception &e) {
        say(QStringLiteral("Couldn't open that (") + QString::fromUtf8(e.what()) + QStringLiteral(")"));
        co_return;
    }
    // The screen or the store may have gone during the waits above. The prepared photo then has no
    // further use and is cleaned here.
    if (!context || !shop) {
        co_await cleanAttachment(*photo);
        co_return;
    }

    QList<LocalAttachment> one{*photo};
    const std::optional<ReviewOutcome> outcome =
        co_await reviewMedia(context, chat->displayName(), one, message->text, true, std::move(needs));
    if (!outcome || outcome->attachments.isEmpty() || !context || !shop) {
        // Backed out (or the screen went): nothing reaches the store, so nothing stays behind.
        co_await cleanAll(outcome ? outcome->attachments : one);
        co_return;
    }

    const LocalAttachment chosen = outcome->attachments.first();
    // Only the first attachment goes to the store; should the outcome hold more, the rest are
    // cleaned.
    co_await cleanAll(outcome->attachments.mid(1));
    // Taken before the long wait, so the result can be told without going through a viewer that
    // may have closed by then.
    const QPointer<widgets::TopNoticeMessenger> messenger = viewerMessenger(context);
    viewerSay(messenger, QStringLiteral("Saving the photo…"));
    // The failure is noted in a string and dealt with after the handlers, because C++ allows no
    // co_await inside a catch block and the cleaning needs one.
    QString failure;
    try {
        co_await store.room(message->chatId)->replaceMedia(message, chosen, outcome->caption);
    } catch (const ApiException &e) {
        // A request that got no answer has its own wording; other API failures are described from
        // the exception.
        failure = e.code == ApiException::kNetworkError ? unreachedFailureText(QStringLiteral("save the photo"))
                                                        : failureText(e, QStringLiteral("save the photo"));
    } catch (const std::exception &) {
        failure = unreachedFailureText(QStringLiteral("save the photo"));
    }
    if (!failure.isEmpty()) {
        // The store deletes the files only once the message has them.
        co_await cleanAttachment(chosen);
        viewerSay(messenger, failure);
        co_return;
    }
    viewerSay(messenger, replace ? QStringLiteral("Photo replaced") : QStringLiteral("Photo updated"));
    if (close && context)
        closeViewer(context);
}

// Edits a photo or video from the viewer and sends the result as a new attachment to the same
// chat, leaving the message itself alone. The editor opens directly, without the review page. Each
// way out before the sending cleans what has been prepared so far.
QCoro::Task<> editAndSend(QWidget *place, ChatStore &store, MediaCache &cache, MessagePtr message, bool video,
                          std::optional<QString> localPath, std::optional<MediaInfo> media, EditorNeeds needs)
{
    QPointer<QWidget> context(place);
    QPointer<ChatStore> shop(&store);
    if (!context || !message)
        co_return;
    const auto say = [&](const QString &text) { viewerSayIfShown(context, text); };
    const QString missing = QStringLiteral("Couldn't load it. Check your connection.");
    // Ends with a file to work on or with none; the text for that second case is handed over with
    // the call.
    const std::optional<QString> file = co_await viewerFileOr(context, cache, media, localPath, missing);
    if (!context || !file)
        co_return;

    std::optional<LocalAttachment> prepared;
    try {
        if (video) {
            // Without media details, or with empty ones, the video gets a plain name and type, so
            // preparing has something to go by.
            const QString name = media && !media->name.isEmpty() ? media->name : QStringLiteral("video.mp4");
            const QString mime = media && !media->mime.isEmpty() ? media->mime : QStringLiteral("video/mp4");
            prepared = co_await prepareShared(*file, name, mime);
        } else {
            prepared = co_await preparePhoto(*file, 2048, 90);
        }
    } catch (const std::exception &) {
        say(QStringLiteral("Couldn't open it for editing"));
        co_return;
    }
    if (!context || !shop) {
        co_await cleanAttachment(*prepared);
        co_return;
    }

    // No tool is named here, unlike on the review page, where the clicked button chooses it.
    const std::optional<LocalAttachment> edited = co_await editMedia(context, *prepared, std::nullopt, std::move(needs));
    if (!edited) {
        co_await cleanAttachment(*prepared);
        co_return;
    }
    // When the editor wrote a new file, the prepared one is left over. When both have the same
    // path it must stay, as it is the file about to be sent.
    if (edited->path != prepared->path)
        co_await cleanAttachment(*prepared);
    // Stays false when the store has gone, when sending throws and when the store declines, so the
    // three share the cleanup below. A flag is needed because a catch block can't co_await.
    bool queued = false;
    if (shop) {
        try {
            queued = co_await store.room(message->chatId)->sendAttachment(*edited);
        } catch (const std::exception &) {
            queued = false;
        }
    }
    if (!queued) {
        // Nothing holds the edited files now.
        co_await cleanAttachment(*edited);
        say(QStringLiteral("Couldn't send it. Try again."));
        co_return;
    }
    // The viewer closes only after the attachment is queued; after a failure it stays open so the
    // user can try again.
    if (context)
        closeViewer(context);
}

} // namespace quillmar
