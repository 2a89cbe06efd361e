#pragma once
// The saved accounts: up to three signed-in accounts on this device, in the slots "[DEFAULT]",
// "account2" and "account3", which one is active, and the sign-in object of each. Kept in
// "accounts.json" in the application-support folder, written whole and atomically after every
// change that matters.
//
// A file that cannot be read or makes no sense is left as it is: the instance then falls back
// to a single account without a file and writes nothing during this run.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quillmar {

class Auth;

class SavedAccount {
public:
    QString slot;
    std::optional<qint64> userId; // none while the slot has no signed-in user
    QString name;
    std::optional<QString> username; // without "@"
    std::optional<QString> photoUrl;
    std::optional<QJsonObject> me; // the last Me from the service, in Me::toJson form

    // Throws json::TypeError on a value of the wrong type; a "me" that is not an object is dropped.
    static SavedAccount fromJson(const QJsonObject &json);
    // "slot", "user_id", "name", "username", "photo_url" (absent ones as null), "me" when kept.
    QJsonObject toJson() const;

    // The name, else "@" + username, else "Account".
    QString displayName() const;

    bool operator==(const SavedAccount &) const = default;
};

class Accounts : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultSlot = QStringLiteral("[DEFAULT]");
    static inline const QString kFileName = QStringLiteral("accounts.json");
    // The slots in the order a new account takes them.
    static const QStringList accountSlots;
    // How long refreshWaiting waits for each other account's unread total.
    static constexpr std::chrono::milliseconds kWaitingTimeLimit{8000};
    static std::chrono::milliseconds waitingTimeLimit;

    // The authentication object of a slot, as start-up picks the platform's implementation.
    using AuthOf = std::function<Auth &(const QString &slot)>;

    // One account without a file (nothing is ever saved).
    explicit Accounts(AuthOf authOf, QObject *parent = nullptr);
    static std::unique_ptr<Accounts> single(AuthOf authOf);
    // Reads "accounts.json" in the application-support folder; never fails (see the header).
    static std::unique_ptr<Accounts> load(AuthOf authOf);
    static std::unique_ptr<Accounts> loadFrom(const QString &filePath, AuthOf authOf);

    // The accounts file; none in the one-account fallback.
    const std::optional<QString> &file() const { return m_file; }
    const QList<SavedAccount> &saved() const { return m_saved; }
    const QString &active() const { return m_active; }
    const QString &currentSlot() const { return m_active; }
    // While an account is being added: the slot that was active before.
    const std::optional<QString> &addingFrom() const { return m_addingFrom; }
    // Unread message totals of the other accounts, by slot (refreshWaiting).
    const QMap<QString, qint64> &waiting() const { return m_waiting; }

    // The first saved account of the active slot.
    std::optional<SavedAccount> current() const;
    // The current account's last user record; none when absent or unreadable.
    std::optional<Me> lastKnown() const;
    // The current account has a user and no add is in progress.
    bool signedIn() const;

    // The authentication object of the active slot (of `slot`), from what start-up handed in:
    // on the desktop its desktop sign-in facade, elsewhere the phone sign-in provider of its
    // slot. Never fails.
    Auth &auth() const;
    Auth &authFor(const QString &slot) const { return m_authOf(slot); }

    // Fewer than three saved accounts have a user.
    bool canAdd() const;
    // Saved accounts with a user in other slots than the active one, in list order.
    QList<SavedAccount> others() const;

    // Keeps the record of the user just signed in to the active slot. When that user is already
    // saved in another slot, changes nothing and returns that slot.
    std::optional<QString> remember(const Me &me);
    // Removes the slot's accounts; a signed-in account left takes over when the forgotten slot
    // was active. Returns the first signed-in account left, none when there is none.
    std::optional<QString> forget(const QString &slot);
    void switchTo(const QString &slot);
    void setCurrentSlot(const QString &slot) { switchTo(slot); }
    // Makes the first free slot active for a new sign-in (not saved: a restart comes back to the
    // previous account); false when all three slots are taken.
    bool beginAdd();
    void cancelAdd();

    // Asks the service for each other account's unread total, one after the other, each with
    // that slot's own login and at most waitingTimeLimit; a failure keeps the old total.
    // Notifies once at the end.
    QCoro::Task<> refreshWaiting();

    // For work that runs without start-up: the sign-in object of the slot that the accounts
    // file names as active ("[DEFAULT]" on any doubt).
    static Auth &activeAuthInBackground(const AuthOf &authOf);
    static QString filePath();

Q_SIGNALS:
    void changed();

private:
    void save();

    const AuthOf m_authOf;
    std::optional<QString> m_file;
    QList<SavedAccount> m_saved;
    QString m_active = kDefaultSlot;
    std::optional<QString> m_addingFrom;
    QMap<QString, qint64> m_waiting;
    // The network of refreshWaiting's clients; it goes with the accounts, ending a request still
    // out as a failure rather than leaving its thread running into the application's end.
    QNetworkAccessManager *m_waitingHttp = nullptr;
};

} // namespace quillmar
