// Drafts left in the composer and the recent search entries: memory first, then the account's
// database.
#include "state/ChatStore.h"

namespace quillmar {

namespace {

constexpr qsizetype kFoundKept = 50;

} // namespace

QString ChatStore::draftOf(qint64 chatId) const
{
    return _drafts.value(chatId);
}

void ChatStore::setDraft(qint64 chatId, const QString &text)
{
    const QString kept = text.trimmed().isEmpty() ? QString() : text;
    if (kept == draftOf(chatId))
        return;
    if (kept.isEmpty())
        _drafts.remove(chatId);
    else
        _drafts.insert(chatId, kept);
    if (_db) {
        // Nobody waits for the write; a failure only loses the draft on disk.
        try {
            _db->saveDraft(chatId, kept);
        } catch (const LocalDbError &) {
        }
    }
    notifyListeners();
}

QCoro::Task<> ChatStore::rememberFound(FoundEntry entry)
{
    const QString key = entry.key();
    QList<FoundEntry> list{entry};
    for (const FoundEntry &other : std::as_const(_found)) {
        if (list.size() >= kFoundKept)
            break;
        if (other.key() != key)
            list.append(other);
    }
    _found = std::move(list);
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->saveFound(key, entry.toJson());
    co_return;
}

QCoro::Task<> ChatStore::forgetFound(QString key)
{
    _found.removeIf([&](const FoundEntry &entry) { return entry.key() == key; });
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->removeFound(key);
    co_return;
}

QCoro::Task<> ChatStore::clearFound()
{
    _found.clear();
    _sideChanges |= kFound;
    notifyListeners();
    if (_db)
        _db->clearFound();
    co_return;
}

} // namespace quillmar
