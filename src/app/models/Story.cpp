/*
 * Reads stories, their widgets, songs, groups and viewers from JSON, and writes the forms sent
 * when posting or answering. Reading nests: a group reads its stories, and each story its media,
 * widgets and song, so an exception deep inside ends the reading of the whole group.
 * StoryRef::from is the exception: it leaves out what does not fit and does not throw.
 */
#include "models/Story.h"

#include "util/Json.h"
#include "util/SafeId.h"

#include <QJsonArray>
#include <QUrl>

#include <cmath>

namespace quillmar {

namespace {

// Only a JSON true counts. A 1, a "true", null or an absent key gives false without throwing,
// whereas boolOr throws on a wrong type.
bool exactlyTrue(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

} // namespace

StoryWidget StoryWidget::fromJson(const QJsonObject &json)
{
    StoryWidget widget;
    widget.type = json::requireString(json, "type");
    // The member's own initial values serve as defaults, so a widget without a position sits at
    // 0.5, 0.5 with width 0.6 and no rotation.
    widget.x = json::numberOr(json, "x", widget.x);
    widget.y = json::numberOr(json, "y", widget.y);
    widget.w = json::numberOr(json, "w", widget.w);
    widget.angle = json::numberOr(json, "angle", widget.angle);
    widget.url = json::stringOr(json, "url");
    widget.label = json::stringOr(json, "label");
    widget.question = json::stringOr(json, "question");
    // textForm takes any value, so an option sent as a number becomes its text instead of
    // throwing.
    for (const QJsonValue &option : json::arrayOr(json, "options"))
        widget.options.append(json::textForm(option));
    for (const QJsonValue &count : json::arrayOr(json, "counts"))
        widget.counts.append(json::toTruncated(count, "counts"));
    widget.myVote = json::optInt(json, "my_vote");
    return widget;
}

QJsonObject StoryWidget::toJson() const
{
    // The vote counts and the user's own vote are not written, so reading this object back gives a
    // widget without them.
    QJsonObject json{
        {QStringLiteral("type"), type},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("w"), w},
        {QStringLiteral("angle"), angle},
    };
    if (isLink()) {
        json.insert(QStringLiteral("url"), url);
        json.insert(QStringLiteral("label"), label);
    }
    if (isPoll()) {
        json.insert(QStringLiteral("question"), question);
        json.insert(QStringLiteral("options"), json::toArray(options));
    }
    return json;
}

// Gives 0 when there are no counts, so guard against dividing by zero when working out shares.
qint64 StoryWidget::votes() const
{
    qint64 sum = 0;
    for (qint64 count : counts)
        sum += count;
    return sum;
}

QString StoryWidget::linkText() const
{
    if (!label.isEmpty())
        return label;
    // QUrl finds no host in a text without a scheme, such as a bare path, and the url is then
    // shown whole.
    QString host = QUrl(url, QUrl::TolerantMode).host();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return host.isEmpty() ? url : host;
}

StoryMusic StoryMusic::fromJson(const QJsonObject &json)
{
    StoryMusic music;
    music.media = MediaInfo::fromJson(json::requireObject(json, "media"));
    music.title = json::stringOr(json, "title");
    music.performer = json::stringOr(json, "performer");
    const double seconds = json::numberOr(json, "start", 0);
    // Seconds become whole milliseconds by rounding: 12.3456 gives 12345.6, stored as 12346.
    const double ms = std::round(seconds * 1000);
    // Must come before the cast, because converting a double outside the range of qint64 is
    // undefined. The limit of 9.2e18 lies just below the largest qint64, about 9.22e18.
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18)
        throw json::TypeError("\"start\" is not a number in range");
    music.start = std::chrono::milliseconds(static_cast<qint64>(ms));
    return music;
}

QString StoryMusic::label() const
{
    if (title.isEmpty())
        return performer;
    if (performer.isEmpty())
        return title;
    return title + QStringLiteral(" · ") + performer;
}

Story Story::fromJson(const QJsonObject &json)
{
    Story story;
    story.id = json::requireInt(json, "id");
    story.media = MediaInfo::fromJson(json::requireObject(json, "media"));
    story.caption = json::stringOr(json, "caption");
    story.createdAt = json::requireTime(json, "created_at");
    story.expiresAt = json::requireTime(json, "expires_at");
    story.seen = exactlyTrue(json, "seen");
    story.views = json::optInt(json, "views");
    for (const QJsonValue &entry : json::arrayOr(json, "widgets")) {
        if (!entry.isObject())
            continue;
        // The type is looked at before the strict reader runs, so an unknown kind is skipped,
        // while a link or poll with a mistyped field still throws and fails the story.
        const QJsonValue type = entry.toObject().value(QLatin1String("type"));
        if (type == QJsonValue(QStringLiteral("link")) || type == QJsonValue(QStringLiteral("poll")))
            story.widgets.append(StoryWidget::fromJson(entry.toObject()));
    }
    if (const QJsonValue music = json.value(QLatin1String("music")); music.isObject())
        story.music = StoryMusic::fromJson(music.toObject());
    return story;
}

