// Bots' inline keyboards in the message list: scrolling 2,000 bot messages that each carry an
// inline keyboard (a line of three buttons, one of a link, and a line of one long label) beside
// the same 2,000 messages as plain text rows, by the same steps in the same run; frame times
// (median, 95th percentile) and their ratio (target: within 2x). Run it by hand from the build
// folder (BENCH_SHORT=1: labels that fit their tiles; BENCH_PARTS=1: frames that lay out rows apart).
#include "BenchScroll.h"

#include "screens/chat/list/MessageList.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

InlineButton button(const QString &text, bool link = false)
{
    InlineButton b;
    b.text = text;
    if (link)
        b.url = QStringLiteral("https://example.com/") + text;
    else
        b.callbackData = text;
    return b;
}

MessagePtr messageOf(qint64 seq, bool keyboard)
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = 1;
    m->seq = seq;
    m->senderId = 7;
    m->clientMsgId = QStringLiteral("c%1").arg(seq);
    m->text = QStringLiteral("Question %1: which of these do you pick today?").arg(seq);
    m->createdAt = Timestamp::fromMsecs(1'700'000'000'000 + seq * 45'000);
    if (keyboard)
        m->keyboard = InlineKeyboard{{button(QStringLiteral("Yes %1").arg(seq)), button(QStringLiteral("No")),
                                      button(QStringLiteral("Site"), true)},
                                     {button(qEnvironmentVariableIsSet("BENCH_SHORT") ? QStringLiteral("Short %1").arg(seq) : QStringLiteral("A rather long label that will not fit in its tile %1").arg(seq))}};
    return m;
}

std::vector<double> scroll(bool keyboards, std::size_t frames)
{
    QList<MessagePtr> all;
    for (qint64 seq = 1; seq <= 2000; ++seq)
        all.append(messageOf(seq, keyboards));
    chat::MessageListView view;
    view.setChat(listChat(QStringLiteral("private")), {.myId = 42});
    view.setBotKeyboard(QColor(0, 0, 0, 70), [](MessagePtr, InlineButton) -> QCoro::Task<> { co_return; });
    showList(view, all);
    std::vector<double> times;
    QElapsedTimer clock;
    double laidTime = 0, quietTime = 0;
    int laidFrames = 0, quietFrames = 0;
    for (std::size_t i = 0; i < frames && !view.atTop(); ++i) {
        const quint64 before = view.layoutCount();
        clock.start();
        view.scrollByPixels(-40);
        view.viewport()->repaint();
        const double t = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(t);
        if (view.layoutCount() > before) {
            laidTime += t;
            ++laidFrames;
        } else {
            quietTime += t;
            ++quietFrames;
        }
    }
    if (qEnvironmentVariableIsSet("BENCH_PARTS"))
        std::printf("  %d frames laying out rows, %.3f ms each; %d frames without, %.3f ms each\n", laidFrames,
                    laidTime / std::max(1, laidFrames), quietFrames, quietTime / std::max(1, quietFrames));
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<double> withKeyboards = scroll(true, 1500);
    const std::vector<double> plain = scroll(false, withKeyboards.size());
    const Stats k = statsOf(withKeyboards), p = statsOf(plain);
    std::printf("scroll 2,000 bot messages, %zu frames: with inline keyboards median %.3f ms p95 %.3f ms; plain text "
                "rows median %.3f ms p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x)\n",
                withKeyboards.size(), k.median, k.p95, p.median, p.p95, k.median / p.median, k.p95 / p.p95);
    return 0;
}
