#pragma once
// What the service's searches answer: people and channels across the whole service
// (QuillmarFound), and messages found across the user's chats (SearchHitInfo).

#include "models/ChannelPreview.h"
#include "models/ChatMessage.h"
#include "models/PublicUser.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillmar {

struct QuillmarFound {
    QList<PublicUser> users;
    QList<ChannelPreview> channels;
    bool moreUsers = false;    // another page of people exists
    bool moreChannels = false; // another page of channels exists
    // The best hits across both lists, in order: "u:" + a user id of `users`, or "c:" + a
    // channel id of `channels`.
    QList<QString> top;

    // An absent list is empty; every entry of "users" and "channels" must be an object and
    // every entry of "top" a text, else json::TypeError.
    static QuillmarFound fromJson(const QJsonObject &json);

    bool operator==(const QuillmarFound &) const = default;
};

// A message found across chats, with the chat it is in.
struct SearchHitInfo {
    qint64 chatId = 0;
    QString chatTitle;
    ChatMessage message;

    // Throws json::TypeError without "chat_id" or a "message" object, or on a key of the wrong
    // type ("chat_type" is checked to be a text but not kept). The message is read as the
    // service's, without local state.
    static SearchHitInfo fromJson(const QJsonObject &json);

    bool operator==(const SearchHitInfo &) const = default;
};

} // namespace quillmar
