#include "models/ChatSelection.h"

namespace quillmar {

ChatSelection::ChatSelection(QObject *parent) : QObject(parent) {}

bool ChatSelection::active() const
{
    return !order.isEmpty();
}

bool ChatSelection::has(qint64 chatId) const
{
    return members.contains(chatId);
}

const QList<qint64> &ChatSelection::ids() const
{
    return order;
}

void ChatSelection::toggle(qint64 chatId)
{
    if (members.remove(chatId)) {
        order.removeOne(chatId);
    } else {
        members.insert(chatId);
        order.append(chatId);
    }
    emit changed();
}

void ChatSelection::setAll(const QList<qint64> &chatIds)
{
    order.clear();
    members.clear();
    for (qint64 chatId : chatIds) {
        if (!members.contains(chatId)) {
            members.insert(chatId);
            order.append(chatId);
        }
    }
    emit changed();
}

void ChatSelection::clear()
{
    if (order.isEmpty())
        return;
    order.clear();
    members.clear();
    emit changed();
}

} // namespace quillmar
