/*
 * Gets a chat's page from chatPage() and shows it where chats open, doing nothing when there is no
 * page.
 */
#include "startup/ChatOpener.h"

#include "ui/Navigator.h"
#include "widgets/Opening.h"

namespace quillmar {

void ChatOpener::openChat(QWidget *context, qint64 chatId)
{
    if (QWidget *page = chatPage(chatId))
        quillmar::openChat(context, page);
}

void ChatOpener::openAtMessage(QWidget *context, qint64 chatId, qint64 seq)
{
    if (QWidget *page = chatPage(chatId, seq))
        quillmar::openChat(context, page);
}

} // namespace quillmar
