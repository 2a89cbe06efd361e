// Locations in the demo: a location message is sent with its place (and, for a live one, its
// period), a live one moves and stops at the user's word until its time ends, and a quiet private
// chat of the seed holds a shared place and that person's running live location.

#include "DemoReplies.h"
#include "DemoService.h"

#include <QJsonArray>

#include <cmath>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;
using namespace replies;

namespace {

// The time is turned to UTC before it is written, so the text carries the UTC mark and
// milliseconds. locationRoute reads "live_until" back with the same format, so the two have to
// change together.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

constexpr qint64 kLocationsChat = 18;

// A missing key, a string or a bool is not a double and gives false, so this one check covers both
// absent and mistyped fields.
bool isNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

} // namespace

// Builds both messages straight in the world, with no broadcast. It does nothing when the chat is
// missing, is not private or has no peer.
void DemoService::seedLocations()
{
    // A quiet private chat of the seed with a short history: its place in the list stays, as the
    // locations follow its last message by a second each.
    Chat *chat = m_world.chat(kLocationsChat);
    // The peer is dereferenced below as the sender of both messages, so a chat without one has to
    // stop here.
    if (!chat || chat->type != QLatin1String("private") || !chat->peerId)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An empty history has no last message to follow, so the messages are then placed an hour
    // back.
    const QDateTime after = chat->messages.isEmpty() ? now.addSecs(-3600) : chat->messages.last().createdAt;
    Message &place = m_world.append(*chat, *chat->peerId, QString(), after.addSecs(1));
    place.kind = QStringLiteral("location");
    place.botExtra.insert(QStringLiteral("location"),
                          QJsonObject{{"latitude", 48.8584}, {"longitude", 2.2945}, {"accuracy", 25}});
    Message &live = m_world.append(*chat, *chat->peerId, QString(), after.addSecs(2));
    live.kind = QStringLiteral("location");
    // The end is counted from now and not from the message's own time: however old the chat's
    // history is, the live location still has an hour to run after seeding, and its last move
    // looks a minute old.
    live.botExtra.insert(QStringLiteral("location"),
                         QJsonObject{{"latitude", 48.8606}, {"longitude", 2.3376}, {"accuracy", 18},
                                     {"live_until", iso(now.addSecs(3600))}, {"updated_at", iso(now.addSecs(-60))}});
}

