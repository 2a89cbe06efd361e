#pragma once
// The options of the media transfers (ApiClient::uploadMedia and its requests) and their time
// limits. The option classes are built with chained setters and are deliberately not
// aggregates: g++ 12 destroys an aggregate temporary with a non-trivial member twice when it
// appears inside a co_await expression.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace quillmar {

// The time limits of uploads and downloads, one set per process. Tests shorten them.
struct TransferLimits {
    std::chrono::milliseconds wholeUploadHead{std::chrono::hours(4)}; // the single multipart POST
    std::chrono::milliseconds finishHead{std::chrono::hours(4)};      // POST ".../finish" of a resumable upload
    std::chrono::milliseconds pieceHead{std::chrono::seconds(180)};   // each PUT of a piece
    std::chrono::milliseconds callHead{std::chrono::seconds(15)};     // the other requests of a resumable upload
    std::chrono::milliseconds finishingWait{std::chrono::seconds(5)}; // extra wait while the service assembles
    std::chrono::milliseconds downloadHead{std::chrono::seconds(30)};
    std::chrono::milliseconds downloadChunkGap{std::chrono::seconds(60)}; // silence allowed between body chunks
};

// A way to stop an upload that runs. Whoever started the upload calls `cancel`; the upload then
// aborts the request under way, waits no longer between its tries, and ends with UploadCancelled.
// Shared between the starter and the upload; used on the UI thread only.
class UploadCancel {
public:
    bool cancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        const std::map<int, std::function<void()>> hooks = std::move(m_hooks);
        m_hooks.clear();
        for (const auto &entry : hooks)
            entry.second();
    }
    // Runs `hook` once when the upload is cancelled (at once when it already is); the number
    // returned drops it again.
    int onCancel(std::function<void()> hook)
    {
        if (m_cancelled) {
            hook();
            return 0;
        }
        const int id = ++m_next;
        m_hooks.emplace(id, std::move(hook));
        return id;
    }
    void drop(int id) { m_hooks.erase(id); }

private:
    bool m_cancelled = false;
    int m_next = 0;
    std::map<int, std::function<void()>> m_hooks;
};

// How ApiClient::uploadMedia ends once its UploadCancel was raised. Not an ApiException: no
// answer of the service is behind it.
class UploadCancelled : public std::runtime_error {
public:
    UploadCancelled() : std::runtime_error("the upload was cancelled") {}
};

// The named arguments of ApiClient::uploadMedia:
//   api.uploadMedia("video", path, name, mime, UploadOptions().withDuration(ms).withProgress(f))
class UploadOptions {
public:
    UploadOptions() {}

    std::optional<qint64> durationMs;                 // audio or video length
    std::optional<QString> mirror;                    // mirroring hint; sent only when not empty
    std::function<void(double fraction)> onProgress;  // 0.0 to 1.0
    std::optional<QString> overlayId;                 // media id of a drawn overlay uploaded before
    std::optional<QList<qint64>> waveform;            // voice-note waveform; sent only when not empty
    std::shared_ptr<UploadCancel> cancel;             // none: the upload runs to its end

    UploadOptions withDuration(std::optional<qint64> value) const
    {
        UploadOptions next = *this;
        next.durationMs = value;
        return next;
    }
    UploadOptions withMirror(std::optional<QString> value) const
    {
        UploadOptions next = *this;
        next.mirror = std::move(value);
        return next;
    }
    UploadOptions withProgress(std::function<void(double)> callback) const
    {
        UploadOptions next = *this;
        next.onProgress = std::move(callback);
        return next;
    }
    UploadOptions withOverlay(std::optional<QString> mediaId) const
    {
        UploadOptions next = *this;
        next.overlayId = std::move(mediaId);
        return next;
    }
    UploadOptions withWaveform(std::optional<QList<qint64>> values) const
    {
        UploadOptions next = *this;
        next.waveform = std::move(values);
        return next;
    }
    UploadOptions withCancel(std::shared_ptr<UploadCancel> token) const
    {
        UploadOptions next = *this;
        next.cancel = std::move(token);
        return next;
    }
};

// How one request of a resumable upload is made (ApiClient::_piecesCall).
class PiecesCallOptions {
public:
    PiecesCallOptions() {}

    // A streamed PUT body with its exact length. _piecesCall takes the device over (it must be
    // created with new and is deleted with the request), so a set of options is used once.
    QIODevice *body = nullptr;
    qint64 bodyLength = 0;
    std::optional<QJsonValue> json;                   // sent as "application/json"
    bool network = true;                              // a transport failure throws; false: answers (0, null)
    bool refreshToken = false;
    std::optional<std::chrono::milliseconds> timeout; // head limit; callHead, or pieceHead with a body

    PiecesCallOptions withBody(QIODevice *stream, qint64 length) const
    {
        PiecesCallOptions next = *this;
        next.body = stream;
        next.bodyLength = length;
        return next;
    }
    PiecesCallOptions withJson(QJsonValue value) const
    {
        PiecesCallOptions next = *this;
        next.json = std::move(value);
        return next;
    }
    PiecesCallOptions failuresAsAnswers() const
    {
        PiecesCallOptions next = *this;
        next.network = false;
        return next;
    }
    PiecesCallOptions withFreshToken() const
    {
        PiecesCallOptions next = *this;
        next.refreshToken = true;
        return next;
    }
    PiecesCallOptions withTimeout(std::chrono::milliseconds limit) const
    {
        PiecesCallOptions next = *this;
        next.timeout = limit;
        return next;
    }
};

} // namespace quillmar
