/*
 * Runs the per-user services for a signed-in user and turns pending requests into opened pages.
 * The constructor wires the session hooks, starts the services and adds the listeners; the
 * zero-delay firstFrame() then picks up what was already waiting. Each opening handler takes its
 * value, clears it, does its waits and asks m_openers for the page through navigator(), which is
 * null once the root has retired. A handler that goes on after a wait looks at a QPointer first,
 * since the root can be deleted meanwhile. retire() ends the listening and stops the services
 * once, whether the gate or the destructor calls it first.
 */
#include "root/ChatsRunning.h"

#include "api/ApiClient.h"
#include "calls/CallService.h"
#include "platform/Platform.h"
#include "root/Openers.h"
#include "startup/Services.h"
#include "state/AppUpdates.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/DeepLinks.h"
#include "state/ExportArchive.h"
#include "state/PushService.h"
#include "state/SessionController.h"
#include "state/ShareInbox.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"
#include "util/InviteCode.h"
#include "util/Links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

namespace quillmar {

namespace {

// One session check per hook at a time: `running` is set while it runs, whatever its outcome.
QCoro::Task<> refreshOnce(QPointer<ChatsRunning> root, SessionController &controller, bool ChatsRunning::*running)
{
    (*root).*running = true;
    // The flag has to come down on failure too, or one failed refresh would make the hook ignore
    // every later signal. The exception then goes on to startDetached, which runs this task.
    try {
        co_await controller.refresh();
    } catch (...) {
        // The root may have been deleted during the refresh, so the flag is written only through a
        // live pointer.
        if (root)
            (*root).*running = false;
        throw;
    }
    if (root)
        (*root).*running = false;
}

} // namespace

namespace {

const QString kPlace = QStringLiteral("signed-in root");

// ---- the chat store: every call the root makes on it ---------------------------------------

void storeStart(ChatStore &store, qint64 userId, const QObject *owner)
{
    startDetached(store.start(userId, owner), kPlace);
}

void storeStop(ChatStore &store, const QObject *owner)
{
    startDetached(store.stop(owner), kPlace);
}

// The lambdas hold `session` and `contacts` by reference, so both have to outlive `root`.
void storeHooks(ChatStore &store, SessionController &session, ContactsService &contacts, const QObject *root)
{
    // Ban and other devices' session changes make the session look again; the connections
    // end with the root.
    QObject::connect(&store, &ChatStore::sessionChanged, root, [&session] { startDetached(session.refresh(), kPlace); });
    QObject::connect(&store, &ChatStore::accountDeleted, root,
                     [&session] { startDetached(session.finishDeletion(), kPlace); });
    QObject::connect(&store, &ChatStore::contactsChanged, root, [&contacts] { startDetached(contacts.refresh(), kPlace); });
}

std::optional<qint64> storeOpenChat(const ChatStore &store)
{
    return store.openChatId;
}

// True when the store knows the chat or could load it; false when loading failed or the store
// stopped meanwhile.
QCoro::Task<bool> storeEnsureChat(ChatStore &store, qint64 chatId)
{
    // A known chat is answered without a wait; a load is started only for one the store lacks.
    if (store.chat(chatId))
        co_return true;
    QPointer<ChatStore> guard(&store);
    // A store restarted during the wait may be serving another user. With 4 read here and 5 after
    // the refresh the answer is false, even if the new run knows a chat with this id.
    const int generation = store.generation();
    co_await store.room(chatId)->refresh();
    // The guard is tested first because the other two conditions read through it.
    co_return guard && guard->generation() == generation && guard->chat(chatId) != nullptr;
}

// The private chat with the user, made at the service when needed and known to the store.
QCoro::Task<std::optional<qint64>> storeOpenPrivateChat(ApiClient &api, ChatStore &store, qint64 userId)
{
    const Chat chat = co_await api.openPrivateChat(userId);
    // The id is handed back only once the store knows the chat. If the load leaves it unknown the
    // result is nullopt, and openFriend() then opens nothing.
    const bool known = co_await storeEnsureChat(store, chat.id);
    co_return known ? std::optional<qint64>(chat.id) : std::nullopt;
}

// -----------------------------------------------------------------------------------------------

template<typename T>
std::function<void()> listenTo(Notifying<T> &value, std::function<void()> handler)
{
    // The returned function keeps a reference to `value` and the listener's id, so it must be
    // called while the value still exists.
    const int id = value.addListener(std::move(handler));
    return [&value, id] { value.removeListener(id); };
}

} // namespace

ChatsRunning::ChatsRunning(Services &services, Openers &openers, qint64 userId, QWidget *child, QWidget *parent)
    : QWidget(parent), m_services(services), m_openers(openers), m_userId(userId), m_child(child)
{
    // As the parent, this root owns the child and deletes it at its own end.
    m_child->setParent(this);
    // The hooks come before the services, so that a session change reported while they start is
    // already heard.
    setHooks();
    startServices();
    listen();
    // The zero timer lets the constructor return and the caller place this root in the widget tree
    // first; navigator() searches from this widget and needs that place.
    QTimer::singleShot(0, this, &ChatsRunning::firstFrame);
}

ChatsRunning::~ChatsRunning()
{
    // The window may be going down around us, pages of the root navigator with it: the services
    // stop here without telling their listeners, who could otherwise build new widgets into a
    // tree that is being taken apart.
    const QSignalBlocker contacts(&m_services.contacts());
    const QSignalBlocker store(&m_services.store());
    // Both blockers last to the end of this body, so they cover whatever is emitted before
    // retire() returns.
    retire();
}

void ChatsRunning::retire()
{
    // A root retired by the gate comes here again from its destructor; the second call must not
    // stop anything again.
    if (m_retired)
        return;
    m_retired = true;
    // The list is emptied before its functions run, so none of them can be called twice.
    for (const auto &unlisten : std::exchange(m_unlisten, {}))
        unlisten();
    m_services.calls().stop(this);
    storeStop(m_services.store(), this);
    m_services.contacts().stop(this);
}

void ChatsRunning::resizeEvent(QResizeEvent *)
{
    // There is no layout, so the child follows the size of the root only through this line.
    m_child->setGeometry(rect());
}

void ChatsRunning::setUserId(qint64 userId)
{
    // A retired root must not start services again, because retire() works once and would not stop
    // them. The same id, say 7 over 7, restarts nothing.
    if (m_retired || userId == m_userId)
        return;
    // Stored first because startServices() reads the id from this field.
    m_userId = userId;
    startServices();
}

void ChatsRunning::setHooks()
{
    SessionController &session = m_services.session();
    storeHooks(m_services.store(), session, m_services.contacts(), this);
    QPointer<ChatsRunning> self(this);
    // The main client's session answers, heard while this root is in place.
    connect(&m_services.api(), &ApiClient::sessionEnded, this, [self, &session] {
        // This connection is not in m_unlisten and lasts until the root is deleted, so a root that
        // is retired but still exists turns the signal away here. Further signals during one
        // refresh start no second one.
        if (!self || self->m_retired || self->m_refreshingEnded)
            return;
        startDetached(refreshOnce(self, session, &ChatsRunning::m_refreshingEnded), kPlace);
    });
    connect(&m_services.api(), &ApiClient::passwordNeeded, this, [self, &session] {
        // This hook has its own flag, so a check running for an ended session does not hold it
        // back.
        if (!self || self->m_retired || self->m_refreshingPassword)
            return;
        // The pages close before the check starts, so they are gone whatever it answers.
        self->closePagesAboveFirst();
        startDetached(refreshOnce(self, session, &ChatsRunning::m_refreshingPassword), kPlace);
    });
}

// Runs at construction and again for a new user. `this` is passed as the owner, the same one
// retire() names when it stops the services.
void ChatsRunning::startServices()
{
    storeStart(m_services.store(), m_userId, this);
    m_services.contacts().start(m_userId, this);
    m_services.calls().start(m_userId, this);
    if (!isDesktop())
        startDetached(m_services.push().registerPush(), kPlace);
}

void ChatsRunning::listen()
{
    DeepLinks &links = DeepLinks::instance();
    // Makes a listener out of a handler: the coroutine is started detached and the notifier does
    // not wait for it. The listener holds a bare `this`, so it has to be removed before the root
    // goes, which retire() does.
    const auto run = [this](QCoro::Task<> (ChatsRunning::*handler)()) {
        return [this, handler] { startDetached((this->*handler)(), kPlace); };
    };
    PushService *push = &m_services.push();
    const QMetaObject::Connection tapped =
        connect(push, &PushService::openChatChanged, this, run(&ChatsRunning::openRequested));
    // Qt connections go into the same list as the value listeners, so retire() cuts them at once
    // instead of leaving them until the root is deleted.
    m_unlisten.push_back([tapped] { QObject::disconnect(tapped); });
    m_unlisten.push_back(listenTo(links.invite, run(&ChatsRunning::openInvite)));
    m_unlisten.push_back(listenTo(links.username, run(&ChatsRunning::openUsername)));
    m_unlisten.push_back(listenTo(links.friendCode, run(&ChatsRunning::openFriend)));
    m_unlisten.push_back(listenTo(links.messageLink, run(&ChatsRunning::openMessage)));
    m_unlisten.push_back(listenTo(links.desktopLogin, run(&ChatsRunning::openDesktopLogin)));
    m_unlisten.push_back(listenTo(ShareInbox::instance().pending, run(&ChatsRunning::openShare)));
    const QMetaObject::Connection front = connect(
        qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                resumed();
        });
    m_unlisten.push_back([front] { QObject::disconnect(front); });
}

