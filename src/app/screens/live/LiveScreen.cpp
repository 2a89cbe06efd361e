/*
 * Joins a live room and keeps the header, stage and buttons in step with it. The constructor
 * builds the widgets, connects the room's signals to rebuild and then starts join; rebuild derives
 * the changing texts, pictures and buttons from the room and a few flags, so it can run at any
 * time after that. Slow work runs in coroutines that hold a guarded pointer and test it after a
 * wait, since the screen may be deleted meanwhile. The flag m_closed makes leaving happen once:
 * leave and onClosed both test it first and set it before they close the screen. The destructor
 * hands the room to a coroutine of its own, which outlives the screen.
 */
#include "screens/live/LiveScreen.h"

#include "api/ApiClient.h"
#include "platform/FrameSink.h"
#include "platform/HostChannel.h"
#include "screens/live/LiveStage.h"
#include "screens/live/Round.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Navigator.h"
#include "ui/PopGuard.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::live {

namespace {

const QColor kLiveRed(0xE5, 0x48, 0x4D);
const QColor kBackground(0x0B, 0x0F, 0x14);

// The arguments are taken by value: the call is detached, so the caller's temporaries are gone
// while it still waits.
QCoro::Task<> askKeepAwake(QString channel, QString method, QVariantMap arguments)
{
    try {
        co_await HostChannel::invoke(channel, method, arguments);
    } catch (...) {
        // Only a phone answers; a failure changes nothing.
    }
}

void keepAwake(bool on)
{
    startDetached(askKeepAwake(QStringLiteral("quillmar/notifications"), QStringLiteral("keepAwake"),
                               QVariantMap{{QStringLiteral("on"), on}}),
                  QStringLiteral("LiveScreen.keepAwake"));
}

// The coroutine's frame owns the room while it disconnects, so the room survives the screen that
// gave it away. A failed disconnect still goes on to dispose.
QCoro::Task<> releaseRoom(std::unique_ptr<LiveRoom> room)
{
    try {
        co_await room->disconnect();
    } catch (...) {
    }
    room->dispose();
    // Ownership is given up before deleteLater, or the unique_ptr would delete the room a second
    // time. The deferred delete lets a room call that is still on the stack return first.
    room.release()->deleteLater();
}
} // namespace

