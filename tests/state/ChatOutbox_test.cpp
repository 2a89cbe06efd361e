// The outbox's uploads: one per message at a time, a discard cancels, an upload that ends
// after a newer one began leaves the newer one's handle, and a teardown stops them all.
#include "state/ChatOutbox.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(ChatOutbox, UploadsRunOncePerMessageAndStopWhenDiscardedOrTornDown)
{
    ChatOutbox outbox;
    const std::shared_ptr<UploadCancel> first = outbox.beginUpload("a");
    ASSERT_TRUE(first);
    EXPECT_FALSE(outbox.beginUpload("a")) << "it runs already";
    outbox.setProgress("a", 0.5);
    EXPECT_EQ(outbox.progress().value("a"), 0.5);
    EXPECT_EQ(outbox.takeTouched(), QSet<QString>{"a"});

    outbox.cancelUpload("a");
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(outbox.progress().contains("a"));
    // The cancelled upload has not ended yet when a retry starts another.
    outbox.endUpload("a", first);
    const std::shared_ptr<UploadCancel> second = outbox.beginUpload("a");
    ASSERT_TRUE(second);
    const std::shared_ptr<UploadCancel> other = outbox.beginUpload("b");
    outbox.endUpload("a", first); // late: the retry's handle stays
    outbox.cancelUpload("a");
    EXPECT_TRUE(second->cancelled());

    outbox.markSilent("b");
    outbox.takeTouched();
    outbox.stopUploads();
    EXPECT_TRUE(other->cancelled());
    EXPECT_TRUE(outbox.progress().isEmpty());
    EXPECT_EQ(outbox.takeTouched(), QSet<QString>{"b"});
    EXPECT_TRUE(outbox.silent("b")) << "the same user's pending message still goes out silently";
    outbox.acknowledged("b");
    EXPECT_FALSE(outbox.silent("b"));
}
