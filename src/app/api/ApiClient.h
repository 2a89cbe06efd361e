#pragma once
// The one client of the service's HTTPS JSON API. Every JSON operation goes through _request,
// which signs the request, adds the client headers, limits the wait for the answer's head and
// turns error answers into ApiException. The operations themselves live in one source file per
// group (ApiAuth.cpp, ...).

#include "api/ApiException.h"
#include "api/TransferOptions.h"
#include "models/MediaInfo.h"
#include "models/PublicUser.h"
#include "models/Story.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QUrl;

namespace quillmar {

class Auth;

struct AuthOptions {
    bool phone = false; // whether sign-in by phone number is offered
};

// How one request is made. Build it with the chained setters:
//   _request("POST", path, RequestOptions().withBody(json).withTimeout(40s))
// It is deliberately not an aggregate: g++ 12 destroys an aggregate temporary that holds a
// non-trivial member twice when it appears inside a co_await expression.
class RequestOptions {
public:
    RequestOptions() {}

    std::optional<QJsonValue> body;                   // sent as JSON when given
    bool refreshToken = false;                        // ask the token source for a fresh token
    bool signedIn = true;                             // send "Authorization: Bearer …"
    std::optional<std::chrono::milliseconds> timeout; // wait for the answer's head; 15 s when none

    RequestOptions withBody(QJsonValue value) const
    {
        RequestOptions next = *this;
        next.body = std::move(value);
        return next;
    }
    RequestOptions signedOut() const
    {
        RequestOptions next = *this;
        next.signedIn = false;
        return next;
    }
    RequestOptions withFreshToken() const
    {
        RequestOptions next = *this;
        next.refreshToken = true;
        return next;
    }
    RequestOptions withTimeout(std::chrono::milliseconds limit) const
    {
        RequestOptions next = *this;
        next.timeout = limit;
        return next;
    }
};

class ApiClient {
public:
    // Yields the bearer token, or nullopt when nobody is signed in; `refresh` asks for a new one.
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>(bool refresh)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    // `http` is not owned; when null the client makes and owns a default one.
    ApiClient(bool quiet, QNetworkAccessManager *http, TokenSource tokenSource);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    bool quiet() const { return m_quiet; }
    QNetworkAccessManager &http() const { return *m_http; }

    // ---- process-wide ----------------------------------------------------------------------
    // The authentication object of the signed-in account; start-up points it at Accounts::auth,
    // so switching accounts switches the token without rebuilding the client.
    static std::function<Auth &()> currentAuth;
    // Called (never awaited) when the service answers "session_ended" / "password_needed".
    static std::function<void()> onSessionEnded;
    static std::function<void()> onPasswordNeeded;
    // Wait before retry number `attempt` of an upload in pieces: 2^(attempt-1) s, 0 above 64.
    static std::function<std::chrono::seconds(int attempt)> retryWait;
    static std::chrono::seconds defaultRetryWait(int attempt);

    // The token source of the start-up client: the signed-in user of currentAuth().
    static QCoro::Task<std::optional<QString>> _firebaseToken(bool refresh);

    // ---- pipeline --------------------------------------------------------------------------
    QCoro::Task<QString> idToken(bool refresh = false);
    // The decoded JSON of the answer; Null when the body is empty or not JSON.
    QCoro::Task<QJsonValue> _request(QString method, QString path, RequestOptions options = RequestOptions());
    static QJsonValue _decode(const QByteArray &body);
    static ApiException _apiError(int status, const QJsonValue &body);

    // ---- session ---------------------------------------------------------------------------
    QCoro::Task<Me> startSession();
    QCoro::Task<Me> getMe();
    QCoro::Task<AuthOptions> authOptions();

    // ---- diagnostics -----------------------------------------------------------------------
    // Posts the events to "/v1/debug/log", each with the app version "v" unless it has its own.
    QCoro::Task<> sendDebugLog(QList<QJsonObject> events);

