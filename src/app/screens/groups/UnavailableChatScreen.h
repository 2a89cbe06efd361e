#pragma once
// The screen of a group or channel that can no longer be opened (suspended, or not available in
// the user's country), from which the user can leave it. Until it is built this page names itself
// and the chat it stands for.

#include "models/UnavailableChat.h"
#include "widgets/SeamPage.h"

namespace quillmar {

class UnavailableChatScreen : public SeamPage {
    Q_OBJECT
public:
    explicit UnavailableChatScreen(UnavailableChat chat, QWidget *parent = nullptr);
    const UnavailableChat &chat() const { return m_chat; }

private:
    UnavailableChat m_chat;
};

} // namespace quillmar
