#pragma once
// A location message on a full map: the map (every gesture on) with the point's pin or live dot
// and, for a live location with an accuracy, its circle; a panel with who shared it, the status
// line, "Open in Maps" and, for the user's own running share, "Stop sharing". It finds the message
// afresh whenever the store or the live locations change and every 20 s, so a live location is
// followed (keeping the user's zoom) and an ended one says so. A message that went, or carries no
// location it can read, leaves "This location is no longer here".

#include "models/ChatMessage.h"
#include "widgets/MapBase.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar {

class ChatRoom;
class ChatStore;
class LiveLocation;
class MapView;
class PhotoLoader;

namespace ui {
class AppBar;
class Button;
class Icon;
class Text;
} // namespace ui

class LocationViewScreen : public QWidget {
    Q_OBJECT
public:
    // `live` may be null (no stop is then offered).
    LocationViewScreen(ChatStore &store, LiveLocation *live, PhotoLoader &photos, qint64 chatId, qint64 seq,
                       QWidget *parent = nullptr);

    static constexpr auto kRefresh = std::chrono::seconds(20);

    MapView *map() const { return m_map; }
    QString title() const;
    // Reads the message again and shows what it says now.
    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    void stop();

    MessagePtr message() const;

    ChatStore &m_store;
    std::shared_ptr<ChatRoom> m_room; // holds the chat's messages while the screen lives
    QPointer<LiveLocation> m_live;
    PhotoLoader &m_photos;
    const qint64 m_chatId;
    const qint64 m_seq;
    std::optional<geo::LatLng> m_shownCentre;
    bool m_mapReady = false;
    QTimer *m_refresh = nullptr;

    ui::AppBar *m_bar = nullptr;
    MapView *m_map = nullptr;
    QWidget *m_panel = nullptr;
    ui::Icon *m_icon = nullptr;
    ui::Text *m_who = nullptr;
    ui::Text *m_line = nullptr;
    ui::Text *m_notice = nullptr;
    ui::Button *m_open = nullptr;
    ui::Button *m_stop = nullptr;
    ui::Text *m_gone = nullptr;
};

} // namespace quillmar
