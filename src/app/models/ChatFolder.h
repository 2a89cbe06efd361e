#pragma once
// A chat folder the user defined: a name and the chats in it, in the folder's order. The
// service sends folders in the folder operations and in the "folders" event; the client sends
// them back in the same form when folders change.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace quillmar {

class ChatFolder {
public:
    qint64 id = 0;
    QString name;
    QList<qint64> chatIds;

    // Throws json::TypeError on a missing or non-integer "id", a "name" that is not text, or a
    // "chat_ids" that is not a list of integers.
    static ChatFolder fromJson(const QJsonObject &json);
    // The folders of an answer or event: its "folders" list. A value that is not an object, or
    // an absent or null "folders", gives none; a "folders" that is not a list of folder objects
    // throws json::TypeError.
    static QList<ChatFolder> listFromJson(const QJsonValue &value);

    // {"id": integer, "name": text, "chat_ids": [integers]}
    QJsonObject toJson() const;

    bool operator==(const ChatFolder &) const = default;
};

} // namespace quillmar
