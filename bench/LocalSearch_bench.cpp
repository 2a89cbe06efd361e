// The search over 100,000 kept messages, from the query to its first results painted in the
// search's "Messages" tab, beside bare sqlite3 running the same search on the same file (its own
// connection opened, the statement prepared and its rows read, as the app does per search) and
// the same rows' texts painted in a plain QListView of the same size, so both sides show what they
// found. Once
// through the word index, once by the scan that serves while a file is indexed, each beside its
// bare twin: an FTS5 MATCH joined back to `messages`, and a LIKE over every row. A rare word (5
// hits) and a common one (a full first page). Target: within 2x of bare sqlite3. Beside each, the
// local search alone (LocalSearch::run on the calling thread), which tells the search's own cost
// from the worker's hop, the rows and the paint. The debug test build runs unoptimised beside an
// optimised SQLite: a Release build gives the numbers that count.
//
//   quillmar_LocalSearch_bench [runs] [case]
//
// `case`, when given, runs only the cases whose name holds it ("FTS5 rare", "scan"), as for
// profiling one of them.
#include "BenchAccount.h"
#include "BenchServices.h"

#include "data/LocalDb.h"
#include "data/LocalSearch.h"
#include "screens/search/GlobalSearch.h"
#include "screens/search/SearchScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/ListView.h"
#include "ui/SearchLine.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QWebSocket>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr int kMessages = 100000;
constexpr int kChatsHere = 40;

QJsonObject chatOf(qint64 id)
{
    constexpr qint64 last = kMessages / kChatsHere;
    return QJsonObject{{"id", id},
                       {"type", "group"},
                       {"title", QStringLiteral("Group %1").arg(id)},
                       {"last_seq", last},
                       {"my_last_read_seq", last},
                       {"unread_count", 0},
                       {"last_message", messageJson(id, last, baseTime())}};
}

void buildMessages()
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(LocalDb::pathFor(kUser) + suffix);
    auto db = LocalDb::open(kUser);
    static const QStringList words{"morning", "tomorrow", "café", "walk", "photos", "train", "meeting", "dinner"};
    QList<ChatMessage> batch;
    for (int i = 0; i < kMessages; ++i) {
        QString text = words[i % words.size()] + QLatin1Char(' ') + words[(i / 3) % words.size()]
                       + QStringLiteral(" and some more words for message %1").arg(i);
        if (i % 20000 == 7)
            text += QStringLiteral(" Zanzibar");
        batch.append(ChatMessage::fromServiceJson(QJsonObject{
            {"chat_id", 1 + i % kChatsHere},
            {"client_msg_id", QStringLiteral("b-%1").arg(i)},
            {"sender_id", 100 + i % 7},
            {"seq", i / kChatsHere + 1},
            {"kind", "text"},
            {"text", text},
            {"created_at", QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC).toString(Qt::ISODate)}}));
        if (batch.size() == 5000) {
            db->saveMessages(batch);
            batch.clear();
        }
    }
    db->saveMessages(batch);
}

void execOn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The bare side: the same columns, order and page, on a connection of its own; the texts of the
// rows found.
QStringList bareSearch(const QByteArray &path, bool index, const QByteArray &word)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const char *sql = index ? "SELECT chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, "
                              "deleted, status, kind, media, local, extra FROM messages WHERE deleted = 0 AND seq IS "
                              "NOT NULL AND kind <> 'service' AND rowid IN (SELECT rowid FROM message_words WHERE "
                              "message_words MATCH ?1) ORDER BY created_at DESC, chat_id DESC, seq DESC LIMIT ?2"
                            : "SELECT chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, "
                              "deleted, status, kind, media, local, extra FROM messages WHERE deleted = 0 AND seq IS "
                              "NOT NULL AND kind <> 'service' AND text LIKE ?1 ORDER BY created_at DESC, chat_id DESC, "
                              "seq DESC LIMIT ?2";
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray pattern = index ? "\"" + word + "\"*" : "%" + word + "%";
    sqlite3_bind_text(stmt, 1, pattern.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, GlobalSearch::kLocalHits);
    QStringList texts;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        texts.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4))));
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return texts;
}

