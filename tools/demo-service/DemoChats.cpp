// The demo's chat routes: shared media, a chat's own routes, message actions, edits and imports.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

// Serves the requests that concern one chat. chatRoute() is the entry: it passes edits to
// editRoute(), offers other requests to the tools, poll, live and message-action handlers in turn,
// and deals with the rest itself. Changes are made in place on the objects in m_world and then
// announced with broadcast(). Paging relies on a message's seq being its index plus one, so
// deleting, hiding and clearing mark messages and leave them in the list. sharedRoute() sorts
// messages into kinds and either counts them or pages through one kind.
FakeReply DemoService::sharedRoute(const FakeRequest &request, const Chat &chat, bool counts)
{
    // Gives a message one kind at most, and the order of the tests decides which. A photo with a
    // link in its caption is "media", not "links", and a video sent as a file is "media" too. An
    // empty result means the message belongs to no shared list.
    const auto kindOf = [this](const Message &m) -> QString {
        const auto found = m.mediaId ? m_world.media.constFind(*m.mediaId) : m_world.media.cend();
        if (found != m_world.media.cend() && (found->kind == QLatin1String("photo") || found->kind == QLatin1String("video")))
            return QStringLiteral("media");
        if (m.kind == QLatin1String("file") && m.mediaId)
            return QStringLiteral("files");
        if (m.kind == QLatin1String("voice") && m.mediaId)
            return QStringLiteral("voice");
        if (m.text.contains(QLatin1String("http://")) || m.text.contains(QLatin1String("https://")))
            return QStringLiteral("links");
        return {};
    };
    // Pointers into chat.messages, valid as long as the list is not changed, which holds for the
    // length of this method.
    QList<const Message *> visible;
    for (const Message &m : chat.messages)
        if (m.seq > chat.clearedSeq)
            visible.append(&m);
    if (counts) {
        // Starts with each kind at zero, so the answer names a kind even when the chat has nothing
        // of it.
        QJsonObject answer{{"media", 0}, {"files", 0}, {"links", 0}, {"voice", 0}, {"gifs", 0}};
        for (const Message *m : visible)
            if (const QString kind = kindOf(*m); !kind.isEmpty())
                answer[kind] = answer[kind].toInteger() + 1;
        return FakeReply::json(answer);
    }
    const QUrlQuery query(QUrl(request.path).query());
    std::optional<qint64> after, before, limit;
    if (!queryNumber(query, QStringLiteral("after_seq"), after) || !queryNumber(query, QStringLiteral("before_seq"), before)
        || !queryNumber(query, QStringLiteral("limit"), limit))
        return badRequest(QStringLiteral("after_seq, before_seq and limit are numbers."));
    const QString kind = query.queryItemValue(QStringLiteral("kind"));
    // A missing limit means 40; others are brought into 1 to 200, so 0 becomes 1 and 1000 becomes
    // 200.
    const qsizetype count = qsizetype(std::clamp<qint64>(limit.value_or(40), 1, 200));
    QList<const Message *> picked;
    // Takes the items nearest the given bound, so the direction matters. With photos at seqs 3, 5,
    // 8 and 9 and a limit of 2, after_seq=3 gives 5 and 8. Without bounds the page is 9 and 8, and
    // before_seq=8 then gives 5 and 3.
    if (after) {
        for (const Message *m : visible)
            if (m->seq > *after && (!before || m->seq < *before) && kindOf(*m) == kind && picked.size() < count)
                picked.append(m);
    } else {
        // Paged backwards, newest first: the last item a page holds is where the next one starts.
        for (auto it = visible.rbegin(); it != visible.rend() && picked.size() < count; ++it)
            if ((!before || (*it)->seq < *before) && kindOf(**it) == kind)
                picked.append(*it);
    }
    QJsonArray page;
    for (const Message *m : picked)
        page.append(m_world.messageJson(chat, *m));
    return FakeReply::json(page);
}

