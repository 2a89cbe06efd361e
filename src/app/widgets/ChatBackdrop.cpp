#include "widgets/ChatBackdrop.h"

#include "state/ThemeController.h"
#include "theme/Theme.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

namespace quillmar {

namespace {

QColor lerp(const QColor &a, const QColor &b, double t)
{
    auto ch = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

} // namespace

ChatBackdrop::ChatBackdrop(ThemeController *settings, BackdropKind kind, std::optional<qint64> chatId, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_kind(kind), m_chatId(chatId)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, qOverload<>(&QWidget::update));
    if (settings)
        connect(settings, &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

BackgroundChoice ChatBackdrop::choice() const
{
    const Brightness brightness = theme::themeOf(this).brightness;
    if (m_settings)
        return m_settings->choiceForChat(m_chatId, brightness);
    BackgroundChoice fallback;
    fallback.background = brightness == Brightness::Dark ? &ChatBackground::darkDefault() : &ChatBackground::lightDefault();
    return fallback;
}

std::pair<QColor, QColor> ChatBackdrop::gradientOf(const ChatBackground &preset, BackdropKind kind, bool dark,
                                                   const QColor &surface)
{
    const QColor accent = QColor::fromRgba(preset.accentFor(kind, dark ? Brightness::Dark : Brightness::Light));
    const QColor base = dark ? lerp(surface, QColor(Qt::black), 0.35) : QColor::fromRgba(preset.base);
    const double startMix = dark ? 0.09 : 0.05;
    const double endMix = dark ? 0.04 : 0.15;
    return {lerp(base, accent, startMix), lerp(base, accent, endMix)};
}

const QImage *ChatBackdrop::photoImage(const BackgroundPhoto &photo)
{
    const std::optional<QString> path = m_settings ? m_settings->pathOf(photo) : std::nullopt;
    if (!path)
        return nullptr;
    if (*path != m_photoPath) {
        m_photoPath = *path;
        // Read-only: the reader opens the file for reading and nothing else.
        QImageReader reader(*path);
        reader.setAutoTransform(true);
        // A backdrop never needs more than a large window's worth of pixels: decode huge
        // photos scaled down, which is faster and keeps memory small.
        constexpr int kLongestSide = 3200;
        const QSize full = reader.size();
        if (full.isValid() && std::max(full.width(), full.height()) > kLongestSide)
            reader.setScaledSize(full.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
        m_photo = reader.read();
    }
    return m_photo.isNull() ? nullptr : &m_photo;
}

void ChatBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const theme::Theme &th = theme::themeOf(this);
    const BackgroundChoice chosen = choice();
    const QRectF area = rect();

    const auto [start, end] = gradientOf(*chosen.background, m_kind, th.isDark(), th.scheme.surface);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    p.fillRect(area, gradient);

    if (chosen.photo) {
        if (const QImage *image = photoImage(*chosen.photo)) {
            // Cover the area, centred, keeping the photo's proportions.
            const QSizeF scaled = QSizeF(image->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(area.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, *image);
        }
    }
}

} // namespace quillmar
