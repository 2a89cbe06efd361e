/*
 * Keeps a per-process map of begun uploads and mirrors changes to a JSON file. Apart from reset(),
 * the public methods go through loaded(), which reads the file on first use only, then work on the
 * shared map and hand it to save() when they changed it. reset() just drops the state in memory.
 * There is no lock, so callers have to keep to one thread at a time.
 */
#include "api/UploadResume.h"

#include "config/AppConfig.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quillmar {

namespace {

struct State {
    bool loaded = false;
    QString path; // empty when the folder could not be found
    QJsonObject map;
};

State &state()
{
    static State instance;
    return instance;
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

State &loaded()
{
    State &s = state();
    if (s.loaded)
        return s;
    // Set before the reading, so a missing or damaged file is not tried again until reset().
    s.loaded = true;
    s.map = QJsonObject();
    const QString folder = appSupportDir();
    if (folder.isEmpty())
        return s;
    // The path stays set even if the file cannot be opened, so that a later save() can create it.
    s.path = folder + QStringLiteral("/uploads_in_pieces.json");
    QFile file(s.path);
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return s;
    const QJsonObject stored = document.object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().isObject())
            s.map.insert(it.key(), it.value());
    }
    return s;
}

void save(const State &s)
{
    if (s.path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a failed write
    // leaves the previous content.
    QSaveFile file(s.path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(s.map).toJson(QJsonDocument::Compact));
    file.commit();
}

// "at" of an entry; 0 (long ago) when missing or not a number.
qint64 at(const QJsonObject &entry)
{
    const QJsonValue value = entry.value(QLatin1String("at"));
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

bool expired(const QJsonObject &entry)
{
    // The limit itself is still valid: an age of 72,000,000 ms is kept, 72,000,001 is not. An
    // entry without a usable time has 0 and so is expired.
    return now() - at(entry) > UploadResume::kValidMs;
}

} // namespace

std::optional<UploadResume::Entry> UploadResume::find(const QString &key)
{
    State &s = loaded();
    if (!s.map.contains(key))
        return std::nullopt;
    const QJsonObject entry = s.map.value(key).toObject();
    const QJsonValue id = entry.value(QLatin1String("id"));
    if (expired(entry) || !id.isString()) {
        forget(key);
        return std::nullopt;
    }
    std::optional<qint64> chunk;
    // A stored size below 1 or of another type counts as not given; the id stays usable without
    // it.
    if (const QJsonValue stored = entry.value(QLatin1String("chunk")); stored.isDouble() && stored.toDouble() >= 1)
        chunk = qint64(stored.toDouble());
    return Entry{id.toString(), chunk};
}

void UploadResume::remember(const QString &key, const QString &id, std::optional<qint64> chunk)
{
    State &s = loaded();
    for (auto it = s.map.begin(); it != s.map.end();) {
        if (expired(it.value().toObject()))
            it = s.map.erase(it);
        else
            ++it;
    }
    QJsonObject entry{{QStringLiteral("id"), id}, {QStringLiteral("at"), double(now())}};
    if (chunk)
        entry.insert(QStringLiteral("chunk"), double(*chunk));
    s.map.insert(key, entry);
    save(s);
}

void UploadResume::touch(const QString &key)
{
    State &s = loaded();
    if (!s.map.contains(key))
        return;
    QJsonObject entry = s.map.value(key).toObject();
    entry.insert(QStringLiteral("at"), double(now()));
    s.map.insert(key, entry);
    save(s);
}

void UploadResume::forget(const QString &key)
{
    State &s = loaded();
    // An unknown key causes no rewrite of the file.
    if (!s.map.contains(key))
        return;
    s.map.remove(key);
    save(s);
}

void UploadResume::reset()
{
    state() = State();
}

} // namespace quillmar
