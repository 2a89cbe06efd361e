/*
 * Keeps the list of saved accounts and the active slot in memory and mirrors both to one JSON
 * file. Loading gives either an instance tied to that file or, on trouble, one without a file, for
 * which save() does nothing. Readers find the active account by matching m_active against the
 * list. remember, forget and switchTo change that state, save and emit changed(), while beginAdd
 * and cancelAdd only emit it. From beginAdd until the add ends, m_addingFrom holds the slot to go
 * back to.
 */
#include "state/Accounts.h"

#include "api/ApiClient.h"
#include "platform/Auth.h"
#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/TimeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSaveFile>

namespace quillmar {

namespace {

// Raised when the file cannot be opened or parsed. loadFrom catches it as std::exception and logs
// its text, so the message should read well inside a log line.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};


// Holds its client until the request ends, also when the caller stopped waiting.
QCoro::Task<qint64> unreadOf(std::shared_ptr<ApiClient> api)
{
    // The by-value pointer lives in this coroutine's frame, which is what keeps the client alive
    // after refreshWaiting has moved on to the next account.
    co_return co_await api->unreadTotal();
}

// The accounts file as one JSON object; throws on anything that cannot be read.
QJsonObject readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LoadError(file.errorString().toStdString());
    const std::optional<QJsonValue> value = json::parse(file.readAll());
    if (!value)
        throw LoadError("not JSON");
    return json::asObject(*value, "accounts file");
}

} // namespace

// Serves as the search order in beginAdd and as the list of accepted names in loadFrom and
// switchTo. canAdd holds the count, and activeAuthInBackground the names, as literals of their
// own, so a new slot means changing those too.
const QStringList Accounts::accountSlots{Accounts::kDefaultSlot, QStringLiteral("account2"),
                                         QStringLiteral("account3")};
std::chrono::milliseconds Accounts::waitingTimeLimit = Accounts::kWaitingTimeLimit;

// ---- SavedAccount

SavedAccount SavedAccount::fromJson(const QJsonObject &json)
{
    SavedAccount account;
    // The slot is the one required key; a record without it makes the whole load fall back, while
    // the other keys may be absent.
    account.slot = json::requireString(json, "slot");
    account.userId = json::optInt(json, "user_id");
    account.name = json::stringOr(json, "name");
    account.username = json::optString(json, "username");
    account.photoUrl = json::optString(json, "photo_url");
    const QJsonValue me = json::get(json, "me");
    if (me.isObject())
        account.me = me.toObject();
    return account;
}

QJsonObject SavedAccount::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("slot"), slot);
    json.insert(QStringLiteral("user_id"), json::orNull(userId));
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("username"), json::orNull(username));
    json.insert(QStringLiteral("photo_url"), json::orNull(photoUrl));
    if (me)
        json.insert(QStringLiteral("me"), *me);
    return json;
}

QString SavedAccount::displayName() const
{
    if (!name.isEmpty())
        return name;
    if (username)
        return QLatin1Char('@') + *username;
    return QStringLiteral("Account");
}

// ---- Accounts: loading

Accounts::Accounts(AuthOf authOf, QObject *parent) : QObject(parent), m_authOf(std::move(authOf))
{
    // An empty std::function would otherwise throw only at the first authFor call, far from the
    // place that passed it in.
    if (!m_authOf)
        throw std::logic_error("the accounts need the platform's authentication");
}

std::unique_ptr<Accounts> Accounts::single(AuthOf authOf)
{
    return std::make_unique<Accounts>(std::move(authOf));
}

QString Accounts::filePath()
{
    return appSupportDir() + QLatin1Char('/') + kFileName;
}

std::unique_ptr<Accounts> Accounts::load(AuthOf authOf)
{
    return loadFrom(filePath(), std::move(authOf));
}