LiveScreen::LiveScreen(Services &services, ChatPtr chat, LiveInfo info, QWidget *parent)
    : QWidget(parent), m_services(services), m_chat(std::move(chat)), m_info(std::move(info))
{
    setObjectName(QStringLiteral("live-screen"));
    setAccessibleName(QStringLiteral("Live"));
    const theme::TextTheme &type = textTheme();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(14);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_avatar = new widgets::Avatar(m_chat->displayName(), m_chat->photoUrl, 18, this);
    m_avatar->setIcon(m_chat->isChannel() ? QStringLiteral("campaign") : QStringLiteral("group"));
    if (const std::optional<quint32> tint = m_chat->kindColor())
        m_avatar->setColor(QColor::fromRgba(*tint));
    m_avatar->setPhotos(&services.photos());
    header->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = styledText(QString(), theme::TextRoles::largeLabel(type), white(), this);
    m_title->setObjectName(QStringLiteral("live-title"));
    m_line = styledText(QString(), theme::TextRoles::hint(type), white(0x99), this);
    m_line->setObjectName(QStringLiteral("live-line"));
    names->addWidget(m_title);
    names->addWidget(m_line);
    // The names take all spare width, which pushes the badge and the count to the right edge.
    header->addLayout(names, 1);
    auto *badge = new Fill(kLiveRed, 6, this);
    badge->setObjectName(QStringLiteral("live-badge"));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    theme::TextStyle badgeStyle = theme::TextRoles::fitted(theme::TextRoles::overline(type), 11.5);
    badgeStyle.weight = 700;
    badgeStyle.letterSpacing = 0.6;
    badgeRow->addWidget(styledText(QStringLiteral("LIVE"), badgeStyle, white(), badge));
    header->addWidget(badge, 0, Qt::AlignVCenter);
    // A negative radius makes Fill round the ends by half its height, whatever the text size.
    auto *pill = new Fill(white(0x1F), -1, this);
    pill->setObjectName(QStringLiteral("live-watching"));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 10, 4);
    pillRow->setSpacing(5);
    auto *eye = new ui::Icon(QStringLiteral("visibility"), 16, pill);
    eye->setColor(white());
    pillRow->addWidget(eye);
    m_count = styledText(QString(), theme::TextRoles::caption(type), white(), pill);
    pillRow->addWidget(m_count);
    header->addWidget(pill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_stage = new LiveStage(this);
    column->addWidget(m_stage, 1);

    // The controls, spread evenly.
    auto *controls = new QHBoxLayout;
    // Captures by reference, so it may only be called inside this constructor. The key becomes the
    // object name, by which control() finds the button later.
    auto round = [&](const QString &key, RoundOptions options) {
        auto *r = new Round(std::move(options), this);
        r->setObjectName(key);
        controls->addWidget(r, 1);
        return r;
    };
    QPointer<LiveScreen> self(this);
    // The microphone and camera buttons get no tap action here: what a tap does depends on the
    // device's state, so rebuild sets it along with the label.
    m_mic = round(QStringLiteral("live-mic"), {.icon = QStringLiteral("mic_off"), .label = QStringLiteral("Unmute")});
    m_camera = round(QStringLiteral("live-camera"), {.icon = QStringLiteral("videocam_off"), .label = QStringLiteral("Camera on")});
    m_flip = round(QStringLiteral("live-flip"),
                   {.icon = QStringLiteral("cameraswitch"), .label = QStringLiteral("Flip"), .onTap = [self] {
                        if (self)
                            startDetached(self->flip(), QStringLiteral("LiveScreen.flip"));
                    }});
    m_leave = round(QStringLiteral("live-leave"),
                    {.icon = QStringLiteral("call_end"), .label = QStringLiteral("Leave"), .onTap = [self] {
                         if (self)
                             startDetached(self->leave(false), QStringLiteral("LiveScreen.leave"));
                     }, .color = theme::CurrentTheme::instance().theme().scheme.error});
    m_end = round(QStringLiteral("live-end"),
                  {.icon = QStringLiteral("stop"), .label = QStringLiteral("End"), .onTap = [self] {
                       if (self)
                           startDetached(self->leave(true), QStringLiteral("LiveScreen.end"));
                   }, .color = kLiveRed});
    column->addLayout(controls);

    // The back action closes directly only while joining, after a failed join or once leaving;
    // otherwise it leaves the way "Leave" does.
    ui::guardUserPops(this, [self] { return !self || self->mayCloseDirectly(); }, [self] {
        if (self)
            startDetached(self->leave(false), QStringLiteral("LiveScreen.back"));
    });

    // Paired with the keepAwake(false) in the destructor, so the request lasts as long as the
    // screen, however it is closed.
    keepAwake(true);
    m_room = services.makeLiveRoom();
    // Connected before join starts, so that no change during the connecting is missed. Without a
    // room the screen still opens, and join reports the failure.
    if (m_room) {
        connect(m_room.get(), &LiveRoom::changed, this, &LiveScreen::rebuild);
        connect(m_room.get(), &LiveRoom::trackSubscribed, this, &LiveScreen::rebuild);
        connect(m_room.get(), &LiveRoom::trackUnsubscribed, this, &LiveScreen::rebuild);
        connect(m_room.get(), &LiveRoom::disconnected, this, &LiveScreen::onClosed);
    }
    // The texts were created empty; this fills them and shows the connecting notice before join
    // has any result.
    rebuild();
    startDetached(join(), QStringLiteral("LiveScreen.join"));
}

