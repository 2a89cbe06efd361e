#pragma once
// Making the signed-in account's e-mail address that of a Google account the user picks. The
// session hands in the operations it needs; `run` answers true when the account's address is now
// the Google account's, false when the user picked none. A refusal that asks for the login
// password ("password_needed") moves the session to that gate and propagates unchanged; other
// failures propagate as they are.

#include "api/ApiException.h"
#include "platform/GoogleAccounts.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

template<typename User>
struct GoogleLink {
    // The address of the Google provider linked to the current user: none without one, an
    // empty text when it has none.
    std::function<std::optional<QString>()> linkedEmail;
    std::function<QCoro::Task<std::optional<GoogleAccount>>()> pick;
    // Given only when the link replaces an address the account already has.
    std::function<QCoro::Task<>(GoogleAccount)> reauthenticate;
    std::function<QCoro::Task<>()> refreshUser;
    std::function<QCoro::Task<User>(QString idToken)> emailFromGoogle;
    std::function<QCoro::Task<User>()> startSession;
    std::function<std::optional<QString>(const User &)> emailOf;
    std::function<QCoro::Task<>()> unlinkGoogle;
    std::function<void(const User &)> updateMe;
    std::function<void()> toLoginPassword;

    QCoro::Task<bool> run() const
    {
        const std::optional<GoogleAccount> picked = co_await pick();
        if (!picked)
            co_return false;
        if (reauthenticate)
            co_await reauthenticate(*picked);
        // Another Google account linked before goes first: the account keeps one.
        const std::optional<QString> linked = linkedEmail();
        if (linked && linked->compare(picked->email, Qt::CaseInsensitive) != 0)
            co_await unlinkGoogle();
        std::optional<User> user;
        try {
            user = co_await emailFromGoogle(picked->idToken);
        } catch (const ApiException &refusal) {
            if (refusal.code == QLatin1String("password_needed"))
                toLoginPassword();
            throw;
        }
        co_await refreshUser();
        updateMe(*user);
        const std::optional<QString> now = emailOf(*user);
        co_return now && now->compare(picked->email, Qt::CaseInsensitive) == 0;
    }
};

} // namespace quillmar
