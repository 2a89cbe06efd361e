// The demo service's answers to what the composer sends: an uploaded photo goes out as a photo
// message, an own message is edited with its entities and new media, and another's message or a
// message without words or media is refused; a sticker from the panel goes out through the chat
// store and comes back as the user's sent sticker.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "state/ChatStore.h"

#include "DemoHome.h"
#include "DemoProcess.h"
#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/FakeMediaCache.h"
#include "support/RunTask.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

constexpr qint64 kFriendChat = 2; // the private chat with the friend, user 101

// Runs the call and gives the code of the ApiException it throws. An empty string means that
// nothing was thrown, so a request the service accepts by mistake fails the comparison with the
// expected code. Exceptions of other types pass through to the test.
QString codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error.code;
    }
    return QString();
}

} // namespace

TEST(DemoSending, PhotosGoAsPhotosAndOwnMessagesAreEdited)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    QTemporaryDir folder;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(folder.filePath("p.jpg")));
    const MediaInfo photo = run(api.uploadMedia("photo", folder.filePath("p.jpg"), "photo.jpg", "image/jpeg"));
    const ChatMessage sent = run(api.sendMessage(kFriendChat, "album-1", std::nullopt, photo.id));
    EXPECT_EQ(sent.kind, "photo");
    ASSERT_TRUE(sent.seq);

    // Offset 0 and length 4 cover "look" in "look here". The array is compared whole with the one
    // in the answer, so the service has to give the entity back unchanged.
    const QJsonArray bold{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 4}}};
    const ChatMessage captioned = run(api.editMessage(kFriendChat, *sent.seq, "look here", bold));
    EXPECT_EQ(captioned.text, "look here");
    EXPECT_TRUE(captioned.editedAt);
    ASSERT_TRUE(captioned.extra);
    EXPECT_EQ(captioned.extra->value("entities").toArray(), bold);
    ASSERT_TRUE(captioned.media) << "the photo stays";

    QFile doc(folder.filePath("plan.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("the plan");
    // Closing writes out what QFile still buffers; the upload opens the file again by its name and
    // would otherwise find it empty or short.
    doc.close();
    const MediaInfo file = run(api.uploadMedia("file", doc.fileName(), "plan.txt", "text/plain"));
    // The same message is edited again, now with empty text, which is accepted because it carries
    // media. Its kind follows the new media, from "photo" to "file".
    const ChatMessage replaced = run(api.editMessage(kFriendChat, *sent.seq, "", {}, file.id));
    EXPECT_EQ(replaced.kind, "file");
    EXPECT_EQ(replaced.media->id, file.id);

    // Pages run from oldest to newest and each match overwrites the last, so this ends as the
    // friend's newest message in the page. Seqs start at 1, which leaves 0 to mean that none was
    // found.
    qint64 theirs = 0;
    for (const ChatMessage &m : run(api.getMessages(kFriendChat, 20)))
        if (m.senderId == 101 && m.seq)
            theirs = *m.seq;
    ASSERT_NE(theirs, 0);
    EXPECT_EQ(codeOf([&] { run(api.editMessage(kFriendChat, theirs, "mine now", {})); }), "not_yours");
    EXPECT_EQ(codeOf([&] { run(api.editMessage(kFriendChat, 999999, "x", {})); }), "not_found");
}

TEST(DemoSending, AStickerFromThePanelGoesOutAndComesBackAsTheUsersSentSticker)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 101, "name": "Tamsin"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 2, "type": "private", "peer": 101, "count": 3, "pools": ["p"]}]})";
    demo::Options options;
    options.approveAfter = 0ms;
    // The service lives in this process, so both ends share one event loop and advance while run()
    // and waitUntil() process events. It is declared before the client and the store and is
    // therefore destroyed after them.
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    test::TemporaryHome home;
    ApiClient api(true, nullptr, tokenOf(signInTo(service.baseUrl())));
    test::FakeMediaCache media;
    ChatStore store(api, media);
    QObject owner;
    run(store.start(1, &owner));
    // Everything below dereferences chat 2 and its last message, so the test goes no further until
    // the store holds both.
    ASSERT_TRUE(test::waitUntil([&] { return store.chat(2) && store.chat(2)->lastMessage; }, 5s));

    const QList<StickerSetInfo> sets = run(store.loadStickerSets());
    ASSERT_FALSE(sets.isEmpty());
    ASSERT_GE(sets[0].stickers.size(), 2);
    const StickerInfo picked = sets[0].stickers[1];
    run(store.room(2)->sendSticker(picked));

    // Read straight after the awaited send with no further wait, so by the time sendSticker()
    // finishes the store must already hold the message with its seq and the status "sent".
    const MessagePtr sent = store.chat(2)->lastMessage;
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->senderId, 1);
    EXPECT_EQ(sent->kind, "sticker");
    ASSERT_TRUE(sent->seq);
    EXPECT_EQ(sent->status, SendStatus::sent);
    EXPECT_NE(labels::ticksFor(*store.chat(2), *sent), Ticks::pending);
    const std::optional<StickerInfo> sticker = sent->sticker();
    ASSERT_TRUE(sticker);
    EXPECT_EQ(sticker->id, picked.id);
    EXPECT_EQ(sticker->emoji, picked.emoji);
    EXPECT_EQ(sticker->url, picked.url);
    // The history the service keeps has it too.
    EXPECT_EQ(run(api.getMessages(2, 1)).value(0).kind, "sticker");
    run(store.stop(&owner));
}
