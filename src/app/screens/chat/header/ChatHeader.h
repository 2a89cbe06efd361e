#pragma once
// What the chat screen's header does: the call buttons, search, the chat's info and the chat
// menu with its entries and their effects, the block flow; and where a message points: the chat a
// forward came from, the story a message replies to, and its links.
//
// `chatMenuGroups` decides the menu's entries (five groups of `ui::menuItem`, joined by
// `ui::menuGroups`); `ChatHeaderActions` carries out a chosen entry over the store, the contacts
// service and the pages it opens. Errors of the service are shown through the screen's notice as
// its detail, or "Something went wrong (" + code + ")".

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/ForwardInfo.h"
#include "models/Story.h"
#include "models/SyncedContact.h"
#include "ui/Menu.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quillmar {
class Services;
}

namespace quillmar::chat {

class MessageListView;

// True only for a private chat that is neither the notes nor a preview, with a peer who is not a bot.
bool isPerson(const Chat &chat);
// The user may start a live here: the owner, or someone given the "live" right.
bool hasLiveRight(const Chat &chat);

// The chat menu's five groups for `chat`, with the peer's synced contact when there is one.
QList<std::vector<ui::MenuItem>> chatMenuGroups(const Chat &chat, const std::optional<SyncedContact> &contact);
// The entries' values in order, separators left out.
QStringList chatMenuValues(const Chat &chat, const std::optional<SyncedContact> &contact);

class ChatHeaderActions : public QObject {
    Q_OBJECT
public:
    // `screen` is the chat screen: pages open from it, and work that outlives it stops.
    ChatHeaderActions(Services &services, qint64 chatId, QWidget *screen);

    // Where a chosen message goes (the screen's jump), how notices show, and muting (the screen's
    // own, which offers the durations first).
    std::function<void(qint64 seq)> jumpTo;
    std::function<void(const QString &text)> snack;
    std::function<QCoro::Task<>(qint64 chatId)> mute;

    // The peer's synced contact; none on any failure.
    std::optional<SyncedContact> contactOf(const Chat &chat) const;

    // The menu under `anchor`, then the chosen entry's effect.
    QCoro::Task<> openMenu(QWidget *anchor);
    QCoro::Task<> select(QString value);

    // "Video call" and "Voice call".
    QCoro::Task<> call(bool video);
    QCoro::Task<> openInfo();
    // The in-chat search; a chosen message is jumped to.
    QCoro::Task<> searchChat();
    // Asks (with "Also report them") and blocks the peer; then reports them when ticked.
    QCoro::Task<> block();
    QCoro::Task<> unblock();
    QCoro::Task<> openForwardSource(ForwardInfo forward);
    QCoro::Task<> openStory(StoryRef story);
    // Every link of a message, URL button or bot answer goes to the app's one link opener.
    QCoro::Task<> openLink(QString link);
    // A sticker's set, by its id written as text, as a compact page.
    QCoro::Task<> openStickerSet(QString setId);
    // The profile of a sender whose avatar was tapped, as a compact page.
    QCoro::Task<> openSender(PublicUser sender);
    // Taps on the list's "Forwarded from" lines and story quotes open the source and the story.
    void followTaps(MessageListView &list);

private:
    ChatPtr chat() const;
    bool mounted() const { return !m_screen.isNull(); }
    void notice(const QString &text) const;
    // Awaits `work`; a refusal of the service shows its detail or its code.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);
    QCoro::Task<> report(ChatPtr chat);

    Services &m_services;
    qint64 m_chatId;
    QPointer<QWidget> m_screen;
};

} // namespace quillmar::chat

namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

// The header's actions over the chat screen's own header: the title area (a tap opens the info),
// "Video call" and "Voice call" for a person, and "Search". Transparent: the screen paints the
// header under it.
class ChatHeaderBar : public QWidget {
    Q_OBJECT
public:
    ChatHeaderBar(ChatHeaderActions &actions, QWidget *parent = nullptr);
    void setChat(const Chat &chat);
    ui::IconButton *videoCall() const { return m_video; }
    ui::IconButton *voiceCall() const { return m_voice; }
    ui::IconButton *search() const { return m_search; }
    // The width the shown buttons take at the bar's right end; the title ends before it.
    int buttonsWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutButtons();

    ChatHeaderActions &m_actions;
    ui::IconButton *m_video;
    ui::IconButton *m_voice;
    ui::IconButton *m_search;
    bool m_calls = false;
};

} // namespace quillmar::chat
