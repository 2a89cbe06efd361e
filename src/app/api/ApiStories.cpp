// Story operations of the service.
#include "api/ApiClient.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

namespace {

// Lists, posts, deletes, views and votes on stories through _request, with storyPath building the
// address of a single story. An id of 7 gives "/v1/stories/7", and the tail "/view" makes it
// "/v1/stories/7/view". Lists are parsed entry by entry into typed objects, deleting and viewing
// discard the answer, and a vote hands back the raw JSON object.
QString storyPath(qint64 storyId, const char *tail = "")
{
    return QStringLiteral("/v1/stories/%1%2").arg(storyId).arg(QLatin1String(tail));
}

} // namespace

QCoro::Task<QList<StoryGroup>> ApiClient::stories()
{
    const QJsonValue answer = co_await _request(QStringLiteral("GET"), QStringLiteral("/v1/stories"));
    QList<StoryGroup> groups;
    for (const QJsonValue &entry : json::asArray(answer))
        groups.append(StoryGroup::fromJson(json::asObject(entry, "a story group")));
    co_return groups;
}

QCoro::Task<Story> ApiClient::postStory(QString mediaId, QString caption, std::optional<QJsonObject> music,
                                        QList<QJsonObject> widgets)
{
    QJsonObject body{{QStringLiteral("media_id"), mediaId}, {QStringLiteral("caption"), caption}};
    // Widgets and music are left out of the body when there are none, so a plain story sends just
    // its media id and caption. The caption is sent even when empty.
    if (!widgets.isEmpty()) {
        QJsonArray list;
        // Widgets are copied in the caller's order and without a look at their content.
        for (const QJsonObject &widget : widgets)
            list.append(widget);
        body.insert(QStringLiteral("widgets"), list);
    }
    if (music)
        body.insert(QStringLiteral("music"), *music);
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(QStringLiteral("POST"), QStringLiteral("/v1/stories"), options);
    co_return Story::fromJson(json::asObject(answer));
}

QCoro::Task<> ApiClient::deleteStory(qint64 storyId)
{
    co_await _request(QStringLiteral("DELETE"), storyPath(storyId));
}

QCoro::Task<> ApiClient::viewStory(qint64 storyId)
{
    co_await _request(QStringLiteral("POST"), storyPath(storyId, "/view"));
}

QCoro::Task<QJsonObject> ApiClient::voteStory(qint64 storyId, qint64 option)
{
    // The option goes out as a number, with no range check on this side.
    const QJsonObject body{{QStringLiteral("option"), option}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(QStringLiteral("POST"), storyPath(storyId, "/vote"), options);
    co_return json::asObject(answer);
}

QCoro::Task<QList<StoryViewer>> ApiClient::storyViewers(qint64 storyId)
{
    const QJsonValue answer = co_await _request(QStringLiteral("GET"), storyPath(storyId, "/viewers"));
    QList<StoryViewer> viewers;
    for (const QJsonValue &entry : json::asArray(answer))
        viewers.append(StoryViewer::fromJson(json::asObject(entry, "a story viewer")));
    co_return viewers;
}

} // namespace quillmar
