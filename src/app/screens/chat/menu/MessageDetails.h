#pragma once
// The "Message details" sheet: facts about one message, one row each (an icon, a label and the
// value), collected once when the sheet opens. Tapping a row, or right-clicking it, copies its
// value and says label + " copied". The formatters below give the values their text.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/PublicUser.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillmar {
class ChatStore;
}

namespace quillmar::chat {

struct DetailRow {
    QString icon;
    QString label;
    QString value;
    bool operator==(const DetailRow &) const = default;
};

// What the rows read besides the message and its chat.
struct DetailReads {
    qint64 myId = 0;
    std::function<UserRef(qint64 userId)> user;      // the store's record, or none
    std::function<QString(qint64 userId)> nameOf;    // "Someone" for a user the store does not know
};
DetailReads detailReadsOf(const ChatStore &store);

// The rows in their order; a row whose condition does not hold is left out.
QList<DetailRow> messageDetailRows(const ChatMessage &message, const Chat &chat, const DetailReads &reads);

// "Mon, 5 Jan 2026 · 9:05:07 AM": fixed English day and month names, day and year unpadded, the
// 12-hour clock with seconds.
QString fullTime(const QDateTime &localTime);
// "Sticker", "Poll", "Location", "Service message", "Text", "GIF", "Photo", "Quick video",
// "Video", "Voice message", "Music" or "File".
QString messageKindText(const ChatMessage &message);
// "1023 B", "1.0 KB", "1.5 MB", "1.00 GB".
QString detailSize(qint64 bytes);
// Whitespace-separated words of the trimmed text; user-perceived characters of the whole text.
int wordCount(const QString &text);
int characterCount(const QString &text);

// Opens the sheet over the root navigator above `context`; completes when it closes. Copies
// are announced through `notice` (4 seconds).
QCoro::Task<> showMessageDetails(QWidget *context, ChatStore &store, MessagePtr message, ChatPtr chat,
                                 std::function<void(const QString &)> notice);

} // namespace quillmar::chat
