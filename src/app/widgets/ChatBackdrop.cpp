#include "widgets/ChatBackdrop.h"

#include "state/ThemeController.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/PhotoBackdrop.h"

#include <QEvent>
#include <QPainter>

namespace quillmar {

ChatBackdrop::ChatBackdrop(ThemeController *settings, BackdropKind kind, std::optional<qint64> chatId, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_kind(kind), m_chatId(chatId)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &ChatBackdrop::refresh);
    if (settings)
        connect(settings, &ThemeController::changed, this, &ChatBackdrop::refresh);
    syncPhoto(resolved());
}

ChatBackdrop::~ChatBackdrop() = default;

void ChatBackdrop::setPreview(const ChatBackground *background, std::optional<BackgroundPhoto> photo,
                              std::optional<QString> path)
{
    m_fixed = true;
    m_background = background;
    m_fixedPhoto = std::move(photo);
    m_fixedPath = std::move(path);
    refresh();
}

BackgroundChoice ChatBackdrop::choice() const
{
    const Resolved now = resolved();
    BackgroundChoice chosen;
    chosen.background = now.background;
    chosen.photo = now.photo;
    return chosen;
}

ChatBackdrop::Resolved ChatBackdrop::resolved() const
{
    const Brightness brightness = theme::themeOf(this).brightness;
    Resolved now;
    now.photo = m_fixedPhoto;
    now.path = m_fixedPath;
    if (m_background) {
        now.background = m_background;
    } else if (m_settings) {
        const BackgroundChoice choice = m_settings->choiceForChat(m_chatId, brightness);
        now.background = choice.background;
        if (!now.photo)
            now.photo = choice.photo;
    } else {
        now.background = brightness == Brightness::Dark ? &ChatBackground::darkDefault() : &ChatBackground::lightDefault();
    }
    if (now.photo && !now.path && m_settings)
        now.path = m_settings->pathOf(*now.photo);
    return now;
}

std::pair<QColor, QColor> ChatBackdrop::gradientOf(const ChatBackground &preset, BackdropKind kind, bool dark,
                                                   const QColor &surface)
{
    return BackdropPainter(kind, dark, surface, preset).gradient();
}

BackdropPainter ChatBackdrop::painterNow() const
{
    const theme::Theme &th = theme::themeOf(this);
    return BackdropPainter(m_kind, th.isDark(), th.scheme.surface, *resolved().background);
}

void ChatBackdrop::syncPhoto(const Resolved &now)
{
    if (now.photo && now.path) {
        if (!m_photo) {
            m_photo = new PhotoBackdrop(this);
            connect(m_photo, &PhotoBackdrop::changed, this, qOverload<>(&QWidget::update));
        }
        m_photo->set(*now.path, now.photo->light, now.photo->blur);
    } else if (m_photo) {
        delete m_photo;
        m_photo = nullptr;
        m_photoPixmap = QPixmap();
        update();
    }
}

void ChatBackdrop::refresh()
{
    syncPhoto(resolved());
    if (!m_painter || painterNow().shouldRepaint(*m_painter))
        update();
}

void ChatBackdrop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        refresh();
}

void ChatBackdrop::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const BackdropPainter next = painterNow();
    if (!m_painter || next.shouldRepaint(*m_painter) || m_pattern.size() != pixels || m_pattern.devicePixelRatioF() != dpr) {
        m_painter = next;
        m_pattern = QPixmap(pixels);
        m_pattern.setDevicePixelRatio(dpr);
        QPainter into(&m_pattern);
        next.paint(into, QSizeF(size()));
        ++m_patternRenders;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_pattern);

    if (m_photo && !m_photo->image().isNull()) {
        const QImage &image = m_photo->image();
        if (m_photoPixmap.size() != pixels || m_photoPixmap.devicePixelRatioF() != dpr
            || m_photoPixmapKey != image.cacheKey() || m_photoPixmapLight != m_photo->light()) {
            QPixmap layer(pixels);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            QPainter into(&layer);
            PhotoBackdrop::paint(into, QSizeF(size()), image, m_photo->light());
            into.end();
            m_photoPixmap = layer;
            m_photoPixmapKey = image.cacheKey();
            m_photoPixmapLight = m_photo->light();
        }
        p.drawPixmap(0, 0, m_photoPixmap);
    }
}

