/*
 * Turns a room's participants and the identities of its active speakers into an ordered list of
 * camera tiles and short lines of text. The functions keep no state, and the text functions take
 * names of the kind speakerNames returns.
 */
#include "live/LiveTiles.h"

#include <algorithm>

namespace quillmar::live {

namespace {

QString nameOf(const LiveParticipant &p)
{
    return p.name.isEmpty() ? QStringLiteral("Someone") : p.name;
}

} // namespace

QList<LiveTile> cameraTiles(const QList<LiveParticipant> &remotes, const std::optional<LiveParticipant> &local,
                            const QStringList &speakers)
{
    QList<LiveTile> tiles;
    auto take = [&](const LiveParticipant &p) {
        // A participant with two usable videos gets two tiles, one with none gets no tile.
        for (const LiveVideo &video : p.videos)
            if (video.sink && !video.muted)
                tiles.append(LiveTile{.participant = p, .video = video});
    };
    for (const LiveParticipant &p : remotes)
        take(p);
    if (local)
        take(*local);
    // A stable partition keeps tiles from shuffling within their group: A, B, C, D with B and D
    // speaking becomes B, D, A, C.
    std::stable_partition(tiles.begin(), tiles.end(),
                          [&](const LiveTile &t) { return speakers.contains(t.participant.identity); });
    return tiles;
}

QStringList speakerNames(const QList<LiveParticipant> &remotes, const std::optional<LiveParticipant> &local,
                         const QStringList &speakers)
{
    QStringList names;
    for (const QString &identity : speakers) {
        if (local && local->identity == identity) {
            names << nameOf(*local);
            continue;
        }
        const auto found = std::find_if(remotes.begin(), remotes.end(),
                                        [&](const LiveParticipant &p) { return p.identity == identity; });
        // An identity that matches nobody is skipped, so the result can be shorter than the list
        // of speakers.
        if (found != remotes.end())
            names << nameOf(*found);
    }
    return names;
}

QString speakingLine(const QStringList &names, const QString &chatName)
{
    if (names.isEmpty())
        return chatName;
    return names.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" speaking");
}

QString quietStageText(const QStringList &names)
{
    return names.isEmpty() ? QStringLiteral("Nobody is on camera right now") : names.first() + QStringLiteral(" is speaking");
}

} // namespace quillmar::live
