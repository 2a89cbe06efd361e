// Stories of the user's friends: one friend's photo with a poll, a link and a song, then a video,
// posted a while ago. The user's views are marked, votes counted, the viewers of the user's own
// stories listed (with their answers), and the user's own stories deleted.
#include "DemoService.h"

#include "DemoPictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

QJsonObject ok()
{
    return QJsonObject{{"ok", true}};
}

// The story of `id` in `stories`, or -1.
qsizetype indexOf(const QJsonArray &stories, qint64 id)
{
    for (qsizetype i = 0; i < stories.size(); ++i)
        if (stories[i].toObject().value(QLatin1String("id")).toInteger() == id)
            return i;
    return -1;
}

} // namespace

// storyRoute calls this for every stories request, so the flag keeps the stories, with their votes
// and seen marks, from being built twice.
void DemoService::seedFriendStories()
{
    if (m_friendStoriesSeeded)
        return;
    // Set before the check for users, so a world that is empty at this point counts as seeded and
    // gets no friend stories later.
    m_friendStoriesSeeded = true;
    if (m_world.users.isEmpty())
        return;
    QList<qint64> ids = m_world.users.keys();
    // Sorting makes the friend the lowest id, whatever order keys() returns.
    std::sort(ids.begin(), ids.end());
    m_storyFriend = ids.first();
    const User &friendUser = m_world.users.value(m_storyFriend);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const Picture picture = makePicture(QSize(720, 1280), 0x5A7E, QStringLiteral("Lunch?"));
    Media photo = keepUpload(QStringLiteral("photo"), QStringLiteral("image/jpeg"), QStringLiteral("story.jpg"), picture.bytes);
    Media song = keepUpload(QStringLiteral("file"), QStringLiteral("audio/wav"), QStringLiteral("Night Drive.wav"),
                            makeSound(40, 330, false, nullptr));
    song.durationMs = 40000;
    // The duration was set on the local copy, so the song is stored again under its id. Without
    // this the kept entry would lack the 40 seconds.
    m_world.media.insert(song.id, song);
    // The counts match the options by position: Tea 3, Coffee 1, Water 0. There is no "my_vote"
    // yet, so the user's first vote only adds.
    QJsonObject poll{{"type", "poll"},   {"x", 0.5},   {"y", 0.62},
                     {"w", 0.72},        {"angle", 0}, {"question", "Tea or coffee?"},
                     {"options", QJsonArray{"Tea", "Coffee", "Water"}}, {"counts", QJsonArray{3, 1, 0}}};
    QJsonObject link{{"type", "link"}, {"x", 0.5},  {"y", 0.22}, {"w", 0.5}, {"angle", -0.12},
                     {"url", "https://example.com/menu"}, {"label", "See the menu"}};
    // The times are worked out once, at seeding, and kept as text; later requests return the same
    // values.
    QJsonObject first{{"id", 8001},
                      {"media", m_world.mediaJson(photo)},
                      {"caption", "Lunch at noon, who's in?"},
                      {"created_at", isoTime(now.addSecs(-40 * 60))},
                      {"expires_at", isoTime(now.addSecs(23 * 3600))},
                      {"seen", false},
                      {"widgets", QJsonArray{poll, link}},
                      {"music", QJsonObject{{"media", m_world.mediaJson(song)}, {"title", "Night Drive"},
                                            {"performer", "Some Band"}, {"start", 5}}}};
    m_friendStories.append(first);
    const QList<QByteArray> videos = makeVideos({DemoVideo{QSize(360, 640), 40, QStringLiteral("ball")}});
    // Both an empty list and an empty first video are accepted: the friend then has just the photo
    // story.
    if (!videos.isEmpty() && !videos.first().isEmpty()) {
        Media video = keepUpload(QStringLiteral("video"), QStringLiteral("video/webm"), QStringLiteral("story.webm"), videos.first());
        video.width = 360;
        video.height = 640;
        video.durationMs = 4000;
        // As with the song, the size and duration reach the stored entry only through this second
        // insert.
        m_world.media.insert(video.id, video);
        // Posted 12 minutes ago and ending in 23 h 48 min, which makes a life of exactly 24 hours.
        m_friendStories.append(QJsonObject{{"id", 8002},
                                           {"media", m_world.mediaJson(video)},
                                           {"created_at", isoTime(now.addSecs(-12 * 60))},
                                           {"expires_at", isoTime(now.addSecs(23 * 3600 + 48 * 60))},
                                           {"seen", false}});
    }
    Q_UNUSED(friendUser);
}

