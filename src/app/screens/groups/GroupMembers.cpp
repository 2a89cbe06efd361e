// The people side of the group info page: what the signed-in user may do to one member, running
// it, and adding people by hand within the room the service grants.
#include "screens/groups/GroupInfoScreen.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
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
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/UsernameRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::groups {

namespace {

const QString kPlace = QStringLiteral("group members");

// What the signed-in user may do to one member, as worked out by offerFor(). The flags start out
// false, so a right that isn't granted there stays withheld.
struct Offer {
    bool canRemove = false;
    bool canPromote = false;
    bool canEditAdmin = false;
    // Describes the signed-in user rather than the member: true when they own the chat, which is
    // what lets them hand it over.
    bool owner = false;
};

// Weighs the signed-in user's rights in the chat against the member's role; `me` is their own id,
// or none while it isn't known. The role strings are compared exactly, so a role other than
// "owner", "admin" or "member" gets neither of the two admin choices.
Offer offerFor(const Chat &chat, const Member &member, std::optional<qint64> me)
{
    Offer offer;
    const bool iOwn = chat.isOwner();
    // There is no shortcut for the owner here: the "remove" right is needed in any case. With it,
    // an admin may remove a plain member but not a fellow admin, the owner may remove both, and a
    // member whose role is "owner" can't be removed.
    offer.canRemove = chat.can(QStringLiteral("remove")) && member.role != QLatin1String("owner") &&
                      (!member.isAdmin() || iOwn);
    offer.canPromote = member.role == QLatin1String("member") && (iOwn || chat.can(QStringLiteral("admins")));
    // Apart from the owner, only the admin who promoted this member may edit them, and only while
    // holding the "admins" right. The test that promotedBy has a value matters: two empty
    // optionals compare equal, so without it an unknown promoter would match an unknown `me`.
    offer.canEditAdmin = member.role == QLatin1String("admin") &&
                         (iOwn || (chat.can(QStringLiteral("admins")) && member.promotedBy && member.promotedBy == me));
    offer.owner = iOwn;
    return offer;
}

// One choice of the member sheet; a danger choice has its icon and title in the error colour.
class ChoiceRow : public ui::ListRow {
public:
    ChoiceRow(ui::ListRowContent content, bool danger, QWidget *parent = nullptr)
        : ui::ListRow(std::move(content), parent), m_danger(danger)
    {
    }

protected:
    // An ordinary choice is left to the base row. A danger choice is drawn completely here because
    // its icon and title need another colour, so a change to the base row's layout has to be
    // repeated in this method.
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_danger) {
            ui::ListRow::paintEvent(event);
            return;
        }
        const theme::Theme &look = ui::lookOf(this);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        // The state overlay and then the ink go down before the icon and words, so that they tint
        // the background and don't cover the content.
        if (overlayOpacity() > 0)
            painter.fillPath(shape, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        const QRectF area(rect());
        ui::drawIcon(painter, QRectF(area.left() + 16, area.center().y() - 12, 24, 24), content().icon, scheme.error, 24);
        // The text starts after a 16 margin, the 24 icon and a 16 gap, which makes 56. A row 400
        // wide leaves 400 - 16 - 56 = 328 for the words; below 72 the width is held at zero
        // instead of turning negative.
        const double left = area.left() + 56;
        const double width = std::max(0.0, area.right() - 16 - left);
        const double titleHeight = look.listRow.title.lineHeightPx();
        // With no subtitle its height counts as zero, so the title alone is centred in the row;
        // otherwise the two lines are centred as one block.
        const double subtitleHeight = content().subtitle.isEmpty() ? 0 : look.listRow.subtitle.lineHeightPx();
        const double top = area.center().y() - (titleHeight + subtitleHeight) / 2;
        ui::drawText(painter, QRectF(left, top, width, titleHeight), look.listRow.title, content().title,
                     Qt::AlignLeft | Qt::AlignTop, 1, scheme.error);
        if (subtitleHeight > 0)
            ui::drawText(painter, QRectF(left, top + titleHeight, width, subtitleHeight), look.listRow.subtitle,
                         content().subtitle, Qt::AlignLeft | Qt::AlignTop, 1, scheme.onSurfaceVariant);
    }

private:
    bool m_danger;
};

// One row of the member sheet as data. `value` is the action id the sheet answers with, and has to
// be one that runMemberAction() knows.
struct Choice {
    QString icon;
    QString title;
    QString subtitle;
    QString name; // the row's object name
    QString value;
    bool danger = false;
};

// The sheet of one member: the avatar, the name and "@username" over a divider, then the choices.
QWidget *memberSheet(const Member &member, PhotoLoader &photos, const QList<Choice> &choices,
                     std::shared_ptr<QPointer<ui::Route>> route)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("member-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *head = new QWidget(content);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 4, 16, 12);
    headRow->setSpacing(14);
    const QString name = member.user.displayName();
    auto *avatar = new widgets::Avatar(name, member.user.photoUrl, 20, head);
    avatar->setPhotos(&photos);
    headRow->addWidget(avatar);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new ui::Text(name, ui::Text::Role::titleMedium, head);
    title->setObjectName(QStringLiteral("member-sheet-name"));
    title->setMaxLines(1);
    words->addWidget(title);
    // A member without a username gets the name alone, with no empty second line.
    if (member.user.username) {
        auto *handle = new ui::Text(QLatin1Char('@') + *member.user.username, ui::Text::Role::bodySmall, head);
        handle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        handle->setMaxLines(1);
        words->addWidget(handle);
    }
    headRow->addLayout(words, 1);
    column->addWidget(head);
    column->addWidget(new ui::Divider(content));
    for (const Choice &choice : choices) {
        auto *row = new ChoiceRow({choice.icon, choice.title, choice.subtitle, {}}, choice.danger, content);
        row->setObjectName(choice.name);
        row->setAccessibleName(choice.title);
        // The route doesn't exist yet when the rows are built, so the click reads it through the
        // shared holder that memberActions() fills once the sheet is shown. The isActive() test
        // drops a click that arrives when the route is no longer active, such as a second tap. The
        // value is copied because `choices` belongs to the caller.
        QObject::connect(row, &ui::Control::clicked, row, [route, value = choice.value] {
            if (*route && (*route)->isActive())
                (*route)->pop(value);
        });
        column->addWidget(row);
    }
    return content;
}

} // namespace

