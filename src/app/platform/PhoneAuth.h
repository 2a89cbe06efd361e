#pragma once
// The phone builds' sign-in provider, per account slot. This machine has no such provider: the
// facade exists so the phone paths build and run, and it never has a signed-in user.

#include "platform/Auth.h"

#include <QString>

namespace quillmar {

class PhoneAuth final : public Auth {
public:
    static PhoneAuth &forSlot(const QString &slot);
    std::shared_ptr<AuthUser> currentUser() const override { return nullptr; }
};

} // namespace quillmar
