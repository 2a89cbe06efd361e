#pragma once
// What the settings pages ask of the chat store: which kinds of chats notify (after every change
// of the account's notification switches), how much room the media take on disk, and clearing
// the downloaded media.

#include <QtGlobal>
#include <QCoro/QCoroTask>

namespace quillmar {

class ChatStore;
struct UserSettings;

class StoreSettings {
public:
    explicit StoreSettings(ChatStore &store) : m_store(store) {}

    // The store takes the four notification switches of the record.
    void noteNotifySettings(const UserSettings &settings);
    // Bytes under "media" and "outbox", counted on a worker.
    QCoro::Task<qint64> storageUsed();
    // Deletes the "media" folder (on a worker); the outbox stays.
    QCoro::Task<> clearMediaCache();

    // The switches the store holds now: private chats, groups, channels, message text.
    struct Switches {
        bool privateChats;
        bool groups;
        bool channels;
        bool preview;
        bool operator==(const Switches &) const = default;
    };
    Switches switches() const;

private:
    ChatStore &m_store;
};

} // namespace quillmar
