#pragma once
// Putting a bot into one of the user's groups or channels as an admin: the chooser of the chat
// (owned ones, or ones where the user may add both admins and people), then the admin-rights
// editor for the bot in that chat, with the bot's member record there (or one from outside).

#include "models/Chat.h"
#include "models/PublicUser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

namespace quillmar {

class Services;

namespace ui {
class AppBar;
class SearchLine;
} // namespace ui

namespace botadmin {

// The page that picks the chat: it closes with the chosen chat's id, or with nothing on back. It
// follows the chat store while open; the search field shows from seven eligible chats on.
class ChooseChatScreen : public QWidget {
    Q_OBJECT
public:
    ChooseChatScreen(Services &services, PublicUser bot, bool channels, QWidget *parent = nullptr);

    bool channels() const { return m_channels; }
    // Every eligible chat (before the search) and those the search leaves.
    QList<ChatPtr> eligible() const;
    QList<ChatPtr> listed() const;
    ui::SearchLine *searchField() const { return m_search; }
    bool searchShown() const;
    // Closes the page with `chatId`.
    void choose(qint64 chatId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();

    Services &m_services;
    PublicUser m_bot;
    bool m_channels;
    bool m_rebuildQueued = false;
    ui::AppBar *m_bar;
    ui::SearchLine *m_search;
    QWidget *m_body;
};

// The whole flow from a bot's profile: choose the chat, look the bot up among its members, open
// the rights editor for it (not when the bot owns the chat). Shows no error of its own.
QCoro::Task<> addBotAsAdmin(QWidget *context, Services &services, PublicUser bot, bool channels);

} // namespace botadmin

} // namespace quillmar
