#pragma once
// The Google account chooser: prepared once, it lets the user pick a Google account and hands
// back its address and ID token. Phone hosts provide one; on Linux there is none, so preparing
// fails and so does every Google sign-in or link. Tests install a chooser of their own.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

struct GoogleAccount {
    QString email;
    QString idToken;
};

class GoogleAccounts {
public:
    virtual ~GoogleAccounts() = default;
    // Makes the chooser ready; throws when this computer has none.
    virtual QCoro::Task<> prepare() = 0;
    // The account the user picked, none when the chooser was closed.
    virtual QCoro::Task<std::optional<GoogleAccount>> pick() = 0;
    // Forgets the account picked last, so that the next pick asks again.
    virtual QCoro::Task<> signOut() = 0;
};

// A sign-in provider that also takes a Google account's ID token (the phone builds' provider).
// Providers without it refuse Google sign-in.
class GoogleCredentials {
public:
    virtual ~GoogleCredentials() = default;
    virtual QCoro::Task<> signInWithGoogle(QString idToken) = 0;
    // Proves again that the current user is the one at hand.
    virtual QCoro::Task<> reauthenticateWithGoogle(QString idToken) = 0;
};

// The chooser in use: the platform's unless one was installed.
GoogleAccounts &googleAccounts();
// Installs `accounts` (not owned; nullptr restores the platform's).
void setGoogleAccounts(GoogleAccounts *accounts);

} // namespace quillmar
