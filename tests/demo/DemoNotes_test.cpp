// The demo service's round video notes: a seeded chat ends with one of the user's and one of the
// other side's, marked as notes, with a length and a still, and their files download.
#include "api/ApiClient.h"
#include "media/MediaCache.h"

#include "DemoHome.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

TEST(DemoNotes, ASeededChatEndsWithRoundNotesFromBothSides)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    const Me me = run(api.getMe());
    TemporaryHome home;

    const QList<ChatMessage> messages = run(api.getMessages(2, 10));
    ASSERT_GE(messages.size(), 2);
    QList<ChatMessage> notes;
    for (const ChatMessage &m : messages)
        if (m.isQuickVideo())
            notes.append(m);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_NE(notes[0].senderId == me.id, notes[1].senderId == me.id) << "one mine, one theirs";
    MediaCache cache(api);
    for (const ChatMessage &note : notes) {
        EXPECT_EQ(note.kind, "video");
        EXPECT_EQ(note.media->durationMs, 3000);
        EXPECT_TRUE(note.media->hasPreview);
        const std::optional<QString> still = run(cache.get(*note.media, true));
        ASSERT_TRUE(still);
        EXPECT_FALSE(QImage(*still).isNull()) << "the still decodes";
        const std::optional<QString> file = run(cache.get(*note.media));
        ASSERT_TRUE(file);
        QFile made(*file);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        EXPECT_TRUE(made.read(4) == QByteArray("\x1A\x45\xDF\xA3", 4)) << "a WebM file";
    }
}
