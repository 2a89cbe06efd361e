#pragma once
// What every media tile of a bubble shares: the size of a single photo, video or GIF box, the
// album id of a message, the word for its media, the "no longer available" dialog, and opening a
// received file in another program.

#include "models/ChatMessage.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QPainter;

class QWidget;

namespace quillmar {

class ChatStore;

namespace chat {

// The box of a single photo, video or GIF: 0.68 of the screen's width, at most 300, by the
// aspect (width / height, clamped to 0.5 ... 2.5); at most 360 high (the width then follows the
// unclamped aspect, kept between 140 and the box's width); at least 110 high.
QSizeF bubbleMediaSize(double screenWidth, double aspect);
// A small dark chip of white 11 px text over a tile, its top left at `topLeft`: a video's length,
// "GIF".
void paintMediaChip(QPainter &painter, const QPointF &topLeft, const QString &text, int weight = 400);
// The aspect tiles use for a media without usable dimensions.
inline constexpr double kDefaultAspect = 4.0 / 3.0;

// The album the message belongs to: the text under "album" in its extra map, else its local
// attachment's; none for a deleted or service message, a sticker, a GIF, a round video and
// anything but a photo or video.
std::optional<QString> albumOf(const ChatMessage &message);

// "photo", "video", "voice message" or "file".
QString mediaWord(const ChatMessage &message);

// The gone dialog's texts, from what the store knows (without a store: the sender's words).
struct MediaGoneText {
    QString title;
    QString body;
};
MediaGoneText mediaGoneText(const ChatStore *store, const ChatMessage &message);
// Shows the dialog over the page that holds `context`; completes when it closes.
QCoro::Task<> showMediaGone(QWidget *context, const ChatStore *store, ChatMessage message);

// What kind of runnable thing a file is ("program", "script", "launcher"), by its content type
// and its extension; none for a file that only opens in a viewer.
std::optional<QString> runnableKindOf(const QString &path, const std::optional<QString> &mime);

struct OpenOutcome {
    std::optional<QString> message;
    bool ok = false;
};
// Opens a received file in the program the system picks, by its file URL. A program, script or
// launcher first asks (naming the risk) over the page that holds `context`; a refusal answers
// not ok. Nothing is made executable. Never throws.
QCoro::Task<OpenOutcome> openOutside(QWidget *context, QString path, std::optional<QString> mime);

} // namespace chat
} // namespace quillmar
