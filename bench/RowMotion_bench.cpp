// What the rows' arrival and leaving cost the message list, each beside the same work without
// them, in one run:
// - scrolling 2,000 text messages from the bottom to the top, every row standing in its
//   arrival (held at 90 % of its entrance: grown to full height, still scaled and risen), beside
//   the same rows standing still, same steps (target: within 1.2x);
// - ten rows on screen leaving at once as on the chat screen: the list under its dust layer, the
//   rows taken as they looked and turned to dust, their room closing over 460 ms; the time per
//   frame of the window while the dust flies (until its layer has let the last cloud go) beside
//   plain repaints of the same window and rows before they left (target: within 2x).
// Run it by hand from the build folder.
#include "BenchScroll.h"

#include "screens/chat/list/Dust.h"
#include "screens/chat/list/DustField.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>

using namespace quillmar;
using namespace quillmar::bench;
using namespace std::chrono_literals;

namespace {

QList<MessagePtr> meetingTexts(int count)
{
    QList<MessagePtr> texts;
    for (qint64 seq = 1; seq <= count; ++seq) {
        ChatMessage m = listMessage(seq, 3);
        m.text = QStringLiteral("message %1 about the meeting at noon, see you soon").arg(seq);
        texts.append(std::make_shared<const ChatMessage>(m));
    }
    return texts;
}

void prepare(chat::MessageListView &list)
{
    list.setChat(listChat(QStringLiteral("private")), {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
}

Stats arrivalScroll(bool arriving)
{
    chat::MessageListView list;
    prepare(list);
    const QList<MessagePtr> texts = meetingTexts(2000);
    showList(list, texts);
    if (arriving)
        for (const MessagePtr &m : texts)
            list.transitions().animate(QStringLiteral("m:") + chat::messageKey(*m), chat::RowTransitions::Channel::enter, 0.9,
                                       0.9, std::chrono::hours(1), QEasingCurve::Linear);
    return statsOf(scrollToTop(list, texts, 4000));
}

struct LeaveFrames {
    Stats leaving, plain;
    int frames = 0;
};

LeaveFrames tenLeaving()
{
    // As the chat screen places them: the dust layer over the list, fed by the list's controller.
    QWidget window;
    window.resize(480, 760);
    auto *list = new chat::MessageListView(&window);
    list->setGeometry(window.rect());
    chat::DustController dust;
    auto *field = new chat::DustField(dust, &window);
    field->setGeometry(window.rect());
    field->raise();
    list->setDust(&dust);
    prepare(*list);
    const QList<MessagePtr> texts = meetingTexts(40);
    window.show();
    list->setSlid(true);
    list->setMessages(texts);
    QCoreApplication::processEvents();
    // The plain side: the same window and rows repainted as they stand.
    std::vector<double> plain;
    QElapsedTimer clock;
    for (int i = 0; i < 60; ++i) {
        clock.start();
        QCoreApplication::processEvents();
        window.repaint();
        plain.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // Ten rows wholly on screen, from the second newest up, go at once.
    QSet<QString> going;
    for (int row = list->rows().rowCount() - 2; row >= 0 && going.size() < 10; --row)
        if (const MessagePtr &m = list->rows().row(row).message;
            m && list->viewport()->rect().contains(list->visualRect(row)))
            going.insert(chat::messageKey(*m));
    QList<MessagePtr> kept;
    for (const MessagePtr &m : texts)
        if (!going.contains(chat::messageKey(*m)))
            kept.append(m);
    std::vector<double> leaving;
    list->setMessages(kept);
    if (dust.clouds().size() != 10)
        std::printf("expected ten clouds, got %d\n", int(dust.clouds().size()));
    QElapsedTimer span;
    span.start();
    while (!dust.isEmpty() && span.elapsed() < 2000) {
        clock.start();
        QCoreApplication::processEvents();
        window.repaint();
        leaving.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {statsOf(leaving), statsOf(plain), int(leaving.size())};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::CurrentTheme::instance();
    const Stats still = arrivalScroll(false);
    const Stats arriving = arrivalScroll(true);
    std::printf("scroll 2,000 rows: arriving median %.3f ms p95 %.3f ms; standing median %.3f ms p95 %.3f ms; "
                "ratio %.2f (median) %.2f (p95), target 1.2\n",
                arriving.median, arriving.p95, still.median, still.p95, arriving.median / still.median,
                arriving.p95 / still.p95);
    const LeaveFrames leave = tenLeaving();
    std::printf("ten rows leaving as dust, %d frames: median %.3f ms p95 %.3f ms; plain repaint median %.3f ms p95 %.3f ms; "
                "ratio %.2f (median), target 2\n",
                leave.frames, leave.leaving.median, leave.leaving.p95, leave.plain.median, leave.plain.p95,
                leave.leaving.median / leave.plain.median);
    return 0;
}
