/*
 * Shows the photos and videos of a chat one page at a time, with a shade, title, caption and
 * arrows over them, and flies a photo out of its chat tile and back. m_items holds the messages in
 * rising seq order and m_offset says in pixels where the strip of pages stands; drags, slides and
 * resizes move m_offset, turned() follows it with m_index, and syncPages() keeps widgets for the
 * current page and its neighbours. Further messages load in both directions as the index nears an
 * end. Touch is turned into mouse events, so one set of handlers decides between paging, closing
 * and panning.
 */
#include "screens/media/MediaGalleryScreen.h"

#include "screens/media/PhotoFlight.h"

#include "screens/media/MediaShade.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/list/MessageList.h"
#include "screens/media/VideoView.h"
#include "screens/media/ViewerActions.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/NavigatorObserver.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/TextUtils.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// The place name given to startDetached for the background loads of older messages, newer messages
// and the count.
const QString kPlace = QStringLiteral("media gallery");
constexpr int kInset = 6; // each page leaves 6 px on both sides: a 12 px gap between pages

// The larger of the two axis scales, taken as row lengths of the matrix so that translation plays
// no part. A transform of 2.5 on both axes with any offset gives 2.5, and the identity gives 1.
double scaleOf(const QTransform &zoom)
{
    return std::max(std::hypot(zoom.m11(), zoom.m12()), std::hypot(zoom.m21(), zoom.m22()));
}

// Width over height, from the server's media record first and from the local file second. A media
// record without a usable size counts as 4:3 and a message with neither height as 1:1. A local
// file with a height but no width gives 0, which fittedBox() raises to 0.01.
double aspectOf(const ChatMessage &message)
{
    if (message.media) {
        const qint64 w = message.media->width.value_or(0);
        const qint64 h = message.media->height.value_or(0);
        return w >= 1 && h >= 1 ? double(w) / double(h) : 4.0 / 3.0;
    }
    if (message.local && message.local->height.value_or(0) >= 1)
        return double(message.local->width.value_or(0)) / double(*message.local->height);
    return 1.0;
}

// One photo: the whole file through MediaImage, in a box of its aspect ratio, under its zoom.
class PhotoPage : public QWidget {
public:
    // The image inputs are set once, here: updatePageInputs() refreshes video pages only, so a
    // photo page keeps the message it was built with.
    PhotoPage(MediaCache &cache, PhotoLoader &photos, const ChatMessage &message, QWidget *parent)
        : QWidget(parent), m_image(cache, photos), m_aspect(aspectOf(message))
    {
        // Mouse events fall through to the gallery beneath, whose handlers do all paging, closing,
        // panning and tapping for photos.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        chat::MediaImage::Inputs inputs;
        inputs.media = message.media;
        if (message.local)
            inputs.localPath = message.local->path;
        inputs.showGone = true;
        m_image.setInputs(inputs);
        connect(&m_image, &chat::MediaImage::changed, this, qOverload<>(&QWidget::update));
    }
    void setZoom(const QTransform &zoom)
    {
        m_zoom = zoom;
        update();
    }
    chat::MediaImage &image() { return m_image; }
    // The photo's box in the page, fitted and centred, and where it stands under the zoom.
    QRectF fittedBox() const { return fittedPhotoBox(QRectF(rect()), std::max(m_aspect, 0.01)); }
    // Where the photo is seen in page coordinates, zoom included. flyBack() starts from this box,
    // so a photo closed while zoomed leaves from its enlarged place.
    QRectF shownBox() const { return m_zoom.mapRect(fittedBox()); }
    // The photo as the page draws it, unzoomed, at its box's size.
    QPixmap picture()
    {
        // The pixmap is sized in device pixels and then given the ratio, so the painting below
        // still works in logical units: a 400 x 300 box at ratio 2 makes an 800 x 600 pixmap.
        const QRectF box = fittedBox();
        const qreal ratio = devicePixelRatioF();
        QPixmap picture((box.size() * ratio).toSize());
        // An empty box, as on a page with no size yet, gives a null pixmap, which a painter can't
        // be opened on.
        if (picture.isNull())
            return picture;
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_image.paint(painter, QRectF(QPointF(), box.size()), ratio);
        return picture;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The zoom is set before the clip, so the clip rectangle is zoomed along with the photo
        // and the picture may grow past its fitted box up to the page's edges.
        painter.setTransform(m_zoom);
        const QRectF at = fittedBox();
        m_image.show();
        painter.setClipRect(at);
        // The picture is asked for at the resolution it is seen at, up to kMaxPictureScale. On a
        // ratio 2 screen a zoom of 2.5 asks for 5 pixels per unit; from a zoom of 3 upwards it
        // stays at 6, so deep zooms don't ask for ever larger pictures.
        m_image.paint(painter, at, devicePixelRatioF() * std::min(scaleOf(m_zoom), kMaxPictureScale));
    }

private:
    static constexpr double kMaxPictureScale = 3;
    chat::MediaImage m_image;
    double m_aspect;
    QTransform m_zoom;
};

// The caption's shade: black at 70 % at the bottom fading upwards.
class CaptionLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in its own block so that it has ended before QLabel::paintEvent
            // opens another one on the same widget; two active painters on one widget are not
            // allowed.
            QPainter painter(this);
            QLinearGradient shade(0, 0, 0, height());
            shade.setColorAt(0, QColor(0, 0, 0, 0));
            shade.setColorAt(1, QColor(0, 0, 0, 0xB3));
            painter.fillRect(rect(), shade);
        }
        QLabel::paintEvent(event);
    }
};

// The app's text family at `pixels`, as every other text of the app is set.
QFont galleryFont(double pixels, int weight = 400)
{
    return theme::TextRoles::fitted(theme::CurrentTheme::instance().theme().textTheme.bodyLarge, pixels).withWeight(weight).font();
}

QLabel *whiteLabel(QWidget *parent, int pixels, double alpha, bool semibold)
{
    auto *label = new QLabel(parent);
    // Titles carry names typed by people, so plain text is forced; with automatic detection a name
    // that looks like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(galleryFont(pixels, semibold ? 600 : 400));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, int(255 * alpha)));
    label->setPalette(palette);
    return label;
}

// A side arrow: a disc of black at 38 % holding a white chevron of size 30.
class SideArrow : public ui::IconButton {
public:
    using ui::IconButton::IconButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
        painter.drawEllipse(QRectF(rect()));
        ui::drawIcon(painter, QRectF(rect()), iconName(), Qt::white, 30);
    }
};