std::unique_ptr<Accounts> Accounts::loadFrom(const QString &path, AuthOf authOf)
{
    // Copied rather than moved, because the catch branch below still needs authOf for the fallback
    // instance.
    auto accounts = std::make_unique<Accounts>(authOf);
    // Set before the file is known to exist, so that a first run without a file can still create
    // one on its first save.
    accounts->m_file = path;
    try {
        if (QFileInfo::exists(path)) {
            const QJsonObject root = readFile(path);
            for (const QJsonValue &entry : json::arrayOr(root, "accounts")) {
                // One entry of the wrong type gives up the whole file instead of loading the rest,
                // since the next save would then write the list without that entry.
                if (!entry.isObject())
                    throw json::TypeError("an account is not an object");
                SavedAccount account = SavedAccount::fromJson(entry.toObject());
                // A record with an unknown slot name is passed over without an error, and the next
                // save leaves it out of the file.
                if (accountSlots.contains(account.slot))
                    accounts->m_saved.append(std::move(account));
            }
            const std::optional<QString> active = json::optString(root, "active");
            if (active && accountSlots.contains(*active))
                accounts->m_active = *active;
        }
    } catch (const std::exception &error) {
        logNote(QStringLiteral("accounts: could not load (") + QString::fromUtf8(error.what())
                + QStringLiteral("), using one account"));
        // The partly filled instance is dropped. The new one has no m_file, so nothing it does can
        // overwrite the file that failed to load.
        return single(std::move(authOf));
    }
    return accounts;
}

void Accounts::save()
{
    if (!m_file)
        return;
    QJsonArray list;
    for (const SavedAccount &account : m_saved)
        list.append(account.toJson());
    QJsonObject root;
    root.insert(QStringLiteral("active"), m_active);
    root.insert(QStringLiteral("accounts"), list);

    // Written whole to a temporary file and renamed over the old one, so a crash or a full disk
    // never leaves half a file.
    QDir().mkpath(QFileInfo(*m_file).absolutePath());
    QSaveFile file(*m_file);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(json::serialize(root)) < 0 || !file.commit())
        error = file.errorString();
    // A failed save is only logged. Memory keeps the change, and the next save writes the complete
    // state again.
    if (!error.isEmpty())
        logNote(QStringLiteral("accounts: could not save (") + error + QLatin1Char(')'));
}

// ---- Accounts: reading

std::optional<SavedAccount> Accounts::current() const
{
    // Returns a copy, so editing the result does not touch m_saved. With two records for one slot,
    // the earlier one wins.
    for (const SavedAccount &account : m_saved) {
        if (account.slot == m_active)
            return account;
    }
    return std::nullopt;
}

std::optional<Me> Accounts::lastKnown() const
{
    const std::optional<SavedAccount> account = current();
    if (!account || !account->me)
        return std::nullopt;
    // The stored record is kept as raw JSON while loading and converted only here, so one that
    // does not fit Me costs this value alone and not the whole account list.
    try {
        return Me::fromJson(*account->me);
    } catch (const json::TypeError &) {
        return std::nullopt;
    }
}

bool Accounts::signedIn() const
{
    const std::optional<SavedAccount> account = current();
    return account && account->userId && !m_addingFrom;
}

Auth &Accounts::auth() const
{
    return authFor(m_active);
}


bool Accounts::canAdd() const
{
    qsizetype signedInCount = 0;
    for (const SavedAccount &account : m_saved) {
        if (account.userId)
            ++signedInCount;
    }
    return signedInCount < 3;
}

QList<SavedAccount> Accounts::others() const
{
    // During an add the active slot is the new one, so the account the user came from is listed
    // here as well.
    QList<SavedAccount> list;
    for (const SavedAccount &account : m_saved) {
        if (account.slot != m_active && account.userId)
            list.append(account);
    }
    return list;
}

// ---- Accounts: changes

std::optional<QString> Accounts::remember(const Me &me)
{
    // Runs before anything is changed: with user 7 saved in "[DEFAULT]" and "account2" active,
    // remembering user 7 returns "[DEFAULT]" and leaves a running add open, so the caller has to
    // end it with cancelAdd or switchTo.
    for (const SavedAccount &account : m_saved) {
        if (account.slot != m_active && account.userId == me.id)
            return account.slot;
    }
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_saved.size(); ++i) {
        if (m_saved[i].slot == m_active) {
            index = i;
            break;
        }
    }
    // The usual case after beginAdd, which removes whatever record the free slot had.
    if (index < 0) {
        SavedAccount fresh;
        fresh.slot = m_active;
        m_saved.append(fresh);
        index = m_saved.size() - 1;
    }
    // Taken only after the append above, which may move the list's storage and leave an earlier
    // reference dangling.
    SavedAccount &account = m_saved[index];
    const QJsonObject record = me.toJson();
    // Compared before the fields are overwritten. A running add counts as a change even if the
    // record is equal, because the new active slot has not been saved yet. The local name hides
    // the signal, hence this->changed() below.
    const bool changed = !(account.userId == me.id && account.name == me.name && account.username == me.username
                           && account.photoUrl == me.photoUrl && account.me == record && !m_addingFrom);
    account.userId = me.id;
    account.name = me.name;
    account.username = me.username;
    account.photoUrl = me.photoUrl;
    account.me = record;
    m_addingFrom.reset();
    if (changed) {
        save();
        Q_EMIT this->changed();
    }
    return std::nullopt;
}

