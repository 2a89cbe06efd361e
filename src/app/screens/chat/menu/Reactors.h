#pragma once
// Who reacted to a message: `showReactors` asks the service (only for a message with a sequence
// number) and shows a bottom sheet with one row per entry in the order received: the user's
// avatar (radius 24), their display name (the address book's name for people, always their own
// for bots) on one line, and the emoji at 22 px. A failure shows a short notice instead, and
// nothing shows once the asking view has gone.

#include "models/ChatMessage.h"
#include "models/ReactedUser.h"

#include <QList>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quillmar {
class ApiClient;
class PhotoLoader;
}

namespace quillmar::chat {

// The sheet's list (one row per entry); rows do nothing when tapped.
QWidget *reactorsList(const QList<ReactedUser> &entries, PhotoLoader *photos);

QCoro::Task<> showReactors(QWidget *context, ApiClient &api, PhotoLoader *photos, MessagePtr message);

} // namespace quillmar::chat