// Fades a part of the chrome in or out over 180 ms: it takes no clicks while hidden and is
// hidden once faded out.
void fadeTo(QWidget *part, bool shown)
{
    // The effect and the animation are made on the first call and found again on later ones, so
    // each part has one of each. A new effect starts from what is on screen: opaque for a visible
    // part, transparent for a hidden one.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(part);
        effect->setOpacity(part->isVisible() ? 1 : 0);
        part->setGraphicsEffect(effect);
    }
    auto *fade = part->findChild<QVariantAnimation *>(QStringLiteral("chrome-fade"), Qt::FindDirectChildrenOnly);
    if (!fade) {
        fade = new QVariantAnimation(part);
        fade->setObjectName(QStringLiteral("chrome-fade"));
        fade->setDuration(180);
        QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                         [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
        QObject::connect(fade, &QVariantAnimation::finished, part, [part, fade] {
            // The end value is read when the fade finishes, not when it was set up, because the
            // same animation serves both directions. Only a fade that ended at 0 hides the part.
            if (fade->endValue().toDouble() == 0)
                part->hide();
        });
    }
    // refreshChrome() comes here on store changes and on every step of a drag to close, so a fade
    // already running towards the same target must be left alone; restarting it each time would
    // stretch it out.
    const double target = shown ? 1 : 0;
    if (fade->endValue().isValid() && fade->endValue().toDouble() == target
        && (fade->state() == QAbstractAnimation::Running || effect->opacity() == target))
        return;
    part->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown)
        part->show();
    fade->stop();
    // Starting from the present opacity lets a fade turn round halfway without a jump: reversed at
    // 0.4, it goes on from 0.4.
    fade->setStartValue(effect->opacity());
    fade->setEndValue(target);
    fade->start();
}

} // namespace

// The one test for what may stand in the gallery, used on the messages already in the store and on
// the pages fetched later, so both sources give the same set. Deleted messages, stickers, animated
// media and notes are left out, as is a message with neither server media nor a local file.
bool MediaGalleryScreen::galleryItem(const ChatMessage &message)
{
    if (message.deleted)
        return false;
    if (message.kind != QLatin1String("photo") && message.kind != QLatin1String("video"))
        return false;
    // A sticker record marks a sticker; it is not parsed here, so a malformed one cannot throw.
    if (message.extra && message.extra->value(QLatin1String("sticker")).isObject())
        return false;
    if (!message.media && !message.local)
        return false;
    // A message with only a local file, such as one still being sent, has no media record and
    // passes.
    return !(message.media && (message.media->animated || message.media->note));
}

// Identifies a message among pages and zooms: by seq once it has one, otherwise by its client id.
// The prefixes keep the two apart, so seq 12 becomes "s12" and can't meet a client id of "12",
// which becomes "c12".
QString MediaGalleryScreen::galleryKey(const ChatMessage &message)
{
    return message.seq ? QStringLiteral("s%1").arg(*message.seq) : QStringLiteral("c") + message.clientMsgId;
}

// The start message must not be null: it is dereferenced at once and again whenever the flight
// looks for its page. After this constructor m_items holds at least one message, which current()
// relies on.
MediaGalleryScreen::MediaGalleryScreen(Deps deps, MessagePtr start, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_start(std::move(start))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents);
    const ChatMessage &first = *m_start;
    const bool startIsItem = galleryItem(first);
    if (first.seq) {
        // Messages without a seq are skipped, as the sort below and the paging in more() both work
        // by seq.
        for (const MessagePtr &message : m_deps.store.room(first.chatId)->messages())
            if (message->seq && galleryItem(*message))
                m_items.append(message);
        std::sort(m_items.begin(), m_items.end(), [](const MessagePtr &a, const MessagePtr &b) { return *a->seq < *b->seq; });
    }
    const bool held = std::any_of(m_items.begin(), m_items.end(),
                                  [&](const MessagePtr &m) { return m->seq == first.seq; });
    // When the start message isn't a gallery item, or isn't in the store's room, it stands alone.
    // In the second case both directions are still open, so more() fills in its neighbours around
    // it.
    if (!startIsItem || !held)
        m_items = {m_start};
    // Without a seq there is no position to page from, and a start that is no gallery item has no
    // place in the sequence, so both ends are marked as reached and nothing is loaded.
    if (!first.seq || !startIsItem) {
        m_olderDone = true;
        m_newerDone = true;
    }
    const QString key = galleryKey(first);
    m_index = 0;
    for (int i = 0; i < m_items.size(); ++i)
        if (galleryKey(*m_items[i]) == key)
            m_index = i;

    // A single tap on a photo shows or hides the chrome only when this timer runs out, which
    // leaves time for a second tap to make it a double tap instead.
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        m_chrome = !m_chrome;
        refreshChrome();
    });
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(260);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toDouble();
        // The index follows the slide while it runs, changing as a page passes the middle. At
        // width 1000, sliding from page 2 to page 3 turns at offset 2500, so the title and the
        // neighbouring pages are ready before the slide ends.
        const int nearest = width() > 0 ? int(std::lround(m_offset / width())) : m_index;
        if (nearest != m_index)
            turned(std::clamp(nearest, 0, int(m_items.size()) - 1));
        placePages();
    });

    m_top = new MediaShade(MediaShade::Edge::top, this);
    m_close = new ui::IconButton(QStringLiteral("arrow_back"), tr("Close"), m_top);
    m_close->setObjectName(QStringLiteral("gallery-close"));
    ui::Tooltip::attach(m_close, tr("Close"));
    m_close->setIconColour(Qt::white);
    connect(m_close, &ui::Control::clicked, this, &MediaGalleryScreen::close);
    m_title = whiteLabel(m_top, 17, 1.0, true);
    m_title->setObjectName(QStringLiteral("gallery-title"));
    m_subtitle = whiteLabel(m_top, 13, 0.7, false);
    m_caption = new CaptionLabel(this);
    m_caption->setObjectName(QStringLiteral("gallery-caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    {
        m_caption->setFont(galleryFont(15));
        QPalette palette = m_caption->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_caption->setPalette(palette);
    }
    m_previous = new SideArrow(QStringLiteral("chevron_left"), tr("Previous"), this);
    ui::Tooltip::attach(m_previous, tr("Previous"));
    m_next = new SideArrow(QStringLiteral("chevron_right"), tr("Next"), this);
    ui::Tooltip::attach(m_next, tr("Next"));
    for (ui::IconButton *arrow : {m_previous, m_next}) {
        arrow->setIconColour(Qt::white);
        arrow->resize(48, 48);
    }
    connect(m_previous, &ui::Control::clicked, this, [this] { go(-1); });
    connect(m_next, &ui::Control::clicked, this, [this] { go(+1); });
    for (QWidget *part : {static_cast<QWidget *>(m_top), static_cast<QWidget *>(m_caption)}) {
        // fadeTo() would give a part that isn't visible yet an opacity of 0, and nothing is
        // visible during construction, so without these the chrome would fade in on opening.
        auto *effect = new QGraphicsOpacityEffect(part); // the chrome is in from the start
        effect->setOpacity(1);
        part->setGraphicsEffect(effect);
    }
    m_actions = new ViewerActionsBar(ViewerDeps{m_deps.store, m_deps.api, m_deps.cache, &m_deps.photos, m_deps.players},
                                     this, m_top);
    // A right click on the photo or video offers the shorter menu, with "Copy image".
    new ui::RightClick(this, [this](QPoint windowPos) {
        if (m_items.isEmpty() || m_closing)
            return;
        startDetached(viewerRightClick(this,
                                       ViewerDeps{m_deps.store, m_deps.api, m_deps.cache, &m_deps.photos,
                                                  m_deps.players},
                                       windowPos, ViewerItem::of(current(), m_onReply)),
                      QStringLiteral("MediaGalleryScreen.rightClick"));
    });
    connect(&m_deps.store, &ChatStore::changed, this, &MediaGalleryScreen::refreshChrome);
    // Pages come first: refreshChrome() then passes the video pages their inputs and lays
    // everything out, which placePages() needs the widgets for.
    syncPages();
    refreshChrome();
}

