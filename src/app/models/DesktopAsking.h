#pragma once
// The computer that asks to be signed in, as the approving phone sees it.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct DesktopAsking {
    QString device = QStringLiteral("A computer");
    QString platform;
    QString ip;
    std::optional<QString> country;

    static DesktopAsking fromJson(const QJsonObject &json);

    bool operator==(const DesktopAsking &) const = default;
};

} // namespace quillmar