// Serves two requests told apart by the number of parts: four send a new location, six move or
// stop a live one. An empty optional means the request is not for this route. Once it is
// recognised, wrong input gets an error reply instead.
std::optional<FakeReply> DemoService::locationRoute(const FakeRequest &request, const QStringList &parts)
{
    // chats/{id}/messages with a "location", and chats/{id}/messages/{seq}/location.
    if (parts.size() < 4 || parts[1] != QLatin1String("chats") || parts[3] != QLatin1String("messages") ||
        request.method != "POST")
        return std::nullopt;
    // Text that is no number becomes 0 here, and goes the same way as the id of an unknown chat.
    Chat *chat = m_world.chat(parts[2].toLongLong());
    if (!chat)
        return std::nullopt;
    const std::optional<QJsonObject> body = bodyObject(request);
    if (parts.size() == 4) {
        // An ordinary message is posted to the same path, so a body without "location" is passed
        // over and not refused.
        if (!body || !body->contains(QLatin1String("location")))
            return std::nullopt;
        const QJsonObject asked = body->value(QLatin1String("location")).toObject();
        if (!isNumber(asked.value(QLatin1String("latitude"))) || !isNumber(asked.value(QLatin1String("longitude"))))
            return badRequest(QStringLiteral("\"latitude\" and \"longitude\" are expected."));
        const QString clientMsgId = body->value(QLatin1String("client_msg_id")).toString();
        // The sender's own id for the message is required, 1 to 100 characters long, and is kept
        // on the message below.
        if (clientMsgId.isEmpty() || clientMsgId.size() > 100)
            return badRequest(QStringLiteral("\"client_msg_id\" is expected."));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonObject location{{"latitude", asked.value(QLatin1String("latitude"))},
                             {"longitude", asked.value(QLatin1String("longitude"))}};
        if (isNumber(asked.value(QLatin1String("accuracy"))))
            location.insert(QStringLiteral("accuracy"), asked.value(QLatin1String("accuracy")));
        // Without a whole number here the location stays a fixed place: it gets no "live_until",
        // and a later attempt to move it is answered with "not_live". With a period of 900 sent at
        // 12:00:00, "live_until" becomes 12:15:00 and "updated_at" 12:00:00.
        if (const std::optional<qint64> period = wholeNumber(asked.value(QLatin1String("live_period")))) {
            if (*period < 60 || *period > 86400)
                return badRequest(QStringLiteral("\"live_period\" is 60 to 86400 seconds."));
            location.insert(QStringLiteral("live_until"), iso(now.addSecs(*period)));
            location.insert(QStringLiteral("updated_at"), iso(now));
        }
        Message &message = m_world.append(*chat, m_world.me.id, QString(), now);
        message.clientMsgId = clientMsgId;
        message.kind = QStringLiteral("location");
        message.botExtra.insert(QStringLiteral("location"), location);
        // Sending moves the user's read mark to the new message, so it does not stay behind their
        // own words.
        chat->myLastReadSeq = message.seq;
        // One JSON object serves both the broadcast and the reply, so listeners and the sender see
        // the same message.
        const QJsonObject json = m_world.messageJson(*chat, message);
        broadcast(QJsonObject{{"type", "message"}, {"message", json}});
        m_options.say(QStringLiteral("A location was sent to %1.").arg(chat->title));
        return FakeReply::json(json);
    }
    if (parts.size() != 6 || parts[5] != QLatin1String("location"))
        return std::nullopt;
    if (!body)
        return badRequest(QStringLiteral("A JSON object is expected."));
    const qint64 seq = parts[4].toLongLong();
    // Points into the chat's own list so that the change below lands in the stored message.
    // Nothing may be appended to the chat while it is in use. A deleted message is skipped and so
    // answers like one that never existed.
    Message *found = nullptr;
    for (Message &m : chat->messages)
        if (m.seq == seq && !m.deleted)
            found = &m;
    if (!found)
        return FakeReply::error(404, QStringLiteral("message_not_found"));
    QJsonObject location = found->botExtra.value(QLatin1String("location")).toObject();
    // Having a "live_until" is what makes a location live; there is no separate flag.
    const std::optional<QDateTime> until =
        location.contains(QLatin1String("live_until"))
            ? std::optional<QDateTime>(QDateTime::fromString(location.value(QLatin1String("live_until")).toString(), Qt::ISODateWithMs))
            : std::nullopt;
    // Only the user's own live locations can be changed. The seeded one was sent by the peer, so
    // it is refused here although it is still running.
    if (found->senderId != m_world.me.id || !until)
        return FakeReply::error(400, QStringLiteral("not_live"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The end itself already counts as over. This also covers a stopped location, whose end was
    // set to the moment of the stop: a second stop or a late move gets "live_ended".
    if (*until <= now)
        return FakeReply::error(400, QStringLiteral("live_ended"));
    // A stop needs no coordinates and keeps the last known ones; any in the same body are ignored.
    if (body->value(QLatin1String("stop")).toBool()) {
        location.insert(QStringLiteral("live_until"), iso(now));
        m_options.say(QStringLiteral("A live location stopped in %1.").arg(chat->title));
    } else {
        if (!isNumber(body->value(QLatin1String("latitude"))) || !isNumber(body->value(QLatin1String("longitude"))))
            return badRequest(QStringLiteral("\"latitude\" and \"longitude\" are expected."));
        // Accuracy and heading are optional, and one that is left out keeps its earlier value. A
        // move with only the two coordinates leaves an accuracy of 18 at 18.
        for (const char *key : {"latitude", "longitude", "accuracy", "heading"})
            if (isNumber(body->value(QLatin1String(key))))
                location.insert(QLatin1String(key), body->value(QLatin1String(key)));
    }
    location.insert(QStringLiteral("updated_at"), iso(now));
    // The location was edited as a copy, so without this line neither a move nor a stop would be
    // kept.
    found->botExtra.insert(QStringLiteral("location"), location);
    // A move is sent out as "message_edited", but the message itself must not carry an edit time
    // because of it.
    found->editedAt.reset();
    const QJsonObject json = m_world.messageJson(*chat, *found);
    broadcast(QJsonObject{{"type", "message_edited"}, {"message", json}});
    return FakeReply::json(json);
}

} // namespace quillmar::demo
