// The message list against bare baselines, in one run:
// - a chat of 100,000 messages to its first painted page: the newest page read through LocalDb,
//   laid out and painted by the message list into a QImage, beside the same page read by bare
//   sqlite3, decoded and laid out by plain QTextLayout in the message text's font into a QImage,
//   as many rows as fill the page (target: within 3x); BENCH_PARTS prints each side's parts;
// - scrolling 2,000 mixed messages upward with older pages merged as it nears the top, frame
//   times (median, 95th percentile) beside a plain QListView with a text delegate over the same
//   texts, scrolled by the same steps (target: within 2x).
// Run it by hand from the build folder.
#include "BenchScroll.h"

#include "data/LocalDb.h"
#include "screens/chat/list/MessageList.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

QString textOf(qint64 seq)
{
    static const QString words[] = {"hello", "there", "how", "is", "the", "weather", "today", "meeting",
                                    "at", "noon", "sounds", "good", "see", "you", "soon", "thanks"};
    QString text;
    const int count = 2 + int((seq * 7919) % 40);
    for (int i = 0; i < count; ++i)
        text += words[(seq + i * 3) % 16] + QLatin1Char(' ');
    return text.trimmed();
}

ChatMessage messageOf(qint64 seq)
{
    ChatMessage m = listMessage(seq, 3);
    m.text = textOf(seq);
    return m;
}

double firstPageOurs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    auto db = LocalDb::openFile(path);
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    QList<MessagePtr> page;
    for (const ChatMessage &m : db->latestMessages(1, 60))
        page.append(std::make_shared<const ChatMessage>(m));
    const double read = double(clock.nsecsElapsed()) / 1e6;
    chat::MessageListView view;
    view.setChat(listChat(QStringLiteral("group")),
                 {.myId = 42, .ticks = {}, .name = [](const ChatMessage &) { return QStringLiteral("Ann"); }, .repliedTo = {}});
    view.resize(480, 760);
    const double made = double(clock.nsecsElapsed()) / 1e6;
    view.setMessages(page);
    const double rows = double(clock.nsecsElapsed()) / 1e6;
    const quint64 laidBeforePaint = view.layoutCount();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image);
    if (qEnvironmentVariableIsSet("BENCH_PAINTS"))
        for (int i = 0; i < 500; ++i)
            view.render(&image);
    const double total = double(clock.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_PARTS"))
        std::printf("  open %.2f, read %.2f, view %.2f, rows %.2f, paint %.2f ms (%llu laid out, %llu before the paint, %zu on screen)\n",
                    opened, read - opened, made - read, rows - made, total - rows,
                    static_cast<unsigned long long>(view.layoutCount()), static_cast<unsigned long long>(laidBeforePaint), view.visibleRows().size());
    return total;
}

double firstPageBare(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT text, sender_id, created_at FROM messages WHERE chat_id = 1 ORDER BY seq DESC LIMIT 60",
                       -1, &stmt, nullptr);
    QStringList texts;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        texts.prepend(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QImage image(480, 760, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    double y = 760;
    // The message text's own font, so both sides shape the same glyphs (BENCH_DEFAULT_FONT: the
    // default font at 15 px, as this baseline had before).
    QFont font = theme::ChatType::message(Qt::black).font();
    if (qEnvironmentVariableIsSet("BENCH_DEFAULT_FONT")) {
        font = QFont();
        font.setPixelSize(15);
    }
    int drawn = 0;
    for (int i = int(texts.size()) - 1; i >= 0 && y > 0; --i, ++drawn) {
        QTextLayout layout(texts[i], font);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(360);
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        y -= h + 20;
        layout.draw(&painter, QPointF(20, y));
    }
    const double took = double(clock.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_PARTS"))
        std::printf("  bare %.2f ms (%d rows laid out and drawn)\n", took, drawn);
    return took;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // 1. A chat of 100,000 messages, first page.
    QTemporaryDir folder;
    const QString path = folder.filePath("bench.db");
    {
        auto db = LocalDb::openFile(path);
        QList<ChatMessage> batch;
        for (qint64 seq = 1; seq <= 100'000; ++seq) {
            batch.append(messageOf(seq));
            if (batch.size() == 5000) {
                db->saveMessages(batch);
                batch.clear();
            }
        }
    }
    if (qEnvironmentVariableIsSet("BENCH_PROFILE")) {
        // Only the message list's first page, again and again, for a profiler.
        for (int run = 0; run < (qEnvironmentVariableIsSet("BENCH_PAINTS") ? 2 : 300); ++run)
            firstPageOurs(path);
        return 0;
    }
    std::vector<double> ours, bare;
    for (int run = 0; run < 15; ++run) {
        ours.push_back(firstPageOurs(path));
        bare.push_back(firstPageBare(path));
    }
    const Stats o = statsOf(ours), b = statsOf(bare);
    std::printf("first page of 100,000: message list %.2f ms, bare sqlite3 + QTextLayout %.2f ms, ratio %.2fx (target 3x)\n",
                o.median, b.median, o.median / b.median);

    // 2. Scrolling 2,000 mixed messages upward, pages of 50 merged near the top.
    QList<MessagePtr> all;
    QStringList texts;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        all.append(std::make_shared<const ChatMessage>(messageOf(seq)));
        texts << all.back()->text;
    }
    chat::MessageListView view;
    view.setChat(listChat(QStringLiteral("group")), {.myId = 42, .ticks = {}, .name = [](const ChatMessage &) { return QStringLiteral("Ann"); },
                        .repliedTo = {}});
    view.resize(480, 760);
    view.show();
    view.setSlid(true);
    int loaded = 50;
    view.setMessages(all.mid(all.size() - loaded));
    QObject::connect(&view, &chat::MessageListView::wantsOlder, [&] {
        loaded = std::min<int>(int(all.size()), loaded + 50);
        view.setMessages(all.mid(all.size() - loaded));
    });
    QCoreApplication::processEvents();
    constexpr int kStep = 40, kFrames = 1500;
    std::vector<double> frames;
    QElapsedTimer clock;
    for (int i = 0; i < kFrames && !(view.atTop() && loaded == int(all.size())); ++i) {
        clock.start();
        view.scrollByPixels(-kStep);
        view.viewport()->repaint();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const Stats ourScroll = statsOf(frames);

    QStringListModel model(texts);
    QListView plain;
    plain.setModel(&model);
    plain.setWordWrap(true);
    plain.setUniformItemSizes(false);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(480, 760);
    plain.show();
    plain.scrollToBottom();
    QCoreApplication::processEvents();
    std::vector<double> plainFrames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        clock.start();
        QScrollBar *bar = plain.verticalScrollBar();
        bar->setValue(bar->value() - kStep);
        plain.viewport()->repaint();
        plainFrames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const Stats plainScroll = statsOf(plainFrames);
    std::printf("scroll 2,000 with paging, %zu frames: message list median %.3f ms p95 %.3f ms; plain QListView "
                "median %.3f ms p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x); %d messages loaded\n",
                frames.size(), ourScroll.median, ourScroll.p95, plainScroll.median, plainScroll.p95,
                ourScroll.median / plainScroll.median, ourScroll.p95 / plainScroll.p95, loaded);
    return 0;
}
