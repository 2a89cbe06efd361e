#include "state/EmojiRecents.h"

#include "config/AppConfig.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace quillmar {

namespace {

struct Store {
    QStringList list;
    bool loaded = false;
    QFuture<void> lastSave;
};

std::atomic<quint64> g_changes{0};

Store &store()
{
    static Store s;
    return s;
}

// One worker thread: writes leave in the order they were asked for.
QThreadPool &writer()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// Each write carries the number of its change; one that finds a newer change already written
// leaves the file alone. (A wait on a write that has not started runs it on the waiting thread, so
// the queue alone does not keep the order.)
void write(const QString &path, const QStringList &list, quint64 change)
{
    static QMutex mutex;
    static QHash<QString, quint64> written;
    QMutexLocker lock(&mutex);
    if (written.value(path) >= change)
        return;
    written.insert(path, change);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
    file.commit(); // a failed write is ignored: the list in memory stays right for the process
}

} // namespace

const QStringList &EmojiRecents::list()
{
    return store().list;
}

std::optional<QString> EmojiRecents::file()
{
    const QString dir = appSupportDir();
    if (dir.isEmpty())
        return std::nullopt;
    return dir + QLatin1Char('/') + kFileName;
}

QCoro::Task<> EmojiRecents::load()
{
    Store &s = store();
    if (s.loaded)
        co_return;
    s.loaded = true;
    const auto path = file();
    if (!path || !QFile::exists(*path))
        co_return;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) {
        s.list.clear();
        co_return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    QStringList list;
    if (doc.isArray()) {
        for (const QJsonValue &value : doc.array()) {
            if (value.isString())
                list << value.toString();
        }
    }
    s.list = list;
}

void EmojiRecents::add(const QString &emoji)
{
    Store &s = store();
    s.list.removeOne(emoji);
    s.list.prepend(emoji);
    if (s.list.size() > kMax)
        s.list.resize(kMax);
    const auto path = file();
    if (!path)
        return;
    const quint64 change = ++g_changes;
    s.lastSave = QtConcurrent::run(&writer(), [path = *path, list = s.list, change] { write(path, list, change); });
}

QFuture<void> EmojiRecents::lastSave()
{
    return store().lastSave;
}

void EmojiRecents::resetForTests()
{
    store().lastSave.waitForFinished();
    store() = Store{};
}

} // namespace quillmar
