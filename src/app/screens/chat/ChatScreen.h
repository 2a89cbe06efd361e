#pragma once
// The screen of one chat. Until the chat screen itself is built this page names itself and the
// chat it stands for; the desktop pane and the chat stepping read its chat id.

#include "widgets/SeamPage.h"

namespace quillmar {

class Services;

class ChatScreen : public SeamPage {
    Q_OBJECT
public:
    ChatScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    // A new screen for the same chat.
    ChatScreen *fresh() const;

private:
    Services &m_services;
    qint64 m_chatId;
};

} // namespace quillmar
