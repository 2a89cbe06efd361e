/*
 * Builds chat screens from the shared services and passes links on to the link openers, so users
 * of ChatOpener need to include neither.
 */
#include "root/ChatPages.h"

#include "screens/chat/ChatScreen.h"
#include "screens/text/OpenAnyLink.h"

namespace quillmar {

QWidget *ChatPages::chatPage(qint64 chatId, std::optional<qint64> atSeq, QString start)
{
    return new ChatScreen(m_services, chatId, nullptr, atSeq, std::move(start));
}

QCoro::Task<> ChatPages::openLink(QWidget *context, QString link)
{
    co_await text::openAnyLink(text::linkPlacesOf(m_services), context, std::move(link));
}

} // namespace quillmar
