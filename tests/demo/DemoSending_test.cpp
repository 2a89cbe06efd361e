// The demo service's answers to what the composer sends: an uploaded photo goes out as a photo
// message, an own message is edited with its entities and new media, and another's message or a
// message without words or media is refused.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

constexpr qint64 kFriendChat = 2; // the private chat with the friend, user 101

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
    doc.close();
    const MediaInfo file = run(api.uploadMedia("file", doc.fileName(), "plan.txt", "text/plain"));
    const ChatMessage replaced = run(api.editMessage(kFriendChat, *sent.seq, "", {}, file.id));
    EXPECT_EQ(replaced.kind, "file");
    EXPECT_EQ(replaced.media->id, file.id);

    qint64 theirs = 0;
    for (const ChatMessage &m : run(api.getMessages(kFriendChat, 20)))
        if (m.senderId == 101 && m.seq)
            theirs = *m.seq;
    ASSERT_NE(theirs, 0);
    EXPECT_EQ(codeOf([&] { run(api.editMessage(kFriendChat, theirs, "mine now", {})); }), "not_yours");
    EXPECT_EQ(codeOf([&] { run(api.editMessage(kFriendChat, 999999, "x", {})); }), "not_found");
}
