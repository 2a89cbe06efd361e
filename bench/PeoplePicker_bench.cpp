// The people picker beside the same work done bare:
//   Candidates  the picker's list built from 10,000 chat peers and 5,000 contacts (half of them
//               chat peers too), beside a bare walk that merges the same ids through a QSet;
//   One chat    one chat's record replaced in a store of 10,000 chats while a picker is open:
//               the picker updates that one row and recomputes nothing; beside setting one
//               item's text in a QStandardItemModel (the floor: no store, no listeners).
// Targets: candidates within 2x; the one-chat change recomputes no candidates. The debug test
// build runs this code unoptimised beside Qt's optimised library: a Release build gives the
// numbers that count.
//
//   quillmar_PeoplePicker_bench
#include "BenchContacts.h"
#include "BenchServices.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "media/MediaCache.h"
#include "models/PeopleNames.h"
#include "models/SyncedContact.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr int kContacts = 5000;
constexpr int kRuns = 15;


void candidates()
{
    QList<UserRef> peers;
    for (int i = 1; i <= kChats; ++i) {
        auto user = std::make_shared<PublicUser>();
        user->id = 1000 + i;
        user->name = QStringLiteral("Person %1").arg(i);
        peers.append(user);
    }
    QList<SyncedContact> contacts;
    for (int i = 0; i < kContacts; ++i)
        contacts.append(contactNumber(i));
    qsizetype shown = 0;
    const double ours = medianMs(kRuns, [&] { shown = pickerCandidates(peers, contacts, kUser, {}, {}).size(); });
    qsizetype bareShown = 0;
    const double bare = medianMs(kRuns, [&] {
        QSet<qint64> seen;
        QList<qint64> ids;
        for (const UserRef &user : peers)
            if (user->id != kUser && !seen.contains(user->id)) {
                seen.insert(user->id);
                ids.append(user->id);
            }
        for (const SyncedContact &contact : contacts)
            if (contact.user.id != kUser && !seen.contains(contact.user.id)) {
                seen.insert(contact.user.id);
                ids.append(contact.user.id);
            }
        bareShown = ids.size();
    });
    std::printf("Candidates  %8.3f ms   bare %8.3f ms   ratio %.2f   (%lld and %lld listed)\n", ours, bare, ours / bare,
                qlonglong(shown), qlonglong(bareShown));
}

// A store whose records the benchmark can replace, as the store's own changes do.
class BenchStore : public ChatStore {
public:
    using ChatStore::ChatStore;
    void put(ChatPtr chat)
    {
        replaceChat(std::move(chat));
        notifyListeners();
    }
};

void oneChat(const QString &folder)
{
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    buildAccount(kUser, accountChats());
    Services::Parts parts = benchParts(folder);
    BenchStore *store = nullptr;
    parts.store = [&store](ApiClient &api, MediaCache &media) {
        auto made = std::make_unique<BenchStore>(api, media);
        store = made.get();
        return made;
    };
    Services services(std::move(parts));
    QObject owner;
    auto started = services.store().start(kUser, &owner);
    runUntil([&] { return services.store().chats().size() == kChats; });

    PeoplePickerScreen picker(services, {.title = "Add members", .actionLabel = "Add"});
    picker.resize(480, 760);
    picker.show();
    idleFor(200);
    const int rebuildsBefore = picker.rebuilds();
    const qsizetype rows = picker.candidates().size();
    int round = 0;
    std::vector<double> ours;
    for (int i = 0; i < kRuns; ++i) {
        auto chat = std::make_shared<Chat>(*services.store().chat(2));
        chat->peer->name = QStringLiteral("Renamed %1").arg(++round);
        const QString expected = chat->peer->name;
        const auto shown = [&] {
            for (const UserRef &user : picker.candidates())
                if (user->id == 1002)
                    return user->name == expected;
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        store->put(chat);
        while (!shown())
            QCoreApplication::processEvents();
        ours.push_back(clock.nsecsElapsed() / 1e6);
    }
    QStandardItemModel model;
    for (qsizetype i = 0; i < rows; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Person %1").arg(i)));
    const double bare = medianMs(kRuns, [&] {
        model.item(1)->setText(QStringLiteral("Renamed %1").arg(++round));
        QCoreApplication::processEvents();
    });
    // The bare side has no store and no listeners: it shows the floor, not a target.
    std::printf("One chat    %8.3f ms   bare %8.3f ms   candidates recomputed %d times over %d changes\n", median(ours), bare,
                picker.rebuilds() - rebuildsBefore, kRuns);
    services.store().dispose();
    runUntil([&] { return !services.store().myId(); });
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    candidates();
    oneChat(home.path());
    return 0;
}