MediaGalleryScreen::~MediaGalleryScreen()
{
    // A flight kept past its landing never outlives the gallery.
    if (m_flightIn)
        m_flightIn->deleteLater();
}

// Hands the gallery the photo flying in from the chat. The start page is hidden meanwhile, so the
// photo isn't seen twice, and the flight is told to stay after landing so that no empty moment
// falls between it and the page. A null flight leaves the page as it is.
void MediaGalleryScreen::setFlightIn(PhotoFlight *flight, ui::Route *route)
{
    m_flightIn = flight;
    m_entrance = route;
    if (!flight)
        return;
    flight->setKeptAfterLanding(true);
    if (QWidget *page = m_pages.value(galleryKey(*m_start)))
        page->hide();
    // The flight and the route's fade can end in either order. Both signals lead to
    // landFlightIn(), which does nothing until both are over, so the later one makes the swap.
    connect(flight, &PhotoFlight::landed, this, &MediaGalleryScreen::landFlightIn);
    if (route)
        connect(route, &ui::Route::settled, this, &MediaGalleryScreen::landFlightIn);
}

void MediaGalleryScreen::landFlightIn()
{
    if (!m_flightIn || m_flightIn->flying() || (m_entrance && m_entrance->isAnimating()))
        return;
    m_flightIn->hide();
    m_flightIn->deleteLater();
    m_flightIn = nullptr;
    // Once a flight back has been started, the photo belongs to it and the page stays hidden.
    if (m_flownBack)
        return;
    if (QWidget *page = m_pages.value(galleryKey(*m_start)))
        page->show();
}

void MediaGalleryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
    // Loading starts on the first show only and from the event loop, after this event has been
    // handled. When both ends are known to be reached there is nothing to ask for.
    if (!m_loadStarted && !(m_olderDone && m_newerDone)) {
        m_loadStarted = true;
        QTimer::singleShot(0, this, &MediaGalleryScreen::startLoading);
    }
}

void MediaGalleryScreen::startLoading()
{
    // Set here as well, so a direct call before the first show keeps showEvent() from starting the
    // loads again.
    m_loadStarted = true;
    if (m_olderDone && m_newerDone)
        return;
    startDetached(more(false), kPlace);
    startDetached(more(true), kPlace);
    startDetached(count(), kPlace);
}

MessagePtr MediaGalleryScreen::current() const
{
    return m_items[std::clamp(m_index, 0, int(m_items.size()) - 1)];
}

// Loads one page of messages beyond the oldest or the newest item held. At most one request per
// direction is under way, so callers may ask as often as they like. An ApiException ends the
// attempt quietly and clears the flag, so the next turn of a page near that end tries again.
QCoro::Task<> MediaGalleryScreen::more(bool older)
{
    if (older ? (m_olderDone || m_loadingOlder) : (m_newerDone || m_loadingNewer))
        co_return;
    // The anchor is held by shared pointer across the wait, as m_items may change while the
    // request is out.
    const MessagePtr anchor = older ? m_items.first() : m_items.last();
    if (!anchor->seq)
        co_return;
    const qint64 bound = *anchor->seq;
    (older ? m_loadingOlder : m_loadingNewer) = true;
    // The gallery may be destroyed while the request is out, so self is tested after each
    // resumption before any member is touched.
    QPointer<MediaGalleryScreen> self(this);
    QList<ChatMessage> page;
    try {
        ApiClient &api = m_deps.api;
        const std::optional<qint64> before = older ? std::optional<qint64>(bound) : std::nullopt;
        const std::optional<qint64> after = older ? std::nullopt : std::optional<qint64>(bound);
        page = co_await api.sharedMessages(anchor->chatId, QStringLiteral("media"), before, kPageSize, after);
    } catch (const ApiException &) {
        if (self)
            (older ? m_loadingOlder : m_loadingNewer) = false;
        co_return;
    } catch (...) {
        if (self)
            (older ? m_loadingOlder : m_loadingNewer) = false;
        throw;
    }
    if (!self || m_closing)
        co_return;
    (older ? m_loadingOlder : m_loadingNewer) = false;
    QSet<QString> known;
    for (const MessagePtr &item : m_items)
        known.insert(galleryKey(*item));
    QList<MessagePtr> kept;
    for (const ChatMessage &message : page) {
        // Only messages strictly beyond the bound are taken. With the bound at seq 100, an older
        // page contributes 99 and below; this keeps m_items in order when the two lists are simply
        // joined below.
        if (!message.seq || (older ? *message.seq >= bound : *message.seq <= bound) || !galleryItem(message))
            continue;
        const QString key = galleryKey(message);
        if (known.contains(key))
            continue;
        known.insert(key);
        kept.append(std::make_shared<const ChatMessage>(message));
    }
    std::sort(kept.begin(), kept.end(), [](const MessagePtr &a, const MessagePtr &b) { return *a->seq < *b->seq; });
    // The end is judged by what the server sent, not by what was kept: a full page from which
    // stickers were dropped still means that more may follow.
    const bool done = page.size() < kPageSize;
    if (older) {
        const int inserted = int(kept.size());
        m_items = kept + m_items;
        // The messages go in front, so the index has to move with its item: at index 2 with 30
        // inserted the same photo is now at index 32, and at width 1000 its offset goes from 2000
        // to 32000.
        m_index += inserted;
        m_olderDone = done;
        if (inserted > 0) {
            // The same item stays on screen: the offset moves by exactly the inserted pages.
            const double shift = double(inserted) * width();
            if (m_slide->state() == QAbstractAnimation::Running) {
                // A running slide holds its own end value in pixels, so the end is shifted too and
                // the slide restarted from the shifted offset. Otherwise it would run back towards
                // a page that has since moved.
                const double end = m_slide->endValue().toDouble() + shift;
                m_slide->stop();
                m_offset += shift;
                animateTo(end);
            } else {
                m_offset += shift;
                // A drag in progress works out its offset from where it was pressed, so that
                // origin moves as well; without it the next mouse move would throw the strip back
                // by the inserted pages.
                m_pressOffset += shift;
            }
        }
    } else {
        m_items += kept;
        m_newerDone = done;
    }
    syncPages();
    refreshChrome();
}

