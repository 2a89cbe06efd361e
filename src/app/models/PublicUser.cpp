/*
 * Reads and writes user records and picks the name to show for them. Both classes read their
 * common keys through readPublicFields, and Me adds its own keys on top when reading and writing.
 * displayName consults the shared contact names on each call, so its result can change while the
 * record stays the same.
 */
#include "models/PublicUser.h"

#include "models/PeopleNames.h"
#include "util/Json.h"

namespace quillmar {

// Writes into the object itself so that derived classes can fill their base part. A throw midway
// leaves the earlier fields set, so read into a fresh object, as the fromJson methods do.
void PublicUser::readPublicFields(const QJsonObject &json)
{
    id = json::requireInt(json, "id");
    username = json::optString(json, "username");
    name = json::stringOr(json, "name");
    bio = json::stringOr(json, "bio");
    photoUrl = json::optString(json, "photo_url");
    isBot = json::boolOr(json, "is_bot", false);
    isVerified = json::boolOr(json, "is_verified", false);
    inviteLevel = json::truncatedOr(json, "invite_level", 0);
}

PublicUser PublicUser::fromJson(const QJsonObject &json)
{
    PublicUser user;
    user.readPublicFields(json);
    return user;
}

QJsonObject PublicUser::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), json::orNull(username)},
        {QStringLiteral("name"), name},
        {QStringLiteral("bio"), bio},
        {QStringLiteral("photo_url"), json::orNull(photoUrl)},
        {QStringLiteral("is_bot"), isBot},
        {QStringLiteral("is_verified"), isVerified},
        {QStringLiteral("invite_level"), inviteLevel},
    };
}

QString PublicUser::ownName() const
{
    if (!name.isEmpty())
        return name;
    if (username)
        return QLatin1Char('@') + *username;
    return QStringLiteral("User");
}

QString PublicUser::displayName() const
{
    // A person named "Anna" whose id is published as "Mum" shows as "Mum"; a bot skips the lookup.
    if (!isBot) {
        if (auto contactName = PeopleNames::of(id))
            return *contactName;
    }
    return ownName();
}

Me Me::fromJson(const QJsonObject &json)
{
    Me me;
    me.readPublicFields(json);
    me.email = json::optString(json, "email");
    me.profileComplete = json::boolOr(json, "profile_complete", false);
    me.phone = json::optString(json, "phone");
    me.needsPhone = json::boolOr(json, "needs_phone", false);
    me.isStaff = json::boolOr(json, "is_staff", false);
    me.inviteCode = json::stringOr(json, "invite_code");
    return me;
}

QJsonObject Me::toJson() const
{
    // The qualified call runs the base version; a plain toJson() would call this override again
    // without end.
    QJsonObject json = PublicUser::toJson();
    json.insert(QStringLiteral("email"), json::orNull(email));
    json.insert(QStringLiteral("profile_complete"), profileComplete);
    json.insert(QStringLiteral("phone"), json::orNull(phone));
    json.insert(QStringLiteral("needs_phone"), needsPhone);
    json.insert(QStringLiteral("is_staff"), isStaff);
    json.insert(QStringLiteral("invite_code"), inviteCode);
    return json;
}

} // namespace quillmar
