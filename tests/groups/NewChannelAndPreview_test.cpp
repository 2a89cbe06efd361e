// Making a channel, public or private, and a link taken meanwhile; opening a channel by id or
// "@" and its name: a member goes straight to the chat, anyone else gets a preview chat, a
// failure says why, and going back while it loads leaves no preview chat in the store.
#include "groups/GroupsFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/signin/UsernameField.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "util/Detached.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Adds the create call to the group fixture. The fake service makes every new channel chat 90, so
// the tests can look for that id in the store.
class NewChannel : public GroupsTest {
protected:
    void SetUp() override
    {
        GroupsTest::SetUp();
        // The pause is a static member shared by all link fields, so it is shortened before a test
        // builds its form.
        signin::UsernameField::pause = std::chrono::milliseconds(10);
        service.on("GET", "/v1/chats/90/messages", FakeReply::json(QJsonArray{}));
        service.on("POST", "/v1/chats/channel", [this](const FakeRequest &request) {
            const QJsonObject body = request.json().toObject();
            // The refusal looks only at the posted name, independent of the availability lookup,
            // so a test can have a link reported free and still refused on creation.
            if (body.value("username") == "taken_now")
                return FakeReply::error(409, "username_taken");
            QJsonObject made = mergedWith(shellChat(90, "channel", body.value("title").toString()), {{"my_role", "owner"}});
            // A body without a link gives a channel without one, as for a private channel.
            if (body.contains("username"))
                made.insert("username", body.value("username"));
            return FakeReply::json(made);
        });
    }
    // Gives the body of the latest POST, or an empty object if nothing was posted yet.
    QJsonObject created() const { return lastBody("/v1/chats/channel"); }
};

} // namespace

TEST_F(NewChannel, PublicNeedsAnAvailableLinkPrivateNeedsNone)
{
    openChats();
    auto *form = openPage(new NewChannelScreen(*tree->services));
    saveShots(form, "new-channel");
    // Both the name and the link are missing here; the notice is about the name, so that is
    // checked first.
    run(form->create());
    EXPECT_EQ(noticeText(), "Give the channel a name");
    form->nameField()->setText("  Trail News ");
    run(form->create());
    EXPECT_EQ(noticeText(), "Pick an available public link, or make it private");
    EXPECT_TRUE(service.requestsTo("/v1/chats/channel").isEmpty()) << "nothing sent without a name and a link";

    form->setPublic(false);
    settle();
    EXPECT_EQ(form->linkField(), nullptr);
    run(form->create());
    // The whole body is compared: the title has lost its outer spaces, the empty description is
    // still sent, and there is no username key at all.
    EXPECT_EQ(created(), (QJsonObject{{"title", "Trail News"}, {"description", ""}}));
    ASSERT_TRUE(waitUntil([&] { return app->navigator().depth() == 1; }, 3s)) << "the pages are cleared";
}

TEST_F(NewChannel, AnAvailableLinkGoesWithItAndALinkTakenMeanwhileKeepsTheForm)
{
    // The lookup calls this link free while the POST answers 409, which plays out someone else
    // taking it between the two calls.
    service.on("GET", "/v1/usernames/taken_now", FakeReply::json(QJsonObject{{"available", true}}));
    service.on("GET", "/v1/usernames/trail_news", FakeReply::json(QJsonObject{{"available", true}}));
    openChats();
    auto *form = openPage(new NewChannelScreen(*tree->services));
    form->nameField()->setText("Trail News");
    ASSERT_NE(form->linkField(), nullptr);
    form->linkField()->cleanField()->setText("taken_now");
    // The form refuses to send while the link is not known to be available, so the lookup must
    // finish before create() runs.
    ASSERT_TRUE(waitUntil([&] { return form->linkField()->status() == signin::UsernameStatus::available; }, 3s))
        << form->linkField()->supportingText().toStdString();
    run(form->create());
    EXPECT_EQ(noticeText(), "That link was just taken");
    EXPECT_TRUE(form->isVisible()) << "the form stays for another name";
    EXPECT_FALSE(form->busy());

    form->linkField()->cleanField()->setText("trail_news");
    ASSERT_TRUE(waitUntil([&] { return form->linkField()->status() == signin::UsernameStatus::available; }, 3s));
    run(form->create());
    // Two POSTs were sent by now; the last one carries the new link, not the refused one.
    EXPECT_EQ(created().value("username"), "trail_news");
    EXPECT_TRUE(waitUntil([&] { return store().chat(90) != nullptr && app->navigator().depth() == 1; }, 3s));
}

