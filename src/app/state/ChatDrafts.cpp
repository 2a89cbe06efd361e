/*
 * Tidies drafts and recent search entries before keeping them: setDraft never stores a blank text,
 * and where a key comes twice in a list the earlier entry wins.
 */
#include "state/ChatDrafts.h"

#include <QSet>

namespace quillmar {

std::optional<QString> ChatDrafts::setDraft(qint64 chatId, const QString &text)
{
    const QString kept = text.trimmed().isEmpty() ? QString() : text;
    // An absent draft reads as an empty string, so blanks typed in a chat without a draft count as
    // no change.
    if (kept == draftOf(chatId))
        return std::nullopt;
    if (kept.isEmpty())
        m_drafts.remove(chatId);
    else
        m_drafts.insert(chatId, kept);
    return kept;
}

void ChatDrafts::setFound(const QList<FoundEntry> &entries)
{
    QList<FoundEntry> kept;
    QSet<QString> keys;
    for (const FoundEntry &entry : entries) {
        if (keys.contains(entry.key()))
            continue;
        keys.insert(entry.key());
        kept.append(entry);
    }
    m_found = std::move(kept);
}

void ChatDrafts::remember(const FoundEntry &entry)
{
    const QString key = entry.key();
    // The new entry takes the first place, which leaves room for 49 older ones.
    QList<FoundEntry> list{entry};
    for (const FoundEntry &other : std::as_const(m_found)) {
        if (list.size() >= kFoundKept)
            break;
        if (other.key() != key)
            list.append(other);
    }
    m_found = std::move(list);
}

void ChatDrafts::forget(const QString &key)
{
    m_found.removeIf([&](const FoundEntry &entry) { return entry.key() == key; });
}

void ChatDrafts::clear()
{
    m_drafts.clear();
    m_found.clear();
}

} // namespace quillmar
