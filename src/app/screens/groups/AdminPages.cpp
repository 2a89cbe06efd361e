/*
 * Runs four administration pages over one pattern: a constructor starts load() detached, load()
 * waits through AdminPage::fetch, and show() builds the widgets from the data held. Removed
 * people, invite links and join requests each keep their own list, and a successful action edits
 * that list and calls show() again, with no second load. The admins page keeps no list and reads
 * the room's member cache, so it also follows membersChanged. A page can be closed during any
 * wait, so each coroutine takes a QPointer to itself before its first co_await and checks it
 * before touching the page again.
 */
#include "screens/groups/AdminPages.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminRightsScreen.h"
#include "screens/groups/GroupInfoScreen.h"
#include "screens/groups/PeopleList.h"
#include "screens/profile/UserProfileScreen.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/RowSheet.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::groups {

namespace {

// Every detached task on these pages is started under this one label.
const QString kPlace = QStringLiteral("chat administration");

// "Try again" for a page's `load`: runs it once more while the page is still there.
template<typename Page>
std::function<void()> loadAgain(Page *page, QCoro::Task<> (Page::*load)())
{
    // The QPointer matters because the closure is stored with the failure panel and called at some
    // later time; for a page that has been destroyed it does nothing. The member pointer lets one
    // helper serve the load() of all four pages.
    return [self = QPointer<Page>(page), load] {
        if (self)
            startDetached((self.data()->*load)(), kPlace);
    };
}

// "Something went wrong (code)" or the service's words.
QString refusal(const ApiException &error)
{
    // An empty detail counts as none, so the notice is never blank: the code is shown instead.
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return QStringLiteral("Something went wrong (") + error.code + QLatin1Char(')');
}

// A list page's body: a heading over the painted list, or a centred text when it is empty.
struct ListBody {
    QWidget *page;
    ui::Text *heading;
    ui::Text *empty;
};

// The widgets handed in become children of the page through its layout, so they live and die with
// the content. The two texts start empty and carry fixed object names, because the show() methods
// find them again by name on later calls; renaming one here breaks those lookups. The list has the
// only stretch and takes the height left over.
ListBody listBody(QWidget *list, QWidget *above = nullptr)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(4);
    if (above)
        column->addWidget(above);
    auto *heading = new ui::Text(QString(), ui::Text::Role::titleSmall);
    heading->setObjectName(QStringLiteral("list-heading"));
    heading->setColorRole(&theme::ColorScheme::primary);
    column->addWidget(heading);
    auto *empty = new ui::Text(QString(), ui::Text::Role::bodyMedium);
    empty->setObjectName(QStringLiteral("list-empty"));
    empty->setColorRole(&theme::ColorScheme::outline);
    empty->setAlignment(Qt::AlignCenter);
    empty->setMaxLines(3);
    column->addWidget(empty, 0, Qt::AlignHCenter);
    column->addWidget(list, 1);
    return {page, heading, empty};
}

// Only exactly 1 takes the singular: 1 gives "1 admin", while 0 and 5 give "0 admins" and "5
// admins".
QString countOf(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// The key also names the widget, so "add-admin" becomes the object name "row-add-admin". Keys
// should stay distinct within one page for a row to be found by name.
widgets::SettingsRow *plainRow(const QString &key, const QString &icon, QColor colour, const QString &title,
                               const QString &subtitle, std::function<void()> onTap, bool destructive = false)
{
    widgets::SettingsRowOptions options;
    options.icon = icon;
    options.color = colour;
    options.title = title;
    options.subtitle = subtitle;
    options.onTap = std::move(onTap);
    options.destructive = destructive;
    options.key = key;
    auto *row = new widgets::SettingsRow(std::move(options));
    row->setObjectName(QStringLiteral("row-") + key);
    return row;
}

} // namespace

// ---- admins ----------------------------------------------------------------------------------

AdminsScreen::AdminsScreen(Services &services, qint64 chatId, QWidget *parent)
    : AdminPage(QStringLiteral("Admins"), parent), m_services(services), m_chatId(chatId),
      m_room(services.store().room(chatId))
{
    setObjectName(QStringLiteral("admins"));
    // Connected before the load starts, so a member change that arrives during the first request
    // already reaches show().
    connect(m_room.get(), &ChatRoom::membersChanged, this, &AdminsScreen::show);
    startDetached(load(), kPlace);
}

