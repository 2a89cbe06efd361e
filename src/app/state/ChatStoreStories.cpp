// Stories in the store, and the check that the user's own notes chat is known. Stories live in
// memory only: a load replaces the list, and only a story's `seen` and its poll's counts and
// the user's vote change in place.
#include "state/ChatStore.h"

#include "media/MediaTools.h"
#include "util/Json.h"

namespace quillmar {

// A failed load is swallowed and the list already shown stays.
QCoro::Task<> ChatStore::loadStories()
{
    const Run run(this);
    try {
        QList<StoryGroup> groups = co_await _api.stories();
        if (!run.current())
            co_return;
        // The side-change flag is set together with the new list and before the notification, so
        // listeners find both in place.
        _stories.set(std::move(groups));
        _sideChanges |= kStories;
        notifyListeners();
    } catch (...) {
    }
}

// Opens the private chat with the user's own id when no loaded chat is marked as notes. A failure
// is ignored; every sync calls this again once the chat list is applied.
QCoro::Task<> ChatStore::_haveNotes()
{
    if (!_myId)
        co_return;
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (chat->notes)
            co_return;
    }
    const Run run(this);
    try {
        ChatPtr notes = std::make_shared<const Chat>(co_await _api.openPrivateChat(*_myId));
        if (!run.current())
            co_return;
        _putChat(notes);
        if (_db)
            _db->saveChat(*notes);
        notifyListeners();
    } catch (...) {
    }
}

std::optional<StoryGroup> ChatStore::storyOf(qint64 userId) const
{
    return _stories.of(userId);
}

QCoro::Task<> ChatStore::sawStory(Story story)
{
    // The store's own flag outranks the one in the passed copy, which may be older; the copy
    // counts only when the store has no answer for this story. A story already seen is not
    // reported again.
    if (_stories.seen(story.id).value_or(story.seen))
        co_return;
    // Marked before the request, so the view changes at once; a failed report does not undo it.
    if (_stories.markSeen(story.id))
        _sideChanges |= kStories;
    notifyListeners();
    try {
        co_await _api.viewStory(story.id);
    } catch (...) {
    }
}

// Uploads run in order, song, overlay, then the media, because the later requests need the earlier
// ids. Any failure reaches the caller before the clean-up, so the files are still there for
// another try.
QCoro::Task<> ChatStore::postStory(LocalAttachment media, QString caption, std::optional<StorySong> song,
                                   std::function<void(double)> onProgress, QList<QJsonObject> widgets)
{
    // Each step checks the store: after a stop or a change of account nothing more is sent.
    const Run run(this);
    std::optional<QString> songId;
    if (song) {
        const MediaInfo uploaded = co_await _api.uploadMedia(QStringLiteral("file"), song->path, song->fileName, song->mime);
        if (!run.current())
            co_return;
        songId = uploaded.id;
    }
    const std::optional<QString> overlayId = co_await _uploadOverlay(media);
    if (!run.current())
        co_return;
    const UploadOptions options =
        UploadOptions().withDuration(media.durationMs).withOverlay(overlayId).withProgress(std::move(onProgress));
    const MediaInfo uploaded = co_await _api.uploadMedia(media.kind, media.path, media.name, media.mime, options);
    if (!run.current())
        co_return;
    std::optional<QJsonObject> music;
    if (song && songId)
        music = song->toJson(*songId);
    co_await _api.postStory(uploaded.id, caption, music, widgets);
    // Cleaned before the run is checked: the story has been posted, so these files are done with
    // even if the store has stopped meanwhile.
    co_await cleanOutbox(media.overlayPath);
    if (song)
        co_await cleanOutbox(song->path);
    if (!run.current())
        co_return;
    co_await loadStories();
}

// The list is not edited here; it is loaded again once the service has agreed. A refused deletion
// throws to the caller and leaves the list alone.
QCoro::Task<> ChatStore::deleteStory(Story story)
{
    const Run run(this);
    co_await _api.deleteStory(story.id);
    if (!run.current())
        co_return;
    co_await loadStories();
}

QCoro::Task<> ChatStore::voteStory(Story story, qint64 option)
{
    if (!story.poll())
        co_return;
    const Run run(this);
    const QJsonObject answer = co_await _api.voteStory(story.id, option);
    if (!run.current())
        co_return;
    // A missing "counts" is read as an empty list and a missing "my_vote" as no value, so a short
    // answer does not fail here.
    const QList<qint64> counts = json::optIntList(answer, "counts").value_or(QList<qint64>());
    const std::optional<qint64> myVote = json::optInt(answer, "my_vote");
    // When the store took no vote, there is no change to announce.
    if (!_stories.setVote(story.id, counts, myVote))
        co_return;
    _sideChanges |= kStories;
    notifyListeners();
}

} // namespace quillmar
