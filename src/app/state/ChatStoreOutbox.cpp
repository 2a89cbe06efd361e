// The outbox's frames and uploads: the "send" frame of a message, and the upload of a message's
// file (after shrinking a big video) that precedes its frame. Discarding a message cancels its
// upload; a message that left the outbox meanwhile is neither stored nor framed afterwards.
#include "state/ChatStore.h"

#include "api/ApiException.h"
#include "media/MediaTools.h"

#include <QFileInfo>
#include <QJsonArray>

namespace quillmar {

namespace {

// Progress has to rise by this much before listeners hear of it again: once 0.30 is published,
// 0.31 is dropped and 0.33 passes.
constexpr double kProgressStep = 0.02;
// The part of the progress bar that belongs to shrinking a video. The upload gets the rest, so a
// half-done upload after compression shows 0.4 + 0.5 * 0.6 = 0.7.
constexpr double kCompressShare = 0.4;

// A refusal the next re-send would meet again makes the message failed; a passing trouble
// (no connection, the token, too many requests, the service itself) leaves it pending.
bool failsForGood(std::exception_ptr error)
{
    // An exception_ptr can't be inspected directly; rethrowing it is how its type and status are
    // read.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // A 400 or 413 is final; 401, 429 and a 503 are not, so those messages stay pending and
        // are tried again after a later sync.
        return e.status >= 400 && e.status <= 499 && e.status != 401 && e.status != 429;
    } catch (...) {
        // Whatever is not an ApiException counts as final too. A cancelled upload must therefore
        // be ruled out before this is asked, as _upload does with `left`.
        return true;
    }
}

} // namespace

// Returns false without a realtime link, otherwise what the link's send returns. The callers
// ignore the result: an unsent message is still stored as pending, and _resendPending builds its
// frame again under the same client_msg_id.
bool ChatStore::_sendFrame(const ChatMessage &message)
{
    if (!_realtime)
        return false;
    QJsonObject frame;
    frame.insert(QStringLiteral("type"), QStringLiteral("send"));
    frame.insert(QStringLiteral("chat_id"), message.chatId);
    frame.insert(QStringLiteral("client_msg_id"), message.clientMsgId);
    frame.insert(QStringLiteral("text"), message.text);
    // The key is present in every frame; a message that replies to nothing carries JSON null.
    frame.insert(QStringLiteral("reply_to_seq"), message.replyToSeq ? QJsonValue(*message.replyToSeq) : QJsonValue());
    if (message.media)
        frame.insert(QStringLiteral("media_id"), message.media->id);
    if (message.local && message.local->album)
        frame.insert(QStringLiteral("album"), *message.local->album);
    if (message.extra) {
        const QJsonValue entities = message.extra->value(QLatin1String("entities"));
        if (entities.isArray())
            frame.insert(QStringLiteral("entities"), entities);
        // The message keeps the story itself in `extra`, while the frame carries only its id.
        if (const std::optional<StoryRef> story = message.storyReply())
            frame.insert(QStringLiteral("reply_to_story"), story->id);
        if (message.extra->value(QLatin1String("no_preview")) == QJsonValue(true))
            frame.insert(QStringLiteral("no_preview"), true);
    }
    // Silence is looked up in the outbox by client id and is not part of the message, so it has to
    // be marked before the frame is built.
    if (_outbox.silent(message.clientMsgId))
        frame.insert(QStringLiteral("silent"), true);
    return _realtime->send(frame);
}

