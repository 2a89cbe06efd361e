#pragma once
// What the message list's scrolling benchmarks share: the frame times' median and 95th
// percentile, the rows of chat 1 as they make them, and the scroll from the bottom to the top.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "screens/chat/list/MessageList.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace quillmar::bench {

struct Stats {
    double median = 0, p95 = 0;
};

inline Stats statsOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 95 / 100)]};
}

// Chat 1 of `type` ("private", "group").
inline Chat listChat(const QString &type)
{
    Chat chat;
    chat.id = 1;
    chat.type = type;
    return chat;
}

// Message `seq` of chat 1, 45 s after the one before it, with nothing in it yet; its sender
// changes every `run` messages, between us (42) and 7.
inline ChatMessage listMessage(qint64 seq, int run)
{
    ChatMessage m;
    m.chatId = 1;
    m.seq = seq;
    m.senderId = (seq / run) % 2 == 0 ? 42 : 7;
    m.clientMsgId = QStringLiteral("c%1").arg(seq);
    m.createdAt = Timestamp::fromMsecs(1'700'000'000'000 + seq * 45'000);
    return m;
}

// Shows the list, 480 x 760 and slid in, at the bottom of `messages`.
inline void showList(chat::MessageListView &view, const QList<MessagePtr> &messages)
{
    view.resize(480, 760);
    view.show();
    view.setSlid(true);
    view.setMessages(messages);
    QCoreApplication::processEvents();
}

// Shows the list with `messages` (showList), then scrolls it from the bottom to the top in steps
// of 40 px, one frame per step and at most `frames`; every frame first lets the event loop take
// what has arrived (decoded pictures, loaded files). The frames' times in milliseconds.
inline std::vector<double> scrollToTop(chat::MessageListView &view, const QList<MessagePtr> &messages, int frames)
{
    showList(view, messages);
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < frames && !view.atTop(); ++i) {
        clock.start();
        QCoreApplication::processEvents();
        view.scrollByPixels(-40);
        view.viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The baseline of the tiles' benchmarks: `list` over `chat` (we are 42) with 2,000 text messages
// about a meeting, the sender changing every `run` messages, scrolled by scrollToTop (at most
// 4,000 frames). The list stays shown.
inline Stats meetingTextsScroll(chat::MessageListView &list, const Chat &chat, int run)
{
    QList<MessagePtr> texts;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        ChatMessage m = listMessage(seq, run);
        m.text = QStringLiteral("message %1 about the meeting at noon, see you soon").arg(seq);
        texts.append(std::make_shared<const ChatMessage>(m));
    }
    list.setChat(chat, {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
    return statsOf(scrollToTop(list, texts, 4000));
}

} // namespace quillmar::bench
