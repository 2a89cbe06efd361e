#pragma once
// A bot the signed-in user owns, and the changes its owner makes to it.

#include "models/BotInfo.h"
#include "models/PublicUser.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

struct BotAccount {
    PublicUser user; // its id names the bot in the bot operations
    QList<BotCommandInfo> commands;
    bool groupPrivacy = true; // in groups the bot sees only commands
    std::optional<QString> webhookUrl;
    // The bot's access key, shown to its owner only; never logged.
    std::optional<QString> token;

    // Throws json::TypeError without a user object "user", on a command that is not a command
    // object, and on any key of the wrong type.
    static BotAccount fromJson(const QJsonObject &json);

    bool operator==(const BotAccount &) const = default;
};

// What updateBot changes: only the values given are sent. Build it with the chained setters,
// e.g. BotChanges().withGroupPrivacy(false). Not an aggregate, so a temporary of it is safe
// inside a co_await expression.
class BotChanges {
public:
    BotChanges() {}

    std::optional<QString> name;
    std::optional<QString> about;
    std::optional<QList<BotCommandInfo>> commands;
    std::optional<bool> groupPrivacy;
    std::optional<QString> photoMediaId; // an uploaded photo

    BotChanges withName(QString value) const;
    BotChanges withAbout(QString value) const;
    BotChanges withCommands(QList<BotCommandInfo> value) const;
    BotChanges withGroupPrivacy(bool value) const;
    BotChanges withPhotoMediaId(QString value) const;

    // "name", "about", "commands" (in list order), "group_privacy", "photo_media_id", each only
    // when given.
    QJsonObject toJson() const;

    bool operator==(const BotChanges &) const = default;
};

} // namespace quillmar