// The order of the branches is the routing. The helpers come first and each says whether it took
// the request; what no branch takes ends in notFound().
FakeReply DemoService::chatRoute(const FakeRequest &request, Chat &chat, const QStringList &rest)
{
    const QByteArray &method = request.method;
    const QString what = rest.value(0);
    if (rest.size() == 2 && what == QLatin1String("messages") && method == "PATCH")
        return editRoute(request, chat, rest[1]);
    if (rest.isEmpty() && method == "GET")
        return FakeReply::json(m_world.chatJson(chat));
    if (std::optional<FakeReply> tools = chatToolsRoute(request, chat, rest))
        return std::move(*tools);
    if (std::optional<FakeReply> polls = pollRoute(request, chat, rest))
        return std::move(*polls);
    if (std::optional<FakeReply> live = liveRoute(request, chat, rest))
        return std::move(*live);
    // This handler reports through its bool and fills in `reply`, unlike the ones above, which
    // return an optional.
    if (FakeReply reply; messageActionRoute(request, chat, rest, reply))
        return reply;
    if (rest.size() == 1 && what == QLatin1String("messages") && method == "GET") {
        const QUrlQuery query(QUrl(request.path).query());
        std::optional<qint64> after, before, limit;
        if (!queryNumber(query, QStringLiteral("after_seq"), after)
            || !queryNumber(query, QStringLiteral("before_seq"), before)
            || !queryNumber(query, QStringLiteral("limit"), limit))
            return badRequest(QStringLiteral("after_seq, before_seq and limit are numbers."));
        // The limit is 50 by default and kept within 1 to 200.
        const qsizetype count = qsizetype(std::clamp<qint64>(limit.value_or(50), 1, 200));
        const QList<Message> &all = chat.messages;
        // The messages are numbered from 1 without gaps: a seq is its index plus one.
        qsizetype from = 0, to = all.size();
        // `from` and `to` are indexes, with `to` excluded. Of 100 messages, after_seq=10 with a
        // limit of 50 gives from 10 and to 60, which is seqs 11 to 60; adding before_seq=30 lowers
        // `to` to 29, so the page ends at seq 29. Clamping to the list's size first keeps huge or
        // negative numbers from running outside it.
        if (after) {
            // Newer than `after`, and below `before` when both bound the page.
            from = qsizetype(std::clamp<qint64>(*after, 0, all.size()));
            to = std::min(all.size(), from + count);
            if (before)
                to = std::clamp<qsizetype>(qsizetype(std::clamp<qint64>(*before - 1, 0, all.size())), from, to);
        } else {
            // Backwards, the page is the last `count` messages below the bound: before_seq=51 with
            // a limit of 20 gives indexes 30 to 49, seqs 31 to 50. Without a bound it is the end
            // of the chat. The page itself still runs oldest first.
            if (before)
                to = qsizetype(std::clamp<qint64>(*before - 1, 0, all.size()));
            from = std::max<qsizetype>(0, to - count);
        }
        // What the user cleared is gone from their copy.
        from = std::max(from, qsizetype(std::min<qint64>(chat.clearedSeq, all.size())));
        QJsonArray page;
        // If clearing has moved `from` past `to`, the page is simply empty. Hidden messages are
        // dropped after the range is chosen, so a page can be shorter than the limit although
        // older messages exist.
        for (qsizetype i = from; i < to; ++i)
            if (!chat.hiddenSeqs.contains(all[i].seq))
                page.append(m_world.messageJson(chat, all[i]));
        return FakeReply::json(page);
    }
    if (what == QLatin1String("shared") && method == "GET" && rest.size() <= 2)
        return sharedRoute(request, chat, rest.size() == 2 && rest[1] == QLatin1String("counts"));
    if (rest.size() == 1 && what == QLatin1String("messages") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        // A refused message comes back as an object with "error", which decides the status.
        QJsonObject answer = sendFromMe(chat, *body, nullptr);
        if (answer.contains(QLatin1String("error")))
            return FakeReply::json(answer, 400);
        return FakeReply::json(answer);
    }
    if (rest.size() == 1 && (what == QLatin1String("read") || what == QLatin1String("received")) && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> seq = body ? wholeNumber(body->value(QLatin1String("seq"))) : std::nullopt;
        if (!seq)
            return badRequest(QStringLiteral("\"seq\" is expected."));
        // "received" goes through the same check of its body but changes nothing.
        if (what == QLatin1String("read"))
            markRead(chat, *seq, nullptr);
        return ok();
    }
    if (rest.size() == 1 && what == QLatin1String("flags") && method == "PUT") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        // Checks the flags before touching the chat, so one bad value leaves the others unapplied
        // too. A flag that is absent is fine and keeps its state.
        for (const char *key : {"starred", "pinned", "archived", "marked_unread"}) {
            const QJsonValue value = body->value(QLatin1String(key));
            if (!value.isUndefined() && !value.isBool())
                return badRequest(QStringLiteral("\"%1\" is true or false.").arg(QLatin1String(key)));
        }
        // Both names write the same field, and "pinned" wins when a request brings both.
        if (body->contains(QLatin1String("pinned")))
            chat.pinned = body->value(QLatin1String("pinned")).toBool();
        else if (body->contains(QLatin1String("starred")))
            chat.pinned = body->value(QLatin1String("starred")).toBool();
        if (body->contains(QLatin1String("archived")))
            chat.archived = body->value(QLatin1String("archived")).toBool();
        if (body->contains(QLatin1String("marked_unread")))
            chat.markedUnread = body->value(QLatin1String("marked_unread")).toBool();
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        return FakeReply::json(m_world.chatJson(chat));
    }
    if (rest.size() == 1 && what == QLatin1String("mute") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("muted")).isBool())
            return badRequest(QStringLiteral("\"muted\" is expected."));
        // Cleared first, so muted=false is done at this point and muted=true replaces any earlier
        // end time.
        chat.mutedUntil.reset();
        if (body->value(QLatin1String("muted")).toBool()) {
            const std::optional<qint64> hours = wholeNumber(body->value(QLatin1String("for_hours")));
            // The hours are capped at 24 * 3650 = 87600 before they are multiplied, which keeps
            // the seconds (at most 315360000) from overflowing. Without a positive number of hours
            // the mute runs to a fixed day far ahead.
            chat.mutedUntil = hours && *hours > 0
                ? QDateTime::currentDateTimeUtc().addSecs(std::min<qint64>(*hours, 24 * 3650) * 3600)
                : QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC);
        }
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        return FakeReply::json(m_world.chatJson(chat));
    }
    if (rest.size() == 1 && what == QLatin1String("import") && method == "GET") {
        // A question about permission, not an attempt: the refusal is a normal 200 reply with
        // ok=false and a reason to show.
        if (chat.type == QLatin1String("channel") && chat.myRole != QLatin1String("owner"))
            return FakeReply::json(QJsonObject{{"ok", false}, {"reason", "Only the channel's owner can bring chats in."}});
        return FakeReply::json(QJsonObject{{"ok", true}});
    }
    if (rest.size() == 1 && what == QLatin1String("import") && method == "POST")
        return importInto(request, chat);
    // Copied because the branches below remove the chat from the world, after which the `chat`
    // reference must not be used.
    const qint64 chatId = chat.id;
    if (rest.size() == 1 && what == QLatin1String("clear") && method == "POST") {
        if (QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("forget")) == QLatin1String("true")) {
            // Deleted for the user only: the chat leaves their list.
            m_world.remove(chatId);
            broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
            return ok();
        }
        // Clearing moves a mark and erases nothing. With a last seq of 42, messages up to 42
        // vanish from pages and searches while the next one still becomes 43. The read mark is
        // raised along with it, so cleared messages do not stay unread, and max() keeps it from
        // going back.
        chat.clearedSeq = chat.lastSeq();
        chat.myLastReadSeq = std::max(chat.myLastReadSeq, chat.clearedSeq);
        broadcast(QJsonObject{{"type", "chat_cleared"}, {"chat_id", chatId}, {"seq", chat.clearedSeq}});
        return ok();
    }
    if (rest.size() == 1 && what == QLatin1String("leave") && method == "POST") {
        if (!chat.isMulti())
            return badRequest(QStringLiteral("Only groups and channels can be left."));
        m_world.remove(chatId);
        broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
        return ok();
    }
    if (rest.isEmpty() && method == "DELETE") {
        m_world.remove(chatId);
        broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
        return ok();
    }
    return notFound(request);
}

