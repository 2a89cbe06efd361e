/*
 * Builds the demo's in-memory world from a JSON seed and turns its records into the JSON objects
 * the service answers with. World::fromSeed reads the sections in dependency order: the user, the
 * people, the phrase pools and made-up media, then the chats, and after them the folders, friend,
 * calls and lively sections that refer to chats or people by id. The small readers at the top
 * check types as they go, and a bad value ends the whole read with a SeedError that names its
 * place. Messages enter a chat through World::append, which numbers them, so the code relies on a
 * chat's list being in rising seq order. The JSON methods at the end are const and compute things
 * such as unread counts and reaction totals at each call.
 */
#include "DemoWorld.h"

#include "DemoPictures.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace quillmar::demo {

namespace {

// Throws, so callers need no return after it; [[noreturn]] tells the compiler so. The text reads
// "place: problem", for example "people[2].name: a text is expected".
[[noreturn]] void fail(const QString &where, const QString &what)
{
    throw SeedError((where + QStringLiteral(": ") + what).toStdString());
}

// A missing key arrives here as an undefined value, which is not an object, so a section read
// straight through this function is mandatory.
QJsonObject objectAt(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        fail(where, QStringLiteral("an object is expected"));
    return value.toObject();
}

// A missing key and an explicit null both mean an empty list, while any other type is an error.
// The number, text and flag readers below are stricter: there a null is refused.
QJsonArray arrayOr(const QJsonObject &object, const char *key, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("a list is expected"));
    return value.toArray();
}

// The fallback covers an absent key only. Without one the key is required.
qint64 intAt(const QJsonObject &object, const char *key, const QString &where, std::optional<qint64> fallback = {})
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && fallback)
        return *fallback;
    // toInteger() gives 0 for a number with a fraction, so the comparison catches it: 2.5 is
    // compared with 0 and refused, while 2.0 is compared with 2 and accepted.
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("a whole number is expected"));
    return value.toInteger();
}

// Works like intAt: the fallback stands in for an absent key, and a key without one is required.
// An empty string that is present counts as a text and passes.
QString textAt(const QJsonObject &object, const char *key, const QString &where, std::optional<QString> fallback = {})
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && fallback)
        return *fallback;
    if (!value.isString())
        fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("a text is expected"));
    return value.toString();
}

// Absent means false. Numbers such as 0 and 1 and an explicit null are refused, so a mistyped flag
// stops the read and is not taken for false.
bool flagAt(const QJsonObject &object, const char *key, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("true or false is expected"));
    return value.toBool();
}

// A list of texts; `where` names the list.
QStringList textsOf(const QJsonValue &value, const QString &where)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        fail(where, QStringLiteral("a list is expected"));
    QStringList texts;
    const QJsonArray list = value.toArray();
    // The index goes into the error place, so a number as the third entry of a pool called "work"
    // is reported at "pools.work[2]".
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isString())
            fail(QStringLiteral("%1[%2]").arg(where).arg(i), QStringLiteral("a text is expected"));
        texts.append(list[i].toString());
    }
    return texts;
}

QStringList textsAt(const QJsonObject &object, const char *key, const QString &where)
{
    return textsOf(object.value(QLatin1String(key)), where + QLatin1Char('.') + QLatin1String(key));
}

// A made-up 320 px photo of `owner` ("u7", "c12") in the colours of `tone` with the initials of
// `name`, kept in the world's media; its id.
QString addAvatar(World &world, const QString &owner, quint32 tone, const QString &name)
{
    // The id follows from the owner alone, so the letter in `owner` matters: user 7 and chat 7 get
    // "avatar-u7" and "avatar-c7" and do not replace each other's picture.
    const QString id = QStringLiteral("avatar-") + owner;
    const Picture picture = makePicture(QSize(320, 320), tone, initialsOf(name));
    world.media.insert(id,
        Media{.id = id,
            .kind = QStringLiteral("photo"),
            .mime = QStringLiteral("image/jpeg"),
            .name = QStringLiteral("photo.jpg"),
            .bytes = picture.bytes,
            .preview = picture.preview,
            .width = 320,
            .height = 320});
    return id;
}

} // namespace

// Converts to UTC before formatting, so a local time and the same moment in UTC give the same
// text, with milliseconds and a closing "Z".
QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A path without scheme or host; the receiver has to resolve it against the service's address.
QString mediaUrl(const QString &id)
{
    return QStringLiteral("/v1/media/") + id;
}

// Walks back from the newest message and stops at the higher of the read mark and the cleared
// mark, so it depends on rising seq order. With messages up to seq 10, read up to 7 and cleared up
// to 8, it looks at 10 and 9 only. Messages by `me` are passed over, not counted.
qint64 Chat::unreadFor(qint64 me) const
{
    qint64 count = 0;
    for (auto it = messages.crbegin(); it != messages.crend() && it->seq > std::max(myLastReadSeq, clearedSeq); ++it) {
        if (it->senderId != me)
            ++count;
    }
    return count;
}

// Null if no chat has the id; fromSeed uses that to find duplicate ids as well as unknown ones.
// The pointer leads into `chats`, so it must not be kept across an append to or a removal from
// that list.
Chat *World::chat(qint64 id)
{
    for (Chat &chat : chats) {
        if (chat.id == id)
            return &chat;
    }
    return nullptr;
}

void World::remove(qint64 chatId)
{
    // The id is also taken out of every folder, so foldersJson never lists a chat removed here. A
    // folder left empty stays. Pointers and references to chats obtained earlier must not be used
    // after this.
    chats.removeIf([chatId](const Chat &chat) { return chat.id == chatId; });
    for (Folder &folder : folders)
        folder.chatIds.removeAll(chatId);
}

// The user is kept in `me` and not in `users`, hence the separate test. For the user's own id the
// result is the address of `me` itself, which fromSeed uses to tell the user from the other
// people. Null for an unknown id.
const User *World::user(qint64 id) const
{
    if (id == me.id)
        return &me;
    const auto found = users.constFind(id);
    return found == users.cend() ? nullptr : &*found;
}

// Gives the message the next seq of the chat and a client id made from chat and seq, such as
// "demo-12-5", which is therefore unique in the world. The reference leads into chat.messages:
// callers finish filling in the message before they append another, since growing the list can
// move its elements.
Message &World::append(Chat &chat, qint64 senderId, const QString &text, const QDateTime &at)
{
    Message message;
    message.seq = chat.lastSeq() + 1;
    message.senderId = senderId;
    message.clientMsgId = QStringLiteral("demo-%1-%2").arg(chat.id).arg(message.seq);
    message.text = text;
    message.createdAt = at;
    chat.messages.append(message);
    return chat.messages.last();
}

// ---- reading the seed ------------------------------------------------------------------------

