// The service's searches: people, bots and channels across the service, messages and shared
// media across all chats, and one chat's history. Every query text and kind is form-encoded, so
// whatever the user types stays one query value.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"
#include "util/UrlParts.h"

namespace quillmar {

namespace {


// Builds search paths with their paging values, sends them as GET requests and turns the answers
// into typed results. The two searches over messages in all chats share hitsOf, while the search
// in one chat yields whole ChatMessage objects and the service-wide search reads a single object.
// Optional filters are appended only when they are set. No position is remembered between calls,
// so a caller that pages must pass the next offset or sequence number itself.
QList<SearchHitInfo> hitsOf(const QJsonValue &answer)
{
    QList<SearchHitInfo> hits;
    for (const QJsonValue &entry : json::asArray(answer))
        hits.append(SearchHitInfo::fromJson(json::asObject(entry, "a found message")));
    return hits;
}

} // namespace

// The limit comes before the offset in the parameters although the path has them the other way
// round. Both are qint64, so swapped arguments would compile unnoticed.
QCoro::Task<QuillmarFound> ApiClient::searchQuillmar(QString query, QString kind, qint64 limit, qint64 offset)
{
    const QString path = QStringLiteral("/v1/search?q=") + url::formValue(query) + QStringLiteral("&kind=")
                         + url::formValue(kind) + QStringLiteral("&offset=") + QString::number(offset)
                         + QStringLiteral("&limit=") + QString::number(limit);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return QuillmarFound::fromJson(json::asObject(answer));
}

QCoro::Task<QList<SearchHitInfo>> ApiClient::searchMessages(QString query, qint64 limit, qint64 offset, bool perChat)
{
    QString path = QStringLiteral("/v1/messages/search?q=") + url::formValue(query) + QStringLiteral("&offset=")
                   + QString::number(offset) + QStringLiteral("&limit=") + QString::number(limit);
    // The key is left out when perChat is false; no "false" value is sent.
    if (perChat)
        path += QStringLiteral("&per_chat=true");
    const QJsonValue answer = co_await _request(kGet, path);
    co_return hitsOf(answer);
}

QCoro::Task<QList<SearchHitInfo>> ApiClient::sharedEverywhere(QString kind, qint64 offset, QString query)
{
    // The page size is fixed by kSharedPageSize, so the caller chooses only where the page starts.
    QString path = QStringLiteral("/v1/messages/shared?kind=") + url::formValue(kind) + QStringLiteral("&offset=")
                   + QString::number(offset) + QStringLiteral("&limit=") + QString::number(kSharedPageSize);
    // An empty query drops the q key, which leaves a listing by kind alone.
    if (!query.isEmpty())
        path += QStringLiteral("&q=") + url::formValue(query);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return hitsOf(answer);
}

QCoro::Task<QList<ChatMessage>> ApiClient::searchChat(qint64 chatId, QString query, std::optional<qint64> beforeSeq)
{
    // The chat id is filled in before the query is appended. An encoded query can hold sequences
    // such as "%20", which a later arg call would take for a place marker and overwrite.
    QString path = QStringLiteral("/v1/chats/%1/search?q=").arg(chatId) + url::formValue(query)
                   + QStringLiteral("&low=1");
    // The test is for presence, not for a nonzero number: 120 adds "&before_seq=120", and a 0 that
    // was passed is sent as well.
    if (beforeSeq)
        path += QStringLiteral("&before_seq=") + QString::number(*beforeSeq);
    const QJsonValue answer = co_await _request(kGet, path);
    QList<ChatMessage> messages;
    for (const QJsonValue &entry : json::asArray(answer))
        messages.append(ChatMessage::fromServiceJson(json::asObject(entry, "a found message")));
    co_return messages;
}

} // namespace quillmar
