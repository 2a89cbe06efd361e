/*
 * Turns an emoji id into something paintable: a detached coroutine asks the store, and a usable
 * result reaches the view later through showPicture or showAnimation. Both fill in members and
 * then call m_changed so that the owner can repaint; paint uses whatever is there at that moment,
 * with the fallback laid out since construction. The coroutine holds the view only weakly, so a
 * pending lookup does not keep it alive, and start needs a view that a shared_ptr already owns.
 */
#include "screens/text/CustomEmojiView.h"

#include "media/CustomEmojiStore.h"
#include "media/LottieAnimation.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::text {

namespace {

// Centres the size in the square with its proportions kept: 40 × 20 in a 20 × 20 square becomes 20
// × 10, placed 5 below the top. An empty size has no proportions to keep and gets the square
// itself.
QRectF contained(const QRectF &square, QSizeF size)
{
    if (size.isEmpty())
        return square;
    size.scale(square.size(), Qt::KeepAspectRatio);
    return QRectF(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

CustomEmojiView::CustomEmojiView(QString id, QString fallback, double size, theme::TextStyle style)
    : m_id(std::move(id)), m_fallback(std::move(fallback)), m_size(size), m_style(std::move(style)),
      m_plain(ui::layText(m_style, m_fallback, 0, 1))
{
}

CustomEmojiView::~CustomEmojiView()
{
    // The frame slot captures this without a context object that would end the connection, and the
    // shared animation can outlive the view. For a view that never got an animation the handle is
    // a default one and this does nothing.
    QObject::disconnect(m_frames);
}

QString CustomEmojiView::label() const
{
    return m_info && !m_info->emoji.isEmpty() ? m_info->emoji : m_fallback;
}

int CustomEmojiView::decodeWidth(double size, double devicePixelRatio)
{
    const int pixels = int(std::lround(size * devicePixelRatio));
    return pixels < 100 ? pixels : 0;
}

void CustomEmojiView::start(ApiClient *client)
{
    if (!client)
        return;
    std::weak_ptr<CustomEmojiView> weak = weak_from_this();
    const QString id = m_id;
    // The lambda captures nothing and takes its values as parameters: those are kept in the
    // coroutine frame, while captures would be lost with the lambda object when this statement
    // ends.
    startDetached(
        [](std::weak_ptr<CustomEmojiView> weak, ApiClient *client, QString id) -> QCoro::Task<> {
            CustomEmojiStore &store = CustomEmojiStore::instance();
            const std::optional<CustomEmojiInfo> info = co_await store.info(client, id);
            if (!info || weak.expired())
                co_return;
            if (info->animated()) {
                std::shared_ptr<LottieAnimation> animation = co_await store.lottie(client, *info);
                if (auto view = weak.lock(); view && animation)
                    view->showAnimation(*info, std::move(animation));
            } else {
                const std::optional<QByteArray> bytes = co_await store.bytes(client, *info);
                if (auto view = weak.lock(); view && bytes)
                    view->showPicture(*info, *bytes);
            }
        }(std::move(weak), client, id),
        QStringLiteral("custom emoji view"));
}

void CustomEmojiView::showPicture(const CustomEmojiInfo &info, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int width = decodeWidth(m_size, ratio);
    const QSize own = reader.size();
    // The height follows the picture's proportions: 512 × 256 at width 40 is decoded to 40 × 20. A
    // very flat picture still gets one pixel of height.
    if (width > 0 && own.isValid() && own.width() > 0)
        reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(width) * own.height() / own.width())))));
    QImage image = reader.read();
    if (image.isNull())
        return; // the fallback text stays
    m_info = info;
    m_image = std::move(image);
    if (m_changed)
        m_changed();
}

void CustomEmojiView::showAnimation(const CustomEmojiInfo &info, std::shared_ptr<LottieAnimation> animation)
{
    m_info = info;
    m_animation = std::move(animation);
    m_frames = QObject::connect(m_animation.get(), &LottieAnimation::frameChanged, [this] {
        if (m_changed)
            m_changed();
    });
    if (m_changed)
        m_changed();
}

void CustomEmojiView::paint(QPainter &painter, const QRectF &square) const
{
    if (m_animation) {
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int side = std::max(1, int(std::lround(m_size * ratio)));
        const QImage &frame = m_animation->paintedAt(QSize(side, side));
        painter.drawImage(contained(square, frame.size()), frame);
        return;
    }
    if (!m_image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(contained(square, m_image.size()), m_image);
        painter.restore();
        return;
    }
    paintPlain(painter, square, *m_plain, m_style);
}

void CustomEmojiView::paintPlain(QPainter &painter, const QRectF &square, const ui::LaidText &laid,
                                 const theme::TextStyle &style)
{
    // The lower bound of 1 keeps the divisions below defined for empty text. Text of 40 × 20 in a
    // 20 × 20 square is drawn at scale 0.5 about the centre.
    const double w = std::max(1.0, laid.naturalWidth());
    const double h = std::max(1.0, laid.height());
    const double scale = std::min({1.0, square.width() / w, square.height() / h});
    painter.save();
    painter.translate(square.center());
    painter.scale(scale, scale);
    laid.draw(painter, QRectF(-w / 2, -h / 2, w, h), Qt::AlignLeft | Qt::AlignTop, style.color);
    painter.restore();
}

} // namespace quillmar::text
