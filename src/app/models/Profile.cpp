/*
 * Reads profiles and username checks from JSON and builds the body of a profile change. Each
 * setter returns a changed copy, so calls chain and the original stays as it was.
 */
#include "models/Profile.h"

#include "util/Json.h"

namespace quillmar {

Profile Profile::fromJson(const QJsonObject &json)
{
    Profile profile;
    // Fills the inherited fields in place; PublicUser::fromJson would return a base object instead
    // of a Profile.
    profile.readPublicFields(json);
    profile.phone = json::optString(json, "phone");
    profile.nameInContacts = json::optString(json, "contact_name");
    return profile;
}

ProfileChanges ProfileChanges::withName(QString value) const
{
    ProfileChanges next = *this;
    next.name = std::move(value);
    return next;
}

ProfileChanges ProfileChanges::withBio(QString value) const
{
    ProfileChanges next = *this;
    next.bio = std::move(value);
    return next;
}

ProfileChanges ProfileChanges::withPhotoMediaId(QString value) const
{
    ProfileChanges next = *this;
    next.photoMediaId = std::move(value);
    return next;
}

QJsonObject ProfileChanges::toJson() const
{
    QJsonObject body;
    // The tests ask whether a value was given, not whether it has text: withBio("") writes an
    // empty "bio", while an untouched bio writes no key.
    if (name)
        body.insert(QStringLiteral("name"), *name);
    if (bio)
        body.insert(QStringLiteral("bio"), *bio);
    if (photoMediaId)
        body.insert(QStringLiteral("photo_media_id"), *photoMediaId);
    return body;
}

UsernameCheck UsernameCheck::fromJson(const QJsonObject &json)
{
    UsernameCheck check;
    const std::optional<bool> available = json::optBool(json, "available");
    if (!available)
        throw json::TypeError("\"available\" is missing");
    check.available = *available;
    check.reason = json::optString(json, "reason");
    return check;
}

} // namespace quillmar
