#pragma once
// The information page of a group or channel, and (with `membersOnly`) the page of its members
// alone. It holds the chat's room and its id, never a copy of the chat: every change the store
// adopts for the chat or its members repaints the page. The header, the about card with the
// public link, notifications, the "Manage" rows, what members may do, the shared media and, for
// groups, the members; the "More" menu searches, shares, reports, leaves or deletes.
//
// Members are one painted list; a tap offers the actions on one member in a sheet, a secondary
// click in a context menu: message, make admin or change an admin's rights, hand over ownership,
// remove, remove and block. Adding people by hand stays within the room the service grants.
// Channel subscribers never ask for the member list.

#include "models/Chat.h"
#include "models/Member.h"
#include "screens/groups/AdminPage.h"
#include "screens/signin/OwnerProof.h"
#include "ui/Menu.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillmar {
class ChatRoom;
class Services;
class SharedMedia;
namespace ui {
class Progress;
class ScrollPage;
class Switch;
class Text;
} // namespace ui
namespace widgets {
class SectionCard;
class SettingsRow;
} // namespace widgets
} // namespace quillmar

namespace quillmar::groups {

class PeopleList;
class PeopleSearchField;

class GroupInfoScreen : public AdminPage {
    Q_OBJECT
public:
    GroupInfoScreen(Services &services, qint64 chatId, bool membersOnly = false, QWidget *parent = nullptr);
    ~GroupInfoScreen() override;

    qint64 chatId() const { return m_chatId; }
    bool membersOnly() const { return m_membersOnly; }
    bool loading() const { return m_loading; }

    // What shows, for tests and the demo's walk: the cards by key ("about", "notifications",
    // "manage", "permissions", "members"), rows by key, a row's switch, the page's one text
    // ("You are no longer in this chat", "Nobody here yet", ...).
    widgets::SectionCard *card(const QString &key) const { return m_cards.value(key); }
    widgets::SettingsRow *row(const QString &key) const { return m_rows.value(key); }
    ui::Switch *switchOf(const QString &key) const { return m_switches.value(key); }
    QStringList cardKeys() const;
    QStringList rowKeys(const QString &card) const;
    QString headerLine() const;
    QString pageText() const;
    PeopleList *memberList() const { return m_list; }
    PeopleSearchField *searchField() const { return m_search; }
    SharedMedia *sharedMedia() const { return m_media; }
    // The "More" menu's entries as they stand.
    std::vector<ui::MenuItem> menuItems() const;

    // ---- what the screen does --------------------------------------------------------------
    // Loads the member list (from the cache unless `refresh`); never fails.
    QCoro::Task<> load(bool refresh = false);
    // Runs the store action; false (after its notice) when the service refused it.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> action);
    // Runs a "More" entry by its value ("search", "share", "report", "leave", "delete").
    QCoro::Task<> choose(QString value);
    // A switch of the page changed to `on` by the user ("notifications", "sign", "send",
    // "media", "links", "stickers", "polls", "add"): one request; the switch follows the store.
    QCoro::Task<> flip(QString key, bool on);
    // The actions on one member: offered in a sheet, or in a context menu at `at` (window
    // coordinates); then the chosen one runs.
    QCoro::Task<> memberActions(qint64 userId, std::optional<QPoint> at = std::nullopt);
    // What a member may be offered ("message", "copyname", "admin", "owner", "remove", "ban"), the
    // admin entry's label, and running one of them.
    QStringList memberActionIds(const Member &member, bool menu) const;
    QCoro::Task<> runMemberAction(Member member, QString id);
    QCoro::Task<> addMembers();

    // How the owner proves ownership before deleting or handing over (the login password or an
    // e-mailed code); tests put a double here.
    using OwnerCheck = std::function<QCoro::Task<bool>(QWidget *context, signin::OwnerProof proof)>;
    void setOwnerCheck(OwnerCheck check) { m_ownerCheck = std::move(check); }

    // The member search's text changed.
    void searchFor(const QString &text);

signals:
    // The page's content was built again (tests wait for it).
    void rebuilt();

private:
    ChatPtr currentChat() const;
    std::optional<Member> cachedMember(qint64 userId) const;
    void rebuild();
    void rebuildInfo(const Chat &chat);
    void rebuildMembersPage(const Chat &chat);
    void showGone();
    void refreshMembers();
    void membersChanged();
    void followMembers();
    QWidget *header(const Chat &chat);
    void addManageCard(const Chat &chat);
    void addPermissionsCard(const Chat &chat);
    widgets::SettingsRow *switchRow(const QString &key, const QString &icon, QRgb colour, const QString &title,
                                    const QString &subtitle, bool on);
    widgets::SettingsRow *navRow(const QString &key, const QString &icon, QRgb colour, const QString &title,
                                 const QString &subtitle, const QString &value, std::function<void()> onTap,
                                 QWidget *trailing = nullptr);
    widgets::SectionCard *keep(const QString &key, widgets::SectionCard *card);
    void push(QWidget *page, std::function<void()> whenClosed = {});
    void say(const QString &text) { AdminPage::say(text); }
    void toFirstPage();
    QCoro::Task<> leave();
    QCoro::Task<> remove();
    QCoro::Task<> search();
    QCoro::Task<> shareLink();

    Services &m_services;
    const qint64 m_chatId;
    const bool m_membersOnly;
    std::shared_ptr<ChatRoom> m_room;
    bool m_loading = true;
    bool m_fetching = false; // a members request runs
    QString m_searchText;
    // What the member rows were last made from, and how many members matched.
    struct Shown {
        QList<Member> members;
        QList<int> picked; // the shown rows' places in `members`
        QString search;
        std::optional<qint64> me;
        qsizetype matches = 0;
    };
    std::optional<Shown> m_shown;

    // The content: rebuilt cards above the parts that stay (shared media, members).
    QWidget *m_column = nullptr;
    ui::ScrollPage *m_scroll = nullptr;
    QWidget *m_cardsBox = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    SharedMedia *m_media = nullptr;
    QWidget *m_membersBox = nullptr;
    widgets::SectionCard *m_membersCard = nullptr;
    PeopleList *m_list = nullptr;
    PeopleSearchField *m_search = nullptr;
    ui::Text *m_membersText = nullptr;
    ui::Progress *m_membersRing = nullptr;
    QWidget *m_addButton = nullptr;
    QWidget *m_editButton = nullptr;
    QWidget *m_moreButton = nullptr;
    QWidget *m_removedButton = nullptr;
    ui::Text *m_pageText = nullptr;
    bool m_gone = false;
    OwnerCheck m_ownerCheck;

    QHash<QString, widgets::SectionCard *> m_cards;
    QHash<QString, widgets::SettingsRow *> m_rows;
    QHash<QString, ui::Switch *> m_switches;
    QHash<QString, QStringList> m_cardRows;
};

} // namespace quillmar::groups
