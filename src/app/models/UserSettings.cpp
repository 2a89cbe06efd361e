#include "models/UserSettings.h"

#include "util/Json.h"

namespace quillmar {

namespace {

bool requireBool(const QJsonObject &json, const char *key)
{
    const std::optional<bool> value = json::optBool(json, key);
    if (!value)
        throw json::TypeError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)).toStdString());
    return *value;
}

QList<PublicUser> users(const QJsonObject &json, const char *key)
{
    QList<PublicUser> list;
    for (const QJsonValue &entry : json::asArray(json::get(json, key), key))
        list.append(PublicUser::fromJson(json::asObject(entry, "a user")));
    return list;
}

} // namespace

UserSettings UserSettings::fromJson(const QJsonObject &json)
{
    UserSettings settings;
    settings.lastSeenPrivacy = json::requireString(json, "last_seen_privacy");
    settings.groupsPrivacy = json::requireString(json, "groups_privacy");
    settings.phonePrivacy = json::stringOr(json, "phone_privacy", settings.phonePrivacy);
    settings.phoneFind = json::stringOr(json, "phone_find", settings.phoneFind);
    settings.callsPrivacy = json::stringOr(json, "calls_privacy", settings.callsPrivacy);
    settings.readReceipts = requireBool(json, "read_receipts");
    settings.notifyPrivate = requireBool(json, "notify_private");
    settings.notifyGroups = requireBool(json, "notify_groups");
    settings.notifyChannels = requireBool(json, "notify_channels");
    settings.notifyPreview = requireBool(json, "notify_preview");
    return settings;
}

CallPrivacyExceptions CallPrivacyExceptions::fromJson(const QJsonObject &json)
{
    return {users(json, "allow"), users(json, "deny")};
}

} // namespace quillmar