// An edit of one of the user's own messages: its words, entities and, when given, new media.
// Outside the notes chat and channels only for two hours after it was sent.
bool DemoService::messageActionRoute(const FakeRequest &request, Chat &chat, const QStringList &rest, FakeReply &reply)
{
    const QByteArray &method = request.method;
    const QString what = rest.value(0);
    // Finds a message by the seq in a path. Text that is not a number gives null, as an unknown
    // seq does, so callers have one case to handle.
    const auto byText = [&chat](const QString &text) -> Message * {
        bool okay = false;
        const qint64 seq = text.toLongLong(&okay);
        for (Message &m : chat.messages)
            if (okay && m.seq == seq)
                return &m;
        return nullptr;
    };
    if (rest.size() == 1 && what == QLatin1String("pin") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> seq = body ? wholeNumber(body->value(QLatin1String("seq"))) : std::nullopt;
        // A seq is valid from 1 up to the chat's last one, since messages are numbered without
        // gaps.
        if (!seq || *seq < 1 || *seq > chat.lastSeq()) {
            reply = badRequest(QStringLiteral("\"seq\" names no message of this chat."));
            return true;
        }
        // In a private chat there are no roles to check, so the user may pin there.
        if (chat.isMulti() && chat.myRole == QLatin1String("member")) {
            reply = FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only admins can pin here."));
            return true;
        }
        // Taken out before it is added, so a seq is never listed twice and pinning again moves it
        // to the end: with [3, 7], pinning 3 gives [7, 3], and unpinning 3 gives [7].
        chat.pinnedSeqs.removeAll(*seq);
        if (!body->value(QLatin1String("unpin")).toBool())
            chat.pinnedSeqs.append(*seq);
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        reply = ok();
        return true;
    }
    if (rest.size() == 2 && what == QLatin1String("messages") && rest[1] == QLatin1String("hide") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("seqs")).isArray()) {
            reply = badRequest(QStringLiteral("\"seqs\" is expected."));
            return true;
        }
        QJsonArray seqs;
        // Entries that are not whole numbers are skipped, and the event lists the seqs that were
        // taken. The messages stay in the chat; the message pages and the search leave them out.
        for (const QJsonValue &value : body->value(QLatin1String("seqs")).toArray())
            if (const std::optional<qint64> seq = wholeNumber(value)) {
                chat.hiddenSeqs.insert(*seq);
                seqs.append(*seq);
            }
        broadcast(QJsonObject{{"type", "messages_hidden"}, {"chat_id", chat.id}, {"seqs", seqs}});
        reply = ok();
        return true;
    }
    if (rest.size() == 2 && what == QLatin1String("messages") && method == "DELETE") {
        Message *message = byText(rest[1]);
        if (!message) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        // One's own messages can be deleted anywhere; those of others just in a group or channel
        // where the user is more than a member.
        if (message->senderId != m_world.me.id && !(chat.isMulti() && chat.myRole != QLatin1String("member"))) {
            reply = FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("You can't delete this message."));
            return true;
        }
        // The message is emptied and marked, not removed from the list: taking it out would shift
        // the ones after it and break the rule that a seq is the index plus one. The pin goes as
        // well, so no pin points at an emptied message.
        message->deleted = true;
        message->text.clear();
        message->mediaId.reset();
        message->entities = QJsonArray();
        chat.pinnedSeqs.removeAll(message->seq);
        broadcast(QJsonObject{{"type", "message_deleted"}, {"message", m_world.messageJson(chat, *message)}});
        reply = ok();
        return true;
    }
    if (rest.size() == 3 && what == QLatin1String("messages") && rest[2] == QLatin1String("reactions") && method == "GET") {
        // Who reacted: the user first, then the others in the order they reacted.
        const Message *message = byText(rest[1]);
        if (!message || message->deleted) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        QJsonArray list;
        if (message->myReaction)
            list.append(QJsonObject{{"emoji", *message->myReaction}, {"user", m_world.userJson(m_world.me, false)}});
        // Each entry pairs an emoji with a user id. Reactions of users the world does not know are
        // left out.
        for (const auto &reaction : message->othersReactions)
            if (const User *user = m_world.user(reaction.second))
                list.append(QJsonObject{{"emoji", reaction.first}, {"user", m_world.userJson(*user, false)}});
        reply = FakeReply::json(list);
        return true;
    }
    if (rest.size() == 3 && what == QLatin1String("messages") && rest[2] == QLatin1String("reaction") && method == "PUT") {
        Message *message = byText(rest[1]);
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!message || message->deleted) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        // A missing body, a null or an empty string takes the user's reaction back; a new emoji
        // replaces the old one, since a message holds one reaction of theirs. The text is cut at
        // 16 UTF-16 units.
        const QJsonValue emoji = body ? body->value(QLatin1String("emoji")) : QJsonValue();
        if (emoji.isString() && !emoji.toString().isEmpty())
            message->myReaction = emoji.toString().left(16);
        else
            message->myReaction.reset();
        // The reactions are taken from the message's own JSON, so the event and the reply have the
        // same form as a loaded message.
        const QJsonObject json = m_world.messageJson(chat, *message);
        const QJsonArray reactions = json.value(QLatin1String("reactions")).toArray();
        broadcast(QJsonObject{{"type", "reactions"}, {"chat_id", chat.id}, {"seq", message->seq}, {"reactions", reactions}});
        reply = FakeReply::json(QJsonObject{{"reactions", reactions}});
        return true;
    }
    return false;
}

