// The demo's calls: their records, their ends and the call routes.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

// Keeps the demo's call records in m_calls and moves them from ringing through active to ended.
// callRoute() creates, lists and answers calls, and endCall() closes them, whether a request or
// one of the friend's timers asks for it. Timers hold a call's id and look it up again when they
// fire, since the call may have changed meanwhile. callJson() is the one form in which a record
// leaves, in replies and events alike; it stores just the peer and a direction, so caller and
// callee are derived: for an outgoing call the user is the caller, otherwise the peer is.
QJsonObject DemoService::callJson(const Call &call) const
{
    const qint64 caller = call.outgoing ? m_world.me.id : call.peerId;
    const qint64 callee = call.outgoing ? call.peerId : m_world.me.id;
    QJsonObject record{{"id", call.id}, {"caller_id", caller}, {"callee_id", callee},
        {"state", call.state}, {"video", call.video}, {"outgoing", call.outgoing}, {"created_at", isoTime(call.createdAt)},
        {"duration", call.duration}};
    if (const User *peer = m_world.user(call.peerId))
        record.insert(QStringLiteral("peer"), m_world.userJson(*peer));
    if (!call.endReason.isEmpty())
        record.insert(QStringLiteral("end_reason"), call.endReason);
    return record;
}

// Can be called more than once for a call: the first call wins and later ones do nothing. That
// matters because the friend's timers are not cancelled. If the user hangs up before the friend
// would decline, the timer still fires, finds the state "ended" and leaves the reason alone.
void DemoService::endCall(qint64 callId, const QString &reason)
{
    auto found = m_calls.find(callId);
    if (found == m_calls.end() || found->state == QLatin1String("ended"))
        return;
    found->state = QStringLiteral("ended");
    found->endReason = reason;
    // Whole seconds since the answer. A call that was not answered keeps the duration it had.
    if (found->answeredAt)
        found->duration = found->answeredAt->secsTo(QDateTime::currentDateTimeUtc());
    // Sent after the state, reason and duration are set, so the event carries the finished record.
    broadcast(QJsonObject{{"type", "call_ended"}, {"call", callJson(*found)}});

    // The call's entry in the private chat, from the one who placed it.
    Chat *chat = nullptr;
    for (Chat &candidate : m_world.chats) {
        if (candidate.type == QLatin1String("private") && candidate.peerId == found->peerId)
            chat = &candidate;
    }
    // Without a private chat with the peer, for instance after the user removed it, the call still
    // ends but leaves no entry.
    if (!chat)
        return;
    // Sums up the end for the chat entry. Hanging up after an answer gives "completed"; hanging up
    // while it still rings has the reason "ended" but no answeredAt, so it stays "missed".
    // Declined, busy and failed keep their own word, even for an answered call that failed.
    QString how = QStringLiteral("missed");
    if (found->answeredAt && reason == QLatin1String("ended"))
        how = QStringLiteral("completed");
    else if (reason == QLatin1String("declined") || reason == QLatin1String("busy") || reason == QLatin1String("failed"))
        how = reason;
    // The details travel as compact JSON in the message's text; the kind "service", set below,
    // tells such an entry from words someone typed. It has to be set before messageJson() builds
    // the event.
    const QJsonObject entry{{"action", "call"}, {"video", found->video}, {"duration", found->duration}, {"reason", how}};
    Message &message = m_world.append(*chat, found->outgoing ? m_world.me.id : found->peerId,
                                      QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)),
                                      QDateTime::currentDateTimeUtc());
    message.kind = QStringLiteral("service");
    broadcast(QJsonObject{{"type", "message"}, {"message", m_world.messageJson(*chat, message)}});
}

