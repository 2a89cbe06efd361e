// Stories in the store, and the check that the user's own notes chat is known.
#include "state/ChatStore.h"

namespace quillmar {

QCoro::Task<> ChatStore::loadStories()
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    try {
        QList<StoryGroup> groups = co_await _api.stories();
        if (!current(self, generation))
            co_return;
        stories = std::move(groups);
        notifyListeners();
    } catch (...) {
    }
}

QCoro::Task<> ChatStore::_haveNotes()
{
    if (!_myId)
        co_return;
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (chat->notes)
            co_return;
    }
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    try {
        auto notes = std::make_shared<Chat>(co_await _api.openPrivateChat(*_myId));
        if (!current(self, generation))
            co_return;
        _chats.insert(notes->id, notes);
        if (_db)
            _db->saveChat(*notes);
        notifyListeners();
    } catch (...) {
    }
}

} // namespace quillmar
