/*
 * Paints the picture behind a chat's messages from up to three layers, a gradient, doodles and a
 * photo, and keeps the composed pixmaps so that a repaint with unchanged inputs only copies them.
 * Theme and settings signals lead to a refresh, which resolves preset and photo again and asks for
 * a repaint if the painter's fields differ. The doodle layer is requested during painting; a large
 * one comes from a worker, whose result triggers another paint. Layers carry serial numbers, which
 * tell the composed pixmap what it holds and let a late worker result be dropped. The preview
 * sample fixes the preset of such a backdrop and lays mock bubbles over it.
 */
#include "widgets/ChatBackdrop.h"

#include "state/Appearance.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/PhotoBackdrop.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QPainter>

#include <algorithm>

namespace quillmar {

namespace {

// Layers up to this many logical pixels are drawn at once (previews, small windows); larger
// ones on a worker while the widget is on screen.
constexpr qint64 kDrawnAtOnce = 400 * 300;
// A layer covers the size rounded up to this step, so growing by a few pixels reuses it.
constexpr int kCoverStep = 256;

// Runs on the GUI thread or on a worker, so it works on its arguments alone and fills a QImage,
// since a QPixmap belongs to the GUI thread.
QImage drawDoodles(const BackdropPainter &painter, QSize cover, qreal dpr)
{
    QImage image((QSizeF(cover) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so drawing is in logical pixels: a cover of 512 x 256 at ratio
    // 1.5 is an image of 768 x 384 pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter into(&image);
    painter.paintDoodles(into, QSizeF(cover));
    return image;
}

} // namespace

ChatBackdrop::ChatBackdrop(Appearance *settings, BackdropKind kind, std::optional<qint64> chatId, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_kind(kind), m_chatId(chatId)
{
    // Qt does not clear the area first, so paintEvent must cover the whole widget; the pattern
    // pixmap, made at the widget's full size, does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &ChatBackdrop::refresh);
    if (settings) {
        connect(settings, &Appearance::modeChanged, this, &ChatBackdrop::refresh);
        connect(settings, &Appearance::backgroundChanged, this, &ChatBackdrop::refresh);
        // A backdrop without a chat id ignores this signal, as an empty optional equals no id.
        connect(settings, &Appearance::chatBackgroundChanged, this, [this](qint64 chatId) {
            if (m_chatId == chatId)
                refresh();
        });
    }
    syncPhoto(resolved());
}

ChatBackdrop::~ChatBackdrop() = default;

// The preset is kept by address, not copied, so it must outlive its use here. A null preset falls
// back to the settings, or to the default when there are none.
void ChatBackdrop::setPreview(const ChatBackground *background, std::optional<BackgroundPhoto> photo,
                              std::optional<QString> path)
{
    m_fixed = true;
    m_background = background;
    m_fixedPhoto = std::move(photo);
    m_fixedPath = std::move(path);
    refresh();
}

// A photo whose path is unknown is still reported here, although syncPhoto makes no layer for it.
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
    // A fixed preset keeps the settings' photo out too, so a preview given no photo shows the bare
    // pattern.
    if (m_background) {
        now.background = m_background;
    } else if (m_settings) {
        const BackgroundChoice choice = m_settings->choiceForChat(m_chatId, brightness);
        now.background = choice.background;
        // A photo fixed by the preview wins over the one from the settings.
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

// Dereferences the resolved preset unchecked, so each branch of resolved() has to supply one, the
// settings' choice included.
BackdropPainter ChatBackdrop::painterNow() const
{
    const theme::Theme &th = theme::themeOf(this);
    return BackdropPainter(m_kind, th.isDark(), th.scheme.surface, *resolved().background);
}

// Makes the photo layer only once both photo and path are known, and reuses it for later changes,
// which repaint through its changed signal.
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
        // Asked for here because refresh compares painter fields, which hold nothing about the
        // photo; without this a removed photo would stay on screen.
        update();
    }
}

void ChatBackdrop::refresh()
{
    syncPhoto(resolved());
    // Before the first paint there are no fields to compare with, so a repaint is requested
    // regardless.
    if (!m_painter || painterNow().shouldRepaint(*m_painter))
        update();
}

void ChatBackdrop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The theme is looked up starting from this widget, so a new parent calls for a fresh lookup.
    if (event->type() == QEvent::ParentChange)
        refresh();
}

// A layer may be larger than needed, as it is drawn from the top left and clipped: a cover of 512
// x 768 serves 500 x 700 but not 520 x 700.
bool ChatBackdrop::doodlesFit(const BackdropPainter &painter, QSize size, qreal dpr) const
{
    return m_doodles.fields && !painter.shouldRepaint(*m_doodles.fields) && m_doodles.dpr == dpr
        && m_doodles.cover.width() >= size.width() && m_doodles.cover.height() >= size.height();
}

bool ChatBackdrop::patternReady() const
{
    const BackdropPainter now = painterNow();
    // The test for above 0 rules out both -1, nothing composed yet, and 0, the gradient alone.
    return !now.hasDoodles() || (m_composedLayer > 0 && m_composedLayer == m_doodles.serial
                                 && doodlesFit(now, size(), devicePixelRatioF()));
}

void ChatBackdrop::ensureDoodles(const BackdropPainter &painter, QSize size, qreal dpr)
{
    if (doodlesFit(painter, size, dpr))
        return;
    // Rounds up to whole steps with one step as the least: 700 gives 955 / 256 * 256 = 768, 256
    // stays 256, and 0 becomes 256.
    const auto up = [](int v) { return std::max(kCoverStep, (v + kCoverStep - 1) / kCoverStep * kCoverStep); };
    QSize cover(up(size.width()), up(size.height()));
    // With equal fields the cover does not shrink in either direction: after 1024 x 512, a size of
    // 700 x 600 asks for 1024 x 768 rather than 768 x 768, so going back to the wide shape needs
    // no new drawing.
    if (m_doodles.fields && !painter.shouldRepaint(*m_doodles.fields) && m_doodles.dpr == dpr)
        cover = cover.expandedTo(m_doodles.cover);
    // The product is taken in 64 bits so that it cannot overflow an int. 400 x 300 is still drawn
    // here, 400 x 301 goes to the worker unless the widget is hidden.
    if (qint64(size.width()) * size.height() <= kDrawnAtOnce || !isVisible()) {
        // Small, or drawn for a grab: the exact size at once.
        m_doodles = DoodleLayer{drawDoodles(painter, size, dpr), painter, size, dpr, ++m_nextSerial};
        // Disowns a worker still running: its serial no longer matches, so its result is dropped
        // on arrival.
        m_doodleJob = 0;
        ++m_patternRenders;
        return;
    }
    // Paints keep coming while the worker draws; without this check each would start another job.
    if (m_doodleJob && m_jobFor.fields && !painter.shouldRepaint(*m_jobFor.fields) && m_jobFor.dpr == dpr
        && m_jobFor.cover.width() >= size.width() && m_jobFor.cover.height() >= size.height())
        return; // already on its way
    const int serial = ++m_nextSerial;
    m_doodleJob = serial;
    m_jobFor = DoodleLayer{QImage(), painter, cover, dpr, serial};
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        // A replaced job is not cancelled but runs to its end, so its result has to be recognised
        // by serial.
        if (serial != m_doodleJob)
            return; // a newer layer was asked for
        m_doodleJob = 0;
        // A matching serial also means m_jobFor still describes this image, as the two are set
        // together.
        m_jobFor.image = watcher->result();
        m_doodles = std::move(m_jobFor);
        m_jobFor = DoodleLayer{};
        ++m_patternRenders;
        update();
    });
    // The future is set after connecting, so a quick finish is not missed. The worker holds copies
    // and touches no member, as the widget may change or be destroyed meanwhile.
    watcher->setFuture(QtConcurrent::run([painter, cover, dpr] { return drawDoodles(painter, cover, dpr); }));
}