// Runs each opening handler once by hand, since a value set before listen() reached no listener of
// this root. A handler that finds its value empty returns at once.
void ChatsRunning::firstFrame()
{
    // The timer can still fire on a root that has been retired but not yet deleted.
    if (m_retired)
        return;
    startDetached(openRequested(), kPlace);
    startDetached(openInvite(), kPlace);
    startDetached(openUsername(), kPlace);
    startDetached(openFriend(), kPlace);
    startDetached(openMessage(), kPlace);
    startDetached(openDesktopLogin(), kPlace);
    startDetached(openShare(), kPlace);
    // Deleting the root cancels this timer, as the root is its context object. The flag covers a
    // root that retired within the 1200 ms but still exists.
    QTimer::singleShot(kCallCheckDelayMs, this, [this] {
        if (!m_retired)
            m_services.calls().cameToFront();
    });
    startDetached(inviteFromClipboard(), kPlace);
    startDetached(m_services.updates().check(false), kPlace);
}

// Called on each change to the active state, so everything started here has to bear being
// repeated.
void ChatsRunning::resumed()
{
    if (const std::optional<qint64> open = storeOpenChat(m_services.store()))
        m_services.push().clearChat(*open);
    startDetached(m_services.session().checkDeleted(), kPlace);
    startDetached(m_services.updates().check(false), kPlace);
    m_services.calls().cameToFront();
}