std::optional<QString> Accounts::forget(const QString &slot)
{
    m_saved.removeIf([&slot](const SavedAccount &account) { return account.slot == slot; });
    std::optional<QString> left;
    // Goes by list order, not by the order of accountSlots.
    for (const SavedAccount &account : m_saved) {
        if (account.userId) {
            left = account.slot;
            break;
        }
    }
    // With no signed-in account left, the forgotten slot stays active but has no record, so
    // signedIn() is false and the next remember fills it again.
    if (slot == m_active && left)
        m_active = *left;
    m_addingFrom.reset();
    save();
    Q_EMIT changed();
    return left;
}

void Accounts::switchTo(const QString &slot)
{
    // Asking for the slot that is already active changes nothing and does not end a running add.
    if (slot == m_active || !accountSlots.contains(slot))
        return;
    m_addingFrom.reset();
    m_active = slot;
    save();
    Q_EMIT changed();
}

bool Accounts::beginAdd()
{
    // A slot whose record has no user counts as free. With users in "[DEFAULT]" and "account3",
    // the search stops at "account2".
    std::optional<QString> free;
    for (const QString &slot : accountSlots) {
        const bool taken = std::any_of(m_saved.cbegin(), m_saved.cend(), [&slot](const SavedAccount &account) {
            return account.slot == slot && account.userId;
        });
        if (!taken) {
            free = slot;
            break;
        }
    }
    if (!free)
        return false;
    m_saved.removeIf([&free](const SavedAccount &account) { return account.slot == *free; });
    // Must be stored before m_active is overwritten, as cancelAdd has no other way back.
    m_addingFrom = m_active;
    m_active = *free;
    Q_EMIT changed();
    return true;
}

void Accounts::cancelAdd()
{
    if (!m_addingFrom)
        return;
    m_active = *m_addingFrom;
    m_addingFrom.reset();
    Q_EMIT changed();
}

QCoro::Task<> Accounts::refreshWaiting()
{
    // This object may be destroyed while a request is awaited, so members are reached through this
    // pointer and it is tested after each wait.
    QPointer<Accounts> self(this);
    // A copy, since accounts may be added, forgotten or switched while the loop is waiting.
    const QList<SavedAccount> list = others();
    const std::chrono::milliseconds limit = waitingTimeLimit;
    for (const SavedAccount &account : list) {
        // The token callback captures copies of the slot and of authOf, not this, because the
        // client can outlive the Accounts object.
        const QString slot = account.slot;
        // A quiet client: another account's refusals must not fire the session hooks of this one.
        const AuthOf authOf = self->m_authOf;
        if (!self->m_waitingHttp)
            self->m_waitingHttp = new QNetworkAccessManager(self);
        auto api = std::make_shared<ApiClient>(
            true, self->m_waitingHttp, ApiClient::tokensOf([authOf, slot]() -> Auth * { return &authOf(slot); }));
        try {
            const qint64 total = co_await withTimeLimit(unreadOf(api), limit);
            if (!self)
                co_return;
            self->m_waiting.insert(slot, total);
        } catch (const std::exception &) {
            // The previous total stays.
        }
        // Tested again because the failure path arrives here without having passed the test inside
        // the try block.
        if (!self)
            co_return;
    }
    Q_EMIT self->changed();
}

Auth &Accounts::activeAuthInBackground(const AuthOf &authOf)
{
    // Reads the file directly, without building an Accounts object. The authOf call lies inside
    // the try block too, so if it throws for the named slot, the default slot is used.
    try {
        const QString path = filePath();
        if (QFileInfo::exists(path)) {
            const std::optional<QString> active = json::optString(readFile(path), "active");
            if (active && (*active == QLatin1String("account2") || *active == QLatin1String("account3")))
                return authOf(*active);
        }
    } catch (const std::exception &) {
        // Any doubt: the default slot.
    }
    return authOf(kDefaultSlot);
}

} // namespace quillmar
