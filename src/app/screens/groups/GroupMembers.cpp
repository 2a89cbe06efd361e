// The people side of the group info page: what the signed-in user may do to one member, running
// it, and adding people by hand within the room the service grants.
#include "screens/groups/GroupInfoScreen.h"

#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminPages.h"
#include "screens/groups/AdminRightsScreen.h"
#include "screens/signin/OwnerProof.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/RowSheet.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/UsernameRow.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::groups {

namespace {

const QString kPlace = QStringLiteral("group members");

struct Offer {
    bool canRemove = false;
    bool canPromote = false;
    bool canEditAdmin = false;
    bool owner = false;
};

Offer offerFor(const Chat &chat, const Member &member, std::optional<qint64> me)
{
    Offer offer;
    const bool iOwn = chat.isOwner();
    offer.canRemove = chat.can(QStringLiteral("remove")) && member.role != QLatin1String("owner") &&
                      (!member.isAdmin() || iOwn);
    offer.canPromote = member.role == QLatin1String("member") && (iOwn || chat.can(QStringLiteral("admins")));
    offer.canEditAdmin = member.role == QLatin1String("admin") &&
                         (iOwn || (chat.can(QStringLiteral("admins")) && member.promotedBy && member.promotedBy == me));
    offer.owner = iOwn;
    return offer;
}

} // namespace

QStringList GroupInfoScreen::memberActionIds(const Member &member, bool menu) const
{
    const ChatPtr chat = currentChat();
    const std::optional<qint64> me = m_services.store().myId();
    if (!chat || (me && member.user.id == *me))
        return {};
    const Offer offer = offerFor(*chat, member, me);
    QStringList ids{QStringLiteral("message")};
    if (menu && member.user.username)
        ids << QStringLiteral("copyname");
    if (offer.canPromote || offer.canEditAdmin)
        ids << QStringLiteral("admin");
    if (offer.owner)
        ids << QStringLiteral("owner");
    if (offer.canRemove)
        ids << QStringLiteral("remove") << QStringLiteral("ban");
    return ids;
}

QCoro::Task<> GroupInfoScreen::memberActions(qint64 userId, std::optional<QPoint> at)
{
    const ChatPtr chat = currentChat();
    const std::optional<Member> found = cachedMember(userId);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!chat || !found || !navigator)
        co_return;
    const Member member = *found;
    const QStringList ids = memberActionIds(member, at.has_value());
    if (ids.isEmpty())
        co_return;
    const QString name = member.user.displayName();
    const QString kind = kindWord(*chat);
    const QString adminLabel = member.role == QLatin1String("admin") ? QStringLiteral("Admin permissions") : QStringLiteral("Make admin");
    QPointer<GroupInfoScreen> self(this);
    std::optional<QString> picked;
    if (at) {
        ui::ContextGroups groups(3);
        groups[0].append({QStringLiteral("message"), QStringLiteral("chat_bubble"), QStringLiteral("Message ") + name});
        if (ids.contains(QStringLiteral("copyname")))
            groups[0].append({QStringLiteral("copyname"), QStringLiteral("alternate_email"), QStringLiteral("Copy username")});
        if (ids.contains(QStringLiteral("admin")))
            groups[1].append({QStringLiteral("admin"), QStringLiteral("add_moderator"), adminLabel});
        if (ids.contains(QStringLiteral("owner")))
            groups[1].append({QStringLiteral("owner"), QStringLiteral("workspace_premium"), QStringLiteral("Make ") + kind + QStringLiteral(" owner")});
        if (ids.contains(QStringLiteral("remove"))) {
            groups[2].append({QStringLiteral("remove"), QStringLiteral("person_remove"), QStringLiteral("Remove from ") + kind, true});
            groups[2].append({QStringLiteral("ban"), QStringLiteral("block"), QStringLiteral("Remove and block"), true});
        }
        picked = co_await ui::showContextMenu(this, groups, *at);
    } else {
        QList<ui::SheetRow> rows;
        rows.append({{QStringLiteral("chat_bubble"), QStringLiteral("Message ") + name, {}, {}}, QStringLiteral("member-message"),
                     QStringLiteral("message")});
        if (ids.contains(QStringLiteral("admin")))
            rows.append({{QStringLiteral("add_moderator"), adminLabel,
                          member.role == QLatin1String("admin") ? rightsSummary(member) : QStringLiteral("Choose what they may do"),
                          {}},
                         QStringLiteral("member-admin"),
                         QStringLiteral("admin")});
        if (ids.contains(QStringLiteral("owner")))
            rows.append({{QStringLiteral("workspace_premium"), QStringLiteral("Make ") + kind + QStringLiteral(" owner"), {}, {}},
                         QStringLiteral("member-owner"),
                         QStringLiteral("owner")});
        if (ids.contains(QStringLiteral("remove"))) {
            rows.append({{QStringLiteral("person_remove"), QStringLiteral("Remove from ") + kind,
                          QStringLiteral("They can come back with a link"), {}},
                         QStringLiteral("member-remove"),
                         QStringLiteral("remove")});
            rows.append({{QStringLiteral("block"), QStringLiteral("Remove and block"),
                          QStringLiteral("For spam: they can't come back, even with a link"), {}},
                         QStringLiteral("member-ban"),
                         QStringLiteral("ban")});
        }
        QString title = name;
        if (member.user.username)
            title += QStringLiteral("  \u00B7  @") + *member.user.username;
        const std::optional<QVariant> chosen = co_await ui::showRowSheet(*navigator, title, rows, true, QStringLiteral("member-sheet"));
        if (chosen)
            picked = chosen->toString();
    }
    if (!picked || !self)
        co_return;
    co_await runMemberAction(member, *picked);
}

