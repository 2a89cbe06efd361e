// The catch-up after a dropped link with 10,000 chats stored, of which 10 changed on the service:
// from the list request reaching the service to the last of the 10 changes told (the store parses
// the answer, compares every chat with its record and writes and tells only the changed ones),
// beside a bare loop doing the same work: the same answer fetched over the same loopback,
// parsed with QJsonDocument, every chat compared with the stored JSON held in memory, and the
// differing rows written with sqlite3 in one transaction. Target: within 2x of the bare loop.
// Also printed: the resident memory before and after, and the time to the end of the whole
// catch-up (the per-chat history check included), and the time of the read of the pending
// messages the catch-up ends with, over the 200,000 stored messages.
//
//   quillmar_CatchUp_bench [runs, default 5]
#include "BenchSignedIn.h"
#include "BenchStore.h"

#include "data/LocalDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr int kChanged = 10;

// The list as the service answers it in run `run`: every thousandth chat retitled.
QJsonArray listOf(const QJsonArray &chats, int run)
{
    QJsonArray list = chats;
    for (int i = 1; i <= kChanged; ++i) {
        const int index = i * (kChats / kChanged) - 1;
        QJsonObject chat = list[index].toObject();
        chat.insert("title", QStringLiteral("Renamed %1 in run %2").arg(i).arg(run));
        list[index] = chat;
    }
    return list;
}

// The bare side: fetch, parse, compare with what is stored, write the differing rows.
double bareCatchUp(const QString &url, QHash<qint64, QJsonObject> &stored, sqlite3 *db)
{
    QNetworkAccessManager network;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    runUntil([&] { return reply->isFinished(); });
    const QJsonArray list = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    QList<QJsonObject> changed;
    for (const QJsonValue &value : list) {
        const QJsonObject chat = value.toObject();
        const qint64 id = chat.value("id").toInteger();
        auto at = stored.find(id);
        if (at == stored.end() || *at != chat) {
            changed.append(chat);
            stored.insert(id, chat);
        }
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO bare_chats (id, data) VALUES (?1, ?2)", -1, &insert, nullptr);
    for (const QJsonObject &chat : changed) {
        const QByteArray text = QJsonDocument(chat).toJson(QJsonDocument::Compact);
        sqlite3_bind_int64(insert, 1, chat.value("id").toInteger());
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (changed.size() != kChanged)
        std::printf("the bare loop found %d changed chats\n", int(changed.size()));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QJsonArray chats = builtAccount(kUser);
    StartedStore started(kUser, chats);
    ChatStore &store = started.store;
    const double settled = residentMb();

    // The bare side's table beside the store's, in the same database file.
    sqlite3 *db = nullptr;
    sqlite3_open(LocalDb::pathFor(kUser).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS bare_chats (id INTEGER PRIMARY KEY, data TEXT)",
                 nullptr, nullptr, nullptr);
    QHash<qint64, QJsonObject> stored;
    for (const QJsonValue &value : chats)
        stored.insert(value.toObject().value("id").toInteger(), value.toObject());

    std::vector<double> ours, whole, bare;
    for (int run = 1; run <= runs; ++run) {
        const QByteArray body = QJsonDocument(listOf(chats, run)).toJson(QJsonDocument::Compact);
        QElapsedTimer clock;
        bool asked = false;
        started.service.on("GET", "/v1/chats", [&](const test::FakeRequest &) {
            clock.start();
            asked = true;
            return test::FakeReply::raw(200, body, "application/json");
        });
        int told = 0;
        double toldMs = -1;
        const QMetaObject::Connection counting =
            QObject::connect(&store, &ChatStore::chatChanged, &store, [&](qint64) {
                if (++told == kChanged)
                    toldMs = clock.nsecsElapsed() / 1e6;
            });
        started.service.webSockets().last()->close();
        runUntil([&] { return asked && toldMs >= 0 && !store.syncing(); });
        whole.push_back(clock.nsecsElapsed() / 1e6);
        QObject::disconnect(counting);
        ours.push_back(toldMs);
        if (told != kChanged)
            std::printf("run %d: %d chats told as changed\n", run, told);
        runUntil([&] { return store.connectionStatus() == ConnectionStatus::online; });
        idleFor(300);

        started.service.on("GET", "/bare-list", test::FakeReply::raw(200, body, "application/json"));
        bare.push_back(bareCatchUp(started.service.baseUrl() + "/bare-list", stored, db));
    }
    sqlite3_close(db);
    idleFor(1000);
    std::vector<double> pendingReads;
    {
        const std::unique_ptr<LocalDb> second = LocalDb::openFile(LocalDb::pathFor(kUser));
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QList<ChatMessage> pending = second->pendingMessages();
            pendingReads.push_back(clock.nsecsElapsed() / 1e6);
            if (!pending.isEmpty())
                std::printf("%d pending messages stored\n", int(pending.size()));
        }
    }
    const double ourMs = median(ours), bareMs = median(bare);
    std::printf("catch-up of %d chats with %d changed, to the last change told: median %.1f ms of %d runs\n", kChats,
                kChanged, ourMs, runs);
    std::printf("  to the end of the whole catch-up: median %.1f ms\n", median(whole));
    std::printf("  bare fetch + parse + compare + write of the %d rows: median %.1f ms\n", kChanged, bareMs);
    std::printf("  ratio %.2fx (target 2x)\n", ourMs / bareMs);
    std::printf("  the pending messages' read over %d stored messages: median %.3f ms of 9\n",
                kChats * kMessagesPerChat, median(pendingReads));
    std::printf("  resident memory: %.1f MB once started, %.1f MB after %d catch-ups\n", settled, residentMb(), runs);
    return 0;
}
