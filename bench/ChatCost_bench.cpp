// What one chat costs in memory, piece by piece, as the heap in use (mallinfo2) grows:
//   record   the store's chats: 10,000 records read from the service (the service's answer,
//            kept by the fake service, is measured first and left out)
//   row      the chat list over them, shown: its model's row keys and what it keeps per chat
//   tile     one painted row's kept texts, from a page of rows painted
//   avatar   one row's decoded avatar, from a page of rows with photos
// and, after scrolling page by page through 2,000 chats with a photo each, what the list and the
// photo loader still hold: only the rows near the screen keep their texts and pictures, so this
// stays near one screen's worth however long the list is.
//
//   quillmar_ChatCost_bench
#include "BenchStore.h"

#include "media/PhotoLoader.h"
#include "screens/home/ChatListView.h"
#include "widgets/Avatar.h"
#include "screens/home/TileCaches.h"
#include "ui/ListView.h"

#include "support/Pictures.h"

#include <QApplication>
#include <QScrollBar>

#include <malloc.h>

#include <cstdio>

using namespace quillmar;
using namespace quillmar::bench;
using namespace quillmar::home;
using quillmar::test::FakeReply;

namespace {

constexpr qint64 kUser = 7;
constexpr int kPhotoChats = 2000;

double heapKiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// Chats with a photo each, from /v1/media/a<id>.
QJsonArray photoChats(int count)
{
    QJsonArray chats;
    for (qint64 id = 1; id <= count; ++id) {
        QJsonObject chat = chatJson(id);
        chat.insert("photo_url", QStringLiteral("/v1/media/a%1").arg(id));
        if (chat.contains("peer")) {
            QJsonObject peer = chat.value("peer").toObject();
            peer.insert("photo_url", QStringLiteral("/v1/media/a%1").arg(id));
            chat.insert("peer", peer);
        }
        chats.append(chat);
    }
    return chats;
}

struct ShownList {
    explicit ShownList(ChatStore &store) : view(store, nullptr, nullptr, {})
    {
        view.resize(420, 760);
        view.show();
        idleFor(200);
    }
    ui::ListView &list() { return *view.listView(); }
    QList<qint64> rowsShown()
    {
        QList<qint64> shown;
        const QRect area = list().viewport()->rect();
        for (const ChatPtr &chat : view.mainChats())
            if (list().visualRect(view.rowOfChat(chat->id)).intersects(area))
                shown.append(chat->id);
        return shown;
    }
    ChatListView view;
};

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);

    // ---- record and row, over the benchmark account's 10,000 chats ----
    double recordKiB = 0, rowKiB = 0, tileKiB = 0;
    {
        const QJsonArray chats = accountChats();
        const double answer = double(QJsonDocument(chats).toJson(QJsonDocument::Compact).size()) / 1024.0;
        const double before = heapKiB();
        StartedStore started(kUser, chats);
        recordKiB = (heapKiB() - before - answer) / kChats;

        const double listed = heapKiB();
        ShownList shown(started.store);
        shown.view.grab();
        rowKiB = (heapKiB() - listed) / kChats;

        // A second page painted: what its rows keep beside what the first page's did.
        const double painted = heapKiB();
        const int tilesBefore = shown.view.tiles().count();
        shown.list().verticalScrollBar()->setValue(shown.list().verticalScrollBar()->pageStep() + 72);
        shown.view.grab();
        const int tiles = shown.view.tiles().count() - tilesBefore;
        tileKiB = tiles > 0 ? (heapKiB() - painted) / tiles : 0;
    }

    // ---- avatars, and a long scroll, over 2,000 chats with a photo each ----
    const QJsonArray chats = photoChats(kPhotoChats);
    StartedStore started(kUser + 1, chats);
    for (int id = 1; id <= kPhotoChats; ++id)
        started.service.on("GET", QStringLiteral("/v1/media/a%1").arg(id),
                           FakeReply::raw(200, test::solid(QColor::fromHsv(id % 360, 200, 220), 160, 160), "image/png"));
    QTemporaryDir photoDir;
    PhotoLoader photos(started.api, photoDir.path());
    ShownList shown(started.store);
    showListPhotos(shown.view, photos);
    const int side = int(std::ceil(52 * shown.view.devicePixelRatioF()));
    const auto showsPhotos = [&] {
        shown.view.grab();
        const QList<qint64> rows = shown.rowsShown();
        return std::all_of(rows.begin(), rows.end(), [&](qint64 id) {
            const ChatPtr chat = started.store.chat(id);
            const auto address = widgets::Avatar::photoAddressFor(chat->avatarUrl(), 26);
            return address && !photos.photo(*address, QSize(side, side)).isNull();
        });
    };
    const double bare = heapKiB();
    runUntil(showsPhotos);
    const int firstPage = int(shown.rowsShown().size());
    const double avatarKiB = (heapKiB() - bare) / firstPage;

    QScrollBar *bar = shown.list().verticalScrollBar();
    for (int at = 0;; at = std::min(bar->maximum(), at + bar->pageStep())) {
        bar->setValue(at);
        runUntil(showsPhotos);
        if (at == bar->maximum())
            break;
    }
    idleFor(300);
    const double scrolledKiB = heapKiB() - bare;

    std::printf("one chat: record %.2f KiB, list row %.3f KiB, painted tile's texts %.2f KiB, avatar (%dx%d) %.2f KiB\n",
                recordKiB, rowKiB, tileKiB, side, side, avatarKiB);
    std::printf("after scrolling through %d chats with photos: %.0f KiB held beyond the list (rows kept: %d of at most %d; "
                "one screen's rows with their avatars: %.0f KiB)\n",
                kPhotoChats, scrolledKiB, shown.view.tiles().count(), shown.view.tiles().capacity(),
                firstPage * (avatarKiB + tileKiB));
    return 0;
}
