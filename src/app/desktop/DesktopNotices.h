#pragma once
// The desktop's notifications: one for each new message of another chat (the sender's or the
// chat's picture, the sender and the text, "Mark as read", and a reply box where the server has
// one, else a "Reply" that opens the chat) and one while a call rings (a click brings the window
// forward). Both are silent: the chat sounds and the ring play on their own. They go to the
// desktop's notification server through a NotificationLayer; only activations from the server
// that owns the name now, for notifications this process showed, are acted on.
//
// All members are static: the store and the services are set by start-up, `setup` runs once in
// the desktop's preparation.

#include "calls/CallParts.h"
#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "platform/Notifications.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;
class ChatStore;
class Services;

class DesktopNotices {
public:
    static inline const QString kFacesFolder = QStringLiteral("notification-faces");
    static inline const QString kIconFile = QStringLiteral("notification-icon.png");
    static constexpr int kFaceSize = 96;
    static constexpr qint64 kMaxPictureBytes = 4'194'304;
    static constexpr int kShortLength = 240;

    // The store the notifications act on, and the services a chat opened from one is built
    // with; both set by start-up, absent before.
    static inline QPointer<ChatStore> store;
    static inline Services *services = nullptr;
    // Where pictures come from: ApiClient::download (the token only to the service's origin).
    static inline ApiClient *api = nullptr;
    // How the layer is made at set-up: the session bus's notification server.
    static std::function<std::unique_ptr<NotificationLayer>()> makeLayer;
    // The time a picture download may take: connecting, then the answer.
    static inline std::chrono::milliseconds downloadLimit{6000 + 8000};

    // The faces folder and the icon file in `folder` (the application-support folder when
    // empty), the layer, and whether its server answers. Never fails: a failure is noted once
    // and message notifications stay off.
    static QCoro::Task<> setup(QString folder = {});
    // The store's notice of a new message: `text` is what the store lets show ("New message"
    // with previews off). Never fails.
    static void show(const ChatPtr &chat, const MessagePtr &message, const QString &text, bool showText);
    static QCoro::Task<> showNow(ChatPtr chat, MessagePtr message, QString text, bool showText);
    // The call notification while a call rings, and its end. Never fail.
    static void incomingCall(qint64 callId, const QString &name, bool video);
    static void callOver(qint64 callId);
    // Brings the window forward and shows the chat in the desktop pane.
    static void open(qint64 chatId);
    // Restores, raises and activates the window, else asks the desktop to draw attention to it.
    static void bringForward();

    // The call notifications as the call controller drives them.
    static std::unique_ptr<CallNotices> callNotices();

    // Whether message notifications show (the server answered at set-up).
    static bool ready();
    static NotificationLayer *layer();
    // The server's id of the message's notification now up, if any.
    static std::optional<quint32> shownFor(const ChatMessage &message);
    // The server's id of the call's notification, if any.
    static std::optional<quint32> shownForCall(qint64 callId);
    // Forgets everything set up (for a new set-up).
    static void reset();

    // The pieces, each on its own.
    // White space runs made one space, trimmed; past 240 UTF-16 units cut at the last whole
    // user-perceived character at or below 240, then "…".
    static QString shortText(const QString &text);
    // "&", "<" and ">" as entities, for a server that reads markup in the body.
    static QString escapeMarkup(const QString &text);
    // The same number for the same message in every run, never negative.
    static quint32 identityOf(const ChatMessage &message);
    // The cache key of a picture and the file name under it (the key's SHA-256 in hex + ".png").
    static QString faceKey(const QString &name, const std::optional<QString> &url, std::optional<QColor> colour);
    static QString faceFileName(const QString &key);
    // The middle square of the picture in `bytes`, 96×96, as PNG; empty when it is no picture.
    static QByteArray squarePng(const QByteArray &bytes);
    // The name's first character on its tint, 96×96, as PNG.
    static QByteArray letterPng(const QString &name, std::optional<QColor> colour);
    // The picture file for a name, a photo address and a tint; none when it can't be had.
    static QCoro::Task<std::optional<QString>> face(QString name, std::optional<QString> url, std::optional<QColor> colour);
    // The bytes at `url` (200 only, at most 4,194,304 bytes, within the download limit); none
    // on any failure.
    static QCoro::Task<std::optional<QByteArray>> download(QString url);
};

} // namespace quillmar
