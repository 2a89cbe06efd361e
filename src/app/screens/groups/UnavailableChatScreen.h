#pragma once
// The screen of a group or channel that can no longer be opened (suspended, or not available in
// the user's country): it says why and lets the user leave it.

#include "models/UnavailableChat.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace quillmar {

class ChatStore;

namespace ui {
class Button;
}

class UnavailableChatScreen : public QWidget {
    Q_OBJECT
public:
    UnavailableChatScreen(ChatStore &store, UnavailableChat chat, QWidget *parent = nullptr);
    const UnavailableChat &chat() const { return m_chat; }
    bool leaving() const { return m_leaving; }
    QString title() const;
    QString headline() const;
    QString note() const;
    ui::Button *leaveButton() const { return m_leave; }
    // Asks, then leaves and closes (or says why it couldn't).
    QCoro::Task<> leave();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setLeaving(bool leaving);
    QString kindWord() const { return m_chat.isChannel() ? QStringLiteral("channel") : QStringLiteral("group"); }

    ChatStore &m_store;
    UnavailableChat m_chat;
    bool m_leaving = false;
    ui::Button *m_leave;
};

} // namespace quillmar
