#pragma once
// Asking whom a deletion of messages is for: the user's copy only, everyone in the chat, or the
// one the caller allows. `deleteQuestion` words the sheet for the chat at hand; `askDeleteMessages`
// shows it (the choice sheet the chat list's tidying uses too) and answers "me", "all" or none.

#include "models/Chat.h"
#include "screens/chat/ChatTidy.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar::chat {

struct DeleteQuestion {
    QString title;
    QString body;
    QList<SheetChoice> rows;
};

// Who else the deletion concerns: "everyone here", "you" (the notes chat) or the first word of
// the other person's name ("the other person" without one).
QString deletionWho(const Chat &chat);
DeleteQuestion deleteQuestion(bool forEveryone, bool forMe, const Chat &chat, int count);
QCoro::Task<std::optional<QString>> askDeleteMessages(QWidget *context, bool forEveryone, bool forMe, ChatPtr chat,
                                                      int count);

} // namespace quillmar::chat
