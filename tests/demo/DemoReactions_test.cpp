// The demo service's stickers and reactions: the first group's history holds a still and an
// animated sticker whose files it serves, its newest messages carry the members' reactions, and
// the list of who reacted follows the counts, the user's own reaction first.
#include "api/ApiClient.h"
#include "media/LottieAnimation.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmar;
using test::DemoProcess;
using test::run;

TEST(DemoReactions, StickersInTheGroupAndWhoReacted)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(demo.baseUrl)));
    constexpr qint64 kGroup = 21;

    const QList<ChatMessage> history = run(api.getMessages(kGroup, 50));
    QList<StickerInfo> stickers;
    for (const ChatMessage &m : history)
        if (const std::optional<StickerInfo> sticker = m.sticker())
            stickers.append(*sticker);
    ASSERT_EQ(stickers.size(), 2);
    // The animated one answers a message of the group, so the chat shows its side panel.
    const auto animated = std::find_if(history.cbegin(), history.cend(), [](const ChatMessage &m) {
        return m.sticker() && m.sticker()->lottie;
    });
    ASSERT_NE(animated, history.cend());
    ASSERT_TRUE(animated->replyToSeq);
    EXPECT_TRUE(std::any_of(history.cbegin(), history.cend(), [&](const ChatMessage &m) { return m.seq == animated->replyToSeq; }));
    // The animated one is read as animated stickers are, without the token; the still one's
    // picture is the sticker pack's, which the photo loader fetches signed in.
    for (const StickerInfo &sticker : stickers) {
        if (!sticker.lottie) {
            EXPECT_TRUE(sticker.url.startsWith("/v1/media/sticker-"));
            continue;
        }
        const std::optional<QByteArray> bytes = run(api.customEmojiFile(sticker.url));
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(LottieAnimation::decodes(*bytes));
    }

    const ChatMessage newest = history.last();
    ASSERT_FALSE(newest.reactions.isEmpty());
    qint64 counted = 0;
    for (const ReactionCount &reaction : newest.reactions)
        counted += reaction.count;
    run(api.react(kGroup, *newest.seq, QStringLiteral("🎉")));
    const QList<ReactedUser> reacted = run(api.whoReacted(kGroup, *newest.seq));
    ASSERT_EQ(reacted.size(), counted + 1);
    EXPECT_EQ(reacted.first().emoji, "🎉");
    EXPECT_EQ(reacted.first().user.id, run(api.getMe()).id);
}
