#pragma once
// The full-window viewer of a chat's photos and videos. It opens on one message, takes its
// neighbours from the messages the store holds and then pages of the service's shared media
// (40 at a time, as the current item comes within five of either end), zooms photos (double
// click about the pointer, the wheel, a touchpad pinch), plays videos through VideoView, shows the
// caption, and closes by Escape, the close button or a vertical drag. Only the current page and
// its two neighbours exist: farther pages are released with their players, their zooms kept by
// gallery key.

#include "media/VideoPlayer.h"
#include "models/ChatMessage.h"
#include "screens/media/PhotoFlight.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QPixmap>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace quillmar {

class ApiClient;
class ChatStore;
class MediaCache;
class PhotoLoader;
class Services;
class ViewerActionsBar;

namespace chat {
class MessageListView;
}

namespace ui {
class IconButton;
class Route;
}

class MediaGalleryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 40;
    static constexpr double kMaxZoom = 6;

    struct Deps {
        ChatStore &store;
        ApiClient &api;
        MediaCache &cache;
        PhotoLoader &photos;
        VideoPlayerFactory players;
    };
    MediaGalleryScreen(Deps deps, MessagePtr start, QWidget *parent = nullptr);
    ~MediaGalleryScreen() override;

    // Whether a message belongs in the gallery, and its key there ("s" + seq, else "c" + id).
    static bool galleryItem(const ChatMessage &message);
    static QString galleryKey(const ChatMessage &message);

    // Starts the loads of both directions and the count (once the screen is shown).
    void startLoading();
    void go(int step);
    void close();

    const QList<MessagePtr> &items() const { return m_items; }
    int index() const { return m_index; }
    bool chrome() const { return m_chrome; }
    bool zoomed() const { return m_zoomed; }
    // Fingers down on the pages now; with two or more no swipe pages or closes.
    int pointers() const { return m_pointers; }
    void setPointers(int pointers);
    bool olderDone() const { return m_olderDone; }
    bool newerDone() const { return m_newerDone; }
    bool closing() const { return m_closing; }
    std::optional<qint64> mediaCount() const { return m_mediaCount; }
    // "N of M" when it is known and shown, else empty.
    QString positionLabel() const;
    QString title() const;
    QString subtitle() const;
    // The zoom of an item (identity until zoomed); the pages alive now, by gallery key.
    QTransform zoomOf(const QString &key) const { return m_zooms.value(key); }
    QStringList livePages() const;
    QWidget *pageAt(int index) const;
    double dragOffset() const { return m_drag; }
    double pageOffset() const { return m_offset; }
    // What "Reply" does with the message shown; without it the viewer offers no reply.
    void setOnReply(std::function<void(MessagePtr)> reply);
    ViewerActionsBar *actions() const { return m_actions; }
    // Called once it closes.
    void setOnClosed(std::function<void()> closed) { m_onClosed = std::move(closed); }
    // Where the start photo's tile is now, in the window's coordinates; empty while it is out of
    // view. Without it the gallery only fades out.
    void setTileNow(std::function<QRect()> tileNow) { m_tileNow = std::move(tileNow); }
    // What hides the tile's picture while the photo flies back into it.
    void setHideTile(std::function<void(bool)> hide) { m_hideTile = std::move(hide); }
    // The photo's flight in over the gallery's entrance (`route`): the start photo's page is
    // hidden until the photo has landed and the gallery is in, when the page takes over from the
    // flight. A close meanwhile turns the flight back from where it is.
    void setFlightIn(PhotoFlight *flight, ui::Route *route);
    // As the gallery begins to leave: when the start photo is the current item and its tile is in
    // view, the photo flies from its box (as shown now: dragged, zoomed; or from where the flight
    // in has got to) into the tile, hidden in the gallery meanwhile; otherwise nothing (the
    // gallery fades out alone). Once at most.
    PhotoFlight *flyBack();
    // As the gallery's route begins to leave: the flight back, or else a photo still flying in
    // gives way at once to the gallery's own, which fades out with the gallery.
    void leave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class Drag { none, undecided, pages, close, pan };
    QCoro::Task<> more(bool older);
    QCoro::Task<> count();
    void turned(int index);
    void toggleZoom(const QPointF &at);
    void zoomBy(double factor, const QPointF &about);
    void setZoom(const QString &key, QTransform zoom);
    void syncPages();
    void placePages();
    void refreshChrome();
    void animateTo(double offset);
    MessagePtr current() const;
    QWidget *buildPage(const MessagePtr &message);
    void updatePageInputs(QWidget *page, const MessagePtr &message, bool active);
    void landFlightIn();

    Deps m_deps;
    MessagePtr m_start;
    QList<MessagePtr> m_items;
    int m_index = 0;
    bool m_chrome = true;
    std::optional<qint64> m_mediaCount;
    bool m_olderDone = false;
    bool m_newerDone = false;
    bool m_loadingOlder = false;
    bool m_loadingNewer = false;
    bool m_loadStarted = false;
    QHash<QString, QTransform> m_zooms;
    bool m_zoomed = false;
    int m_pointers = 0;
    bool m_touchOnly = false; // one finger, never two, since the touch began
    QElapsedTimer m_touchTap; // since the last one-finger tap
    double m_drag = 0;
    bool m_closing = false;
    QPointF m_tapAt;
    double m_offset = 0; // horizontal scroll, in px: index × width when at rest
    QHash<QString, QWidget *> m_pages; // gallery key → page
    Drag m_dragKind = Drag::none;
    QPointF m_pressAt;
    QPointF m_lastAt;
    double m_pressOffset = 0;
    quint64 m_lastTime = 0; // of the last press or move, in ms
    double m_velocityY = 0;
    double m_velocityX = 0;
    QTimer m_tapTimer;
    QVariantAnimation *m_slide = nullptr;
    QWidget *m_top = nullptr;
    ui::IconButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_caption = nullptr;
    ui::IconButton *m_previous = nullptr;
    ui::IconButton *m_next = nullptr;
    ViewerActionsBar *m_actions = nullptr;
    std::function<void(MessagePtr)> m_onReply;
    std::function<void()> m_onClosed;
    std::function<QRect()> m_tileNow;
    std::function<void(bool)> m_hideTile;
    QPointer<PhotoFlight> m_flightIn;
    QPointer<ui::Route> m_entrance;
    bool m_flownBack = false;
};

// Where the gallery was opened from: the tile's rectangle in its window and its picture (both
// empty when the tile was out of view), and where the tile is at any later time.
struct GalleryStart {
    QRect windowRect;
    QPixmap picture;
    std::function<QRect()> tileNow;
    // Hides the tile's picture in the list while a flight covers it (true), shows it again (false).
    std::function<void(bool)> hideTile;
};

// The start of a gallery opened from the tile of `message` in `list`.
GalleryStart galleryStartIn(chat::MessageListView &list, const ChatMessage &message);

// Pushes the gallery for `message` over the whole window (the root navigator of `context`) and
// completes when it closes; a photo opened from its tile flies from there into place, and back
// into the tile when the gallery closes on it while the tile is in view. With `onReply` the
// viewer offers "Reply", which closes it and hands over the message shown.
QCoro::Task<> openGallery(QWidget *context, Services &services, MessagePtr message,
                          std::optional<GalleryStart> start = std::nullopt,
                          std::function<void(MessagePtr)> onReply = {});

} // namespace quillmar
