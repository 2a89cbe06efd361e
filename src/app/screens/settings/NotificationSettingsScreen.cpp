/*
 * Shows the notification switches, some kept by the service and some by this device. The service's
 * switches come through a loader whose changed signal rebuilds the page, and a change to one is
 * sent through the same loader and then passed on to the chat store. The two sound switches are
 * read and written through ChatSounds and mirrored in members that the rebuild reads. Since the
 * whole page is built again each time, the rows hold no state that has to be kept.
 */
#include "screens/settings/NotificationSettingsScreen.h"

#include "models/UserSettings.h"
#include "platform/Platform.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/SettingsLoader.h"
#include "startup/Services.h"
#include "state/ChatSounds.h"
#include "state/StoreSettings.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {
const QString kPlace = QStringLiteral("NotificationSettingsScreen");
}

NotificationSettingsScreen::NotificationSettingsScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Notifications"))),
      m_loader(new SettingsLoader(services.api(), this))
{
    setObjectName(QStringLiteral("notifications-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    // Connected before load() starts, so that no change it reports is missed. The rebuild below
    // gives the frame its first content while both reads are under way.
    connect(m_loader, &SettingsLoader::changed, this, &NotificationSettingsScreen::rebuild);
    rebuild();
    startDetached(m_loader->load(), kPlace);
    startDetached(readSounds(), kPlace);
}

// Both values are awaited before either member is set, so the page is rebuilt once with a matching
// pair. The page may be closed during the waits, hence the test before the members are written.
QCoro::Task<> NotificationSettingsScreen::readSounds()
{
    QPointer<NotificationSettingsScreen> self(this);
    const bool inChat = co_await ChatSounds::inChat();
    const bool other = co_await ChatSounds::otherChats();
    if (!self)
        co_return;
    m_inChat = inChat;
    m_other = other;
    rebuild();
}

void NotificationSettingsScreen::handSwitchesToStore()
{
    // The loader may have no settings yet, for instance when loading failed, so the pointer is
    // tested before it is followed.
    if (m_loader->settings())
        StoreSettings(m_services.store()).noteNotifySettings(*m_loader->settings());
}

// Sends an object with just the switch that moved, such as notify_groups set to false, so the
// other settings are not part of the request. The key is taken by value because the coroutine goes
// on after the caller's string may be gone.
QCoro::Task<> NotificationSettingsScreen::change(QString key, bool value)
{
    QPointer<NotificationSettingsScreen> self(this);
    QJsonObject changes;
    changes.insert(key, value);
    co_await m_loader->change(changes);
    // Also after a refusal: the store's switches are the ones shown.
    if (self)
        handSwitchesToStore();
}

QCoro::Task<> NotificationSettingsScreen::setInChat(bool on)
{
    // The member is set and the page rebuilt before the choice is stored, so the switch answers at
    // once. Nothing after the first wait touches the page, which is why no guard pointer is
    // needed.
    m_inChat = on;
    rebuild();
    co_await ChatSounds::setInChat(on);
    // Turning the switch on plays a sample of the sound. It waits for the choice to be stored
    // first; turning it off stays silent.
    if (on)
        co_await ChatSounds::play(QStringLiteral("in"));
}

// Works as setInChat() does, with the other member and the other sample sound.
QCoro::Task<> NotificationSettingsScreen::setOther(bool on)
{
    m_other = on;
    rebuild();
    co_await ChatSounds::setOtherChats(on);
    if (on)
        co_await ChatSounds::play(QStringLiteral("other"));
}

void NotificationSettingsScreen::rebuild()
{
    const UserSettings *shown = m_loader->shownIn(*m_frame);
    // With no settings to show, the frame is left as shownIn() set it. The device's sound switches
    // wait too, since all the cards are built below this point.
    if (!shown)
        return;
    const UserSettings &settings = *shown;
    // The setting's key is captured by value, because the switch is used long after this function
    // has returned.
    auto server = [this](widgets::SettingsRowOptions options, const QString &key, bool on) {
        auto *row = switchRow(std::move(options), on, true,
                              [this, key](bool value) { startDetached(change(key, value), kPlace); });
        row->setObjectName(row->key());
        return row;
    };
    // The last flag picks the setter, so it has to go with the value passed before it: m_inChat
    // with true, m_other with false.
    auto device = [this](widgets::SettingsRowOptions options, bool on, bool inChat) {
        auto *row = switchRow(std::move(options), on, false, [this, inChat](bool value) {
            startDetached(inChat ? setInChat(value) : setOther(value), kPlace);
        });
        row->setObjectName(row->key());
        return row;
    };
    QList<QWidget *> cards;
    // Each row carries two keys: the one with a hyphen becomes its object name, the one with an
    // underscore is the field sent to the service. Mixing them up would send a change under the
    // wrong name.
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Notify me about"),
         .children = {server({.icon = QStringLiteral("person"),
                              .color = QColor::fromRgba(0xFF0B87D1),
                              .title = QStringLiteral("Private chats"),
                              .key = QStringLiteral("notify-private")},
                             QStringLiteral("notify_private"), settings.notifyPrivate),
                      server({.icon = QStringLiteral("group"),
                              .color = QColor::fromRgba(0xFF34A853),
                              .title = QStringLiteral("Groups"),
                              .key = QStringLiteral("notify-groups")},
                             QStringLiteral("notify_groups"), settings.notifyGroups),
                      server({.icon = QStringLiteral("campaign"),
                              .color = QColor::fromRgba(0xFFF59E0B),
                              .title = QStringLiteral("Channels"),
                              .key = QStringLiteral("notify-channels")},
                             QStringLiteral("notify_channels"), settings.notifyChannels)}});
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("On the lock screen"),
         .children = {server({.icon = QStringLiteral("visibility"),
                              .color = QColor::fromRgba(0xFF8B5CF6),
                              .title = QStringLiteral("Show message text"),
                              .subtitle = QStringLiteral("Off: notifications say \u201CNew message\u201D only"),
                              .key = QStringLiteral("notify-preview")},
                             QStringLiteral("notify_preview"), settings.notifyPreview)},
         .footer = QStringLiteral("To silence one chat, open it \u2192 menu \u2192 Mute notifications.")});
    // Until readSounds() has finished, these two rows show the members' initial values; its
    // rebuild then puts the stored ones in place.
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Sounds in the app"),
         .children = {device({.icon = QStringLiteral("chat_bubble_outline"),
                              .color = QColor::fromRgba(0xFF0B87D1),
                              .title = QStringLiteral("Sounds in chats"),
                              .subtitle = QStringLiteral("A soft sound when a message comes in or goes out in the chat "
                                                         "you have open"),
                              .key = QStringLiteral("in-chat-sounds")},
                             m_inChat, true),
                      device({.icon = QStringLiteral("notifications_active"),
                              .color = QColor::fromRgba(0xFFE5484D),
                              .title = QStringLiteral("Sound for other chats"),
                              .subtitle = QStringLiteral("A short ting when a post, a bot or a person writes in another "
                                                         "chat"),
                              .key = QStringLiteral("other-chat-sounds")},
                             m_other, false)},
         .footer = isDesktop() ? QStringLiteral("Muted chats never make a sound.")
                               : QStringLiteral("They follow your phone: silent, vibrate and Do Not Disturb keep them "
                                                "quiet. Muted chats never make a sound.")});
    m_frame->showCards(cards);
}

} // namespace quillmar
