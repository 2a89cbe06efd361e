// The contacts service's start beside the same work done bare: binding an account from a file of
// 5,000 contacts (and 500 invitable entries), beside reading that file and parsing it with bare
// QJsonDocument. Target: within 2x. The debug test build runs this code unoptimised beside Qt's
// optimised parser: a Release build gives the numbers that count.
//
//   quillmar_ContactsStart_bench
#include "BenchContacts.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "media/MediaCache.h"
#include "models/PeopleNames.h"
#include "models/SyncedContact.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/PushService.h"
#include "state/ThemeSettings.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr int kContacts = 5000;
constexpr int kRuns = 15;


void start(const QString &folder)
{
    qputenv("QUILLMAR_HOME", folder.toUtf8());
    qputenv("QUILLMAR_API_BASE", "http://127.0.0.1:9"); // the refresh a start begins fails at once
    QJsonArray list;
    for (int i = 0; i < kContacts; ++i)
        list.append(contactNumber(i).toJson());
    QJsonArray invitable;
    for (int i = 0; i < 500; ++i)
        invitable.append(QJsonObject{{"name", QStringLiteral("Book %1").arg(i)}, {"phone", QStringLiteral("+1555%1").arg(i)}});
    const QJsonObject file{{"enabled", false}, {"last_sync", QJsonValue()}, {"contacts", list},
                           {"invitable", invitable}, {"invited", QJsonArray{}}};
    for (const qint64 id : {1, 2}) {
        QFile out(ContactsService::fileOf(id));
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(file).toJson(QJsonDocument::Compact));
    }
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); });
    ContactsService contacts(api);
    QObject owner;
    qint64 next = 0;
    qsizetype read = 0;
    const double ours = medianMs(kRuns, [&] {
        // Two files in turn, so every bind reads one.
        auto bound = contacts.bind(1 + (next++ % 2), &owner);
        read = contacts.contacts().size();
    });
    qsizetype bareRead = 0;
    const double bare = medianMs(kRuns, [&] {
        QFile in(ContactsService::fileOf(1));
        in.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
        bareRead = document.object().value("contacts").toArray().size();
    });
    std::printf("Start       %8.3f ms   bare %8.3f ms   ratio %.2f   (%lld and %lld contacts)\n", ours, bare, ours / bare,
                qlonglong(read), qlonglong(bareRead));
    contacts.stop(&owner);
    idleFor(200);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QApplication app(argc, argv);
    start(home.path());
    PeopleNames::clear();
    return 0;
}
