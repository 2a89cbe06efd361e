#pragma once
// The dark side panel of a sticker or a round video note that is forwarded or answers another
// message: such messages stand free in the chat, so what a bubble shows above its content stands
// beside them instead (after them for others' messages, before them for one's own, 6 px apart).
//
// The panel is black at 22 % (38 % in the dark theme), rounded 12, with 8, 6, 10 and 6 inside.
// It holds up to two blocks: "Forwarded from" and, on a line of its own, the forward's name at
// weight 700 (white, 13.5 px), 5 px above the reply block when there is one; the reply block is
// the reply quote drawn as a white bar with the answered sender's name ("Message" while the
// answered message is not loaded, the channel's title in a channel) and its excerpt ("Earlier
// message" while not loaded). A tap on the first opens the forward's source, on the second jumps
// to the answered message. Painted, no widget: the row's layout keeps it.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class QPainter;

namespace quillmar::chat {

class ReplyQuote;

class StickerSide {
public:
    static constexpr double kGap = 6; // between the sticker or note and the panel

    struct Inputs {
        const ChatMessage *message = nullptr;
        const ChatMessage *replied = nullptr; // the answered message when loaded
        const Chat *chat = nullptr;
        bool dark = false;
        std::function<QString(const ChatMessage &)> senderName; // the answered sender's name
    };
    // The panel of a message that is not deleted and is forwarded or a reply; none otherwise.
    static std::shared_ptr<StickerSide> make(const Inputs &inputs);
    // Its widest: the row's width less the sticker side and 72, at most 260 and never below 120.
    static double maxWidth(double rowWidth, double stickerSide);

    StickerSide(const Inputs &inputs);
    ~StickerSide();
    StickerSide(const StickerSide &) = delete;
    StickerSide &operator=(const StickerSide &) = delete;

    // The size it wants within `maxWidth`.
    QSizeF naturalSize(double maxWidth) const;
    // Lays the panel out at `topLeft` in the row, `width` wide (at most its natural width: it
    // may shrink to the room beside the content).
    void place(const QPointF &topLeft, double width);
    const QRectF &box() const { return m_box; }
    // The blocks' boxes in the row; empty when the panel has no such block.
    QRectF forwardBox() const;
    QRectF replyBox() const;
    bool forwarded() const { return m_forward; }
    const QString &forwardName() const { return m_forwardName; }
    const ReplyQuote *reply() const { return m_reply.get(); } // none without a reply block
    void paint(QPainter &painter, qreal pixelRatio) const;

private:
    double forwardHeight() const;

    bool m_dark = false;
    bool m_forward = false;
    QString m_forwardName;
    std::unique_ptr<ReplyQuote> m_reply;
    QRectF m_box;
};

} // namespace quillmar::chat
