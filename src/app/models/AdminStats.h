#pragma once
// The staff console's overview: service counts by name.

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace quillmar {

struct AdminStats {
    QMap<QString, qint64> counts; // every key of the answer

    // The count under `name`, 0 when the service did not send it.
    qint64 count(const QString &name) const { return counts.value(name, 0); }

    // Throws json::TypeError when any value is not an integer.
    static AdminStats fromJson(const QJsonObject &json);

    bool operator==(const AdminStats &) const = default;
};

} // namespace quillmar
