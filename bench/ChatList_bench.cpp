// The chat list over a store of 10,000 chats, beside a plain QListView over the same titles:
//   Build   constructing the list over the store, showing it and painting the first screen;
//   Apply   one incoming message (a chat far down gets a new last message and an unread count,
//           the store notifies) until the list has moved that chat to the top and repainted.
// Both lists read the store's sorted chats on each change; the plain one moves the title in a
// QStringListModel. Medians are printed with the ratios (target: within 3x for both).
//
//   quillmar_ChatList_bench
#include "api/ApiClient.h"
#include "data/LocalDb.h"
#include "media/MediaCache.h"
#include "screens/home/ChatListView.h"
#include "state/ChatStore.h"
#include "ui/ListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quillmar;

namespace {

constexpr qint64 kUser = 42;
constexpr int kChats = 10000;
constexpr int kBuildRuns = 15;
constexpr int kApplyRuns = 200;
const QSize kSize(420, 800);

// The store with its notification reachable, as an incoming message ends with it.
class BenchStore : public ChatStore {
public:
    using ChatStore::ChatStore;
    void notify() { notifyListeners(); }
    using ChatStore::replaceChat;
};

void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void buildAccount()
{
    QFile::remove(LocalDb::pathFor(kUser));
    auto db = LocalDb::open(kUser);
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    QList<Chat> chats;
    for (int i = 1; i <= kChats; ++i) {
        Chat chat;
        chat.id = i;
        chat.type = i % 3 == 0 ? QStringLiteral("group") : QStringLiteral("private");
        chat.title = QStringLiteral("Chat %1").arg(i);
        if (chat.type == QLatin1String("private")) {
            Peer peer;
            peer.id = 100000 + i;
            peer.name = QStringLiteral("Person %1").arg(i);
            chat.peer = peer;
        }
        auto m = std::make_shared<ChatMessage>();
        m->chatId = i;
        m->clientMsgId = QStringLiteral("c-%1").arg(i);
        m->senderId = 7;
        m->seq = 1;
        m->text = QStringLiteral("message of chat %1, a line of ordinary length").arg(i);
        m->createdAt = Timestamp(base.addSecs(i * 60));
        chat.lastSeq = 1;
        chat.lastMessage = m;
        chat.unreadCount = i % 11 == 0 ? i % 40 : 0;
        chats.append(chat);
    }
    db->saveChats(chats);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A new last message for a chat far down the list.
void arrive(BenchStore &store, qint64 chatId, int n)
{
    const ChatPtr chat = store.chat(chatId);
    auto m = std::make_shared<ChatMessage>(*chat->lastMessage);
    m->seq = chat->lastSeq + 1;
    m->clientMsgId = QStringLiteral("live-%1").arg(n);
    m->text = QStringLiteral("live message %1").arg(n);
    m->createdAt = Timestamp(QDateTime::currentDateTime().addSecs(n));
    auto changed = std::make_shared<Chat>(*chat);
    changed->lastSeq = *m->seq;
    changed->lastMessage = m;
    changed->unreadCount += 1;
    store.replaceChat(changed);
    store.notify();
}

qint64 farDown(BenchStore &store, int n)
{
    const QList<ChatPtr> &list = store.chats();
    return list.at(list.size() - 1 - (n % 500))->id;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    qputenv("QUILLMAR_API_BASE", "http://127.0.0.1:9"); // nothing answers: every request fails at once
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApiClient api(true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    MediaCache media;

    std::printf("building %d chats...\n", kChats);
    buildAccount();
    BenchStore store(api, media);
    QObject owner;
    auto started = store.start(kUser, &owner);
    runUntil([&] { return store.chats().size() == kChats; });

    // The store sorts its chats again on the first read after a change; that share is timed apart
    // (this slot runs first on each change) so that what the lists themselves cost shows too.
    std::vector<double> sorts;
    QObject::connect(&store, &ChatStore::changed, &owner, [&] {
        QElapsedTimer clock;
        clock.start();
        store.chats();
        sorts.push_back(clock.nsecsElapsed() / 1e6);
    });

    // ---- build ----
    std::vector<double> ours, plain;
    for (int run = 0; run < kBuildRuns; ++run) {
        store.chats(); // the store's sort is shared by both
        QElapsedTimer clock;
        clock.start();
        {
            home::ChatListView view(store, nullptr, nullptr, {});
            view.resize(kSize);
            view.show();
            view.listView()->viewport()->repaint();
            ours.push_back(clock.nsecsElapsed() / 1e6);
        }
        clock.restart();
        {
            QStringList titles;
            titles.reserve(kChats);
            for (const ChatPtr &chat : store.chats())
                titles.append(chat->displayName());
            QStringListModel model(titles);
            QListView view;
            view.setUniformItemSizes(true);
            view.setModel(&model);
            view.resize(kSize);
            view.show();
            view.viewport()->repaint();
            plain.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const double buildOurs = median(ours), buildPlain = median(plain);

    // ---- apply one incoming message ----
    ours.clear();
    plain.clear();
    {
        home::ChatListView view(store, nullptr, nullptr, {});
        view.resize(kSize);
        view.show();
        QCoreApplication::processEvents();
        for (int n = 0; n < kApplyRuns; ++n) {
            const qint64 id = farDown(store, n);
            QElapsedTimer clock;
            clock.start();
            arrive(store, id, n);
            view.listView()->viewport()->repaint();
            ours.push_back(clock.nsecsElapsed() / 1e6);
            if (view.rowKeys().first() != QString::number(id))
                std::printf("our list did not move chat %lld to the top\n", qlonglong(id));
        }
        // The two halves of the list's own work, with the store already sorted.
        std::vector<double> rebuilds, repaints;
        for (int n = 0; n < 50; ++n) {
            QElapsedTimer clock;
            clock.start();
            view.rebuild();
            rebuilds.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            view.listView()->viewport()->repaint();
            repaints.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("ChatListView alone: rebuild from the store %.3f ms, repaint of the screen %.3f ms\n",
                    median(rebuilds), median(repaints));
    }
    {
        QStringList titles;
        for (const ChatPtr &chat : store.chats())
            titles.append(chat->displayName());
        QStringListModel model(titles);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(kSize);
        view.show();
        QCoreApplication::processEvents();
        QMetaObject::Connection follow = QObject::connect(&store, &ChatStore::changed, &view, [&] {
            const ChatPtr top = store.chats().first();
            const QString title = top->displayName();
            const int row = int(model.stringList().indexOf(title));
            if (row > 0) {
                model.removeRows(row, 1);
                model.insertRows(0, 1);
                model.setData(model.index(0), title);
            }
        });
        for (int n = 0; n < kApplyRuns; ++n) {
            const qint64 id = farDown(store, n);
            QElapsedTimer clock;
            clock.start();
            arrive(store, id, kApplyRuns + n);
            view.viewport()->repaint();
            plain.push_back(clock.nsecsElapsed() / 1e6);
        }
        QObject::disconnect(follow);
    }
    const double applyOurs = median(ours), applyPlain = median(plain);
    // sorts: one per arrival, ours first, then the plain list's.
    const double sortOurs = median(std::vector<double>(sorts.begin(), sorts.begin() + kApplyRuns));
    const double sortPlain = median(std::vector<double>(sorts.begin() + kApplyRuns, sorts.end()));

    std::printf("build %d chats: ChatListView %.2f ms, plain QListView %.2f ms, ratio %.2fx (target 3x)\n", kChats,
                buildOurs, buildPlain, buildOurs / buildPlain);
    std::printf("apply one message: ChatListView %.3f ms, plain QListView %.3f ms, ratio %.2fx (target 3x)\n",
                applyOurs, applyPlain, applyOurs / applyPlain);
    std::printf("  of which the store's own re-sort: %.3f ms and %.3f ms; the lists alone: %.3f ms and %.3f ms, "
                "ratio %.2fx\n",
                sortOurs, sortPlain, applyOurs - sortOurs, applyPlain - sortPlain,
                (applyOurs - sortOurs) / (applyPlain - sortPlain));
    store.dispose();
    return 0;
}