// Turns the offer into action ids in display order. The list is empty when there is no chat or the
// member is the signed-in user, and memberActions() then shows nothing. `menu` adds only the
// copying of the username, which the bottom sheet doesn't have.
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
    // Promoting and editing share one id because both lead to AdminRightsScreen. They can't both
    // hold, as one needs the role "member" and the other "admin".
    if (offer.canPromote || offer.canEditAdmin)
        ids << QStringLiteral("admin");
    if (offer.owner)
        ids << QStringLiteral("owner");
    // These two are added together, which is why memberActions() tests for "remove" alone before
    // it shows both.
    if (offer.canRemove)
        ids << QStringLiteral("remove") << QStringLiteral("ban");
    return ids;
}

// Offers the choices for one member and runs the one picked. With a point it opens a context menu
// there, without one a bottom sheet; both ways end in the same kind of action id for
// runMemberAction(). A member who isn't in the cache gets neither.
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
        // The groups are, in order, contact, role and removal. Someone without rights over the
        // member fills just the first, leaving the other two empty.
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
        // The sheet takes its ids from the same list as the menu, but adds subtitles and object
        // names. An action added to memberActionIds() needs an entry in both branches to be seen
        // in both.
        QList<Choice> choices;
        choices.append({QStringLiteral("chat_bubble"), QStringLiteral("Message ") + name, {}, QStringLiteral("member-message"),
                        QStringLiteral("message")});
        if (ids.contains(QStringLiteral("admin")))
            choices.append({QStringLiteral("add_moderator"), adminLabel,
                            member.role == QLatin1String("admin") ? rightsSummary(member) : QStringLiteral("Choose what they may do"),
                            QStringLiteral("member-admin"), QStringLiteral("admin")});
        if (ids.contains(QStringLiteral("owner")))
            choices.append({QStringLiteral("workspace_premium"), QStringLiteral("Make ") + kind + QStringLiteral(" owner"), {},
                            QStringLiteral("member-owner"), QStringLiteral("owner")});
        if (ids.contains(QStringLiteral("remove"))) {
            choices.append({QStringLiteral("person_remove"), QStringLiteral("Remove from ") + kind,
                            QStringLiteral("They can come back with a link"), QStringLiteral("member-remove"),
                            QStringLiteral("remove"), true});
            choices.append({QStringLiteral("block"), QStringLiteral("Remove and block"),
                            QStringLiteral("For spam: they can't come back, even with a link"), QStringLiteral("member-ban"),
                            QStringLiteral("ban"), true});
        }
        // Made before the sheet so that the rows can capture it, and filled right after
        // showBottomSheet() returns, before this coroutine waits for an answer.
        auto route = std::make_shared<QPointer<ui::Route>>();
        ui::RouteResult shown = ui::showBottomSheet(*navigator, memberSheet(member, m_services.photos(), choices, route));
        *route = shown.route();
        // A sheet closed without a choice answers nothing, so `picked` stays empty and no action
        // runs.
        const std::optional<QVariant> chosen = co_await shown.task();
        if (chosen)
            picked = chosen->toString();
    }
    // The screen may have been destroyed while the menu or sheet was open, so `self` has to be
    // tested before a member function is called again.
    if (!picked || !self)
        co_return;
    co_await runMemberAction(member, *picked);
}

