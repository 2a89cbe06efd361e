#pragma once
// The chat store's drafts (the text left in each chat's composer) and recent search entries
// (newest first, each key once, at most 50), in memory. The store writes them to the database.

#include "models/FoundEntry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quillmar {

class ChatDrafts {
public:
    static constexpr qsizetype kFoundKept = 50;

    QString draftOf(qint64 chatId) const { return m_drafts.value(chatId); }
    // A text of blanks only removes the draft; any other text is kept as it is. The text as
    // kept (empty: none), or nullopt when nothing changed.
    std::optional<QString> setDraft(qint64 chatId, const QString &text);
    void setDrafts(QHash<qint64, QString> drafts) { m_drafts = std::move(drafts); }

    const QList<FoundEntry> &found() const { return m_found; }
    // Read from the database: a key seen before is left out.
    void setFound(const QList<FoundEntry> &entries);
    // The entry goes first; an older entry of the same key goes; the oldest beyond 50 go.
    void remember(const FoundEntry &entry);
    void forget(const QString &key);
    void clearFound() { m_found.clear(); }

    void clear();

private:
    QHash<qint64, QString> m_drafts;
    QList<FoundEntry> m_found;
};

} // namespace quillmar