// From setting the query to the list repainted with its first rows, in ms; `listed`: to the rows
// being listed, before the paint.
double toFirstPainted(SearchScreen &screen, const QString &query, int &shown, double *listed = nullptr)
{
    GlobalSearch &search = screen.search();
    screen.line().setText(QString());
    search.runNow();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    screen.line().setText(query);
    search.runNow();
    runUntil([&] { return search.current(GlobalSearch::Messages) && !search.rows(GlobalSearch::Messages).isEmpty(); });
    if (listed)
        *listed = double(clock.nsecsElapsed()) / 1e6;
    screen.list(GlobalSearch::Messages).viewport()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    shown = int(search.rows(GlobalSearch::Messages).size());
    runUntil([&] { return !search.running(GlobalSearch::Messages); }); // the service's answer, not timed
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("building %d messages in %d chats...\n", kMessages, kChatsHere);
    buildMessages();
    const QString path = LocalDb::pathFor(kUser);

    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    QJsonArray chats;
    for (qint64 id = 1; id <= kChatsHere; ++id)
        chats.append(chatOf(id));
    service.on("GET", "/v1/chats", test::FakeReply::json(chats));
    service.on("GET", "/v1/users", test::FakeReply::json(QJsonArray{}));
    service.on("GET", "/v1/me/folders", test::FakeReply::json(QJsonObject{{"folders", QJsonArray{}}}));
    service.on("GET", "/v1/messages/search", test::FakeReply::json(QJsonArray{}));
    QObject::connect(&service, &test::FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("auth"))
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
    });

    Services services(benchParts(home.path()));
    services.store().setPlaySound([](const QString &) {});
    QObject owner;
    auto started = services.store().start(kUser, &owner);
    runUntil([&] { return services.store().chats().size() == kChatsHere; });

    SearchScreen screen(services, QString(), GlobalSearch::Messages);
    screen.resize(480, 760);
    screen.show();
    QStringListModel plainRows;
    QListView plain;
    plain.setModel(&plainRows);
    plain.resize(480, 760);
    plain.show();
    idleFor(200);

    const QByteArray bytes = QFile::encodeName(path);
    struct Query {
        const char *name;
        QString text;
        QByteArray bare;
    };
    const Query queries[] = {{"rare word", QStringLiteral("zanzi"), "zanzi"}, {"common word", QStringLiteral("photo"), "photo"}};
    for (const bool index : {true, false}) {
        // The scan serves while a file is indexed: a waiting backlog (of nothing) stands for that.
        execOn(path, index ? "DELETE FROM message_words_backlog"
                           : "DELETE FROM message_words_backlog; INSERT INTO message_words_backlog VALUES (1, 0)");
        for (const Query &query : queries) {
            if (!(QLatin1String(index ? "FTS5 " : "scan ") + QLatin1String(query.name)).contains(only))
                continue;
            int shown = 0, bareRows = 0;
            toFirstPainted(screen, query.text, shown); // once to warm the file's pages
            std::vector<double> ours, bare, bareQuery, alone, listed;
            for (int i = 0; i < runs; ++i) {
                double rowsListed = 0;
                ours.push_back(toFirstPainted(screen, query.text, shown, &rowsListed));
                listed.push_back(rowsListed);
                plainRows.setStringList({});
                plain.doItemsLayout();
                plain.viewport()->repaint();
                QElapsedTimer clock;
                clock.start();
                const QStringList found = bareSearch(bytes, index, query.bare);
                bareQuery.push_back(double(clock.nsecsElapsed()) / 1e6);
                plainRows.setStringList(found);
                // A reset list lays its rows out on a timer of its own: done here, so that its
                // paint draws them now rather than later, inside the next measure of ours.
                plain.doItemsLayout();
                plain.viewport()->repaint();
                bare.push_back(double(clock.nsecsElapsed()) / 1e6);
                bareRows = int(found.size());
                clock.restart();
                const LocalHits hits = LocalSearch::run(path, query.text, std::nullopt, GlobalSearch::kLocalHits);
                alone.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (hits.byIndex != index)
                    std::printf("  (the search took the %s)\n", hits.byIndex ? "index" : "scan");
            }
            const double a = median(ours), b = median(bare);
            std::printf("%-5s %-12s first results painted %8.3f ms   bare sqlite3 and a plain list %8.3f ms   ratio %.2f "
                        "(target 2x)   %d rows, bare %d   (bare query alone %.3f ms; ours listed before the paint "
                        "%.3f ms, the local search alone %.3f ms)\n",
                        index ? "FTS5" : "scan", query.name, a, b, a / b, shown, bareRows, median(bareQuery),
                        median(listed), median(alone));
        }
    }
    services.store().dispose();
    runUntil([&] { return !services.store().myId(); });
    return 0;
}