// Fetches how many media messages the chat has, for the position label. When the request fails or
// has no "media" entry the count stays unset, positionLabel() stays empty and the title shows a
// name instead.
QCoro::Task<> MediaGalleryScreen::count()
{
    QPointer<MediaGalleryScreen> self(this);
    QMap<QString, qint64> counts;
    try {
        ApiClient &api = m_deps.api;
        counts = co_await api.sharedCounts(m_start->chatId);
    } catch (const ApiException &) {
        co_return;
    }
    if (!self || m_closing)
        co_return;
    if (counts.contains(QStringLiteral("media")))
        m_mediaCount = counts.value(QStringLiteral("media"));
    refreshChrome();
}

// Makes another page current. It doesn't move the strip: the caller has already set m_offset, and
// this brings the zooms, the loads, the live pages and the chrome in line with it.
void MediaGalleryScreen::turned(int index)
{
    m_index = index;
    m_zoomed = false;
    // Zooms don't survive a turn, so a photo is met fitted when the reader comes back to it. Pages
    // that aren't alive have just their stored entry reset.
    for (auto it = m_zooms.begin(); it != m_zooms.end(); ++it) {
        if (!it.value().isIdentity()) {
            it.value() = QTransform();
            if (auto *page = dynamic_cast<PhotoPage *>(m_pages.value(it.key())))
                page->setZoom(QTransform());
        }
    }
    // Loading begins five items before either end. With 40 items, indexes 0 to 4 ask for older
    // ones and 35 to 39 for newer ones; in a short list one turn may ask for both.
    if (index <= 4)
        startDetached(more(true), kPlace);
    if (index >= int(m_items.size()) - 5)
        startDetached(more(false), kPlace);
    syncPages();
    refreshChrome();
}

// Steps by pages and stops at the ends without wrapping round. Only the slide is started here;
// m_index changes when the slide passes the middle between pages.
void MediaGalleryScreen::go(int step)
{
    const int target = m_index + step;
    if (target < 0 || target >= m_items.size() || width() <= 0)
        return;
    animateTo(double(target) * width());
}

void MediaGalleryScreen::animateTo(double offset)
{
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(offset);
    m_slide->start();
}

// Starts the photo's flight into its chat tile and returns it, or null when nothing can fly: a
// flight back already begun, another item on screen than the one opened, a current page that is no
// photo, or a tile out of view. In those cases the gallery simply fades.
PhotoFlight *MediaGalleryScreen::flyBack()
{
    if (m_flownBack || !m_tileNow || m_items.isEmpty() || galleryKey(*current()) != galleryKey(*m_start))
        return nullptr;
    auto *page = dynamic_cast<PhotoPage *>(pageAt(m_index));
    if (!page)
        return nullptr;
    // Asked for now and not remembered from the opening, because the chat may have scrolled or
    // changed since.
    const QRect tile = m_tileNow();
    if (tile.isEmpty())
        return nullptr;
    m_flownBack = true;
    QWidget *top = window();
    // The box is taken in window coordinates with zoom and drag included, so the flight begins
    // exactly where the photo is seen.
    QRectF from = page->shownBox().translated(page->mapTo(top, QPointF(0, 0)));
    if (m_flightIn) {
        // Closed before the photo landed: it turns back from where it is, one picture in the air.
        from = m_flightIn->currentRect();
        m_flightIn->hide();
        m_flightIn->deleteLater();
        m_flightIn = nullptr;
    }
    // The picture must be taken before the page is hidden and the flight takes over.
    QPixmap picture = page->picture();
    // The photo is the flight's now: the fading gallery shows it no more.
    page->hide();
    auto *flight = new PhotoFlight(std::move(picture), from, QRectF(tile), top, PhotoFlight::kBackDurationMs);
    flight->setCovering(m_hideTile); // the tile shows once the photo has landed in it
    return flight;
}

// Called as the route begins to leave. If nothing flies back but the photo is still flying in,
// that flight is dropped and the page shown, so the photo fades out with the gallery and isn't
// left hanging over the chat.
void MediaGalleryScreen::leave()
{
    if (flyBack() || !m_flightIn)
        return;
    m_flightIn->hide();
    m_flightIn->deleteLater();
    m_flightIn = nullptr;
    if (QWidget *page = m_pages.value(galleryKey(*m_start)))
        page->show();
}

void MediaGalleryScreen::close()
{
    if (m_closing)
        return;
    // Set before the pop so that a second close, from a key or the end of a drag, does nothing,
    // and so that loads still out drop their results.
    m_closing = true;
    m_tapTimer.stop();
    if (ui::Navigator *navigator = ui::Navigator::of(this); navigator && navigator->canPop())
        navigator->pop();
    if (m_onClosed)
        m_onClosed();
}

// The position counted from the newest end, since the total is known but the number of older
// messages not yet loaded isn't. With 50 in all, 20 loaded and index 17, two items are newer, so
// it reads "48 of 50". It is empty until the newest end has been reached and the count has
// arrived.
QString MediaGalleryScreen::positionLabel() const
{
    if (!m_newerDone || !m_mediaCount)
        return {};
    const qint64 total = *m_mediaCount;
    const qint64 at = total - (qint64(m_items.size()) - 1 - std::clamp(m_index, 0, int(m_items.size()) - 1));
    // The count and the items come from separate requests and may disagree, so a position outside
    // 1 to total is not shown. Neither is a total below 2.
    if (at < 1 || at > total || total < 2)
        return {};
    return QStringLiteral("%1 of %2").arg(at).arg(total);
}

// The position when it is known, otherwise the channel's name or the sender's. subtitle() makes
// the same test and takes the name over when the position stands here.
QString MediaGalleryScreen::title() const
{
    const QString label = positionLabel();
    if (!label.isEmpty())
        return label;
    const MessagePtr item = current();
    const ChatPtr chat = m_deps.store.chat(item->chatId);
    if (chat && chat->type == QLatin1String("channel"))
        return chat->displayName();
    return labels::senderName(m_deps.store.labelReads(), *item);
}