void ChatBackdrop::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const BackdropPainter next = painterNow();
    if (next.hasDoodles())
        ensureDoodles(next, size(), dpr);
    // 0 while a worker still draws, so the gradient is composed alone; when the layer arrives its
    // serial differs from 0 and the pixmap is composed once more.
    const int layer = next.hasDoodles() && doodlesFit(next, size(), dpr) ? m_doodles.serial : 0;
    if (!m_painter || next.shouldRepaint(*m_painter) || m_pattern.size() != pixels || m_pattern.devicePixelRatioF() != dpr
        || m_composedLayer != layer) {
        m_painter = next;
        m_composedLayer = layer;
        m_pattern = QPixmap(pixels);
        m_pattern.setDevicePixelRatio(dpr);
        // This painter ends with the block, before m_pattern is itself drawn below.
        QPainter into(&m_pattern);
        next.paintGradient(into, QSizeF(size()));
        if (layer)
            into.drawImage(QPointF(0, 0), m_doodles.image);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_pattern);

    if (m_photo && !m_photo->image().isNull()) {
        const QImage &image = m_photo->image();
        // The image's cache key reveals a replaced picture; the light is compared separately
        // because it is applied while painting, not held in the key.
        if (m_photoPixmap.size() != pixels || m_photoPixmap.devicePixelRatioF() != dpr
            || m_photoPixmapKey != image.cacheKey() || m_photoPixmapLight != m_photo->light()) {
            QPixmap layer(pixels);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            QPainter into(&layer);
            PhotoBackdrop::paint(into, QSizeF(size()), image, m_photo->light());
            // Ended first so that the assignment shares the pixels; a pixmap still being painted
            // on would be copied in full.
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
        // Lets clicks through to what lies beneath the bubbles.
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
        const theme::TextStyle style = theme::TextRoles::entry(th.textTheme);
        const double room = width() - 2 * inner;
        double y = inner;
        for (const MockBubble &b : bubbles) {
            y += margin;
            QSizeF box;
            if (b.text.isEmpty()) {
                box = QSizeF(b.width, 16);
            } else {
                // Text wraps at 80% of the room less 12 of padding on each side: a big sample 328
                // wide has 300 of room and wraps at 240 - 24 = 216.
                const QSizeF text = ui::textSize(style, b.text, room * 0.8 - 24, 0);
                box = QSizeF(text.width() + 24, text.height() + 16);
            }
            const double x = b.outgoing ? width() - inner - box.width() : inner;
            const QRectF rect(x, y, box.width(), box.height());
            p.fillPath(ui::roundedRect(rect, radius), b.outgoing ? outFill : inFill);
            if (!b.text.isEmpty())
                ui::drawText(p, rect.adjusted(12, 8, -12, -8), style, b.text, Qt::AlignLeft | Qt::AlignTop, 0,
                             b.outgoing ? scheme.onPrimaryContainer : scheme.onSurface);
            // The margin counts above and below each bubble, so neighbours are two margins apart:
            // 8 when big, 6 when small.
            y += box.height() + margin;
        }
    }

private:
    bool m_big;
};

} // namespace

// The preset is passed on by address, so it must outlive the sample or the next call of set. The
// bubbles are created after the backdrop because later siblings stack on top.
BackdropSample::BackdropSample(Appearance *settings, const ChatBackground &background,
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

// There is no layout, so both children are stretched here to the same rectangle.
void BackdropSample::resizeEvent(QResizeEvent *)
{
    m_backdrop->setGeometry(rect());
    m_bubbles->setGeometry(rect());
}

// ---- inline buttons

QColor botButtonsFill(const QWidget *context, const Appearance *settings, std::optional<qint64> chatId)
{
    const theme::Theme &th = theme::themeOf(context);
    if (th.isDark())
        return theme::Buttons::inlineFill(th.scheme);
    // Dark themes have returned by now, so asking for the light choice is enough. Alpha 0x66 is
    // 102 of 255, or 0.4, a stronger shade than the 0.24 used without a photo.
    if (settings && settings->choiceForChat(chatId, Brightness::Light).photo)
        return QColor::fromRgba(0x66000000);
    QColor fill(Qt::black);
    fill.setAlphaF(0.24f);
    return fill;
}

} // namespace quillmar
