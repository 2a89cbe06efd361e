/*
 * Builds a message's menu rows as plain data, then runs the row the user picks by its string id.
 * menuGroups and reactionsFor decide from the message and chat alone, contextGroups adds the link
 * and select rows, and rightClick shows the result and passes the answer to reactTo, reactWithAny
 * or doAction. The ids are the contract between the two halves: a row added in menuGroups needs a
 * branch with the same id in doAction. The actions are coroutines that may resume after the chat
 * screen is gone, so they hold a QPointer to themselves and test it before showing a notice.
 */
#include "screens/chat/menu/MessageActions.h"

#include "api/FailureText.h"
#include "screens/chat/menu/MessageDetails.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/TextEntity.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/menu/SaveMedia.h"
#include "screens/media/ReviewMediaPage.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "screens/chat/menu/ReportDialog.h"
#include "screens/chat/menu/SelectText.h"
#include "screens/emoji/PickReaction.h"
#include "screens/text/TextLinks.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Menu.h"
#include "util/Links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>

namespace quillmar::chat {

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this file.
const QString kJoinToAct = QStringLiteral("Join the channel to react to, forward or save its posts");

namespace {

bool isMine(const ChatMessage &message, qint64 myId)
{
    return message.senderId == myId;
}

// The common condition for actions that need a message the service already numbered: it has a
// sequence number, is not deleted and is not a service message.
bool isLive(const ChatMessage &message)
{
    return message.seq && !message.deleted && !message.isService();
}

// No sequence number is asked for, so the text of a message still being sent, or one that failed,
// can be copied too.
bool isTextual(const ChatMessage &message)
{
    return !message.text.isEmpty() && !message.isService() && message.kind != QLatin1String("poll") && !message.deleted;
}

bool isSticker(const ChatMessage &message)
{
    return message.kind == QLatin1String("sticker");
}

// Needs a sequence number, then either authorship or the "delete" right in a group or channel. In
// a private chat the other person's message therefore does not qualify, whatever rights the chat
// reports.
bool mayDeleteForAll(const ChatMessage &message, const Chat &chat, qint64 myId)
{
    return message.seq && (isMine(message, myId) || (chat.isMulti() && chat.can(QStringLiteral("delete"))));
}

// Which kind of file "Save to Downloads" writes, or none.
std::optional<QString> saveKind(const ChatMessage &message)
{
    if (message.deleted || isSticker(message) || !message.media)
        return std::nullopt;
    const QString &kind = message.media->kind;
    if (kind == QLatin1String("photo") || kind == QLatin1String("file"))
        return kind;
    // A video marked as a note is left out, and kinds not named here, such as voice, fall through
    // to none.
    if (kind == QLatin1String("video") && !message.media->note)
        return kind;
    return std::nullopt;
}

// A message without extra data yields an empty list, so callers can pass the result straight on to
// the link search.
QList<TextEntity> entitiesOf(const ChatMessage &message)
{
    if (!message.extra)
        return {};
    return TextEntity::listFrom(message.extra->value(QLatin1String("entities")));
}

// The failure's own words when the service gave some, else "Something went wrong" with its code.
QString wrongText(const ApiException &error)
{
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return QStringLiteral("Something went wrong (") + error.code + QLatin1Char(')');
}

} // namespace

// Fills the three groups from facts worked out once at the top. The order of the append calls is
// the order of the rows on screen. For the user's own sent text "Hi" in an ordinary private chat
// that allows sending, the first group becomes Reply, Copy, Forward and Save to My Notes: it is
// too short for Select text, and Copy link is kept for groups and channels.
MenuGroups menuGroups(const ChatMessage &message, const Chat &chat, qint64 myId, int albumSize, const Timestamp &now)
{
    const bool mine = isMine(message, myId);
    const bool sent = message.seq.has_value();
    const bool live = isLive(message);
    const bool textual = isTextual(message);
    const bool service = message.isService();
    // Authors may edit their own messages, and in a channel anyone with the "edit" right may edit
    // posts by others. Both still need a live message that is neither a sticker nor a poll and
    // that stillEditable accepts at the time given in now.
    const bool editable = (mine || (chat.isChannel() && chat.can(QStringLiteral("edit")))) && live
        && !isSticker(message) && message.kind != QLatin1String("poll") && stillEditable(message, chat, now);
    // Narrower than editable: a photo shown as part of an album of two or more gets no photo rows,
    // though its caption can still be edited.
    const bool photoEditable = editable && albumSize <= 1 && message.media
        && message.media->kind == QLatin1String("photo") && !message.media->animated && !isSticker(message);
    const bool pinned = message.seq && chat.pinnedSeqs.contains(*message.seq);

    MenuGroups groups;
    // These are references into groups, so appending to them fills the array that is returned.
    QList<MessageMenuItem> &everyday = groups[0];
    QList<MessageMenuItem> &manage = groups[1];
    QList<MessageMenuItem> &last = groups[2];
    if (sent && chat.canSend() && !service)
        everyday.append({QStringLiteral("reply"), QStringLiteral("reply"), QStringLiteral("Reply")});
    if (textual) {
        everyday.append({QStringLiteral("copy"), QStringLiteral("content_copy"), QStringLiteral("Copy")});
        // Counts code points, not UTF-16 units, so an emoji outside the basic plane counts once. A
        // single line of 24 gets no row and one of 25 does, while a line break is enough at any
        // length.
        if (message.text.toUcs4().size() > 24 || message.text.contains(QLatin1Char('\n')))
            everyday.append({QStringLiteral("selecttext"), QStringLiteral("text_fields"), QStringLiteral("Select text")});
    }
    if (live && chat.isMulti())
        everyday.append({QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("Copy link")});
    // saveKind decides whether the row appears; its label is worked out separately from the media.
    if (saveKind(message))
        everyday.append({QStringLiteral("savephone"), QStringLiteral("download"), saveLabel(saveKindOf(message.media))});
    if (live && message.media && message.media->animated)
        everyday.append({QStringLiteral("savegif"), QStringLiteral("gif_box"), QStringLiteral("Save GIF")});
    if (live)
        everyday.append({QStringLiteral("forward"), QStringLiteral("forward"), QStringLiteral("Forward")});
    if (live && !chat.notes)
        everyday.append({QStringLiteral("notes"), QStringLiteral("bookmark_border"), QStringLiteral("Save to My Notes")});

    // One id serves both directions: only the label changes here, and doAction looks up the pinned
    // state again when the row is picked.
    if (live && chat.canPin())
        manage.append({QStringLiteral("pin"), QStringLiteral("push_pin"),
                       pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin")});
    // A message with media, or with a local file still attached, has its text shown as a caption,
    // hence the different label.
    if (editable)
        manage.append({QStringLiteral("edit"), QStringLiteral("edit"),
                       message.media || message.local ? QStringLiteral("Edit caption") : QStringLiteral("Edit")});
    if (photoEditable) {
        manage.append({QStringLiteral("editphoto"), QStringLiteral("auto_fix_high"), QStringLiteral("Edit photo")});
        manage.append({QStringLiteral("replacephoto"), QStringLiteral("swap_horiz"), QStringLiteral("Replace photo")});
    }
    // Deleted messages keep this row, since the test is for a sequence number and not for live;
    // the details sheet then leaves out the rows about content.
    if (sent && !service)
        manage.append({QStringLiteral("details"), QStringLiteral("info_outline"), QStringLiteral("Message details")});

    if (sent && !mine && !service)
        last.append({QStringLiteral("report"), QStringLiteral("outlined_flag"), QStringLiteral("Report")});
    if (message.status == SendStatus::failed)
        last.append({QStringLiteral("retry"), QStringLiteral("refresh"), QStringLiteral("Try again")});
    // Channels and the notes chat have no separate "for me" deletion in the menu, so there the
    // plain delete row stands alone where it is allowed.
    if (sent && !chat.isChannel() && !chat.notes)
        last.append({QStringLiteral("deleteme"), QStringLiteral("visibility_off"), QStringLiteral("Delete for me")});
    // The closing true marks the row as destructive. The label says "for everyone" just for the
    // user's own message outside the notes chat; a moderator removing someone else's message sees
    // "Delete".
    if (mayDeleteForAll(message, chat, myId))
        last.append({QStringLiteral("delete"), QStringLiteral("delete_outline"),
                     mine && !chat.notes ? QStringLiteral("Delete for everyone") : QStringLiteral("Delete"), true});
    // Takes the place of deletion for a message without a sequence number, as both delete rows
    // require one. A failed, unnumbered message thus ends with "Try again" and then "Don't send".
    if (!sent)
        last.append({QStringLiteral("discard"), QStringLiteral("close"), QStringLiteral("Don't send"), true});
    return groups;
}

QStringList quickReactions(const Chat &chat)
{
    // The fixed row ignores what chat.reactions contains; groups and channels show their own list
    // in its stored order.
    if (!chat.isMulti())
        return {QStringLiteral("\u2764\uFE0F"), QStringLiteral("🔥"), QStringLiteral("💯"), QStringLiteral("🍾"),
                QStringLiteral("👍"), QStringLiteral("😭"), QStringLiteral("💩")};
    return chat.reactions;
}

QStringList reactionsFor(const ChatMessage &message, const Chat &chat)
{
    // An empty chat.reactions switches reactions off in private chats as well, although the
    // contents of that list are not used there: one entry is enough to get all seven fixed
    // reactions.
    if (!message.seq || message.isService() || message.deleted || chat.reactions.isEmpty())
        return {};
    return quickReactions(chat);
}

// The screen is also the QObject parent, so this object is deleted with it. The separate QPointer
// lets a resumed coroutine notice that the screen has gone.
MessageActions::MessageActions(Services &services, qint64 chatId, ChatSending &sending, QWidget *screen)
    : QObject(screen), m_services(services), m_chatId(chatId), m_sending(sending), m_screen(screen)
{
}

// Looked up by id on each call, so callers get the store's current chat; they must check for null
// before using it.
ChatPtr MessageActions::chat() const
{
    return m_services.store().chat(m_chatId);
}

// The result holds at least one entry, even when no album lookup was set or it finds nothing, so
// callers can loop over it without a special case for single messages.
QList<MessagePtr> MessageActions::withAlbum(const MessagePtr &message) const
{
    QList<MessagePtr> album = m_albumOf ? m_albumOf(message) : QList<MessagePtr>{};
    if (album.isEmpty())
        album.append(message);
    return album;
}

void MessageActions::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Takes work by value on purpose: the function object then lives in this coroutine's frame until
// the end. The lambdas passed in are coroutines themselves, and their captures live in that
// object, so a reference to a caller's temporary could dangle at the first suspension.
QCoro::Task<> MessageActions::reported(std::function<QCoro::Task<bool>()> work, QString done, QString verb)
{
    QPointer<MessageActions> self(this);
    try {
        const bool didIt = co_await work();
        // Both false from work and an empty done end in silence; "Delete for me" relies on the
        // latter to report failures only.
        if (self && didIt && !done.isEmpty())
            self->snack(done);
    } catch (const ApiException &error) {
        if (self)
            self->snack(failureText(error, verb));
    } catch (const std::exception &) {
        if (self)
            self->snack(unreachedFailureText(verb));
    }
}

// The id and message are taken by value because the coroutine can outlive the caller's variables.
// An id that matches no branch does nothing, as does any id when the store has no such chat.
QCoro::Task<> MessageActions::doAction(QString id, MessagePtr message)
{
    const ChatPtr chat = this->chat();
    if (!chat || !message)
        co_return;
    QPointer<MessageActions> self(this);
    ChatStore &store = m_services.store();
    if (id == QLatin1String("reply")) {
        m_sending.startReply(message);
    } else if (id == QLatin1String("pin")) {
        if (!message->seq)
            co_return;
        // Read before the await, from the chat as it is at the moment of the pick: a number
        // already in pinnedSeqs is to be unpinned, any other pinned.
        const bool unpin = chat->pinnedSeqs.contains(*message->seq);
        try {
            co_await store.room(chat->id)->pin(*message->seq, unpin);
        } catch (const ApiException &error) {
            if (self)
                self->snack(wrongText(error));
        }
    } else if (id == QLatin1String("savegif")) {
        if (!message->media)
            co_return;
        // The lambda captures the client and the id instead of this, so the request does not
        // depend on this object once it is under way.
        ApiClient *api = &m_services.api();
        const QString mediaId = message->media->id;
        std::function<QCoro::Task<bool>()> save = [api, mediaId]() -> QCoro::Task<bool> {
            co_await api->saveGif(mediaId);
            co_return true;
        };
        co_await reported(std::move(save), QStringLiteral("Saved to your GIFs"), QStringLiteral("save"));
    } else if (id == QLatin1String("copy")) {
        copyText(message->text);
        snack(QStringLiteral("Copied"));
    } else if (id == QLatin1String("selecttext")) {
        if (m_screen)
            co_await showSelectText(m_screen, message->text);
    } else if (id == QLatin1String("report")) {
        if (!m_screen || !message->seq)
            co_return;
        // Named first: temporaries with members of their own stay out of the awaited call.
        std::function<void(const QString &)> notice = [self](const QString &text) {
            if (self)
                self->snack(text);
        };
        const QString kind = QStringLiteral("message");
        const std::optional<qint64> chatId = chat->id, seq = message->seq;
        co_await showReportDialog(m_screen, m_services.api(), kind, kind, notice, chatId, seq);
    } else if (id == QLatin1String("link")) {
        if (!message->seq)
            co_return;
        // The chat's username goes into building the link; without one, the notice below warns
        // that the link works for members only.
        copyText(Links::message(chat->id, *message->seq, chat->username));
        snack(chat->username && !chat->username->isEmpty() ? QStringLiteral("Link copied")
                                                           : QStringLiteral("Link copied. Only members can open it."));
    } else if (id == QLatin1String("notes")) {
        ChatStore *keeper = &store;
        std::function<QCoro::Task<bool>()> save = [keeper, message]() -> QCoro::Task<bool> {
            const ChatPtr notes = co_await keeper->openMyNotes();
            // Returning false skips the "Saved" notice when the notes chat could not be opened.
            if (!notes)
                co_return false;
            co_await keeper->forward(message, notes->id);
            co_return true;
        };
        co_await reported(std::move(save), QStringLiteral("Saved to My Notes"), QStringLiteral("save"));
    } else if (id == QLatin1String("forward")) {
        QList<MessagePtr> sendable;
        // Album members still without a sequence number are left out, so forwarding a half-sent
        // album passes on just the part that has arrived.
        for (const MessagePtr &each : withAlbum(message))
            if (each->seq)
                sendable.append(each);
        if (m_screen && !sendable.isEmpty())
            co_await forwardMessages(m_screen, store, sendable);
    } else if (id == QLatin1String("savephone")) {
        if (!m_screen)
            co_return;
        const QList<MessagePtr> album = withAlbum(message);
        // withAlbum gives one entry for a lone message, so a size below two means a single file;
        // its path and media are copied into locals that last through the await.
        if (album.size() < 2) {
            std::optional<QString> local;
            if (message->local)
                local = message->local->path;
            const std::optional<MediaInfo> media = message->media;
            co_await saveToPhone(m_screen, &m_services.media(), local, media);
        } else {
            co_await saveAllToPhone(m_screen, &m_services.media(), album);
        }
    } else if (id == QLatin1String("editphoto") || id == QLatin1String("replacephoto")) {
        // Both photo rows share one flow, and the last argument tells replacing from editing.
        if (m_screen)
            co_await changeSentPhoto(m_screen, store, m_services.media(), message, id == QLatin1String("replacephoto"));
    } else if (id == QLatin1String("edit")) {
        // The composer's own edit branch (the same one the keyboard's "edit last" takes).
        m_sending.startEdit(message);
    } else if (id == QLatin1String("retry")) {
        co_await store.room(message->chatId)->retry(message);
    } else if (id == QLatin1String("discard")) {
        co_await store.room(message->chatId)->discard(message);
    } else if (id == QLatin1String("delete")) {
        // One after the other; what went before a refusal stays deleted. Failures other than a
        // refusal (or a dropped connection, which is one) are not this menu's to catch.
        const QList<MessagePtr> album = withAlbum(message);
        // With three photos and a refusal on the second, the first is gone, the second and third
        // stay, and a single notice is shown because the loop ends there.
        for (const MessagePtr &each : album) {
            try {
                co_await store.room(each->chatId)->deleteForEveryone(each);
            } catch (const ApiException &error) {
                if (self)
                    self->snack(failureText(error, QStringLiteral("delete")));
                co_return;
            }
        }
    } else if (id == QLatin1String("details")) {
        std::function<void(const QString &)> notice = [self](const QString &text) {
            if (self)
                self->snack(text);
        };
        if (m_screen)
            co_await showMessageDetails(m_screen, store, message, chat, notice);
    } else if (id == QLatin1String("deleteme")) {
        ChatStore *keeper = &store;
        const qint64 chatId = chat->id;
        // The whole album goes in one call, unlike the one-by-one deletion for everyone, so there
        // is a single outcome to report.
        const QList<MessagePtr> gone = withAlbum(message);
        std::function<QCoro::Task<bool>()> hide = [keeper, chatId, gone]() -> QCoro::Task<bool> {
            co_await keeper->room(chatId)->deleteForMe(gone);
            co_return true;
        };
        co_await reported(std::move(hide), QString(), QStringLiteral("delete"));
    }
}

// Starts from the rows of menuGroups and adds two of its own. "Copy link address" goes right after
// "Copy" when the text holds a link, and "Select" forms a fourth group unless the message is
// deleted.
QList<QList<MessageMenuItem>> MessageActions::contextGroups(const ChatMessage &message) const
{
    const ChatPtr chat = this->chat();
    if (!chat)
        return {};
    // withAlbum takes a shared pointer, so a copy is made for it. The album lookup thus sees a new
    // address and has to recognise the message by its contents.
    const MessagePtr shared = std::make_shared<const ChatMessage>(message);
    const MenuGroups groups = menuGroups(message, *chat, m_services.store().myId().value_or(0),
                                         int(withAlbum(shared).size()));
    const QStringList links = message.deleted ? QStringList() : text::linksIn(message.text, entitiesOf(message));
    const MessageMenuItem copyUrl{QStringLiteral("copyurl"), QStringLiteral("link"), QStringLiteral("Copy link address")};
    QList<QList<MessageMenuItem>> out;
    for (const QList<MessageMenuItem> &group : groups) {
        QList<MessageMenuItem> items;
        for (const MessageMenuItem &item : group) {
            items.append(item);
            if (item.id == QLatin1String("copy") && !links.isEmpty())
                items.append(copyUrl);
        }
        out.append(items);
    }
    // A poll has no "Copy" row to follow, so its link row is put at the end of the first group.
    // The test keeps the row from being added twice.
    if (!links.isEmpty() && std::none_of(groups[0].begin(), groups[0].end(),
                                         [](const MessageMenuItem &item) { return item.id == QLatin1String("copy"); }))
        out[0].append(copyUrl);
    if (!message.deleted)
        out.append({{QStringLiteral("select"), QStringLiteral("check_circle_outline"), QStringLiteral("Select")}});
    return out;
}

// Shows the menu, waits for the answer and carries it out. A channel that is only previewed gets
// the notice about joining instead of a menu, and service messages get nothing.
QCoro::Task<> MessageActions::rightClick(MessagePtr message, QPoint windowPos)
{
    const ChatPtr chat = this->chat();
    if (!chat || !message || !m_screen)
        co_return;
    if (chat->preview && chat->isChannel()) {
        snack(kJoinToAct);
        co_return;
    }
    if (message->isService())
        co_return;
    const QStringList reactions = reactionsFor(*message, *chat);
    ui::ContextGroups groups;
    for (const QList<MessageMenuItem> &group : contextGroups(*message)) {
        QList<ui::ContextItem> items;
        for (const MessageMenuItem &item : group)
            items.append({.id = item.id, .icon = item.icon, .label = item.label, .danger = item.destructive});
        groups.append(items);
    }
    // Stays an empty function when no reactions are offered, and the menu then opens without a
    // strip.
    ui::ContextHeader header;
    if (!reactions.isEmpty()) {
        const std::optional<QString> mine = message->myReaction;
        const bool anyEmoji = !chat->isMulti();
        // Everything is captured by value because the menu calls this later to build the strip.
        // The strip reports through pick, so a reaction comes back as a picked id just like a row
        // does.
        header = [reactions, mine, anyEmoji](QWidget *menu, std::function<void(const QString &)> pick) -> QWidget * {
            return new ReactionStrip(reactions, mine, anyEmoji, std::move(pick), menu, ReactionStrip::Look::header);
        };
    }
    QPointer<MessageActions> self(this);
    const std::optional<QString> picked = co_await ui::showContextMenu(m_screen, groups, windowPos, header);
    // The screen may have closed while the menu was open, and closing the menu without a choice
    // gives no value; both end here.
    if (!self || !self->m_screen || !picked)
        co_return;
    // The prefix is six characters long, so "react:👍" leaves "👍". "react-any" has a hyphen in
    // place of the colon and so cannot match this branch.
    if (picked->startsWith(QLatin1String("react:"))) {
        co_await self->reactTo(message, picked->mid(6));
    } else if (*picked == QLatin1String("react-any")) {
        co_await self->reactWithAny(message);
    } else if (*picked == QLatin1String("select")) {
        emit self->selectAsked(message);
    } else if (*picked == QLatin1String("copyurl")) {
        // The links are worked out again from the message, and the first is copied when there are
        // several.
        const QStringList links = text::linksIn(message->text, entitiesOf(*message));
        if (!links.isEmpty()) {
            self->copyText(links.first());
            self->snack(QStringLiteral("Link copied"));
        }
    } else {
        co_await self->doAction(*picked, message);
    }
}

// The one route by which this class sends a reaction, from the strip or the full picker. The room
// is found through the message's own chat id, and an empty emoji is ignored.
QCoro::Task<> MessageActions::reactTo(MessagePtr message, QString emoji)
{
    if (!message || emoji.isEmpty())
        co_return;
    QPointer<MessageActions> self(this);
    try {
        co_await m_services.store().room(message->chatId)->react(message, emoji); // the store takes back the one the user has
    } catch (const ApiException &error) {
        if (self)
            self->snack(failureText(error, QStringLiteral("react")));
    }
}

QCoro::Task<> MessageActions::reactWithAny(MessagePtr message)
{
    if (!m_screen)
        co_return;
    QPointer<MessageActions> self(this);
    const std::optional<QString> emoji = co_await emoji::pickReaction(m_screen);
    // Checked again after the picker closes, since either this object or the screen may have gone
    // meanwhile; no emoji means the picker was dismissed.
    if (!self || !self->mounted() || !emoji)
        co_return;
    co_await self->reactTo(message, *emoji);
}

} // namespace quillmar::chat
