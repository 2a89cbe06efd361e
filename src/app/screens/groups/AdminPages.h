#pragma once
// The administration pages of a group or channel, each loading once from the service with a ring,
// "Couldn't load this" and "Try again" after a failure, and its actions: the admins with their
// rights (`AdminsScreen`), the people removed and blocked, who can be let back in
// (`RemovedPeopleScreen`), the invite links, main, extra and revoked, with creating links
// (`InviteLinksScreen`), and the people waiting for approval (`JoinRequestsScreen`).

#include "models/InviteLinkInfo.h"
#include "models/JoinRequestInfo.h"
#include "models/Member.h"
#include "screens/groups/AdminPage.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmar {
class ChatRoom;
class Services;
} // namespace quillmar

namespace quillmar::groups {

class PeopleList;
class PeopleSearchField;

class AdminsScreen : public AdminPage {
    Q_OBJECT
public:
    AdminsScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);
    QCoro::Task<> load();
    PeopleList *list() const { return m_list; }
    // Opens the rights editor of an admin the signed-in user may edit; nothing for others.
    void edit(qint64 userId);

private:
    void show();
    Services &m_services;
    qint64 m_chatId;
    std::shared_ptr<ChatRoom> m_room;
    PeopleList *m_list = nullptr;
};

class RemovedPeopleScreen : public AdminPage {
    Q_OBJECT
public:
    RemovedPeopleScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);
    QCoro::Task<> load();
    // Asks, then lets the person back in.
    QCoro::Task<> letBackIn(qint64 userId);
    const QList<PublicUser> &people() const { return m_people; }
    PeopleList *list() const { return m_list; }
    PeopleSearchField *searchField() const { return m_search; }

private:
    void show();
    Services &m_services;
    qint64 m_chatId;
    QList<PublicUser> m_people;
    PeopleList *m_list = nullptr;
    PeopleSearchField *m_search = nullptr;
    class QWidget *m_empty = nullptr;
};

class InviteLinksScreen : public AdminPage {
    Q_OBJECT
public:
    InviteLinksScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);
    QCoro::Task<> load();
    const QList<InviteLinkInfo> &links() const { return m_links; }
    // Asks for a name and makes a link.
    QCoro::Task<> create();
    QCoro::Task<> create(QString name, bool needsApproval);
    QCoro::Task<> revoke(qint64 linkId);
    QCoro::Task<> remove(qint64 linkId);
    // The rows by card: "main", "extra", "revoked".
    QStringList rowsOf(const QString &card) const;

private:
    void show();
    QCoro::Task<> linkMenu(qint64 linkId);
    Services &m_services;
    qint64 m_chatId;
    QList<InviteLinkInfo> m_links;
    QHash<QString, QStringList> m_rows;
};

class JoinRequestsScreen : public AdminPage {
    Q_OBJECT
public:
    // Without a link id, the requests of every link; `linkName` names the link in the title.
    JoinRequestsScreen(Services &services, qint64 chatId, std::optional<qint64> linkId = std::nullopt,
                       QString linkName = {}, QWidget *parent = nullptr);
    QCoro::Task<> load();
    // One person's request, or (no user) every pending one.
    QCoro::Task<> decide(bool approve, std::optional<qint64> userId = std::nullopt);
    const QList<JoinRequestInfo> &requests() const { return m_requests; }
    PeopleList *list() const { return m_list; }

private:
    void show();
    QCoro::Task<> ask(qint64 userId);
    Services &m_services;
    qint64 m_chatId;
    std::optional<qint64> m_linkId;
    QList<JoinRequestInfo> m_requests;
    PeopleList *m_list = nullptr;
    bool m_busy = false;
};

} // namespace quillmar::groups