LiveScreen::~LiveScreen()
{
    keepAwake(false);
    if (!m_room)
        return;
    // The room lives on while it disconnects. Cutting the signals first keeps its last ones from
    // calling into a screen that is being destroyed.
    QObject::disconnect(m_room.get(), nullptr, this, nullptr);
    // Disconnected, then disposed; the room lives until both are done.
    startDetached(releaseRoom(std::move(m_room)), QStringLiteral("LiveScreen.release"));
}

bool LiveScreen::mine() const
{
    // A live without a known starter belongs to nobody: the test for a value comes before the
    // comparison, so two absent ids could not pass as equal.
    return m_info.canEnd && m_info.startedBy && m_info.startedBy == m_services.store().myId();
}

QCoro::Task<> LiveScreen::join()
{
    QPointer<LiveScreen> self(this);
    LiveRoom *room = m_room.get();
    try {
        // Thrown inside the try on purpose, so that a missing room client ends in the same notice
        // as a failed connection.
        if (!room)
            throw LiveRoomError("no room client");
        co_await room->connectTo(m_info.url.value_or(QString()), m_info.token.value_or(QString()));
        if (!self)
            co_return;
        // Cleared before rebuild, since tiles() stays empty and the microphone and camera buttons
        // stay hidden while this is set.
        m_connecting = false;
        rebuild();
        // Tests canSpeak and not canEnd, unlike mine(): a starter who may speak comes in with the
        // microphone on even without the right to end the live.
        if (m_info.canSpeak && m_info.startedBy && m_info.startedBy == m_services.store().myId()) {
            // The microphone is awaited before the camera is tried, because switchDevice drops a
            // second change while one runs. It also handles its own failures, so a refused
            // microphone neither stops the camera nor shows the join as failed.
            co_await setMicrophone(true);
            if (!self)
                co_return;
            if (m_info.video)
                co_await setCamera(true);
        }
    } catch (const std::exception &) {
        // When the user has already left, a failing connection is the expected result of that and
        // must not put an error on the stage.
        if (!self || m_closed)
            co_return;
        m_connecting = false;
        m_error = kJoinFailedText;
        rebuild();
    }
}

QCoro::Task<> LiveScreen::setMicrophone(bool on)
{
    return switchDevice(false, on);
}

QCoro::Task<> LiveScreen::setCamera(bool on)
{
    return switchDevice(true, on);
}