// The list that comes back only tells success from failure; show() reads the room's cache instead.
// A load and a later membersChanged therefore draw from the same source.
QCoro::Task<> AdminsScreen::load()
{
    QPointer<AdminsScreen> self(this);
    std::function<void()> again = loadAgain(this, &AdminsScreen::load);
    const std::optional<QList<Member>> got = co_await fetch(m_room->members(true), std::move(again));
    if (got && self)
        show();
}

// Runs after a load and on every membersChanged. The first run builds the content and later runs
// only replace the rows and the heading.
void AdminsScreen::show()
{
    const std::optional<QList<Member>> cached = m_room->cachedMembers();
    // Without a cache there is nothing to draw. While the failure panel is up, a member change
    // must not push content over it; "Try again" brings the page back through load().
    if (!cached || state() == State::failed)
        return;
    // A set m_list also means that the content is built, and the code below relies on that when it
    // calls content(). The "Add an admin" row is decided here once, so a right gained or lost
    // later does not add or remove it while the page is open.
    if (!m_list) {
        m_list = new PeopleList(m_services.photos());
        connect(m_list, &PeopleList::personTapped, this, &AdminsScreen::edit);
        QWidget *add = nullptr;
        const ChatPtr chat = m_room->chat();
        // The row needs both a known chat and the "admins" right; in any other case `add` stays
        // null and listBody() leaves the space above the heading out.
        if (chat && chat->can(QStringLiteral("admins"))) {
            add = new widgets::SectionCard({.children = {plainRow(
                                                QStringLiteral("add-admin"), QStringLiteral("add_moderator"),
                                                ui::schemeOf(this).primary, QStringLiteral("Add an admin"),
                                                QStringLiteral("Pick someone among the ") +
                                                    (chat->isChannel() ? QStringLiteral("subscribers")
                                                                       : QStringLiteral("members")),
                                                [this] {
                                                    if (ui::Navigator *navigator = ui::Navigator::of(this))
                                                        navigator->push(new GroupInfoScreen(m_services, m_chatId, true));
                                                })}});
        }
        ListBody body = listBody(m_list, add);
        body.page->setObjectName(QStringLiteral("admins-body"));
        showContent(body.page);
    }
    QList<PersonRow> rows;
    const std::optional<qint64> me = m_services.store().myId();
    for (const Member &member : *cached) {
        // The cache holds all kinds of members, so the heading's count comes from the filtered
        // rows: 40 cached members with 3 admins among them read "3 admins".
        if (!member.isAdmin())
            continue;
        // With no known signed-in id, each row falls back to the display name and none says "You".
        rows.append({member.user, me && *me == member.user.id ? QStringLiteral("You") : member.user.displayName(),
                     rightsSummary(member), roleChipText(member)});
    }
    if (auto *heading = content()->findChild<ui::Text *>(QStringLiteral("list-heading")))
        heading->setText(countOf(rows.size(), QStringLiteral("admin"), QStringLiteral("admins")));
    m_list->setRows(rows);
}

// Looks the person up in the cache as it is at the tap, so the editor opens with the current
// member data. A person who is gone from the cache, or whose role is not exactly "admin", opens
// nothing.
void AdminsScreen::edit(qint64 userId)
{
    const ChatPtr chat = m_room->chat();
    const std::optional<QList<Member>> cached = m_room->cachedMembers();
    if (!chat || !cached)
        return;
    for (const Member &member : *cached) {
        if (member.user.id != userId || member.role != QLatin1String("admin"))
            continue;
        // The owner may edit any admin found here; others need the "admins" right and must have
        // promoted that admin themselves. The separate test that promotedBy is set is needed
        // because two empty optionals compare equal: an unknown promoter and an unknown signed-in
        // id would otherwise count as a match.
        const bool mine = chat->isOwner() ||
                          (chat->can(QStringLiteral("admins")) && member.promotedBy && member.promotedBy == m_services.store().myId());
        if (mine)
            if (ui::Navigator *navigator = ui::Navigator::of(this))
                navigator->push(new AdminRightsScreen(m_services, m_chatId, member));
        return;
    }
}

// ---- removed people --------------------------------------------------------------------------

