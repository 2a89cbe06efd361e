/*
 * Keeps one login token per account slot in memory and mirrors it to the secure store. The token
 * in memory decides whether a slot is signed in; the store matters only when loading and for later
 * runs. Each store call goes through a helper that applies the time limit and turns failures into
 * SecureStoreError, which load, sign-in and sign-out catch. The first "unavailable" failure is
 * remembered for all slots together, and loading then skips the slots that are left. Users handed
 * out hold no token themselves but look it up in their slot.
 */
#include "platform/DesktopAuth.h"

#include "util/Log.h"
#include "util/TimeLimit.h"

#include <QPointer>

#include <map>

namespace quillmar {

namespace {

// Has to stay above kSlots, which copies it while the file's statics are initialised in order.
const QString kDefaultSlot = QStringLiteral("[DEFAULT]");
const QStringList kSlots{kDefaultSlot, QStringLiteral("account2"), QStringLiteral("account3")};

[[noreturn]] void unsupported(const char *operation)
{
    throw UnsupportedOperation(std::string("Not on Quillmar Desktop: ") + operation);
}

std::shared_ptr<SecureStore> &storeSlot()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}

// The system store is created only when none has been set, so a replacement given before the first
// use keeps it from being created at all.
std::shared_ptr<SecureStore> store()
{
    auto &held = storeSlot();
    if (!held)
        held = systemSecureStore();
    return held;
}

std::optional<QString> &problemSlot()
{
    static std::optional<QString> problem;
    return problem;
}

// One store call under the time limit. A call that overran keeps running on its own copy of
// the store; its late answer is dropped.
template<typename T>
QCoro::Task<T> limited(QCoro::Task<T> call)
{
    // An overrun becomes Unavailable, not Failed, so a store that hangs is treated like a missing
    // one. SecureStoreError is rethrown untouched ahead of the general handler to keep its kind.
    try {
        co_return co_await withTimeLimit(std::move(call), DesktopAuth::storeTimeLimit);
    } catch (const TimeLimitExceeded &) {
        throw SecureStoreError(SecureStoreError::Kind::Unavailable,
                               QStringLiteral("the secure store did not answer within %1 ms")
                                   .arg(DesktopAuth::storeTimeLimit.count()));
    } catch (const SecureStoreError &) {
        throw;
    } catch (const std::exception &error) {
        // No failure of the store leaves the sign-in object's operations as anything else.
        throw SecureStoreError(SecureStoreError::Kind::Failed, QString::fromUtf8(error.what()));
    }
}

// This and the two helpers below are free coroutines taking everything by value: the frame owns
// the store and strings, so a call outlives a change of store or the end of its caller.
QCoro::Task<std::optional<QString>> readKey(std::shared_ptr<SecureStore> store, QString key)
{
    co_return co_await store->read(std::move(key));
}

QCoro::Task<> writeKey(std::shared_ptr<SecureStore> store, QString key, QString value)
{
    co_await store->write(std::move(key), std::move(value));
}

QCoro::Task<> removeKey(std::shared_ptr<SecureStore> store, QString key)
{
    co_await store->remove(std::move(key));
}

// The message of a store failure; it never holds a token (the store's own texts name no value).
QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void noteUnavailable(const SecureStoreError &error)
{
    // Only the first Unavailable is recorded and logged, until resetStoreProblem(). A Failed error
    // leaves the store in use for the other slots.
    if (error.kind != SecureStoreError::Kind::Unavailable || problemSlot())
        return;
    problemSlot() = messageOf(error);
    logNote(QStringLiteral("desktop logins: no secure store is available (") + messageOf(error)
            + QStringLiteral("); sign-ins are kept only until the program ends"));
}

// A view of the slot, not a snapshot: after a sign-out an older user object yields no token, and
// after a new sign-in it yields the new one. The QPointer covers a slot that is gone.
class DesktopUser final : public AuthUser {
public:
    explicit DesktopUser(DesktopAuth *auth) : m_auth(auth) {}

    QCoro::Task<std::optional<QString>> getIdToken(bool) override
    {
        // The token held at the time of the call: none once the slot signed out.
        co_return m_auth ? m_auth->heldToken() : std::nullopt;
    }
    QStringList providerIds() const override { return {}; }
    bool emailVerified() const override { unsupported("emailVerified"); }
    std::optional<QString> email() const override { unsupported("email"); }
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<> sendEmailVerification() override
    {
        // The co_return after it is never reached but makes this a coroutine, so the exception is
        // delivered when the task is awaited. The plain getters above throw at the call itself.
        unsupported("sendEmailVerification");
        co_return;
    }
    QCoro::Task<> deleteUser() override
    {
        unsupported("delete");
        co_return;
    }
    QCoro::Task<> unlink(QString) override
    {
        unsupported("unlink");
        co_return;
    }

private:
    QPointer<DesktopAuth> m_auth;
};

} // namespace

std::chrono::milliseconds DesktopAuth::storeTimeLimit = DesktopAuth::kStoreTimeLimit;

