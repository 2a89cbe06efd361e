/*
 * Parses a call, and the answer that wraps one with its ICE servers. CallStart::fromJson hands the
 * nested object to CallInfo::fromJson, so a fault in the call fails the whole answer. Some keys
 * are read only to have their type checked, and their values are dropped.
 */
#include "models/CallInfo.h"

#include "util/IsoTime.h"
#include "util/Json.h"

namespace quillmar {

CallInfo CallInfo::fromJson(const QJsonObject &json)
{
    CallInfo call;
    call.id = json::requireInt(json, "id");
    // Both parties must be integer ids; which of them is the peer comes from "peer" and "outgoing".
    json::requireInt(json, "caller_id");
    json::requireInt(json, "callee_id");
    call.video = json::boolOr(json, "video", false);
    call.state = json::requireString(json, "state");
    call.endReason = json::optString(json, "end_reason");
    call.createdAt = isotime::lenient(json, "created_at");
    isotime::lenient(json, "answered_at"); // type-checked only
    call.duration = json::intOr(json, "duration", 0);
    if (auto peer = json::optObject(json, "peer"))
        call.peer = PublicUser::fromJson(*peer);
    call.outgoing = json::boolOr(json, "outgoing", false);
    return call;
}

CallStart CallStart::fromJson(const QJsonObject &json)
{
    CallStart start;
    start.call = CallInfo::fromJson(json::requireObject(json, "call"));
    // Without the key the list stays empty; an entry that is no object fails the whole answer.
    for (const QJsonValue &server : json::arrayOr(json, "ice_servers"))
        start.iceServers.append(json::asObject(server, "an ICE server entry"));
    return start;
}

} // namespace quillmar