class Preview : public GroupsTest {
protected:
    void SetUp() override
    {
        GroupsTest::SetUp();
        service.on("GET", "/v1/chats/60/messages", FakeReply::json(QJsonArray{messageJson(60, 1, 500, "Welcome", 1)}));
    }
    // Returns without waiting, unlike openPage(): the page may hand over and be deleted quickly,
    // so the caller must attach its spy or QPointer first.
    ChannelPreviewScreen *openPreview(const QString &reference)
    {
        auto *page = new ChannelPreviewScreen(*tree->services, reference);
        closed = openCompact(shell(), page);
        return page;
    }
    static QJsonObject channelAnswer(qint64 id, bool member)
    {
        return QJsonObject{{"id", id}, {"title", "Open Air"}, {"member_count", 12}, {"is_member", member}, {"username", "open air"}};
    }
};

TEST_F(Preview, AMemberGoesStraightToTheChatANonMemberToAPreview)
{
    service.on("GET", "/v1/channels/30", FakeReply::json(channelAnswer(kChannel, true)));
    // The reference "@open air/x" as one path segment: "@" becomes %40, the space %20 and the
    // slash %2F. An unencoded slash would split it into two segments.
    service.on("GET", "/v1/channels/%40open%20air%2Fx", FakeReply::json(channelAnswer(60, false)));
    openChats();

    // The page is deleted once the chat takes over, and the QPointer turns null then, which the
    // wait below relies on.
    QPointer<ChannelPreviewScreen> page = openPreview("30");
    QSignalSpy handed(page.data(), &ChannelPreviewScreen::handedOver);
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 1; }, 3s));
    EXPECT_EQ(handed.first().first().toLongLong(), kChannel);
    EXPECT_FALSE(store().chat(kChannel)->preview) << "the chat the store knows, no preview";
    // The chat goes to the shell's pane, which closes the compact pages: the next opens after.
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }, 3s));
    settle(300ms);

    page = openPreview("@open air/x");
    QSignalSpy handedPreview(page.data(), &ChannelPreviewScreen::handedOver);
    ASSERT_TRUE(waitUntil([&] { return handedPreview.size() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/channels/%40open%20air%2Fx").size(), 1) << "one path segment, encoded";
    // Chat 60 was not in the signed-in list, so only the preview can have put it in the store.
    ASSERT_NE(store().chat(60), nullptr);
    EXPECT_TRUE(store().chat(60)->preview);
}

TEST_F(Preview, FailuresSayWhyUnderTheLock)
{
    FakeReply dropped;
    // The connection ends before any response head, so the page sees a network failure instead of
    // an error status.
    dropped.dropBeforeHead = true;
    service.on("GET", "/v1/channels/61", FakeReply::error(404, "not_found"));
    service.on("GET", "/v1/channels/62", FakeReply::error(500, "server_error", QString("The archive is resting.")));
    service.on("GET", "/v1/channels/63", FakeReply::error(500, "server_error"));
    service.on("GET", "/v1/channels/64", dropped);
    openChats();
    // A 404 gets fixed words, a server message is shown as it came, an error without one falls
    // back to its code, and a lost connection has its own text.
    const std::pair<QString, QString> cases[] = {
        {"61", "This channel is private or no longer exists."},
        {"62", "The archive is resting."},
        {"63", "server_error"},
        {"64", "Can't reach the server. Check your internet."},
    };
    for (const auto &[reference, words] : cases) {
        ChannelPreviewScreen *page = openPreview(reference);
        ASSERT_TRUE(waitUntil([&] { return page->failed(); }, 5s)) << reference.toStdString();
        EXPECT_EQ(page->shownTexts(), QStringList{words});
        if (reference == "62")
            saveShots(page, "channel-preview-failed");
        // Clears the failed page so that the next reference opens over the first route again.
        app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(300ms);
    }
}

TEST_F(Preview, GoingBackWhileItLoadsLeavesNoPreviewChat)
{
    service.on("GET", "/v1/channels/60", FakeReply::json(channelAnswer(60, false)));
    FakeReply slow = FakeReply::json(QJsonArray{});
    // Holds the history back for half a second, leaving time to go back after the channel itself
    // was answered.
    slow.headDelay = 500ms;
    service.on("GET", "/v1/chats/60/messages", slow);
    openChats();
    openPreview("60");
    // Once the messages are requested, loading is under way; going back earlier would not test
    // this stage.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/60/messages").isEmpty(); }, 3s));
    app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
    // Outlasts the 500 ms delay, so a late reply that still added the chat would show up in the
    // check.
    settle(900ms);
    EXPECT_EQ(store().chat(60), nullptr);
}
