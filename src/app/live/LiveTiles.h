#pragma once
// What the live screen shows of its room: the camera tiles (who is on camera, those speaking
// first), the names of those speaking, and how many are watching.

#include "platform/LiveRoom.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar::live {

struct LiveTile {
    LiveParticipant participant;
    LiveVideo video;
    // What keeps its view: the track's id, or the participant's identity when it has none.
    QString key() const { return video.trackId.isEmpty() ? participant.identity : video.trackId; }
};

// Every held, unmuted video of the remote participants in the room's order and then of the own
// participant, those of active speakers moved to the front (each group keeping its order).
QList<LiveTile> cameraTiles(const QList<LiveParticipant> &remotes, const std::optional<LiveParticipant> &local,
                            const QStringList &speakers);

// The names of the active speakers in the room's order ("Someone" for an empty name); the own
// participant is named as the room names it.
QStringList speakerNames(const QList<LiveParticipant> &remotes, const std::optional<LiveParticipant> &local,
                         const QStringList &speakers);

// The header's second line: the first two speakers' names and " speaking", else `chatName`.
QString speakingLine(const QStringList &names, const QString &chatName);

// The stage's notice without tiles: "<first> is speaking", else "Nobody is on camera right now".
QString quietStageText(const QStringList &names);

inline int watchingCount(const QList<LiveParticipant> &remotes) { return int(remotes.size()) + 1; }

} // namespace quillmar::live
