// Link cards in the message list, in one run: 2,000 messages, every other one a text with a link
// whose preview card (site, title, two-line description) the shared cache already holds, scrolled
// upward by the same steps as the same 2,000 messages with their links taken out (plain text
// rows). Frame times (median, 95th percentile) of both; target: the cards within 2x of the plain
// rows. The previews are asked once over the fake service before the clock starts, so the
// frames measure laying out and painting cards, not the network. Run it by hand from the build
// folder.
#include "BenchScroll.h"

#include "api/ApiClient.h"
#include "screens/chat/parts/LinkPreview.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/list/MessageList.h"
#include "ui/Paint.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr int kLinks = 300; // distinct links, under the cache's 400

QString linkOf(qint64 seq) { return QStringLiteral("https://site%1.example.org/articles/today").arg(seq % kLinks); }

MessagePtr messageOf(qint64 seq, bool withLinks)
{
    static const QString words[] = {"hello", "there", "how", "is", "the", "weather", "today", "meeting",
                                    "at", "noon", "sounds", "good", "see", "you", "soon", "thanks"};
    ChatMessage m = listMessage(seq, 3);
    const int count = 2 + int((seq * 7919) % 30);
    for (int i = 0; i < count; ++i)
        m.text += words[(seq + i * 3) % 16] + QLatin1Char(' ');
    m.text = m.text.trimmed();
    if (withLinks && seq % 2 == 0)
        m.text += QStringLiteral(" ") + linkOf(seq);
    return std::make_shared<const ChatMessage>(m);
}

double frame(chat::MessageListView &view)
{
    static const bool parts = qEnvironmentVariableIsSet("BENCH_PARTS");
    const quint64 texts = ui::textLayoutCount(), rows = view.layoutCount();
    QElapsedTimer clock;
    clock.start();
    view.scrollByPixels(-40);
    view.viewport()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (parts && ms > 5)
        std::printf("  %.2f ms: %llu rows and %llu texts laid out\n", ms,
                    static_cast<unsigned long long>(view.layoutCount() - rows),
                    static_cast<unsigned long long>(ui::textLayoutCount() - texts));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    service.on("GET", "/v1/link-preview", [](const test::FakeRequest &request) {
        return test::FakeReply::json(QJsonObject{
            {"url", QUrl::fromPercentEncoding(request.path.section('=', 1).toUtf8())},
            {"site", "Example site"},
            {"title", "An article about slow mornings and the weather today"},
            {"description", "Mornings go better with a plan: coffee first, then the weather, then the long list of "
                            "things that can wait until noon."}});
    });
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    LinkPreviews previews;
    for (int i = 0; i < kLinks; ++i)
        test::run([](LinkPreviews &previews, ApiClient &api, QString link) -> QCoro::Task<> {
            co_await previews.get(api, link);
        }(previews, api, linkOf(i)));

    QList<MessagePtr> withCards, plainRows;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        withCards.append(messageOf(seq, true));
        plainRows.append(messageOf(seq, false));
    }
    const Chat chat = listChat(QStringLiteral("group"));
    const chat::MessageListView::Inputs inputs{
        .myId = 42, .ticks = {}, .name = [](const ChatMessage &) { return QStringLiteral("Ann"); }, .repliedTo = {}};

    // The two views take their frames in turn, so a busy machine slows both alike; a first pass
    // warms the caches they share (fonts, glyphs).
    constexpr int kFrames = 1500;
    const bool noCards = qEnvironmentVariableIsSet("BENCH_NO_CARDS"); // the links' texts alone
    std::vector<double> cardFrames, plainFrames;
    for (int pass = 0; pass < 2; ++pass) {
        chat::MessageListView cards, plain;
        if (!noCards)
            cards.setLinkCards({.previews = &previews, .api = &api, .photos = nullptr,
                                .serviceOrigin = QUrl(service.baseUrl())});
        cards.setChat(chat, inputs);
        plain.setChat(chat, inputs);
        showList(cards, withCards);
        showList(plain, plainRows);
        cardFrames.clear();
        plainFrames.clear();
        for (int i = 0; i < kFrames && !cards.atTop() && !plain.atTop(); ++i) {
            cardFrames.push_back(frame(cards));
            plainFrames.push_back(frame(plain));
        }
    }

    const Stats c = statsOf(cardFrames), p = statsOf(plainFrames);
    std::printf("scroll 2,000 messages, %zu frames: with link cards median %.3f ms p95 %.3f ms; plain text rows median "
                "%.3f ms p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x); %d previews asked\n",
                cardFrames.size(), c.median, c.p95, p.median, p.p95, c.median / p.median, c.p95 / p.p95,
                int(service.requests().size()));
    return 0;
}