RemovedPeopleScreen::RemovedPeopleScreen(Services &services, qint64 chatId, QWidget *parent)
    : AdminPage(QStringLiteral("Removed people"), parent), m_services(services), m_chatId(chatId)
{
    setObjectName(QStringLiteral("removed-people"));
    // Made before the first answer, so searchField() has a value from the start; show() places it
    // in the content when it builds the list.
    m_search = new PeopleSearchField(QStringLiteral("Search by name or @username"));
    connect(m_search, &PeopleSearchField::changed, this, &RemovedPeopleScreen::show);
    startDetached(load(), kPlace);
}

// The whole list is kept in m_people, so that typing in the search field filters locally without
// asking the service again.
QCoro::Task<> RemovedPeopleScreen::load()
{
    QPointer<RemovedPeopleScreen> self(this);
    std::function<void()> again = loadAgain(this, &RemovedPeopleScreen::load);
    const std::optional<QList<PublicUser>> got = co_await fetch(m_services.api().removedPeople(m_chatId), std::move(again));
    if (!got || !self)
        co_return;
    m_people = *got;
    show();
}

// Runs after the load, on every change of the search text and after someone is let back in. The
// list and the search field are built once and kept, so typing does not lose the field; only rows
// and texts change.
void RemovedPeopleScreen::show()
{
    if (!m_list) {
        m_list = new PeopleList(m_services.photos());
        connect(m_list, &PeopleList::personTapped, this,
                [this](qint64 userId) { startDetached(letBackIn(userId), kPlace); });
        auto *top = new QWidget;
        auto *column = new QVBoxLayout(top);
        column->setContentsMargins(0, 0, 0, 8);
        column->addWidget(m_search);
        showContent(listBody(m_list, top).page);
    }
    QList<PersonRow> rows;
    for (const PublicUser &person : std::as_const(m_people)) {
        // memberMatches() takes a Member, so the person is wrapped in one with nothing but the
        // user filled in.
        Member member;
        member.user = person;
        if (memberMatches(member, m_search->text()))
            rows.append({person, person.displayName(), person.username ? QLatin1Char('@') + *person.username : QString(), {}});
    }
    m_list->setRows(rows);
    auto *heading = content()->findChild<ui::Text *>(QStringLiteral("list-heading"));
    auto *empty = content()->findChild<ui::Text *>(QStringLiteral("list-empty"));
    heading->setText(rows.isEmpty() ? QString() : countOf(rows.size(), QStringLiteral("person"), QStringLiteral("people")));
    heading->setVisible(!rows.isEmpty());
    // There are two ways to have no rows. An empty m_people says that nobody was removed, whatever
    // the search holds; with 3 people and no match for "zoe" the text names the search instead.
    // With rows present the text stays empty and its label is hidden.
    QString text;
    if (m_people.isEmpty())
        text = QStringLiteral("Nobody has been removed. People you remove and block show here.");
    else if (rows.isEmpty())
        text = QStringLiteral("Nobody called \u201C") + m_search->text().trimmed() + QStringLiteral("\u201D");
    empty->setText(text);
    empty->setVisible(!text.isEmpty());
}

// Ends quietly when the page is not under a navigator or the person has already left the list, for
// example after a second tap on a stale row.
QCoro::Task<> RemovedPeopleScreen::letBackIn(qint64 userId)
{
    QPointer<RemovedPeopleScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    const auto it = std::find_if(m_people.cbegin(), m_people.cend(), [&](const PublicUser &p) { return p.id == userId; });
    if (!navigator || it == m_people.cend())
        co_return;
    // Copied before the first wait: `it` points into m_people, which can change while the question
    // is open, and the name is needed again for the last notice.
    const QString name = it->displayName();
    ui::QuestionOptions question;
    question.title = QStringLiteral("Let ") + name + QStringLiteral(" back in?");
    question.message = QStringLiteral("They can join again with an invite link.");
    question.confirm = QStringLiteral("Let back in");
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    if (!yes || !self)
        co_return;
    try {
        co_await m_services.api().letBackIn(m_chatId, userId);
    } catch (const ApiException &error) {
        // After a refusal the person stays in m_people, so the row remains and can be tapped
        // again.
        if (self)
            self->say(refusal(error));
        co_return;
    }
    if (!self)
        co_return;
    // Erases by id with a fresh search, as the iterator from before the waits may no longer be
    // valid. If the id is already gone, nothing is erased.
    m_people.erase(std::remove_if(m_people.begin(), m_people.end(), [&](const PublicUser &p) { return p.id == userId; }),
                   m_people.end());
    show();
    say(name + QStringLiteral(" can join again"));
}

