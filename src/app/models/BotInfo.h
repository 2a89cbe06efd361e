#pragma once
// What a bot shows about itself: its about text, its slash commands and the menu button beside
// the composer that opens its mini app.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

struct BotCommandInfo {
    QString command;     // without the slash
    QString description; // empty when the bot gives none

    // Throws json::TypeError without a text "command" and on a key of the wrong type.
    static BotCommandInfo fromJson(const QJsonObject &json);
    // "command" and "description".
    QJsonObject toJson() const;

    bool operator==(const BotCommandInfo &) const = default;
};

struct BotMenuButton {
    QString text; // the caption, "Open" when the bot gives none
    QString url;  // the mini app's address: data for the mini-app screen, never opened here

    // Lenient: a button only for an object of type exactly "web_app" whose "web_app" object holds
    // a text "url"; anything else, of any JSON type, yields none.
    static std::optional<BotMenuButton> fromJson(const QJsonValue &json);

    bool operator==(const BotMenuButton &) const = default;
};

struct BotInfo {
    QString about;
    QList<BotCommandInfo> commands; // in the order sent
    std::optional<BotMenuButton> menuButton;

    // Throws json::TypeError without a list "commands", on an entry that is not a command object,
    // and on an "about" that is not text.
    static BotInfo fromJson(const QJsonObject &json);

    bool operator==(const BotInfo &) const = default;
};

} // namespace quillmar
