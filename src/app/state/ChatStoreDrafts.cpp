// Drafts left in the composer and the recent search entries: memory first, then the account's
// database.
#include "state/ChatStore.h"
#include "state/ChatRoom.h"

namespace quillmar {

QString ChatStore::draftOf(qint64 chatId) const
{
    return _drafts.draftOf(chatId);
}

void ChatStore::setDraft(qint64 chatId, const QString &text)
{
    const std::optional<QString> kept = _drafts.setDraft(chatId, text);
    if (!kept)
        return;
    if (_db) {
        // Nobody waits for the write; a failure only loses the draft on disk.
        try {
            _db->saveDraft(chatId, *kept);
        } catch (const LocalDbError &) {
        }
    }
    notifyListeners();
    if (const auto room = _roomOf(chatId); room && !room->_removed)
        Q_EMIT room->draftChanged();
}

QCoro::Task<> ChatStore::rememberFound(FoundEntry entry)
{
    const QString key = entry.key();
    _drafts.remember(entry);
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->saveFound(key, entry.toJson());
    co_return;
}

QCoro::Task<> ChatStore::forgetFound(QString key)
{
    _drafts.forget(key);
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->removeFound(key);
    co_return;
}

QCoro::Task<> ChatStore::clearFound()
{
    _drafts.clearFound();
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->clearFound();
    co_return;
}

} // namespace quillmar
