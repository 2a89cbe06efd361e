/*
 * Keeps one account's contacts, invite candidates and invited numbers in memory, in step with the
 * service and with a JSON file per account. bind loads the file and publishes the names before it
 * starts network work, so stored lists are there before an answer comes. sync turns the phone book
 * into an upload, takes the answer as the new contact list and derives the invitable entries from
 * it. sync, refresh, save and remove note m_binding before they wait and compare it afterwards; a
 * QPointer tells them whether the object itself is still there.
 */
#include "state/ContactsService.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "config/AppConfig.h"
#include "models/PeopleNames.h"
#include "platform/AddressBook.h"
#include "platform/Platform.h"
#include "util/Detached.h"
#include "util/Json.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("contacts");
constexpr qint64 kFreshSync = 6 * 3600; // seconds: a start syncs again after this
constexpr qint64 kRecheckAfter = 600;   // seconds: refreshIfOlder syncs again after this

// The file keeps the local time without a zone, with milliseconds.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Keeps only the ASCII digits, so spaces, brackets and a leading plus do not matter in a
// comparison: "+1 (201) 555-0123" becomes "12015550123". Text without such a digit gives an empty
// key.
QString digitKey(const QString &number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

// Drops what stands before the last ten digits, so an international and a national spelling meet:
// 447400123456 and 07400123456 both give 7400123456. Shorter numbers stay whole.
QString lastTen(const QString &digits)
{
    return digits.size() > 10 ? digits.right(10) : digits;
}

// QJsonObject::value gives Undefined for an absent key, so a missing field and a stored null are
// treated alike.
bool nullish(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

} // namespace

ContactsService::ContactsService(ApiClient &api, QObject *parent) : QObject(parent), m_api(api) {}

QString ContactsService::fileOf(qint64 userId)
{
    return appSupportDir() + QStringLiteral("/contacts_") + QString::number(userId) + QStringLiteral(".json");
}

QString ContactsService::offerMarkerOf(qint64 userId)
{
    return appSupportDir() + QStringLiteral("/contacts_offered_") + QString::number(userId);
}

// Moves m_binding only when the account differs, the same rule bind follows for a repeated start.
void ContactsService::recordStart(qint64 userId, const QObject *owner)
{
    m_owner = owner;
    if (m_userId != userId)
        ++m_binding;
    m_userId = userId;
}

void ContactsService::start(qint64 userId, const QObject *owner)
{
    startDetached(bind(userId, owner), kPlace);
}

QCoro::Task<> ContactsService::bind(qint64 userId, const QObject *owner)
{
    // The owner changes even when the account stays the same; from here on a stop by the earlier
    // owner is ignored.
    m_owner = owner;
    if (m_userId == userId)
        co_return;
    // Raising the number makes running work of the former account drop its result; the copy serves
    // the check after the permission wait below.
    const int binding = ++m_binding;
    m_userId = userId;
    m_enabled = false;
    m_contacts.clear();
    m_invitable.clear();
    m_invited.clear();
    m_lastSync.reset();
    // A sync of the account bound before drops its result when it ends; it neither holds this
    // account's sync back nor leaves its failure here.
    m_syncing = false;
    m_error.reset();

    // readFile only fills in what it finds, so the fields must be back at their defaults by now,
    // or a missing file would leave the former account's values in place.
    readFile(userId);
    publishNames();
    Q_EMIT changed();
    // Runs beside the rest and whether or not sync is on, because this list comes from the service
    // and needs no access to the phone book.
    startDetached(refresh(), kPlace);

    if (!m_enabled)
        co_return;
    // Exactly 21600 seconds still counts as fresh. Without a stored time the sync goes ahead.
    if (m_lastSync && m_lastSync->secsTo(QDateTime::currentDateTime()) <= kFreshSync)
        co_return;
    QPointer<ContactsService> self(this);
    bool allowed = false;
    try {
        allowed = co_await hasPermission();
    } catch (const std::exception &) {
        co_return;
    }
    if (self && allowed && binding == m_binding)
        startDetached(sync(), kPlace);
}

void ContactsService::stop(const QObject *owner)
{
    if (owner != m_owner)
        return;
    // Nothing is written on the way out: the account's file keeps its lists for the next bind,
    // while memory and the published names are emptied.
    ++m_binding;
    m_owner = nullptr;
    m_userId.reset();
    m_enabled = false;
    m_syncing = false;
    m_contacts.clear();
    PeopleNames::clear();
    m_invitable.clear();
    m_invited.clear();
    Q_EMIT changed();
}

QCoro::Task<> ContactsService::sync()
{
    if (m_syncing || !m_userId)
        co_return;
    const int binding = m_binding;
    // Set before the first wait, so a second call made in the meantime returns at the check above.
    m_syncing = true;
    m_error.reset();
    Q_EMIT changed();

    QPointer<ContactsService> self(this);
    try {
        const QList<AddressBookContact> book = co_await addressBook().readAll();
        // Leaves m_syncing alone on purpose: bind and stop have already lowered it, and by now it
        // may belong to the next account's sync.
        if (!self || binding != m_binding)
            co_return;
        QJsonArray upload;
        QList<BookEntry> entries;
        for (const AddressBookContact &contact : book) {
            // Only contacts that yielded a number count towards the limit, since the others never
            // reach the upload.
            if (upload.size() >= kMaxUpload)
                break;
            QStringList numbers;
            for (const AddressBookPhone &phone : contact.phones) {
                // The normalized form is preferred where the address book has one. Duplicates are
                // found by exact text, so two spellings of the same number both stay.
                const QString number = (phone.normalized ? *phone.normalized : phone.number).trimmed();
                if (number.isEmpty() || numbers.contains(number))
                    continue;
                numbers.append(number);
                if (numbers.size() == kMaxPhonesPerContact)
                    break;
            }
            if (numbers.isEmpty())
                continue;
            // The full trimmed name goes into entries for matching and inviting; only the uploaded
            // copy is cut, to 128 UTF-16 units.
            const QString name = contact.displayName.value_or(QString()).trimmed();
            QJsonObject entry;
            entry.insert(QStringLiteral("name"), name.left(kUploadNameLength));
            entry.insert(QStringLiteral("phones"), QJsonArray::fromStringList(numbers));
            upload.append(entry);
            entries.append(BookEntry{name, numbers});
        }
        const ContactsSync answer = co_await m_api.syncContactsWithMatches(upload);
        if (!self || binding != m_binding)
            co_return;
        // Replaced before the matching below, because onQuillmar compares the phone book with this
        // new list when the answer names no matches.
        m_contacts = answer.contacts;
        publishNames();
        const QSet<QString> onService = answer.matched ? *answer.matched : onQuillmar(entries, m_contacts);
        m_invitable = notOnQuillmar(entries, onService);
        // Reached only when everything before it succeeded, so after a failure the age is still
        // counted from the last good sync.
        m_lastSync = QDateTime::currentDateTime();
        writeFile();
    } catch (const ApiException &failure) {
        if (self && binding == m_binding)
            m_error = failureText(failure, QStringLiteral("sync contacts"));
    } catch (const std::exception &) {
        if (self && binding == m_binding)
            m_error = QStringLiteral("Couldn't read your contacts");
    }
    if (!self || binding != m_binding)
        co_return;
    m_syncing = false;
    Q_EMIT changed();
}

QCoro::Task<> ContactsService::refresh()
{
    if (!m_userId)
        co_return;
    const int binding = m_binding;
    QPointer<ContactsService> self(this);
    try {
        QList<SyncedContact> list = co_await m_api.contacts();
        if (!self || binding != m_binding)
            co_return;
        m_contacts = std::move(list);
    } catch (const std::exception &) {
        // A failure keeps the contacts already held, whether from the file or an earlier answer.
        co_return;
    }
    publishNames();
    Q_EMIT changed();
    writeFile();
}

QCoro::Task<> ContactsService::refreshIfOlder()
{
    if (!m_enabled || m_syncing)
        co_return;
    QPointer<ContactsService> self(this);
    bool allowed = false;
    try {
        allowed = co_await hasPermission();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !allowed)
        co_return;
    // Read after the wait, so a sync that ended meanwhile counts. At 599 seconds it is too soon,
    // at 600 it runs; sync checks m_syncing once more itself.
    if (m_lastSync && m_lastSync->secsTo(QDateTime::currentDateTime()) < kRecheckAfter)
        co_return;
    co_await sync();
}

QCoro::Task<> ContactsService::enable()
{
    // Set before the sync, so the file sync writes on success already says that it is on.
    m_enabled = true;
    Q_EMIT changed();
    co_await sync();
}

QCoro::Task<> ContactsService::disable()
{
    const int binding = m_binding;
    m_enabled = false;
    m_contacts.clear();
    m_invitable.clear();
    m_lastSync.reset();
    Q_EMIT changed();
    // Stored before the request goes out, so sync stays off after a restart even if the service
    // cannot be reached. The invited numbers are kept.
    writeFile();
    QPointer<ContactsService> self(this);
    try {
        co_await m_api.removeAllContacts();
    } catch (const std::exception &) {
    }
    if (!self || binding != m_binding)
        co_return;
    co_await refresh();
}

QCoro::Task<bool> ContactsService::hasPermission()
{
    // On a desktop the address book is not even asked, so bind and refreshIfOlder stop here and
    // start no sync.
    if (isDesktop())
        co_return false;
    const AddressBookPermission state = co_await addressBook().permission();
    co_return state == AddressBookPermission::granted || state == AddressBookPermission::limited;
}

QCoro::Task<bool> ContactsService::requestPermission()
{
    if (isDesktop())
        co_return false;
    const AddressBookPermission state = co_await addressBook().requestPermission();
    co_return state == AddressBookPermission::granted || state == AddressBookPermission::limited;
}

QCoro::Task<bool> ContactsService::shouldOffer()
{
    if (!m_userId || m_enabled)
        co_return false;
    const QString marker = offerMarkerOf(*m_userId);
    if (QFileInfo::exists(marker))
        co_return false;
    // The marker is on disk before the answer is true, and a marker that cannot be written means
    // false, so the offer cannot come back at every start. Only its existence is checked, not its
    // content.
    QSaveFile file(marker);
    if (!file.open(QIODevice::WriteOnly) || file.write("1") != 1 || !file.commit())
        co_return false;
    co_return true;
}

std::optional<SyncedContact> ContactsService::contactOf(qint64 userId) const
{
    for (const SyncedContact &contact : m_contacts) {
        if (contact.user.id == userId)
            return contact;
    }
    return std::nullopt;
}

QCoro::Task<SyncedContact> ContactsService::save(qint64 userId, bool sharePhone, std::optional<QString> name)
{
    const int binding = m_binding;
    QPointer<ContactsService> self(this);
    SyncedContact saved = co_await m_api.saveContact(userId, std::move(name), sharePhone);
    // The service has saved the contact either way, so the caller still gets it; only the local
    // list and file are left untouched.
    if (!self || binding != m_binding || !m_userId)
        co_return saved;
    // Removing first keeps one entry per user; a contact saved again moves to the end of the list.
    m_contacts.removeIf([userId](const SyncedContact &contact) { return contact.user.id == userId; });
    m_contacts.append(saved);
    publishNames();
    Q_EMIT changed();
    writeFile();
    co_return saved;
}

QCoro::Task<> ContactsService::remove(qint64 userId)
{
    const int binding = m_binding;
    QPointer<ContactsService> self(this);
    co_await m_api.removeContact(userId);
    if (!self || binding != m_binding || !m_userId)
        co_return;
    m_contacts.removeIf([userId](const SyncedContact &contact) { return contact.user.id == userId; });
    publishNames();
    Q_EMIT changed();
    writeFile();
}

void ContactsService::markInvited(const QString &phone)
{
    // Compared as exact text. A repeated number causes neither a signal nor a write.
    if (m_invited.contains(phone))
        return;
    m_invited.insert(phone);
    Q_EMIT changed();
    writeFile();
}

// Matches by name or by the last ten digits. A known name marks all numbers of its entry, a known
// number only itself: a contact with "+91 81234 56789" matches the entry number "081234 56789", as
// both give 8123456789.
QSet<QString> ContactsService::onQuillmar(const QList<BookEntry> &entries, const QList<SyncedContact> &contacts)
{
    QSet<QString> names;
    QSet<QString> numbers;
    for (const SyncedContact &contact : contacts) {
        QString name;
        // A contact with a nickname but no book name adds no name here and can match by phone
        // only.
        if (!contact.bookName.isEmpty())
            name = contact.bookName;
        else if (contact.nickname.isEmpty())
            name = contact.name;
        name = name.trimmed();
        if (!name.isEmpty())
            names.insert(name.toLower());
        // A number without a digit says nothing about who it belongs to.
        const QString key = contact.phone ? lastTen(digitKey(*contact.phone)) : QString();
        if (!key.isEmpty())
            numbers.insert(key);
    }
    QSet<QString> result;
    for (const BookEntry &entry : entries) {
        const bool knownName = names.contains(entry.name.trimmed().toLower());
        for (const QString &number : entry.phones) {
            if (knownName || numbers.contains(lastTen(digitKey(number))))
                result.insert(number);
        }
    }
    return result;
}

QList<BookContact> ContactsService::notOnQuillmar(const QList<BookEntry> &entries, const QSet<QString> &onService)
{
    QList<BookContact> result;
    QSet<QString> keys;
    for (const BookEntry &entry : entries) {
        if (entry.name.isEmpty())
            continue;
        // One number on the service is enough to drop the whole entry.
        if (std::any_of(entry.phones.begin(), entry.phones.end(),
                        [&onService](const QString &number) { return onService.contains(number); }))
            continue;
        // Takes the first number with 10 to 15 digits and then stops, even if another entry
        // already holds its key; further numbers are not tried. The number is listed in its
        // original spelling, not as the key.
        for (const QString &number : entry.phones) {
            const QString digits = digitKey(number);
            if (digits.size() < 10 || digits.size() > 15)
                continue;
            const QString key = digits.right(10);
            if (!keys.contains(key)) {
                keys.insert(key);
                result.append(BookContact{entry.name, number});
            }
            break;
        }
    }
    // Stable, so entries whose names differ only in case keep their phone-book order.
    std::stable_sort(result.begin(), result.end(), [](const BookContact &a, const BookContact &b) {
        return a.name.toLower() < b.name.toLower();
    });
    return result;
}

void ContactsService::publishNames() const
{
    QHash<qint64, QString> names;
    // Builds the whole map anew from m_contacts, leaving out bots and contacts without a given
    // name.
    for (const SyncedContact &contact : m_contacts) {
        const std::optional<QString> given = contact.givenName();
        if (!given || contact.user.isBot)
            continue;
        names.insert(contact.user.id, *given);
    }
    PeopleNames::publish(std::move(names));
}

// Takes the fields over one by one; a field of the wrong type stops the reading and keeps what
// came before it.
void ContactsService::readFile(qint64 userId)
{
    QFile file(fileOf(userId));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    const QJsonObject root = document.object();
    try {
        const QJsonValue enabled = root.value(QLatin1String("enabled"));
        if (enabled.isBool())
            m_enabled = enabled.toBool();
        else if (!nullish(enabled))
            return;

        const QJsonValue lastSync = root.value(QLatin1String("last_sync"));
        if (lastSync.isString()) {
            // Text without a zone is read as local time, which matches what writeFile stores. An
            // unreadable time leaves m_lastSync empty and the reading goes on.
            const QDateTime time = QDateTime::fromString(lastSync.toString(), Qt::ISODateWithMs);
            if (time.isValid())
                m_lastSync = time;
        } else if (!nullish(lastSync)) {
            return;
        }

        const QJsonValue contacts = root.value(QLatin1String("contacts"));
        if (contacts.isArray()) {
            const QJsonArray entries = contacts.toArray();
            QList<SyncedContact> list;
            list.reserve(entries.size());
            for (const QJsonValue &entry : entries) {
                if (!entry.isObject())
                    return;
                list.append(SyncedContact::fromJson(entry.toObject()));
            }
            // Assigned only once every entry was read, so one bad entry leaves the list empty
            // instead of half filled.
            m_contacts = std::move(list);
        } else if (!nullish(contacts)) {
            return;
        }

        const QJsonValue invitable = root.value(QLatin1String("invitable"));
        if (invitable.isArray()) {
            QList<BookContact> list;
            for (const QJsonValue &entry : invitable.toArray()) {
                if (!entry.isObject())
                    return;
                const QJsonObject object = entry.toObject();
                list.append(BookContact{json::stringOr(object, "name"), json::stringOr(object, "phone")});
            }
            m_invitable = std::move(list);
        } else if (nullish(invitable)) {
            // Sync is on but the invitable list was never kept: this start fills it.
            if (m_enabled)
                m_lastSync.reset();
        } else {
            return;
        }

        const QJsonValue invited = root.value(QLatin1String("invited"));
        if (invited.isArray()) {
            for (const QJsonValue &phone : invited.toArray()) {
                if (phone.isString())
                    m_invited.insert(phone.toString());
            }
        }
    } catch (const json::TypeError &) {
    }
}

void ContactsService::writeFile() const
{
    if (!m_userId)
        return;
    QJsonArray contacts;
    for (const SyncedContact &contact : m_contacts)
        contacts.append(contact.toJson());
    QJsonArray invitable;
    for (const BookContact &entry : m_invitable)
        invitable.append(entry.toJson());
    // A QSet has no fixed order; sorting makes equal sets give equal files.
    QStringList invited(m_invited.begin(), m_invited.end());
    invited.sort();
    QJsonObject root;
    root.insert(QStringLiteral("enabled"), m_enabled);
    root.insert(QStringLiteral("last_sync"), m_lastSync ? QJsonValue(m_lastSync->toString(kTimeFormat)) : QJsonValue());
    root.insert(QStringLiteral("contacts"), contacts);
    root.insert(QStringLiteral("invitable"), invitable);
    root.insert(QStringLiteral("invited"), QJsonArray::fromStringList(invited));
    // QSaveFile replaces the old file only at commit, so a failed write leaves the former content
    // in place.
    QSaveFile file(fileOf(*m_userId));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0)
        file.commit();
}

} // namespace quillmar
