#pragma once
// A public channel as seen from outside, before or without joining it: what the global search,
// a channel link and the suggested channels show.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct ChannelPreview {
    qint64 id = 0; // the channel's chat id
    QString title;
    QString description;
    std::optional<QString> photoUrl;
    std::optional<QString> username;
    qint64 memberCount = 0; // subscribers
    bool isMember = false;  // the signed-in user already follows it
    qint64 lastSeq = 0;     // sequence number of its newest message
    bool countHidden = false; // the channel does not show its size
    bool verified = false;

    // Throws json::TypeError without "id" or "title", or on a key of the wrong type.
    static ChannelPreview fromJson(const QJsonObject &json);

    // "New channel" when the size is hidden, else "1 subscriber" or "N subscribers".
    QString sizeLine() const;

    bool operator==(const ChannelPreview &) const = default;
};

} // namespace quillmar
