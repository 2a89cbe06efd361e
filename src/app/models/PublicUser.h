#pragma once
// Users as the service describes them: `PublicUser` for anyone the client shows, `Me` for the
// signed-in account. Plain values: a new answer makes a new record, and holders share them
// read-only (`UserRef`).

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillmar {

class PublicUser {
public:
    qint64 id = 0;
    std::optional<QString> username; // without the leading "@"
    QString name;
    QString bio;
    std::optional<QString> photoUrl; // absolute, or a path under the API origin (absoluteUrl)
    bool isBot = false;
    bool isVerified = false;
    qint64 inviteLevel = 0; // stars earned by inviting friends; 0 = none

    PublicUser() = default;
    PublicUser(const PublicUser &) = default;
    PublicUser &operator=(const PublicUser &) = default;
    virtual ~PublicUser() = default;

    // Throws json::TypeError on a missing or non-integer "id" and on any key of the wrong type.
    static PublicUser fromJson(const QJsonObject &json);
    virtual QJsonObject toJson() const;

    // The name the user gave themselves: the name, else "@username", else "User".
    QString ownName() const;
    // What lists, headers and notices show: the contact name for people, else ownName.
    QString displayName() const;

    bool operator==(const PublicUser &) const = default;

protected:
    void readPublicFields(const QJsonObject &json);
};

class Me final : public PublicUser {
public:
    std::optional<QString> email;
    bool profileComplete = false;
    std::optional<QString> phone;
    bool needsPhone = false;
    bool isStaff = false;
    QString inviteCode;

    static Me fromJson(const QJsonObject &json);
    QJsonObject toJson() const override;

    bool operator==(const Me &) const = default;
};

using UserRef = std::shared_ptr<const PublicUser>;
using MeRef = std::shared_ptr<const Me>;

} // namespace quillmar
