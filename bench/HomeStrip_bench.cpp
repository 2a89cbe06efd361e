// The compact home's tab strip over 10,000 chats in 10 folders of 1,000: the work one changed
// chat causes (the store's chatChanged, the strip's unread counts per kind and folder, the strip
// painted with its count badges), beside a bare loop computing the same counts over the same
// chats with one hash set per folder. Target: within 3x.
//
//   quillmar_HomeStrip_bench
#include "BenchStore.h"

#include "screens/home/HomeTabStrip.h"

#include <QApplication>
#include <QHash>
#include <QSet>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr int kFolders = 10;
constexpr int kRounds = 300;

// The same counts, bare: unread chats (not the notes chat) per kind and per folder.
QHash<QString, int> bareCounts(const QList<ChatPtr> &chats, const QList<ChatFolder> &folders)
{
    std::vector<QSet<qint64>> sets;
    for (const ChatFolder &folder : folders)
        sets.emplace_back(folder.chatIds.begin(), folder.chatIds.end());
    std::vector<int> folderCounts(folders.size());
    int users = 0, channels = 0, groups = 0, bots = 0;
    for (const ChatPtr &chat : chats) {
        if (chat->unreadCount < 1 || chat->notes)
            continue;
        for (size_t i = 0; i < sets.size(); ++i)
            folderCounts[i] += sets[i].contains(chat->id) ? 1 : 0;
        if (chat->isBotChat())
            ++bots;
        else if (chat->isChannel())
            ++channels;
        else if (chat->isGroup())
            ++groups;
        else
            ++users;
    }
    QHash<QString, int> counts{{"user", users}, {"channel", channels}, {"group", groups}, {"bot", bots}};
    for (qsizetype i = 0; i < folders.size(); ++i)
        counts.insert(QStringLiteral("folder-") + QString::number(folders.at(i).id), folderCounts[size_t(i)]);
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);

    const QJsonArray chats = builtAccount(kUser);
    QJsonArray folders;
    for (int f = 0; f < kFolders; ++f) {
        QJsonArray ids;
        for (int i = 0; i < kChats / kFolders; ++i)
            ids.append(1 + (f * 997 + i * 7) % kChats);
        folders.append(QJsonObject{{"id", 100 + f}, {"name", QStringLiteral("Folder %1").arg(f)}, {"chat_ids", ids}});
    }
    StartedStore started(kUser, chats, folders);
    ChatStore &store = started.store;

    QWidget window;
    window.resize(420, 42);
    home::HomeTabStrip strip(store, nullptr, &window);
    QStringList keys{"all", "user", "channel", "group", "bot"};
    for (const ChatFolder &folder : store.folders())
        keys.append(QStringLiteral("folder-") + QString::number(folder.id));
    keys.append("new");
    strip.setTabs(keys, 0);
    strip.resize(420, 42);
    window.show();
    idleFor(200);

    const QList<ChatPtr> listed = store.chats();
    QElapsedTimer clock;
    std::vector<double> ours, bare;
    qint64 sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 chatId = listed.at(round * 31 % listed.size())->id;
        clock.restart();
        emit store.chatChanged(chatId);
        strip.repaint();
        ours.push_back(clock.nsecsElapsed() / 1e3);
        clock.restart();
        sink += bareCounts(store.chats(), store.folders()).value(QStringLiteral("user"));
        bare.push_back(clock.nsecsElapsed() / 1e3);
    }
    const double o = median(ours), b = median(bare);
    std::printf("one changed chat: strip %.1f us, bare counts %.1f us: %.2fx (target 3x) [%lld]\n", o, b, o / b,
                static_cast<long long>(sink % 2));
    std::printf("the strip shows user %d, folder-100 %d\n", strip.countOf("user"), strip.countOf("folder-100"));
    return 0;
}