// Shared by both devices so that they also share m_busy: a camera press is dropped while the
// microphone is switching, and the reverse. Nothing happens either before the room has a local
// participant. The new state is not stored here; rebuild reads it back from the room, so after a
// failure the button shows what is really on.
QCoro::Task<> LiveScreen::switchDevice(bool camera, bool on)
{
    // One change at a time: a press while one runs is dropped.
    if (m_busy || !m_room || !m_room->localParticipant())
        co_return;
    QPointer<LiveScreen> self(this);
    m_busy = true;
    rebuild();
    try {
        if (camera)
            co_await m_room->setCamera(on);
        else
            co_await m_room->setMicrophone(on);
    } catch (const std::exception &) {
        if (self) {
            const QString device = camera ? QStringLiteral("camera") : QStringLiteral("microphone");
            // Only turning a device on can fail for want of permission, so only that message
            // points to the settings.
            notify(on ? QStringLiteral("Couldn't turn the ") + device
                            + QStringLiteral(" on. Allow it for Quillmar in the phone's settings.")
                      : QStringLiteral("Couldn't change the ") + device + QStringLiteral("."));
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; if it were skipped, each later press would be
    // dropped.
    m_busy = false;
    rebuild();
}

QCoro::Task<> LiveScreen::flip()
{
    const std::optional<LiveParticipant> local = m_room ? m_room->localParticipant() : std::nullopt;
    // There is nothing to flip without a local picture that has a sink, that is, while the user's
    // own camera is not showing.
    if (!local || local->videos.isEmpty() || !local->videos.first().sink)
        co_return;
    QPointer<LiveScreen> self(this);
    try {
        // m_front changes only after the switch succeeded. Starting from true, the first flip asks
        // for false; if that fails, m_front stays true and the next tap asks for false again.
        co_await m_room->switchCamera(!m_front);
        if (self)
            m_front = !m_front;
    } catch (const std::exception &) {
        if (self)
            notify(QStringLiteral("Couldn't switch the camera."));
    }
    if (self)
        rebuild();
}

// Has two ways in. A plain leave asks only the starter of a joined live, who may then choose to
// end it for everyone; others leave at once. With endForAll the user confirms first. Both then
// mark the screen closed, end the live if chosen, disconnect and close.
QCoro::Task<> LiveScreen::leave(bool endForAll)
{
    if (m_closed)
        co_return;
    QPointer<LiveScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    bool end = false;
    if (!endForAll && mine() && joined() && navigator) {
        ui::AlertOptions ask;
        ask.title = QStringLiteral("You started this live");
        ask.message = QStringLiteral("End it for everyone, or leave and let the others carry on?");
        ask.actions = {{.label = QStringLiteral("Stay"), .value = QStringLiteral("stay")},
                       {.label = QStringLiteral("Just leave"), .value = QStringLiteral("leave")},
                       {.label = QStringLiteral("End for everyone"), .value = QStringLiteral("end"), .destructive = true}};
        const std::optional<QVariant> picked = co_await ui::showAlert(*navigator, ask);
        // A dismissed dialog gives no value and counts as staying. m_closed is tested again
        // because the room may have ended while the question was open.
        if (!self || m_closed || !picked || picked->toString() == QLatin1String("stay"))
            co_return;
        end = picked->toString() == QLatin1String("end");
    } else if (endForAll) {
        // Ending for everyone needs a confirmation, so without a navigator to ask through nothing
        // is ended. A plain leave in that case skips the question and goes on.
        if (!navigator)
            co_return;
        ui::AlertOptions ask;
        ask.title = QStringLiteral("End the live?");
        ask.message = QStringLiteral("It stops for everyone watching.");
        ask.actions = {{.label = QStringLiteral("Cancel"), .value = QStringLiteral("cancel")},
                       {.label = QStringLiteral("End for everyone"), .value = QStringLiteral("end"), .destructive = true}};
        const std::optional<QVariant> picked = co_await ui::showAlert(*navigator, ask);
        if (!self || m_closed || !picked || picked->toString() != QLatin1String("end"))
            co_return;
        end = true;
    }
    // Set before the first wait below: the disconnect may make the room signal its end, and
    // onClosed must then neither announce it nor close a second time. From here the back action
    // may also close the screen directly.
    m_closed = true;
    rebuild();
    // The request to end goes out before the disconnect, and the user leaves only after it has
    // been answered or has failed.
    if (end) {
        try {
            co_await m_services.api().liveEnd(m_chat->id);
        } catch (...) {
            // The user leaves all the same.
        }
        if (!self)
            co_return;
    }
    if (m_room) {
        try {
            co_await m_room->disconnect();
        } catch (...) {
        }
    }
    // Reached even when the disconnect failed, so a broken connection cannot hold the user on this
    // screen.
    if (self)
        closeScreen();
}

void LiveScreen::onClosed()
{
    // A leave that is already under way closes the screen itself, so the room's end is ignored
    // then.
    if (m_closed || !isVisible())
        return;
    m_closed = true;
    // Shown before closing, because the snack bar host is looked up from this widget while it is
    // still in place.
    notify(kEndedText);
    closeScreen();
}

void LiveScreen::closeScreen()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    // Pops this screen's own route, found through the widget; without a navigator or a route
    // nothing happens.
    if (ui::Route *route = navigator ? navigator->routeOf(this) : nullptr)
        route->pop();
}

void LiveScreen::notify(const QString &text)
{
    if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
        host->show({.text = text});
}

QList<LiveTile> LiveScreen::tiles() const
{
    // Empty while connecting, even if the room already lists participants, so pictures appear only
    // once join has finished.
    if (m_connecting || !m_room)
        return {};
    return cameraTiles(m_room->remoteParticipants(), m_room->localParticipant(), m_room->activeSpeakers());
}

QString LiveScreen::titleText() const
{
    return m_info.title.isEmpty() ? m_chat->displayName() : m_info.title;
}

QString LiveScreen::lineText() const
{
    if (!m_room)
        return m_chat->displayName();
    return speakingLine(speakerNames(m_room->remoteParticipants(), m_room->localParticipant(), m_room->activeSpeakers()),
                        m_chat->displayName());
}

int LiveScreen::watching() const
{
    // Without a room only the user is counted.
    return m_room ? watchingCount(m_room->remoteParticipants()) : 1;
}

QString LiveScreen::noticeText() const
{
    return m_stage->noticeText();
}

QStringList LiveScreen::controlLabels() const
{
    QStringList labels;
    for (Round *r : {m_mic, m_camera, m_flip, m_leave, m_end})
        if (!r->isHidden())
            labels << r->options().label;
    return labels;
}

Round *LiveScreen::control(const QString &key) const
{
    return findChild<Round *>(key);
}

void LiveScreen::rebuild()
{
    m_title->setText(titleText());
    m_line->setText(lineText());
    m_count->setText(QString::number(watching()));

    // The order matters: an error wins over connecting, and both win over pictures. With neither,
    // an empty tile list gives the quiet notice, with the speakers' names if there is a room.
    if (m_error) {
        m_stage->showNotice(*m_error, QStringLiteral("wifi_off"), false);
    } else if (m_connecting) {
        m_stage->showNotice(QStringLiteral("Connecting…"), QString(), true);
    } else {
        const QList<LiveTile> shown = tiles();
        if (shown.isEmpty()) {
            const QStringList names = m_room ? speakerNames(m_room->remoteParticipants(), m_room->localParticipant(),
                                                            m_room->activeSpeakers())
                                             : QStringList();
            m_stage->showNotice(quietStageText(names), QStringLiteral("graphic_eq"), false);
        } else {
            m_stage->setTiles(shown);
        }
    }

    const bool hasLocal = m_room && m_room->localParticipant();
    const bool micOn = hasLocal && m_room->microphoneOn();
    const bool cameraOn = hasLocal && m_room->cameraOn();
    const bool speaking = m_info.canSpeak && joined();
    QPointer<LiveScreen> self(this);
    // Options are replaced as a whole, so icon, label and action agree. The action captures the
    // state it was drawn with: a button reading "Unmute" asks for on, even if the room changes
    // just before the tap.
    m_mic->setOptions({.icon = micOn ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                       .label = micOn ? QStringLiteral("Mute") : QStringLiteral("Unmute"),
                       .active = micOn,
                       .onTap = [self, micOn] {
                           if (self)
                               startDetached(self->setMicrophone(!micOn), QStringLiteral("LiveScreen.mic"));
                       }});
    m_camera->setOptions({.icon = cameraOn ? QStringLiteral("videocam") : QStringLiteral("videocam_off"),
                          .label = cameraOn ? QStringLiteral("Camera off") : QStringLiteral("Camera on"),
                          .active = cameraOn,
                          .onTap = [self, cameraOn] {
                              if (self)
                                  startDetached(self->setCamera(!cameraOn), QStringLiteral("LiveScreen.camera"));
                          }});
    m_mic->setVisible(speaking);
    m_camera->setVisible(speaking);
    // Flip needs a running camera of the user's own, while End depends on the right alone and
    // shows even during connecting.
    m_flip->setVisible(speaking && cameraOn);
    m_end->setVisible(m_info.canEnd);
}

void LiveScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
}

} // namespace quillmar::live
