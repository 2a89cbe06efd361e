#pragma once
// Where a message comes from when it was not written here: the origin of a forwarded message
// (ForwardInfo), and the note on a message imported from another messenger's export
// (ImportedNote, read from the message's extra data).

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

#include "util/Time.h"

namespace quillmar {

class ForwardInfo {
public:
    std::optional<qint64> chatId;
    std::optional<qint64> seq;
    std::optional<qint64> senderId;
    QString name; // the author's name to show

    static ForwardInfo fromJson(const QJsonObject &json); // throws json::TypeError on wrong types
    QJsonObject toJson() const;

    bool operator==(const ForwardInfo &) const = default;
};

class ImportedNote {
public:
    QString name;                   // the author's name as the export gave it
    std::optional<Timestamp> at;    // when the message was first written there

    // Lenient: nullopt unless `extra` is an object whose "imported" is an object. An "at" that
    // is not a parseable time gives no time. Throws json::TypeError only on a non-text "name"
    // or "app".
    static std::optional<ImportedNote> from(const QJsonValue &extra);

    bool operator==(const ImportedNote &) const = default;
};

} // namespace quillmar