// All checks come before the first change, so a refused edit leaves the message as it was.
FakeReply DemoService::editRoute(const FakeRequest &request, Chat &chat, const QString &seqText)
{
    bool okay = false;
    const qint64 seq = seqText.toLongLong(&okay);
    Message *message = nullptr;
    for (Message &m : chat.messages)
        if (okay && m.seq == seq)
            message = &m;
    if (!message)
        return FakeReply::error(404, QStringLiteral("not_found"));
    if (message->senderId != m_world.me.id)
        return FakeReply::error(403, QStringLiteral("not_yours"), QStringLiteral("You can only edit your own messages."));
    // The limit is 7200 seconds: an edit after 7199 passes, one after 7200 is refused.
    if (!chat.notes && chat.type != QLatin1String("channel")
        && message->createdAt.secsTo(QDateTime::currentDateTimeUtc()) >= 2 * 3600)
        return FakeReply::error(400, QStringLiteral("edit_time_over"), QStringLiteral("This message can no longer be edited."));
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value(QLatin1String("text")).isString())
        return badRequest(QStringLiteral("\"text\" is expected."));
    // Starts from the media the message has, so an edit without media_id keeps it. An id the world
    // does not know is refused.
    std::optional<QString> mediaId = message->mediaId;
    if (const QJsonValue media = body->value(QLatin1String("media_id")); media.isString()) {
        if (!m_world.media.contains(media.toString()))
            return FakeReply::error(400, QStringLiteral("invalid_media"));
        mediaId = media.toString();
    }
    const QString text = body->value(QLatin1String("text")).toString();
    // Blank text is allowed as a caption, that is, when the message has media after the edit.
    if (text.trimmed().isEmpty() && !mediaId)
        return FakeReply::error(400, QStringLiteral("empty_message"));
    message->text = text;
    message->entities = entitiesOf(body->value(QLatin1String("entities")));
    // The two can differ just when the request named new media, so mediaId is set here and can be
    // dereferenced. The kind has to follow the media.
    if (mediaId != message->mediaId) {
        message->mediaId = mediaId;
        message->kind = messageKindOf(m_world.media.value(*mediaId).kind);
    }
    message->editedAt = QDateTime::currentDateTimeUtc();
    const QJsonObject json = m_world.messageJson(chat, *message);
    broadcast(QJsonObject{{"type", "message_edited"}, {"message", json}});
    return FakeReply::json(json);
}

