#include "screens/groups/UnavailableChatScreen.h"

namespace quillmar {

UnavailableChatScreen::UnavailableChatScreen(UnavailableChat chat, QWidget *parent)
    : SeamPage(QStringLiteral("Unavailable chat"), chat.title, parent), m_chat(std::move(chat))
{
}

} // namespace quillmar
