#pragma once
// The pages a bot opens from the chat: its mini app (the mini app screen) and the chooser of a
// chat of the kind a bot asked for.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

class Services;

namespace chat {

struct MiniAppRequest {
    qint64 botId = 0;
    QString title;
    QString url;
    std::optional<qint64> chatId;
    std::optional<qint64> seq;
};

// Opens the bot's mini app as a full-screen page over `from`; completes when the page closes.
QCoro::Task<> openMiniApp(QWidget *from, Services &services, MiniAppRequest request);

// The id of a chat of `kind` ("channel", "group", ...) from the store's chats that the user
// picked for the bot named `botName`, or none when the sheet was dismissed.
QCoro::Task<std::optional<qint64>> chooseChatForBot(QWidget *from, Services &services, QString botName, QString kind);

} // namespace chat
} // namespace quillmar
