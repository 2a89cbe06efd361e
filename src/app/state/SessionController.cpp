/*
 * Decides the stage of the active account slot and runs the sign-in, sign-out, e-mail and deletion
 * operations around it. Auth events, the retry timer and a change of slot lead to refresh, which
 * asks the service for a session and turns the outcome into a stage through set. Signing in or out
 * changes the Auth object, and the stage follows from the refresh its event starts. A sign-out
 * reason is stored first and picked up by that refresh. The counters m_checks and
 * m_listenGeneration discard results and events that a newer check or listener has overtaken.
 */
#include "state/SessionController.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "platform/Auth.h"
#include "platform/GoogleAccounts.h"
#include "platform/Platform.h"
#include "state/Accounts.h"
#include "state/GoogleLink.h"
#include "util/Detached.h"
#include "util/TimeLimit.h"

#include <QPointer>

#include <algorithm>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// The Google side of a sign-in provider; one without refuses.
GoogleCredentials &googleCredentials(Auth &auth)
{
    auto *google = dynamic_cast<GoogleCredentials *>(&auth);
    if (!google)
        throw UnsupportedOperation("Google sign-in");
    return *google;
}

const QString kRefreshPlace = QStringLiteral("SessionController.refresh");

QString somethingWentWrong(const QString &code)
{
    return QStringLiteral("Something went wrong (") + code + QStringLiteral(").");
}

QCoro::Task<> desktopLogOutWithin(ApiClient *api, std::chrono::milliseconds limit)
{
    co_await withTimeLimit(api->desktopLogOut(), limit);
}

} // namespace

// The waits between checks while the service cannot be reached; the last one repeats.
const QList<std::chrono::milliseconds> SessionController::retrySchedule{2s, 3s, 5s, 8s, 10s};

QString toString(Stage stage)
{
    switch (stage) {
    case Stage::loading:
        return QStringLiteral("Stage.loading");
    case Stage::signedOut:
        return QStringLiteral("Stage.signedOut");
    case Stage::verifyEmail:
        return QStringLiteral("Stage.verifyEmail");
    case Stage::addPhone:
        return QStringLiteral("Stage.addPhone");
    case Stage::profileSetup:
        return QStringLiteral("Stage.profileSetup");
    case Stage::loginPassword:
        return QStringLiteral("Stage.loginPassword");
    case Stage::ready:
        return QStringLiteral("Stage.ready");
    case Stage::error:
        return QStringLiteral("Stage.error");
    }
    return QStringLiteral("Stage.error");
}

SessionController::BeforeSignOut SessionController::desktopSignOutHook(ApiClient &api, std::chrono::milliseconds limit)
{
    // The hook keeps the address of api, which must outlive it. The pointer and the limit are
    // passed as coroutine parameters, so the running call does not depend on the lambda.
    return [api = &api, limit]() { return desktopLogOutWithin(api, limit); };
}

SessionController::SessionController(ApiClient &api, Accounts &accounts, BeforeSignOut beforeSignOut, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_accounts(accounts),
      m_slot(accounts.active()),
      m_beforeSignOut(std::move(beforeSignOut))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_disposed)
            startDetached(refresh(), kRefreshPlace);
    });
    // The first check is only queued here; it runs from the event loop, after construction.
    listen();
    m_accountsConnection = connect(&m_accounts, &Accounts::changed, this, &SessionController::accountsChanged);
}

SessionController::~SessionController()
{
    dispose();
}

std::optional<std::chrono::milliseconds> SessionController::pendingRetry() const
{
    // As long as a retry waits, the answer is its full interval, not the time left.
    if (!m_retryTimer.isActive())
        return std::nullopt;
    return m_retryTimer.intervalAsDuration();
}

// ---- the stage

void SessionController::set(Stage stage, std::optional<QString> errorText, std::optional<Me> user)
{
    // After dispose no stage changes and no signal goes out, even from a coroutine that is still
    // finishing.
    if (m_disposed)
        return;
    if (stage == Stage::signedOut)
        m_sawSignedOut = true;
    // Only a ready stage that follows a signedOut one counts as a fresh sign-in, also with
    // verifyEmail or addPhone in between. Going from loading straight to ready, as with a login
    // kept from before, does not.
    if (stage == Stage::ready && m_sawSignedOut) {
        m_sawSignedOut = false;
        m_justSignedIn = true;
    }
    m_stage = stage;
    // Without a user argument the earlier record stays, for example when the stage turns to error;
    // callers that want it gone reset m_user first.
    if (user)
        m_user = std::move(user);
    m_errorText = std::move(errorText);
    Q_EMIT changed();
}

