#include "screens/chat/ChatScreen.h"

#include "startup/Services.h"
#include "state/ChatStore.h"

namespace quillmar {

namespace {
QString titleOf(Services &services, qint64 chatId)
{
    const ChatPtr chat = services.store().chat(chatId);
    return chat ? chat->title : QStringLiteral("Chat %1").arg(chatId);
}
} // namespace

ChatScreen::ChatScreen(Services &services, qint64 chatId, QWidget *parent)
    : SeamPage(QStringLiteral("Chat"), titleOf(services, chatId), parent), m_services(services),
      m_chatId(chatId)
{
}

ChatScreen *ChatScreen::fresh() const
{
    return new ChatScreen(m_services, m_chatId);
}

} // namespace quillmar
