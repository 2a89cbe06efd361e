#pragma once
// The round video notes of one message list, by row key: made when a note's row is laid out,
// kept while the row is on screen or in the build-ahead, let go once it leaves (a playing note
// then goes on in the floating player). Also where a note's row places its parts.

#include "screens/chat/RoundNote.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace quillmar {
class Services;
}

namespace quillmar::chat {

// The notes of a chat screen: the shared cache, photo loader and store, the voice player to pause.
RoundNoteContext roundNotesFor(Services &services);

// Where a note's row puts the note and its meta chip, relative to the row.
struct NoteRowPlace {
    QRectF face;
    QRectF meta;
    int height = 0;
};

class RoundNotes : public QObject {
    Q_OBJECT
public:
    explicit RoundNotes(RoundNoteContext context, QObject *parent = nullptr);
    ~RoundNotes() override;

    // A message the list shows as a round note: a quick video that is not deleted.
    static bool handles(const ChatMessage &message) { return !message.deleted && message.isQuickVideo(); }
    // The row of `width` (its column starting `inset` from the left) with the note grown to `t`
    // and a meta chip of `metaSize`.
    static NoteRowPlace place(double width, double inset, bool mine, bool joinedAbove, bool joinedBelow, double t,
                              const QSizeF &metaSize);

    RoundNote *noteFor(const QString &rowKey, const MessagePtr &message);
    RoundNote *existing(const QString &rowKey) const;
    void keepOnly(const QSet<QString> &rowKeys);
    QStringList keys() const { return m_notes.keys(); }

Q_SIGNALS:
    void changed(const QString &rowKey);
    // The note grows or shrinks: its row measures again.
    void resized(const QString &rowKey);
    // The note has grown and plays: the list shows it whole.
    void growDone(const QString &rowKey);
    // The row's note was let go: a new one starts small.
    void dropped(const QString &rowKey);

private:
    RoundNoteContext m_context;
    QHash<QString, std::shared_ptr<RoundNote>> m_notes;
};

} // namespace quillmar::chat
