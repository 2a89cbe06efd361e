// Tidying chats over a store filled through the fake service: the delete flow's question, its
// cancel and its report of failures; the archive flow's notices (with "Undo", or naming chats the
// service no longer knows) and its silence when nothing changes; pinning and starring, which stop
// at the first refusal.
#include "state/ChatStoreFixture.h"

#include "models/ChatSelection.h"
#include "screens/chat/ChatTidy.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

constexpr qint64 kMe = 42;

class Tidy : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        for (qint64 id = 1; id <= 4; ++id)
            serviceChats.append(chatJson(id, "private", 1, messageJson(id, 1, 10 + id, "hi", 5), 10 + id));
        startOnline(kMe);
        root.resize(480, 720);
        notices->setGeometry(root.rect());
        navigator->push(page);
        root.show();
    }
    void TearDown() override
    {
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        ChatStoreTest::TearDown();
    }

    QList<ChatPtr> chats(const QList<qint64> &ids) const
    {
        QList<ChatPtr> out;
        for (qint64 id : ids)
            out << store->chat(id);
        return out;
    }
    QWidget *sheet() const
    {
        QWidget *found = root.findChild<QWidget *>("choice-sheet");
        return found && found->isVisible() ? found : nullptr;
    }
    // The accessible names of the sheet's header, body and choices, in order.
    QStringList sheetTexts() const
    {
        QStringList texts;
        for (QWidget *child : sheet()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->accessibleName().isEmpty())
                texts << child->accessibleName();
        return texts;
    }
    void press(QWidget *widget)
    {
        settle(300ms); // the sheet has risen
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // The flags change of a chat: answers the chat with the flags asked for.
    std::function<FakeReply(const FakeRequest &)> flags(qint64 id)
    {
        return [this, id](const FakeRequest &request) {
            QJsonObject chat = serviceChats[int(id - 1)].toObject();
            const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
            for (auto it = asked.begin(); it != asked.end(); ++it)
                chat.insert(it.key(), it.value());
            return FakeReply::json(chat);
        };
    }

    QWidget root;
    ui::Navigator *navigator = new ui::Navigator;
    widgets::TopNoticeMessenger *notices = new widgets::TopNoticeMessenger(navigator, &root);
    QWidget *page = new QWidget;
};

TEST(TidyTexts, CountsAndQuotedNames)
{
    EXPECT_EQ(countedWords(1, "Chat deleted", "chats deleted"), "Chat deleted");
    EXPECT_EQ(countedWords(3, "Chat deleted", "chats deleted"), "3 chats deleted");
    const struct {
        QStringList names;
        QString quoted;
    } cases[] = {
        {{"A"}, "«A»"},
        {{"A", "B", "C"}, "«A», «B», «C»"},
        {{"A", "B", "C", "D", "E"}, "«A», «B», «C» and 2 more"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quotedNames(c.names), c.quoted);
}

TEST_F(Tidy, DeleteAsksFirstAndCancellingKeepsEverything)
{
    ChatSelection selection;
    selection.setAll({1, 2});
    auto flow = deleteChatsFlow(page, *store, chats({1, 2, 3, 4}), &selection);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
    const QStringList texts = sheetTexts();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "Delete 4 chats?");
    EXPECT_EQ(texts[1], "«Person 11», «Person 12», «Person 13» and 1 more leave your list and the messages are removed "
                        "from your copy, on all your devices. The other people keep theirs, and the chat comes back "
                        "if they write again.");
    EXPECT_EQ(texts[2], "Delete 4 chats for me");
    auto *cancel = sheet()->findChild<ui::Button *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->label(), "Cancel");
    press(cancel);
    EXPECT_FALSE(run(std::move(flow)));
    EXPECT_EQ(selection.ids(), (QList<qint64>{1, 2}));
    EXPECT_EQ(store->chats().size(), 4);
    EXPECT_EQ(notices->currentId(), 0);
}

TEST_F(Tidy, DeleteGoesOnPastAFailureAndReportsIt)
{
    ChatSelection selection;
    selection.setAll({2});
    service.on("POST", "/v1/chats/1/clear", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/chats/2/clear", FakeReply::error(403, "not_allowed", QStringLiteral("Not in this chat.")));
    service.on("POST", "/v1/chats/3/clear", FakeReply::json(QJsonObject{}));
    auto flow = deleteChatsFlow(page, *store, chats({1, 2, 3}), &selection);
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->findChild<QWidget *>("choice-delete"); }, 2s));
    press(sheet()->findChild<QWidget *>("choice-delete"));
    EXPECT_FALSE(run(std::move(flow)));
    EXPECT_FALSE(selection.active()); // cleared once confirmed
    EXPECT_FALSE(store->chat(1));
    EXPECT_TRUE(store->chat(2));
    EXPECT_FALSE(store->chat(3));
    EXPECT_EQ(service.requestsTo("/v1/chats/2/clear").first().path, "/v1/chats/2/clear?forget=true");
    EXPECT_EQ(notices->currentText(), "Couldn't delete the chat. Not in this chat.");
}

TEST_F(Tidy, ArchivingReportsWithUndoOrNamesTheChatsThatAreGone)
{
    service.on("PUT", "/v1/chats/1/flags", flags(1));
    service.on("PUT", "/v1/chats/2/flags", flags(2));
    service.on("PUT", "/v1/chats/3/flags", FakeReply::error(404, "chat_not_found"));
    service.on("GET", "/v1/chats/3", FakeReply::error(404, "chat_not_found"));

    run(archiveChats(page, *store, chats({1, 2}), true));
    EXPECT_EQ(notices->currentText(), "2 chats archived");
    ASSERT_NE(notices->currentStrip(), nullptr);
    auto *undo = qobject_cast<ui::Control *>(notices->currentStrip()->actionButton());
    ASSERT_NE(undo, nullptr);
    undo->click();
    ASSERT_TRUE(waitUntil([&] { return !store->chat(1)->archived && !store->chat(2)->archived; }, 5s));

    // A chat already in the state asked for changes nothing and says nothing.
    notices->removeCurrentNotice();
    run(archiveChats(page, *store, chats({1}), false));
    EXPECT_EQ(notices->currentId(), 0);

    run(archiveChats(page, *store, chats({1, 3}), true));
    EXPECT_EQ(notices->currentText(), "Chat archived. «Person 13» no longer exists or you are not in it any more, so it "
                                      "was taken off your list");
    EXPECT_EQ(notices->currentStrip()->actionButton(), nullptr);
    EXPECT_GT(notices->remainingMs(), 5000);
    EXPECT_FALSE(store->chat(3));
}

TEST_F(Tidy, PinningStopsAtTheFirstRefusalAndStarringCountsTheChats)
{
    for (qint64 id : {1, 3, 4})
        service.on("PUT", QStringLiteral("/v1/chats/%1/flags").arg(id), flags(id));
    service.on("PUT", "/v1/chats/2/flags", FakeReply::error(403, "not_allowed", QStringLiteral("Too many pinned chats")));

    run(pinChats(page, *store, chats({1, 2, 3}), true));
    EXPECT_EQ(notices->currentText(), "Couldn't change «Person 12»: Too many pinned chats");
    EXPECT_TRUE(store->chat(1)->pinned);
    EXPECT_FALSE(store->chat(3)->pinned); // left as it was
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/flags").isEmpty());

    run(starChats(page, *store, chats({4}), true));
    EXPECT_EQ(notices->currentText(), "Added to favourites");
    run(starChats(page, *store, chats({1, 3, 4}), true)); // 4 is starred already
    EXPECT_EQ(notices->currentText(), "2 chats added to favourites");
}

} // namespace
