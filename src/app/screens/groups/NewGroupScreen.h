#pragma once
// Making a group in two steps: the people picker ("New group", up to 49 people, nobody allowed),
// then this form, which names the group and creates it. A created group ends the flow: the root
// navigator's pages above the first go, and the new chat opens (in the pane on the desktop).

#include "models/PublicUser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class CleanField;
class CleanPage;
class CleanSection;
class Text;
} // namespace ui


// Runs both steps from `context`; returns when the flow is over.
QCoro::Task<> startNewGroup(QWidget *context, Services &services);

class NewGroupScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPickerNote = QStringLiteral(
        "Choose up to 49 people to start with. After the first 50 members, people join by themselves with the invite link.");

    NewGroupScreen(Services &services, QList<PublicUser> people, QWidget *parent = nullptr);

    QCoro::Task<> create();
    QCoro::Task<> pickPhoto();

    ui::CleanPage *page() const { return m_page; }
    ui::CleanField *nameField() const { return m_name; }
    ui::CleanField *descriptionField() const { return m_description; }
    ui::CleanSection *membersSection() const { return m_members; }
    ui::Text *namesLine() const { return m_names; }
    std::optional<QString> photoPath() const { return m_photoPath; }
    bool busy() const { return m_busy; }

private:
    void showPhoto();
    void setBusy(bool busy);
    void notice(const QString &text, std::chrono::milliseconds duration);

    Services &m_services;
    QList<PublicUser> m_people;
    std::optional<QString> m_photoPath;
    bool m_busy = false;
    ui::CleanPage *m_page;
    QWidget *m_photoSlot;
    ui::CleanField *m_name;
    ui::CleanField *m_description;
    ui::CleanSection *m_members;
    ui::Text *m_names;
};

} // namespace quillmar
