#pragma once
// The root of the settings tree: who is signed in (the profile header with its copyable id), the
// saved accounts to switch to or add, and the rows that lead to every settings, tools and
// information page. It keeps no state of its own: it rebuilds from the session and its accounts,
// and the counts on "My channels" and "My groups" follow the chat store's granular signals,
// changing only when their number does.

#include "screens/settings/FolderEditScreen.h"

#include <QSet>
#include <QWidget>

namespace quillmar {

class Services;
class SettingsFrame;

namespace widgets {
class SettingsRow;
}

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(Services &services, QWidget *parent = nullptr);

    // The number of listed chats of the kind ("channel" or "group") the user administers.
    int count(const QString &kind) const;
    // How often the page was rebuilt, and how often a count's text changed.
    int rebuilds() const { return m_rebuilds; }
    int countChanges() const { return m_countChanges; }

private:
    void rebuild();
    void recount();
    void recountChat(qint64 chatId);
    void showCounts();

    Services &m_services;
    SettingsFrame *m_frame;
    QSet<qint64> m_channels;
    QSet<qint64> m_groups;
    widgets::SettingsRow *m_channelsRow = nullptr;
    widgets::SettingsRow *m_groupsRow = nullptr;
    int m_rebuilds = 0;
    int m_countChanges = 0;
};

} // namespace quillmar
