#pragma once
// The signed-in user's address-book link with the service: the account's contacts on the
// service, whether address-book sync is on and when it last ran, the phone-book entries that can
// be invited and the numbers already invited. Everything is kept in one file per account
// ("contacts_<id>.json" in the application-support folder), so the lists show at once after a
// restart; the names the user gave people are published to PeopleNames.
//
// The signed-in root starts it with an owner and stops it; a stop by anyone but the owner of the
// last start does nothing. Every wait is followed by a check that the same account is still
// bound: work that finds another account (or none) drops what it learned, so nothing of one
// account reaches another's lists, names or file.

#include "models/BookContact.h"
#include "models/SyncedContact.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class ApiClient;

class ContactsService : public QObject {
    Q_OBJECT
public:
    // One phone-book entry as a sync holds it: the trimmed name and the numbers uploaded.
    struct BookEntry {
        QString name;
        QStringList phones;
        bool operator==(const BookEntry &) const = default;
    };

    static constexpr int kMaxPhonesPerContact = 10;
    static constexpr int kMaxUpload = 5000;
    static constexpr int kUploadNameLength = 128;

    explicit ContactsService(ApiClient &api, QObject *parent = nullptr);

    // Binds the service to the account without waiting (see bind).
    virtual void start(qint64 userId, const QObject *owner);
    // Binds the service to the account: reads its file, publishes, refreshes from the service and
    // syncs when sync is on and the last one is older than 6 hours. The same account again only
    // records the owner.
    QCoro::Task<> bind(qint64 userId, const QObject *owner);
    virtual void stop(const QObject *owner);

    // Uploads the phone book and recomputes the lists; failures end up in error().
    QCoro::Task<> sync();
    // Reloads the contacts from the service; failures are ignored.
    virtual QCoro::Task<> refresh();
    // Syncs when sync is on, none runs, the permission is given and the last is 10 minutes old.
    QCoro::Task<> refreshIfOlder();
    QCoro::Task<> enable();
    QCoro::Task<> disable();
    QCoro::Task<bool> hasPermission();
    QCoro::Task<bool> requestPermission();
    // True once per account and device.
    QCoro::Task<bool> shouldOffer();

    std::optional<SyncedContact> contactOf(qint64 userId) const;
    // Throw the service's ApiException and change nothing then.
    QCoro::Task<SyncedContact> save(qint64 userId, bool sharePhone, std::optional<QString> name = std::nullopt);
    QCoro::Task<> remove(qint64 userId);
    void markInvited(const QString &phone);

    // The uploaded numbers that count as belonging to users of the service, for a service that
    // does not say which matched.
    static QSet<QString> onQuillmar(const QList<BookEntry> &entries, const QList<SyncedContact> &contacts);
    // The invitable entries: at most one per last 10 digits, sorted by name.
    static QList<BookContact> notOnQuillmar(const QList<BookEntry> &entries, const QSet<QString> &onService);

    std::optional<qint64> userId() const { return m_userId; }
    const QObject *owner() const { return m_owner; }
    bool enabled() const { return m_enabled; }
    bool syncing() const { return m_syncing; }
    std::optional<QDateTime> lastSync() const { return m_lastSync; }
    const QList<SyncedContact> &contacts() const { return m_contacts; }
    const QList<BookContact> &invitable() const { return m_invitable; }
    const QSet<QString> &invited() const { return m_invited; }
    std::optional<QString> error() const { return m_error; }

    // "<folder>/contacts_<id>.json" and "<folder>/contacts_offered_<id>".
    static QString fileOf(qint64 userId);
    static QString offerMarkerOf(qint64 userId);

Q_SIGNALS:
    void changed();

protected:
    // Records the binding only (for doubles that do no work).
    void recordStart(qint64 userId, const QObject *owner);

private:
    // Raised by every start for another account and every honoured stop: work that sees it moved
    // after a wait belongs to an account no longer bound.
    int m_binding = 0;

    void readFile(qint64 userId);
    void writeFile() const;
    void publishNames() const;

    ApiClient &m_api;
    const QObject *m_owner = nullptr;
    std::optional<qint64> m_userId;
    bool m_enabled = false;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastSync;
    QList<SyncedContact> m_contacts;
    QList<BookContact> m_invitable;
    QSet<QString> m_invited;
    std::optional<QString> m_error;
};

} // namespace quillmar
