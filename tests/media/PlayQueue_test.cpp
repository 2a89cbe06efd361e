// What the voice player can play and from which file, its titles, and which message follows,
// over a chat store fed from a real database file and the cache's folder in the test run's
// application-support folder.
#include "media/PlayQueue.h"

#include "media/MediaCache.h"
#include "state/PlayNext.h"

#include "state/ChatStoreFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The kind goes on both the message and its media, as the two are separate fields. No seq is set,
// and every message gets the same media id "m", so a test that touches the cache must give it an
// id of its own.
ChatMessage withMedia(const QString &kind, const QString &mime, const QString &name)
{
    ChatMessage message;
    message.kind = kind;
    MediaInfo media;
    media.id = "m";
    media.kind = kind;
    media.mime = mime;
    media.name = name;
    message.media = media;
    return message;
}

// Creates the parent folders first, since the cache's folder may not exist yet. Writing to an
// existing path replaces its content. The ASSERT returns from this helper alone: a failure is
// recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing copy shows up as a failed comparison
// with "sound".
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PlayQueue, PlayableAudioAndExtensions)
{
    struct Case {
        const char *mime;
        const char *name;
        bool playable;
    };
    // Either the mime type or the extension can admit a file: "x.opus" passes although its type is
    // application/octet-stream, and audio/flac passes without an extension. WMA is refused when
    // either one names it, even if the other is playable.
    for (const Case &c : {Case{"audio/mpeg", "song.mp3", true}, Case{"application/octet-stream", "x.opus", true},
                          Case{"application/octet-stream", "x.OGG", true}, Case{"audio/x-ms-wma", "a.mp3", false},
                          Case{"audio/mpeg", "talk.WMA", false}, Case{"audio/flac", "noextension", true},
                          Case{"application/pdf", "doc.pdf", false}, Case{"text/plain", "song.", false}}) {
        EXPECT_EQ(isPlayableAudio(c.mime, c.name), c.playable) << c.mime << " " << c.name;
    }
    // The extension is the lower-cased text after the last dot, so "a.b.Flac" gives "flac". A
    // leading dot counts too: ".mp3" gives "mp3", although the title of such a file keeps the
    // whole name.
    for (const auto &[name, extension] : std::initializer_list<std::pair<const char *, const char *>>{
             {"a.MP3", "mp3"}, {"a.b.Flac", "flac"}, {"plain", ""}, {"ends.", ""}, {".mp3", "mp3"}, {"", ""}}) {
        EXPECT_EQ(extensionOf(name), extension) << name;
    }
}

TEST(PlayQueue, PlayKinds)
{
    EXPECT_EQ(playKindOf(withMedia("voice", "audio/ogg", "v.ogg")), PlayKind::voice);
    EXPECT_EQ(playKindOf(withMedia("file", "audio/mpeg", "s.mp3")), PlayKind::audio);
    EXPECT_EQ(playKindOf(withMedia("file", "application/pdf", "s.pdf")), std::nullopt);
    EXPECT_EQ(playKindOf(withMedia("photo", "image/jpeg", "p.jpg")), std::nullopt);
    // The media stays in place here, so it is the deleted flag alone that takes the kind away.
    ChatMessage deleted = withMedia("voice", "audio/ogg", "v.ogg");
    deleted.deleted = true;
    EXPECT_EQ(playKindOf(deleted), std::nullopt);
    ChatMessage bare;
    bare.kind = "voice";
    EXPECT_EQ(playKindOf(bare), std::nullopt) << "neither media nor a local file";
    ChatMessage sending;
    sending.kind = "voice";
    // A message still being sent has no media from the service. Its kind then comes from the local
    // attachment, and the attachment's path serves as its key.
    sending.local = LocalAttachment{"/tmp/rec", "voice", "rec", "audio/mp4"};
    EXPECT_EQ(playKindOf(sending), PlayKind::voice);
    EXPECT_EQ(playKeyOf(sending), "/tmp/rec");
}

TEST(PlayQueue, ACachedFileWithoutExtensionPlaysFromAReusedCopyWithAKnownExtensionOnly)
{
    MediaCache cache; // no client: it answers from the folder alone
    const QString folder = MediaCache::folderPath();
    struct Case {
        const char *id;
        const char *kind;
        const char *name;
        const char *played; // the file name played, or "" for the cached file itself
    };
    // A voice message named without an extension gets "m4a", and "Song.MP3" gives a lower-case
    // "mp3". "sh" is no known audio extension, and the last name carries path separators that must
    // not end up in a file name; both play the cached file itself. Each case has its own id, so no
    // copy can be mistaken for another's.
    for (const Case &c : {Case{"vq1", "voice", "voice", "vq1.m4a"}, Case{"aq1", "file", "Song.MP3", "aq1.mp3"},
                          Case{"aq2", "file", "run.sh", ""}, Case{"aq3", "file", "x.m4a/../../y", ""}}) {
        writeFile(QDir(folder).filePath(c.id), "sound");
        ChatMessage message = withMedia(c.kind, "audio/mpeg", c.name);
        // The cache names its files by media id, so the id has to match the file written just
        // above.
        message.media->id = c.id;
        const QString expected = QDir(folder).filePath(*c.played ? c.played : c.id);
        EXPECT_EQ(run(playablePath(message, cache)), expected) << c.id;
        if (!*c.played)
            continue;
        EXPECT_EQ(readFile(expected), "sound");
        // The second play reuses the copy.
        writeFile(QDir(folder).filePath(c.id), "changed");
        // The cached file now holds "changed" while the copy still holds "sound", so a second
        // copying would show in the bytes read next.
        EXPECT_EQ(run(playablePath(message, cache)), expected) << c.id;
        EXPECT_EQ(readFile(expected), "sound");
    }
    // The dot in the filter matters: "aq2." matches a copy such as "aq2.sh" but not the cached
    // file "aq2", which is meant to be there.
    const QStringList names = QDir(folder).entryList(QDir::Files);
    EXPECT_TRUE(names.filter("aq2.").isEmpty() && names.filter("aq3.").isEmpty()) << names.join(",").toStdString();

    ChatMessage missing = withMedia("voice", "audio/ogg", "v");
    missing.media->id = "not-cached";
    missing.media->expired = true;
    EXPECT_EQ(run(playablePath(missing, cache)), std::nullopt);
}