// Runs in stages: shrink the video if needed, upload the overlay, upload the file, send the frame.
// Records are replaced and not edited, so `message` is rebound after each change and later stages
// work on the newest one.
QCoro::Task<> ChatStore::_upload(MessagePtr message)
{
    // A message that already has `media` was uploaded before and needs only its frame, which the
    // callers send themselves.
    if (!message->local || message->media)
        co_return;
    const QString id = message->clientMsgId;
    // Without a token from the outbox nothing starts. This one token is shared by the requests,
    // the progress callback and endUpload, so cancelling it reaches them all.
    const std::shared_ptr<UploadCancel> cancel = _outbox.beginUpload(id);
    if (!cancel)
        co_return;
    const Run run(this);
    const std::shared_ptr<LocalDb> db = _db;
    notifyListeners();

    // Shared because the callback is copied into both the compression and the upload lambdas; the
    // copies must compare against one last published value.
    auto published = std::make_shared<double>(0.0);
    const auto progress = [run, id, published, cancel](double p) {
        if (!run.current() || cancel->cancelled())
            return;
        // Small steps are skipped, but 1.0 passes whatever came before, so the bar can reach its
        // end.
        if (p < *published + kProgressStep && p < 1.0)
            return;
        *published = p;
        ChatStore *store = run.store();
        store->_outbox.setProgress(id, p);
        store->notifyListeners();
    };

    std::exception_ptr failure;
    try {
        double base = 0.0;
        if (needsVideoCompression(*message->local)) {
            base = kCompressShare;
            LocalAttachment smaller =
                co_await compressVideo(*message->local, [progress](double f) { progress(kCompressShare * f); });
            if (!run.current())
                co_return;
            // The run is checked before this, since the question reads the store's chats. Throwing
            // leads to the common ending below, where the upload is closed.
            if (!_stillInOutbox(*message, *cancel))
                throw UploadCancelled();
            // The smaller file replaces the original in the record and in its row, so a later
            // retry starts from it.
            message = _changeMessage(message, [&](ChatMessage &m) { m.local = smaller; });
            if (db)
                db->saveMessage(*message);
        }
        const LocalAttachment local = *message->local;
        const std::optional<QString> overlayId = co_await _uploadOverlay(local, cancel);
        if (!run.current())
            co_return;
        if (!_stillInOutbox(*message, *cancel))
            throw UploadCancelled();
        const UploadOptions options = UploadOptions()
                                          .withDuration(local.durationMs)
                                          .withMirror(local.mirror)
                                          .withWaveform(local.waveform)
                                          .withOverlay(overlayId)
                                          .withCancel(cancel)
                                          .withProgress([progress, base](double u) { progress(base + u * (1.0 - base)); });
        const MediaInfo media = co_await _api.uploadMedia(local.kind, local.path, local.name, local.mime, options);
        if (!run.current())
            co_return;
        if (!_stillInOutbox(*message, *cancel))
            throw UploadCancelled();
        // Set before the frame, which takes media_id from it, and stored so that a retry or
        // re-send after a lost link frames the message without uploading again.
        message = _changeMessage(message, [&](ChatMessage &m) { m.media = media; });
        if (db)
            db->saveMessage(*message);
        _sendFrame(*message);
    } catch (...) {
        // Kept for later, so that success, failure and cancelling all pass through the same
        // endUpload.
        failure = std::current_exception();
    }
    if (!run.current())
        co_return;
    // A message that left the outbox keeps no trace: no status, no row.
    const bool left = !_stillInOutbox(*message, *cancel);
    // A discarded message is never marked failed, even though its cancellation arrives here as an
    // exception.
    if (failure && !left && failsForGood(failure))
        message = _changeMessage(message, [](ChatMessage &m) { m.status = SendStatus::failed; });
    _outbox.endUpload(id, cancel);
    notifyListeners();
    // Success was stored when `media` was set. Here the row is written after a failure, as failed
    // or still pending.
    if (failure && !left && db)
        db->saveMessage(*message);
}

// Gives nullopt when there is no overlay to send: another kind than video, no path, or a file that
// no longer exists. A failed upload throws, so the caller never goes on without an overlay that
// was wanted.
QCoro::Task<std::optional<QString>> ChatStore::_uploadOverlay(LocalAttachment attachment,
                                                             std::shared_ptr<UploadCancel> cancel)
{
    if (attachment.kind != QLatin1String("video") || !attachment.overlayPath ||
        !QFileInfo::exists(*attachment.overlayPath))
        co_return std::nullopt;
    const UploadOptions options = UploadOptions().withCancel(cancel);
    const MediaInfo overlay = co_await _api.uploadMedia(QStringLiteral("overlay"), *attachment.overlayPath,
                                                        QStringLiteral("overlay.png"), QStringLiteral("image/png"),
                                                        options);
    co_return overlay.id;
}

} // namespace quillmar
