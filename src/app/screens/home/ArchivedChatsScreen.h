#pragma once
// The user's archived chats, narrowed to one kind of chat or to one folder when given. Its chat
// list selects into the screen's own selection; while chats are selected the top bar offers
// "Unarchive" and, when every selected chat is a one-to-one chat, "Delete", and going back (the
// back button, Escape, the mouse's back button, a swipe) empties the selection instead of leaving.

#include "models/Chat.h"
#include "models/ChatFolder.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class ChatSelection;
class Services;

namespace home {
class ChatListView;
}
namespace ui {
class AppBar;
class IconButton;
} // namespace ui

class ArchivedChatsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmpty = QStringLiteral("Nothing archived.\nHold a chat and tap the box to put it away.");

    ArchivedChatsScreen(Services &services, std::optional<QString> kind, std::optional<ChatFolder> folder,
                        QWidget *parent = nullptr);

    // "Archived in Work", "Archived channels", ..., "Archived".
    static QString titleFor(const std::optional<QString> &kind, const std::optional<ChatFolder> &folder);

    ChatSelection &selection() const { return *m_selection; }
    home::ChatListView &list() const { return *m_list; }
    ui::AppBar &bar() const { return *m_bar; }
    // The top bar's buttons: back (or "Cancel" while chats are selected), "Unarchive", "Delete".
    ui::IconButton *leading() const { return m_leading; }
    ui::IconButton *unarchiveButton() const { return m_unarchive; }
    ui::IconButton *deleteButton() const { return m_delete; }

    // Empties the selection when there is one, else leaves the screen.
    void back();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QList<ChatPtr> selected() const;

    Services &m_services;
    std::optional<QString> m_kind;
    std::optional<ChatFolder> m_folder;
    ChatSelection *m_selection;
    ui::AppBar *m_bar;
    ui::IconButton *m_leading;
    ui::IconButton *m_unarchive;
    ui::IconButton *m_delete;
    home::ChatListView *m_list;
};

} // namespace quillmar