World World::fromSeed(const QByteArray &json, const QDateTime &now)
{
    // Errors in the JSON text itself are reported with the parser's message and offset; from here
    // on errors name a place in the seed's structure.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("seed"), QStringLiteral("not JSON (%1 at %2)").arg(error.errorString()).arg(error.offset));
    // A document whose top level is a list becomes a null value here, so objectAt refuses it with
    // the place "seed".
    const QJsonObject root
        = objectAt(document.isObject() ? QJsonValue(document.object()) : QJsonValue(), QStringLiteral("seed"));
    World world;

    // Shared by "me" and the entries of "people". It captures `world` because a user with a photo
    // also puts an avatar into world.media, so it changes the world even before the returned user
    // is stored.
    auto readUser = [&](const QJsonObject &object, const QString &where) {
        User user;
        user.id = intAt(object, "id", where);
        user.name = textAt(object, "name", where);
        user.username = textAt(object, "username", where, QString());
        user.bio = textAt(object, "bio", where, QString());
        user.bot = flagAt(object, "bot", where);
        user.verified = flagAt(object, "verified", where);
        user.online = flagAt(object, "online", where);
        // All times in the seed are relative to `now`, so the demo looks recent whenever it
        // starts. The default is 300 minutes, that is five hours ago.
        user.lastSeen = now.addSecs(-60 * intAt(object, "seen_minutes_ago", where, 60 * 5));
        if (flagAt(object, "photo", where))
            user.photoId = addAvatar(world, QStringLiteral("u%1").arg(user.id), quint32(user.id), user.name);
        return user;
    };

    // The user has to be read first: the people are checked against this id, and chats use it as
    // sender and as the peer of the notes chat.
    world.me = readUser(objectAt(root.value(QLatin1String("me")), QStringLiteral("me")), QStringLiteral("me"));
    const QJsonArray people = arrayOr(root, "people", QStringLiteral("seed"));
    for (qsizetype i = 0; i < people.size(); ++i) {
        const QString where = QStringLiteral("people[%1]").arg(i);
        const User user = readUser(objectAt(people[i], where), where);
        // World::user answers with `me` before it looks in `users`, so a person with the user's id
        // could never be found; a repeated id would replace the earlier person. Both are refused.
        if (user.id == world.me.id || world.users.contains(user.id))
            fail(where, QStringLiteral("the id %1 is taken").arg(user.id));
        world.users.insert(user.id, user);
    }

    // Phrase pools, shared photos and files.
    QHash<QString, QStringList> pools;
    // "pools" must be present, though it may be an empty object; chats pick their phrases from it
    // by name.
    const QJsonObject poolObject = objectAt(root.value(QLatin1String("pools")), QStringLiteral("pools"));
    for (auto it = poolObject.begin(); it != poolObject.end(); ++it)
        pools.insert(it.key(), textsOf(it.value(), QStringLiteral("pools.") + it.key()));
    QStringList photoIds;
    // These texts are handed to makePicture only; they do not become the text of the messages that
    // show the photos.
    const QStringList photoCaptions = textsAt(root, "photos", QStringLiteral("seed"));
    for (qsizetype i = 0; i < photoCaptions.size(); ++i) {
        // Ids count from 1 but photoIds is indexed from 0, so "photo": 0 in a chat's last messages
        // means "photo-1". Files, voices and audio tracks are numbered the same way.
        const QString id = QStringLiteral("photo-%1").arg(i + 1);
        // Every third photo is upright: the indexes 2, 5, 8 and so on give 600 by 800, the rest
        // 960 by 640.
        const bool tall = i % 3 == 2;
        const QSize size = tall ? QSize(600, 800) : QSize(960, 640);
        const Picture picture = makePicture(size, quint32(1000 + i * 7), photoCaptions[i]);
        world.media.insert(id,
            Media{.id = id,
                .kind = QStringLiteral("photo"),
                .mime = QStringLiteral("image/jpeg"),
                .name = QStringLiteral("photo-%1.jpg").arg(i + 1),
                .bytes = picture.bytes,
                .preview = picture.preview,
                .width = size.width(),
                .height = size.height()});
        photoIds.append(id);
    }
    // Shared videos and GIFs: short test patterns, each with a still as its preview.
    QStringList videoIds, gifIds;
    // One row per clip. `frames` also sets the length, at 100 ms a frame, and `gif` decides which
    // of the two id lists the clip joins.
    const struct {
        const char *pattern;
        bool gif;
        int frames;
        QSize size;
    } clips[] = {{"smpte", false, 30, QSize(320, 180)}, {"ball", true, 20, QSize(240, 180)},
                 {"snow", false, 20, QSize(240, 240)}, {"pinwheel", true, 16, QSize(200, 200)}};
    QList<DemoVideo> wanted;
    for (const auto &clip : clips)
        wanted.append(DemoVideo{clip.size, clip.frames, QString::fromLatin1(clip.pattern)});
    // All clips are made in one call, and the results are matched to `clips` by index, so `wanted`
    // has to keep the table's order. If the list comes back empty, the loop adds nothing and the
    // chats below simply skip videos and GIFs.
    const QList<QByteArray> made = makeVideos(wanted);
    for (qsizetype i = 0; i < made.size(); ++i) {
        const auto &clip = clips[i];
        const QByteArray &bytes = made[i];
        // Videos and GIFs are numbered separately, each from the size of its own list. The four
        // rows become video-1, gif-1, video-2 and gif-2.
        QStringList &ids = clip.gif ? gifIds : videoIds;
        const QString id = QStringLiteral("%1-%2").arg(clip.gif ? QStringLiteral("gif") : QStringLiteral("video")).arg(ids.size() + 1);
        const Picture still = makePicture(clip.size, quint32(2000 + ids.size() * 11), QString::fromLatin1(clip.pattern));
        Media media;
        media.id = id;
        // A GIF has the kind "video" too; the `animated` flag is what sets it apart in mediaJson.
        media.kind = QStringLiteral("video");
        media.mime = QStringLiteral("video/webm");
        media.name = id + QStringLiteral(".webm");
        media.bytes = bytes;
        media.preview = still.preview;
        media.width = clip.size.width();
        media.height = clip.size.height();
        // A frame lasts 100 ms, so the 30 frames of the first clip give 3000 ms and the 16 of the
        // last 1600 ms.
        media.durationMs = clip.frames * 100;
        media.animated = clip.gif;
        world.media.insert(id, media);
        ids.append(id);
    }
    // Round video notes: square test patterns of three seconds, each with a still as its preview.
    QStringList noteIds;
    const char *const notePatterns[] = {"circular", "ball"};
    QList<DemoVideo> noteClips;
    for (const char *pattern : notePatterns)
        noteClips.append(DemoVideo{QSize(240, 240), 30, QString::fromLatin1(pattern)});
    // As with the clips above, result i belongs to pattern i, and an empty result leaves noteIds
    // empty, which switches off the round notes in the chats.
    const QList<QByteArray> madeNotes = makeVideos(noteClips);
    for (qsizetype i = 0; i < madeNotes.size(); ++i) {
        const QString id = QStringLiteral("note-%1").arg(i + 1);
        const Picture still = makePicture(QSize(240, 240), quint32(3000 + i * 13), QString::fromLatin1(notePatterns[i]));
        Media media;
        media.id = id;
        media.kind = QStringLiteral("video");
        media.mime = QStringLiteral("video/webm");
        media.name = id + QStringLiteral(".webm");
        media.bytes = madeNotes[i];
        media.preview = still.preview;
        media.width = media.height = 240;
        media.durationMs = 3000;
        // Without this flag mediaJson would describe the note as an ordinary square video.
        media.note = true;
        world.media.insert(id, media);
        noteIds.append(id);
    }
    // Custom emoji used by the seeded messages: two animations and two still pictures.
    const CustomEmoji emoji[] = {
        {QStringLiteral("5001"), QStringLiteral("tgs"), QStringLiteral("😀"), makeLottie(3, true)},
        {QStringLiteral("5002"), QStringLiteral("tgs"), QStringLiteral("⭐"), makeLottie(1, false)},
        {QStringLiteral("5003"), QStringLiteral("webp"), QStringLiteral("❤️"), makeStillEmoji(0, true)},
        {QStringLiteral("5004"), QStringLiteral("webp"), QStringLiteral("🙂"), makeStillEmoji(2, false)},
    };
    // Must be filled before the chats are read: the animated sticker of the first group looks up
    // the emoji "5001" here to build its path.
    for (const CustomEmoji &one : emoji)
        world.customEmoji.insert(one.id, one);

    // Each file needs a "name" and a "text"; only the type has a default. The text is stored as
    // UTF-8, and mediaJson reports the size of those bytes, which is more than the number of
    // characters as soon as one lies outside ASCII.
    QStringList fileIds;
    const QJsonArray files = arrayOr(root, "files", QStringLiteral("seed"));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString where = QStringLiteral("files[%1]").arg(i);
        const QJsonObject file = objectAt(files[i], where);
        const QString id = QStringLiteral("file-%1").arg(i + 1);
        world.media.insert(id,
            Media{.id = id,
                .kind = QStringLiteral("file"),
                .mime = textAt(file, "mime", where, QStringLiteral("text/plain")),
                .name = textAt(file, "name", where),
                .bytes = textAt(file, "text", where).toUtf8()});
        fileIds.append(id);
    }

    // Voice messages and audio tracks: WAV tones shaped like speech and like music.
    QStringList voiceIds, audioIds;
    const struct {
        double seconds;
        double hertz;
    } voices[] = {{3.2, 180}, {6.5, 220}, {11, 150}};
    for (const auto &one : voices) {
        Media media;
        media.id = QStringLiteral("voice-%1").arg(voiceIds.size() + 1);
        media.kind = QStringLiteral("voice");
        media.mime = QStringLiteral("audio/wav");
        media.name = media.id + QStringLiteral(".wav");
        // makeSound also fills the waveform through the pointer. The audio tracks below pass null,
        // so their waveform stays empty and mediaJson leaves the key out.
        media.bytes = makeSound(one.seconds, one.hertz, true, &media.waveform);
        // Seconds to milliseconds: 6.5 becomes 6500.
        media.durationMs = qint64(one.seconds * 1000);
        world.media.insert(media.id, media);
        voiceIds.append(media.id);
    }
    const struct {
        const char *name;
        double seconds;
        double hertz;
    } tracks[] = {{"Harbour morning.wav", 14, 262}, {"Night train.wav", 22, 196}};
    for (const auto &one : tracks) {
        Media media;
        media.id = QStringLiteral("audio-%1").arg(audioIds.size() + 1);
        // A track is a file with an audio type, not a "voice"; the messages that carry one get the
        // kind "file" as well.
        media.kind = QStringLiteral("file");
        media.mime = QStringLiteral("audio/wav");
        media.name = QString::fromUtf8(one.name);
        media.bytes = makeSound(one.seconds, one.hertz, false, nullptr);
        media.durationMs = qint64(one.seconds * 1000);
        world.media.insert(media.id, media);
        audioIds.append(media.id);
    }

    // Each chat is built completely in a local variable and appended to the world at the end of
    // its round, so world.chat() and the first-group test see only the chats that come earlier in
    // the seed.
    const QJsonArray chats = arrayOr(root, "chats", QStringLiteral("seed"));
    for (qsizetype i = 0; i < chats.size(); ++i) {
        const QString where = QStringLiteral("chats[%1]").arg(i);
        const QJsonObject object = objectAt(chats[i], where);
        Chat chat;
        chat.id = intAt(object, "id", where);
        if (world.chat(chat.id))
            fail(where, QStringLiteral("the chat id %1 is taken").arg(chat.id));
        chat.notes = flagAt(object, "notes", where);
        // The type is checked even for the notes chat, whose type is then replaced.
        chat.type = textAt(object, "type", where, QStringLiteral("private"));
        if (chat.type != QLatin1String("private") && chat.type != QLatin1String("group")
            && chat.type != QLatin1String("channel"))
            fail(where + QStringLiteral(".type"), QStringLiteral("private, group or channel is expected"));
        // The notes chat is a private chat of the user with themselves. Any "peer" or "title" in
        // its entry is not read.
        if (chat.notes) {
            chat.type = QStringLiteral("private");
            chat.peerId = world.me.id;
            chat.title = world.me.name;
        } else if (chat.type == QLatin1String("private")) {
            // The user is refused as a peer because only the notes chat may have the user on both
            // sides; other code tells the two apart by the `notes` flag.
            chat.peerId = intAt(object, "peer", where);
            const User *peer = world.user(*chat.peerId);
            if (!peer || peer == &world.me)
                fail(where + QStringLiteral(".peer"), QStringLiteral("not one of the people"));
            chat.title = peer->name;
        } else {
            chat.title = textAt(object, "title", where);
        }
        chat.description = textAt(object, "description", where, QString());
        // The user is not in world.users, so the user's own id is refused here; `memberIds` holds
        // the others only.
        for (const QJsonValue &member : arrayOr(object, "members", where)) {
            if (!member.isDouble() || !world.users.contains(member.toInteger()))
                fail(where + QStringLiteral(".members"), QStringLiteral("ids of people are expected"));
            chat.memberIds.append(member.toInteger());
        }
        // The sender list below takes memberIds.first() for a channel and expects a second entry
        // for a group, so an empty list has to stop here.
        if (chat.isMulti() && chat.memberIds.isEmpty())
            fail(where + QStringLiteral(".members"), QStringLiteral("a group or channel needs someone who writes"));
        // The default adds one for the user, who is not in the list: four members give a count of
        // 5. A seed may state a larger number than the people it lists.
        chat.memberCount = intAt(object, "member_count", where, chat.memberIds.size() + 1);
        chat.myRole = textAt(object, "role", where, QStringLiteral("member"));
        // An empty name leaves `username` unset, which chatJson writes as null and not as an empty
        // text.
        if (const QString name = textAt(object, "username", where, QString()); !name.isEmpty())
            chat.username = name;
        chat.verified = flagAt(object, "verified", where);
        chat.live = flagAt(object, "live", where);
        chat.refuses = textAt(object, "refuses", where, QString());
        chat.pinned = flagAt(object, "pinned", where);
        chat.archived = flagAt(object, "archived", where);
        chat.markedUnread = flagAt(object, "marked_unread", where);
        // A chat muted in the seed has no end date, so one far in the future stands for it.
        if (flagAt(object, "muted", where))
            chat.mutedUntil = QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC);
        // A private chat gets no photo of its own, since chatJson shows the peer's.
        if (flagAt(object, "photo", where) && chat.isMulti())
            chat.photoId = addAvatar(world, QStringLiteral("c%1").arg(chat.id), quint32(chat.id), chat.title);

        // The history: generated from the pools, then the written-out last messages.
        QList<qint64> senders;
        // The order is relied on further down: with more than one sender, index 0 is the user and
        // everything from 1 on is someone else. A channel and the notes chat have a single writer,
        // so code that wants "the other side" falls back to index 0 there.
        if (chat.type == QLatin1String("channel"))
            senders = {chat.myRole == QLatin1String("owner") ? world.me.id : chat.memberIds.first()};
        else if (chat.notes)
            senders = {world.me.id};
        else if (chat.peerId)
            senders = {world.me.id, *chat.peerId};
        else
            senders = QList<qint64>{world.me.id} + chat.memberIds;
        // The pools are joined into one list and drawn from evenly, so a longer pool, or one named
        // twice, turns up more often.
        QStringList phrases;
        for (const QString &pool : textsAt(object, "pools", where)) {
            if (!pools.contains(pool))
                fail(where + QStringLiteral(".pools"), QStringLiteral("no pool named ") + pool);
            phrases += pools.value(pool);
        }
        const QJsonArray last = arrayOr(object, "last", where);
        // "count" is the total including the written-out messages, and is raised to their number
        // if smaller. A count of 40 with 3 written-out ones leaves 37 to generate, so `generated`
        // below cannot be negative.
        const qint64 count = std::max<qint64>(intAt(object, "count", where, 0), last.size());
        if (count > 5000)
            fail(where + QStringLiteral(".count"), QStringLiteral("at most 5000"));
        // Every generated message draws a phrase, and from an empty list it would come out with no
        // text. A chat with only written-out messages needs no pool.
        if (count > last.size() && phrases.isEmpty())
            fail(where + QStringLiteral(".pools"), QStringLiteral("generated messages need a pool"));
        // In each of these, 0 means that kind does not occur; a value n marks the messages whose
        // seq is a multiple of n.
        const qint64 photoEvery = intAt(object, "photo_every", where, 0);
        const qint64 fileEvery = intAt(object, "file_every", where, 0);
        const qint64 videoEvery = intAt(object, "video_every", where, 0);
        const qint64 gifEvery = intAt(object, "gif_every", where, 0);
        const qint64 voiceEvery = intAt(object, "voice_every", where, 0);
        const qint64 audioEvery = intAt(object, "audio_every", where, 0);
        const qint64 agoMinutes = intAt(object, "ago_minutes", where, 60);
        const qint64 days = std::max<qint64>(1, intAt(object, "days", where, 60));
        // Seeded with the chat's id, so chats do not influence each other's choices. The draws are
        // consumed in order: adding or removing one changes everything generated after it in the
        // same chat. The night rule below draws only for some times, so the texts also vary with
        // the clock.
        QRandomGenerator random(quint32(chat.id));
        const qint64 spanSeconds = days * 24 * 3600;
        // The average gap that spreads the messages over the period: 1000 messages in 60 days give
        // 5184000 / 1000 = 5184 seconds. The inner maximum avoids a division by zero in an empty
        // chat, the outer one keeps dense chats at 30 seconds or more.
        const qint64 meanGap = std::max<qint64>(30, spanSeconds / std::max<qint64>(1, count));
        QList<QDateTime> times;
        // The time of the newest message. The loop walks back from here and prepends, so `times`
        // ends up oldest first with exactly `count` entries.
        QDateTime at = now.addSecs(-60 * agoMinutes);
        for (qint64 k = 0; k < count; ++k) {
            // People sleep: what would fall between midnight and seven in the morning (local
            // time) moves back to the evening before, unless it is from the last hour and a half.
            const QTime local = at.toLocalTime().time();
            // The subtraction goes back to midnight, and the extra 60 seconds cross it even when
            // the time has a seconds part, which is not subtracted. 03:20 loses 12000 seconds to
            // reach 00:00, 60 more to reach 23:59, then a random part of up to an hour and a half,
            // which lands between about 22:29 and 23:59.
            if (local.hour() < 7 && at.secsTo(now) > 90 * 60)
                at = at.addSecs(-(local.hour() * 3600 + local.minute() * 60 + 60 + random.bounded(90 * 60)));
            times.prepend(at);
            // Draws from 0 up to twice the average, so the gaps average out near meanGap; the
            // added 20 seconds keep two messages from sharing a time.
            at = at.addSecs(-(20 + qint64(random.bounded(quint32(2 * meanGap)))));
        }
        const qint64 generated = count - last.size();
        for (qint64 k = 0; k < generated; ++k) {
            // With several senders the user writes 45 in 100 messages of a private chat and 18 in
            // 100 of a group; otherwise one of the others is drawn evenly from index 1 on. A
            // single sender is taken without any draw.
            const qint64 sender = senders.size() > 1 && random.bounded(100) < (chat.peerId ? 45 : 18)
                ? world.me.id
                : senders.value(senders.size() > 1 ? 1 + random.bounded(int(senders.size() - 1)) : 0);
            Message &message = world.append(chat, sender, phrases.value(random.bounded(int(phrases.size()))), times[k]);
            const qint64 seq = message.seq;
            // The first branch that matches wins, in the order photo, video, GIF, voice, audio,
            // file. With "photo_every" 10 and "video_every" 15, message 30 is a photo. A kind
            // whose list is empty is passed over and leaves the message to the later branches.
            if (photoEvery > 0 && seq % photoEvery == 0 && !photoIds.isEmpty()) {
                message.mediaId = photoIds.value(int((chat.id + seq) % photoIds.size()));
                // Two photos in three lose their phrase; the third keeps it as a caption.
                if (random.bounded(3) != 0)
                    message.text.clear();
            } else if (videoEvery > 0 && seq % videoEvery == 0 && !videoIds.isEmpty()) {
                // seq / videoEvery counts the videos so far, so successive ones step through the
                // list. In chat 12 with a video every 20 messages and two videos, seq 20 takes
                // index 13 % 2 = 1 and seq 40 index 14 % 2 = 0. The message's kind is left alone
                // here: messageJson derives it from the media.
                message.mediaId = videoIds.value(int((chat.id + seq / videoEvery) % videoIds.size()));
                message.text.clear();
            } else if (gifEvery > 0 && seq % gifEvery == 0 && !gifIds.isEmpty()) {
                message.mediaId = gifIds.value(int((chat.id + seq / gifEvery) % gifIds.size()));
                message.text.clear();
            } else if (voiceEvery > 0 && seq % voiceEvery == 0 && !voiceIds.isEmpty()) {
                message.mediaId = voiceIds.value(int((chat.id + seq / voiceEvery) % voiceIds.size()));
                message.kind = QStringLiteral("voice");
                message.text.clear();
            } else if (audioEvery > 0 && seq % audioEvery == 0 && !audioIds.isEmpty()) {
                message.mediaId = audioIds.value(int((chat.id + seq / audioEvery) % audioIds.size()));
                message.kind = QStringLiteral("file");
                message.text.clear();
            } else if (fileEvery > 0 && seq % fileEvery == 0 && !fileIds.isEmpty()) {
                message.mediaId = fileIds.value(int((chat.id + seq / fileEvery) % fileIds.size()));
                message.text.clear();
            } else if (seq > 3 && random.bounded(100) < 8) {
                // Points one to three messages back. The condition seq > 3 keeps the target at 1
                // or above: message 4 can answer 3, 2 or 1.
                message.replyToSeq = seq - 1 - random.bounded(3);
            }
            if (chat.type == QLatin1String("channel"))
                message.views = 300 + random.bounded(9000);
        }
        // The written-out messages take the newest times, from index `generated` on, so they
        // follow the generated ones both in seq and in time.
        for (qsizetype k = 0; k < last.size(); ++k) {
            const QString at = QStringLiteral("%1.last[%2]").arg(where).arg(k);
            const QJsonObject entry = objectAt(last[k], at);
            const QJsonValue from = entry.value(QLatin1String("from"));
            // Without a usable "from" the message comes from the other side, or from the single
            // writer if there is just one.
            qint64 sender = senders.value(senders.size() > 1 ? 1 : 0);
            if (from == QJsonValue(QStringLiteral("me")))
                sender = world.me.id;
            else if (from.isDouble())
                sender = from.toInteger();
            // Any of the people is accepted, not only the members of this chat.
            if (!world.user(sender))
                fail(at + QStringLiteral(".from"), QStringLiteral("\"me\" or the id of one of the people"));
            Message &message = world.append(chat, sender, textAt(entry, "text", at, QString()), times[generated + k]);
            // The number is an index that wraps around: with 5 photos, "photo": 7 takes index 2,
            // which is "photo-3". The four checks are independent, so in an entry with several of
            // the keys the last one, in the order photo, file, voice, audio, decides the media.
            if (const QJsonValue photo = entry.value(QLatin1String("photo")); photo.isDouble() && !photoIds.isEmpty())
                message.mediaId = photoIds.value(int(photo.toInteger() % photoIds.size()));
            if (const QJsonValue file = entry.value(QLatin1String("file")); file.isDouble() && !fileIds.isEmpty())
                message.mediaId = fileIds.value(int(file.toInteger() % fileIds.size()));
            if (const QJsonValue voice = entry.value(QLatin1String("voice")); voice.isDouble() && !voiceIds.isEmpty()) {
                message.mediaId = voiceIds.value(int(voice.toInteger() % voiceIds.size()));
                message.kind = QStringLiteral("voice");
            }
            if (const QJsonValue audio = entry.value(QLatin1String("audio")); audio.isDouble() && !audioIds.isEmpty()) {
                message.mediaId = audioIds.value(int(audio.toInteger() % audioIds.size()));
                message.kind = QStringLiteral("file");
            }
            if (const QJsonValue entities = entry.value(QLatin1String("entities")); entities.isArray())
                message.entities = entities.toArray();
            // A poll or quiz: {"options": [...], "votes": [...], "anonymous", "multiple", "right",
            // "explanation"}, its question the entry's text. A quiz is one with a right answer.
            if (const QJsonValue poll = entry.value(QLatin1String("poll")); poll.isObject()) {
                const QJsonObject asked = poll.toObject();
                QStringList answers;
                QList<int> votes;
                for (const QJsonValue &answer : asked.value(QLatin1String("options")).toArray())
                    answers << answer.toString();
                for (const QJsonValue &count : asked.value(QLatin1String("votes")).toArray())
                    votes << count.toInt();
                // The entry's text doubles as the question, so a poll without a text is refused
                // along with one that has fewer than two answers.
                if (message.text.isEmpty() || answers.size() < 2)
                    fail(at + QStringLiteral(".poll"), QStringLiteral("a question (the text) and two answers or more"));
                // A number under "right" is what makes a quiz; anything else there leaves an
                // ordinary poll.
                const bool quiz = asked.value(QLatin1String("right")).isDouble();
                message.kind = QStringLiteral("poll");
                message.poll = pollRecord(message.text, answers, votes, asked.value(QLatin1String("anonymous")).toBool(true),
                                          asked.value(QLatin1String("multiple")).toBool(), quiz);
                // The right answer is kept beside the poll record, which is told only that it is a
                // quiz. That lets messageJson hold the answer back until the user has voted.
                if (quiz)
                    message.quizRight = asked.value(QLatin1String("right")).toInteger();
                message.quizExplanation = asked.value(QLatin1String("explanation")).toString();
            }
            if (chat.type == QLatin1String("channel"))
                message.views = 300 + random.bounded(9000);
        }

        // Round video notes of this chat ("round_notes": [{"chat": id, "from": "me" or absent
        // for the other side}]), after its last messages, 40 seconds apart.
        const QJsonArray notes = arrayOr(root, "round_notes", QStringLiteral("seed"));
        // The list belongs to the whole seed and is gone through once per chat, picking the
        // entries for this one. `k` is the position in the whole list, so it also decides which of
        // the notes is shown.
        for (qsizetype k = 0; k < notes.size() && !noteIds.isEmpty(); ++k) {
            const QString at = QStringLiteral("round_notes[%1]").arg(k);
            const QJsonObject entry = objectAt(notes[k], at);
            if (intAt(entry, "chat", at) != chat.id)
                continue;
            const qint64 sender = entry.value(QLatin1String("from")) == QJsonValue(QStringLiteral("me"))
                                      ? world.me.id
                                      : senders.value(senders.size() > 1 ? 1 : 0);
            // Each appended note becomes the last message, so the next one is placed 40 seconds
            // after it. The minimum with `now` keeps notes out of the future: after a message 30
            // seconds old the note gets the present time. In an empty chat counting starts an hour
            // ago.
            const QDateTime after = chat.messages.isEmpty() ? now.addSecs(-3600) : chat.messages.last().createdAt;
            Message &message = world.append(chat, sender, QString(), std::min(now, after.addSecs(40)));
            message.mediaId = noteIds.value(int(k % noteIds.size()));
        }

        // Stickers and reactions in the first group: two messages become stickers (a still one
        // from the "Faces" pack, an animated one), and the newest get the members' reactions.
        const bool firstGroup = std::none_of(world.chats.cbegin(), world.chats.cend(),
                                             [](const Chat &c) { return c.type == QLatin1String("group"); });
        // The stickers are the last two generated messages: the written-out ones stay as written.
        if (chat.type == QLatin1String("group") && firstGroup && generated >= 2 && chat.messages.size() >= 5
            && !chat.memberIds.isEmpty()) {
            // The conditions above make the indexes valid: two generated messages for generated -
            // 2, and five messages in all for n - 5. With 37 generated the stickers stand at
            // indexes 35 and 36, whatever follows them.
            const qsizetype n = chat.messages.size();
            const struct {
                qsizetype at;
                QString url, format;
            } stickers[] = {{generated - 2, QStringLiteral("/v1/media/sticker-1-0"), QStringLiteral("webp")},
                            {generated - 1, customEmojiPath(world.customEmoji.value(QStringLiteral("5001"))),
                             QStringLiteral("tgs")}};
            // The generated message may already have a phrase, media or a reply, so all of these
            // are cleared before it becomes a sticker; otherwise messageJson would send them along
            // with it.
            for (const auto &one : stickers) {
                Message &message = chat.messages[one.at];
                message.kind = QStringLiteral("sticker");
                message.text.clear();
                message.mediaId.reset();
                message.replyToSeq.reset();
                // The animated one answers a message: its reply stands in the panel beside it.
                if (&one == &stickers[1] && message.seq > 2)
                    message.replyToSeq = message.seq - 2;
                message.sticker = QJsonObject{{"id", 100}, {"set_id", 1}, {"emoji", QStringLiteral("😀")},
                                              {"url", one.url}, {"format", one.format}};
            }
            // The last five messages get two to four reactions, by 2 + k % 3, but no more than
            // there are members. At index 40 three members react, with the faces (40 + j) % 3 = 1,
            // 2 and 0.
            const QStringList faces{QStringLiteral("👍"), QStringLiteral("🔥"), QStringLiteral("😂")};
            for (qsizetype k = n - 5; k < n; ++k)
                for (qsizetype j = 0; j < chat.memberIds.size() && j < 2 + k % 3; ++j)
                    chat.messages[k].othersReactions.append({faces.value(int((k + j) % 3)), chat.memberIds[j]});
        }

        // Unread: the newest messages are someone else's. Marks: the others saw everything unless
        // the seed says how far.
        const qint64 unread = std::clamp<qint64>(intAt(object, "unread", where, 0), 0, chat.messages.size());
        // unreadFor skips the user's own messages, so those among the newest `unread` are handed
        // to another sender to make the count come out. With 10 messages and 3 unread, indexes 7
        // to 9 are looked at and the read mark below becomes 7, leaving 8, 9 and 10 to count.
        // Notes are left alone, as they are always read.
        if (!chat.notes) {
            for (qint64 k = chat.messages.size() - unread; k < chat.messages.size(); ++k) {
                Message &message = chat.messages[k];
                if (message.senderId == world.me.id)
                    message.senderId
                        = senders.value(senders.size() > 1 ? 1 + random.bounded(int(senders.size() - 1)) : 0);
            }
        }
        chat.myLastReadSeq = chat.lastSeq() - (chat.notes ? 0 : unread);
        chat.peerLastDeliveredSeq = chat.lastSeq();
        chat.peerLastReadSeq = chat.lastSeq();
        // "delivered" and "sent" hold back the last message only. With a last seq of 20,
        // "delivered" gives read 19 and delivered 20, "sent" gives 19 for both. Any other text
        // counts as read.
        const QString seen = textAt(object, "peer_seen", where, QStringLiteral("read"));
        if (seen == QLatin1String("delivered"))
            chat.peerLastReadSeq = chat.lastSeq() - 1;
        else if (seen == QLatin1String("sent"))
            chat.peerLastReadSeq = chat.peerLastDeliveredSeq = chat.lastSeq() - 1;
        world.chats.append(chat);
    }

    // Comes after the chats because each id is looked up among them; a folder that names an
    // unknown chat stops the read.
    const QJsonArray folders = arrayOr(root, "folders", QStringLiteral("seed"));
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString where = QStringLiteral("folders[%1]").arg(i);
        const QJsonObject object = objectAt(folders[i], where);
        Folder folder{.id = intAt(object, "id", where), .name = textAt(object, "name", where)};
        for (const QJsonValue &id : arrayOr(object, "chats", where)) {
            if (!id.isDouble() || !world.chat(id.toInteger()))
                fail(where + QStringLiteral(".chats"), QStringLiteral("ids of chats are expected"));
            folder.chatIds.append(id.toInteger());
        }
        world.folders.append(folder);
    }

    // Optional, but once present it must be complete: a private chat with someone other than the
    // user, and at least one answer. The notes chat has a peer too, hence the separate test.
    if (root.contains(QLatin1String("friend"))) {
        const QJsonObject object = objectAt(root.value(QLatin1String("friend")), QStringLiteral("friend"));
        const qint64 id = intAt(object, "chat", QStringLiteral("friend"));
        const Chat *chat = world.chat(id);
        if (!chat || !chat->peerId || chat->notes)
            fail(QStringLiteral("friend.chat"), QStringLiteral("a private chat with one of the people is expected"));
        world.friendChatId = id;
        world.friendAnswers = textsAt(object, "answers", QStringLiteral("friend"));
        if (world.friendAnswers.isEmpty())
            fail(QStringLiteral("friend.answers"), QStringLiteral("at least one answer is expected"));
    }
    // "calls": [{"peer": 101 or null, "outgoing": true, "video": false, "end_reason": "ended",
    // "duration": 187, "minutes_ago": 90}], oldest first.
    for (const QJsonValue &value : arrayOr(root, "calls", QStringLiteral("seed"))) {
        const QString where = QStringLiteral("calls");
        const QJsonObject object = objectAt(value, where);
        PastCall call;
        // An unknown caller has to be written as an explicit null. A missing key is undefined and
        // not null, so it reaches intAt, which refuses it.
        if (!object.value(QLatin1String("peer")).isNull()) {
            call.peerId = intAt(object, "peer", where);
            if (!world.user(call.peerId) || call.peerId == world.me.id)
                fail(where + QStringLiteral(".peer"), QStringLiteral("one of the people or null is expected"));
        }
        // Unlike flagAt, toBool() takes a value of the wrong type as false without an error.
        call.outgoing = object.value(QLatin1String("outgoing")).toBool();
        call.video = object.value(QLatin1String("video")).toBool();
        call.endReason = textAt(object, "end_reason", where, QStringLiteral("ended"));
        call.duration = intAt(object, "duration", where, 0);
        call.at = now.addSecs(-60 * intAt(object, "minutes_ago", where, 0));
        world.pastCalls.append(call);
    }
    // Follows the pattern of "friend": optional, but if present it must name a group and give at
    // least one line.
    if (root.contains(QLatin1String("lively"))) {
        const QJsonObject object = objectAt(root.value(QLatin1String("lively")), QStringLiteral("lively"));
        const qint64 id = intAt(object, "chat", QStringLiteral("lively"));
        const Chat *chat = world.chat(id);
        if (!chat || chat->type != QLatin1String("group"))
            fail(QStringLiteral("lively.chat"), QStringLiteral("a group is expected"));
        world.livelyChatId = id;
        world.livelyLines = textsAt(object, "lines", QStringLiteral("lively"));
        if (world.livelyLines.isEmpty())
            fail(QStringLiteral("lively.lines"), QStringLiteral("at least one line is expected"));
    }
    return world;
}

