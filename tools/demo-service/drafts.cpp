// quillmar-demo-drafts: writes the drafts of the demo's seed ("drafts": [{"chat": id, "text": ...}])
// into the demo user's local database under QUILLMAR_HOME, through the client's own draft code,
// before `scripts/run --demo` starts the client: no operation of the service carries drafts, so
// this is how a chat of the demo shows one. A chat that already has a draft keeps its own.
#include "data/LocalDb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace quillmar;

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "quillmar-demo-drafts: %s\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmar-demo-drafts"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the demo seed's drafts into the demo user's database."));
    parser.addHelpOption();
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Sample data whose drafts to write (JSON)."), QStringLiteral("FILE"));
    parser.addOption(seed);
    parser.process(application);

    // Only ever into a folder named for the run: never the user's own application data.
    if (qEnvironmentVariableIsEmpty("QUILLMAR_HOME"))
        return fail(QStringLiteral("QUILLMAR_HOME is not set"));
    QFile seedFile(parser.isSet(seed) ? parser.value(seed) : QStringLiteral(":/demo/seed.json"));
    if (!seedFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("can't read the seed %1: %2").arg(seedFile.fileName(), seedFile.errorString()));
    const QJsonObject root = QJsonDocument::fromJson(seedFile.readAll()).object();
    const QJsonValue me = root.value(QLatin1String("me")).toObject().value(QLatin1String("id"));
    if (!me.isDouble() || me.toInteger() <= 0)
        return fail(QStringLiteral("the seed %1 names no user (\"me\": {\"id\": ...})").arg(seedFile.fileName()));

    try {
        const std::unique_ptr<LocalDb> db = LocalDb::open(me.toInteger());
        const QHash<qint64, QString> kept = db->loadDrafts();
        for (const QJsonValue &value : root.value(QLatin1String("drafts")).toArray()) {
            const QJsonObject draft = value.toObject();
            const QJsonValue chat = draft.value(QLatin1String("chat"));
            const QString text = draft.value(QLatin1String("text")).toString().left(4096);
            if (!chat.isDouble() || text.trimmed().isEmpty() || kept.contains(chat.toInteger()))
                continue;
            db->saveDraft(chat.toInteger(), text);
        }
    } catch (const LocalDbError &error) {
        return fail(QStringLiteral("the demo user's database can't be written: %1").arg(QString::fromUtf8(error.what())));
    }
    return 0;
}
