#include "state/Accounts.h"

#include "platform/DesktopAuth.h"
#include "platform/PhoneAuth.h"
#include "platform/Platform.h"

namespace quillmar {

Accounts::Accounts(QObject *parent) : QObject(parent) {}

void Accounts::setCurrentSlot(const QString &slot)
{
    if (slot == m_currentSlot)
        return;
    m_currentSlot = slot;
    Q_EMIT changed();
}

Auth &Accounts::auth() const
{
    return authFor(m_currentSlot);
}

Auth &Accounts::authFor(const QString &slot)
{
    if (isDesktop())
        return DesktopAuth::forSlot(slot);
    return PhoneAuth::forSlot(slot);
}

} // namespace quillmar
