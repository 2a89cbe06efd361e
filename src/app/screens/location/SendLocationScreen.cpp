/*
 * Lets the user send a place picked on the map, their own position, or a live share for a chosen
 * period. find() fills m_position and m_picked, dragging the map changes m_picked alone, and
 * onMe() compares the two to decide what the main button sends. Each change of state ends in
 * refresh(), which sets all widgets from the fields and lays them out. The lookups and sends are
 * coroutines that may outlast the screen, so each guards itself with a QPointer before touching
 * members again. A successful send emits sent() and pops the route.
 */
#include "screens/location/SendLocationScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "state/LiveLocation.h"
#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Geodesy.h"
#include "widgets/MapView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar {

namespace {

const QString kLookupFailed = QStringLiteral("Couldn't find where you are. You can still pick a place on the map.");

// The place pin fixed over the map's centre, its tip on the centre; takes no pointer events.
class CentrePin : public QWidget {
public:
    explicit CentrePin(QWidget *parent) : QWidget(parent)
    {
        // The pin covers the middle of the map, so without this a drag begun on it would not reach
        // the map.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The box is 88 high and the pin 44, so with the tip at the box's centre the whole pin
        // fits into the upper half.
        paintPlacePin(painter, QRectF(rect()).center(), false, 44);
    }
};

// The amber box of a lookup's problem.
class ProblemBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor amber(0xF5, 0x9E, 0x0B);
        amber.setAlphaF(0.13);
        painter.fillPath(ui::roundedRect(QRectF(rect()), 12), amber);
    }
};

} // namespace

