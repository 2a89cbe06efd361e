#include "models/MutedChats.h"

#include "util/Json.h"

namespace quillmar {

MutedChats MutedChats::fromJson(const QJsonObject &json)
{
    MutedChats muted;
    muted.chatIds = json::optIntList(json, "chat_ids").value_or(QList<qint64>());
    const QJsonValue until = json.value(QLatin1String("muted_until"));
    if (until.isString())
        muted.mutedUntil = Timestamp::parseOrThrow(until.toString(), "muted_until");
    return muted;
}

} // namespace quillmar