QString MediaGalleryScreen::subtitle() const
{
    const MessagePtr item = current();
    const QDateTime at = item->createdAt.dateTime();
    const QString time = chat::dayLabel(at) + QStringLiteral(", ") + clock12(at);
    if (positionLabel().isEmpty())
        return time;
    const ChatPtr chat = m_deps.store.chat(item->chatId);
    const QString name = chat && chat->type == QLatin1String("channel") ? chat->displayName()
                                                                         : labels::senderName(m_deps.store.labelReads(), *item);
    return name + QStringLiteral(" · ") + time;
}

QStringList MediaGalleryScreen::livePages() const
{
    QStringList keys = m_pages.keys();
    keys.sort();
    return keys;
}

QWidget *MediaGalleryScreen::pageAt(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_pages.value(galleryKey(*m_items[index]));
}

QWidget *MediaGalleryScreen::buildPage(const MessagePtr &message)
{
    const QString key = galleryKey(*message);
    if (message->kind == QLatin1String("video")) {
        auto *view = new VideoView(m_deps.cache, m_deps.photos, m_deps.players, this);
        view->setObjectName(QStringLiteral("gv-") + key);
        // A video page receives its own mouse events, unlike a photo page, so the gallery watches
        // them through eventFilter() to page or close by dragging over a video.
        view->installEventFilter(this);
        view->setOnTap([this] {
            m_chrome = !m_chrome;
            refreshChrome();
        });
        return view;
    }
    auto *page = new PhotoPage(m_deps.cache, m_deps.photos, *message, this);
    page->setObjectName(QStringLiteral("gp-") + key);
    // Pages are dropped when they are two or more away, so a rebuilt one takes its zoom from
    // m_zooms.
    page->setZoom(m_zooms.value(key));
    return page;
}

void MediaGalleryScreen::updatePageInputs(QWidget *page, const MessagePtr &message, bool active)
{
    // The cast is null for a photo page, which needs nothing here. A video learns whether it is
    // the current page, whether its controls show with the chrome, and how much room a caption
    // takes at the bottom.
    if (auto *view = qobject_cast<VideoView *>(page)) {
        VideoView::Inputs inputs;
        inputs.media = message->media;
        if (message->local) {
            inputs.path = message->local->path;
            inputs.overlayPath = message->local->overlayPath;
        }
        inputs.active = active;
        inputs.controls = m_chrome;
        inputs.bottomInset = message->text.isEmpty() ? 0 : 64;
        view->setInputs(inputs);
    }
}

// Keeps widgets for the current page and one neighbour on either side and drops the rest: at index
// 5 of 10 items the pages 4, 5 and 6 live. Call it after every change of m_index or m_items. A
// page that stays is reused by key, so a video goes on playing when older items are inserted
// before it.
void MediaGalleryScreen::syncPages()
{
    QSet<QString> wanted;
    for (int i = std::max(0, m_index - 1); i <= std::min(int(m_items.size()) - 1, m_index + 1); ++i) {
        const MessagePtr &message = m_items[i];
        const QString key = galleryKey(*message);
        wanted.insert(key);
        QWidget *page = m_pages.value(key);
        if (!page) {
            page = buildPage(message);
            m_pages.insert(key, page);
            page->show();
        }
        updatePageInputs(page, message, i == m_index);
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Released with its player; deleted once the event that got here is done with it.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_pages.erase(it);
    }
    placePages();
    // New pages are created on top of their siblings, so the chrome is raised above them again.
    m_top->raise();
    m_caption->raise();
    m_previous->raise();
    m_next->raise();
}

void MediaGalleryScreen::placePages()
{
    const double w = width();
    // A drag of 300 px either way counts as full. At 150 px the pages shrink to 94 % about the
    // gallery's centre, while paintEvent() lowers the black behind them by the same progress.
    const double progress = std::min(std::abs(m_drag) / 300.0, 1.0);
    const double scale = 1 - 0.12 * progress;
    const QPointF centre = QRectF(rect()).center();
    for (int i = std::max(0, m_index - 1); i <= std::min(int(m_items.size()) - 1, m_index + 1); ++i) {
        QWidget *page = m_pages.value(galleryKey(*m_items[i]));
        if (!page)
            continue;
        // The strip's geometry: at width 1000 and offset 1000, page 1 spans 6 to 994 and page 2
        // starts at 1006.
        QRectF at(i * w - m_offset + kInset, 0, w - 2 * kInset, height());
        at = QRectF(centre + (at.topLeft() - centre) * scale, at.size() * scale).translated(0, m_drag);
        page->setGeometry(at.toRect());
    }
    update();
}

void MediaGalleryScreen::setOnReply(std::function<void(MessagePtr)> reply)
{
    m_onReply = std::move(reply);
    // The actions bar holds an item made with the earlier callback, so it is given a new one.
    refreshChrome();
}

// Brings titles, actions, caption, arrows and video inputs in line with the current item. It
// starts no loads and builds no pages, so it can run on each store change and each step of a drag.
void MediaGalleryScreen::refreshChrome()
{
    if (m_items.isEmpty())
        return;
    const MessagePtr item = current();
    // During a drag to close the shade and the caption fade away, whatever m_chrome says; putting
    // m_drag back to 0 brings them back.
    const bool shown = m_chrome && m_drag == 0;
    fadeTo(m_top, shown);
    m_title->setText(title());
    m_subtitle->setText(subtitle());
    m_actions->setItem(ViewerItem::of(item, m_onReply));
    m_caption->setText(item->text);
    if (item->text.isEmpty())
        m_caption->hide();
    else
        fadeTo(m_caption, shown);
    m_previous->setVisible(m_chrome && m_index > 0);
    m_next->setVisible(m_chrome && m_index < m_items.size() - 1);
    for (int i = std::max(0, m_index - 1); i <= std::min(int(m_items.size()) - 1, m_index + 1); ++i)
        if (QWidget *page = m_pages.value(galleryKey(*m_items[i])))
            updatePageInputs(page, m_items[i], i == m_index);
    // The null event asks for layout alone: the new texts need new sizes, but m_offset must stay
    // where a drag or slide has it. A real resize does set it, to the start of the current page.
    resizeEvent(nullptr);
}