// ---- the sample

namespace {

struct MockBubble {
    bool outgoing;
    QString text;
    double width; // the bar's width when there is no text
};

class SampleBubbles : public QWidget {
public:
    SampleBubbles(bool big, QWidget *parent) : QWidget(parent), m_big(big)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::Theme &th = theme::themeOf(this);
        const double inner = m_big ? 14 : 8;
        const double margin = m_big ? 4 : 3;
        const double radius = m_big ? 16 : 7;
        const QColor outFill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        QColor inFill = th.isDark() ? scheme.surfaceContainerHighest : scheme.surfaceContainerLowest;
        if (!inFill.isValid())
            inFill = scheme.surface;
        const std::vector<MockBubble> bubbles =
            m_big ? std::vector<MockBubble>{{false, QStringLiteral("Are we still on for Saturday?"), 0},
                                            {true, QStringLiteral("Yes! I will bring the map"), 0},
                                            {false, QStringLiteral("Perfect"), 0}}
                  : std::vector<MockBubble>{{false, {}, 46}, {true, {}, 38}, {false, {}, 30}};
        const theme::TextStyle style = th.textTheme.bodyLarge.withSize(15);
        const double room = width() - 2 * inner;
        double y = inner;
        for (const MockBubble &b : bubbles) {
            y += margin;
            QSizeF box;
            if (b.text.isEmpty()) {
                box = QSizeF(b.width, 16);
            } else {
                const QSizeF text = ui::textSize(style, b.text, room * 0.8 - 24, 0);
                box = QSizeF(text.width() + 24, text.height() + 16);
            }
            const double x = b.outgoing ? width() - inner - box.width() : inner;
            const QRectF rect(x, y, box.width(), box.height());
            p.fillPath(ui::roundedRect(rect, radius), b.outgoing ? outFill : inFill);
            if (!b.text.isEmpty())
                ui::drawText(p, rect.adjusted(12, 8, -12, -8), style, b.text, Qt::AlignLeft | Qt::AlignTop, 0,
                             b.outgoing ? scheme.onPrimaryContainer : scheme.onSurface);
            y += box.height() + margin;
        }
    }

private:
    bool m_big;
};

} // namespace

BackdropSample::BackdropSample(ThemeController *settings, const ChatBackground &background,
                               std::optional<BackgroundPhoto> photo, std::optional<QString> path, bool big,
                               QWidget *parent)
    : QWidget(parent), m_big(big)
{
    setObjectName(QStringLiteral("bg-sample"));
    m_backdrop = new ChatBackdrop(settings, BackdropKind::Person, std::nullopt, this);
    m_backdrop->setPreview(&background, std::move(photo), std::move(path));
    m_bubbles = new SampleBubbles(big, this);
}

void BackdropSample::set(const ChatBackground &background, std::optional<BackgroundPhoto> photo,
                         std::optional<QString> path)
{
    m_backdrop->setPreview(&background, std::move(photo), std::move(path));
}

void BackdropSample::paintEvent(QPaintEvent *) {}

void BackdropSample::resizeEvent(QResizeEvent *)
{
    m_backdrop->setGeometry(rect());
    m_bubbles->setGeometry(rect());
}

// ---- inline buttons

QColor botButtonsFill(const QWidget *context, const ThemeController *settings, std::optional<qint64> chatId)
{
    const theme::Theme &th = theme::themeOf(context);
    if (th.isDark())
        return theme::Buttons::inlineFill(th.scheme);
    if (settings && settings->choiceForChat(chatId, Brightness::Light).photo)
        return QColor::fromRgba(0x66000000);
    QColor fill(Qt::black);
    fill.setAlphaF(0.24f);
    return fill;
}

} // namespace quillmar