// Here parts[2] is the call's id and parts[3] the action. Requests without an id are dealt with
// first, so the lookup further down can treat a missing or non-numeric id as an unknown call.
FakeReply DemoService::callRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    if (parts.size() == 2 && method == "GET") {
        // The history, newest first.
        const qint64 limit = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("limit")).toLongLong();
        QList<qint64> ids = m_calls.keys();
        // New calls take their id from a counter that goes up, so descending ids mean newest
        // first. With calls 1, 2 and 3 and a limit of 2, the answer holds 3 and 2. A missing limit
        // reads as 0 and cuts nothing.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        if (limit > 0 && ids.size() > limit)
            ids = ids.mid(0, limit);
        QJsonArray list;
        for (qint64 id : ids)
            list.append(callJson(m_calls[id]));
        return FakeReply::json(list);
    }
    if (parts.size() == 2 && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> userId = body ? wholeNumber(body->value(QLatin1String("user_id"))) : std::nullopt;
        const User *peer = userId ? m_world.user(*userId) : nullptr;
        // Calling oneself is refused in the same way as calling an unknown user.
        if (!peer || *userId == m_world.me.id)
            return FakeReply::error(404, QStringLiteral("user_not_found"), QStringLiteral("There is nobody to call."));
        Call call;
        call.id = m_nextCall++;
        call.peerId = *userId;
        call.video = body->value(QLatin1String("video")).toBool();
        call.createdAt = QDateTime::currentDateTimeUtc();
        // The map gets a copy. The reply at the end is built from the local one, so it shows the
        // call as it was placed.
        m_calls.insert(call.id, call);
        const Chat *friendChat = m_world.friendChatId ? m_world.chat(*m_world.friendChatId) : nullptr;
        if (friendChat && friendChat->peerId == call.peerId) {
            // The friend's phone rings at once, and they decline after a while.
            const qint64 id = call.id;
            // A zero delay puts the ringing off until control is back in the event loop, after
            // this method has returned its reply.
            QTimer::singleShot(0, this, [this, id] {
                auto found = m_calls.find(id);
                // The user may have hung up already; a call that is no longer ringing must not be
                // announced as such.
                if (found == m_calls.end() || found->state != QLatin1String("ringing"))
                    return;
                found->rung = true;
                broadcast(QJsonObject{{"type", "call_ringing"}, {"call", callJson(*found)}});
            });
            QTimer::singleShot(m_options.friendDeclinesAfter, this, [this, id] {
                endCall(id, QStringLiteral("declined"));
                m_options.say(QStringLiteral("The friend declined the call"));
            });
            // The delay is counted in milliseconds: 2500 is shown as 2.5 s.
            m_options.say(QStringLiteral("Calling the friend: they decline in %1 s")
                              .arg(double(m_options.friendDeclinesAfter.count()) / 1000.0));
        }
        return FakeReply::json(QJsonObject{{"call", callJson(call)}, {"ice_servers", QJsonArray{}}});
    }
    bool isNumber = false;
    const qint64 callId = parts.value(2).toLongLong(&isNumber);
    auto found = isNumber ? m_calls.find(callId) : m_calls.end();
    if (found == m_calls.end())
        return FakeReply::error(404, QStringLiteral("call_not_found"));
    const QString what = parts.value(3);
    if (parts.size() == 3 && method == "GET")
        return FakeReply::json(QJsonObject{{"call", callJson(*found)}, {"ice_servers", QJsonArray{}}});
    if (parts.size() == 4 && method == "GET" && what == QLatin1String("signals")) {
        // Nobody answers with media: there are never signals for the client.
        QJsonObject answer{{"state", found->state}, {"rung", found->rung}, {"signals", QJsonArray{}}};
        if (!found->endReason.isEmpty())
            answer.insert(QStringLiteral("end_reason"), found->endReason);
        return FakeReply::json(answer);
    }
    if (parts.size() == 4 && method == "POST") {
        // Media signals are accepted and dropped, as there is no other side to pass them to.
        if (what == QLatin1String("signal"))
            return ok();
        if (what == QLatin1String("report")) {
            // The call's summary, for the person at the terminal.
            m_options.say(QStringLiteral("Call %1 report: %2")
                              .arg(callId)
                              .arg(QString::fromUtf8(QJsonDocument(request.json().toObject()).toJson(QJsonDocument::Compact))));
            return ok();
        }
        // Translates the client's action into the reason endCall() expects. For a call that is
        // already over, nothing changes and the reply shows the record as it ended.
        if (what == QLatin1String("hangup") || what == QLatin1String("failed") || what == QLatin1String("decline")) {
            endCall(callId, what == QLatin1String("hangup") ? QStringLiteral("ended")
                                : what == QLatin1String("failed") ? QStringLiteral("failed")
                                                                  : QStringLiteral("declined"));
            return FakeReply::json(callJson(m_calls[callId]));
        }
        if (what == QLatin1String("ping") || what == QLatin1String("ringing"))
            return FakeReply::json(callJson(*found));
        if (what == QLatin1String("accept")) {
            // Accepting is for calls from the peer that still ring. A second accept finds the
            // state "active" and gets the 409.
            if (found->outgoing || found->state != QLatin1String("ringing"))
                return FakeReply::error(409, QStringLiteral("call_over"), QStringLiteral("This call has ended"));
            // The friend's call, answered: they hang up after a while (there is no media).
            found->state = QStringLiteral("active");
            // The start of the duration, and the mark by which endCall() tells a completed call
            // from a missed one.
            found->answeredAt = QDateTime::currentDateTimeUtc();
            QTimer::singleShot(m_options.friendHangsUpAfter, this, [this, callId] {
                endCall(callId, QStringLiteral("ended"));
                m_options.say(QStringLiteral("The friend hung up"));
            });
            m_options.say(QStringLiteral("You answered the friend: they hang up in %1 s")
                              .arg(double(m_options.friendHangsUpAfter.count()) / 1000.0));
            return FakeReply::json(callJson(*found));
        }
    }
    return notFound(request);
}

// The chat's shared items: its photos and videos ("media"), files, voice notes, links and GIFs,
// a page of one kind below "before_seq" or above "after_seq", or how many of each there are.

} // namespace quillmar::demo
