#pragma once
// The sign-in provider as the app sees it: an authentication object per account slot with an
// optional signed-in user, whose ID token goes into the "Authorization" header. On the desktop
// it is DesktopAuth (a stored desktop login token); phone builds have their platform's provider.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

// A refusal of the authentication platform: its error code ("wrong-password", ...) and, when it
// gave one, its own message.
class AuthError : public std::runtime_error {
public:
    explicit AuthError(QString code, std::optional<QString> message = std::nullopt);

    const QString code;
    const std::optional<QString> message;
};

// An operation the sign-in provider of this build does not offer; the message names it.
class UnsupportedOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AuthUser {
public:
    virtual ~AuthUser() = default;
    // The bearer token of this user, none once it is signed out; `refresh` asks for a freshly
    // issued one where the provider can.
    virtual QCoro::Task<std::optional<QString>> getIdToken(bool refresh) = 0;
    // The identifiers of the providers the user signs in with ("password", "google.com").
    virtual QStringList providerIds() const = 0;
    virtual bool emailVerified() const = 0;
    virtual std::optional<QString> email() const = 0;
    virtual QCoro::Task<> reload() = 0;
    virtual QCoro::Task<> sendEmailVerification() = 0;
    virtual QCoro::Task<> deleteUser() = 0;
    virtual QCoro::Task<> unlink(QString providerId) = 0;
};

class Auth : public QObject {
    Q_OBJECT
public:
    static inline const QString kPasswordProvider = QStringLiteral("password");
    static inline const QString kGoogleProvider = QStringLiteral("google.com");

    // The signed-in user, or null when nobody is signed in.
    virtual std::shared_ptr<AuthUser> currentUser() const = 0;
    // Whether its users have an e-mail address of the provider (a desktop login has none: the
    // service alone knows whether the account's address is verified).
    virtual bool carriesEmail() const { return true; }
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<> signInWithCustomToken(QString token) = 0;

Q_SIGNALS:
    // After every sign-in and sign-out; listeners read currentUser().
    void stateChanged();
};

} // namespace quillmar