void SessionController::applyRecord(const Me &me)
{
    // The phone comes first: a record lacking both phone and profile gives addPhone, and
    // profileSetup once the phone is there.
    const Stage stage = me.needsPhone ? Stage::addPhone : me.profileComplete ? Stage::ready : Stage::profileSetup;
    set(stage, std::nullopt, me);
}

void SessionController::updateMe(const Me &me)
{
    applyRecord(me);
}

bool SessionController::takeJustSignedIn()
{
    // Reading clears the flag, so one sign-in is reported once.
    return std::exchange(m_justSignedIn, false);
}

std::optional<Me> SessionController::completeSavedRecord() const
{
    const std::optional<Me> saved = m_accounts.lastKnown();
    const auto account = m_accounts.current();
    // The saved record may stand in for the service's answer only if it belongs to the current
    // account and would lead to ready by the rules of applyRecord.
    if (!saved || !account || account->userId != saved->id || saved->needsPhone || !saved->profileComplete)
        return std::nullopt;
    return saved;
}

// ---- the session check

QCoro::Task<> SessionController::refresh()
{
    if (m_disposed)
        co_return;
    QPointer<SessionController> self(this);
    // The check number and the slot are noted before the wait, so that afterwards an outcome can
    // be recognised as overtaken or as meant for another slot.
    const quint64 check = ++m_checks;
    const QString slot = m_accounts.active();
    const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser();

    if (!signedIn) {
        // Taken out in the same step, so the reason is not shown again at a later sign-out.
        const std::optional<QString> reason = std::exchange(m_signedOutReason, std::nullopt);
        // Another signed-in account taking over restarts the controller through the accounts'
        // change; the reason belongs to the account that is gone.
        if (!m_accounts.addingFrom() && m_accounts.forget(slot))
            co_return;
        if (self) {
            // The user goes together with the ready stage, never before it: listeners told of
            // the forgotten account meanwhile still see a whole ready session.
            m_user.reset();
            set(Stage::signedOut, reason);
        }
        co_return;
    }
    // Only a password login is held back here, without asking the service; a user with other
    // providers goes on to startSession.
    if (signedIn->providerIds().contains(Auth::kPasswordProvider) && !signedIn->emailVerified()) {
        set(Stage::verifyEmail);
        co_return;
    }
    if (m_stage == Stage::loading) {
        // Open from the saved record at once while the service is asked.
        if (std::optional<Me> saved = completeSavedRecord())
            set(Stage::ready, std::nullopt, std::move(saved));
    }

    std::optional<Me> me;
    // The outcome is kept in variables because co_await is not allowed inside a catch handler, and
    // answered has to be awaited.
    std::optional<ApiException> refusal;
    bool failed = false;
    try {
        me = co_await m_api.startSession();
    } catch (const ApiException &error) {
        refusal.emplace(error);
    } catch (const std::exception &) {
        failed = true;
    }
    // Only the check started last may set the stage.
    if (!self || self->m_disposed || check != self->m_checks)
        co_return;

    if (refusal) {
        if (m_accounts.active() != slot)
            co_return;
        const int status = refusal->status;
        // Status 0, 429 and 500 or above are treated as a service out of reach and asked again
        // later; a 403, say, is an answer about this account and goes to answered.
        if (status != 0 && status < 500 && status != 429)
            co_await answered(*refusal);
        else
            whileUnreachable();
        co_return;
    }
    if (failed) {
        // If the slot has changed meanwhile, the failure says nothing about the new one, whose own
        // check is started by listen.
        if (m_accounts.active() == slot)
            whileUnreachable();
        co_return;
    }

    // Called before the slot is compared: the service did reply, whichever account is active now.
    reached();
    if (m_accounts.active() != slot)
        co_return;
    const std::optional<QString> savedElsewhere = m_accounts.remember(*me);
    if (!self)
        co_return;
    if (!savedElsewhere) {
        applyRecord(*me);
        co_return;
    }
    // This user is already saved in another slot: that slot takes over, and the slot just used
    // for the sign-in is signed out again.
    co_await m_accounts.authFor(slot).signOut();
    // Once the accounts report the switch, accountsChanged returns to loading and listens to the
    // other slot's Auth.
    if (self)
        m_accounts.switchTo(*savedElsewhere);
}

