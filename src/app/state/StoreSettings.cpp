/*
 * Passes the settings pages' requests straight to the chat store and keeps no state of its own.
 */
#include "state/StoreSettings.h"

#include "state/ChatStore.h"

namespace quillmar {

void StoreSettings::noteNotifySettings(const UserSettings &settings)
{
    m_store.noteNotifySettings(settings);
}

QCoro::Task<qint64> StoreSettings::storageUsed()
{
    return m_store.storageUsed();
}

QCoro::Task<> StoreSettings::clearMediaCache()
{
    return m_store.clearMediaCache();
}

StoreSettings::Switches StoreSettings::switches() const
{
    // Filled by position, so this order must match the fields of Switches; all are bools, and a
    // swap would still compile.
    return {m_store._notifyPrivate, m_store._notifyGroups, m_store._notifyChannels, m_store._notifyPreview};
}

} // namespace quillmar