DesktopAuth::DesktopAuth(QString slot) : m_slot(std::move(slot)), m_key(storeKeyOf(m_slot)) {}

DesktopAuth &DesktopAuth::forSlot(const QString &slot)
{
    static std::map<QString, std::unique_ptr<DesktopAuth>> facades;
    // The map owns the facades through pointers, so references given out stay valid as slots are
    // added. The constructor is private, which rules out make_unique.
    auto &facade = facades[slot];
    if (!facade)
        facade.reset(new DesktopAuth(slot));
    return *facade;
}

DesktopAuth &DesktopAuth::instance()
{
    return forSlot(kDefaultSlot);
}

QString DesktopAuth::storeKeyOf(const QString &slot)
{
    return slot == kDefaultSlot ? kKeyPrefix : kKeyPrefix + QLatin1Char('_') + slot;
}

void DesktopAuth::useStore(std::shared_ptr<SecureStore> replacement)
{
    storeSlot() = std::move(replacement);
}

std::optional<QString> DesktopAuth::storeProblem()
{
    return problemSlot();
}

void DesktopAuth::resetStoreProblem()
{
    problemSlot().reset();
}

QCoro::Task<> DesktopAuth::loadAll()
{
    for (const QString &slot : kSlots) {
        DesktopAuth &auth = forSlot(slot);
        // With the default limit, a store that hangs on "[DEFAULT]" costs about 4000 ms in total
        // instead of that for each of three slots.
        if (problemSlot()) {
            // The store already failed to answer or is missing: asking again would only wait.
            auth.setStoredToken(std::nullopt);
            continue;
        }
        co_await auth.load();
    }
}

QCoro::Task<> DesktopAuth::load()
{
    // The object may be gone when the store answers, so members are used before the wait and only
    // the guarded pointer after it.
    QPointer<DesktopAuth> self(this);
    const QString key = m_key;
    std::optional<QString> token;
    try {
        token = co_await limited(readKey(store(), key));
    } catch (const SecureStoreError &error) {
        noteUnavailable(error);
        logNote(QStringLiteral("desktop login could not be read (") + messageOf(error) + QLatin1Char(')'));
        token.reset();
    }
    if (self)
        self->setStoredToken(std::move(token));
}

QCoro::Task<bool> DesktopAuth::signInWithToken(QString token)
{
    QPointer<DesktopAuth> self(this);
    // Held before anything is written, so the slot is signed in even when storing fails.
    setStoredToken(token);
    bool saved = true;
    try {
        // The token was copied into the slot above, so it can be moved away here.
        co_await limited(writeKey(store(), m_key, std::move(token)));
    } catch (const SecureStoreError &error) {
        noteUnavailable(error);
        logNote(QStringLiteral("desktop login could not be saved (") + messageOf(error) + QLatin1Char(')'));
        saved = false;
    }
    if (!self)
        co_return saved;
    // The warning goes out before the state change, so listeners hear that the login is temporary
    // before they react to the new user.
    if (!saved)
        Q_EMIT self->loginNotSaved(kNotSaved);
    Q_EMIT self->stateChanged();
    co_return saved;
}

QCoro::Task<> DesktopAuth::signOut()
{
    QPointer<DesktopAuth> self(this);
    // Cleared before the store is asked, so the slot has no user during the wait, even if the
    // removal takes the full time limit.
    setStoredToken(std::nullopt);
    try {
        co_await limited(removeKey(store(), m_key));
    } catch (const SecureStoreError &error) {
        noteUnavailable(error); // otherwise ignored: the slot is signed out either way
    }
    if (self)
        Q_EMIT self->stateChanged();
}

std::shared_ptr<AuthUser> DesktopAuth::currentUser() const
{
    if (!m_token)
        return nullptr;
    // Each call makes a new object, so comparing pointers doesn't tell whether the user changed.
    // The cast is needed because the user keeps a non-const pointer to the slot.
    return std::make_shared<DesktopUser>(const_cast<DesktopAuth *>(this));
}

void DesktopAuth::setStoredToken(std::optional<QString> token)
{
    // An empty token counts as none, which lets currentUser() and hasToken() test only whether a
    // value is present.
    if (token && token->isEmpty())
        token.reset();
    m_token = std::move(token);
}

QCoro::Task<> DesktopAuth::signInWithEmailAndPassword(QString, QString)
{
    unsupported("signInWithEmailAndPassword");
    co_return;
}

QCoro::Task<> DesktopAuth::createUserWithEmailAndPassword(QString, QString)
{
    unsupported("createUserWithEmailAndPassword");
    co_return;
}

QCoro::Task<> DesktopAuth::sendPasswordResetEmail(QString)
{
    unsupported("sendPasswordResetEmail");
    co_return;
}

QCoro::Task<> DesktopAuth::signInWithCustomToken(QString)
{
    unsupported("signInWithCustomToken");
    co_return;
}

} // namespace quillmar
