/*
 * Plays one video inside a widget, with its preview and download progress before, and fading
 * controls on top. setInputs() drives it: the first active input starts load(), which finds or
 * downloads the file, opens a player and hands it over as m_controller. From then on the player's
 * signals lead to refresh(), which copies its state into the controls, while buttons, slider and
 * double clicks only give orders to the player. A null m_controller means that nothing can be
 * played yet, or that loading failed and m_error holds the text to paint.
 */
#include "screens/media/VideoView.h"

#include "screens/media/MediaShade.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "platform/FrameSink.h"
#include "platform/Haptics.h"
#include "screens/chat/parts/MediaImage.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Slider.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Duration.h"
#include "widgets/FrameView.h"
#include "screens/media/VideoOverlay.h"

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// Paints the video's overlay stretched over its box.
class OverlayLayer : public QWidget {
public:
    // Keeps a reference and owns nothing, so the overlay has to be alive whenever this layer
    // paints. The layer gets the geometry of the video box, and what the picture reaches beyond
    // that is cut off at the widget's edge.
    OverlayLayer(const VideoOverlay &overlay, QWidget *parent) : QWidget(parent), m_overlay(overlay) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_overlay.paint(painter, QRectF(rect()), devicePixelRatioF());
    }

private:
    const VideoOverlay &m_overlay;
};

} // namespace

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("video view");

QLabel *timeLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::TextRoles::caption(theme::CurrentTheme::instance().theme().textTheme).font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

VideoView::VideoView(MediaCache &cache, PhotoLoader &photos, VideoPlayerFactory players, QWidget *parent)
    : QWidget(parent), m_cache(cache), m_photos(photos), m_players(std::move(players))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // What the view paints itself (the progress line, the skip pill) is set in the app's type.
    setFont(theme::CurrentTheme::instance().theme().textTheme.bodyMedium.font());
    m_skipTimer.setSingleShot(true);
    // A skip leaves m_skipShown at -1 or 1; the timer sets it back to 0, which paintEvent() takes
    // as no pill.
    connect(&m_skipTimer, &QTimer::timeout, this, [this] {
        m_skipShown = 0;
        update();
    });
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    // Download progress is read from the cache while painting, so a change in the cache needs no
    // more than a repaint.
    connect(&m_cache, &MediaCache::changed, this, qOverload<>(&QWidget::update));

    m_frames = new widgets::FrameView(this);
    m_frames->setCover(false);
    // Clicks go through the frames to the view itself, where taps and double clicks are told
    // apart. The overlay layer does the same.
    m_frames->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames->hide();

    // The editor's drawing lies over the video (and its preview), under the controls.
    m_overlay = new VideoOverlay(&m_cache, &m_photos, this);
    m_overlayLayer = new OverlayLayer(*m_overlay, this);
    m_overlayLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_overlay, &VideoOverlay::changed, m_overlayLayer, qOverload<>(&QWidget::update));

    m_controlsLayer = new QWidget(this);
    m_controlsLayer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // One effect on the parent layer fades the play button and the bar together, so no control
    // needs an opacity of its own.
    m_fade = new QGraphicsOpacityEffect(m_controlsLayer);
    m_fade->setOpacity(1);
    m_controlsLayer->setGraphicsEffect(m_fade);
    m_fading = new QVariantAnimation(this);
    m_fading->setDuration(180);
    connect(m_fading, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_fade->setOpacity(value.toDouble()); });

    m_play = new ui::IconButton(QStringLiteral("play_arrow"), tr("Play"), m_controlsLayer);
    m_play->setObjectName(QStringLiteral("video-play"));
    m_play->setIconColour(Qt::white);
    m_play->setFilled(true);
    m_play->resize(64, 64);
    connect(m_play, &ui::Control::clicked, this, &VideoView::togglePlay);

    m_bar = new MediaShade(MediaShade::Edge::bottom, m_controlsLayer);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(14, 24, 14, 18);
    row->setSpacing(10);
    m_position = timeLabel(m_bar);
    m_slider = new ui::Slider(m_bar);
    // The slider works in fractions of the duration, so its range holds for a video of any length,
    // even before the length is known.
    m_slider->setRange(0, 1);
    m_duration = timeLabel(m_bar);
    m_speed = new ui::Button(ui::Button::Kind::Text, speedLabel(1.0), m_bar);
    m_speed->setObjectName(QStringLiteral("video-speed"));
    {
        // A copy of the viewer theme's style, so the white text stays with this button and the
        // theme is left as it is.
        theme::ButtonStyle white = theme::viewerTheme().textButton;
        white.foreground = Qt::white;
        m_speed->setStyle(white);
    }
    m_sound = new ui::IconButton(QStringLiteral("volume_up"), tr("Sound off"), m_bar);
    m_sound->setObjectName(QStringLiteral("video-sound"));
    m_sound->setIconColour(Qt::white);
    row->addWidget(m_position);
    row->addWidget(m_slider, 1);
    row->addWidget(m_duration);
    row->addWidget(m_speed);
    row->addWidget(m_sound);
    connect(m_speed, &ui::Control::clicked, this, &VideoView::nextSpeed);
    connect(m_sound, &ui::Control::clicked, this, &VideoView::toggleSound);
    connect(m_slider, &ui::Slider::valueChanged, this, [this](double value) {
        // refresh() also moves the slider, and m_seeking marks those moves. Without this check
        // each position update would come back as a seek. For a real move, 0.25 in a video of
        // 120000 ms seeks to 30000 ms.
        if (m_seeking || !m_controller)
            return;
        m_controller->seek(qint64(std::llround(double(m_controller->duration()) * value)));
    });
    // Hidden until load() has a player, as the buttons have nothing to act on before that.
    m_controlsLayer->hide();
}

