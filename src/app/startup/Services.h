#pragma once
// The twelve shared services of the process, built by start-up and handed by reference to every
// screen. They are published in this order, the first outermost, so an entry sees only the
// entries before it:
//   ApiClient, PushService, MediaCache, VoicePlayer, Accounts, ThemeController (ThemeSettings),
//   SessionController, ChatStore, ContactsService, AppUpdates, CallService, LiveLocation.
// ApiClient, PushService, MediaCache, Accounts and ThemeController come ready from start-up;
// the others are created on first use, each from the entries before it. None is ever replaced;
// they go in the reverse order when the object goes. The tree holds services only: what the
// signed-in root opens (Openers) is handed to the app root by start-up; how screens open a chat
// (ChatOpener) is given by the app root.

#include "platform/DesktopLoginSlot.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillmar {

class Accounts;
class ApiClient;
class AppUpdates;
class CallService;
struct CallParts;
class ChatOpener;
class ChatStore;
class ContactsService;
class LiveLocation;
class LiveRoom;
class AppLifecycle;
class MediaCache;
class PhotoLoader;
class PushService;
class SessionController;
class Appearance;
class HomeTabs;
class ThemeSettings;
class VoicePlayer;

class Auth;

// The authentication object of an account slot as this build picks it: the desktop sign-in
// facade on the desktop, the phone sign-in provider elsewhere. Start-up hands it to Accounts.
Auth &platformAuthOf(const QString &slot);

class Services {
public:
    // What start-up hands over, and how the entries created on first use are made (an empty
    // function makes the standard one).
    struct Parts {
        // Defined where the entries' types are complete.
        Parts();
        Parts(Parts &&) noexcept;
        Parts &operator=(Parts &&) noexcept;
        ~Parts();

        std::unique_ptr<ApiClient> api;
        std::unique_ptr<PushService> push;
        std::unique_ptr<MediaCache> media;
        std::unique_ptr<Accounts> accounts;
        std::unique_ptr<ThemeSettings> theme;
        std::function<std::unique_ptr<VoicePlayer>()> voice;
        std::function<std::unique_ptr<SessionController>(ApiClient &, Accounts &)> session;
        std::function<std::unique_ptr<ChatStore>(ApiClient &, MediaCache &)> store;
        std::function<std::unique_ptr<ContactsService>(ApiClient &)> contacts;
        std::function<std::unique_ptr<AppUpdates>(ApiClient &)> updates;
        std::function<std::unique_ptr<CallService>(ApiClient &, ChatStore &)> calls;
        std::function<std::unique_ptr<LiveLocation>(ApiClient &, ChatStore &)> live;
        // The pictures by address, made on first use (files under "photos" in the
        // application-support folder when not given).
        std::function<std::unique_ptr<PhotoLoader>(ApiClient &)> photos;
        // The desktop sign-in facade of an account slot (DesktopAuth::forSlot when not given).
        DesktopLoginOf desktopLogin;
        // The application's life cycle; none: the Qt one (QtAppLifecycle).
        std::unique_ptr<AppLifecycle> lifecycle;
        // How screens open chats, made on first use (none: chats do not open, which is noted).
        std::function<std::unique_ptr<ChatOpener>(Services &)> chats;
        // The desktop's share, given by the root: told of the chat store once it is made (for
        // the notices of new messages) and of the services' end, and adding to the calls' parts
        // (the ring and the notices of calls). None: the services add nothing of the desktop's.
        std::function<void(Services &, ChatStore &)> storeMade;
        std::function<void(Services &)> ending;
        std::function<void(CallParts &)> callParts;
        // The conferencing room of each live screen (none: our own room client).
        std::function<std::unique_ptr<LiveRoom>()> liveRoom;
    };

    // The entries' names in the order of publication.
    static const QStringList publicationOrder;

    // Every ready part must be given.
    explicit Services(Parts parts);
    ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    ApiClient &api() const { return *m_api; }
    PushService &push() const { return *m_push; }
    MediaCache &media() const { return *m_media; }
    VoicePlayer &voice();
    Accounts &accounts() const { return *m_accounts; }
    Appearance &appearance() const;
    HomeTabs &homeTabs() const;
    SessionController &session();
    ChatStore &store();
    ContactsService &contacts();
    AppUpdates &updates();
    CallService &calls();
    LiveLocation &live();
    // Besides the twelve: the one loader of pictures by address, made on first use.
    PhotoLoader &photos();
    // What the desktop sign-in signs into, as start-up chose it.
    const DesktopLoginOf &desktopLogin() const { return m_desktopLogin; }
    AppLifecycle &appLifecycle() const { return *m_lifecycle; }
    // How a screen opens a chat, a chat at a message, or a link's target.
    ChatOpener &chats();
    // A new room for a live screen, as start-up picked the room client.
    std::unique_ptr<LiveRoom> makeLiveRoom();

    // The entries in the order they came into being (ready ones first, then by first use).
    const QStringList &built() const { return m_built; }

private:
    Parts m_parts;
    QStringList m_built;
    std::unique_ptr<AppLifecycle> m_lifecycle; // outlives every service that follows it
    // Declared in publication order, so they are destroyed innermost first.
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PushService> m_push;
    std::unique_ptr<MediaCache> m_media;
    std::unique_ptr<VoicePlayer> m_voice;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<ThemeSettings> m_theme;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<ChatStore> m_store;
    std::unique_ptr<ContactsService> m_contacts;
    std::unique_ptr<AppUpdates> m_updates;
    std::unique_ptr<CallService> m_calls;
    std::unique_ptr<LiveLocation> m_live;
    DesktopLoginOf m_desktopLogin;
    // Last, so it goes first: its loads use the client.
    std::unique_ptr<PhotoLoader> m_photos;
    // Its pages use every service above.
    std::unique_ptr<ChatOpener> m_chats;
};

} // namespace quillmar
