#pragma once
// Stories: photos or videos a user posts for 24 hours, with an optional caption, song and
// placed widgets (a link or a poll). StoryGroup holds one user's current stories. The chat
// store changes a story's `seen` flag and its poll widget's `counts` and `myVote` in its own copy;
// everything else is set once when read.
//
// StoryRef is the small reference to a story that a message answering it carries in its extra
// data under "story". StorySong is the song chosen for a story that is being posted.

#include "models/MediaInfo.h"
#include "models/PublicUser.h"
#include "util/Time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace quillmar {

class StoryWidget {
public:
    QString type; // "link" or "poll"
    double x = 0.5;     // centre, as a fraction of the story's width
    double y = 0.5;     // centre, as a fraction of the story's height
    double w = 0.6;     // width, as a fraction of the story's width
    double angle = 0;   // rotation about the centre, radians
    QString url;        // link widgets
    QString label;      // link widgets
    QString question;   // poll widgets
    QList<QString> options;
    QList<qint64> counts;       // votes per option; replaced in place after the user votes
    std::optional<qint64> myVote; // the option the signed-in user chose; replaced in place

    // Throws json::TypeError on a missing "type" and on any key of the wrong type.
    static StoryWidget fromJson(const QJsonObject &json);
    // The form sent when posting: position always, then the link's or the poll's texts.
    QJsonObject toJson() const;

    bool isPoll() const { return type == QLatin1String("poll"); }
    bool isLink() const { return type == QLatin1String("link"); }
    qint64 votes() const;
    // The label; else the URL's host without "www."; else the URL itself.
    QString linkText() const;

    bool operator==(const StoryWidget &) const = default;
};

class StoryMusic {
public:
    MediaInfo media; // the audio file
    QString title;
    QString performer;
    std::chrono::milliseconds start{0}; // where playback starts

    static StoryMusic fromJson(const QJsonObject &json);
    // Title and performer joined with " · ", leaving out an empty one.
    QString label() const;

    bool operator==(const StoryMusic &) const = default;
};

class Story {
public:
    qint64 id = 0;
    MediaInfo media;
    QString caption;
    Timestamp createdAt;
    Timestamp expiresAt;
    bool seen = false; // set in place when the user views it
    std::optional<qint64> views;
    QList<StoryWidget> widgets; // only link and poll widgets
    std::optional<StoryMusic> music;

    // Throws json::TypeError on a missing or mistyped "id", "media", "created_at",
    // "expires_at" and on wrong types elsewhere; json::FormatError on a time that does not
    // parse. Widgets that are not objects or neither links nor polls are skipped; a "music"
    // that is not an object is no song.
    static Story fromJson(const QJsonObject &json);

    bool isVideo() const { return media.kind == QLatin1String("video"); }
    // The first poll widget, or null.
    const StoryWidget *poll() const;
    StoryWidget *poll();

    bool operator==(const Story &) const = default;
};

class StoryGroup {
public:
    PublicUser user; // the poster
    bool mine = false;
    QList<Story> stories; // in the order the service sends them

    static StoryGroup fromJson(const QJsonObject &json);

    // The first story not seen yet, or 0 when all are seen.
    qsizetype firstUnseen() const;
    bool allSeen() const;

    bool operator==(const StoryGroup &) const = default;
};

class StoryViewer {
public:
    PublicUser user;
    Timestamp viewedAt;
    std::optional<qint64> vote; // the poll option the viewer chose

    static StoryViewer fromJson(const QJsonObject &json);

    bool operator==(const StoryViewer &) const = default;
};

class StoryRef {
public:
    qint64 id = 0;
    qint64 ownerId = 0;
    QString mediaId;
    QString kind = QStringLiteral("photo"); // "video" or "photo"
    std::optional<QString> thumb;
    std::optional<qint64> w;
    std::optional<qint64> h;
    std::optional<Timestamp> expiresAt;

    // Lenient, never throws: nullopt unless the value is an object whose "id" and "owner_id"
    // are integers. Fields of another type are left out (the media id takes any value's text).
    static std::optional<StoryRef> from(const QJsonValue &value);
    // The reference a reply to the viewed story carries.
    static StoryRef of(const Story &story, qint64 ownerId);
    QJsonObject toJson() const;

    bool expired(const Timestamp &now = Timestamp::now()) const;
    // Whether mediaId may become a URL path segment or a file name (see isSafeId).
    bool hasUsableMediaId() const;

    bool operator==(const StoryRef &) const = default;
};

class StorySong {
public:
    QString path; // the local file to upload
    QString fileName;
    QString mime;
    QString title;
    QString performer;
    std::chrono::milliseconds start{0};

    // The "music" object of a story post, once the song file is uploaded as `mediaId`.
    QJsonObject toJson(const QString &mediaId) const;

    bool operator==(const StorySong &) const = default;
};

} // namespace quillmar
