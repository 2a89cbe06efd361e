#pragma once
// The chats selected in a chat list (the home screen's and the archive's each keep their own):
// an insertion-ordered set of chat ids that tells its listeners of every change.

#include <QList>
#include <QObject>
#include <QSet>

namespace quillmar {

class ChatSelection : public QObject {
    Q_OBJECT

public:
    explicit ChatSelection(QObject *parent = nullptr);

    // Something is selected.
    bool active() const;
    bool has(qint64 chatId) const;
    // The selected chat ids in the order they were selected.
    const QList<qint64> &ids() const;

    // Removes the id when selected, else adds it at the end; notifies always.
    void toggle(qint64 chatId);
    // Selects exactly these ids, in their order, a repeated id once; notifies always.
    void setAll(const QList<qint64> &chatIds);
    // Empties the selection; notifies only when something was selected.
    void clear();

signals:
    // Emitted synchronously from the changing call.
    void changed();

private:
    QList<qint64> order;
    QSet<qint64> members;
};

} // namespace quillmar