QCoro::Task<> GroupInfoScreen::runMemberAction(Member member, QString id)
{
    const ChatPtr chat = currentChat();
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!chat || !navigator)
        co_return;
    QPointer<GroupInfoScreen> self(this);
    const QString name = member.user.displayName();
    const QString kind = kindWord(*chat);
    std::shared_ptr<ChatRoom> room = m_room;
    if (id == QLatin1String("copyname")) {
        if (member.user.username)
            widgets::copyUsername(this, *member.user.username);
    } else if (id == QLatin1String("message")) {
        ChatPtr opened;
        try {
            opened = co_await m_services.store().openPrivateChat(member.user);
        } catch (const ApiException &error) {
            if (self)
                say(error.detail && !error.detail->isEmpty() ? *error.detail
                                                             : QStringLiteral("Couldn't open the chat (") + error.code + QLatin1Char(')'));
            co_return;
        }
        if (self && opened)
            m_services.chats().openChat(this, opened->id);
    } else if (id == QLatin1String("admin")) {
        push(new AdminRightsScreen(m_services, m_chatId, member), [self] {
            if (self)
                startDetached(self->load(true), kPlace);
        });
    } else if (id == QLatin1String("owner")) {
        signin::OwnerProof proof;
        proof.title = QStringLiteral("Hand over the ") + kind + QStringLiteral("?");
        proof.message = name + QStringLiteral(" becomes the owner. You stay as an admin.");
        proof.action = QStringLiteral("Make owner");
        const qint64 userId = member.user.id;
        proof.run = [room, userId](signin::OwnerSecret secret) {
            RoleDetails details;
            details.password = secret.password;
            details.code = secret.code;
            return room->setRole(userId, QStringLiteral("owner"), details);
        };
        const OwnerCheck check = m_ownerCheck;
        const bool done = co_await check(this, proof);
        if (done && self)
            co_await load(true);
    } else if (id == QLatin1String("remove") || id == QLatin1String("ban")) {
        const bool ban = id == QLatin1String("ban");
        ui::QuestionOptions question;
        question.title = ban ? QStringLiteral("Remove and block?") : QStringLiteral("Remove from ") + kind + QStringLiteral("?");
        question.message = name + QStringLiteral(" will be removed") +
                           (ban ? QStringLiteral(" and can't rejoin, even with an invite link. You can let them back in from Removed people")
                                : QString()) +
                           QStringLiteral(".");
        question.confirm = QStringLiteral("Remove");
        question.destructive = true;
        question.primary = false;
        ui::RouteResult asked = ui::showQuestion(*navigator, question);
        const bool yes = co_await ui::confirmed(std::move(asked));
        if (!yes || !self)
            co_return;
        const qint64 userId = member.user.id;
        std::function<QCoro::Task<>()> work = [room, userId, ban]() { return room->removeMember(userId, ban); };
        co_await run(std::move(work));
        if (self)
            co_await load(true);
    }
}

