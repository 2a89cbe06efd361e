#pragma once
// The chat store's stories: the groups of the last load (the signed-in user's own group marked
// `mine`), in memory only. A load replaces the list; only a story's `seen` and its poll's counts
// and the user's vote change, each into a list of its own, so a screen holding the old list
// sees the change.

#include "models/Story.h"

#include <QList>

#include <optional>

namespace quillmar {

class StoryShelf {
public:
    const QList<StoryGroup> &groups() const { return m_groups; }
    void set(QList<StoryGroup> groups) { m_groups = std::move(groups); }
    void clear() { m_groups.clear(); }

    // The user's group, never the signed-in user's own.
    std::optional<StoryGroup> of(qint64 userId) const;
    // Whether the story is on the shelf and seen (nullopt: not on the shelf).
    std::optional<bool> seen(qint64 storyId) const;
    // Marks the story seen; false when it is not on the shelf.
    bool markSeen(qint64 storyId);
    // The poll's counts and the user's vote, and the story seen; false when it is not on the shelf.
    bool setVote(qint64 storyId, const QList<qint64> &counts, std::optional<qint64> myVote);

private:
    Story *find(qint64 storyId);

    QList<StoryGroup> m_groups;
};

} // namespace quillmar