VideoView::~VideoView()
{
    m_skipTimer.stop();
    // The player is a member and is destroyed after this body has run. Cutting its signals first
    // keeps a late one from calling refresh() on a view that is already half gone.
    if (m_controller)
        m_controller->disconnect(this);
}

void VideoView::setInputs(Inputs inputs)
{
    // Both comparisons need the old inputs, so they come before the move overwrites them.
    const bool wasActive = m_inputs.active;
    const bool controlsChanged = inputs.controls != m_inputs.controls;
    m_inputs = std::move(inputs);
    if (!m_preview) {
        m_preview = std::make_unique<chat::MediaImage>(m_cache, m_photos);
        connect(m_preview.get(), &chat::MediaImage::changed, this, qOverload<>(&QWidget::update));
    }
    // Asks for the preview only, so that showing a still doesn't stand for loading the video
    // itself.
    chat::MediaImage::Inputs preview;
    preview.media = m_inputs.media;
    preview.preview = true;
    if (m_inputs.media && m_inputs.media->hasPreview) // only a media with a preview shows one
        m_preview->setInputs(preview);
    m_overlay->set(m_inputs.media, m_inputs.overlayPath);
    // m_started isn't cleared again here, so load() starts once however often the view turns
    // active. Until the first active input nothing is opened, and a view that was never active
    // shows the still with a play icon.
    if (m_inputs.active && !m_started) {
        m_started = true;
        startDetached(load(), kPlace);
    } else if (wasActive && !m_inputs.active && m_controller && m_controller->playing()) {
        // Pauses only on the step from active to inactive. Turning active again doesn't resume
        // play; the player keeps its position and waits for togglePlay().
        m_controller->pause();
    }
    if (controlsChanged)
        fadeControls();
    layoutParts();
    refresh();
}

void VideoView::fadeControls()
{
    m_fading->stop();
    // Starts from the opacity of the moment, so a fade that is turned round halfway, say at 0.4,
    // goes on from 0.4 without a jump.
    m_fading->setStartValue(m_fade->opacity());
    m_fading->setEndValue(m_inputs.controls ? 1.0 : 0.0);
    m_fading->start();
    // Switches at once and not at the end of the fade: controls on their way out take no more
    // clicks, which then fall through to the view.
    m_controlsLayer->setAttribute(Qt::WA_TransparentForMouseEvents, !m_inputs.controls);
}

