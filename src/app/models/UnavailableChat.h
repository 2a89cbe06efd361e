#pragma once
// A group or channel of the user's that cannot be opened: suspended for breaking the rules, or
// not available in the user's country. The chat store lists them so that the user sees why.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class UnavailableChat {
public:
    qint64 id = 0;
    QString type = QStringLiteral("group"); // "group" or "channel"
    QString title;
    std::optional<QString> photoUrl;
    // Why: "country" when the chat is not available in the user's country (decided by the
    // country of the user's phone number); any other value means it is suspended.
    QString kind = QStringLiteral("rules");
    QString text = QStringLiteral("This chat is unavailable."); // the explanation to show

    // Throws json::TypeError on a missing or non-integer "id" and on any key of the wrong type.
    static UnavailableChat fromJson(const QJsonObject &json);

    bool isChannel() const { return type == QLatin1String("channel"); }

    bool operator==(const UnavailableChat &) const = default;
};

} // namespace quillmar
