// Changing the photo of a sent message and editing a viewed item to send it again, end to end
// against the fake service: the picker faked, the review and the editor driven. What they say,
// what reaches the service, and that every way out (a back-out, a refusal, an unknown chat)
// leaves the outbox as it was.
#include "screens/media/ReviewMediaPage.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "screens/media/MediaEditorScreen.h"
#include "state/ChatStore.h"
#include "widgets/TopNotice.h"

#include "editor/StageFixture.h"
#include "media/ViewerFixture.h"
#include "state/ChatStoreFixture.h"
#include "support/FakeFilePicker.h"
#include "support/RunTask.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Serves both as the history the service returns and as its answer to the PATCH, so an edited
// message comes back with another text but the same media id "old". The 42 matches the id given to
// startOnline in SetUp.
QJsonObject photoMessage(qint64 chatId, qint64 seq, const QString &text)
{
    QJsonObject m = messageJson(chatId, seq, 42, text, 1);
    m.insert("kind", "photo");
    m.insert("media", QJsonObject{{"id", "old"}, {"kind", "photo"}, {"size", 100}, {"width", 40}, {"height", 30},
                                  {"mime", "image/jpeg"}, {"name", "p.jpg"}});
    return m;
}

// Fixture shared by the flow tests: one loaded photo message in chat 1, a shown window to start
// the flows from, and a picker and a cache whose answers each test sets. Tests start a flow, drive
// the page it opens, then run the flow to its end before checking requests and outbox.
class ViewerEdits : public ChatStoreTest {
protected:
    // The order matters: the home variable is set before outboxDir() is asked for, and the chat
    // and its messages are registered before startOnline and loadMessages request them.
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        QDir(outboxDir()).removeRecursively();
        // The uploaded photo gets the id "new" while the message holds "old", so a test can tell
        // from media_id which of the two an edit refers to.
        service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "new"}, {"kind", "photo"}}));
        // A fatal failure in SetUp makes googletest skip the test body, so no flow is driven in a
        // window that never appeared.
        ASSERT_TRUE(host.exposed);

        serviceChats = QJsonArray{chatJson(1, "private", 3, std::nullopt, 9)};
        service.on("GET", "/v1/chats/1/messages", FakeReply::json(QJsonArray{photoMessage(1, 3, "old words")}));
        startOnline(42);
        run(store->room(1)->loadMessages());
        // last() needs a non-empty list, which is why the load has to finish first.
        message = store->room(1)->messages().last();
        picture = home.filePath("viewed.jpg");
        // 40 by 30 are the dimensions that photoMessage declares for the media.
        writeFile(picture, jpegOf(quadrants(40, 30)));
    }
    // The base is torn down while the variable still names the temporary directory; the directory
    // itself goes later, when the members are destroyed.
    void TearDown() override
    {
        ChatStoreTest::TearDown();
        qputenv("QUILLMAR_HOME", previousHome);
    }
    // Looks the page up by type alone and gives null if none appears within three seconds, so
    // callers assert before using it.
    template<typename T>
    T *waitFor()
    {
        return host.waitFor<T>();
    }
    QString notice() const { return host.notice(); }
    // Widths differ by index so that a test can tell the picks apart: pictures(3) gives images 30,
    // 31 and 32 wide, all 20 high.
    QStringList pictures(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i) {
            out << home.filePath(QStringLiteral("pick%1.jpg").arg(i));
            writeFile(out.last(), jpegOf(quadrants(30 + i, 20)));
        }
        return out;
    }

    QTemporaryDir home;
    QByteArray previousHome;
    ViewerWindow host;
    // This reference and the two pointers below are read from host, so they have to be declared
    // after it: members are initialised in declaration order.
    QWidget &window = host.window;
    widgets::TopNoticeMessenger *messenger = host.messenger;
    QWidget *place = host.place;
    FileCache cache{api};
    FakeFilePicker picker;
    MessagePtr message;
    QString picture;
};

