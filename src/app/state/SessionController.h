#pragma once
// The session of the active account slot and how far the account is set up, as one Stage that
// the root gate shows. It joins three sources: the slot's sign-in object (Accounts::auth), the
// service's answer to a session start, and the last user record saved with the account.
//
// Checks of the session may overlap (sign-in events, the retry timer, callers): only the check
// started last may set the stage; an older one that answers later changes nothing. While the
// service cannot be reached, the check is repeated after 2, 3, 5, 8 and then every 10 seconds.

#include "models/PhoneLogin.h"
#include "models/PublicUser.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace quillmar {

class Accounts;
class ApiClient;
class ApiException;

// In this order; screens may compare stages.
enum class Stage { loading, signedOut, verifyEmail, addPhone, profileSetup, loginPassword, ready, error };
// "Stage." + the value's name.
QString toString(Stage stage);

class SessionController : public QObject {
    Q_OBJECT
public:
    // Run first by signOut; its errors never stop a sign-out.
    using BeforeSignOut = std::function<QCoro::Task<>()>;

    static inline const QString kUnreachableText = QStringLiteral("Can't reach Quillmar right now. Trying again…");
    static constexpr std::chrono::milliseconds kSignOutHookLimit{8000};
    // The waits before retry 1, 2, 3, 4 and 5 and later.
    static const QList<std::chrono::milliseconds> retrySchedule;

    // The desktop's sign-out hook: tells the service this computer logs out, waiting at most 8 s.
    static BeforeSignOut desktopSignOutHook(ApiClient &api, std::chrono::milliseconds limit = kSignOutHookLimit);

    SessionController(ApiClient &api, Accounts &accounts, BeforeSignOut beforeSignOut = {},
                      QObject *parent = nullptr);
    ~SessionController() override;

    Accounts &accounts() const { return m_accounts; }
    Stage stage() const { return m_stage; }
    // Always set in the ready stage; none when signed out.
    const std::optional<Me> &user() const { return m_user; }
    // The error screen's text, or the reason shown with the signed-out stage.
    const std::optional<QString> &errorText() const { return m_errorText; }
    // The last attempt to reach the service failed for network or server reasons.
    bool unreachable() const { return m_unreachable; }
    // The wait of the armed automatic retry; none when none is armed.
    std::optional<std::chrono::milliseconds> pendingRetry() const;

    // Set by profile set-up when the new profile has no e-mail; the home screen takes it once.
    bool offerEmail() const { return m_offerEmail; }
    void setOfferEmail(bool offer) { m_offerEmail = offer; }

    // Re-derives the stage. Never throws for service failures.
    QCoro::Task<> refresh();
    // Runs the sign-out hook, then signs the slot's sign-in object out; the stage follows from
    // the sign-in event that brings.
    QCoro::Task<> signOut();
    // Applies a user record: add phone, ready or profile set-up.
    void updateMe(const Me &me);
    // True once after the ready stage was reached from the signed-out stage in this run.
    bool takeJustSignedIn();

    // Whether the address is verified now (the session is refreshed when it is). A desktop login
    // has no address of its own: the service is asked to start the session, and its
    // "email_not_verified" answers false; other failures pass on.
    QCoro::Task<bool> checkVerified();
    QCoro::Task<> resendVerification();
    // The signed-in user's address; none for a desktop login.
    std::optional<QString> email() const;
    bool emailHasPassword() const;
    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> createAccount(QString email, QString password);
    QCoro::Task<> sendPasswordReset(QString email);
    QCoro::Task<> signInWithPhone(PhoneLogin login);
    // This build has no Google sign-in client: these fail with its error.
    QCoro::Task<bool> signInWithGoogle();
    QCoro::Task<bool> addGoogleEmail();
    QCoro::Task<bool> changeGoogleEmail();
    QCoro::Task<> forgetGoogle();
    QCoro::Task<> removeEmail();
    // The address of the account deletion page; the deletion is then pending.
    QCoro::Task<QString> deletionLink();
    QCoro::Task<> checkDeleted();
    QCoro::Task<> finishDeletion();

    // After this, stage changes are ignored and no retry runs.
    void dispose();

    // Set by the share inbox: clears the phone's share shortcuts at sign-out (not awaited).
    std::function<void()> clearShareShortcuts;

Q_SIGNALS:
    void changed();

private:
    void set(Stage stage, std::optional<QString> errorText = std::nullopt, std::optional<Me> user = std::nullopt);
    void applyRecord(const Me &me);
    std::optional<Me> completeSavedRecord() const;
    QCoro::Task<> answered(ApiException error);
    void whileUnreachable();
    void reached();
    void askAgainSoon();
    void accountsChanged();
    void listen();
    QCoro::Task<bool> googleLink(bool change);
    QCoro::Task<> unlinkGoogle();

    ApiClient &m_api;
    Accounts &m_accounts;
    QString m_slot;
    BeforeSignOut m_beforeSignOut;
    QMetaObject::Connection m_authConnection;
    QMetaObject::Connection m_accountsConnection;
    quint64 m_listenGeneration = 0;
    quint64 m_checks = 0; // session checks started
    bool m_googleReady = false;
    std::optional<QString> m_signedOutReason;
    Stage m_stage = Stage::loading;
    std::optional<Me> m_user;
    std::optional<QString> m_errorText;
    bool m_sawSignedOut = false;
    bool m_justSignedIn = false;
    bool m_disposed = false;
    bool m_unreachable = false;
    QTimer m_retryTimer;
    int m_retryCount = 0;
    bool m_offerEmail = false;
    bool m_deletionPending = false;
};

// One short line for any error of a sign-in operation or of the service.
QString authErrorText(std::exception_ptr error);

} // namespace quillmar