// ---- invite links ----------------------------------------------------------------------------

InviteLinksScreen::InviteLinksScreen(Services &services, qint64 chatId, QWidget *parent)
    : AdminPage(QStringLiteral("Invite links"), parent), m_services(services), m_chatId(chatId)
{
    setObjectName(QStringLiteral("invite-links"));
    startDetached(load(), kPlace);
}

// The answer replaces m_links as a whole; the actions below then change single entries in it.
QCoro::Task<> InviteLinksScreen::load()
{
    QPointer<InviteLinksScreen> self(this);
    std::function<void()> again = loadAgain(this, &InviteLinksScreen::load);
    const std::optional<QList<InviteLinkInfo>> got = co_await fetch(m_services.api().inviteLinks(m_chatId), std::move(again));
    if (!got || !self)
        co_return;
    m_links = *got;
    show();
}

// An unknown card name gives an empty list. The ids are in display order, and the "Create a new
// link" row is not among them.
QStringList InviteLinksScreen::rowsOf(const QString &card) const
{
    return m_rows.value(card);
}

// Unlike the list pages, this builds a new page on each call and lets showContent() delete the old
// one. No pointer to a row or card may therefore be kept across a call.
void InviteLinksScreen::show()
{
    // Cleared first because linkRow appends to it; otherwise each redraw would add the same ids
    // again.
    m_rows.clear();
    auto *page = new ui::ScrollPage;
    page->setObjectName(QStringLiteral("invite-links-body"));
    page->setPageMargins(QMarginsF(16, 8, 16, 24));
    const QColor tint = ui::schemeOf(this).primary;
    // Builds one row and records its id under the card, so it must be called once per link. A link
    // with 3 uses and 2 requests reads its short link, then "3 people joined", then "2 waiting";
    // with 0 requests the last part is left out.
    const auto linkRow = [this](const InviteLinkInfo &link, const QString &card) {
        QString subtitle = link.shortLink();
        const QString joined = countOf(link.usageCount, QStringLiteral("person joined"), QStringLiteral("people joined"));
        subtitle += QStringLiteral("  \u00B7  ") + joined;
        if (link.pendingRequests > 0)
            subtitle += QStringLiteral("  \u00B7  ") + QString::number(link.pendingRequests) + QStringLiteral(" waiting");
        // A given name wins, then "Main link" for the primary one, then the short link, so a row
        // always has a source for its title.
        const QString title = link.name.isEmpty() ? (link.primary ? QStringLiteral("Main link") : link.shortLink()) : link.name;
        // The tap comes later, when `link` may refer to an entry that has been moved or erased, so
        // the closure keeps only the id and linkMenu() looks the link up again.
        const qint64 id = link.id;
        m_rows[card].append(QString::number(id));
        return plainRow(QString::number(id), link.revoked() ? QStringLiteral("link_off") : QStringLiteral("link"),
                        link.revoked() ? ui::schemeOf(this).outline : ui::schemeOf(this).primary, title, subtitle,
                        [this, id] { startDetached(linkMenu(id), kPlace); });
    };
    QList<QWidget *> main, extra, revoked;
    for (const InviteLinkInfo &link : std::as_const(m_links)) {
        // Revoked is tested before primary, so a revoked main link goes to the revoked card, where
        // it can be deleted, and not under "Main link".
        if (link.revoked())
            revoked.append(linkRow(link, QStringLiteral("revoked")));
        else if (link.primary)
            main.append(linkRow(link, QStringLiteral("main")));
        else
            extra.append(linkRow(link, QStringLiteral("extra")));
    }
    if (!main.isEmpty())
        page->addSection(new widgets::SectionCard(
            {.title = QStringLiteral("Main link"), .children = main,
             .footer = QStringLiteral("Anyone with this link can join. Tap it to copy, share or revoke it.")}));
    // Prepended after the loop, so it stands above the extra links and the "More links" card is
    // there even with no extra link.
    extra.prepend(plainRow(QStringLiteral("create"), QStringLiteral("add_link"), tint, QStringLiteral("Create a new link"),
                           QString(), [this] { startDetached(create(), kPlace); }));
    page->addSection(new widgets::SectionCard({.title = QStringLiteral("More links"), .children = extra}));
    if (!revoked.isEmpty())
        page->addSection(new widgets::SectionCard(
            {.title = QStringLiteral("Revoked links"), .children = revoked,
             .footer = QStringLiteral("Revoked links no longer let anyone in. Tap one to delete it.")}));
    showContent(page);
}