// Asks how long to share and answers in seconds: "1 hour" gives 3600. Without a navigator, or when
// the sheet is dismissed, the answer is nullopt.
QCoro::Task<std::optional<qint64>> askLivePeriod(QWidget *over)
{
    ui::Navigator *navigator = over ? ui::Navigator::rootOf(over) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("live-period-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(0);
    auto *title = new ui::Text(QStringLiteral("Share live location for"), ui::Text::Role::titleMedium, content);
    title->setWeight(700);
    column->addWidget(title);
    column->addSpacing(6);
    auto *explain = new ui::Text(QStringLiteral("People in this chat see where you are as you move. It is updated while "
                                                "Quillmar is open, and you can stop it at any moment."),
                                 ui::Text::Role::bodySmall, content);
    explain->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    explain->setMaxLines(0);
    column->addWidget(explain);
    column->addSpacing(10);
    // The rows are built before the sheet has a route, so they share this holder, which is filled
    // once the sheet is shown. The QPointer inside turns null if the route is destroyed.
    auto route = std::make_shared<QPointer<ui::Route>>();
    const std::pair<const char *, qint64> periods[] = {{"15 minutes", 900}, {"1 hour", 3600}, {"8 hours", 28800}};
    for (const auto &[label, seconds] : periods) {
        auto *row = new ui::ListRow(ui::ListRowContent{QStringLiteral("sensors"), QString::fromUtf8(label), {}, {}}, content);
        row->setObjectName(QStringLiteral("live-period-%1").arg(seconds));
        // Only an active route is popped, so a second click while the sheet is already closing
        // does nothing. `seconds` is captured as a copy of its own, because the loop variable is
        // gone by the time of a click.
        QObject::connect(row, &ui::Control::clicked, row, [route, seconds = seconds] {
            if (*route && (*route)->isActive())
                (*route)->pop(QVariant(seconds));
        });
        column->addWidget(row);
    }
    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    *route = result.route();
    const std::optional<QVariant> answer = co_await result;
    // A sheet closed without a choice may give no result or an invalid QVariant; both mean that no
    // period was chosen.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toLongLong();
}

// The period question is kept as a replaceable function in m_askPeriod, with askLivePeriod as its
// first value.
SendLocationScreen::SendLocationScreen(ChatStore &store, LiveLocation *live, PhotoLoader &photos, qint64 chatId,
                                       PositionSource &source, QWidget *parent)
    : QWidget(parent), m_store(store), m_live(live), m_source(source), m_chatId(chatId), m_askPeriod(askLivePeriod)
{
    setObjectName(QStringLiteral("send-location"));
    ui::followTheme(this);
    m_bar = new ui::AppBar(QStringLiteral("Location"), this);
    m_bar->setBackLeaving(this);

    m_map = new MapView(photos, MapCamera{m_picked, 4, 0}, this);
    m_map->setObjectName(QStringLiteral("send-location-map"));
    // Follows the map's centre as the picked place. A change of zoom alone leaves the centre equal
    // and is skipped, which spares a full refresh.
    connect(m_map, &MapView::cameraChanged, this, [this](const MapCamera &camera) {
        if (!(camera.centre == m_picked)) {
            m_picked = camera.centre;
            refresh();
        }
    });
    // The lookup may finish before the map can move. In that case find() only stores the position,
    // and the move to it is made up for here.
    connect(m_map, &MapView::firstFrameDrawn, this, [this] {
        m_mapReady = true;
        if (m_position)
            m_map->moveTo(m_picked, 16);
    });
    m_centrePin = new CentrePin(m_map);

    m_whereAmI = new ui::IconButton(QStringLiteral("my_location"), QStringLiteral("Where I am"), m_map);
    m_whereAmI->setObjectName(QStringLiteral("where-am-i"));
    ui::Tooltip::attach(m_whereAmI, QStringLiteral("Where I am"));
    m_whereAmI->resize(40, 40);
    // One lookup runs at a time: m_finding is tested here, and refresh() also disables the button
    // meanwhile.
    connect(m_whereAmI, &ui::Control::clicked, this, [this] {
        if (!m_finding)
            startDetached(find(), QStringLiteral("SendLocationScreen.find"));
    });
    m_ring = new ui::Progress(ui::Progress::Shape::Circular, m_whereAmI);
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred in the 40 × 40 button: 11 + 18 + 11 = 40.
    m_ring->setGeometry(11, 11, 18, 18);

    m_panel = new QWidget(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);
    m_problemBox = new ProblemBox(m_panel);
    m_problemBox->setObjectName(QStringLiteral("location-problem"));
    auto *problemRow = new QHBoxLayout(m_problemBox);
    problemRow->setContentsMargins(14, 10, 6, 10);
    m_problemText = new ui::Text(QString(), ui::Text::Role::bodySmall, m_problemBox);
    m_problemText->setMaxLines(0);
    m_problemText->setObjectName(QStringLiteral("location-problem-text"));
    problemRow->addWidget(m_problemText, 1);
    m_settings = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Settings"), m_problemBox);
    problemRow->addWidget(m_settings, 0, Qt::AlignVCenter);
    connect(m_settings, &ui::Control::clicked, this, [this] {
        if (m_problemSettings)
            m_source.openSettings(*m_problemSettings);
    });
    column->addWidget(m_problemBox);
    column->addSpacing(10);
    m_main = new ui::Button(ui::Button::Kind::Filled, QString(), m_panel);
    m_main->setObjectName(QStringLiteral("send-location-main"));
    m_main->setFixedHeight(50);
    // Sends without a period, so it is a plain location; whether it is the device's position or
    // the map's centre is settled inside send().
    connect(m_main, &ui::Control::clicked, this, [this] { startDetached(send(), QStringLiteral("SendLocationScreen.send")); });
    column->addWidget(m_main);
    m_accuracy = new ui::Text(QString(), ui::Text::Role::bodySmall, m_panel);
    m_accuracy->setObjectName(QStringLiteral("send-location-accuracy"));
    m_accuracy->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_accuracy->setAlignment(Qt::AlignHCenter);
    m_accuracy->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_accuracy);
    column->addSpacing(8);
    m_liveButton = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Share my live location…"), m_panel);
    m_liveButton->setObjectName(QStringLiteral("send-location-live"));
    m_liveButton->setIcon(QStringLiteral("sensors"));
    m_liveButton->setFixedHeight(50);
    connect(m_liveButton, &ui::Control::clicked, this,
            [this] { startDetached(shareLive(), QStringLiteral("SendLocationScreen.live")); });
    column->addWidget(m_liveButton);

    // refresh() touches every widget built above, so it comes after them all. The first lookup
    // then starts by itself, without a tap.
    refresh();
    startDetached(find(), QStringLiteral("SendLocationScreen.find"));
}