// Carries out one action id; an id without a branch here does nothing. Both arguments are taken by
// value so that the coroutine keeps its own copies across each wait. The chat and navigator are
// looked up anew, since time has passed since the choices were offered.
QCoro::Task<> GroupInfoScreen::runMemberAction(Member member, QString id)
{
    const ChatPtr chat = currentChat();
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!chat || !navigator)
        co_return;
    QPointer<GroupInfoScreen> self(this);
    const QString name = member.user.displayName();
    const QString kind = kindWord(*chat);
    // The work given to the owner check and to run() holds this shared pointer instead of the
    // screen, so the room stays alive for it even if the screen goes first.
    std::shared_ptr<ChatRoom> room = m_room;
    if (id == QLatin1String("copyname")) {
        if (member.user.username)
            widgets::copyUsername(this, *member.user.username);
    } else if (id == QLatin1String("message")) {
        ChatPtr opened;
        try {
            opened = co_await m_services.store().openPrivateChat(member.user);
        } catch (const ApiException &error) {
            // The wait may outlast the screen, and in that case the failure has nowhere to be
            // shown and is dropped.
            if (self)
                say(quillmar::failureText(error, QStringLiteral("open the chat")));
            co_return;
        }
        if (self && opened)
            m_services.chats().openChat(this, opened->id);
    } else if (id == QLatin1String("admin")) {
        // The callback is a plain function and can't await, so it starts the reload detached. It
        // tests `self` because it may be called after this screen has gone.
        push(new AdminRightsScreen(m_services, m_chatId, member), [self] {
            if (self)
                startDetached(self->load(true), kPlace);
        });
    } else if (id == QLatin1String("owner")) {
        // The proof holds the words to show and the request to make. The check calls `run` with
        // the password and code it has collected, and these go straight into the role change, so
        // this screen keeps no copy of them.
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
        // A local copy lives in the coroutine's frame, so the callable being awaited outlasts the
        // screen's own member if the screen is destroyed during the check.
        const OwnerCheck check = m_ownerCheck;
        const bool done = co_await check(this, proof);
        if (done && self)
            co_await load(true);
    } else if (id == QLatin1String("remove") || id == QLatin1String("ban")) {
        // Both removals share one path; this flag alters the question's words and is handed on to
        // removeMember().
        const bool ban = id == QLatin1String("ban");
        ui::QuestionOptions question;
        question.title = ban ? QStringLiteral("Remove and block?") : QStringLiteral("Remove from ") + kind + QStringLiteral("?");
        // For Ann a plain removal reads "Ann will be removed."; with blocking, the part about not
        // rejoining and the way back through Removed people comes before that same closing full
        // stop.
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
        // The result of run() isn't used here: the members are loaded again whether the removal
        // succeeded or failed, as long as the screen is still there.
        co_await run(std::move(work));
        if (self)
            co_await load(true);
    }
}

// Adds people by hand, or bots once the room for people is used up. With no room left a sheet
// comes first, offering the invite links or a bot; the bot choice then goes on to the same picker
// as the normal path. The result is reported and the page loaded again at the end.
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
    // Keeps people who are already in the chat out of the picker. It relies on the cached list, so
    // with nothing cached nobody is excluded.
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
        // The sheet is already shown when these connections are made, so its route can be looked
        // up at the moment of the click. With the sheet as context object, the connection ends
        // when the sheet is destroyed.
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
        // The only other answer is "bot", which falls through to the picker below with `room`
        // still 0; that is what selects the bot title and note there.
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
    // The room is a 64-bit count and the option an int, so the value is capped before the cast:
    // 5000000000 becomes 2147483647 instead of wrapping round. On the bot path the limit is 0.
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
    // The work returns no value, so the ids that were not added come back through this shared
    // list. The lambda is itself a coroutine and its captures live in the function object, which
    // therefore has to stay alive until the task has finished.
    auto skipped = std::make_shared<QList<qint64>>();
    std::function<QCoro::Task<>()> work = [chatRoom, ids, skipped]() -> QCoro::Task<> { *skipped = co_await chatRoom->addMembers(ids); };
    const bool done = co_await run(std::move(work));
    if (!self)
        co_return;
    if (done) {
        QStringList added, left;
        // Sorts the picked people by whether their id came back as skipped. If Ann, Bo and Cy were
        // picked and Cy was skipped, the notice starts "Added 2 people." and then names Cy; a
        // single success is named instead of counted.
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
    // Loads again even when run() reported failure; only the summary above depends on success.
    co_await load(true);
}

} // namespace quillmar::groups