QCoro::Task<> VideoView::load()
{
    // Each await below can outlast the view, so self is checked after it before a member is
    // touched.
    QPointer<VideoView> self(this);
    std::optional<QString> file;
    // A local file wins over the cache, but only while it exists; a path whose file has gone falls
    // back to the download if there is a media.
    if (m_inputs.path && QFileInfo(*m_inputs.path).isFile()) {
        file = m_inputs.path;
    } else if (!m_inputs.media) {
        m_error = tr("Video not available");
        update();
        co_return;
    } else {
        // Copied, because setInputs() can replace m_inputs during the download, and the isGone()
        // question must be about the media that was asked for.
        const MediaInfo media = *m_inputs.media;
        update();
        MediaCache *cache = &m_cache;
        file = co_await cache->get(media);
        if (!self)
            co_return;
        if (!file) {
            m_error = cache->isGone(media) ? tr("This video is no longer available. Ask for it to be sent again.")
                                           : tr("Couldn't download the video");
            update();
            co_return;
        }
    }
    // The player stays a local until it has opened. An early return or an exception then destroys
    // it, and the other methods never meet a half-opened m_controller.
    std::unique_ptr<VideoPlayer> player;
    try {
        player = m_players(*file);
        VideoPlayer *opened = player.get();
        co_await opened->initialise();
        if (!self)
            co_return; // the player goes with this frame
        // Reads the input as it is now and not as it was at the start: a view that was left during
        // a long download opens its player but stays paused.
        if (m_inputs.active)
            opened->play();
    } catch (const std::exception &) {
        player.reset();
        if (self) {
            m_error = tr("This video can't be played on this computer");
            update();
        }
        co_return;
    }
    m_controller = std::move(player);
    // Connected only after opening, so signals sent during initialise() are missed. The refresh()
    // at the end makes up for them.
    connect(m_controller.get(), &VideoPlayer::changed, this, &VideoView::refresh);
    connect(m_controller.get(), &VideoPlayer::frameChanged, this,
            [this] { m_frames->setFrame(m_controller->frame()); });
    m_frames->show();
    m_controlsLayer->show();
    m_controlsLayer->raise();
    layoutParts();
    refresh();
}

