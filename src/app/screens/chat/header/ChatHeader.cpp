/*
 * Decides what a chat's header menu offers, carries out what is picked there or tapped in the
 * chat, and lays out the bar with the call and search buttons. Menu entries are built from the
 * chat's state, and the picked entry's id comes back as a string to the branch that handles it, so
 * an id must be spelled alike in both places. Actions on the current chat look it up in the store
 * by id when they start. Many are coroutines waiting on a dialog, page or request, during which
 * the screen may close, so members are touched after such a wait once a QPointer shows the object
 * still exists. Block, unblock and mute requests go through one wrapper that turns API errors into
 * a notice.
 */
#include "screens/chat/header/ChatHeader.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "calls/CallService.h"
#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/chat/ChatPageRoute.h"
#include "screens/chat/ChatTidy.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/ReportDialog.h"
#include "screens/contacts/ContactSheet.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/groups/GroupInfoScreen.h"
#include "screens/chat/ChatTidy.h"
#include "screens/insights/InsightsScreen.h"
#include "screens/profile/UserProfileScreen.h"
#include "screens/live/OpenLive.h"
#include "screens/search/ChatSearchScreen.h"
#include "screens/stickers/StickerSetScreen.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "screens/stories/StoryViewerScreen.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/Opening.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quillmar::chat {

using ui::menuItem;

// Gates both the contact entries of the menu and the call buttons of the bar, so loosening it
// changes both. The peer's presence is tested before its bot flag is read, because a private chat
// may come without a peer.
bool isPerson(const Chat &chat)
{
    return chat.type == QLatin1String("private") && !chat.notes && !chat.preview && chat.peer && !chat.peer->isBot;
}

// The right may come from either source: what the chat grants by can(), or the user's own list of
// rights, which may be absent.
bool hasLiveRight(const Chat &chat)
{
    return chat.can(QStringLiteral("live")) || (chat.myRights && chat.myRights->contains(QStringLiteral("live")));
}