void MediaGalleryScreen::resizeEvent(QResizeEvent *event)
{
    if (event && event->oldSize().width() > 0 && m_slide->state() != QAbstractAnimation::Running)
        m_offset = double(m_index) * width();
    else if (event)
        m_offset = double(m_index) * width();
    m_top->setGeometry(0, 0, width(), 72);
    m_close->setGeometry(8, 12, 40, 40);
    const int actionsWidth = m_actions->sizeHint().width();
    m_actions->setGeometry(width() - actionsWidth, 8, actionsWidth, m_actions->sizeHint().height());
    // The text runs from 60 to 16 px short of the actions: at width 1000 with actions 200 wide it
    // gets 724 px and ends at 784.
    m_title->setGeometry(60, 12, std::max(0, width() - 76 - actionsWidth), 22);
    m_subtitle->setGeometry(60, 35, std::max(0, width() - 76 - actionsWidth), 18);
    // A long caption is cut at 30 % of the height, 240 px of 800, so that it can't cover the
    // photo.
    const int captionHeight = std::min(int(height() * 0.3),
                                       m_caption->heightForWidth(std::max(1, width() - 36)) + 28 + 18);
    m_caption->setContentsMargins(18, 28, 18, 18);
    m_caption->setGeometry(0, height() - captionHeight, width(), captionHeight);
    m_previous->move(12, height() / 2 - m_previous->height() / 2);
    m_next->move(width() - 12 - m_next->width(), height() / 2 - m_next->height() / 2);
    placePages();
}

void MediaGalleryScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double progress = std::min(std::abs(m_drag) / 300.0, 1.0);
    // Black fades from opaque to 15 % at a full drag, letting the chat show through. At 150 px it
    // stands at 57.5 %.
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * (1 - 0.85 * progress)))));
}

void MediaGalleryScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
        go(-1);
        return;
    case Qt::Key_Right:
        go(+1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Stores and applies a photo's zoom. At a scale of 1 or less the transform becomes the identity,
// which also drops any translation, so a photo zoomed out fully sits centred again.
void MediaGalleryScreen::setZoom(const QString &key, QTransform zoom)
{
    if (scaleOf(zoom) <= 1.0)
        zoom = QTransform();
    m_zooms.insert(key, zoom);
    if (auto *page = dynamic_cast<PhotoPage *>(m_pages.value(key)))
        page->setZoom(zoom);
    // The small margin over 1 keeps rounding in the matrix from counting as a zoom. m_zoomed
    // decides whether a drag pans or pages, so only the current page may change it.
    const bool zoomed = scaleOf(zoom) > 1.01;
    if (zoomed != m_zoomed && !m_items.isEmpty() && galleryKey(*current()) == key)
        m_zoomed = zoomed;
}

void MediaGalleryScreen::toggleZoom(const QPointF &at)
{
    const MessagePtr item = current();
    if (item->kind == QLatin1String("video"))
        return;
    const QString key = galleryKey(*item);
    m_tapAt = at;
    if (scaleOf(m_zooms.value(key)) > 1.01)
        setZoom(key, QTransform());
    else
        setZoom(key, QTransform(2.5, 0, 0, 2.5, -1.5 * at.x(), -1.5 * at.y()));
}

void MediaGalleryScreen::zoomBy(double factor, const QPointF &about)
{
    const MessagePtr item = current();
    if (item->kind == QLatin1String("video"))
        return;
    const QString key = galleryKey(*item);
    const QTransform now = m_zooms.value(key);
    const double scale = scaleOf(now);
    // The total scale is what gets limited, and the factor is then worked back from it. At scale
    // 1.25 a factor of 0.5 would give 0.625; it is held at 1, so the factor applied is 0.8.
    factor = std::clamp(scale * factor, 1.0, kMaxZoom) / scale;
    // The product applies the present zoom first and then a scaling that leaves the given point
    // where it is, so the photo grows from under the pointer.
    const QTransform about2(factor, 0, 0, factor, about.x() * (1 - factor), about.y() * (1 - factor));
    setZoom(key, now * about2);
}

// Records how many fingers are down. With one or none, a drag under way is left as it is.
void MediaGalleryScreen::setPointers(int pointers)
{
    m_pointers = std::max(0, pointers);
    if (m_pointers < 2)
        return;
    // A second finger stops a page swipe where it is (the page settles back) or a drag to close.
    if (m_dragKind == Drag::pages) {
        m_dragKind = Drag::none;
        if (width() > 0)
            animateTo(double(m_index) * width());
    } else if (m_dragKind == Drag::close) {
        m_dragKind = Drag::none;
        m_drag = 0;
        refreshChrome();
        placePages();
    }
}

// Opens a gesture whose kind is still undecided; mouseMoveEvent() settles it once the pointer has
// moved far enough. Stopping the slide lets a press take hold of moving pages, and m_pressOffset
// is where they were caught.
void MediaGalleryScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position();
    m_lastAt = m_pressAt;
    m_pressOffset = m_offset;
    m_dragKind = Drag::undecided;
    m_velocityX = m_velocityY = 0;
    m_lastTime = event->timestamp();
    m_slide->stop();
}

void MediaGalleryScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragKind == Drag::none)
        return;
    const QPointF at = event->position();
    const QPointF moved = at - m_pressAt;
    // Event times, not the wall clock: the speed of the gesture as the events tell it.
    const double seconds = std::max<qint64>(qint64(event->timestamp()) - qint64(m_lastTime), 1) / 1000.0;
    m_lastTime = event->timestamp();
    // Speed in pixels per second over the last step alone, so the release sees how the gesture
    // ended and not its average: 8 px in 16 ms is 500.
    m_velocityX = (at.x() - m_lastAt.x()) / seconds;
    m_velocityY = (at.y() - m_lastAt.y()) / seconds;
    const QPointF step = at - m_lastAt;
    m_lastAt = at;
    // The kind is decided once and kept until release. A zoomed photo pans first of all, then two
    // fingers rule out a swipe, and otherwise the stronger direction picks between paging and
    // closing. A movement shorter than the platform's drag distance remains a tap.
    if (m_dragKind == Drag::undecided) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        if (m_zoomed)
            m_dragKind = Drag::pan;
        else if (m_pointers >= 2)
            m_dragKind = Drag::none; // two fingers: a pinch, not a swipe
        else
            m_dragKind = std::abs(moved.x()) >= std::abs(moved.y()) ? Drag::pages : Drag::close;
        m_tapTimer.stop();
    }
    switch (m_dragKind) {
    case Drag::pages: {
        const double limit = double(m_items.size() - 1) * width();
        // The strip stops dead at the first and last page. At width 1000, pressed at offset 1000
        // and moved 600 to the left, it stands at 1600, which is nearest to page 2 and turns the
        // gallery there during the drag.
        m_offset = std::clamp(m_pressOffset - moved.x(), 0.0, std::max(0.0, limit));
        const int nearest = width() > 0 ? int(std::lround(m_offset / width())) : m_index;
        if (nearest != m_index)
            turned(std::clamp(nearest, 0, int(m_items.size()) - 1));
        placePages();
        break;
    }
    case Drag::close:
        m_drag = moved.y();
        refreshChrome();
        placePages();
        break;
    case Drag::pan: {
        const QString key = galleryKey(*current());
        // The translation is multiplied on after the zoom, so the photo follows the pointer pixel
        // for pixel at any scale.
        setZoom(key, m_zooms.value(key) * QTransform::fromTranslate(step.x(), step.y()));
        break;
    }
    default:
        break;
    }
}

void MediaGalleryScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Drag kind = m_dragKind;
    m_dragKind = Drag::none;
    if (kind == Drag::undecided) {
        // Only photos start the tap timer; a video page reports its own taps through setOnTap().
        if (current()->kind != QLatin1String("video"))
            m_tapTimer.start(QApplication::styleHints()->mouseDoubleClickInterval());
        return;
    }
    if (kind == Drag::close) {
        // More than 110 px, or a last step faster than 900 px per second, closes in either
        // direction. m_drag is then kept, so the photo leaves from where it was let go.
        if (std::abs(m_drag) > 110 || std::abs(m_velocityY) > 900) {
            close();
            return;
        }
        m_drag = 0;
        refreshChrome();
        placePages();
        return;
    }
    if (kind == Drag::pages && width() > 0) {
        int target = int(std::lround(m_offset / width()));
        const double moved = m_pressOffset - m_offset;
        // A quick flick turns one page even when it is short: at width 1000, pressed at 2000 and
        // released at 2100 moving left, the nearest page is still 2, so the target becomes 3. If
        // the drag has already crossed to another page, the flick adds nothing.
        if (std::abs(m_velocityX) > 400 && target == std::lround(m_pressOffset / width()))
            target += m_velocityX < 0 ? 1 : -1;
        (void)moved;
        target = std::clamp(target, 0, int(m_items.size()) - 1);
        animateTo(double(target) * width());
    }
}

void MediaGalleryScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first click has started the tap timer, which must stop or the chrome would toggle after
    // the zoom. With the drag kind cleared, the release that follows a double click does nothing.
    m_tapTimer.stop();
    m_dragKind = Drag::none;
    // The point is mapped into the page, because zooms are applied in page coordinates.
    if (QWidget *page = pageAt(m_index))
        toggleZoom(page->mapFrom(this, event->position().toPoint()));
}

void MediaGalleryScreen::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 units. One notch up zooms by 1.25 and two by 1.5625; one down
    // gives 0.8, which undoes one up.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    if (QWidget *page = pageAt(m_index))
        zoomBy(std::pow(1.25, steps), page->mapFrom(this, event->position().toPoint()));
    event->accept();
}

bool MediaGalleryScreen::event(QEvent *event)
{
    // Fingers down on the pages: with two or more, a swipe neither pages nor closes (a pinch).
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        int down = 0;
        if (event->type() != QEvent::TouchCancel)
            for (const QEventPoint &point : touch->points())
                down += point.state() == QEventPoint::Released ? 0 : 1;
        // The count before this event is kept because, when one of two fingers lifts, the finger
        // left behind must not be taken for a new swipe.
        const int before = m_pointers;
        setPointers(down);
        // One finger drives the same paging, closing and panning as the mouse; a gesture that
        // ever had two fingers does nothing more until all are lifted.
        if (!touch->points().isEmpty()) {
            const QEventPoint &first = touch->points().first();
            const QPointF at = first.position();
            const auto deliver = [&](QEvent::Type type, Qt::MouseButtons buttons) {
                QMouseEvent mapped(type, at, first.globalPosition(), Qt::LeftButton, buttons, Qt::NoModifier);
                // The speeds are worked out from event times, so the made-up mouse event must
                // carry the touch's own.
                mapped.setTimestamp(touch->timestamp());
                if (type == QEvent::MouseButtonPress)
                    mousePressEvent(&mapped);
                else if (type == QEvent::MouseMove)
                    mouseMoveEvent(&mapped);
                else if (type == QEvent::MouseButtonDblClick)
                    mouseDoubleClickEvent(&mapped);
                else
                    mouseReleaseEvent(&mapped);
            };
            if (event->type() == QEvent::TouchBegin && down == 1) {
                m_touchOnly = true;
                deliver(QEvent::MouseButtonPress, Qt::LeftButton);
            } else if (down >= 2 || before >= 2) {
                m_touchOnly = false;
            } else if (m_touchOnly && event->type() == QEvent::TouchUpdate) {
                deliver(QEvent::MouseMove, Qt::LeftButton);
            } else if (m_touchOnly && (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)) {
                m_touchOnly = false;
                // A second tap soon after the first is a double tap (it zooms), as a double click.
                const bool tap = m_dragKind == Drag::undecided;
                // Read before the release is delivered, since mouseReleaseEvent() resets the drag
                // kind and a tap could no longer be told from a drag.
                const bool second = tap && m_touchTap.isValid()
                                    && m_touchTap.elapsed() < QApplication::styleHints()->mouseDoubleClickInterval();
                deliver(QEvent::MouseButtonRelease, Qt::NoButton);
                if (second) {
                    // Clearing the clock makes a third quick tap count as a first one, so it
                    // doesn't zoom again.
                    m_touchTap.invalidate();
                    deliver(QEvent::MouseButtonDblClick, Qt::LeftButton);
                } else if (tap) {
                    m_touchTap.start();
                }
            }
        }
        // Accepting the touch keeps the rest of the sequence coming here and stops Qt from making
        // mouse events of its own from it, which would run the handlers twice.
        event->accept();
        return true;
    }
    default:
        break;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            if (QWidget *page = pageAt(m_index))
                zoomBy(1 + gesture->value(), page->mapFrom(this, gesture->position().toPoint()));
            return true;
        }
    }
    return QWidget::event(event);
}