namespace {

// A message in chat 1 whose media id follows from its seq: seq 7 gives "v7", the name cacheFile()
// must be given for it. Any kind other than "voice" gets the type audio/mpeg.
QJsonObject voiceJson(qint64 seq, qint64 sender, const QString &kind = "voice", const QString &name = "voice.ogg")
{
    QJsonObject m = messageJson(1, seq, sender, QString(), int(seq));
    m.insert("kind", kind);
    m.insert("media", QJsonObject{{"id", QStringLiteral("v%1").arg(seq)},
                                  {"kind", kind},
                                  {"mime", kind == "voice" ? "audio/ogg" : "audio/mpeg"},
                                  {"name", name}});
    return m;
}

class PlayNextTest : public ChatStoreTest {
protected:
    // Written under the bare id, without an extension, so playing it goes through the copying step
    // and the path expected for "v7" ends in "v7.m4a".
    void cacheFile(const QString &id) { writeFile(QDir(MediaCache::folderPath()).filePath(id), "sound"); }
    // Searches the messages the room has loaded and returns null when the seq is not among them,
    // so the room must be primed first.
    MessagePtr messageAt(qint64 seq) const
    {
        for (const MessagePtr &m : store->room(1)->messages())
            if (m->seq == seq)
                return m;
        return nullptr;
    }
};

} // namespace

TEST_F(PlayNextTest, TheNextVoiceMessageSkipsAudioUnsentGoneAndUnfetchableOnes)
{
    QJsonObject pending = voiceJson(4, 9);
    pending.insert("status", "pending");
    QJsonObject expired = voiceJson(5, 9);
    // Replaces the whole media object, so the name and mime type go as well and only the kind
    // still says voice.
    expired["media"] = QJsonObject{{"id", "v5"}, {"kind", "voice"}, {"expired", true}};
    const QList<QJsonObject> messages{voiceJson(1, 9), voiceJson(2, 9, "file", "song.final.mp3"), voiceJson(3, 42),
                                      pending, expired, voiceJson(6, 9), voiceJson(7, 9)};
    const QJsonArray chats{chatJson(1, "group", 7, voiceJson(7, 9))};
    seed(42, chats, messages);
    serviceChats = chats;
    startOnline(42);
    run(store->room(1)->prime());
    ASSERT_TRUE(messageAt(7));
    // The gone, unsent and expired messages do have files, so each is skipped for its state and
    // not because nothing could be played.
    for (const char *id : {"v1", "v2", "v3", "v4", "v5", "v7"})
        cacheFile(id); // v6 is on neither disk nor the (inert) service
    media.markGone("v3");

    // 1 → 7: the audio file, the gone one, the unsent one, the expired one and the one that
    // cannot be had are all passed over.
    const std::optional<PlayItem> next = run(nextAfter(*store, media, *messageAt(1))());
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->id, "v7");
    EXPECT_EQ(next->path, QDir(MediaCache::folderPath()).filePath("v7.m4a"));
    EXPECT_TRUE(next->voice);
    EXPECT_EQ(next->label, "Voice message");
    EXPECT_EQ(next->title, "Someone") << "a sender the store does not know";
    ASSERT_TRUE(next->next);
    EXPECT_EQ(run(next->next()), std::nullopt) << "nothing after the last one";

    // Audio follows audio only; a message without seq continues nowhere.
    EXPECT_EQ(run(nextAfter(*store, media, *messageAt(2))()), std::nullopt);
    // A copy, so that clearing the seq leaves the store's own message alone.
    ChatMessage unsent = *messageAt(1);
    unsent.seq.reset();
    EXPECT_EQ(run(nextAfter(*store, media, unsent)()), std::nullopt);
}

TEST_F(PlayNextTest, Titles)
{
    const QJsonArray chats{chatJson(1, "group", 4), chatJson(2, "channel", 1)};
    seed(42, chats, {});
    serviceChats = chats;
    startOnline(42);
    struct Case {
        QJsonObject message;
        const char *label;
        const char *title;
    };
    // voiceJson() always writes chat 1; chat 2 is the channel, where the title names the chat and
    // not sender 9.
    QJsonObject inChannel = voiceJson(1, 9);
    inChannel["chat_id"] = 2;
    // A voice message has a fixed label and its sender as the title; an audio file has the sender
    // as label and its name as title. Only the last extension is cut: "song.final.mp3" becomes
    // "song.final", while ".mp3" would leave nothing and is kept whole.
    for (const Case &c : {Case{voiceJson(1, 42), "Voice message", "You"}, Case{inChannel, "Voice message", "Chat 2"},
                          Case{voiceJson(2, 77, "file", "song.final.mp3"), "Someone", "song.final"},
                          Case{voiceJson(3, 42, "file", ".mp3"), "You", ".mp3"}}) {
        const auto [label, title] = playTitles(*store, ChatMessage::fromJson(c.message));
        EXPECT_EQ(label, c.label) << c.title;
        EXPECT_EQ(title, c.title) << c.label;
    }
}