TEST_F(ViewerEdits, EditPhotoReviewsTheCurrentPhotoAndPutsItInTheMessage)
{
    cache.file = picture;
    service.on("PATCH", "/v1/chats/1/messages/3", FakeReply::json(photoMessage(1, 3, "new words")));
    // With false as the last argument the photo comes from the cache; with true the picker is
    // asked. The task is kept in flow because it stays suspended while the review page is open.
    auto flow = changeSentPhoto(place, *store, cache, message, false);
    ReviewMediaPage *review = waitFor<ReviewMediaPage>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(cache.asked, QStringList{"old"});
    EXPECT_EQ(review->caption().text(), "old words");
    EXPECT_EQ(review->attachments().size(), 1);
    EXPECT_EQ(outboxFiles().size(), 1) << "the photo is prepared afresh in the outbox";
    review->caption().setText("new words");
    review->send();
    run(std::move(flow));

    const QList<FakeRequest> edits = service.requestsTo("/v1/chats/1/messages/3");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].json()["media_id"].toString(), "new");
    EXPECT_EQ(edits[0].json()["text"].toString(), "new words");
    EXPECT_EQ(notice(), "Photo updated");
    EXPECT_TRUE(outboxFiles().isEmpty()) << "the store deletes what it sent";
}

TEST_F(ViewerEdits, ReplacePhotoTakesTheFirstPickAndBackingOutLeavesNothing)
{
    picker.answer(pictures(3));
    auto flow = changeSentPhoto(place, *store, cache, message, true);
    ReviewMediaPage *review = waitFor<ReviewMediaPage>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(picker.asked, QStringList{"images 10"});
    EXPECT_EQ(review->attachments().size(), 1);
    EXPECT_EQ(outboxFiles(), QStringList{nameOf(review->attachments()[0].path)})
        << "the two further picks are deleted at once";
    EXPECT_EQ(review->attachments()[0].width, 30) << "the first pick is the new photo";
    review->back();
    run(std::move(flow));
    EXPECT_TRUE(outboxFiles().isEmpty());
    EXPECT_TRUE(service.requestsTo("/v1/chats/1/messages/3").isEmpty());
    EXPECT_TRUE(service.requestsTo("/v1/media").isEmpty());
    // The page outlives the flow for a moment. Without this wait the findChild check at the end of
    // the test could find this old page.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<ReviewMediaPage *>() == nullptr; }, 2s));

    // A pick the computer cannot read stops with its reason; a cancelled pick says nothing.
    const QString broken = home.filePath("broken.jpg");
    writeFile(broken, "not a picture");
    picker.answer(QStringList{broken});
    // No page has to be driven here: the flow ends by itself when the pick cannot be opened.
    run(changeSentPhoto(place, *store, cache, message, true));
    EXPECT_TRUE(notice().startsWith("Couldn't open that (")) << notice().toStdString();
    EXPECT_TRUE(notice().endsWith(")"));
    picker.answer(QStringList{});
    messenger->hideCurrentNotice();
    run(changeSentPhoto(place, *store, cache, message, true));
    EXPECT_EQ(window.findChild<ReviewMediaPage *>(), nullptr);
    EXPECT_TRUE(outboxFiles().isEmpty());
}

TEST_F(ViewerEdits, ARefusedOrFailedChangeSaysWhyAndLeavesTheOutboxAsItWas)
{
    struct Case {
        FakeReply reply;
        QString text;
    };
    // The first reply carries a detail, which is shown word for word; the second has only its
    // code, which ends up in brackets after a general sentence.
    const QList<Case> cases{
        {FakeReply::error(403, "too_old", QStringLiteral("This message can no longer be edited")),
         "This message can no longer be edited"},
        {FakeReply::error(500, "broken"), "Couldn't save the photo (broken)"},
    };
    for (const Case &c : cases) {
        service.on("PATCH", "/v1/chats/1/messages/3", c.reply);
        picker.answer(pictures(1));
        auto flow = changeSentPhoto(place, *store, cache, message, true);
        ReviewMediaPage *review = waitFor<ReviewMediaPage>();
        ASSERT_NE(review, nullptr);
        review->send();
        run(std::move(flow));
        EXPECT_EQ(notice(), c.text);
        EXPECT_TRUE(outboxFiles().isEmpty()) << c.text.toStdString();
        EXPECT_EQ(store->room(1)->messages().last()->text, "old words");
        // Otherwise the next pass could be handed this pass's closing page by waitFor, which
        // searches by type.
        waitUntil([&] { return window.findChild<ReviewMediaPage *>() == nullptr; }, 2s);
    }
}

