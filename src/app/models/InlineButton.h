#pragma once
// A button of the inline keyboard under a bot's message, and the keyboard itself: rows of
// buttons, in the form the service sends under a message's "markup".

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

class InlineButton {
public:
    QString text;
    std::optional<QString> callbackData; // sent to the bot when pressed
    std::optional<QString> url;          // opened when pressed
    std::optional<QString> webAppUrl;    // a bot mini app opened when pressed ("web_app": {"url"})

    // Throws json::TypeError on a key of the wrong type ("web_app" must be an object).
    static InlineButton fromJson(const QJsonObject &json);
    // "text" always; "callback_data", "url" and "web_app" only when present.
    QJsonObject toJson() const;

    bool operator==(const InlineButton &) const = default;
};

using InlineKeyboard = QList<QList<InlineButton>>;

// Reads a message's "markup", lenient about its shape: nullopt unless it is an object whose
// "inline_keyboard" is a non-empty list; entries that are not lists are skipped, and inside a
// row entries that are not objects. A button object with a key of the wrong type still throws.
std::optional<InlineKeyboard> keyboardFrom(const QJsonValue &markup);
// {"inline_keyboard": [[button, ...], ...]}
QJsonObject keyboardJson(const InlineKeyboard &keyboard);

} // namespace quillmar
