#pragma once
// The screen of one chat: a header with the chat's title, the message list and the composer bar
// with its sending state (ChatSending); files dropped on the screen go to the review. The screen reads the chat and its messages from the store as they change; it primes the
// chat's cached messages and holds its page's slide-in until they are in (220 ms at most), keeps
// the unsent text as the chat's draft, loads the newest messages once the page stands still, and closes
// when the chat it showed is gone from the store. The desktop pane and the chat stepping read its
// chat id.

#include "screens/chat/Composer.h"
#include "ui/Route.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace chat {
class ChatSending;
class Composer;
class MessageListView;
}

class ChatScreen : public QWidget {
    Q_OBJECT
public:
    ChatScreen(Services &services, qint64 chatId, QWidget *parent = nullptr,
               std::optional<qint64> openAtSeq = std::nullopt, QString botStart = {});
    ~ChatScreen() override;

    qint64 chatId() const { return m_chatId; }
    // A new screen for the same chat, with the same place to open at and bot start.
    ChatScreen *fresh() const;

    chat::MessageListView &list() const { return *m_list; }
    chat::Composer &composer() const { return *m_composer; }
    chat::ChatSending &sending() const { return *m_sending; }
    QString title() const { return m_title; }
    bool primed() const { return m_primed; }
    bool loaded() const { return m_loaded; }
    // The page's own swipe-back: from anywhere on the chat, by touch, with its own ending.
    static ui::SwipeBackRule swipeBackRule();

signals:
    void primedChanged();
    void loadedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshMessages();
    void afterSlide();
    void holdEntrance();
    void saveDraft();

    Services &m_services;
    qint64 m_chatId;
    std::optional<qint64> m_openAtSeq;
    QString m_botStart;
    chat::MessageListView *m_list = nullptr;
    chat::Composer *m_composer = nullptr;
    chat::ChatSending *m_sending = nullptr;
    QString m_title;
    bool m_hadChat = false;
    bool m_primed = false;
    bool m_held = false;
    bool m_jumped = false;
    bool m_closing = false;
    bool m_shown = false;
    bool m_slid = false;
    bool m_loaded = false;
};

} // namespace quillmar