QCoro::Task<> InviteLinksScreen::create()
{
    QPointer<InviteLinksScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    ui::TextPromptOptions prompt;
    prompt.title = QStringLiteral("New invite link");
    prompt.label = QStringLiteral("Link name (optional)");
    prompt.hint = QStringLiteral("Only admins see it");
    prompt.confirm = QStringLiteral("Create");
    ui::RouteResult prompted = ui::showTextPrompt(*navigator, prompt);
    const std::optional<QVariant> name = co_await prompted.task();
    // No value means that the prompt ended without an answer, and no link is made. An empty text
    // is a value and goes on, since the name is optional.
    if (!name || !self)
        co_return;
    co_await create(name->toString().trimmed(), false);
}

// Does the work without asking, so it can be called with a ready name. The page and the clipboard
// change only after the service has returned the link, as the text to copy comes from that answer.
QCoro::Task<> InviteLinksScreen::create(QString name, bool needsApproval)
{
    QPointer<InviteLinksScreen> self(this);
    InviteLinkInfo made;
    try {
        made = co_await m_services.api().createInviteLink(m_chatId, std::nullopt, name, needsApproval, std::nullopt);
    } catch (const ApiException &error) {
        if (self)
            self->say(refusal(error));
        co_return;
    }
    if (!self)
        co_return;
    m_links.append(made);
    show();
    QGuiApplication::clipboard()->setText(made.link);
    say(QStringLiteral("Link created and copied"));
}

// The service's answer replaces the stored entry, and show() then sorts it by its new state: once
// it reports itself revoked, it moves to the revoked card.
QCoro::Task<> InviteLinksScreen::revoke(qint64 linkId)
{
    QPointer<InviteLinksScreen> self(this);
    InviteLinkInfo changed;
    try {
        changed = co_await m_services.api().revokeInviteLink(m_chatId, linkId);
    } catch (const ApiException &error) {
        if (self)
            self->say(refusal(error));
        co_return;
    }
    if (!self)
        co_return;
    for (InviteLinkInfo &link : m_links)
        if (link.id == linkId)
            link = changed;
    show();
    say(QStringLiteral("Link revoked"));
}

// Success gives no notice here; the row's disappearance is the feedback.
QCoro::Task<> InviteLinksScreen::remove(qint64 linkId)
{
    QPointer<InviteLinksScreen> self(this);
    try {
        co_await m_services.api().deleteInviteLink(m_chatId, linkId);
    } catch (const ApiException &error) {
        if (self)
            self->say(refusal(error));
        co_return;
    }
    if (!self)
        co_return;
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [&](const InviteLinkInfo &l) { return l.id == linkId; }),
                  m_links.end());
    show();
}

