/*
 * Holds the app's shared services and makes the late ones on demand. The constructor takes over
 * the ready ones; the others are made by their accessors at the first call, by the maker in
 * m_parts or else as the standard class, and then kept. An accessor that needs the chat store, as
 * calls() and live() do, asks store() first, so the store always exists before its users. The
 * destructor winds down the store and the session before the members go.
 */
#include "startup/Services.h"

#include "startup/ChatOpener.h"

#include "api/ApiClient.h"
#include "calls/CallLineWatch.h"
#include "calls/CallService.h"
#include "calls/FileCallTrail.h"
#include "calls/SystemAudioOutputs.h"
#include "state/LiveLocation.h"
#include "config/AppConfig.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/VoicePlayer.h"
#include "platform/DesktopAuth.h"
#include "platform/MediaStack.h"
#include "platform/PhoneAuth.h"
#include "platform/AppLifecycle.h"
#include "platform/LiveRoom.h"
#include "platform/WireLiveRoom.h"
#include "platform/Platform.h"
#include "state/Accounts.h"
#include "state/AppUpdates.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/PushService.h"
#include "state/SessionController.h"
#include "state/ThemeSettings.h"
#include "util/Log.h"

#include <stdexcept>

namespace quillmar {

namespace {
// Where no opener was given (a tree without the app root): asking only leaves a note.
class NoChats : public ChatOpener {
public:
    QWidget *chatPage(qint64, std::optional<qint64>, QString) override
    {
        logNote(QStringLiteral("services: no chat opener was given, so the chat does not open"));
        // openChat() and openAtMessage() take null as nothing to show.
        return nullptr;
    }
    QCoro::Task<> openLink(QWidget *, QString) override
    {
        logNote(QStringLiteral("services: no chat opener was given, so the link does not open"));
        // Makes this a coroutine, so a caller can await it like a real opener and goes straight
        // on.
        co_return;
    }
};
} // namespace

// A fixed list, unlike m_built, which follows actual creation: there Accounts and ThemeController
// come before VoicePlayer, which waits for its first use.
const QStringList Services::publicationOrder{
    QStringLiteral("ApiClient"),         QStringLiteral("PushService"),     QStringLiteral("MediaCache"),
    QStringLiteral("VoicePlayer"),       QStringLiteral("Accounts"),        QStringLiteral("ThemeController"),
    QStringLiteral("SessionController"), QStringLiteral("ChatStore"),       QStringLiteral("ContactsService"),
    QStringLiteral("AppUpdates"),        QStringLiteral("CallService"),     QStringLiteral("LiveLocation"),
};

Auth &platformAuthOf(const QString &slot)
{
    if (isDesktop())
        return DesktopAuth::forSlot(slot);
    return PhoneAuth::forSlot(slot);
}

Services::Parts::Parts() = default;
Services::Parts::Parts(Parts &&) noexcept = default;
Services::Parts &Services::Parts::operator=(Parts &&) noexcept = default;
Services::Parts::~Parts() = default;

Services::Services(Parts parts) : m_parts(std::move(parts))
{
    // The accessors of these five dereference without a check, so a missing one must stop
    // construction here. After this throw the destructor does not run, and so `ending` is not
    // called.
    if (!m_parts.api || !m_parts.push || !m_parts.media || !m_parts.accounts || !m_parts.theme)
        throw std::logic_error("the service tree needs its ready entries");
    // The ready objects are moved out of m_parts, which leaves its pointers empty; the makers stay
    // there for the accessors.
    m_lifecycle = m_parts.lifecycle ? std::move(m_parts.lifecycle) : std::make_unique<QtAppLifecycle>();
    m_api = std::move(m_parts.api);
    m_built << QStringLiteral("ApiClient");
    m_push = std::move(m_parts.push);
    m_built << QStringLiteral("PushService");
    m_media = std::move(m_parts.media);
    m_built << QStringLiteral("MediaCache");
    m_accounts = std::move(m_parts.accounts);
    m_built << QStringLiteral("Accounts");
    m_theme = std::move(m_parts.theme);
    m_built << QStringLiteral("ThemeController");
    m_desktopLogin = m_parts.desktopLogin ? std::move(m_parts.desktopLogin) : DesktopLoginOf(&DesktopAuth::forSlot);
}

Appearance &Services::appearance() const { return m_theme->appearance(); }

HomeTabs &Services::homeTabs() const { return m_theme->homeTabs(); }

Services::~Services()
{
    // Called first, while all the services made so far still stand and can be used.
    if (m_parts.ending)
        m_parts.ending(*this);
    // The per-user services stop before the ones they use go.
    if (m_store)
        m_store->dispose();
    // The members are tested directly: going through store() or session() would create a service
    // just to end it.
    if (m_session)
        m_session->dispose();
}

ChatOpener &Services::chats()
{
    // The maker gets the whole tree and may use its services, but must not call chats() itself:
    // m_chats is still empty until it returns, so that would run the maker again without end.
    if (!m_chats)
        m_chats = m_parts.chats ? m_parts.chats(*this) : std::make_unique<NoChats>();
    return *m_chats;
}

std::unique_ptr<LiveRoom> Services::makeLiveRoom()
{
    // Nothing is kept here: each call makes another room, which belongs to the caller.
    if (m_parts.liveRoom)
        return m_parts.liveRoom();
    // The media stack is loaded only when a live first turns a microphone or camera on, or is
    // offered someone's.
    LiveMedia media;
    media.peers = [] { return mediaStack().peerConnections(); };
    media.source = [] { return mediaStack().systemMedia(); };
    return std::make_unique<WireLiveRoom>(WireLiveRoom::SocketMaker{}, std::chrono::seconds(15), std::move(media));
}

VoicePlayer &Services::voice()
{
    if (!m_voice) {
        m_voice = m_parts.voice ? m_parts.voice() : std::make_unique<VoicePlayer>();
        m_built << QStringLiteral("VoicePlayer");
    }
    return *m_voice;
}

SessionController &Services::session()
{
    if (!m_session) {
        if (m_parts.session) {
            m_session = m_parts.session(*m_api, *m_accounts);
        } else {
            // Signing out tells the service on the desktop (8 s at most); phones remove their
            // push registration.
            SessionController::BeforeSignOut hook;
            if (isDesktop()) {
                hook = SessionController::desktopSignOutHook(*m_api);
            } else {
                // A plain pointer is enough: m_push is declared before m_session and so is
                // destroyed after it.
                PushService *push = m_push.get();
                hook = [push]() -> QCoro::Task<> { co_await push->unregister(); };
            }
            m_session = std::make_unique<SessionController>(*m_api, *m_accounts, std::move(hook));
        }
        m_built << QStringLiteral("SessionController");
    }
    return *m_session;
}

ChatStore &Services::store()
{
    if (!m_store) {
        m_store = m_parts.store ? m_parts.store(*m_api, *m_media) : std::make_unique<ChatStore>(*m_api, *m_media);
        // Set on a given store as well as on the standard one, and before `storeMade` sees it.
        m_store->setAppLifecycle(&appLifecycle());
        // m_store is already set, so the callee may call store() and gets this same one. The name
        // is added only afterwards, so a service first made inside the callee stands before
        // ChatStore in built().
        if (m_parts.storeMade)
            m_parts.storeMade(*this, *m_store);
        m_built << QStringLiteral("ChatStore");
    }
    return *m_store;
}

ContactsService &Services::contacts()
{
    if (!m_contacts) {
        m_contacts = m_parts.contacts ? m_parts.contacts(*m_api) : std::make_unique<ContactsService>(*m_api);
        m_built << QStringLiteral("ContactsService");
    }
    return *m_contacts;
}

AppUpdates &Services::updates()
{
    if (!m_updates) {
        m_updates = m_parts.updates ? m_parts.updates(*m_api) : std::make_unique<AppUpdates>(*m_api);
        m_built << QStringLiteral("AppUpdates");
    }
    return *m_updates;
}

CallService &Services::calls()
{
    if (!m_calls) {
        // On a fresh tree the first call thus adds ChatStore and then CallService to built().
        ChatStore &chats = store(); // looked up in the tree: it comes before
        if (m_parts.calls) {
            m_calls = m_parts.calls(*m_api, chats);
        } else {
            // The system's microphone and cameras.
            CallParts parts;
            parts.media = deferredSystemMedia(); // the stack loads at the first call
            parts.quality = std::make_unique<CallLineWatch>();
            parts.audio = std::make_unique<SystemAudioOutputs>();
            parts.trail = std::make_unique<FileCallTrail>();
            // Adds to or replaces the standard parts before the service takes them; with a `calls`
            // maker given, this step is skipped.
            if (m_parts.callParts)
                m_parts.callParts(parts);
            m_calls = std::make_unique<CallService>(*m_api, chats, std::move(parts));
        }
        m_built << QStringLiteral("CallService");
    }
    return *m_calls;
}

PhotoLoader &Services::photos()
{
    if (!m_photos) {
        // Its name is not added to m_built, as it is not one of the published services.
        m_photos = m_parts.photos ? m_parts.photos(*m_api)
                                  : std::make_unique<PhotoLoader>(*m_api, appSupportDir() + QStringLiteral("/photos"));
    }
    return *m_photos;
}

LiveLocation &Services::live()
{
    if (!m_live) {
        // The reference holds for the whole life of m_live, which is declared after m_store and so
        // is destroyed before it.
        ChatStore &chats = store();
        m_live = m_parts.live ? m_parts.live(*m_api, chats) : std::make_unique<LiveLocation>(*m_api, chats);
        m_built << QStringLiteral("LiveLocation");
    }
    return *m_live;
}

} // namespace quillmar