// ---- the service's JSON forms ----------------------------------------------------------------

QJsonObject World::userJson(const User &user, bool withPresence) const
{
    // A missing username or photo is written as null, so the keys are always there for the client.
    QJsonObject json{
        {QStringLiteral("id"), user.id},
        {QStringLiteral("name"), user.name},
        {QStringLiteral("username"), user.username.isEmpty() ? QJsonValue() : QJsonValue(user.username)},
        {QStringLiteral("bio"), user.bio},
        {QStringLiteral("photo_url"), user.photoId ? QJsonValue(mediaUrl(*user.photoId)) : QJsonValue()},
        {QStringLiteral("is_bot"), user.bot},
        {QStringLiteral("is_verified"), user.verified},
    };
    // The last-seen time is added only for a person who is offline; bots have an online flag but
    // never a last-seen time.
    if (withPresence) {
        json.insert(QStringLiteral("online"), user.online);
        if (!user.online && !user.bot)
            json.insert(QStringLiteral("last_seen_at"), isoTime(user.lastSeen));
    }
    return json;
}

// The public form of the user plus account fields. The added values are constants and do not come
// from the seed.
QJsonObject World::meJson() const
{
    QJsonObject json = userJson(me);
    json.insert(QStringLiteral("phone"), QStringLiteral("+10005550100"));
    json.insert(QStringLiteral("profile_complete"), true);
    json.insert(QStringLiteral("needs_phone"), false);
    json.insert(QStringLiteral("is_staff"), false);
    json.insert(QStringLiteral("invite_code"), QStringLiteral("DEMO42"));
    return json;
}