// Offers only what fits the link's state: copy and revoke for a live one, with join requests added
// when some are waiting, and delete alone for a revoked one.
QCoro::Task<> InviteLinksScreen::linkMenu(qint64 linkId)
{
    QPointer<InviteLinksScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    const auto it = std::find_if(m_links.cbegin(), m_links.cend(), [&](const InviteLinkInfo &l) { return l.id == linkId; });
    if (!navigator || it == m_links.cend())
        co_return;
    // A copy, because m_links may be changed by another action while the sheet is open, which
    // would leave `it` dangling.
    const InviteLinkInfo link = *it;
    QList<ui::SheetRow> rows;
    if (!link.revoked()) {
        rows.append({{QStringLiteral("content_copy"), QStringLiteral("Copy link"), {}, {}}, QStringLiteral("copy"), QStringLiteral("copy")});
        if (link.pendingRequests > 0)
            rows.append({{QStringLiteral("person_add"), QStringLiteral("Join requests"), {}, {}}, QStringLiteral("requests"),
                         QStringLiteral("requests")});
        rows.append({{QStringLiteral("link_off"), QStringLiteral("Revoke link"), {}, {}}, QStringLiteral("revoke"), QStringLiteral("revoke")});
    } else {
        rows.append({{QStringLiteral("delete"), QStringLiteral("Delete link"), {}, {}}, QStringLiteral("delete"), QStringLiteral("delete")});
    }
    const std::optional<QVariant> picked = co_await ui::showRowSheet(*navigator, link.shortLink(), rows);
    if (!picked || !self)
        co_return;
    const QString id = picked->toString();
    // These words must match the values given to the rows above; a value without a branch here
    // would do nothing.
    if (id == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(link.link);
        say(QStringLiteral("Link copied"));
    } else if (id == QLatin1String("requests")) {
        navigator->push(new JoinRequestsScreen(m_services, m_chatId, link.id, link.name));
    } else if (id == QLatin1String("revoke")) {
        // Awaited as the last step, so nothing here touches the page after it; revoke() and
        // remove() guard their own waits.
        co_await revoke(link.id);
    } else if (id == QLatin1String("delete")) {
        co_await remove(link.id);
    }
}

// ---- join requests ---------------------------------------------------------------------------

JoinRequestsScreen::JoinRequestsScreen(Services &services, qint64 chatId, std::optional<qint64> linkId, QString linkName,
                                       QWidget *parent)
    : AdminPage(linkName.isEmpty() ? QStringLiteral("Join requests") : QStringLiteral("Join requests: ") + linkName, parent),
      m_services(services), m_chatId(chatId), m_linkId(linkId)
{
    setObjectName(QStringLiteral("join-requests"));
    startDetached(load(), kPlace);
}

// Passes m_linkId on, so a page opened from one link loads that link's requests, and "Try again"
// keeps the same choice.
QCoro::Task<> JoinRequestsScreen::load()
{
    QPointer<JoinRequestsScreen> self(this);
    std::function<void()> again = loadAgain(this, &JoinRequestsScreen::load);
    const std::optional<QList<JoinRequestInfo>> got = co_await fetch(m_services.api().joinRequests(m_chatId, m_linkId), std::move(again));
    if (!got || !self)
        co_return;
    m_requests = *got;
    show();
}

// Builds the list and the card for everyone once, then refreshes rows and texts from m_requests
// after each load or decision.
void JoinRequestsScreen::show()
{
    if (!m_list) {
        m_list = new PeopleList(m_services.photos());
        connect(m_list, &PeopleList::personTapped, this, [this](qint64 userId) { startDetached(ask(userId), kPlace); });
        auto *all = new widgets::SectionCard(
            {.children = {plainRow(QStringLiteral("approve-all"), QStringLiteral("how_to_reg"), ui::schemeOf(this).primary,
                                   QStringLiteral("Approve everyone"), QString(),
                                   [this] { startDetached(decide(true), kPlace); }),
                          plainRow(QStringLiteral("dismiss-all"), QStringLiteral("person_remove"),
                                   widgets::SettingsRow::destructiveRed(this), QStringLiteral("Dismiss everyone"), QString(),
                                   [this] { startDetached(decide(false), kPlace); }, true)},
             .footer = QStringLiteral("Tap someone to let them in or dismiss their request.")});
        all->setObjectName(QStringLiteral("requests-all"));
        showContent(listBody(m_list, all).page);
    }
    QList<PersonRow> rows;
    for (const JoinRequestInfo &request : std::as_const(m_requests)) {
        // The format gives the day without a leading zero and a 24-hour time, such as "5 Mar,
        // 14:07". The link's name follows when there is one.
        QString subtitle = request.requestedAt.dateTime().toString(QStringLiteral("d MMM, HH:mm"));
        if (!request.inviteName.isEmpty())
            subtitle += QStringLiteral("  \u00B7  ") + request.inviteName;
        rows.append({request.user, request.user.displayName(), subtitle, {}});
    }
    m_list->setRows(rows);
    // With nobody waiting the whole card goes, its footer included, so "Approve everyone" cannot
    // be tapped on an empty list. The lookup is used without a null check and depends on the
    // object name set when the card was built.
    content()->findChild<widgets::SectionCard *>(QStringLiteral("requests-all"))->setVisible(!rows.isEmpty());
    auto *heading = content()->findChild<ui::Text *>(QStringLiteral("list-heading"));
    heading->setText(countOf(rows.size(), QStringLiteral("person waiting"), QStringLiteral("people waiting")));
    heading->setVisible(!rows.isEmpty());
    auto *empty = content()->findChild<ui::Text *>(QStringLiteral("list-empty"));
    empty->setText(rows.isEmpty() ? QStringLiteral("Nobody is waiting to join") : QString());
    empty->setVisible(rows.isEmpty());
}