SendLocationScreen::~SendLocationScreen() = default;

// Tells whether the map's centre counts as the user's own position. The distance is rounded to
// whole metres first and must lie below kOnMeMetres, so one that rounds to the limit is already
// another place. With no position, or a distance that is not finite, the answer is no.
bool SendLocationScreen::onMe() const
{
    if (!m_position)
        return false;
    const double metres = geo::distanceMetres({m_position->latitude, m_position->longitude}, m_picked);
    return std::isfinite(metres) && std::round(metres) < kOnMeMetres;
}

// Looks up the device's position once. The old problem is cleared at the start, while an earlier
// position is kept, so a failed repeat still leaves that one to send.
QCoro::Task<> SendLocationScreen::find()
{
    QPointer<SendLocationScreen> self(this);
    m_finding = true;
    m_problem.reset();
    m_problemSettings.reset();
    refresh();
    std::optional<GeoPosition> found;
    std::optional<LocationProblem> problem;
    try {
        found = co_await whereAmI(m_source);
    } catch (const LocationProblem &p) {
        problem.emplace(p);
    } catch (const std::exception &) {
        problem.emplace(kLookupFailed);
    }
    // The screen may have closed during the lookup; from here on members are used, so this test
    // has to come first.
    if (!self)
        co_return;
    m_finding = false;
    if (found) {
        m_position = found;
        // m_picked is set before the map moves, so a camera change reporting this same centre
        // finds nothing new. It also puts the picked place on the user, which makes onMe() true.
        m_picked = {found->latitude, found->longitude};
        if (m_mapReady)
            m_map->moveTo(m_picked, 16);
    } else if (problem) {
        // The message goes to the amber box; the settings value, when there is one, lets refresh()
        // offer the "Settings" button.
        m_problem = problem->message;
        m_problemSettings = problem->settings;
    }
    refresh();
}

// Sends one location and, given a period, starts the live share from the resulting message. On
// failure the screen stays open with a notice and can be used again.
QCoro::Task<> SendLocationScreen::send(std::optional<qint64> livePeriod)
{
    QPointer<SendLocationScreen> self(this);
    if (m_sending)
        co_return;
    // A live share always uses the device's position, wherever the map was dragged. A plain send
    // uses it only while the map is still on the user.
    const bool useDevice = livePeriod.has_value() || onMe();
    // Keeps the reads of m_position below valid: a period without a position stops here, and
    // onMe() is true only when there is one.
    if (livePeriod && !m_position)
        co_return;
    m_sending = true;
    refresh();
    // The values are copied out before the wait, so a drag of the map during the send does not
    // change what is sent.
    const double latitude = useDevice ? m_position->latitude : m_picked.latitude;
    const double longitude = useDevice ? m_position->longitude : m_picked.longitude;
    // The accuracy belongs to a measured position; a place picked by hand is sent without one.
    const std::optional<double> accuracy = useDevice ? std::optional<double>(m_position->accuracy) : std::nullopt;
    // Local copies of the live service and the room, because after the co_await the screen and its
    // members may be gone. The shared pointer keeps the room alive during the call.
    QPointer<LiveLocation> live = m_live;
    const std::shared_ptr<ChatRoom> room = m_store.room(m_chatId);
    try {
        const MessagePtr message = co_await room->sendLocation(accuracy, livePeriod, latitude, longitude);
        // A live share starts even when the screen went meanwhile.
        if (livePeriod && live)
            live->start(message);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // Only a failure unlocks the buttons. After a success m_sending stays true, so nothing can
        // be sent twice while the screen closes.
        m_sending = false;
        refresh();
        const QString text = failureText(error, QStringLiteral("send the location"), QStringLiteral("."));
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show(ui::SnackBarRequest{text, {}, {}, std::chrono::milliseconds(4000)});
        co_return;
    }
    if (!self)
        co_return;
    // Listeners hear of the send before the route is popped.
    Q_EMIT sent();
    close(true);
}

// Asks for a period and sends with it. Without a position there is nothing to share, so the sheet
// is not even shown.
QCoro::Task<> SendLocationScreen::shareLive()
{
    QPointer<SendLocationScreen> self(this);
    if (m_sending || !m_position)
        co_return;
    const std::optional<qint64> period = co_await m_askPeriod(this);
    // A dismissed sheet sends nothing. m_sending is not set while the sheet is open, so send()
    // makes its own test again.
    if (!self || !period)
        co_return;
    co_await send(*period);
}

