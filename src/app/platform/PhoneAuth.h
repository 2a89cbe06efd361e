#pragma once
// The phone builds' sign-in provider, per account slot. This machine has no such provider: the
// facade exists so the phone paths build and run; it never has a signed-in user, and every
// sign-in operation reports that it is not supported here.

#include "platform/Auth.h"

#include <QString>

namespace quillmar {

class PhoneAuth final : public Auth {
    Q_OBJECT
public:
    static PhoneAuth &forSlot(const QString &slot);

    std::shared_ptr<AuthUser> currentUser() const override { return nullptr; }
    QCoro::Task<> signOut() override;
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    QCoro::Task<> signInWithCustomToken(QString token) override;
};

} // namespace quillmar
