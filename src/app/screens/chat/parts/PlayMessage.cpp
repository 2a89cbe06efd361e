/*
 * Starts, resumes or seeks a voice or audio message and records how the attempt went. The work is
 * one coroutine: it finds the file, hands it to the player under a time limit, notes the outcome
 * in the cache's log and falls back to a notice or another program. Page and services can
 * disappear at each wait, so they are checked again afterwards.
 */
#include "screens/chat/parts/PlayMessage.h"

#include "media/MediaCache.h"
#include "media/PlayQueue.h"
#include "media/VoicePlayer.h"
#include "screens/chat/parts/MediaFrame.h"
#include "state/ChatStore.h"
#include "state/PlayNext.h"
#include "ui/SnackBar.h"
#include "util/TimeLimit.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>

namespace quillmar::chat {

void showNotice(QWidget *view, const QString &text)
{
    if (!view)
        return;
    // A view without a snack bar host shows nothing, and no error is raised.
    if (ui::SnackBarHost *host = ui::SnackBarHost::of(view)) {
        ui::SnackBarRequest request;
        request.text = text;
        request.duration = std::chrono::seconds(4);
        host->show(std::move(request));
    }
}

QCoro::Task<> playMessage(QWidget *view, PlayServices services, ChatMessage message,
                          std::function<void(bool)> onLoading, std::optional<double> startAt)
{
    // Weak pointers, because the raw ones may dangle once a co_await has given control back.
    const QPointer<QWidget> page(view);
    const QPointer<VoicePlayer> player(services.player);
    const QPointer<MediaCache> cache(services.cache);
    const QPointer<ChatStore> store(services.store);
    if (!player || !cache || !store)
        co_return;
    const bool voice = playKindOf(message) != PlayKind::audio;
    const QString key = playKeyOf(message);
    const QString event = voice ? QStringLiteral("voice") : QStringLiteral("audio");

    // The player already holds this message, so no file search is made and toggle() gets an empty
    // path.
    if (player->currentId() == key) {
        if (startAt) {
            co_await player->seek(*startAt);
        } else {
            auto result = co_await player->toggle(key, QString());
            (void)result;
        }
        co_return;
    }

    QElapsedTimer clock;
    clock.start();
    if (onLoading)
        onLoading(true);
    const std::optional<QString> path = co_await playablePath(message, *cache);
    // Called before the checks below, so an early return leaves no loading state behind. It runs
    // even if the page has gone, which the callback must bear.
    if (onLoading)
        onLoading(false);
    if (!player || !cache || !store)
        co_return;

    if (!path) {
        if (message.media && cache->isGone(*message.media)) {
            if (page)
                co_await showMediaGone(page, store, message);
            co_return;
        }
        QJsonObject record;
        record.insert(QStringLiteral("ev"), event);
        record.insert(QStringLiteral("ok"), false);
        record.insert(QStringLiteral("step"), QStringLiteral("download"));
        record.insert(QStringLiteral("ms"), clock.elapsed());
        cache->note(record);
        showNotice(page, voice ? QStringLiteral("Couldn't load the voice message") : QStringLiteral("Couldn't load the audio"));
        co_return;
    }

    // The time of the file search alone; "ms" below also includes the player's answer.
    const qint64 got = clock.elapsed();
    const auto [label, title] = playTitles(*store, message);
    PlayOptions options;
    options.label = label;
    options.title = title;
    options.voice = voice;
    options.next = nextAfter(*store, *cache, message);
    options.startAt = startAt.value_or(0.0);
    std::optional<QString> err;
    try {
        auto started = player->toggle(key, *path, std::move(options));
        err = co_await withTimeLimit(std::move(started), playAnswerLimit);
    } catch (const std::exception &error) {
        // An exception ends up as an error text too, so a start that threw is logged and handled
        // like a refused one.
        err = QStringLiteral("stuck: ") + QString::fromUtf8(error.what());
    }
    // Only the cache is required from here on; without a player the record just gets an empty
    // step.
    if (!cache)
        co_return;
    const QFileInfo file(*path);
    QJsonObject record;
    record.insert(QStringLiteral("ev"), event);
    record.insert(QStringLiteral("ok"), !err.has_value());
    record.insert(QStringLiteral("got_ms"), got);
    record.insert(QStringLiteral("ms"), clock.elapsed());
    record.insert(QStringLiteral("step"), player ? player->trail() : QString());
    // -1 marks a missing file, which sets it apart from an empty one with 0 bytes.
    record.insert(QStringLiteral("bytes"), file.exists() ? file.size() : qint64(-1));
    if (err)
        record.insert(QStringLiteral("err"), *err);
    cache->note(record);
    if (!err)
        co_return;
    if (voice) {
        showNotice(page, QStringLiteral("Couldn't play this voice message"));
        co_return;
    }
    // The type on the media record wins over the local one; it stays unset when both are empty.
    std::optional<QString> mime;
    if (message.media && !message.media->mime.isEmpty())
        mime = message.media->mime;
    else if (message.local && !message.local->mime.isEmpty())
        mime = message.local->mime;
    const OpenOutcome opened = co_await openOutside(page, *path, mime);
    if (!opened.ok)
        showNotice(page, kAudioRefused);
}

} // namespace quillmar::chat