// The five groups have fixed places: general, contact, administration, sorting, and removal or
// reporting; a group with nothing to offer stays empty. Every id used here needs a branch in
// ChatHeaderActions::select, which silently ignores ids it doesn't know. For example, the notes
// chat, when it is not multi and not a preview and has a last message, yields search, background
// and clear, leaving the three groups between them empty.
QList<std::vector<ui::MenuItem>> chatMenuGroups(const Chat &chat, const std::optional<SyncedContact> &contact)
{
    const bool multi = chat.isMulti();
    const bool notes = chat.notes;
    const bool preview = chat.preview;
    QList<std::vector<ui::MenuItem>> groups(5);
    std::vector<ui::MenuItem> &first = groups[0];
    if (!notes)
        first.push_back(menuItem(QStringLiteral("info"), multi ? QStringLiteral("info") : QStringLiteral("person"),
                                 chat.isChannel() ? QStringLiteral("Channel info")
                                 : chat.isGroup() ? QStringLiteral("Group info")
                                                  : QStringLiteral("View profile")));
    // Added without a condition, so the first group holds at least this entry for any chat.
    first.push_back(menuItem(QStringLiteral("search"), QStringLiteral("search"), QStringLiteral("Search")));
    if (!notes && !preview) {
        const bool muted = chat.muted();
        first.push_back(menuItem(QStringLiteral("mute"),
                                 muted ? QStringLiteral("notifications_active") : QStringLiteral("notifications_off"),
                                 muted ? QStringLiteral("Unmute notifications") : QStringLiteral("Mute notifications")));
    }
    // A running live is offered to everybody in the chat, since joining needs no right; without
    // one, the entry appears just for those who may start it.
    if (multi && !preview && (chat.live || hasLiveRight(chat)))
        first.push_back(menuItem(QStringLiteral("live"), QStringLiteral("podcasts"),
                                 chat.live ? QStringLiteral("Join the live") : QStringLiteral("Start a live")));
    if (!multi && !preview)
        first.push_back(menuItem(QStringLiteral("background"), QStringLiteral("wallpaper"), QStringLiteral("Chat background")));

    // Bots, the notes and previews get no contact entries, though a bot still gets the block entry
    // further down.
    if (isPerson(chat)) {
        groups[1].push_back(menuItem(QStringLiteral("contact"), contact ? QStringLiteral("edit") : QStringLiteral("person_add"),
                                     contact ? QStringLiteral("Edit contact") : QStringLiteral("Add to contacts")));
        // Someone who is not a contact falls into the second branch, so sharing the number can be
        // offered before they are added.
        if (contact && contact->sharePhone)
            groups[1].push_back(menuItem(QStringLiteral("hidenumber"), QStringLiteral("phone_disabled"),
                                         QStringLiteral("Stop sharing my number")));
        else
            groups[1].push_back(menuItem(QStringLiteral("sharenumber"), QStringLiteral("phone_forwarded"),
                                         QStringLiteral("Share my number")));
    }
    if (multi && chat.isAdmin()) {
        groups[2].push_back(menuItem(QStringLiteral("insights"), QStringLiteral("insights"), QStringLiteral("Insights")));
        groups[2].push_back(menuItem(QStringLiteral("activity"), QStringLiteral("history"), QStringLiteral("Activity")));
    }
    if (!notes && !preview) {
        groups[3].push_back(menuItem(QStringLiteral("star"), chat.starred ? QStringLiteral("star") : QStringLiteral("star_border"),
                                     chat.starred ? QStringLiteral("Remove from favourites")
                                                  : QStringLiteral("Add to favourites")));
        groups[3].push_back(menuItem(QStringLiteral("archive"),
                                     chat.archived ? QStringLiteral("unarchive") : QStringLiteral("archive"),
                                     chat.archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive")));
    }
    const bool isPrivate = chat.type == QLatin1String("private");
    // Without a last message there is nothing to clear. The notes chat can be cleared too,
    // although it can't be blocked, reported or deleted from this menu.
    if (chat.lastMessage && !preview)
        groups[4].push_back(menuItem(QStringLiteral("clear"), QStringLiteral("cleaning_services"), QStringLiteral("Clear history")));
    // Asks for a peer rather than isPerson(), so bots and previews of private chats can be blocked
    // as well.
    if (isPrivate && chat.peer && !notes) {
        if (chat.iBlocked)
            groups[4].push_back(menuItem(QStringLiteral("unblock"), QStringLiteral("block"), QStringLiteral("Unblock")));
        else
            groups[4].push_back(menuItem(QStringLiteral("block"), QStringLiteral("block"), QStringLiteral("Block"), true));
    }
    // The owner of a group or channel isn't offered a report of their own chat; an ordinary admin
    // still is.
    if (!notes && !(multi && chat.isOwner()))
        groups[4].push_back(menuItem(QStringLiteral("report"), QStringLiteral("flag"), QStringLiteral("Report"), true));
    // Groups and channels get no delete entry here, whatever the user's role.
    if (isPrivate && !notes)
        groups[4].push_back(menuItem(QStringLiteral("deletechat"), QStringLiteral("delete"), QStringLiteral("Delete chat"), true));
    return groups;
}

// Flattens the menu to its ids, going through the same two steps as openMenu() so that the values
// match what the user would see. Entries whose id is not a valid QVariant can't be picked by value
// and are left out.
QStringList chatMenuValues(const Chat &chat, const std::optional<SyncedContact> &contact)
{
    QStringList values;
    for (const ui::MenuItem &item : ui::menuGroups(chatMenuGroups(chat, contact)))
        if (item.id.isValid())
            values.append(item.id.toString());
    return values;
}

namespace {

// Prefers the server's own explanation. An absent or empty detail falls back to the code, so the
// code "busy" would read "Something went wrong (busy)".
QString failureText(const ApiException &error)
{
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return QStringLiteral("Something went wrong (") + error.code + QLatin1Char(')');
}

// The block question: the box "Also report them" starts unticked; the dialog answers whether to
// block and, packed with it, whether to report.
class BlockQuestion : public QWidget {
public:
    // Builds the question without showing it; ChatHeaderActions::block() puts it on a navigator,
    // which close() needs in order to find the route and hand back the answer.
    explicit BlockQuestion(const QString &name, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("block-dialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(12);
        auto *title = new ui::Text(QStringLiteral("Block ") + name + QStringLiteral("?"), ui::Text::Role::headlineSmall);
        title->setMaxLines(0);
        column->addWidget(title);
        auto *text = new ui::Text(QStringLiteral("They won't be able to message you, add you to groups or see when "
                                                 "you're online. They aren't told."),
                                  ui::Text::Role::bodyMedium);
        text->setMaxLines(0);
        text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(text);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        m_box = new ui::Checkbox(this);
        m_box->setObjectName(QStringLiteral("block-report"));
        m_box->setAccessibleName(QStringLiteral("Also report them"));
        row->addWidget(m_box);
        row->addWidget(new ui::Text(QStringLiteral("Also report them"), ui::Text::Role::bodyLarge), 1);
        column->addLayout(row);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("block-cancel"));
        auto *block = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Block"), this);
        block->setObjectName(QStringLiteral("block-confirm"));
        // The button's present style is copied and just its foreground replaced, so the remaining
        // properties stay those of a text button.
        theme::ButtonStyle danger = block->style();
        danger.foreground = theme::themeOf(this).scheme.error;
        block->setStyle(danger);
        buttons->addWidget(cancel);
        buttons->addWidget(block);
        column->addLayout(buttons);
        connect(cancel, &ui::Control::clicked, this, [this] { close(false); });
        connect(block, &ui::Control::clicked, this, [this] { close(true); });
    }

private:
    // Ends the dialog's route with a list of exactly two booleans, block first and report second,
    // which is the shape block() checks for. Cancelling with the box ticked gives {false, true},
    // and the false in front is enough to drop the report as well.
    void close(bool block)
    {
        if (auto *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop(QVariant(QVariantList{block, m_box->isChecked()}));
    }
    // Its state is read once, at the moment a button closes the dialog; ticking it does nothing by
    // itself.
    ui::Checkbox *m_box;
};

} // namespace

// The screen becomes the QObject parent, so these actions are destroyed with it at the latest.
// That is why coroutines here hold a QPointer to themselves across waits.
ChatHeaderActions::ChatHeaderActions(Services &services, qint64 chatId, QWidget *screen)
    : QObject(screen), m_services(services), m_chatId(chatId), m_screen(screen)
{
    // Until the screen's neighbour brings the duration question: mute for good, or unmute.
    mute = [store = &services.store()](qint64 id) -> QCoro::Task<> {
        // The chat is looked up when the action runs, not when the handler is installed, so the
        // toggle follows the present state. This lambda is itself a coroutine, and its captures
        // live in the closure rather than in the coroutine's frame; the captured store is
        // therefore used before the wait and not after it.
        const ChatPtr chat = store->chat(id);
        if (chat)
            co_await store->room(id)->mute(!chat->muted());
    };
}

// May be null once the store no longer knows the id, so callers test it. The returned pointer is
// kept in a local across waits, which keeps that chat object alive even if the store drops it.
ChatPtr ChatHeaderActions::chat() const
{
    return m_services.store().chat(m_chatId);
}

// An installed snack hook takes the text and the snack bar is then left alone. Without a hook, the
// nearest host of the screen shows it, and if there is no host the text is dropped.
void ChatHeaderActions::notice(const QString &text) const
{
    if (snack) {
        snack(text);
        return;
    }
    if (m_screen)
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(m_screen))
            host->show({.text = text});
}

// An absent contact and a contact service that throws look the same to callers: the menu then
// offers adding the person, and the rest of it still opens.
std::optional<SyncedContact> ChatHeaderActions::contactOf(const Chat &chat) const
{
    if (!chat.peer)
        return std::nullopt;
    try {
        return m_services.contacts().contactOf(chat.peer->id);
    } catch (const std::exception &) {
        return std::nullopt; // a missing or failing service: not a contact
    }
}

// Runs one request and reports an ApiException as a notice; other exceptions pass on to the
// awaiting caller. The work is taken by value so that the function and its captures stay in this
// coroutine's frame until the request ends. The caller gets no result, so it can't tell a failed
// request from a successful one.
QCoro::Task<> ChatHeaderActions::run(std::function<QCoro::Task<>()> work)
{
    QPointer<ChatHeaderActions> self(this);
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (const ApiException &error) {
        failure = failureText(error);
    }
    // The work has finished by now, but the screen may have closed meanwhile; the failure is then
    // dropped because there is nowhere left to show it.
    if (self && self->mounted() && failure)
        self->notice(*failure);
}

// Shows the menu on the root navigator and passes the choice to select(). The entries reflect the
// chat as it was on opening, while select() reads the chat again, so a toggle such as mute or
// archive acts on the state at the time of the pick.
QCoro::Task<> ChatHeaderActions::openMenu(QWidget *anchor)
{
    const ChatPtr chat = this->chat();
    ui::Navigator *navigator = m_screen ? ui::Navigator::rootOf(m_screen) : nullptr;
    if (!chat || !navigator)
        co_return;
    std::vector<ui::MenuItem> items = ui::menuGroups(chatMenuGroups(*chat, contactOf(*chat)));
    QPointer<ChatHeaderActions> self(this);
    ui::RouteResult shown = ui::showMenu(*navigator, std::move(items), anchor);
    // An empty result means the menu was closed without a choice.
    const std::optional<QVariant> picked = co_await shown;
    if (!self || !self->mounted() || !picked)
        co_return;
    co_await self->select(picked->toString());
}

// Carries out one menu entry by its id. The value is a by-value parameter because the coroutine
// outlives the caller's string, and the chat pointer is fetched once and used for the whole
// action.
QCoro::Task<> ChatHeaderActions::select(QString value)
{
    const ChatPtr chat = this->chat();
    if (!chat || !m_screen)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    QPointer<QWidget> screen = m_screen;
    ChatStore &store = m_services.store();
    if (value == QLatin1String("live")) {
        // The last argument is true when no live is running, matching the menu's "Start a live",
        // and false when there is one to join.
        co_await live::openLive(m_services, screen, chat, !chat->live);
    } else if (value == QLatin1String("search")) {
        co_await searchChat();
    } else if (value == QLatin1String("info")) {
        co_await openInfo();
    } else if (value == QLatin1String("mute")) {
        if (mute) {
            // The handler is copied into the work, so replacing or clearing the mute member while
            // the request runs doesn't affect this call.
            std::function<QCoro::Task<>()> work = [mute = this->mute, id = chat->id] { return mute(id); };
            co_await run(std::move(work));
        }
    } else if (value == QLatin1String("insights")) {
        auto *page = new InsightsScreen(m_services.api(), chat);
        co_await openCompact(screen, page, 560);
    } else if (value == QLatin1String("activity")) {
        auto *page = new ActivityScreen(m_services.api(), chat);
        co_await openCompact(screen, page, 560);
    } else if (value == QLatin1String("background")) {
        auto *page = new ChatBackgroundScreen(m_services.appearance(), chat);
        co_await openCompact(screen, page, 560);
    } else if (value == QLatin1String("contact")) {
        if (chat->peer) {
            // The peer is copied into a local, which lives in the coroutine's frame for as long as
            // the sheet is open.
            const PublicUser peer = *chat->peer;
            const std::optional<SyncedContact> contact = contactOf(*chat);
            co_await showContactSheet(screen, m_services.contacts(), peer, contact);
        }
    } else if (value == QLatin1String("sharenumber") || value == QLatin1String("hidenumber")) {
        if (chat->peer) {
            const PublicUser peer = *chat->peer;
            co_await setNumberShared(screen, m_services.contacts(), peer, value == QLatin1String("sharenumber"));
        }
    } else if (value == QLatin1String("star")) {
        const QList<ChatPtr> chats{chat};
        // The flow is told the state to reach rather than to toggle: a chat that is starred now
        // passes false. Archiving below works the same way.
        co_await starChats(screen, store, chats, !chat->starred);
    } else if (value == QLatin1String("archive")) {
        const QList<ChatPtr> chats{chat};
        co_await archiveChats(screen, store, chats, !chat->archived);
    } else if (value == QLatin1String("clear")) {
        co_await clearHistoryFlow(screen, store, chat);
    } else if (value == QLatin1String("deletechat")) {
        // The page is taken before the flow: the screen's own route closes once the chat is gone.
        ui::Navigator *navigator = ui::Navigator::of(screen);
        // A QPointer, since the route may be destroyed while the deletion is being confirmed and
        // carried out.
        QPointer<ui::Route> route = navigator ? navigator->routeOf(screen) : nullptr;
        const QList<ChatPtr> chats{chat};
        const bool deleted = co_await deleteChatsFlow(screen, store, chats);
        // The page is closed just when the chat was really deleted and this route is still active.
        // The navigator's first route is left in place, as popping it would leave nothing beneath.
        if (deleted && screen && route && route->isActive() && !route->isFirst())
            route->pop();
    } else if (value == QLatin1String("block")) {
        co_await block();
    } else if (value == QLatin1String("unblock")) {
        co_await unblock();
    } else if (value == QLatin1String("report")) {
        co_await report(chat);
    }
}

// Reports a group or channel by its chat id and a private chat by the peer's user id; a private
// chat without a peer does nothing. The chat comes as a parameter so that it can still be reported
// when the store has lost it.
QCoro::Task<> ChatHeaderActions::report(ChatPtr chat)
{
    if (!m_screen)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    // The dialog keeps this callback and may use it late, so it holds a QPointer and goes quiet
    // once the actions are gone.
    std::function<void(const QString &)> bar = [self](const QString &text) {
        if (self)
            self->notice(text);
    };
    if (chat->isMulti()) {
        const QString kind = QStringLiteral("chat");
        const QString label = chat->isChannel() ? QStringLiteral("channel") : QStringLiteral("group");
        const std::optional<qint64> chatId = chat->id;
        co_await showReportDialog(m_screen, m_services.api(), kind, label, bar, chatId);
    } else if (chat->peer) {
        const QString kind = QStringLiteral("user");
        const QString label = chat->displayName();
        // The ids are positional in the call below: chat, a second one left unset here, then user.
        // The empty optional fills the first two places, and swapping them would report against
        // the wrong kind of id.
        const std::optional<qint64> none, userId = chat->peer->id;
        co_await showReportDialog(m_screen, m_services.api(), kind, label, bar, none, none, userId);
    }
}

// Requires a peer and nothing more. Keeping bots and blocked people from being called is left to
// ChatHeaderBar::setChat, which hides the buttons for them, so a new caller must make that check
// itself.
QCoro::Task<> ChatHeaderActions::call(bool video)
{
    const ChatPtr chat = this->chat();
    if (!chat || !chat->peer || !m_screen)
        co_return;
    // The call controller places the call and brings up its own screen.
    const PublicUser peer = *chat->peer;
    co_await m_services.calls().placeCall(peer, video);
}

// Opens the group page for groups and channels and the profile for a private chat; the notes have
// neither, so a tap on their header does nothing. The profile gets callbacks that lead back to
// this object, so its buttons run the same flows as the header menu.
QCoro::Task<> ChatHeaderActions::openInfo()
{
    const ChatPtr given = this->chat();
    if (!given || given->notes || !m_screen)
        co_return;
    if (given->isMulti()) {
        auto *info = new groups::GroupInfoScreen(m_services, given->id);
        co_await openCompact(m_screen, info);
        co_return;
    }
    if (!given->peer)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    UserProfileScreen::Actions actions;
    // Called from the profile page while this coroutine is still waiting for that page to close.
    // Each callback checks the QPointer first and starts its work detached, as a plain callback
    // can't wait for it.
    actions.mute = [self] {
        if (!self || !self->mute)
            return;
        std::function<QCoro::Task<>()> work = [mute = self->mute, id = self->m_chatId] { return mute(id); };
        startDetached(self->run(std::move(work)), QStringLiteral("ChatHeader.profileMute"));
    };
    actions.block = [self] {
        if (self)
            startDetached(self->block(), QStringLiteral("ChatHeader.profileBlock"));
    };
    actions.unblock = [self] {
        if (self)
            startDetached(self->unblock(), QStringLiteral("ChatHeader.profileUnblock"));
    };
    // Uses the chat as the store has it now and falls back to the one the profile was opened with,
    // so the report still works after the chat has left the store. Capturing the pointer keeps
    // that object alive.
    actions.report = [self, given] {
        if (self)
            startDetached(self->report(self->chat() ? self->chat() : given), QStringLiteral("ChatHeader.profileReport"));
    };
    actions.search = [self] {
        if (self)
            startDetached(self->searchChat(), QStringLiteral("ChatHeader.profileSearch"));
    };
    // Made before the wait: its actions must not be a temporary of the awaited call.
    UserProfileScreen::Options options;
    options.chatId = given->id;
    options.actions = std::move(actions);
    auto *profile = new UserProfileScreen(m_services, std::move(options));
    co_await openCompact(m_screen, profile);
}

// Waits for the search page and jumps to the picked message's seq. Closing the page without a pick
// gives no value, and without a jumpTo hook a pick has no effect.
QCoro::Task<> ChatHeaderActions::searchChat()
{
    if (!m_screen)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    const std::optional<qint64> seq = co_await ChatSearchScreen::open(m_screen, m_services, m_chatId);
    if (self && self->mounted() && seq && self->jumpTo)
        self->jumpTo(*seq);
}

// Asks first, then blocks, then opens the report dialog if the box was ticked. The peer's id and
// name are copied before the question, so the later steps concern the person the user was asked
// about even if the chat changes meanwhile.
QCoro::Task<> ChatHeaderActions::block()
{
    const ChatPtr chat = this->chat();
    ui::Navigator *navigator = m_screen ? ui::Navigator::rootOf(m_screen) : nullptr;
    if (!chat || !chat->peer || !navigator)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    const qint64 peerId = chat->peer->id;
    const QString name = chat->displayName();
    ui::RouteResult asked = ui::showDialog(*navigator, new BlockQuestion(name));
    const std::optional<QVariant> answer = co_await asked;
    // A dialog dismissed without a button gives no answer and so an empty list, which fails the
    // size check below; that check must come before the elements are read.
    const QVariantList parts = answer ? answer->toList() : QVariantList();
    // Any other way out than "Block" counts as "Cancel".
    if (!self || !self->mounted() || parts.size() != 2 || !parts[0].toBool())
        co_return;
    const bool alsoReport = parts[1].toBool();
    ChatStore *store = &m_services.store();
    std::function<QCoro::Task<>()> work = [store, peerId] { return store->block(peerId); };
    co_await run(std::move(work));
    // Reached after a failed block too, since run() has already shown the error and returns
    // normally; a ticked report still follows.
    if (!self || !self->mounted() || !alsoReport)
        co_return;
    std::function<void(const QString &)> bar = [self](const QString &text) {
        if (self)
            self->notice(text);
    };
    const QString kind = QStringLiteral("user");
    const std::optional<qint64> none, userId = peerId;
    co_await showReportDialog(self->m_screen, self->m_services.api(), kind, name, bar, none, none, userId);
}

// Works without a question, unlike block(), and does nothing for a chat without a peer.
QCoro::Task<> ChatHeaderActions::unblock()
{
    const ChatPtr chat = this->chat();
    if (!chat || !chat->peer)
        co_return;
    ChatStore *store = &m_services.store();
    std::function<QCoro::Task<>()> work = [store, peerId = chat->peer->id] { return store->unblock(peerId); };
    co_await run(std::move(work));
}

// Follows a forwarded message to where it came from. Without a chat id there is just a name to
// show; a chat the store knows opens at the message, or plainly when no seq came along; an unknown
// one is asked for at the server and opens as a preview.
QCoro::Task<> ChatHeaderActions::openForwardSource(ForwardInfo forward)
{
    if (!m_screen)
        co_return;
    if (!forward.chatId) {
        notice(forward.name + QStringLiteral(" sent this. Profiles are not opened from forwarded messages."));
        co_return;
    }
    ui::Navigator *navigator = ui::Navigator::of(m_screen);
    if (!navigator)
        co_return;
    // The request below may outlast the navigator, so the pointer is guarded and tested again
    // before the push.
    QPointer<ui::Navigator> nav(navigator);
    const qint64 chatId = *forward.chatId;
    if (m_services.store().chat(chatId)) {
        if (forward.seq)
            m_services.chats().openAtMessage(m_screen, chatId, *forward.seq);
        else
            m_services.chats().openChat(m_screen, chatId);
        co_return;
    }
    QPointer<ChatHeaderActions> self(this);
    std::optional<QString> failure;
    try {
        co_await m_services.api().channel(QString::number(chatId)); // only whether it can be seen
    } catch (const ApiException &error) {
        // An error that carries a status means the server answered, so a 404, for instance, is
        // shown as a private channel. An error without one is taken as a failed connection.
        failure = error.status ? QStringLiteral("This channel is private")
                               : QStringLiteral("Can't reach the server. Check your internet.");
    }
    if (!self || !self->mounted() || !nav)
        co_return;
    if (failure) {
        self->notice(*failure);
        co_return;
    }
    nav->push(new ChannelPreviewScreen(self->m_services, QString::number(chatId)));
}

// Opens the story a message replies to. The store's loaded stories are tried first and reloaded
// once if it isn't there; an expired story skips both and goes straight to the notice.
QCoro::Task<> ChatHeaderActions::openStory(StoryRef story)
{
    if (!m_screen)
        co_return;
    QPointer<ChatHeaderActions> self(this);
    ChatStore &store = m_services.store();
    // The moment of expiry itself counts as expired, and a story without an expiry time is not
    // treated as expired here.
    const bool expired = story.expiresAt && *story.expiresAt <= Timestamp::now();
    // Looks for the owner's group that contains this very story, since the owner may have newer
    // ones while this one is gone. It returns a copy, so a later change of the store's list can't
    // pull the group away from the viewer. The references it captures stay valid because it is
    // called within this coroutine alone.
    auto find = [&store, &story]() -> std::optional<StoryGroup> {
        for (const StoryGroup &group : store.stories())
            if (group.user.id == story.ownerId)
                for (const Story &each : group.stories)
                    if (each.id == story.id)
                        return group;
        return std::nullopt;
    };
    std::optional<StoryGroup> group;
    if (!expired) {
        group = find();
        if (!group) {
            co_await store.loadStories();
            if (!self || !self->mounted())
                co_return;
            group = find();
        }
    }
    if (!group) {
        notice(QStringLiteral("This story is no longer available"));
        co_return;
    }
    const StoryGroup found = *group;
    // The viewer is given a list with this one owner's group, not the other groups the store
    // holds.
    QList<StoryGroup> groups;
    groups.append(found);
    co_await quillmar::watchStories(m_screen, m_services, groups, found, story.id);
}

// Connects the list's taps to the flows above, with this object as context, so the connections end
// when either side is destroyed. Call it once for each list: lambda connections are not
// deduplicated, and a second call would handle each tap twice.
void ChatHeaderActions::followTaps(MessageListView &list)
{
    connect(&list, &MessageListView::forwardTapped, this, [this](MessagePtr message) {
        if (message && message->forward)
            startDetached(openForwardSource(*message->forward), QStringLiteral("ChatHeader.forwardSource"));
    });
    connect(&list, &MessageListView::avatarTapped, this, [this](const PublicUser &sender) {
        startDetached(openSender(sender), QStringLiteral("ChatHeader.sender"));
    });
    connect(&list, &MessageListView::storyTapped, this, [this](MessagePtr message) {
        // A null message and a message that is no story reply both end up empty here and are
        // ignored.
        if (const std::optional<StoryRef> story = message ? message->storyReply() : std::nullopt)
            startDetached(openStory(*story), QStringLiteral("ChatHeader.story"));
    });
}

// Opens the profile from the user alone, without a chat id or the header's callbacks, because the
// sender tapped in a group need not have a private chat with the user. The sender is taken by
// value, as the signal's reference need not outlive the handler.
QCoro::Task<> ChatHeaderActions::openSender(PublicUser sender)
{
    if (!m_screen)
        co_return;
    UserProfileScreen::Options options;
    options.user = sender;
    auto *profile = new UserProfileScreen(m_services, std::move(options));
    co_await openCompact(m_screen, profile);
}

QCoro::Task<> ChatHeaderActions::openStickerSet(QString setId)
{
    if (!m_screen)
        co_return;
    auto *page = new StickerSetScreen(m_services, setId);
    co_await openCompact(m_screen, page);
}

QCoro::Task<> ChatHeaderActions::openLink(QString link)
{
    if (!m_screen)
        co_return;
    // Bot commands reach the chat by their own tap; a "command:" text here is refused by the
    // opener's allow-list, so no link sends a command the user was not shown.
    co_await m_services.chats().openLink(m_screen, link);
}

} // namespace quillmar::chat

namespace quillmar::chat {

// The click handlers reach the actions through a pointer to the object passed in, so that object
// must outlive the bar. The call buttons start hidden and stay so until setChat() finds a chat
// that can be called.
ChatHeaderBar::ChatHeaderBar(ChatHeaderActions &actions, QWidget *parent)
    : QWidget(parent), m_actions(actions),
      m_video(new ui::IconButton(QStringLiteral("videocam"), QStringLiteral("Video call"), this)),
      m_voice(new ui::IconButton(QStringLiteral("call"), QStringLiteral("Voice call"), this)),
      m_search(new ui::IconButton(QStringLiteral("search"), QStringLiteral("Search"), this))
{
    setObjectName(QStringLiteral("chat-header"));
    ui::Tooltip::attach(m_video, QStringLiteral("Video call"));
    ui::Tooltip::attach(m_voice, QStringLiteral("Voice call"));
    ui::Tooltip::attach(m_search, QStringLiteral("Search"));
    ChatHeaderActions *acts = &m_actions;
    connect(m_video, &ui::Control::clicked, this,
            [acts] { startDetached(acts->call(true), QStringLiteral("ChatHeader.videoCall")); });
    connect(m_voice, &ui::Control::clicked, this,
            [acts] { startDetached(acts->call(false), QStringLiteral("ChatHeader.voiceCall")); });
    connect(m_search, &ui::Control::clicked, this,
            [acts] { startDetached(acts->searchChat(), QStringLiteral("ChatHeader.search")); });
    m_video->hide();
    m_voice->hide();
}

void ChatHeaderBar::setChat(const Chat &chat)
{
    // No calls to a bot, the notes or a preview, nor to someone the user blocked.
    const bool calls = isPerson(chat) && !chat.iBlocked;
    // Repeated updates of the same chat leave the buttons alone unless the answer changed. When it
    // did, visibility is set before the layout, because layoutButtons() gives hidden buttons no
    // room.
    if (calls == m_calls)
        return;
    m_calls = calls;
    m_video->setVisible(calls);
    m_voice->setVisible(calls);
    layoutButtons();
}

void ChatHeaderBar::resizeEvent(QResizeEvent *)
{
    layoutButtons();
}

// Tests isHidden() rather than isVisible(): the latter is also false while the bar itself isn't
// shown yet, and the width would come out as 0. With calls allowed the result is 120, with search
// alone 40.
int ChatHeaderBar::buttonsWidth() const
{
    int width = 0;
    for (const ui::IconButton *button : {m_search, m_voice, m_video})
        if (!button->isHidden())
            width += 40;
    return width;
}

// Places the buttons from the right edge inwards, so they read video, voice, search from left to
// right. In a bar 400 wide and 56 high, search stands at x 360, voice at 320 and video at 280, all
// at y 8. The 40 must match the one in buttonsWidth().
void ChatHeaderBar::layoutButtons()
{
    int right = width();
    for (ui::IconButton *button : {m_search, m_voice, m_video}) {
        if (button->isHidden())
            continue;
        right -= 40;
        button->setGeometry(right, (height() - 40) / 2, 40, 40);
    }
}

// Reacts on release and checks the position, so a press that is dragged off the bar before letting
// go opens nothing.
void ChatHeaderBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        startDetached(m_actions.openInfo(), QStringLiteral("ChatHeader.info"));
}

} // namespace quillmar::chat
