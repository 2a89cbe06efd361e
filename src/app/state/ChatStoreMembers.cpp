// Member lists and bot descriptions cached for the run of the store, the own typing frames and
// who types in a chat, and the batched report of the channel posts the user saw.
#include "state/ChatStore.h"
#include "state/ChatRoom.h"

#include <algorithm>

namespace quillmar {

namespace {

constexpr qint64 kTypingResendMs = 3000;
constexpr std::chrono::milliseconds kViewsBatchWait{1500};
// Largest number of posts in one views request; _flushViews splits longer lists.
constexpr qsizetype kViewsPerRequest = 100;

} // namespace

// Memory is filled before the database, so a failed write does not keep the users from being
// known. Both get the same shared record.
void ChatStore::_rememberUsers(const QList<PublicUser> &users)
{
    QList<UserRef> refs;
    refs.reserve(users.size());
    for (const PublicUser &user : users) {
        auto ref = std::make_shared<const PublicUser>(user);
        _people.putUser(ref);
        refs.append(ref);
    }
    if (_db && !refs.isEmpty()) {
        try {
            _db->saveUsers(refs);
        } catch (const LocalDbError &) {
            // The users stay known for this run; the next fetch writes them again.
        }
    }
}

QCoro::Task<QList<Member>> ChatStore::members(qint64 chatId, bool refresh)
{
    if (!refresh) {
        if (std::optional<QList<Member>> known = _people.members(chatId))
            co_return *known;
    }
    const Run run(this);
    QList<Member> list = co_await _api.members(chatId);
    // A late list still goes back to the caller but is not cached, since the store may by now
    // belong to another account.
    if (!run.current())
        co_return list;
    QList<PublicUser> users;
    users.reserve(list.size());
    for (const Member &member : std::as_const(list))
        users.append(member.user);
    _rememberUsers(users);
    // Set before the signals below, so a listener that reads cachedMembers sees the new list.
    _people.setMembers(chatId, list);
    notifyListeners();
    if (const auto room = _roomOf(chatId); room && !room->_removed)
        Q_EMIT room->membersChanged();
    co_return list;
}

// With a user id only that entry leaves the cached list; without one the whole list goes, and the
// next members() call asks the service. An open room is told in both cases, unless it is already
// marked as removed.
void ChatStore::_forgetMembers(qint64 chatId, std::optional<qint64> userId)
{
    if (userId)
        _people.removeMember(chatId, *userId);
    else
        _people.forgetMembers(chatId);
    if (const auto room = _roomOf(chatId); room && !room->_removed)
        Q_EMIT room->membersChanged();
}

std::optional<QList<Member>> ChatStore::cachedMembers(qint64 chatId) const
{
    return _people.members(chatId);
}

// There is no refresh switch as in members(): once an answer is cached, later calls return it
// without a request.
QCoro::Task<BotInfo> ChatStore::botInfo(qint64 botId)
{
    if (std::optional<BotInfo> known = _people.botInfo(botId))
        co_return *known;
    const Run run(this);
    BotInfo info = co_await _api.botInfo(botId);
    if (!run.current())
        co_return info;
    _people.setBotInfo(botId, info);
    notifyListeners();
    co_return info;
}

std::optional<BotInfo> ChatStore::cachedBotInfo(qint64 botId) const
{
    return _people.botInfo(botId);
}

void ChatStore::typing(qint64 chatId)
{
    const Timestamp now = Timestamp::now();
    // Stamped even when the frame cannot go out: a lost typing mark is not worth a retry.
    if (!_people.announceTyping(chatId, now, kTypingResendMs))
        return;
    QJsonObject frame;
    frame.insert(QStringLiteral("type"), QStringLiteral("typing"));
    frame.insert(QStringLiteral("chat_id"), chatId);
    if (_realtime)
        _realtime->send(frame);
}

std::optional<QString> ChatStore::typingText(qint64 chatId) const
{
    if (!isTyping(chatId))
        return std::nullopt;
    const ChatPtr chat = _chats.value(chatId);
    const std::optional<qint64> who = _people.typist(chatId);
    // A name is shown only in a group and only when the typist is known; otherwise the plain text
    // is used.
    if (chat && chat->isGroup() && who)
        return firstNameOf(*who) + QStringLiteral(" is typing\u2026");
    return QStringLiteral("typing\u2026");
}

// Queues a post for the next views report. A post without a seq is ignored, and _viewed keeps one
// already queued or sent from being counted twice.
void ChatStore::reportView(qint64 chatId, std::optional<qint64> seq)
{
    if (!seq)
        return;
    const QString key = seqKey(chatId, *seq);
    if (_viewed.contains(key))
        return;
    _viewed.insert(key);
    // Must be tested before the append below, which creates the chat's entry. _viewsChats keeps
    // the order in which chats were first seen, which the hash does not.
    if (!_viewsPending.contains(chatId))
        _viewsChats.append(chatId);
    _viewsPending[chatId].append(*seq);
    // A running timer is not restarted, so steady scrolling cannot put the report off. Posts seen
    // at 0, 500 and 1400 ms all go out at about 1500 ms.
    if (!_viewsTimer.isActive())
        _viewsTimer.start(kViewsBatchWait);
}

QCoro::Task<> ChatStore::_flushViews()
{
    _viewsTimer.stop();
    // Both collections are taken and emptied before the first wait. Posts seen while the requests
    // run therefore start a new batch of their own.
    const QHash<qint64, QList<qint64>> pending = std::exchange(_viewsPending, {});
    const QList<qint64> order = std::exchange(_viewsChats, {});
    const Run run(this);
    for (qint64 chatId : order) {
        const QList<qint64> seqs = pending.value(chatId);
        bool failed = false;
        // 250 posts go out as 100, 100 and 50. A failed request does not stop the ones after it,
        // because the error is only noted.
        for (qsizetype from = 0; from < seqs.size(); from += kViewsPerRequest) {
            const QList<qint64> chunk = seqs.mid(from, kViewsPerRequest);
            QMap<qint64, qint64> counts;
            bool ok = true;
            try {
                counts = co_await _api.reportViews(chatId, chunk);
            } catch (...) {
                ok = false;
            }
            if (!run.current())
                co_return;
            if (!ok) {
                failed = true;
                continue;
            }
            QList<MessagePtr> changedMessages;
            for (const MessagePtr &message : _messages.value(chatId)) {
                if (!message->seq)
                    continue;
                const auto count = counts.constFind(*message->seq);
                // Only loaded messages whose count really differs are changed, so an answer with
                // no news causes neither a database write nor a notification.
                if (count != counts.constEnd() && message->views != *count)
                    changedMessages.append(_changeMessage(message, [&](ChatMessage &m) { m.views = *count; }));
            }
            if (changedMessages.isEmpty())
                continue;
            if (_db) {
                try {
                    _db->saveMessages(changedMessages);
                } catch (const LocalDbError &) {
                }
            }
            notifyListeners();
        }
        // A failed report lets every post of the chat's batch be reported again when seen.
        if (failed) {
            for (qint64 seq : seqs)
                _viewed.remove(seqKey(chatId, seq));
        }
    }
}

} // namespace quillmar
