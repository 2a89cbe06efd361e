/*
 * Sends a chat's join and mute requests as coroutines and reports their outcome through signals,
 * and animates and paints the strip that counts pending join requests. The two halves share no
 * state. The request object is a child of the screen, so it can die during a wait, and each
 * coroutine checks for that before touching a member again. The strip keeps visibility apart from
 * content: one setter drives an animated fraction that sets the height, the other only changes the
 * text.
 */
#include "screens/chat/JoinMute.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "state/ChatStore.h"
#include "state/Appearance.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "widgets/MuteSheet.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Text.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include <memory>

namespace quillmar::chat {

namespace {

// An empty detail counts as a missing one, so the user never gets a blank message.
QString detailOr(const ApiException &error, const QString &otherwise)
{
    return error.detail && !error.detail->isEmpty() ? *error.detail : otherwise;
}

} // namespace

JoinMute::JoinMute(ChatStore &store, qint64 chatId, QWidget *screen)
    : QObject(screen), m_store(store), m_chatId(chatId), m_screen(screen)
{
}

QCoro::Task<> JoinMute::join()
{
    if (m_joining)
        co_return;
    // The wait below can outlast this object. The guarded pointer tells whether it still exists,
    // and the store reference and id are copied so later steps need no member to reach the room.
    QPointer<JoinMute> self(this);
    ChatStore &store = m_store;
    const qint64 chatId = m_chatId;
    m_joining = true;
    emit changed();
    // The failure is kept rather than emitted in the handlers, because emitting is only allowed
    // after the check that this object survived.
    std::optional<QString> failure;
    try {
        co_await store.room(chatId)->joinChannel();
    } catch (const ApiException &e) {
        // No answer at all reads as a connection problem; the service's refusal as it says.
        if (e.status == 0)
            failure = unreachedFailureText(QStringLiteral("join"));
        else
            failure = failureText(e, QStringLiteral("join"));
    } catch (const std::exception &) {
        failure = unreachedFailureText(QStringLiteral("join"));
    }
    // A join that ends after the screen closed changes nothing and marks nothing read.
    if (!self || !self->m_screen)
        co_return;
    // Cleared before either signal, so a slot that asks joining() already gets false, after
    // success and failure alike.
    m_joining = false;
    if (failure) {
        emit snacked(*failure);
    } else {
        m_joinedHere = true;
        store.room(chatId)->markRead();
    }
    emit changed();
}

QCoro::Task<> JoinMute::mute()
{
    QPointer<JoinMute> self(this);
    ChatStore &store = m_store;
    const qint64 chatId = m_chatId;
    const ChatPtr chat = store.chat(chatId);
    if (!chat || !m_screen)
        co_return;
    // These defaults are the unmute request; a chat that is already muted skips the sheet and
    // sends them as they stand.
    bool muted = false;
    std::optional<qint64> hours;
    if (!chat->muted()) {
        const QString title = QStringLiteral("Mute notifications for\u2026");
        const QList<widgets::MuteChoice> choices{{QStringLiteral("8 hours"), int(eightHours)},
                                                 {QStringLiteral("1 week"), int(oneWeek)},
                                                 {QStringLiteral("Always"), int(always)}};
        const std::optional<int> picked = co_await widgets::askMuteHours(m_screen, title, choices);
        if (!self || !self->m_screen || !picked)
            co_return;
        muted = true;
        // Picking 8 sends (true, 8); picking 0 sends (true, no hours), which differs from unmuting
        // only by the flag.
        if (*picked > 0)
            hours = *picked; // "Always" goes without hours
    }
    std::optional<ApiException> failure;
    try {
        co_await store.room(chatId)->mute(muted, hours);
    } catch (const ApiException &e) {
        failure.emplace(e);
    }
    // Closing the screen during the request drops only the message; the request has already been
    // sent.
    if (self && self->m_screen && failure)
        emit self->snacked(detailOr(*failure, QStringLiteral("Something went wrong (") + failure->code + QStringLiteral(")")));
}

bool requestsShown(const Appearance *settings, const Chat &chat)
{
    return !settings || settings->showsRequests(chat.id, chat.pendingRequests);
}

JoinRequestsBar::JoinRequestsBar(Appearance *settings, QWidget *parent) : ui::Control(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("join-requests"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Dismiss"), this);
    connect(m_close, &ui::Control::clicked, this, [this] {
        // This stores the dismissed count but does not touch m_shown; shrinking the bar still
        // takes a setShown(false) call.
        if (m_settings)
            m_settings->hideRequests(m_chatId, m_pending); // back only when more requests come
    });
    connect(this, &ui::Control::clicked, this, [this] { emit reviewAsked(m_chatId); });
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(220);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fraction = value.toDouble();
        // The fraction scales the fixed 48 px hint, so 0.5 gives 24 px.
        setFixedHeight(int(std::lround(sizeHint().height() * m_fraction)));
    });
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        // The same signal ends growing and shrinking; only a bar that is meant to be gone may be
        // hidden.
        if (!m_shown)
            hide();
    });
    setFixedHeight(0);
}

void JoinRequestsBar::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (shown)
        show();
    m_grow->stop();
    // Starting from the current fraction lets a reversal midway continue without a jump: a bar at
    // 0.4 shrinks from 0.4, not from 1.
    m_grow->setStartValue(m_fraction);
    m_grow->setEndValue(shown ? 1.0 : 0.0);
    m_grow->start();
}

void JoinRequestsBar::setChat(qint64 chatId, qint64 pending)
{
    if (m_chatId == chatId && m_pending == pending)
        return;
    m_chatId = chatId;
    m_pending = pending;
    // Set after both fields, since text() reads the new count; screen readers then get the same
    // words that are painted.
    setAccessibleName(text());
    update();
}

QString JoinRequestsBar::text() const
{
    return m_pending == 1 ? QStringLiteral("1 join request") : QString::number(m_pending) + QStringLiteral(" join requests");
}

QSize JoinRequestsBar::sizeHint() const
{
    // Must stay independent of the current height, because the animation multiplies it by the
    // fraction.
    return {320, 48};
}

void JoinRequestsBar::resizeEvent(QResizeEvent *event)
{
    ui::Control::resizeEvent(event);
    // Recomputed on every resize, so the button stays centred while the bar grows: its top is 4 at
    // full height and -10 at 20 px, where the bar clips it.
    m_close->setGeometry(width() - 8 - 40, (height() - 40) / 2, 40, 40);
}

void JoinRequestsBar::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.scheme.surfaceContainer);
    if (overlayOpacity() > 0)
        painter.fillRect(rect(), ui::withOpacity(theme.scheme.primary, overlayOpacity()));
    ui::drawIcon(painter, QRectF(16, (height() - 22) / 2.0, 22, 22), QStringLiteral("person_add"), theme.scheme.primary, 22);
    // The 56 px kept free on the right are the 40 px button with 8 px on either side; a 320 px bar
    // leaves 214 px for the text.
    ui::drawText(painter, QRectF(50, 0, width() - 50 - 56, height()),
                 theme::TextRoles::entry(theme.textTheme).withWeight(600).withColor(theme.scheme.primary), text());
}

} // namespace quillmar::chat