QCoro::Task<> SessionController::answered(ApiException error)
{
    // The reference points into the coroutine's own copy of the error, so it stays valid across
    // the waits below.
    const QString &code = error.code;
    if (code == QLatin1String("email_not_verified")) {
        set(Stage::verifyEmail);
    } else if (code == QLatin1String("password_needed")) {
        set(Stage::loginPassword);
    } else if (code == QLatin1String("session_ended")) {
        // The reason must be stored before signing out, because the refresh set off by the
        // sign-out reads it. For the same reason no stage is set in the branches that sign out.
        m_signedOutReason = QStringLiteral("This device was signed out from another device.");
        co_await signOut();
    } else if (code == QLatin1String("banned")) {
        // The service's own text, if there is one, replaces the general sentence.
        m_signedOutReason = error.detail.value_or(QStringLiteral("This account has been banned."));
        co_await signOut();
    } else if (code == QLatin1String("email_in_use")) {
        m_signedOutReason = QStringLiteral("This email is already used by another account.");
        co_await signOut();
    } else {
        set(Stage::error, error.detail.value_or(somethingWentWrong(code)));
    }
}

void SessionController::whileUnreachable()
{
    if (m_disposed)
        return;
    // A session that is already ready stays open, a complete saved record opens one, and only
    // without either does the user see the error stage. The retry is armed in all three cases.
    m_unreachable = true;
    askAgainSoon();
    if (m_stage == Stage::ready && m_user) {
        // The stage stays the same, so set is not called; listeners are told here because
        // m_unreachable may have changed.
        Q_EMIT changed();
        return;
    }
    if (std::optional<Me> saved = completeSavedRecord()) {
        set(Stage::ready, std::nullopt, std::move(saved));
        return;
    }
    set(Stage::error, kUnreachableText);
}

void SessionController::reached()
{
    m_unreachable = false;
    // The next outage starts again with the shortest wait.
    m_retryCount = 0;
    m_retryTimer.stop();
}

void SessionController::askAgainSoon()
{
    m_retryTimer.stop();
    // Counts 0 to 4 give 2, 3, 5, 8 and 10 s; a count of 7 is clamped to index 4 and waits 10 s
    // again.
    const int index = std::clamp(m_retryCount, 0, int(retrySchedule.size()) - 1);
    m_retryTimer.start(retrySchedule[index]);
    ++m_retryCount;
}

// ---- following the accounts and the sign-in object

void SessionController::accountsChanged()
{
    if (m_accounts.active() == m_slot) {
        // Names and pictures of the accounts may have changed.
        Q_EMIT changed();
        return;
    }
    m_slot = m_accounts.active();
    // The old account's user is dropped before set signals the change, so no listener sees it
    // under the new slot. The loading stage then lets refresh open from the new slot's saved
    // record.
    m_user.reset();
    set(Stage::loading);
    listen();
}

void SessionController::listen()
{
    QObject::disconnect(m_authConnection);
    // Disconnecting does not take back calls already queued, nor the zero timer below. Each
    // carries the generation it was made with and does nothing once listen or dispose has raised
    // the number.
    const quint64 generation = ++m_listenGeneration;
    Auth *auth = &m_accounts.auth();
    // Sign-in events arrive from the event loop, the state as of now first.
    m_authConnection = connect(
        auth, &Auth::stateChanged, this,
        [this, generation] {
            if (generation == m_listenGeneration && !m_disposed)
                startDetached(refresh(), kRefreshPlace);
        },
        Qt::QueuedConnection);
    // Starts a check even if the Auth object never signals, still from the event loop and not
    // inside the caller.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_listenGeneration && !m_disposed)
            startDetached(refresh(), kRefreshPlace);
    });
}

