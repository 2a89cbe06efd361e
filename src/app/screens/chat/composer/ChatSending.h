#pragma once
// The sending half of a chat screen's state: the reply target, the message being edited with
// the media picked for it, the link whose preview the user dismissed and the emoji panel's flag,
// and the operations that send what the user composed: text and edits (submit), GIFs, stickers
// and recordings, the last message edited from the keyboard, emoji and backspace from the panel;
// and the attachments: the attach sheet, media for the edited message, dropped and pasted files
// and their review before they go (ChatAttachments.cpp).
//
// Every send of new content takes the reply target first (its seq is sent, the banner goes);
// only a failed text send puts it back. Files picked for sending live in the outbox; each path
// that gives an attachment up deletes its files.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"
#include "models/StickerInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {
class ChatStore;
class LiveLocation;
class PhotoLoader;
class Chat;
}

namespace quillmar::chat {

class Composer;

// One tile of the attach sheet.
struct AttachOption {
    QString icon;
    QString label;
    quint32 colour;
    QString id;
    bool operator==(const AttachOption &) const = default;
};

class ChatSending : public QObject {
    Q_OBJECT
public:
    // `screen` is the chat screen: notices and pages open over it, and work that outlives it stops.
    ChatSending(ChatStore &store, qint64 chatId, Composer &composer, QWidget *screen);

    static inline const QString kLinksDenied = QStringLiteral("Members can't send links in this group");
    static inline const QString kNotQueued = QStringLiteral("Couldn't send. Try again in a moment.");
    // Review limits in megabytes of 1,048,576 bytes, by kind; replacement media use the same.
    static int reviewLimitMb(const QString &kind);
    static constexpr qint64 kPastedImageMax = 20971520;
    static constexpr int kDropMax = 10;
    static constexpr int kEmojiMax = 4096;

    // The state.
    MessagePtr replyTo() const { return m_replyTo; }
    MessagePtr editing() const { return m_editing; }
    const std::optional<LocalAttachment> &editMedia() const { return m_editMedia; }
    std::optional<QString> noPreviewFor() const { return m_noPreviewFor; }
    bool panelOpen() const { return m_panelOpen; }
    bool keyboardWanted() const { return m_keyboardWanted; }
    // The size of a message's album as the list groups it; without it, counted over the store's
    // loaded messages.
    void setAlbumOf(std::function<int(const ChatMessage &)> sizeOfAlbum) { m_albumSize = std::move(sizeOfAlbum); }
    // Where a successful send scrolls to (the newest message).
    void setToBottom(std::function<void()> toBottom) { m_toBottom = std::move(toBottom); }
    // What the send-location page needs: the map's pictures and the running live locations.
    void setLocationParts(PhotoLoader *photos, LiveLocation *live)
    {
        m_photos = photos;
        m_live = live;
    }

    // Text, edits and the panel's sends.
    QCoro::Task<> submit(bool silent = false);
    static bool editAttachable(const ChatMessage &message);
    void dropEditMedia();
    QCoro::Task<> sendGif(MediaInfo gif);
    QCoro::Task<> sendSticker(StickerInfo sticker);
    QCoro::Task<> sendVoice(LocalAttachment recording);
    bool editLast();
    void insertEmoji(const QString &emoji);
    void backspace();
    void togglePanel();
    // Closed in any way other than turning to the keyboard (Escape): it slides away at once.
    void closePanel();
    static QString quote(const ChatMessage &message);
    void replyBySwipe(MessagePtr message);
    // The message menu's "reply" and "edit", and the composer's cancel.
    void startReply(MessagePtr message);
    void startEdit(MessagePtr message);
    void cancel();
    void dismissLink(const QString &link);

    // Attachments.
    static QList<AttachOption> attachOptions(const Chat *chat);
    QCoro::Task<> attach();
    QCoro::Task<> attachWhileEditing();
    QCoro::Task<> sendDropped(QStringList paths);
    // True when the clipboard's files or picture were taken (the review then runs on its own).
    bool pasteMedia();
    QCoro::Task<> review(QList<LocalAttachment> attachments);
    QCoro::Task<> sendKeyboardImage(QByteArray bytes, QString mime);
    // Whether the files dropped on the screen are taken now (the user belongs and may send).
    bool dropEnabled() const;

signals:
    // Every short notice the sending shows, also when no notice host is there to show it.
    void snacked(const QString &text);
    // The emoji panel opened or closed.
    void panelToggled();

private:
    // Sends through `send` (handed the reply target, which it takes) and shows why it failed, or
    // scrolls to the end.
    QCoro::Task<> sendReported(std::function<QCoro::Task<>(std::optional<qint64>)> send);
    void render();
    // How many loaded messages share the message's album (1 for one outside any).
    int albumSize(const ChatMessage &message) const;
    void snack(const QString &text);
    void toBottom();
    bool mounted() const { return !m_screen.isNull(); }
    std::optional<qint64> takeReply();
    QCoro::Task<> submitEdit(MessagePtr message, QString raw, QString plain, QList<QJsonObject> entities,
                             std::optional<LocalAttachment> replacement);
    // The pickers of the attach sheet, by option id.
    QCoro::Task<QList<LocalAttachment>> pick(QString id);

    ChatStore &m_store;
    qint64 m_chatId;
    Composer &m_composer;
    QPointer<QWidget> m_screen;
    MessagePtr m_replyTo;
    MessagePtr m_editing;
    std::optional<LocalAttachment> m_editMedia;
    std::optional<QString> m_noPreviewFor;
    bool m_panelOpen = false;
    bool m_keyboardWanted = false;
    std::function<int(const ChatMessage &)> m_albumSize;
    std::function<void()> m_toBottom;
    PhotoLoader *m_photos = nullptr;
    LiveLocation *m_live = nullptr;
};

} // namespace quillmar::chat
