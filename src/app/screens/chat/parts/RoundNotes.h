#pragma once
// The round video notes of one message list, by row key: made when a note's row is laid out,
// kept while the row is on screen or in the build-ahead, let go once it leaves (a playing note
// then goes on in the floating player). Also where a note's row places its parts.

#include "screens/chat/parts/RoundNote.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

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

// A press held on a note's face: the face takes taps and seeks, not holds. Held 500 ms without
// the seek taking it and without moving 18 px, the press stops being the note's (`taken`: the
// note lets go, so its release is no tap) and becomes the list's hold: `start` at the press,
// `move` while the button stays down and `end` when it is let go, which it watches on the
// viewport ahead of every other filter until then.
class NoteHold : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{500};
    static constexpr double kSlop = 18;
    struct Hooks {
        std::function<void(QPoint)> start, move;
        std::function<void()> end;
    };

    explicit NoteHold(QWidget *viewport);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The pointer on the face (viewport positions); `seeking`: the note's seek took the drag.
    void press(QPoint at);
    void move(QPoint at, bool seeking);
    void release();
    bool held() const { return m_held; }

Q_SIGNALS:
    void taken();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();
    void finish();

    QPointer<QWidget> m_viewport;
    Hooks m_hooks;
    QTimer m_timer;
    QPoint m_at;
    bool m_held = false;
};

} // namespace quillmar::chat
