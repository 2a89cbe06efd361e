#pragma once
// The rights editor of one member of a group or channel: the nine admin rights as switches and a
// title, saved in one role change. Saving a member who is not an admin yet makes them one (a person
// outside the chat, role "left", is added by it), says so and closes; an admin can also be made a
// plain member again. Rights the signed-in user does not hold cannot be handed out.

#include "api/ChatChanges.h"
#include "models/Member.h"
#include "screens/groups/AdminPage.h"

#include <QCoro/QCoroTask>
#include <QMap>

namespace quillmar {
class Services;
namespace ui {
class Button;
class Switch;
class TextField;
} // namespace ui
} // namespace quillmar

namespace quillmar::groups {

class AdminRightsScreen : public AdminPage {
    Q_OBJECT
public:
    AdminRightsScreen(Services &services, qint64 chatId, Member member, QWidget *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    const Member &member() const { return m_member; }
    // The rights ticked now, in the editor's order.
    QStringList rights() const;
    ui::Switch *rightSwitch(const QString &key) const { return m_switches.value(key); }
    ui::TextField *titleField() const { return m_title; }
    ui::Button *saveButton() const { return m_save; }
    bool busy() const { return m_busy; }

    // Saves and closes on success; a refusal stays with its notice.
    QCoro::Task<> save();
    // Makes an admin a plain member again (after asking) and closes.
    QCoro::Task<> dismiss();

private:
    void setBusy(bool busy);
    // One role change of the member; false (after its notice) when refused or the page went.
    QCoro::Task<bool> change(QString role, RoleDetails details);
    void sayFailure(const ApiException &error);

    Services &m_services;
    qint64 m_chatId;
    Member m_member;
    QMap<QString, ui::Switch *> m_switches;
    ui::TextField *m_title = nullptr;
    ui::Button *m_save = nullptr;
    bool m_busy = false;
};

} // namespace quillmar::groups