QCoro::Task<> JoinRequestsScreen::ask(qint64 userId)
{
    // The person's profile, with the decision in its bottom bar.
    QPointer<JoinRequestsScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    const auto it = std::find_if(m_requests.cbegin(), m_requests.cend(), [&](const JoinRequestInfo &r) { return r.user.id == userId; });
    if (!navigator || it == m_requests.cend())
        co_return;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("request-decision"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 12);
    row->setSpacing(12);
    auto *dismiss = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Dismiss"));
    dismiss->setObjectName(QStringLiteral("request-dismiss"));
    auto *approve = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Let in"));
    approve->setObjectName(QStringLiteral("request-approve"));
    row->addWidget(dismiss, 1);
    row->addWidget(approve, 1);
    UserProfileScreen::Options options;
    options.user = it->user;
    options.bottom = bar;
    auto *profile = new UserProfileScreen(m_services, std::move(options));
    ui::RouteResult shown = navigator->push(profile, {.name = QStringLiteral("request-profile"), .popOnEscape = true});
    // Both buttons end the profile by popping its route with true or false, and the wait below
    // receives that value. The navigator and route are looked up at the click, so a profile that
    // is no longer on a route does nothing.
    const auto decideWith = [profile](bool let) {
        if (ui::Navigator *on = ui::Navigator::of(profile))
            if (ui::Route *route = on->routeOf(profile))
                route->pop(QVariant(let));
    };
    // The profile is the connection's context object, so the connection ends with it and the
    // captured pointer is not used after its destruction.
    connect(approve, &ui::Control::clicked, profile, [decideWith] { decideWith(true); });
    connect(dismiss, &ui::Control::clicked, profile, [decideWith] { decideWith(false); });
    const std::optional<QVariant> picked = co_await shown;
    // A profile left without a value decides nothing and the request stays in the list. The
    // presence check has to come first, because false is a real answer, "Dismiss".
    if (picked && self)
        co_await decide(picked->toBool(), userId);
}

// Serves both the single decision and the two rows for everyone. The local list changes only after
// the service accepts, so a refusal leaves all requests in place.
QCoro::Task<> JoinRequestsScreen::decide(bool approve, std::optional<qint64> userId)
{
    // A second decision during a running one is dropped, not queued. Every path that still has the
    // page must clear m_busy again, or the page would ignore all later decisions.
    if (m_busy)
        co_return;
    QPointer<JoinRequestsScreen> self(this);
    m_busy = true;
    // Left empty for everyone, and a list of one id for a single person. An empty optional and an
    // empty list are different values, so "everyone" is passed as no list at all.
    std::optional<QList<qint64>> ids;
    if (userId)
        ids = QList<qint64>{*userId};
    try {
        co_await m_services.api().decideJoinRequests(m_chatId, approve, m_linkId, ids);
    } catch (const ApiException &error) {
        if (self) {
            self->m_busy = false;
            self->say(refusal(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_busy = false;
    // The notice counts what leaves the local list. With 5 waiting, one user gives 5 - 4 = 1 and
    // "1 person let in"; no user matches every entry and gives 5 - 0 = 5 and "5 people let in".
    const qsizetype before = m_requests.size();
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [&](const JoinRequestInfo &r) { return !userId || r.user.id == *userId; }),
                     m_requests.end());
    const qsizetype decided = before - m_requests.size();
    show();
    if (approve)
        say(decided == 1 ? QStringLiteral("1 person let in") : QString::number(decided) + QStringLiteral(" people let in"));
    else
        say(decided == 1 ? QStringLiteral("1 request dismissed") : QString::number(decided) + QStringLiteral(" requests dismissed"));
    // The chat's waiting count follows the service.
    startDetached(m_services.store().room(m_chatId)->refresh(), kPlace);
}

} // namespace quillmar::groups