// Handlers ask for it again after their waits instead of keeping it from before, so a root that
// retired meanwhile opens nothing.
ui::Navigator *ChatsRunning::navigator() const
{
    return m_retired ? nullptr : ui::Navigator::rootOf(this);
}

void ChatsRunning::closePagesAboveFirst()
{
    if (ui::Navigator *root = navigator())
        root->popUntil([](ui::Route *route) { return route->isFirst(); });
}

QCoro::Task<> ChatsRunning::openRequested()
{
    const std::optional<qint64> chatId = m_services.push().openChat();
    if (!chatId)
        co_return;
    m_services.push().setOpenChat(std::nullopt);
    // A request for the chat that is already open needs no page, but it is used up all the same.
    if (storeOpenChat(m_services.store()) == chatId)
        co_return;
    QPointer<ChatsRunning> self(this);
    const bool known = co_await storeEnsureChat(m_services.store(), *chatId);
    if (!known || !self)
        co_return;
    // Pages close only once the chat is known, so a request that fails leaves the user where they
    // were.
    closePagesAboveFirst();
    if (ui::Navigator *root = navigator())
        m_openers.openChat(*root, *chatId);
}

QCoro::Task<> ChatsRunning::openInvite()
{
    DeepLinks &links = DeepLinks::instance();
    const std::optional<QString> code = links.invite.value();
    if (!code)
        co_return;
    links.invite.set(std::nullopt);
    // Read and reset in one step, so the mark counts for a single invitation: after true here, the
    // next one reads false unless the mark is set again.
    const bool fromInstall = std::exchange(links.fromInstall, false);
    if (ui::Navigator *root = navigator())
        co_await m_openers.openInvite(*root, *code, fromInstall);
}

