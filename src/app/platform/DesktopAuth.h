#pragma once
// The desktop sign-in facade of one account slot. Its user exists while the slot holds a desktop
// login token; the token is what the desktop sends as its bearer, and it never changes on refresh.
// Tokens are kept in the system's secure store (SecureStore) under one key per slot, never in a
// plain file and never in a log.
//
// Every store call has a time limit, so a stalled store cannot hold up start-up. When the machine
// has no secure store, the first failed call logs one clear note and sign-ins then last only
// until the program ends; storeProblem() tells the screens so.

#include "platform/Auth.h"
#include "platform/DesktopLoginSlot.h"
#include "platform/SecureStore.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class DesktopAuth final : public Auth, public DesktopLoginSlot {
    Q_OBJECT
public:
    static inline const QString kKeyPrefix = QStringLiteral("quillmar_desktop_login");
    static inline const QString kNotSaved = QStringLiteral("This login could not be saved");
    static constexpr std::chrono::milliseconds kStoreTimeLimit{4000};

    // One facade per slot name ("[DEFAULT]", "account2", "account3"), made on first use and kept
    // for the process.
    static DesktopAuth &forSlot(const QString &slot);
    static DesktopAuth &instance(); // the slot "[DEFAULT]"
    // "quillmar_desktop_login" for "[DEFAULT]", else that + "_" + the slot name.
    static QString storeKeyOf(const QString &slot);

    // The store every slot uses (the system's unless set) and the limit of each call.
    static void useStore(std::shared_ptr<SecureStore> store);
    static std::chrono::milliseconds storeTimeLimit;
    // Why logins cannot be kept across runs, once a store call has shown it; none otherwise.
    static std::optional<QString> storeProblem();
    static void resetStoreProblem();

    // Loads "[DEFAULT]", "account2" and "account3" in that order, one after the other. Once the
    // store has proved unavailable the remaining slots are not asked (they start signed out).
    static QCoro::Task<> loadAll();

    const QString &slot() const { return m_slot; }
    const QString &storeKey() const { return m_key; }

    // Reads the slot's token from the store; nothing stored or a failed read signs the slot out
    // (the failure logged). Reports no change.
    QCoro::Task<> load();
    // Holds the token at once, then stores it and reports the signed-in user. Returns whether
    // the store kept it; when not, loginNotSaved() carries kNotSaved and the slot stays signed
    // in until the program ends.
    QCoro::Task<bool> signInWithToken(QString token) override;
    // Drops the token, deletes it from the store (failures ignored) and reports no user.
    QCoro::Task<> signOut() override;

    std::shared_ptr<AuthUser> currentUser() const override;
    bool carriesEmail() const override { return false; }
    // Holds a token (or none) without storing it or reporting a change.
    void setStoredToken(std::optional<QString> token);
    bool hasToken() const { return m_token.has_value(); }
    const std::optional<QString> &heldToken() const { return m_token; }

    // Not offered on the desktop: each fails with UnsupportedOperation "Not on Quillmar Desktop: …".
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    QCoro::Task<> signInWithCustomToken(QString token) override;

Q_SIGNALS:
    void loginNotSaved(const QString &message);

private:
    explicit DesktopAuth(QString slot);

    QString m_slot;
    QString m_key;
    std::optional<QString> m_token;
};

} // namespace quillmar
