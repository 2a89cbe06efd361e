/*
 * Reads and writes what a bot shows about itself, with two levels of strictness. Commands go
 * through helpers that throw on a wrong shape, while the menu button is read with Qt's own
 * conversions, which yield empty values instead of failing, so a malformed button costs only the
 * button.
 */
#include "models/BotInfo.h"

#include "util/Json.h"

namespace quillmar {

BotCommandInfo BotCommandInfo::fromJson(const QJsonObject &json)
{
    return {json::requireString(json, "command"), json::stringOr(json, "description")};
}

QJsonObject BotCommandInfo::toJson() const
{
    return {{QStringLiteral("command"), command}, {QStringLiteral("description"), description}};
}

std::optional<BotMenuButton> BotMenuButton::fromJson(const QJsonValue &json)
{
    // toObject gives an empty object for any other JSON type, so the type test below rejects those
    // too.
    const QJsonObject button = json.toObject();
    if (button.value(QLatin1String("type")) != QJsonValue(QStringLiteral("web_app")))
        return std::nullopt;
    const QJsonValue url = button.value(QLatin1String("web_app")).toObject().value(QLatin1String("url"));
    if (!url.isString())
        return std::nullopt;
    const QJsonValue text = button.value(QLatin1String("text"));
    return BotMenuButton{text.isString() ? text.toString() : QStringLiteral("Open"), url.toString()};
}

BotInfo BotInfo::fromJson(const QJsonObject &json)
{
    BotInfo info;
    info.about = json::stringOr(json, "about");
    // Unlike in BotAccount, a missing list is an error here.
    for (const QJsonValue &entry : json::asArray(json::get(json, "commands"), "\"commands\""))
        info.commands.append(BotCommandInfo::fromJson(json::asObject(entry, "a command")));
    info.menuButton = BotMenuButton::fromJson(json.value(QLatin1String("menu_button")));
    return info;
}

} // namespace quillmar
