#pragma once
// A public channel as seen from outside, before or without joining it: what the channel
// preview, the suggested channels and the search results show.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class ChannelPreview {
public:
    qint64 id = 0; // the channel's chat id
    QString title;
    QString description;
    std::optional<QString> photoUrl;
    std::optional<QString> username;
    qint64 memberCount = 0; // subscribers
    bool isMember = false;  // the user already follows it
    qint64 lastSeq = 0;     // sequence number of its newest message
    bool countHidden = false;
    bool verified = false;

    // Throws json::TypeError on a missing or non-integer "id", a missing "title", and on any key
    // of the wrong type.
    static ChannelPreview fromJson(const QJsonObject &json);

    // "New channel" while the size is hidden, else "1 subscriber" or "<n> subscribers".
    QString sizeLine() const;

    bool operator==(const ChannelPreview &) const = default;
};

} // namespace quillmar
