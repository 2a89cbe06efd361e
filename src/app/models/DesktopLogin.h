#pragma once
// The state of a desktop sign-in request.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct DesktopLogin {
    // "done": signed in, `token` is the desktop login token; "expired": the request is dead;
    // anything else: the service is still waiting.
    QString state = QStringLiteral("expired");
    std::optional<QString> token;

    bool done() const { return state == QLatin1String("done"); }
    bool expired() const { return state == QLatin1String("expired"); }

    static DesktopLogin fromJson(const QJsonObject &json);

    bool operator==(const DesktopLogin &) const = default;
};

} // namespace quillmar
