#pragma once
// The state of a chat's live (a conference room of a group or channel).

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct LiveInfo {
    bool live = false;   // a live is running in the chat
    QString title;
    bool video = true;   // false for a voice-only live
    std::optional<qint64> startedBy;
    std::optional<QString> url;   // the conferencing server to join
    std::optional<QString> token; // the access key for the room
    bool canSpeak = false;
    bool canEnd = false;

    // Only a running live with both an address and a key can be joined.
    bool joinable() const { return live && url.has_value() && token.has_value(); }

    // Every key is optional; one of the wrong type throws json::TypeError.
    static LiveInfo fromJson(const QJsonObject &json);

    bool operator==(const LiveInfo &) const = default;
};

} // namespace quillmar