// Closes the screen with `sent` as the route's result. If the user has already gone back, the
// route is no longer active and is not popped a second time.
void SendLocationScreen::close(bool sent)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    if (route && route->isActive())
        route->pop(QVariant(sent));
}

// Derives every widget's state from the fields, so any code that changes m_position, m_picked,
// m_finding, m_sending or the problem has to call it afterwards.
void SendLocationScreen::refresh()
{
    const bool here = onMe();
    MapLayers layers;
    if (m_position) {
        const geo::LatLng point{m_position->latitude, m_position->longitude};
        layers.circle = MapCircle{point, accuracyRadius(m_position->accuracy)};
        layers.markers.append(MapMarker{point, true, 40});
    }
    m_map->setLayers(layers);
    // On the user's own position the live marker already stands at the centre, so the picking pin
    // gives way to it.
    m_centrePin->setVisible(!here);

    m_whereAmI->setEnabled(!m_finding);
    // The icon is emptied while the ring turns in its place.
    m_whereAmI->setIconName(m_finding ? QString() : QStringLiteral("my_location"));
    m_ring->setVisible(m_finding);

    m_problemBox->setVisible(bool(m_problem));
    m_problemText->setText(m_problem.value_or(QString()));
    // The button needs both a settings value from the problem and a source able to open it.
    m_settings->setVisible(m_problemSettings && m_source.canOpenSettings(*m_problemSettings));

    // Being on the position comes first, so a repeated lookup keeps the "current location" label.
    // "Finding where you are…" appears only during a lookup with no position yet.
    if (here) {
        m_main->setIcon(QStringLiteral("my_location"));
        m_main->setLabel(QStringLiteral("Send my current location"));
    } else if (!m_position && m_finding) {
        m_main->setIcon(QStringLiteral("location_on"));
        m_main->setLabel(QStringLiteral("Finding where you are…"));
    } else {
        m_main->setIcon(QStringLiteral("location_on"));
        m_main->setLabel(QStringLiteral("Send this place"));
    }
    // Blocked while sending and during a lookup that has no position to fall back on. A repeated
    // lookup with an earlier position leaves it enabled, and after a failed first one the picked
    // place can still be sent.
    m_main->setEnabled(!m_sending && !(m_finding && !m_position));
    m_accuracy->setVisible(here);
    if (here)
        m_accuracy->setText(QStringLiteral("Accurate to about %1 m. Move the map to send another place.")
                                .arg(qRound64(m_position->accuracy)));
    // Needs a known position, unlike the main button, which can also send a picked place.
    m_liveButton->setEnabled(!m_sending && m_position);
    // The problem box and the accuracy line come and go above, which changes the panel's height
    // and with it the map's.
    layOut();
}

void SendLocationScreen::layOut()
{
    const int barHeight = ui::AppBar::barHeight;
    m_bar->setGeometry(0, 0, width(), barHeight);
    m_panel->setFixedWidth(width());
    const int panelHeight = m_panel->sizeHint().height();
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
    m_map->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight - panelHeight));
    // The glyph's tip on the centre: a box of twice the pin's height, centred.
    m_centrePin->setGeometry(m_map->width() / 2 - 44, m_map->height() / 2 - 44, 88, 88);
    // Sits 14 in from the map's lower right corner: on a map 400 wide the 40 wide button starts at
    // 400 - 14 - 40 = 346.
    m_whereAmI->move(m_map->width() - 14 - m_whereAmI->width(), m_map->height() - 14 - m_whereAmI->height());
    // Keeps the button above the pin's box, which can overlap it on a small map.
    m_whereAmI->raise();
    update();
}

void SendLocationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SendLocationScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.fillRect(rect(), scheme.surface);
    const QRectF panel(m_panel->geometry());
    // The shadow is painted before the panel's surface, which then covers the part of it lying
    // inside the panel.
    ui::paintSoftShadow(painter, panel, 0, 8, 0.18);
    painter.fillRect(panel, scheme.surface);
}

} // namespace quillmar