QJsonObject World::mediaJson(const Media &media) const
{
    // The content itself is not included, only its size in bytes and whether a preview exists.
    QJsonObject json{
        {QStringLiteral("id"), media.id},
        {QStringLiteral("kind"), media.kind},
        {QStringLiteral("mime"), media.mime},
        {QStringLiteral("size"), qint64(media.bytes.size())},
        {QStringLiteral("name"), media.name},
        {QStringLiteral("has_preview"), !media.preview.isEmpty()},
    };
    // Sizes are sent only as a pair. Zero means unknown, as for files and sounds, and leaves both
    // keys out; a zero duration is treated the same way below.
    if (media.width > 0 && media.height > 0) {
        json.insert(QStringLiteral("width"), media.width);
        json.insert(QStringLiteral("height"), media.height);
    }
    if (media.durationMs > 0)
        json.insert(QStringLiteral("duration_ms"), media.durationMs);
    if (media.animated)
        json.insert(QStringLiteral("animated"), true);
    if (media.note)
        json.insert(QStringLiteral("note"), true);
    if (!media.mirror.isEmpty())
        json.insert(QStringLiteral("mirror"), media.mirror);
    if (!media.waveform.isEmpty()) {
        QJsonArray levels;
        for (const qint64 level : media.waveform)
            levels.append(level);
        json.insert(QStringLiteral("waveform"), levels);
    }
    return json;
}

