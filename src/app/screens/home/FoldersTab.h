#pragma once
// The two home tabs that are more than a chat list: the folders tab at the strip's end (a header
// with "New folder", one row per folder with the number of its listed chats, a closing tip) and
// the bots tab ("My bots" and "Find bots" above the list of bot chats).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillmar {
class ChatStore;
struct ChatFolder;
} // namespace quillmar

namespace quillmar::home {

class ChatListView;

// "No chats yet", "1 chat", "5 chats": the folder's chat ids among the store's listed chats
// (archived chats do not count).
QString folderChatsText(const ChatStore &store, const ChatFolder &folder);

class FoldersTab : public QWidget {
    Q_OBJECT
public:
    explicit FoldersTab(ChatStore &store, QWidget *parent = nullptr);

    // Called with a folder to edit it, or with none to make one.
    std::function<void(std::optional<ChatFolder>)> onEdit;

private:
    void rebuild();

    ChatStore &m_store;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
};

class BotsTab : public QWidget {
    Q_OBJECT
public:
    // Takes `list`, the chat list of the "bot" tab.
    explicit BotsTab(ChatListView *list, QWidget *parent = nullptr);
    ChatListView *list() const { return m_list; }

    std::function<void()> onMyBots;
    std::function<void()> onFindBots;

private:
    ChatListView *m_list;
};

} // namespace quillmar::home
