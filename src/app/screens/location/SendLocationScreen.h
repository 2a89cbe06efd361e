#pragma once
// Sending a location to a chat: the device's position (found on opening and by "Where I am"), any
// place moved under the fixed centre pin, or a live location for 15 minutes, 1 hour or 8 hours.
// Closes with true once a location was sent. A lookup that fails says why in an amber box, with
// "Settings" when a settings page of this desktop can fix it; the map still sends its centre.

#include "platform/Positions.h"
#include "widgets/MapBase.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class ChatStore;
class LiveLocation;
class LocationProblem;
class MapView;
class PhotoLoader;

namespace ui {
class AppBar;
class Button;
class IconButton;
class Progress;
class Text;
} // namespace ui

class SendLocationScreen : public QWidget {
    Q_OBJECT
public:
    // `live` may be null (a live location is then sent but not kept moving).
    SendLocationScreen(ChatStore &store, LiveLocation *live, PhotoLoader &photos, qint64 chatId,
                       PositionSource &source = positions(), QWidget *parent = nullptr);
    ~SendLocationScreen() override;

    static constexpr int kWidth = 620;
    // Within this many whole metres of the device, the map's centre counts as "here".
    static constexpr double kOnMeMetres = 30;

    MapView *map() const { return m_map; }
    geo::LatLng picked() const { return m_picked; }
    // The map's centre is the device's position (rounded to whole metres, under 30 m away).
    bool onMe() const;
    // The period sheet's choice is given in seconds; tests answer it themselves.
    using PeriodAsk = std::function<QCoro::Task<std::optional<qint64>>(QWidget *)>;
    void setPeriodAsk(PeriodAsk ask) { m_askPeriod = std::move(ask); }

    QCoro::Task<> find();
    QCoro::Task<> send(std::optional<qint64> livePeriod = std::nullopt);
    QCoro::Task<> shareLive();

Q_SIGNALS:
    // A location was sent (the page closes with true).
    void sent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void layOut();
    void close(bool sent);

    ChatStore &m_store;
    QPointer<LiveLocation> m_live;
    PositionSource &m_source;
    const qint64 m_chatId;
    std::optional<GeoPosition> m_position;
    geo::LatLng m_picked{20.5937, 78.9629};
    std::optional<QString> m_problem;
    std::optional<LocationSettings> m_problemSettings;
    bool m_finding = true;
    bool m_sending = false;
    bool m_mapReady = false;
    PeriodAsk m_askPeriod;

    ui::AppBar *m_bar = nullptr;
    MapView *m_map = nullptr;
    QWidget *m_centrePin = nullptr;
    ui::IconButton *m_whereAmI = nullptr;
    ui::Progress *m_ring = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_problemBox = nullptr;
    ui::Text *m_problemText = nullptr;
    ui::Button *m_settings = nullptr;
    ui::Button *m_main = nullptr;
    ui::Text *m_accuracy = nullptr;
    ui::Button *m_liveButton = nullptr;
};

// The period sheet: "15 minutes", "1 hour", "8 hours" as 900, 3600, 28800 seconds; none when
// dismissed.
QCoro::Task<std::optional<qint64>> askLivePeriod(QWidget *over);

} // namespace quillmar
