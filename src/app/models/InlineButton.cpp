#include "models/InlineButton.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

InlineButton InlineButton::fromJson(const QJsonObject &json)
{
    InlineButton button;
    button.text = json::stringOr(json, "text");
    button.callbackData = json::optString(json, "callback_data");
    button.url = json::optString(json, "url");
    if (auto webApp = json::optObject(json, "web_app"))
        button.webAppUrl = json::optString(*webApp, "url");
    return button;
}

QJsonObject InlineButton::toJson() const
{
    QJsonObject json{{QStringLiteral("text"), text}};
    if (callbackData)
        json.insert(QStringLiteral("callback_data"), *callbackData);
    if (url)
        json.insert(QStringLiteral("url"), *url);
    if (webAppUrl)
        json.insert(QStringLiteral("web_app"), QJsonObject{{QStringLiteral("url"), *webAppUrl}});
    return json;
}

std::optional<InlineKeyboard> keyboardFrom(const QJsonValue &markup)
{
    if (!markup.isObject())
        return std::nullopt;
    const QJsonValue rowsValue = markup.toObject().value(QLatin1String("inline_keyboard"));
    if (!rowsValue.isArray() || rowsValue.toArray().isEmpty())
        return std::nullopt;
    InlineKeyboard keyboard;
    for (const QJsonValue &rowValue : rowsValue.toArray()) {
        if (!rowValue.isArray())
            continue;
        QList<InlineButton> row;
        for (const QJsonValue &entry : rowValue.toArray()) {
            if (entry.isObject())
                row.append(InlineButton::fromJson(entry.toObject()));
        }
        keyboard.append(row);
    }
    return keyboard;
}

QJsonObject keyboardJson(const InlineKeyboard &keyboard)
{
    QJsonArray rows;
    for (const auto &row : keyboard) {
        QJsonArray buttons;
        for (const InlineButton &button : row)
            buttons.append(button.toJson());
        rows.append(buttons);
    }
    return {{QStringLiteral("inline_keyboard"), rows}};
}

} // namespace quillmar
