#pragma once
// The desktop sign-in facade of one account slot. Its user exists while the slot holds a desktop
// login token; the token is what the desktop sends as its bearer, and it never changes on refresh.

#include "platform/Auth.h"

#include <QString>

#include <optional>

namespace quillmar {

class DesktopAuth final : public Auth {
public:
    // One facade per slot name ("[DEFAULT]", "account2", "account3"), made on first use and kept
    // for the process.
    static DesktopAuth &forSlot(const QString &slot);

    const QString &slot() const { return m_slot; }
    std::shared_ptr<AuthUser> currentUser() const override;

    // The login token kept for this slot (loaded from the secure store, or given by a new desktop
    // sign-in); nullopt signs the slot out.
    void setStoredToken(std::optional<QString> token);
    bool hasToken() const { return m_user != nullptr; }

private:
    explicit DesktopAuth(QString slot);

    QString m_slot;
    std::shared_ptr<AuthUser> m_user;
};

} // namespace quillmar