TEST_F(ViewerEdits, NothingStartsWithoutAKnownChatOrAPhotoToLoad)
{
    // A message of a chat the store does not know: no picker, no notice.
    ChatMessage stray = *message;
    // The store was given chat 1 only. The message is shared as const, hence the changed copy.
    stray.chatId = 77;
    picker.answer(pictures(1));
    run(changeSentPhoto(place, *store, cache, std::make_shared<const ChatMessage>(stray), true));
    EXPECT_TRUE(picker.asked.isEmpty());
    EXPECT_EQ(notice(), "");

    // With no file, FileCache::get yields nullopt, which stands for a failed download.
    cache.file.reset();
    run(changeSentPhoto(place, *store, cache, message, false));
    EXPECT_EQ(notice(), "Couldn't load the photo. Check your connection.");
    EXPECT_EQ(window.findChild<ReviewMediaPage *>(), nullptr);
}

TEST_F(ViewerEdits, EditAndSendSendsTheEditedCopyAsANewMessage)
{
    const qsizetype before = store->room(1)->messages().size();
    auto flow = editAndSend(place, *store, cache, message, false, picture, message->media);
    MediaEditorScreen *editor = waitFor<MediaEditorScreen>();
    ASSERT_NE(editor, nullptr);
    // The emoji is added only once the editor's state reports an aspect.
    ASSERT_TRUE(waitUntil([&] { return editor->state().aspect().has_value(); }, 3s));
    editor->state().addEmoji(QStringLiteral("😀"));
    QWidget *done = editor->findChild<QWidget *>("editor-done");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
    run(std::move(flow));
    const QList<MessagePtr> now = store->room(1)->messages();
    ASSERT_EQ(now.size(), before + 1);
    EXPECT_EQ(now.last()->kind, "photo");
    // Neither the caption "old words" nor a reply link is carried over: the copy is a message of
    // its own.
    EXPECT_EQ(now.last()->text, "");
    EXPECT_FALSE(now.last()->replyToSeq);
    EXPECT_EQ(service.requestsTo("/v1/media").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(picture)) << "the viewed file itself is never touched";
}

TEST_F(ViewerEdits, EditAndSendBackOutsAndAnUnknownChatLeaveTheOutboxAsItWas)
{
    // The editor closed without a result: the prepared copy goes, nothing is sent.
    auto closed = editAndSend(place, *store, cache, message, false, picture, message->media);
    MediaEditorScreen *editor = waitFor<MediaEditorScreen>();
    ASSERT_NE(editor, nullptr);
    // The copy is already in the outbox while the editor is open, so closing has something to
    // clean up.
    EXPECT_EQ(outboxFiles().size(), 1);
    editor->close();
    run(std::move(closed));
    EXPECT_TRUE(outboxFiles().isEmpty());
    EXPECT_TRUE(service.requestsTo("/v1/media").isEmpty());
    // The second half looks up an editor by type again and must not get this one.
    waitUntil([&] { return window.findChild<MediaEditorScreen *>() == nullptr; }, 2s);

    // A chat the store does not know: the edit cannot be queued, so it says so and keeps nothing.
    ChatMessage stray = *message;
    stray.chatId = 77;
    // Unlike changeSentPhoto, this flow opens its editor even for an unknown chat; the failure
    // shows only after Done is pressed.
    auto unknown = editAndSend(place, *store, cache, std::make_shared<const ChatMessage>(stray), false, picture,
                               message->media);
    editor = waitFor<MediaEditorScreen>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->state().aspect().has_value(); }, 3s));
    editor->state().addEmoji(QStringLiteral("😀"));
    QWidget *done = editor->findChild<QWidget *>("editor-done");
    QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
    run(std::move(unknown));
    EXPECT_EQ(notice(), "Couldn't send it. Try again.");
    EXPECT_TRUE(outboxFiles().isEmpty());
    // Counts requests since the start of the test, so it covers the closed editor as well.
    EXPECT_TRUE(service.requestsTo("/v1/media").isEmpty());

    // Nothing to edit: no local file and no download.
    cache.file.reset();
    // Without a local path the flow turns to the cache, which is empty too, so it ends before any
    // editor needs driving.
    run(editAndSend(place, *store, cache, message, false, std::nullopt, message->media));
    EXPECT_EQ(notice(), "Couldn't load it. Check your connection.");
}

} // namespace