QCoro::Task<> ChatsRunning::openUsername()
{
    DeepLinks &links = DeepLinks::instance();
    const std::optional<QString> name = links.username.value();
    if (!name)
        co_return;
    const std::optional<QString> start = links.takeStart();
    links.username.set(std::nullopt);
    closePagesAboveFirst();
    if (ui::Navigator *root = navigator())
        m_openers.openUsername(*root, *name, start);
    co_return;
}

QCoro::Task<> ChatsRunning::openFriend()
{
    DeepLinks &links = DeepLinks::instance();
    const std::optional<QString> code = links.friendCode.value();
    if (!code)
        co_return;
    links.friendCode.set(std::nullopt);
    QPointer<ChatsRunning> self(this);
    try {
        const std::optional<PublicUser> inviter = co_await m_services.api().cameFromFriend(*code);
        if (!inviter || !self)
            co_return;
        const std::optional<qint64> chatId =
            co_await storeOpenPrivateChat(m_services.api(), m_services.store(), inviter->id);
        if (!self || !chatId)
            co_return;
        // Asked for after both waits, since the root may have retired in between; null then ends
        // the handler before any page is closed.
        ui::Navigator *root = navigator();
        if (!root)
            co_return;
        closePagesAboveFirst();
        m_openers.openChat(*root, *chatId);
    } catch (...) {
        // A friend link that leads nowhere opens nothing.
    }
}

QCoro::Task<> ChatsRunning::openMessage()
{
    DeepLinks &links = DeepLinks::instance();
    const std::optional<MessageLink> link = links.messageLink.value();
    if (!link)
        co_return;
    links.messageLink.set(std::nullopt);
    closePagesAboveFirst();
    if (ui::Navigator *root = navigator())
        m_openers.openMessageLink(*root, *link);
    co_return;
}

QCoro::Task<> ChatsRunning::openDesktopLogin()
{
    DeepLinks &links = DeepLinks::instance();
    const std::optional<QString> token = links.desktopLogin.value();
    if (!token)
        co_return;
    links.desktopLogin.set(std::nullopt);
    // Unlike the chat and message handlers, this one leaves the open pages in place.
    if (ui::Navigator *root = navigator())
        m_openers.approveDesktopSignIn(*root, *token);
    co_return;
}