void SessionController::dispose()
{
    // May be called more than once; the destructor calls it too.
    if (m_disposed)
        return;
    m_disposed = true;
    // Together with m_disposed this silences queued events. A refresh still waiting for the
    // service sees m_disposed when it resumes and stops.
    ++m_listenGeneration;
    m_retryTimer.stop();
    QObject::disconnect(m_accountsConnection);
    QObject::disconnect(m_authConnection);
}

// ---- signing out

QCoro::Task<> SessionController::signOut()
{
    // The order matters: the hook runs while the login still exists, and the Auth sign-out comes
    // last because it ends that login. Exceptions of the earlier steps are swallowed so that the
    // last step is reached; its own exception goes to the caller. No stage is set here.
    QPointer<SessionController> self(this);
    if (m_beforeSignOut) {
        try {
            co_await m_beforeSignOut();
        } catch (const std::exception &) {
            // The sign-out goes on: the local login is dropped either way.
        }
        if (!self)
            co_return;
    }
    if (clearShareShortcuts) {
        try {
            clearShareShortcuts();
        } catch (const std::exception &) {
        }
    }
    // Set only after the account chooser was prepared, so a controller that never used Google does
    // not touch it here.
    if (m_googleReady) {
        try {
            co_await googleAccounts().signOut();
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    co_await m_accounts.auth().signOut();
}

// ---- sign-in operations

QCoro::Task<bool> SessionController::checkVerified()
{
    // True means that the address counts as verified and refresh has run, not that the stage is
    // ready; a phone or profile may still be needed.
    QPointer<SessionController> self(this);
    const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser();
    if (!signedIn)
        co_return false;
    if (!m_accounts.auth().carriesEmail()) {
        // Only the service knows: a session it starts means the address has been verified.
        try {
            co_await m_api.startSession();
        } catch (const ApiException &error) {
            // Only this code means "not yet"; other refusals go on to the caller as errors.
            if (error.code == QLatin1String("email_not_verified"))
                co_return false;
            throw;
        }
        if (!self)
            co_return false;
        co_await refresh();
        co_return true;
    }
    co_await signedIn->reload();
    if (!self)
        co_return false;
    // The user is fetched anew after the reload, as the sign-in may have ended or changed during
    // the wait.
    const std::shared_ptr<AuthUser> fresh = m_accounts.auth().currentUser();
    if (!fresh || !fresh->emailVerified())
        co_return false;
    // Done before refresh, so that the session check comes after the token request.
    co_await fresh->getIdToken(true);
    if (!self)
        co_return false;
    co_await refresh();
    co_return true;
}

QCoro::Task<> SessionController::resendVerification()
{
    const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser();
    // With nobody signed in this does nothing and reports no error.
    if (signedIn)
        co_await signedIn->sendEmailVerification();
}

std::optional<QString> SessionController::email() const
{
    // None means that the provider does not carry addresses, that nobody is signed in, or that the
    // user has no address.
    if (!m_accounts.auth().carriesEmail())
        return std::nullopt;
    const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser();
    return signedIn ? signedIn->email() : std::nullopt;
}

bool SessionController::emailHasPassword() const
{
    const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser();
    return signedIn && signedIn->providerIds().contains(Auth::kPasswordProvider);
}

QCoro::Task<> SessionController::signInWithEmail(QString email, QString password)
{
    // Only the address is trimmed; spaces in the password count.
    co_await m_accounts.auth().signInWithEmailAndPassword(email.trimmed(), std::move(password));
}

QCoro::Task<> SessionController::createAccount(QString email, QString password)
{
    QPointer<SessionController> self(this);
    Auth &auth = m_accounts.auth();
    co_await auth.createUserWithEmailAndPassword(email.trimmed(), std::move(password));
    // The account exists by now, so an error from sending the mail reaches the caller with the new
    // user already signed in.
    if (const std::shared_ptr<AuthUser> created = auth.currentUser())
        co_await created->sendEmailVerification();
}

QCoro::Task<> SessionController::sendPasswordReset(QString email)
{
    co_await m_accounts.auth().sendPasswordResetEmail(email.trimmed());
}

QCoro::Task<> SessionController::signInWithPhone(PhoneLogin login)
{
    co_await m_accounts.auth().signInWithCustomToken(std::move(login.token));
}

// Google sign-in and the e-mail link go through the Google account chooser (googleAccounts());
// where there is none (Linux) they fail at preparing it. Signing in answers false when the user
// picked no account; adding or changing the e-mail answers as GoogleLink::run does.
QCoro::Task<bool> SessionController::signInWithGoogle()
{
    co_await googleAccounts().prepare();
    // Reached only when prepare did not throw; from here on signOut also signs out of the chooser.
    m_googleReady = true;
    const std::optional<GoogleAccount> picked = co_await googleAccounts().pick();
    if (!picked)
        co_return false;
    co_await googleCredentials(m_accounts.auth()).signInWithGoogle(picked->idToken);
    co_return true;
}

QCoro::Task<bool> SessionController::addGoogleEmail()
{
    co_return co_await googleLink(false);
}

QCoro::Task<bool> SessionController::changeGoogleEmail()
{
    co_return co_await googleLink(true);
}

QCoro::Task<bool> SessionController::googleLink(bool change)
{
    // Adding an address needs an account to add it to, so without a user the chooser is not even
    // prepared.
    if (!m_accounts.auth().currentUser())
        co_return false;
    co_await googleAccounts().prepare();
    m_googleReady = true;
    // GoogleLink drives the steps and this function supplies them as callbacks. link must live
    // until run has finished, as it does in this coroutine's frame: the captures of a lambda
    // coroutine belong to the lambda object, not to the frame of its call.
    GoogleLink<Me> link;
    // None means that no Google provider is linked; an empty text means that one is linked but its
    // address is unknown.
    link.linkedEmail = [this]() -> std::optional<QString> {
        const std::shared_ptr<AuthUser> user = m_accounts.auth().currentUser();
        if (!user || !user->providerIds().contains(Auth::kGoogleProvider))
            return std::nullopt;
        return user->email().value_or(QString());
    };
    link.pick = [change]() -> QCoro::Task<std::optional<GoogleAccount>> {
        if (change) {
            try {
                // When changing, the chooser's present account is signed out before the pick; a
                // failure here does not stop the change.
                co_await googleAccounts().signOut();
            } catch (const std::exception &) {
            }
        }
        co_return co_await googleAccounts().pick();
    };
    // Set only for a change; when adding, the callback keeps its default.
    if (change)
        link.reauthenticate = [this](GoogleAccount account) -> QCoro::Task<> {
            co_await googleCredentials(m_accounts.auth()).reauthenticateWithGoogle(account.idToken);
        };
    link.refreshUser = [this]() -> QCoro::Task<> {
        if (const std::shared_ptr<AuthUser> user = m_accounts.auth().currentUser()) {
            co_await user->reload();
            co_await user->getIdToken(true);
        }
    };
    link.emailFromGoogle = [this](QString idToken) -> QCoro::Task<Me> { co_return co_await m_api.emailFromGoogle(idToken); };
    link.startSession = [this]() -> QCoro::Task<Me> { co_return co_await m_api.startSession(); };
    link.emailOf = [](const Me &me) { return me.email; };
    link.unlinkGoogle = [this]() -> QCoro::Task<> { co_await unlinkGoogle(); };
    link.updateMe = [this](const Me &me) { updateMe(me); };
    // This callback and updateMe both end in set, so a link that finishes after dispose changes no
    // stage.
    link.toLoginPassword = [this] { set(Stage::loginPassword); };
    co_return co_await link.run();
}

QCoro::Task<> SessionController::unlinkGoogle()
{
    Auth &auth = m_accounts.auth();
    const std::shared_ptr<AuthUser> signedIn = auth.currentUser();
    // Without a linked Google provider this does nothing, so removeEmail can call it
    // unconditionally.
    if (!signedIn || !signedIn->providerIds().contains(Auth::kGoogleProvider))
        co_return;
    co_await signedIn->unlink(Auth::kGoogleProvider);
    // The user is asked for again after the unlinking, then reloaded and its token requested, as
    // in refreshUser above.
    if (const std::shared_ptr<AuthUser> fresh = auth.currentUser()) {
        co_await fresh->reload();
        co_await fresh->getIdToken(true);
    }
}

QCoro::Task<> SessionController::forgetGoogle()
{
    // The same unlinking for callers that have to go on even if it fails.
    try {
        co_await unlinkGoogle();
    } catch (const std::exception &) {
    }
}

QCoro::Task<> SessionController::removeEmail()
{
    QPointer<SessionController> self(this);
    // The service goes first: if it refuses, the exception leaves the Google provider linked and
    // the record untouched.
    const Me me = co_await m_api.removeEmail();
    if (!self)
        co_return;
    updateMe(me);
    co_await unlinkGoogle();
}

// ---- account deletion

QCoro::Task<QString> SessionController::deletionLink()
{
    QPointer<SessionController> self(this);
    QString url = co_await m_api.deletionLink();
    // Only a link actually obtained arms checkDeleted, which does nothing before that.
    if (self)
        m_deletionPending = true;
    co_return url;
}

QCoro::Task<> SessionController::checkDeleted()
{
    if (!m_deletionPending || !m_accounts.auth().currentUser())
        co_return;
    QPointer<SessionController> self(this);
    bool gone = false;
    try {
        co_await m_api.getMe();
    } catch (const ApiException &error) {
        // Just this code proves the deletion. A successful getMe or any other error leaves
        // m_deletionPending set, so a later call asks again.
        gone = error.code == QLatin1String("no_session");
    } catch (const std::exception &) {
    }
    if (gone && self)
        co_await finishDeletion();
}

QCoro::Task<> SessionController::finishDeletion()
{
    // Cleared before the first wait, so another checkDeleted in the meantime returns at once. The
    // reason is stored this early because deleting the user may itself end the sign-in and start a
    // refresh.
    m_deletionPending = false;
    m_signedOutReason = QStringLiteral("Your account was deleted.");
    // The desktop's sign-in object keeps only a token: there is no user to delete there.
    if (!isDesktop()) {
        if (const std::shared_ptr<AuthUser> signedIn = m_accounts.auth().currentUser()) {
            try {
                co_await signedIn->deleteUser();
            } catch (const AuthError &) {
            }
        }
    }
    co_await signOut();
}

// ---- error texts

QString authErrorText(std::exception_ptr error)
{
    try {
        // Rethrowing lets the handlers below pick by type; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const ApiException &refusal) {
        // Without a detail, a code such as "some_code" reads "Something went wrong (some_code)."
        return refusal.detail.value_or(somethingWentWrong(refusal.code));
    } catch (const AuthError &refusal) {
        const QString &code = refusal.code;
        if (code == QLatin1String("invalid-email"))
            return QStringLiteral("That email address looks wrong.");
        if (code == QLatin1String("user-disabled"))
            return QStringLiteral("This account has been disabled.");
        // Three codes share one text, which does not tell whether the address or the password was
        // wrong.
        if (code == QLatin1String("user-not-found") || code == QLatin1String("wrong-password")
            || code == QLatin1String("invalid-credential"))
            return QStringLiteral("Wrong email or password.");
        if (code == QLatin1String("email-already-in-use"))
            return QStringLiteral("An account with this email already exists. Sign in instead.");
        if (code == QLatin1String("credential-already-in-use"))
            return QStringLiteral("That Google account already has a Quillmar account of its own.");
        if (code == QLatin1String("provider-already-linked"))
            return QStringLiteral("A Google account is already added to this account.");
        if (code == QLatin1String("weak-password"))
            return QStringLiteral("Use a password with at least 6 characters.");
        if (code == QLatin1String("invalid-custom-token") || code == QLatin1String("custom-token-mismatch"))
            return QStringLiteral("Login failed. Ask for a new code and try again.");
        if (code == QLatin1String("too-many-requests"))
            return QStringLiteral("Too many attempts. Wait a few minutes and try again.");
        if (code == QLatin1String("network-request-failed"))
            return QStringLiteral("No internet connection.");
        // An unlisted code falls back to the error's own message, then to a text with the code,
        // such as "Sign-in failed (some-code)."
        return refusal.message.value_or(QStringLiteral("Sign-in failed (") + code + QStringLiteral(")."));
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

} // namespace quillmar
