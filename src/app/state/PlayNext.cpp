/*
 * Works out the titles of a playable message and what plays after it. nextAfter packs the message
 * into a callable; when that runs, findNext scans the chat as it stands then, and the item it
 * yields carries a new continuation for its own successor. The store and the cache are held
 * through QPointer because either may be destroyed before the callable runs or while a path is
 * awaited.
 */
#include "state/PlayNext.h"

#include "media/MediaCache.h"
#include "state/ChatStore.h"

#include <QPointer>

#include <algorithm>

namespace quillmar {

namespace {

QString senderName(const ChatStore &store, const ChatMessage &message)
{
    try {
        const ChatPtr chat = store.chat(message.chatId);
        if (chat && chat->type == QLatin1String("channel"))
            return chat->title;
        return labels::nameOf(store.labelReads(), message.senderId);
    } catch (const std::exception &) {
        // A failed lookup gives an empty name; playTitles then labels an audio file "Audio".
        return {};
    }
}

QCoro::Task<std::optional<PlayItem>> findNext(QPointer<ChatStore> store, QPointer<MediaCache> cache,
                                              ChatMessage message)
{
    const std::optional<PlayKind> kind = playKindOf(message);
    if (!kind || !message.seq || !store || !cache)
        co_return std::nullopt;
    const qint64 after = *message.seq;
    QList<MessagePtr> later;
    // With after = 7, a message without a seq counts as -1 and is left out, so the sort below can
    // dereference seq.
    for (const MessagePtr &other : store->room(message.chatId)->messages()) {
        if (other->seq.value_or(-1) > after && other->status == SendStatus::sent && playKindOf(*other) == kind)
            later.append(other);
    }
    std::sort(later.begin(), later.end(), [](const MessagePtr &a, const MessagePtr &b) { return *a->seq < *b->seq; });
    for (const MessagePtr &candidate : later) {
        if (!store || !cache)
            co_return std::nullopt;
        if (candidate->media && !candidate->local && cache->isGone(*candidate->media))
            continue;
        const std::optional<QString> path = co_await playablePath(*candidate, *cache);
        if (!path)
            continue;
        // The wait for the path may have outlived the store or the cache, so both are checked
        // again before use.
        if (!store || !cache)
            co_return std::nullopt;
        const auto [label, title] = playTitles(*store, *candidate);
        PlayItem item;
        item.id = playKeyOf(*candidate);
        item.path = *path;
        item.title = title;
        item.label = label;
        item.voice = kind == PlayKind::voice;
        item.next = nextAfter(*store, *cache, *candidate);
        co_return item;
    }
    co_return std::nullopt;
}

} // namespace

std::pair<QString, QString> playTitles(const ChatStore &store, const ChatMessage &message)
{
    const QString name = senderName(store, message);
    if (playKindOf(message) != PlayKind::audio)
        return {QStringLiteral("Voice message"), name};
    QString file = message.media ? message.media->name : message.local ? message.local->name : QString();
    if (file.isEmpty())
        file = QStringLiteral("Audio");
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // "a.b.mp3" becomes "a.b", while ".mp3", whose dot is at 0, stays whole.
    if (dot > 0)
        file = file.left(dot);
    return {name.isEmpty() ? QStringLiteral("Audio") : name, file};
}

PlayContinuation nextAfter(ChatStore &store, MediaCache &cache, ChatMessage message)
{
    return [store = QPointer<ChatStore>(&store), cache = QPointer<MediaCache>(&cache),
            message = std::move(message)]() { return findNext(store, cache, message); };
}

} // namespace quillmar