// parts[1] must be "stories", parts[2] is a story's id and parts[3] an action, so voting on 8001
// has four parts. Nullopt means the request isn't handled here; an unknown story is answered with
// 404 instead.
std::optional<FakeReply> DemoService::storyRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.value(1) != QLatin1String("stories"))
        return std::nullopt;
    // Seeding comes before any lookup, so a friend's story can be viewed or voted on even if the
    // list was not fetched first.
    seedFriendStories();
    const QByteArray &method = request.method;
    if (parts.size() == 2 && method == "GET") {
        QJsonArray groups;
        if (!m_myStories.isEmpty())
            groups.append(QJsonObject{{"user", m_world.userJson(m_world.me)}, {"mine", true}, {"stories", m_myStories}});
        // The friend is looked up again on each request, and the group is left out if that user is
        // no longer in the world.
        if (!m_friendStories.isEmpty() && m_world.users.contains(m_storyFriend))
            groups.append(QJsonObject{{"user", m_world.userJson(m_world.users.value(m_storyFriend))},
                                      {"mine", false},
                                      {"stories", m_friendStories}});
        return FakeReply::json(groups);
    }
    if (parts.size() < 3)
        return std::nullopt;
    bool number = false;
    const qint64 id = parts[2].toLongLong(&number);
    // Text such as "abc" would otherwise turn into id 0 and be searched for.
    if (!number)
        return FakeReply::error(404, QStringLiteral("not_found"));
    // Both lists are searched, and the indexes are valid only until a list changes. An id in
    // neither list ends the request, so below here at least one of the two is 0 or more.
    const qsizetype friendAt = indexOf(m_friendStories, id);
    const qsizetype mineAt = indexOf(m_myStories, id);
    if (friendAt < 0 && mineAt < 0)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("This story is no longer available"));
    if (parts.size() == 3 && method == "DELETE") {
        if (mineAt < 0)
            return FakeReply::error(403, QStringLiteral("not_yours"), QStringLiteral("Only its owner can delete a story"));
        m_myStories.removeAt(mineAt);
        return FakeReply::json(ok());
    }
    if (parts.size() == 4 && parts[3] == QLatin1String("view") && method == "POST") {
        if (friendAt >= 0) {
            // toObject() gives a copy, so the changed story has to be put back into the array.
            // Viewing one of the user's own stories changes nothing and still answers ok.
            QJsonObject story = m_friendStories[friendAt].toObject();
            story.insert("seen", true);
            m_friendStories[friendAt] = story;
        }
        return FakeReply::json(ok());
    }
    if (parts.size() == 4 && parts[3] == QLatin1String("vote") && method == "POST") {
        // The list and the index are chosen by the same test and must stay paired. The list is a
        // reference, so the write at the end reaches the member itself.
        QJsonArray &list = friendAt >= 0 ? m_friendStories : m_myStories;
        const qsizetype at = friendAt >= 0 ? friendAt : mineAt;
        QJsonObject story = list[at].toObject();
        QJsonArray widgets = story.value(QLatin1String("widgets")).toArray();
        const QJsonValue option = QJsonDocument::fromJson(request.body).object().value(QLatin1String("option"));
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            QJsonObject widget = widgets[i].toObject();
            if (widget.value(QLatin1String("type")) != QLatin1String("poll"))
                continue;
            const QJsonArray options = widget.value(QLatin1String("options")).toArray();
            // With three options 0 to 2 are accepted and 3 is refused; a missing option is not a
            // number and is refused too. This runs before any count changes.
            if (!option.isDouble() || option.toInteger() < 0 || option.toInteger() >= options.size())
                return FakeReply::error(400, QStringLiteral("bad_option"), QStringLiteral("That answer is not on the poll"));
            QJsonArray counts = widget.value(QLatin1String("counts")).toArray();
            // Pads with zeros so that every option has a slot to index: counts of [3] with three
            // options become [3, 0, 0].
            while (counts.size() < options.size())
                counts.append(0);
            // One answer per person: a new one moves the vote.
            if (widget.contains(QLatin1String("my_vote"))) {
                const qint64 old = widget.value(QLatin1String("my_vote")).toInteger();
                // From 3, 1, 0 a vote for option 1 gives 3, 2, 0. Moving it to option 0 first
                // takes one off, then adds one: 4, 1, 0. Choosing the same option again leaves the
                // counts as they were.
                counts[old] = std::max<qint64>(0, counts[old].toInteger() - 1);
            }
            counts[option.toInteger()] = counts[option.toInteger()].toInteger() + 1;
            widget.insert("counts", counts);
            widget.insert("my_vote", option.toInteger());
            // Each level is a copy, so the change is written back from the inside out: counts,
            // widget, widgets, story, list. Leaving out one step would lose the vote.
            widgets[i] = widget;
            story.insert("widgets", widgets);
            story.insert("seen", true);
            list[at] = story;
            // Returning here means that only the first poll of a story takes the vote.
            return FakeReply::json(QJsonObject{{"counts", counts}, {"my_vote", option.toInteger()}});
        }
        return FakeReply::error(400, QStringLiteral("no_poll"), QStringLiteral("This story has no poll"));
    }
    if (parts.size() == 4 && parts[3] == QLatin1String("viewers") && method == "GET") {
        // The user's own stories are seen by the first few people of the demo.
        QJsonArray viewers;
        // For a friend's story the list stays empty; no error is sent.
        if (mineAt >= 0) {
            QList<qint64> ids = m_world.users.keys();
            std::sort(ids.begin(), ids.end());
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // With fewer than three users the list is just shorter. The views lie 7, 14 and 21
            // minutes back.
            for (qsizetype i = 0; i < std::min<qsizetype>(3, ids.size()); ++i) {
                QJsonObject viewer{{"user", m_world.userJson(m_world.users.value(ids[i]))},
                                   {"viewed_at", isoTime(now.addSecs(-(i + 1) * 7 * 60))}};
                // The vote is an option's index, so 0 stands for the first answer.
                if (i == 0)
                    viewer.insert("vote", 0);
                viewers.append(viewer);
            }
        }
        return FakeReply::json(viewers);
    }
    return std::nullopt;
}

} // namespace quillmar::demo