// The pointer refers into the widgets list, so do not keep it past a change to that list or the
// end of the story.
const StoryWidget *Story::poll() const
{
    for (const StoryWidget &widget : widgets) {
        if (widget.isPoll())
            return &widget;
    }
    return nullptr;
}

StoryWidget *Story::poll()
{
    return const_cast<StoryWidget *>(std::as_const(*this).poll());
}

StoryGroup StoryGroup::fromJson(const QJsonObject &json)
{
    StoryGroup group;
    group.user = PublicUser::fromJson(json::requireObject(json, "user"));
    group.mine = exactlyTrue(json, "mine");
    if (!json::has(json, "stories"))
        throw json::TypeError("\"stories\" is not present (a list is required)");
    for (const QJsonValue &entry : json::arrayOr(json, "stories"))
        group.stories.append(Story::fromJson(json::asObject(entry, "a story")));
    return group;
}

// Flags of seen, unseen, unseen give 1. An empty group also gives 0, which is no valid index
// there, so check for stories before using the result.
qsizetype StoryGroup::firstUnseen() const
{
    for (qsizetype i = 0; i < stories.size(); ++i) {
        if (!stories[i].seen)
            return i;
    }
    return 0;
}

bool StoryGroup::allSeen() const
{
    // Also true for an empty group, since all_of holds over nothing.
    return std::all_of(stories.begin(), stories.end(), [](const Story &story) { return story.seen; });
}

StoryViewer StoryViewer::fromJson(const QJsonObject &json)
{
    StoryViewer viewer;
    viewer.user = PublicUser::fromJson(json::requireObject(json, "user"));
    viewer.viewedAt = json::requireTime(json, "viewed_at");
    viewer.vote = json::optInt(json, "vote");
    return viewer;
}

std::optional<StoryRef> StoryRef::from(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const QJsonValue id = json.value(QLatin1String("id"));
    const QJsonValue ownerId = json.value(QLatin1String("owner_id"));
    // A reference needs both ids; the fields read after this keep their defaults when they do not
    // fit.
    if (!json::isInteger(id) || !json::isInteger(ownerId))
        return std::nullopt;
    StoryRef ref;
    ref.id = id.toInteger();
    ref.ownerId = ownerId.toInteger();
    ref.mediaId = json::textForm(json.value(QLatin1String("media_id")));
    // Any other kind, or none, keeps the default "photo".
    if (json.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("video")))
        ref.kind = QStringLiteral("video");
    if (const QJsonValue thumb = json.value(QLatin1String("thumb")); thumb.isString())
        ref.thumb = thumb.toString();
    if (const QJsonValue w = json.value(QLatin1String("w")); json::isInteger(w))
        ref.w = w.toInteger();
    if (const QJsonValue h = json.value(QLatin1String("h")); json::isInteger(h))
        ref.h = h.toInteger();
    ref.expiresAt = json::lenientTime(json.value(QLatin1String("expires_at")));
    return ref;
}

// A Story does not hold its poster, so the caller supplies the owner's id.
StoryRef StoryRef::of(const Story &story, qint64 ownerId)
{
    return {
        .id = story.id,
        .ownerId = ownerId,
        .mediaId = story.media.id,
        .kind = story.isVideo() ? QStringLiteral("video") : QStringLiteral("photo"),
        .thumb = story.media.thumb,
        .w = story.media.width,
        .h = story.media.height,
        .expiresAt = story.expiresAt,
    };
}

QJsonObject StoryRef::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("owner_id"), ownerId},
        {QStringLiteral("media_id"), mediaId},
        {QStringLiteral("kind"), kind},
    };
    // Unset fields are left out rather than written as null, and from() leaves them unset again
    // when reading.
    if (thumb)
        json.insert(QStringLiteral("thumb"), *thumb);
    if (w)
        json.insert(QStringLiteral("w"), *w);
    if (h)
        json.insert(QStringLiteral("h"), *h);
    if (expiresAt)
        json.insert(QStringLiteral("expires_at"), expiresAt->toIso());
    return json;
}

bool StoryRef::expired(const Timestamp &now) const
{
    // Strictly earlier: at the exact moment of expiresAt the story has not expired yet, and
    // without a time it never does.
    return expiresAt && *expiresAt < now;
}

bool StoryRef::hasUsableMediaId() const
{
    // from() accepts any value's text as the media id, so test this before building a path from
    // it.
    return isSafeId(mediaId);
}

QJsonObject StorySong::toJson(const QString &mediaId) const
{
    // The start goes out in seconds, the unit StoryMusic::fromJson reads: 12346 ms becomes 12.346.
    // Converting to double first keeps the fraction.
    return {
        {QStringLiteral("media_id"), mediaId},
        {QStringLiteral("title"), title.trimmed()},
        {QStringLiteral("performer"), performer.trimmed()},
        {QStringLiteral("start"), double(start.count()) / 1000.0},
    };
}

} // namespace quillmar
