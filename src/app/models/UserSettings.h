#pragma once
// The account's privacy and notification settings, and the people who may always or never call
// whatever the calls setting says.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillmar {

// Privacy values are "everyone", "contacts" or "nobody"; kept as the service sends them.
struct UserSettings {
    QString lastSeenPrivacy;
    QString groupsPrivacy;  // who may add the user to groups and channels
    QString phonePrivacy = QStringLiteral("contacts");
    QString phoneFind = QStringLiteral("everyone"); // who may find the user by phone number
    QString callsPrivacy = QStringLiteral("contacts");
    bool readReceipts = false;
    bool notifyPrivate = false;
    bool notifyGroups = false;
    bool notifyChannels = false;
    bool notifyPreview = false; // notifications show the message text

    // Throws json::TypeError when "last_seen_privacy", "groups_privacy", "read_receipts" or one
    // of the four notify flags is missing, and on any key of the wrong type.
    static UserSettings fromJson(const QJsonObject &json);

    bool operator==(const UserSettings &) const = default;
};

struct CallPrivacyExceptions {
    QList<PublicUser> allow; // may always call
    QList<PublicUser> deny;  // may never call

    // Both "allow" and "deny" must be lists of user objects.
    static CallPrivacyExceptions fromJson(const QJsonObject &json);

    bool operator==(const CallPrivacyExceptions &) const = default;
};

} // namespace quillmar
