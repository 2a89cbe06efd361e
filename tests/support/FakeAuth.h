/*
 * The four account requests write to calls before they await maybeRefuse, so a refused request is
 * logged too and leaves the current user as it was. Three of them then go through signInAs, which
 * swaps in a new user and emits stateChanged; the password reset touches no user. signOut drops
 * the user and emits the same signal, but is neither logged nor refused.
 */
#pragma once
// A sign-in provider for the phone-layout tests: it records what it was asked, signs a user in
// (with an e-mail, a password or a custom token), and refuses with a given AuthError when told.

#include "platform/Auth.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quillmar::test {

class FakeAuthUser : public AuthUser {
public:
    explicit FakeAuthUser(std::optional<QString> email) : m_email(std::move(email)) {}
    QCoro::Task<std::optional<QString>> getIdToken(bool) override { co_return QStringLiteral("id-token-1"); }
    QStringList providerIds() const override { return providers; }
    bool emailVerified() const override { return true; }
    std::optional<QString> email() const override { return m_email; }
    QCoro::Task<> reload() override
    {
        ++reloads;
        co_return;
    }
    QCoro::Task<> sendEmailVerification() override { co_return; }
    QCoro::Task<> deleteUser() override { co_return; }
    QCoro::Task<> unlink(QString providerId) override
    {
        providers.removeAll(providerId);
        co_return;
    }

    QStringList providers{Auth::kPasswordProvider};
    int reloads = 0;

private:
    std::optional<QString> m_email;
};

class FakeAuth : public Auth {
public:
    std::shared_ptr<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<> signOut() override
    {
        // Dropped before the signal, so a slot that calls currentUser() already gets null.
        m_user.reset();
        Q_EMIT stateChanged();
        co_return;
    }
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override
    {
        calls << QStringLiteral("signIn ") + email + QLatin1Char(' ') + password;
        co_await maybeRefuse();
        signInAs(email);
    }
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override
    {
        calls << QStringLiteral("create ") + email + QLatin1Char(' ') + password;
        co_await maybeRefuse();
        signInAs(email);
    }
    QCoro::Task<> sendPasswordResetEmail(QString email) override
    {
        calls << QStringLiteral("reset ") + email;
        co_await maybeRefuse();
    }
    QCoro::Task<> signInWithCustomToken(QString token) override
    {
        calls << QStringLiteral("token ") + token;
        co_await maybeRefuse();
        // No e-mail comes with a token, so email() is empty, though providers still starts with
        // the password provider.
        signInAs(std::nullopt);
    }

    void signInAs(std::optional<QString> email)
    {
        // A new object even for the same e-mail: reloads is back at 0 and earlier unlinks are
        // forgotten.
        m_user = std::make_shared<FakeAuthUser>(std::move(email));
        Q_EMIT stateChanged();
    }
    // Null when signed out; a later sign-in or sign-out can delete the object behind the pointer.
    FakeAuthUser *user() const { return m_user.get(); }

    QStringList calls;
    std::optional<QString> refuseWith; // the AuthError code of the next request

private:
    QCoro::Task<> maybeRefuse()
    {
        if (refuseWith) {
            // Copied first because reset() destroys the string. The refusal works once: the next
            // request goes through unless the test sets another code.
            const QString code = *refuseWith;
            refuseWith.reset();
            throw AuthError(code);
        }
        co_return;
    }

    std::shared_ptr<FakeAuthUser> m_user;
};

} // namespace quillmar::test