QCoro::Task<> ChatsRunning::openShare()
{
    ShareInbox &inbox = ShareInbox::instance();
    const std::optional<IncomingShare> share = inbox.pending.value();
    if (!share)
        co_return;
    // `share` is a copy held by this coroutine, so clearing the inbox does not touch it during the
    // waits below.
    inbox.pending.set(std::nullopt);
    if (!navigator())
        co_return;
    QPointer<ChatsRunning> self(this);
    // With `open` set the share only names a chat to show, and its files are not looked at.
    if (share->open) {
        const bool known = co_await storeEnsureChat(m_services.store(), *share->open);
        if (!known || !self)
            co_return;
        closePagesAboveFirst();
        if (ui::Navigator *root = navigator())
            m_openers.openChat(*root, *share->open);
        co_return;
    }
    closePagesAboveFirst();
    std::shared_ptr<ChatExportShare> chatExport;
    // Holds a QPointer rather than `this`, because it is handed to an opener that works across a
    // wait; with the root gone it shows nothing.
    auto notice = [self](const QString &text) {
        if (ui::SnackBarHost *host = self ? ui::SnackBarHost::of(self) : nullptr)
            host->show(ui::SnackBarRequest{.text = text});
    };
    // A share aimed at a chat goes there, whatever its files hold.
    if (!share->files.isEmpty() && !share->chat) {
        // An archive refused for its size or its number of files says so.
        auto refused = std::make_shared<bool>(false);
        // The flag is shared between this callback and the code after the wait. It keeps an
        // archive that was refused with a reason from also getting the general notice below.
        std::function<void(const QString &)> tell = [notice, refused](const QString &text) {
            *refused = true;
            notice(text);
        };
        chatExport = co_await m_openers.chatExportFrom(*share, std::move(tell));
        if (!self)
            co_return;
        // Chat exports come as zip archives: one that held none, or was no archive at all, says
        // so before the files go on.
        const auto archive = std::find_if(share->files.cbegin(), share->files.cend(), exportarchive::isArchive);
        // An archive "a.zip" that gave no export and no refusal gets this notice and still goes on
        // to the share page as a plain file. Two photos go there without a notice.
        if (!chatExport && !*refused && archive != share->files.cend())
            notice(QStringLiteral("\u201C") + archive->name
                   + QStringLiteral("\u201D isn't a chat export that can be brought in."));
    }
    if (!self)
        co_return;
    if (!chatExport) {
        if (share->chat) {
            // The answer is not used: the share page opens whether or not the store came to know
            // the chat.
            co_await storeEnsureChat(m_services.store(), *share->chat);
            if (!self)
                co_return;
        }
        if (ui::Navigator *root = navigator())
            m_openers.openShareTo(*root, *share);
        co_return;
    }
    if (ui::Navigator *root = navigator())
        m_openers.openImport(*root, chatExport);
}

QCoro::Task<> ChatsRunning::inviteFromClipboard()
{
    // An ordinary start returns here, before the clipboard is touched.
    if (!m_services.session().takeJustSignedIn())
        co_return;
    DeepLinks &links = DeepLinks::instance();
    if (links.invite.value())
        co_return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return;
    const QString text = clipboard->text().trimmed();
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (text.size() >= 201 || !text.startsWith(QLatin1String("https://")) || space.match(text).hasMatch())
        co_return;
    const QUrl address(text);
    const std::optional<QString> invite = inviteCodeFrom(text);
    std::optional<QString> friendCode;
    // An invitation takes precedence; the friend form is tried only when there is none.
    if (!invite)
        friendCode = Links::friendCodeIn(address);
    if (friendCode) {
        // Emptied so that a later sign-in does not pick up the same link again.
        clipboard->setText(QString());
        links.friendCode.set(*friendCode);
        co_return;
    }
    if (invite) {
        clipboard->setText(QString());
        // Set before the code, because setting the code can run openInvite() through its listener,
        // and that reads and resets this mark.
        links.fromInstall = true;
        links.invite.set(*invite);
        co_return;
    }
    const std::optional<QString> name = Links::usernameIn(address);
    const std::optional<QString> start = Links::startIn(address);
    // A username link counts only together with a start value. A plain profile link opens nothing
    // and stays on the clipboard.
    if (name && start) {
        clipboard->setText(QString());
        links.openUsername(*name, *start);
    }
}

} // namespace quillmar