void VideoView::refresh()
{
    if (m_controller) {
        const qint64 duration = m_controller->duration();
        const qint64 position = m_controller->position();
        m_position->setText(formatDuration(position));
        m_duration->setText(formatDuration(duration));
        // Set around setValue() so that the slider's handler can tell this move from the user's.
        // It has to be cleared again right after, or dragging would no longer seek.
        m_seeking = true;
        // A handle being dragged is left to the user. With no duration yet the slider stays at 0,
        // which also avoids a division by zero, and the clamp holds a position that runs slightly
        // past the end at 1.
        if (!m_slider->dragging())
            m_slider->setValue(duration > 0 ? std::clamp(double(position) / double(duration), 0.0, 1.0) : 0.0);
        m_seeking = false;
        m_play->setIconName(m_controller->playing() ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
        m_speed->setLabel(speedLabel(m_controller->speed()));
        const bool muted = m_controller->volume() == 0;
        m_sound->setIconName(muted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"));
        ui::Tooltip::attach(m_sound, muted ? tr("Sound on") : tr("Sound off"));
        // Fetches the first frame by hand if the player had one before frameChanged was connected;
        // otherwise a paused video would stay empty until its next frame.
        if (m_frames->currentFrame().isNull() && !m_controller->frame().isNull())
            m_frames->setFrame(m_controller->frame());
        // The player's picture size takes part in videoBox(), so the parts are laid out again
        // whenever the player changes.
        layoutParts();
    }
    update();
}

// The largest box of the video's proportions that fits, centred. The player's size comes first,
// then the media's, then 4:3; sizes below 1 are passed over, which keeps the aspect above zero. A
// 16:9 video in a 400x800 view gets 400x225, and a 4:3 one in 800x400 would be 600 high, so it is
// cut to about 533x400.
QRectF VideoView::videoBox() const
{
    double aspect = 4.0 / 3.0;
    if (m_controller && m_controller->size().width() >= 1 && m_controller->size().height() >= 1)
        aspect = double(m_controller->size().width()) / m_controller->size().height();
    else if (m_inputs.media && m_inputs.media->width.value_or(0) >= 1 && m_inputs.media->height.value_or(0) >= 1)
        aspect = double(*m_inputs.media->width) / double(*m_inputs.media->height);
    QSizeF box(width(), width() / aspect);
    if (box.height() > height())
        box = QSizeF(height() * aspect, height());
    QRectF at(QPointF(), box);
    at.moveCenter(QRectF(rect()).center());
    return at;
}

void VideoView::layoutParts()
{
    m_frames->setGeometry(videoBox().toAlignedRect());
    m_overlayLayer->setGeometry(videoBox().toAlignedRect());
    // Raising the overlay first and the controls last keeps the order: frames, drawing, controls.
    m_overlayLayer->raise();
    m_controlsLayer->setGeometry(rect());
    m_controlsLayer->raise();
    m_play->move(width() / 2 - m_play->width() / 2, height() / 2 - m_play->height() / 2);
    const int barHeight = std::max(m_bar->sizeHint().height(), 64);
    m_bar->layout()->setContentsMargins(14, 24, 14, m_inputs.bottomInset > 0 ? 4 : 18);
    // The bar ends above the bottom inset: in a view 600 high with an inset of 20 and a bar of 64
    // it runs from 516 to 580.
    m_bar->setGeometry(0, height() - int(m_inputs.bottomInset) - barHeight, width(), barHeight);
}

void VideoView::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

// Empty when there is no media or the cache reports no progress for it, which paintEvent() takes
// as no line. A progress of 0.426 is written as 43%.
QString VideoView::progressText() const
{
    if (!m_inputs.media)
        return {};
    const std::optional<double> progress = m_cache.progressOf(*m_inputs.media);
    if (!progress)
        return {};
    return QStringLiteral("%1%  of %2").arg(qRound(*progress * 100)).arg(formatBytes(m_inputs.media->size));
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = videoBox();
    // The states exclude each other: an error hides everything else painted here, then comes the
    // time without a player, and with a player the frames are drawn by m_frames and only the skip
    // pill is left to this method.
    if (m_error) {
        painter.setPen(Qt::white);
        painter.setFont(theme::TextRoles::entry(theme::CurrentTheme::instance().theme().textTheme).font());
        painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, *m_error);
        return;
    }
    if (!m_controller) {
        if (m_preview && m_inputs.media && m_inputs.media->hasPreview) {
            m_preview->show();
            painter.save();
            // The clip keeps a preview of other proportions from painting outside the video's box.
            painter.setClipRect(box);
            m_preview->paint(painter, box, devicePixelRatioF());
            painter.restore();
        }
        const QRectF badge(box.center() - QPointF(32, 32), QSizeF(64, 64));
        // Started means that load() is under way: a dark disc with the ring, at 0 while no
        // progress is known. Otherwise the play icon stands there, on a square 32 larger than the
        // disc.
        if (m_started) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 0x8A));
            painter.drawEllipse(badge);
            const std::optional<double> progress =
                m_inputs.media ? m_cache.progressOf(*m_inputs.media) : std::optional<double>();
            chat::paintProgressRing(painter, badge.adjusted(14, 14, -14, -14), progress.value_or(0), 3);
        } else {
            ui::drawIcon(painter, badge.adjusted(-16, -16, 16, 16), QStringLiteral("play_circle"),
                         QColor(255, 255, 255, 0xB3), 96);
        }
        const QString progress = progressText();
        if (!progress.isEmpty()) {
            painter.setPen(Qt::white);
            const QRectF line(0, height() - m_inputs.bottomInset - 40 - 20, width(), 20);
            painter.drawText(line, Qt::AlignCenter, progress);
        }
        return;
    }
    if (m_skipShown != 0) {
        const QSizeF pill(96, 40);
        // The pill sits 70% of the way from the middle to the side skipped to: in a view 800 wide
        // its centre is at 680 for forward and at 120 for back.
        const double centreX = width() / 2.0 + m_skipShown * 0.7 * (width() / 2.0);
        QRectF at(QPointF(), pill);
        at.moveCenter(QPointF(std::clamp(centreX, pill.width() / 2, width() - pill.width() / 2), height() / 2.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 0x8A));
        painter.drawRoundedRect(at, 20, 20);
        ui::drawIcon(painter, QRectF(at.left() + 8, at.top() + 8, 24, 24),
                     m_skipShown < 0 ? QStringLiteral("fast_rewind") : QStringLiteral("fast_forward"), Qt::white);
        painter.setPen(Qt::white);
        painter.drawText(at.adjusted(36, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("10 s"));
    }
}

