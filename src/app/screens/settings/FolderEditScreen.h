#pragma once
// Making, editing or deleting a chat folder: its name and the chats ticked for it, from the main
// chat list narrowed by a search (one painted list, matched over names lower-cased once). Saving
// sends the whole folder list, this folder in its place (a new one at the end), and closes with
// the folder's id; deleting closes with -1. A name that is empty or already used, or more than
// 200 chats, is refused before anything is sent; a failed request leaves the edits in place.

#include "models/ChatFolder.h"

#include <QList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace quillmar {

class Services;

namespace ui {
class AppBar;
class Button;
class IconButton;
class ListView;
class Progress;
class Text;
class TextField;
} // namespace ui

class FolderChatsModel;

class FolderEditScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChats = 200;

    // Without a folder: a new folder.
    FolderEditScreen(Services &services, std::optional<ChatFolder> folder, QWidget *parent = nullptr);
    ~FolderEditScreen() override;
    const std::optional<ChatFolder> &folder() const { return m_folder; }

    QCoro::Task<> save();
    // Asks first.
    QCoro::Task<> remove();
    void setQuery(const QString &query);
    void toggle(qint64 chatId);

    // The ticked ids in the order they were ticked (the folder's own first).
    const QList<qint64> &picked() const { return m_picked; }
    bool saving() const { return m_saving; }
    QString nameError() const;
    // The chats shown now, in the list's order.
    QList<qint64> shown() const;
    ui::TextField *nameField() const { return m_name; }
    QLineEdit *searchField() const { return m_search; }
    ui::ListView *list() const { return m_list; }
    ui::Text *countLine() const { return m_count; }
    ui::Text *emptyLine() const { return m_empty; }

    // The name as saved: trimmed, each run of white space one space.
    static QString tidyName(const QString &name);
    // The folder's stored ids still ticked, in their order, then the newly ticked ones.
    static QList<qint64> savedOrder(const QList<qint64> &stored, const QList<qint64> &picked);
    // The largest id plus one, counting from 0.
    static qint64 nextId(const QList<ChatFolder> &folders);
    // "Your own notes", "Channel", "Group", "Bot" or "Person".
    static QString kindOf(const class Chat &chat);

private:
    void refresh();
    void setSaving(bool saving);
    void close(qint64 result);
    // Sends `list` as the account's folders and closes with `result`; a failure says why and
    // leaves the page open.
    QCoro::Task<> send(QList<ChatFolder> list, qint64 result);

    Services &m_services;
    std::optional<ChatFolder> m_folder;
    QList<qint64> m_picked;
    bool m_saving = false;
    ui::AppBar *m_bar;
    ui::IconButton *m_delete = nullptr;
    ui::Button *m_save;
    QWidget *m_ring;
    ui::TextField *m_name;
    QLineEdit *m_search;
    ui::Text *m_count;
    ui::Text *m_empty;
    ui::ListView *m_list;
    FolderChatsModel *m_model;
};

} // namespace quillmar