QString DemoService::phoneOf(qint64 userId)
{
    return QStringLiteral("+1000555%1").arg(userId % 10000, 4, 10, QLatin1Char('0'));
}

// Imported messages join the chat's history in the order sent; those whose id the chat already
// has are dropped, so a repeated or resumed import brings nothing in twice.
FakeReply DemoService::importInto(const FakeRequest &request, Chat &chat)
{
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value(QLatin1String("messages")).isArray())
        return badRequest(QStringLiteral("\"messages\" is expected."));
    // One set of ids per chat, created empty on its first import, so the same id can be brought
    // into two different chats.
    QSet<QString> &have = m_imported[chat.id];
    qint64 added = 0;
    for (const QJsonValue &value : body->value(QLatin1String("messages")).toArray()) {
        const QJsonObject record = value.toObject();
        const QString id = record.value(QLatin1String("id")).toString();
        // A record without an id could not be recognised the next time, so it is skipped.
        if (id.isEmpty() || have.contains(id))
            continue;
        have.insert(id);
        const bool mine = record.value(QLatin1String("side")).toString() == QLatin1String("me");
        // What is not the user's own is put under the chat's peer, or in a group under the first
        // member. With no members listed it falls back to the user.
        const qint64 sender = mine ? m_world.me.id : chat.peerId.value_or(chat.memberIds.value(0, m_world.me.id));
        QDateTime at = QDateTime::fromString(record.value(QLatin1String("at")).toString(), Qt::ISODateWithMs);
        // A missing or unreadable date becomes the present moment; the message is kept.
        if (!at.isValid())
            at = QDateTime::currentDateTimeUtc();
        QString text = record.value(QLatin1String("text")).toString();
        // In a group the writer may not be a member, so the name, cut to 64 characters, goes in
        // front of the text: "Kai: hello". The 4096 limit below counts this prefix too.
        if (!mine && chat.isMulti())
            text = record.value(QLatin1String("name")).toString().left(64) + QStringLiteral(": ") + text;
        Message &message = m_world.append(chat, sender, text.left(4096), at);
        // Unknown media is ignored and the text still comes in.
        if (const QString media = record.value(QLatin1String("media_id")).toString(); m_world.media.contains(media))
        {
            message.mediaId = media;
            message.kind = m_world.media.value(media).kind;
        }
        ++added;
    }
    // One event for the whole batch instead of one per message, and none when nothing new came in.
    if (added > 0)
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
    if (m_options.say && added > 0)
        m_options.say(QStringLiteral("%1 message(s) were brought into \"%2\".").arg(added).arg(chat.title));
    return FakeReply::json(QJsonObject{{"added", added}});
}

} // namespace quillmar::demo
