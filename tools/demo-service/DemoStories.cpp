// The user's own stories: posting one keeps its media, caption and the link and poll widgets
// placed on it, and the story list shows them as the user's group for a day.
#include "DemoService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// A widget as the client sends it, with only what a story widget carries; none for anything
// that is neither a link nor a poll or lacks its content.
std::optional<QJsonObject> widgetOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject in = value.toObject();
    const QString type = in.value(QLatin1String("type")).toString();
    QJsonObject out{{"type", type}};
    for (const char *key : {"x", "y", "w", "angle"})
        out.insert(QLatin1String(key), in.value(QLatin1String(key)).toDouble(key[0] == 'w' ? 0.6 : key[0] == 'a' ? 0 : 0.5));
    if (type == QLatin1String("link")) {
        const QString url = in.value(QLatin1String("url")).toString();
        if (url.isEmpty())
            return std::nullopt;
        out.insert("url", url);
        out.insert("label", in.value(QLatin1String("label")).toString());
        return out;
    }
    if (type == QLatin1String("poll")) {
        const QJsonArray options = in.value(QLatin1String("options")).toArray();
        if (in.value(QLatin1String("question")).toString().isEmpty() || options.size() < 2)
            return std::nullopt;
        out.insert("question", in.value(QLatin1String("question")).toString());
        out.insert("options", options);
        QJsonArray counts;
        for (qsizetype i = 0; i < options.size(); ++i)
            counts.append(0);
        out.insert("counts", counts);
        return out;
    }
    return std::nullopt;
}

} // namespace

FakeReply DemoService::postStory(const FakeRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString mediaId = body.value(QLatin1String("media_id")).toString();
    if (mediaId.isEmpty())
        return FakeReply::error(400, QStringLiteral("media_required"), QStringLiteral("A story needs a photo or a video."));
    QJsonArray widgets;
    int polls = 0;
    for (const QJsonValue &value : body.value(QLatin1String("widgets")).toArray())
        if (std::optional<QJsonObject> widget = widgetOf(value)) {
            if (widget->value(QLatin1String("type")) == QLatin1String("poll") && ++polls > 1)
                return FakeReply::error(400, QStringLiteral("one_poll"), QStringLiteral("A story can have one poll"));
            widgets.append(*widget);
        }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 id = 9000;
    for (const QJsonValue &story : std::as_const(m_myStories))
        id = std::max(id, story.toObject().value(QLatin1String("id")).toInteger() + 1);
    const QJsonObject story{{"id", id},
                            {"media", QJsonObject{{"id", mediaId}, {"kind", "photo"}}},
                            {"caption", body.value(QLatin1String("caption")).toString()},
                            {"created_at", isoTime(now)},
                            {"expires_at", isoTime(now.addDays(1))},
                            {"seen", true},
                            {"views", 0},
                            {"widgets", widgets}};
    m_myStories.append(story);
    return FakeReply::json(story);
}

} // namespace quillmar::demo
