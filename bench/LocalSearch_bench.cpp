// The search over 100,000 kept messages beside bare sqlite3 running a like query on the same
// file: the same table, order and page size, so the difference is the word matching and the row
// reading. The query's words are rare, so both sides read the whole table.
//
//   quillmar_LocalSearch_bench
#include "data/LocalDb.h"
#include "data/LocalSearch.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace quillmar;

namespace {

constexpr int kMessages = 100000;
constexpr int kPage = 30;

struct Kept {
    QTemporaryDir folder;
    QString path;
    Kept()
    {
        path = QDir(folder.path()).filePath("quillmar_7.db");
        auto db = LocalDb::openFile(path);
        static const QStringList words{"morning", "tomorrow", "café", "walk", "photos", "train", "meeting", "dinner"};
        QList<ChatMessage> batch;
        for (int i = 0; i < kMessages; ++i) {
            QString text = words[i % words.size()] + QLatin1Char(' ') + words[(i / 3) % words.size()]
                           + QStringLiteral(" and some more words for message %1").arg(i);
            if (i % 20000 == 7)
                text += QStringLiteral(" Zanzibar");
            batch.append(ChatMessage::fromServiceJson(QJsonObject{
                {"chat_id", 1 + i % 40},
                {"client_msg_id", QStringLiteral("b-%1").arg(i)},
                {"sender_id", 100 + i % 7},
                {"seq", i + 1},
                {"kind", "text"},
                {"text", text},
                {"created_at", QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC).toString(Qt::ISODate)}}));
            if (batch.size() == 1000) {
                db->saveMessages(batch);
                batch.clear();
            }
        }
    }
};

Kept &kept()
{
    static Kept file;
    return file;
}

void LocalSearchFirstPage(benchmark::State &state)
{
    const QString path = kept().path;
    for (auto _ : state) {
        const LocalHits hits = LocalSearch::run(path, QStringLiteral("zanzi"), std::nullopt, kPage);
        benchmark::DoNotOptimize(hits.messages.size());
    }
}
BENCHMARK(LocalSearchFirstPage)->Unit(benchmark::kMillisecond);

void BareSqliteLike(benchmark::State &state)
{
    const QByteArray path = kept().path.toUtf8();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, "
                           "deleted, status, kind, media, local, extra FROM messages WHERE deleted = 0 AND seq IS NOT "
                           "NULL AND kind <> 'service' AND text LIKE ?1 ORDER BY created_at DESC, chat_id DESC, seq DESC "
                           "LIMIT ?2",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, "%zanzi%", -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kPage);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareSqliteLike)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