QCoro::Task<> GroupInfoScreen::addMembers()
{
    const ChatPtr chat = currentChat();
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!chat || !navigator)
        co_return;
    QPointer<GroupInfoScreen> self(this);
    const bool channel = chat->isChannel();
    const QString noun = peopleNoun(*chat);
    QSet<qint64> excluded;
    if (const std::optional<QList<Member>> cached = m_room->cachedMembers())
        for (const Member &member : *cached)
            excluded.insert(member.user.id);
    const qint64 room = chat->addRoom;
    if (room == 0) {
        // Nobody more can be added by hand: the invite link, or a bot.
        auto *sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("add-full"));
        auto *column = new QVBoxLayout(sheet);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(10);
        auto *icon = new ui::Icon(QStringLiteral("link"), 44);
        icon->setColorRole(&theme::ColorScheme::primary);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto *title = new ui::Text(QStringLiteral("People join this ") + kindWord(*chat) + QStringLiteral(" by themselves now"),
                                   ui::Text::Role::titleMedium);
        title->setAlignment(Qt::AlignHCenter);
        title->setMaxLines(2);
        column->addWidget(title);
        auto *body = new ui::Text(QStringLiteral("Only the first ") + QString::number(chat->addByHand()) + QLatin1Char(' ') + noun +
                                      QStringLiteral(" can be added by hand. Share the invite link and everyone who wants to be "
                                                     "here can join with one tap."),
                                  ui::Text::Role::bodyMedium);
        body->setObjectName(QStringLiteral("add-full-text"));
        body->setAlignment(Qt::AlignHCenter);
        body->setMaxLines(4);
        body->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(body);
        auto *links = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Invite links"));
        links->setObjectName(QStringLiteral("add-full-links"));
        links->setIcon(QStringLiteral("share"));
        auto *bot = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Add a bot instead"));
        bot->setObjectName(QStringLiteral("add-full-bot"));
        bot->setIcon(QStringLiteral("smart_toy"));
        column->addWidget(links);
        column->addWidget(bot);
        ui::RouteResult asked = ui::showBottomSheet(*navigator, sheet);
        connect(links, &ui::Control::clicked, sheet, [sheet, navigator] {
            if (ui::Route *route = navigator->routeOf(sheet))
                route->pop(QStringLiteral("link"));
        });
        connect(bot, &ui::Control::clicked, sheet, [sheet, navigator] {
            if (ui::Route *route = navigator->routeOf(sheet))
                route->pop(QStringLiteral("bot"));
        });
        const std::optional<QVariant> choice = co_await asked.task();
        if (!choice || !self)
            co_return;
        if (choice->toString() == QLatin1String("link")) {
            push(new InviteLinksScreen(m_services, m_chatId));
            co_return;
        }
    }
    PeoplePickerOptions options;
    options.title = room > 0 ? (channel ? QStringLiteral("Add subscribers") : QStringLiteral("Add members")) : QStringLiteral("Add a bot");
    options.actionLabel = QStringLiteral("Add");
    options.excludeIds = excluded;
    options.allowEmpty = false;
    options.byHandLimit = int(std::min<qint64>(room, std::numeric_limits<int>::max()));
    options.note = room > 0 ? QStringLiteral("You can add ") + QString::number(room) + QStringLiteral(" more ") +
                                  (room == 1 ? QStringLiteral("person") : QStringLiteral("people")) +
                                  QStringLiteral(" by hand. After the first ") + QString::number(chat->addByHand()) +
                                  QLatin1Char(' ') + noun + QStringLiteral(", people join by themselves with the invite link.")
                            : QStringLiteral("Find the bot by its @username. People join with the invite link.");
    ui::RouteResult picking = navigator->push(new PeoplePickerScreen(m_services, options));
    const std::optional<QVariant> picked = co_await picking.task();
    if (!picked || !self)
        co_return;
    const QList<PublicUser> people = picked->value<QList<PublicUser>>();
    if (people.isEmpty())
        co_return;
    QList<qint64> ids;
    for (const PublicUser &person : people)
        ids.append(person.id);
    std::shared_ptr<ChatRoom> chatRoom = m_room;
    auto skipped = std::make_shared<QList<qint64>>();
    std::function<QCoro::Task<>()> work = [chatRoom, ids, skipped]() -> QCoro::Task<> { *skipped = co_await chatRoom->addMembers(ids); };
    const bool done = co_await run(std::move(work));
    if (!self)
        co_return;
    if (done) {
        QStringList added, left;
        for (const PublicUser &person : people)
            (skipped->contains(person.id) ? left : added).append(person.displayName());
        QStringList sentences;
        if (!added.isEmpty())
            sentences << QStringLiteral("Added ") +
                             (added.size() == 1 ? added.first() : QString::number(added.size()) + QStringLiteral(" people")) +
                             QLatin1Char('.');
        if (!left.isEmpty())
            sentences << left.join(QStringLiteral(", ")) +
                             QStringLiteral(" can't be added because of their privacy settings. Send them the invite link instead.");
        say(sentences.join(QLatin1Char(' ')));
    }
    co_await load(true);
}

} // namespace quillmar::groups