QJsonObject World::messageJson(const Chat &chat, const Message &message) const
{
    QJsonObject json{
        {QStringLiteral("chat_id"), chat.id},
        {QStringLiteral("seq"), message.seq},
        {QStringLiteral("client_msg_id"), message.clientMsgId},
        {QStringLiteral("sender_id"), message.senderId},
        {QStringLiteral("kind"), message.kind},
        {QStringLiteral("text"), message.text},
        {QStringLiteral("reply_to_seq"), message.replyToSeq ? QJsonValue(*message.replyToSeq) : QJsonValue()},
        {QStringLiteral("created_at"), isoTime(message.createdAt)},
        {QStringLiteral("views"), message.views},
    };
    // Collects the parts that belong under "extra", and the key is written only if there are some.
    // The order matters when names meet: an entry of botExtra replaces entities, album or sticker
    // of the same name, and the message's own poll replaces a "poll" from botExtra.
    QJsonObject extra;
    if (!message.entities.isEmpty())
        extra.insert(QStringLiteral("entities"), message.entities);
    if (message.album)
        extra.insert(QStringLiteral("album"), *message.album);
    if (message.sticker)
        extra.insert(QStringLiteral("sticker"), *message.sticker);
    for (auto it = message.botExtra.begin(); it != message.botExtra.end(); ++it)
        extra.insert(it.key(), it.value());
    if (message.poll) {
        extra.insert(QStringLiteral("poll"), *message.poll);
        QJsonArray votes;
        for (qint64 index : message.myVotes)
            votes.append(index);
        // Both keys depend on the user having voted: without a vote there is no "my_votes", and a
        // quiz does not give away its answer.
        if (!votes.isEmpty())
            json.insert(QStringLiteral("my_votes"), votes);
        if (!votes.isEmpty() && message.quizRight)
            json.insert(QStringLiteral("quiz_answer"), QJsonObject{{"correct_option", *message.quizRight},
                                                                   {"explanation", message.quizExplanation}});
    }
    if (message.markup.isObject())
        json.insert(QStringLiteral("markup"), message.markup);
    if (!extra.isEmpty())
        json.insert(QStringLiteral("extra"), extra);
    if (message.editedAt)
        json.insert(QStringLiteral("edited_at"), isoTime(*message.editedAt));
    // The second insert replaces the text written above with an empty one, and the early return
    // leaves out reactions, forward and media.
    if (message.deleted) {
        json.insert(QStringLiteral("deleted"), true);
        json.insert(QStringLiteral("text"), QString());
        return json;
    }
    if (message.myReaction || !message.othersReactions.isEmpty()) {
        // Counts by emoji in the order first reacted, the user's own among them.
        QList<QPair<QString, qint64>> counts;
        // A linear search in a list and not a hash, because the order of first use has to survive.
        // Others' thumb, fire, thumb and the user's own fire give thumb 2, then fire 2.
        auto count = [&counts](const QString &emoji) {
            for (auto &entry : counts) {
                if (entry.first == emoji) {
                    ++entry.second;
                    return;
                }
            }
            counts.append({emoji, 1});
        };
        for (const auto &reaction : message.othersReactions)
            count(reaction.first);
        if (message.myReaction)
            count(*message.myReaction);
        QJsonArray reactions;
        for (const auto &entry : counts)
            reactions.append(QJsonObject{{QStringLiteral("emoji"), entry.first}, {QStringLiteral("count"), entry.second}});
        json.insert(QStringLiteral("reactions"), reactions);
        if (message.myReaction)
            json.insert(QStringLiteral("my_reaction"), *message.myReaction);
    }
    // The chat id decides for the whole group: the seq and sender id are read without a check, so
    // whoever sets forwardChatId must set those two as well.
    if (message.forwardChatId)
        json.insert(QStringLiteral("forward"), QJsonObject{{QStringLiteral("chat_id"), *message.forwardChatId},
                                                           {QStringLiteral("seq"), QJsonValue(*message.forwardSeq)},
                                                           {QStringLiteral("sender_id"), QJsonValue(*message.forwardSenderId)},
                                                           {QStringLiteral("name"), message.forwardName}});
    // A media id that is no longer in the world leaves the message without a "media" key. A kind
    // other than "text", such as a sticker or poll, is kept as it is.
    if (message.mediaId) {
        const auto found = media.constFind(*message.mediaId);
        if (found != media.cend()) {
            json.insert(QStringLiteral("media"), mediaJson(*found));
            // A seeded message with a photo, a video, a voice recording or a file is of that kind, as a
            // sent one is.
            if (message.kind == QLatin1String("text")
                && (found->kind == QLatin1String("photo") || found->kind == QLatin1String("video")
                    || found->kind == QLatin1String("voice") || found->kind == QLatin1String("file")))
                json.insert(QStringLiteral("kind"), found->kind);
        }
    }
    return json;
}

