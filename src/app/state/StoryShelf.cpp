#include "state/StoryShelf.h"

namespace quillmar {

std::optional<StoryGroup> StoryShelf::of(qint64 userId) const
{
    for (const StoryGroup &group : m_groups) {
        if (!group.mine && group.user.id == userId)
            return group;
    }
    return std::nullopt;
}

Story *StoryShelf::find(qint64 storyId)
{
    // A list of its own before anything in it changes.
    m_groups.detach();
    for (StoryGroup &group : m_groups) {
        for (Story &story : group.stories) {
            if (story.id == storyId)
                return &story;
        }
    }
    return nullptr;
}

std::optional<bool> StoryShelf::seen(qint64 storyId) const
{
    for (const StoryGroup &group : m_groups) {
        for (const Story &story : group.stories) {
            if (story.id == storyId)
                return story.seen;
        }
    }
    return std::nullopt;
}

bool StoryShelf::markSeen(qint64 storyId)
{
    Story *story = find(storyId);
    if (!story)
        return false;
    story->seen = true;
    return true;
}

bool StoryShelf::setVote(qint64 storyId, const QList<qint64> &counts, std::optional<qint64> myVote)
{
    Story *story = find(storyId);
    if (!story)
        return false;
    // Story::poll() hands out the widget in place: the widgets become the shelf's own first,
    // or a list read before would change with them.
    story->widgets.detach();
    if (StoryWidget *poll = story->poll()) {
        poll->counts = counts;
        poll->myVote = myVote;
    }
    story->seen = true;
    return true;
}

} // namespace quillmar
