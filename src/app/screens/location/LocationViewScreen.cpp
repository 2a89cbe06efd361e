/*
 * Shows one location message on a map and keeps it current. rebuild() is the centre: the store,
 * the live locations, the timer, the map's first frame and showing the screen all lead to it, and
 * it reads the message anew and sets every widget from it. No copy of the location is kept apart
 * from the last centre shown, which tells whether the map has to follow. layOut() then divides the
 * window between bar, map and panel.
 */
#include "screens/location/LocationViewScreen.h"

#include "platform/UrlLauncher.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "state/LiveLocation.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/LocationLine.h"
#include "widgets/MapView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kGone = QStringLiteral("This location is no longer here");
const QString kStopFailed = QStringLiteral("Couldn't stop sharing. Try again.");

// The C locale keeps the decimal point a dot whatever the user's language, since a comma would be
// taken for the separator between the two coordinates. The shortest form still reads back as the
// same double: 52.5 gives "52.5".
QString shortest(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

LocationViewScreen::LocationViewScreen(ChatStore &store, LiveLocation *live, PhotoLoader &photos, qint64 chatId,
                                       qint64 seq, QWidget *parent)
    : QWidget(parent), m_store(store), m_room(store.room(chatId)), m_live(live), m_photos(photos), m_chatId(chatId), m_seq(seq)
{
    setObjectName(QStringLiteral("location-view"));
    ui::followTheme(this);
    m_bar = new ui::AppBar(QStringLiteral("Location"), this);
    m_bar->setBackLeaving(this);

    const MessagePtr message = this->message();
    const std::optional<LocationData> place = readLocation(message);
    // Without a readable location the map is built at a default point, which is not seen because
    // rebuild() hides the map in that case.
    const geo::LatLng point = place ? geo::LatLng{place->latitude, place->longitude} : geo::LatLng{};
    m_map = new MapView(photos, MapCamera{point, 16, 0}, this);
    m_map->setObjectName(QStringLiteral("location-map"));
    // Until this signal rebuild() does not move the map; calling it here records the first centre
    // to compare later points with.
    connect(m_map, &MapView::firstFrameDrawn, this, [this] {
        m_mapReady = true;
        rebuild();
    });

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("location-panel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_icon = new ui::Icon(QStringLiteral("place"), 24, m_panel);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_who = new ui::Text(QString(), ui::Text::Role::titleMedium, m_panel);
    m_who->setWeight(700);
    m_who->setColorRole(&theme::ColorScheme::onSurface);
    m_who->setObjectName(QStringLiteral("location-who"));
    m_line = new ui::Text(QString(), ui::Text::Role::bodySmall, m_panel);
    m_line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_line->setObjectName(QStringLiteral("location-line"));
    m_line->setMaxLines(0);
    texts->addWidget(m_who);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    column->addLayout(row);
    column->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_open = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Open in Maps"), m_panel);
    m_open->setIcon(QStringLiteral("map"));
    m_open->setFixedHeight(48);
    m_stop = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("Stop sharing"), m_panel);
    m_stop->setIcon(QStringLiteral("stop"));
    m_stop->setForegroundRole(&theme::ColorScheme::error);
    m_stop->setFixedHeight(48);
    buttons->addWidget(m_open, 1);
    buttons->addWidget(m_stop, 1);
    column->addLayout(buttons);
    m_notice = new ui::Text(QString(), ui::Text::Role::bodySmall, m_panel);
    m_notice->setColorRole(&theme::ColorScheme::error);
    m_notice->setObjectName(QStringLiteral("location-stop-notice"));
    // The text is set once; rebuild() only shows or hides it.
    m_notice->setText(kStopFailed);
    column->addWidget(m_notice);

    m_gone = new ui::Text(QString(), ui::Text::Role::bodyLarge, this);
    m_gone->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_gone->setObjectName(QStringLiteral("location-gone"));
    m_gone->setAlignment(Qt::AlignCenter);
    m_gone->setText(kGone);

    // The message is read again at the click, so a live location opens at its latest point and one
    // that has gone opens nothing.
    connect(m_open, &ui::Control::clicked, this, [this] {
        const std::optional<LocationData> place = readLocation(this->message());
        if (!place)
            return;
        const QString lat = shortest(place->latitude), lng = shortest(place->longitude);
        // The coordinates appear twice, as the point and as the query: 52.5 and 13.4 give
        // "geo:52.5,13.4?q=52.5,13.4".
        const QUrl uri(QStringLiteral("geo:%1,%2?q=%1,%2").arg(lat, lng));
        // No program taking it shows nothing.
        startDetached(urlLauncher().open(uri), QStringLiteral("LocationViewScreen.open"));
    });
    connect(m_stop, &ui::Control::clicked, this, &LocationViewScreen::stop);
    connect(&m_store, &ChatStore::changed, this, &LocationViewScreen::rebuild);
    if (m_live)
        connect(m_live, &LiveLocation::changed, this, &LocationViewScreen::rebuild);
    m_refresh = new QTimer(this);
    m_refresh->setObjectName(QStringLiteral("location-refresh"));
    m_refresh->setInterval(kRefresh);
    connect(m_refresh, &QTimer::timeout, this, &LocationViewScreen::rebuild);
    // This must stay last, as rebuild() touches every widget created above.
    rebuild();
}

// Looks the message up by its sequence number on each call; the result is null when there is no
// room or no such message, and callers must allow for that.
MessagePtr LocationViewScreen::message() const
{
    return m_room ? m_room->findBySeq(m_seq) : nullptr;
}

QString LocationViewScreen::title() const
{
    return m_bar->title();
}

// Brings every widget in line with the message as it is now. Without a readable location only the
// bar and the "gone" text remain, and the early return keeps the code below from using an absent
// place or message.
void LocationViewScreen::rebuild()
{
    const MessagePtr message = this->message();
    const std::optional<LocationData> place = readLocation(message);
    m_map->setVisible(bool(place));
    m_panel->setVisible(bool(place));
    m_gone->setVisible(!place);
    if (!place) {
        m_bar->setTitle(QStringLiteral("Location"));
        layOut();
        return;
    }
    const bool live = bool(place->liveUntil);
    const bool liveNow = place->liveNow();
    // While the user's own id is unknown the message counts as somebody else's, so no stop is
    // offered.
    const bool mine = m_store.myId() && *m_store.myId() == message->senderId;
    const QString who = mine ? QStringLiteral("You") : labels::nameOf(m_store.labelReads(), message->senderId, false);
    // The ending is joined to the name: "You" + "r" gives "Your live location", while any other
    // name takes "'s". The test is on `live`, not `liveNow`, so an ended share keeps this title.
    m_bar->setTitle(!live ? QStringLiteral("Location")
                          : who + (mine ? QStringLiteral("r") : QStringLiteral("'s")) + QStringLiteral(" live location"));

    const geo::LatLng point{place->latitude, place->longitude};
    // A live location is followed once the map is up, keeping the zoom the user chose.
    if (m_mapReady && m_shownCentre && !(*m_shownCentre == point))
        QTimer::singleShot(0, m_map, [map = QPointer<MapView>(m_map), point] {
            // The move runs from the event loop after this rebuild has returned, by which time the
            // map may have been destroyed.
            if (map)
                map->moveTo(point);
        });
    // The first rebuild with the map ready only records the point; later ones move the map when
    // the point differs from it. An unchanged point leaves alone a map the user has dragged away.
    if (m_mapReady)
        m_shownCentre = point;
    MapLayers layers;
    // A plain location gets no circle even if it carries an accuracy.
    if (live && place->accuracy)
        layers.circle = MapCircle{point, accuracyRadius(*place->accuracy)};
    layers.markers.append(MapMarker{point, live, 46});
    m_map->setLayers(layers);

    m_icon->setName(liveNow ? QStringLiteral("sensors") : QStringLiteral("place"));
    m_icon->setColor(liveNow ? std::optional<QColor>(mapcolours::live) : std::nullopt);
    m_who->setText(who);
    m_line->setText(locationLine(*place));

    // Stopping is offered only when the share is the user's own, still running, and known to
    // m_live as stoppable on this device's side.
    const std::optional<LiveShare> share =
        mine && liveNow && m_live ? m_live->stoppable(m_chatId, m_seq) : std::optional<LiveShare>();
    m_stop->setVisible(bool(share));
    // A non-empty `share` already implies that m_live is set, so the call after && has an object
    // to work on.
    const bool refused = share && m_live->stopRefused(m_chatId, m_seq);
    m_notice->setVisible(refused);
    layOut();
}

// Asks for the share again instead of keeping the one from the last rebuild, which may have ended
// since.
void LocationViewScreen::stop()
{
    if (!m_live)
        return;
    if (const std::optional<LiveShare> share = m_live->stoppable(m_chatId, m_seq))
        startDetached(m_live->stop(*share), QStringLiteral("LocationViewScreen.stop"));
}

// The panel takes its hinted height at the bottom, or none when hidden, and the map gets what lies
// between. The max with 0 keeps the height from going negative in a window shorter than bar and
// panel together.
void LocationViewScreen::layOut()
{
    const int barHeight = ui::AppBar::barHeight;
    m_bar->setGeometry(0, 0, width(), barHeight);
    const int panelHeight = m_panel->isVisible() ? m_panel->sizeHint().height() : 0;
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
    m_map->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight - panelHeight));
    m_gone->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
    update();
}

void LocationViewScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_refresh->start();
    // A child of a hidden widget reports itself as not visible, so the layout made in the
    // constructor gave the panel no height. Now that the screen is shown, this pass measures it
    // properly and also catches up on the time the timer stood still.
    rebuild();
}

void LocationViewScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The periodic refresh rests while the screen is hidden; changes from the store and the live
    // locations still arrive.
    m_refresh->stop();
}

void LocationViewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void LocationViewScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.fillRect(rect(), scheme.surface);
    if (m_panel->isVisible()) {
        const QRectF panel(m_panel->geometry());
        // The shadow goes first and the panel's surface over it, leaving only the part outside the
        // panel to be seen.
        ui::paintSoftShadow(painter, panel, 0, 8, 0.18);
        painter.fillRect(panel, scheme.surface);
    }
}

} // namespace quillmar