void VideoView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && width() > 0)
        m_tapX = event->position().x() / width();
    event->accept();
}

void VideoView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_controller) {
        if (m_onTap)
            m_onTap(); // nothing to skip: a click is a tap at once
        return;
    }
    m_tapTimer.start(QApplication::styleHints()->mouseDoubleClickInterval());
}

void VideoView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_controller)
        return;
    m_tapTimer.stop();
    // The place across the view as a fraction, so the zones grow with it. In a view 1000 wide a
    // double click at 200 skips back, at 500 plays or pauses, and at 800 skips forward.
    m_tapX = width() > 0 ? event->position().x() / width() : 0.5;
    if (m_tapX < 0.35)
        skip(-1);
    else if (m_tapX > 0.65)
        skip(+1);
    else
        togglePlay();
}

void VideoView::skip(int direction)
{
    if (!m_controller)
        return;
    // Times are in milliseconds. Skipping back from 4000 gives -6000 and so lands on 0; forward
    // stops at the duration. The inner max keeps the upper bound from falling below the lower one
    // when the duration is negative.
    const qint64 target = std::clamp<qint64>(m_controller->position() + direction * 10000, 0,
                                             std::max<qint64>(m_controller->duration(), 0));
    m_controller->seek(target);
    haptics().selectionClick();
    m_skipShown = direction < 0 ? -1 : 1;
    // Starting a running timer begins its time anew, so quick skips in a row keep the badge up
    // until the last one has timed out.
    m_skipTimer.start(skipBadgeTime);
    update();
}

// Goes round the three speeds: from index 2 on to (2 + 1) % 3 = 0. A speed that matches none
// leaves found at -1 and so gives the first. The tolerance of 0.01 allows for a player that
// reports its speed slightly rounded.
double VideoView::speedAfter(double speed)
{
    int found = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(kSpeeds[i] - speed) <= 0.01) {
            found = i;
            break;
        }
    }
    return kSpeeds[(found + 1) % 3];
}

void VideoView::nextSpeed()
{
    // The label isn't set here: it follows in refresh(), from the speed the player reports.
    if (m_controller)
        m_controller->setSpeed(speedAfter(m_controller->speed()));
}

QString VideoView::speedLabel(double speed)
{
    // Whole speeds lose their decimals, so 2.0 reads 2×, while 1.25 keeps up to three digits and
    // reads 1.25×.
    if (std::abs(speed - std::round(speed)) < 1e-9)
        return QString::number(qint64(std::llround(speed))) + QStringLiteral("×");
    return QString::number(speed, 'g', 3) + QStringLiteral("×");
}

void VideoView::toggleSound()
{
    // Knows just silent and full: a volume of 0.4 goes to 0, and the next click sets 1.0, not 0.4.
    if (m_controller)
        m_controller->setVolume(m_controller->volume() == 0 ? 1.0 : 0.0);
}

void VideoView::togglePlay()
{
    if (!m_controller)
        return;
    if (m_controller->playing())
        m_controller->pause();
    else
        m_controller->play();
}

} // namespace quillmar
