#pragma once
// Another user as their profile page shows them, the changes the signed-in user makes to their
// own profile, and the answer to whether a username is free.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

// Written to JSON it takes the PublicUser form: phone and contact name stay with the screen.
class Profile final : public PublicUser {
public:
    std::optional<QString> phone;          // the number the service lets the signed-in user see
    std::optional<QString> nameInContacts; // the name the signed-in user saved this person under

    // Reads the PublicUser keys and "phone", "contact_name" from the same object; throws
    // json::TypeError like PublicUser::fromJson.
    static Profile fromJson(const QJsonObject &json);

    bool operator==(const Profile &) const = default;
};

// What updateProfile changes: only the values given are sent. Build it with the chained
// setters, e.g. ProfileChanges().withName("Ann"); an empty photo media id removes the photo.
// Not an aggregate, so a temporary of it is safe inside a co_await expression.
class ProfileChanges {
public:
    ProfileChanges() {}

    std::optional<QString> name;
    std::optional<QString> bio;
    std::optional<QString> photoMediaId; // an uploaded "avatar" picture, or empty to remove it

    ProfileChanges withName(QString value) const;
    ProfileChanges withBio(QString value) const;
    ProfileChanges withPhotoMediaId(QString value) const;

    // "name", "bio", "photo_media_id", each only when given; an empty object when none is.
    QJsonObject toJson() const;

    bool operator==(const ProfileChanges &) const = default;
};

struct UsernameCheck {
    bool available = false;
    // "taken", "reserved", "bot_only", or another reason the username field shows as the rules.
    std::optional<QString> reason;

    // Throws json::TypeError without a bool "available" and on a key of the wrong type.
    static UsernameCheck fromJson(const QJsonObject &json);

    bool operator==(const UsernameCheck &) const = default;
};

} // namespace quillmar