    // ---- media transfers (MediaUpload.cpp, MediaDownload.cpp) ------------------------------
    // Time limits of the transfers, shared by all instances.
    static TransferLimits transferLimits;

    // Sends the file at `path` and returns the service's record of the stored media. Files of
    // 3 MiB and more go up in resumable pieces (remembered in "uploads_in_pieces.json" for
    // 20 hours, so a failed upload of the same file continues later); smaller files, and every
    // file when the service offers no pieces, go up in one multipart request. The file is
    // streamed from disk. Failures are ApiException; their detail is the text to show.
    QCoro::Task<MediaInfo> uploadMedia(QString kind, QString path, std::optional<QString> name,
                                       std::optional<QString> mime, UploadOptions options = UploadOptions());
    // The single multipart request; `refresh` asks for a fresh token (one retry on "invalid_token").
    QCoro::Task<MediaInfo> _uploadWhole(QString kind, QString path, std::optional<QString> name,
                                        std::optional<QString> mime, UploadOptions options, bool refresh);
    // The upload in pieces; nullopt when the service offers none (the caller sends the file whole).
    QCoro::Task<std::optional<MediaInfo>> _uploadInPieces(QString kind, QString path, std::optional<QString> name,
                                                          std::optional<QString> mime, UploadOptions options,
                                                          qint64 size);
    // The content type to send: `mime` when it parses as one, else "application/octet-stream".
    static QString _mediaType(const std::optional<QString> &mime);
    // One request of a resumable upload: the token, the client headers, and the answer as
    // (status, decoded body). With `network` false a transport failure answers (0, null).
    QCoro::Task<std::pair<int, QJsonValue>> _piecesCall(QString method, QString path,
                                                        PiecesCallOptions options = PiecesCallOptions());

    // Fetches the media at `url` (absolute, or a path under the API origin) into `target`
    // through `target` + ".part": a partial file left by an earlier attempt is continued with
    // "Range: bytes=N-" unless `fromStart`, and the target appears only once the whole body has
    // arrived. `onProgress` hears fractions when the total length is known; `log` hears short
    // diagnostic notes (never the token). Failures: ApiException with the answer's status
    // (404 "not_found", else "http_" + status), or status 0 "network_error" when the network
    // failed ("Download interrupted" once the body had begun; the partial file is kept).
    QCoro::Task<> download(QString url, QString target, std::function<void(double)> onProgress,
                           std::function<void(const QString &)> log, bool fromStart = false);
    // The start of the range in a "content-range" value ("bytes 1000-1999/2000" gives 1000).
    static std::optional<qint64> _rangeStart(const std::optional<QString> &contentRange);

    // Whether a transfer to `url` carries the bearer token. The token goes only to the service's
    // own origin (apiBase: scheme, host and port); another host is reached only over https,
    // without it.
    enum class TokenUse { send, omit, refuse };
    static TokenUse tokenUseFor(const QUrl &url);

    // ---- stories (ApiStories.cpp) ----------------------------------------------------------
    // Every current story group, in the order sent.
    QCoro::Task<QList<StoryGroup>> stories();
    // Posts the uploaded media as a story; `widgets` in StoryWidget::toJson form, `music` in
    // StorySong::toJson form. Each is sent only when given.
    QCoro::Task<Story> postStory(QString mediaId, QString caption, std::optional<QJsonObject> music,
                                 QList<QJsonObject> widgets);
    QCoro::Task<> deleteStory(qint64 storyId);
    QCoro::Task<> viewStory(qint64 storyId);
    // The answer object: the caller reads "counts" and "my_vote".
    QCoro::Task<QJsonObject> voteStory(qint64 storyId, qint64 option);
    QCoro::Task<QList<StoryViewer>> storyViewers(qint64 storyId);

private:
    const bool m_quiet;
    std::unique_ptr<QNetworkAccessManager> m_ownedHttp;
    QNetworkAccessManager *m_http;
    const TokenSource m_tokenSource;
};

} // namespace quillmar