// A video page keeps its own clicks and controls; its drags page or close the gallery, and a
// release that ended a drag never reaches it as a click.
bool MediaGalleryScreen::eventFilter(QObject *watched, QEvent *event)
{
    auto *page = qobject_cast<QWidget *>(watched);
    // Pages already dropped but not yet deleted are no longer in m_pages, and their events pass
    // through untouched.
    if (!page || !m_pages.values().contains(page))
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // The handlers compare positions across events in gallery coordinates. The page itself moves
    // with the drag, so its own coordinates would shift under the pointer.
    const QPointF at = mapFrom(page, mouse->position().toPoint());
    QMouseEvent mapped(type, at, mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
    mapped.setTimestamp(mouse->timestamp());
    if (type == QEvent::MouseButtonPress) {
        mousePressEvent(&mapped);
        // The press goes to both, as it may yet become a click on the video's controls or a drag.
        return false;
    }
    // Noted before the release is handled, which clears the kind. Once a drag is under way the
    // page is sent no more moves.
    const bool dragging = m_dragKind != Drag::none && m_dragKind != Drag::undecided;
    if (type == QEvent::MouseMove) {
        mouseMoveEvent(&mapped);
        return m_dragKind != Drag::none && m_dragKind != Drag::undecided;
    }
    if (dragging) {
        mouseReleaseEvent(&mapped);
        return true;
    }
    // A plain click belongs to the video, so the gallery forgets the press and starts no tap
    // timer.
    m_dragKind = Drag::none;
    return false;
}

namespace {

// Tells the gallery as its route begins to leave, however it was popped, and before the
// navigator takes the picture it fades out: the start photo's flight back starts then. A route
// dropped at once, without an animation, flies nothing.
class FlightBackWatch : public QObject, public ui::NavigatorObserver {
public:
    FlightBackWatch(ui::Navigator *navigator, MediaGalleryScreen *screen)
        : QObject(screen), m_navigator(navigator), m_screen(screen)
    {
        navigator->addObserver(this);
    }
    // The watch is a child of the screen and goes with it. The navigator may have gone first,
    // which the guarded pointer shows.
    ~FlightBackWatch() override
    {
        if (m_navigator)
            m_navigator->removeObserver(this);
    }
    void didPop(ui::Navigator &, ui::Route *route, ui::Route *) override
    {
        if (route && route->page() == m_screen && route->isAnimating())
            m_screen->leave();
    }

private:
    QPointer<ui::Navigator> m_navigator;
    MediaGalleryScreen *m_screen;
};

} // namespace

// Gathers what the gallery needs to fly a photo out of its tile and back: the tile's rectangle and
// picture now, and two functions to ask for the rectangle again and to hide the tile. Both may run
// long after the list has gone, so they hold a guarded pointer to it and their own copies of the
// key and the tag.
GalleryStart galleryStartIn(chat::MessageListView &list, const ChatMessage &message)
{
    const QPointer<chat::MessageListView> view(&list);
    const QString key = chat::messageKey(message);
    // The tile's rectangle in the list's viewport, while any of it is in view: the photo's own
    // tile, or its cell in an album's block (whose row stands for all of the album).
    const auto inView = [view, key]() -> QRect {
        if (!view || !view->isVisible())
            return {};
        const QRect area = view->viewport()->rect();
        const chat::MessageListModel &rows = view->rows();
        for (int row = std::max(0, view->rowAt(area.topLeft())); row < rows.rowCount(); ++row) {
            if (view->visualRect(row).isEmpty())
                break; // below the view
            const chat::MessageRow &shown = rows.row(row);
            QRect tile;
            if (shown.album.isEmpty()) {
                if (shown.message && chat::messageKey(*shown.message) == key)
                    tile = view->mediaRect(row);
            } else {
                for (qsizetype i = 0; i < shown.album.size(); ++i) {
                    if (chat::messageKey(*shown.album[i]) != key)
                        continue;
                    const QRect block = view->mediaRect(row);
                    // An album is one row, so the photo's cell is found by laying out the album
                    // again from its members' aspect ratios at the block's width.
                    std::vector<double> aspects;
                    for (const MessagePtr &m : shown.album)
                        aspects.push_back(chat::albumAspect(*m));
                    const std::vector<QRectF> cells = chat::albumCells(aspects, block.width());
                    if (!block.isEmpty() && std::size_t(i) < cells.size())
                        tile = cells[std::size_t(i)].translated(block.topLeft()).toAlignedRect();
                }
            }
            if (!tile.isEmpty())
                return area.intersects(tile) ? tile : QRect();
        }
        return {};
    };
    GalleryStart start;
    // The flying picture's shared tag, which the list hides while a flight covers its tile.
    const QString tag = QStringLiteral("media-") + message.clientMsgId;
    start.hideTile = [view, tag](bool hidden) {
        if (!view)
            return;
        if (hidden)
            view->setHiddenMedia(tag);
        else if (view->hiddenMedia() == tag)
            view->setHiddenMedia({});
    };
    start.tileNow = [view, inView]() -> QRect {
        // Given in window coordinates, as the flight crosses the window and not just the list.
        const QRect tile = inView();
        return tile.isEmpty() ? tile : QRect(view->viewport()->mapTo(view->window(), tile.topLeft()), tile.size());
    };
    if (const QRect tile = inView(); !tile.isEmpty()) {
        start.windowRect = QRect(list.viewport()->mapTo(list.window(), tile.topLeft()), tile.size());
        start.picture = list.grabUnpressed(tile);
    }
    return start;
}

// Opens the gallery over the root navigator and waits on the pushed route's result. Without a
// navigator nothing happens. The flights are set up only for a server photo with a start; videos
// and photos known only as local files just fade in and out.
QCoro::Task<> openGallery(QWidget *context, Services &services, MessagePtr message, std::optional<GalleryStart> start,
                          std::function<void(MessagePtr)> onReply)
{
    ui::Navigator *root = ui::Navigator::rootOf(context);
    if (!root)
        co_return;
    // The kind and the aspect ratio are read here because the message is moved into the screen
    // below.
    const bool photo = message && message->media && message->media->kind == QLatin1String("photo");
    const double aspect = message ? aspectOf(*message) : 1.0;
    MediaGalleryScreen::Deps deps{services.store(), services.api(), services.media(), services.photos(),
                                  makeQtVideoPlayer};
    auto *screen = new MediaGalleryScreen(std::move(deps), std::move(message));
    if (onReply)
        screen->setOnReply(std::move(onReply));
    ui::PopupOptions options;
    options.name = QStringLiteral("gallery");
    // The gallery paints its own black, which thins out during a drag to close; a barrier behind
    // it would keep the chat dark.
    options.barrierOpacity = 0;
    options.barrierDismissible = false;
    // Escape is left to the gallery's own key handler, so it goes through close(), which stops the
    // tap timer and ignores repeats.
    options.popOnEscape = false;
    options.motion = ui::PopupMotion::Fade;
    options.duration = 220ms;
    options.reverseDuration = 180ms;
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult result = root->pushPopup(screen, options);
    screen->setFocus();
    if (start && photo) {
        if (!start->picture.isNull() && !start->windowRect.isEmpty()) {
            QWidget *window = root->window();
            // The photo's page leaves 6 px on either side.
            const QRectF area = QRectF(root->mapTo(window, QPoint(0, 0)), root->size()).adjusted(kInset, 0, -kInset, 0);
            auto *flight = new PhotoFlight(start->picture, QRectF(start->windowRect), fittedPhotoBox(area, aspect), window);
            flight->setCovering(start->hideTile); // the tile shows again once the photo has landed
            screen->setFlightIn(flight, result.route());
        }
        if (start->tileNow)
            screen->setTileNow(std::move(start->tileNow));
        // Moved only after the flight has taken its copy; the screen keeps this one for the flight
        // back.
        screen->setHideTile(std::move(start->hideTile));
        // Made even when no photo flew in, since the tile may be in view by the time the gallery
        // closes.
        new FlightBackWatch(root, screen);
    }
    co_await result;
}

} // namespace quillmar
