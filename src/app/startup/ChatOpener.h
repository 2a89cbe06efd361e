#pragma once
// How a screen opens a chat without knowing the chat screen: the app root gives the one opener
// through Services. A chat opens where every chat opens (the desktop shell's pane while the shell
// lives, else a page pushed on the navigator nearest the context).

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

class ChatOpener {
public:
    virtual ~ChatOpener() = default;

    // The page of a chat, at the message with `atSeq` when given, keeping a bot link's start
    // value for the first "/start"; the caller shows it (or pushes it in place of its own page).
    // None only where no opener was given.
    virtual QWidget *chatPage(qint64 chatId, std::optional<qint64> atSeq = std::nullopt, QString start = {}) = 0;
    // Opens what a link points at (a user, a chat, a message, an invite, a page), or says why it
    // cannot be opened.
    virtual QCoro::Task<> openLink(QWidget *context, QString link) = 0;

    // Shows the chat where chats open.
    void openChat(QWidget *context, qint64 chatId);
    // Shows the chat scrolled to the message with `seq`.
    void openAtMessage(QWidget *context, qint64 chatId, qint64 seq);
};

} // namespace quillmar
