#include "models/ChatActivity.h"

#include "util/Json.h"

namespace quillmar {

namespace {

// An ISO 8601 date-time: with "Z" or an offset read in that zone, without a zone designator as
// local time; held as local time.
QDateTime localTimeFrom(const QString &text, const char *key)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw json::TypeError(QStringLiteral("\"%1\" is not an ISO 8601 time").arg(QLatin1String(key)).toStdString());
    return time.toLocalTime();
}

std::optional<PublicUser> optUser(const QJsonObject &json, const char *key)
{
    if (auto object = json::optObject(json, key))
        return PublicUser::fromJson(*object);
    return std::nullopt;
}

} // namespace

ChatActivity ChatActivity::fromJson(const QJsonObject &json)
{
    json::requireInt(json, "id");
    ChatActivity entry;
    entry.action = json::requireString(json, "action");
    entry.at = localTimeFrom(json::requireString(json, "at"), "at");
    entry.actor = optUser(json, "actor");
    entry.target = optUser(json, "target");
    entry.detail = json::stringOr(json, "detail");
    // Lenient on purpose: the entry's extra values never make the log unreadable.
    entry.data = json.value(QLatin1String("data")).toObject();
    return entry;
}

} // namespace quillmar