QJsonObject World::customEmojiJson(const CustomEmoji &emoji) const
{
    return {{QStringLiteral("id"), emoji.id},
            {QStringLiteral("format"), emoji.format},
            {QStringLiteral("animated"), emoji.format == QLatin1String("tgs")},
            {QStringLiteral("emoji"), emoji.emoji},
            {QStringLiteral("url"), customEmojiPath(emoji)}};
}

// The format doubles as the file extension: emoji "5001" with the format "tgs" gives
// "/v1/emoji/files/5001.tgs".
QString customEmojiPath(const CustomEmoji &emoji)
{
    return QStringLiteral("/v1/emoji/files/") + emoji.id + u'.' + emoji.format;
}

QJsonObject World::chatJson(const Chat &chat) const
{
    // The unread count is worked out from the messages at each call and is not stored, so it
    // follows the read and cleared marks without further upkeep. "starred" repeats the pinned
    // flag.
    QJsonObject json{
        {QStringLiteral("id"), chat.id},
        {QStringLiteral("type"), chat.type},
        {QStringLiteral("title"), chat.title},
        {QStringLiteral("description"), chat.description},
        {QStringLiteral("last_seq"), chat.lastSeq()},
        {QStringLiteral("first_seq"), 1},
        {QStringLiteral("unread_count"), chat.unreadFor(me.id)},
        {QStringLiteral("my_last_read_seq"), chat.myLastReadSeq},
        {QStringLiteral("peer_last_read_seq"), chat.peerLastReadSeq},
        {QStringLiteral("peer_last_delivered_seq"), chat.peerLastDeliveredSeq},
        {QStringLiteral("member_count"), chat.memberCount},
        {QStringLiteral("my_role"), chat.myRole},
        {QStringLiteral("verified"), chat.verified},
        {QStringLiteral("live"), chat.live},
        {QStringLiteral("username"), chat.username ? QJsonValue(*chat.username) : QJsonValue()},
        {QStringLiteral("muted_until"), chat.mutedUntil ? QJsonValue(isoTime(*chat.mutedUntil)) : QJsonValue()},
        {QStringLiteral("pinned"), chat.pinned},
        {QStringLiteral("starred"), chat.pinned},
        {QStringLiteral("archived"), chat.archived},
        {QStringLiteral("marked_unread"), chat.markedUnread},
        {QStringLiteral("notes"), chat.notes},
        {QStringLiteral("cleared_seq"), chat.clearedSeq},
    };
    QJsonArray pins;
    for (qint64 seq : chat.pinnedSeqs)
        pins.append(seq);
    json.insert(QStringLiteral("pinned_seqs"), pins);
    std::optional<QString> photo = chat.photoId;
    // In a private chat the peer's photo takes the place of the chat's own, even if the peer has
    // none. For the notes chat the peer is the user: presence is left out, and the photo is
    // written as null below.
    if (chat.peerId) {
        if (const User *peer = user(*chat.peerId)) {
            json.insert(QStringLiteral("peer"), userJson(*peer, !chat.notes));
            photo = peer->photoId;
            json.insert(QStringLiteral("i_blocked"), blocked.contains(peer->id));
        }
    }
    json.insert(QStringLiteral("photo_url"), photo && !chat.notes ? QJsonValue(mediaUrl(*photo)) : QJsonValue());
    // Once the chat is cleared up to its newest message there is nothing left to show, so the key
    // is missing until another message arrives.
    if (chat.lastSeq() > chat.clearedSeq)
        json.insert(QStringLiteral("last_message"), messageJson(chat, chat.messages.last()));
    // The key appears only when the chat has its own list of reactions; an empty list is still
    // sent and so differs from none at all.
    if (chat.reactions)
        json.insert(QStringLiteral("reactions"), QJsonArray::fromStringList(*chat.reactions));
    return json;
}

// Folders, and the chats in them, keep their stored order.
QJsonObject World::foldersJson() const
{
    QJsonArray list;
    for (const Folder &folder : folders) {
        QJsonArray ids;
        for (qint64 id : folder.chatIds)
            ids.append(id);
        list.append(QJsonObject{{QStringLiteral("id"), folder.id}, {QStringLiteral("name"), folder.name},
            {QStringLiteral("chat_ids"), ids}});
    }
    return QJsonObject{{QStringLiteral("folders"), list}};
}

} // namespace quillmar::demo
