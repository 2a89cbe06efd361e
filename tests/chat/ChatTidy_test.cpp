// Tidying chats over a store filled through the fake service: the delete and clear questions, their
// cancel and their reports of failures; the archive flow's notices (with "Undo", or naming chats
// the service no longer knows) and its silence when nothing changes; pinning and starring, which
// stop at the first refusal; the one haptic each flow gives.
#include "state/ChatStoreFixture.h"

#include "models/ChatSelection.h"
#include "screens/chat/ChatTidy.h"
#include "ui/Button.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

#include "support/FakeHaptics.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Runs the chat-tidying flows against a real store and checks what they leave behind: notices,
// flags, requests sent, selection and haptic counts. The fixture fills a fake service with seven
// chats, goes online, and shows a navigator page from which the flows can raise sheets and
// notices. Tests register replies first and then start a flow. A flow that asks a question is
// begun, its sheet is answered through the widget tree, and only then is it run to its result.
// Service replies, store and haptic counters carry over between steps of one test, so later
// expectations build on earlier ones.
constexpr qint64 kMe = 42;

class Tidy : public ChatStoreTest {
protected:
    // The service's chats have to be in place before startOnline, which is what brings them into
    // the store. Chats 1 to 5 are private with person 10 + id, so chat 3 appears in the notices as
    // «Person 13»; chat 6 is the group and chat 7 the user's own notes. Ids match positions in
    // serviceChats plus one, and the flags handler relies on that.
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        for (qint64 id = 1; id <= 5; ++id)
            serviceChats.append(chatJson(id, "private", 1, messageJson(id, 1, 10 + id, "hi", 5), 10 + id));
        serviceChats.append(chatJson(6, "group", 1, messageJson(6, 1, 16, "hi", 5)));
        QJsonObject notes = chatJson(7, "private", 1, messageJson(7, 1, kMe, "hi", 5));
        notes.insert("notes", true);
        serviceChats.append(notes);
        startOnline(kMe);
        root.resize(480, 720);
        notices->setGeometry(root.rect());
        navigator->push(page);
        root.show();
    }
    // Popping back to the first route takes down a sheet that a failed assertion may have left up,
    // and does so while the store behind it still exists.
    void TearDown() override
    {
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        ChatStoreTest::TearDown();
    }

    // Keeps the order given, which matters because the flows work through the chats in that order
    // and name them in it.
    QList<ChatPtr> chats(const QList<qint64> &ids) const
    {
        QList<ChatPtr> out;
        for (qint64 id : ids)
            out << store->chat(id);
        return out;
    }
    // Answers null both when there is no sheet and when the one found is hidden, so callers wait
    // on it before using it.
    QWidget *sheet() const
    {
        QWidget *found = root.findChild<QWidget *>("choice-sheet");
        return found && found->isVisible() ? found : nullptr;
    }
    // The accessible names of the sheet's header, body and choices, in order.
    QStringList sheetTexts() const
    {
        // Dereferences sheet() unchecked, so a sheet has to be showing. Looking at direct children
        // only keeps labels nested inside a choice from adding entries and shifting the indexes
        // the tests compare.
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

    // The flags change of a chat: keeps and answers the chat with the flags asked for.
    std::function<FakeReply(const FakeRequest &)> flags(qint64 id)
    {
        // The merged chat is written back because toObject() gives a copy. Later replies then
        // include earlier changes: a chat pinned in one request is still pinned in the answer to a
        // request that stars it. Id 3 is found at index 2.
        return [this, id](const FakeRequest &request) {
            QJsonObject chat = serviceChats[int(id - 1)].toObject();
            const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
            for (auto it = asked.begin(); it != asked.end(); ++it)
                chat.insert(it.key(), it.value());
            serviceChats[int(id - 1)] = chat;
            return FakeReply::json(chat);
        };
    }
    // A later registration for the same path takes over, so a test can answer flags normally first
    // and then make one of those chats vanish or refuse.
    void answerFlags(const QList<qint64> &ids)
    {
        for (qint64 id : ids)
            service.on("PUT", QStringLiteral("/v1/chats/%1/flags").arg(id), flags(id));
    }
    // A chat the service no longer knows: its changes and its read answer 404.
    void vanish(qint64 id)
    {
        // Only the replies change; the chat's record stays in serviceChats, which lets a test
        // bring the chat back afterwards.
        for (const char *method : {"PUT", "POST"})
            for (const QString &path : {QStringLiteral("/v1/chats/%1/flags"), QStringLiteral("/v1/chats/%1/clear")})
                service.on(method, path.arg(id), FakeReply::error(404, "chat_not_found"));
        service.on("GET", QStringLiteral("/v1/chats/%1").arg(id), FakeReply::error(404, "chat_not_found"));
    }
    // Waits for the sheet and presses its choice `id`; the flow asking is run to its end by the
    // caller, after which the sheet has gone before the next one rises.
    void choose(const QString &id)
    {
        // A failed assertion here leaves only this helper, not the test that called it. The flow
        // must already have been started, since nothing here starts one.
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->findChild<QWidget *>("choice-" + id); }, 2s));
        press(sheet()->findChild<QWidget *>("choice-" + id));
    }
    // Waits for the widget to be destroyed, not merely hidden. findChild returns the first match,
    // so an old sheet still in the tree could be taken for the next one, or hide it from sheet().
    void sheetGone() { ASSERT_TRUE(waitUntil([&] { return root.findChild<QWidget *>("choice-sheet") == nullptr; }, 3s)); }
    void cancelSheet()
    {
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
        // The first ui::Button in the sheet is the cancel button; the choices are looked up by
        // their "choice-" names instead.
        press(sheet()->findChild<ui::Button *>());
    }
    // Pins (pin) or stars the chats and answers the notice shown, none as "".
    QString flagged(bool pin, const QList<qint64> &ids, bool on)
    {
        // Without this, a flow that stays silent would appear to have shown the previous notice.
        // currentId() is 0 when no notice is up, which becomes the empty string.
        notices->removeCurrentNotice();
        if (pin)
            run(pinChats(page, *store, chats(ids), on));
        else
            run(starChats(page, *store, chats(ids), on));
        return notices->currentId() ? notices->currentText() : QString();
    }

    HapticsScope haptics;
    QWidget root;
    ui::Navigator *navigator = new ui::Navigator;
    // Members are initialised in declaration order, so this has to stay below root and navigator,
    // both of which its initialiser uses.
    widgets::TopNoticeMessenger *notices = new widgets::TopNoticeMessenger(navigator, &root);
    QWidget *page = new QWidget;
};

TEST(TidyTexts, CountsAndQuotedNames)
{
    EXPECT_EQ(countedWords(1, "Chat deleted", "chats deleted"), "Chat deleted");
    EXPECT_EQ(countedWords(3, "Chat deleted", "chats deleted"), "3 chats deleted");
    // Up to three names are written out and the rest are counted: five names give three quoted and
    // 5 - 3 = 2 more.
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
    // The call already starts the flow, which is why the sheet can be awaited before run()
    // collects the result. The selection deliberately differs from the chats passed, so the test
    // can tell whether cancelling touches it.
    auto flow = deleteChatsFlow(page, *store, chats({1, 2, 3, 4}), &selection);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
    const QStringList texts = sheetTexts();
    // Guards the indexing below: title, body, the one choice and at least one further entry.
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
    EXPECT_EQ(store->chats().size(), 7);
    EXPECT_EQ(notices->currentId(), 0);
    EXPECT_EQ(haptics.fake->lights, 0);
}

TEST_F(Tidy, DeleteGoesOnPastAFailureAndReportsIt)
{
    ChatSelection selection;
    // Holds just the chat whose deletion is refused, showing that the selection is emptied by the
    // confirmation and not by a chat's success.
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
    // Requests are looked up by path without the query, while the recorded path keeps it. The
    // forget=true part is what sets deleting apart from clearing the history, which posts to the
    // same address.
    EXPECT_EQ(service.requestsTo("/v1/chats/2/clear").first().path, "/v1/chats/2/clear?forget=true");
    EXPECT_EQ(notices->currentText(), "Couldn't delete the chat. Not in this chat.");
}

TEST_F(Tidy, ArchivingReportsWithUndoOrNamesTheChatsThatAreGone)
{
    service.on("PUT", "/v1/chats/1/flags", flags(1));
    service.on("PUT", "/v1/chats/2/flags", flags(2));
    service.on("PUT", "/v1/chats/3/flags", FakeReply::error(404, "chat_not_found"));
    // The refused change alone does not take the chat off the list; the flow reads the chat again,
    // and this second 404 confirms that it is gone.
    service.on("GET", "/v1/chats/3", FakeReply::error(404, "chat_not_found"));

    run(archiveChats(page, *store, chats({1, 2}), true));
    EXPECT_EQ(notices->currentText(), "2 chats archived");
    ASSERT_NE(notices->currentStrip(), nullptr);
    auto *undo = qobject_cast<ui::Control *>(notices->currentStrip()->actionButton());
    ASSERT_NE(undo, nullptr);
    undo->click();
    // Undo runs on its own after the click, with no flow for the test to run to its end, so the
    // store is polled. It sends flag changes through the same two handlers as the archiving did.
    ASSERT_TRUE(waitUntil([&] { return !store->chat(1)->archived && !store->chat(2)->archived; }, 5s));

    // A chat already in the state asked for changes nothing and says nothing.
    notices->removeCurrentNotice();
    run(archiveChats(page, *store, chats({1}), false));
    EXPECT_EQ(notices->currentId(), 0);

    run(archiveChats(page, *store, chats({1, 3}), true));
    EXPECT_EQ(notices->currentText(), "Chat archived. «Person 13» no longer exists or you are not in it any more, so it "
                                      "was taken off your list");
    // No "Undo" is offered once the notice also has to name a chat that is gone, even though chat
    // 1 was archived.
    EXPECT_EQ(notices->currentStrip()->actionButton(), nullptr);
    EXPECT_GT(notices->remainingMs(), 5000);
    EXPECT_FALSE(store->chat(3));
}

TEST_F(Tidy, PinningStopsAtTheFirstRefusalAndStarringCountsTheChats)
{
    // Chat 3 gets a working handler although it should never be asked, so the missing request
    // further down shows that the flow stopped at chat 2.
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
    // Only real changes are counted: of the three chats, 1 and 3 are new, hence "2 chats".
    run(starChats(page, *store, chats({1, 3, 4}), true)); // 4 is starred already
    EXPECT_EQ(notices->currentText(), "2 chats added to favourites");
}

TEST(TidyTexts, GoneWordsForOneAndMore)
{
    EXPECT_EQ(goneWords({"A"}), "«A» no longer exists or you are not in it any more, so it was taken off your list");
    EXPECT_EQ(goneWords({"A", "B", "C", "D"}), "«A», «B», «C» and 1 more no longer exist or you are not in them any "
                                               "more, so they were taken off your list");
}

TEST_F(Tidy, TheQuestionsNameTheChatsAndWhoKeepsTheirCopy)
{
    const QString keeps = " leaves your list and the messages are removed from your copy, on all your devices. ";
    // The sentence about other people's copies follows the kind of chat: one private chat speaks
    // of the other person, several chats of the other people, a cleared group of everyone else, a
    // cleared private chat names the person, and the notes leave the sentence out.
    const struct {
        bool clear;
        QList<qint64> ids;
        QStringList texts; // title, body, choice
    } cases[] = {
        {false,
         {1},
         {"Delete this chat?",
          "«Person 11»" + keeps + "The other person keeps theirs, and the chat comes back if they write again.",
          "Delete chat for me"}},
        {false,
         {1, 2, 3, 6},
         {"Delete 4 chats?",
          "«Person 11», «Person 12», «Person 13» and 1 more leave your list and the messages are removed from your "
          "copy, on all your devices. The other people keep theirs, and the chat comes back if they write again.",
          "Delete 4 chats for me"}},
        {true,
         {7},
         {"Clear the history?",
          "Every message in «My Notes» is removed from your copy, on all your devices. The chat stays on your list.",
          "Clear history for me"}},
        {true,
         {6},
         {"Clear the history?",
          "Every message in «Chat 6» is removed from your copy, on all your devices. Everyone else keeps theirs. The "
          "chat stays on your list.",
          "Clear history for me"}},
        {true,
         {2},
         {"Clear the history?",
          "Every message in «Person 12» is removed from your copy, on all your devices. Person 12 keeps theirs. The "
          "chat stays on your list.",
          "Clear history for me"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.texts[0] + " " + QString::number(c.ids.first())).toStdString());
        auto flow = c.clear ? clearHistoryFlow(page, *store, store->chat(c.ids.first()))
                            : deleteChatsFlow(page, *store, chats(c.ids));
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
        EXPECT_EQ(sheetTexts().mid(0, 3), c.texts);
        auto *choice = sheet()->findChild<QWidget *>(c.clear ? "choice-clear" : "choice-delete");
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(static_cast<ui::Control *>(choice)->accessibleName(), c.texts[2]);
        // Every question is cancelled, so all seven chats are still there for the next case and no
        // clear request may have been sent by the end.
        cancelSheet();
        EXPECT_FALSE(run(std::move(flow)));
        sheetGone();
    }
    EXPECT_TRUE(service.requestsTo("/v1/chats/1/clear").isEmpty());
    EXPECT_TRUE(service.requestsTo("/v1/chats/7/clear").isEmpty());
}

// Pictures of the two questions in both themes, for a person to look at.
TEST_F(Tidy, SheetShots)
{
    QDir().mkpath(QUILLMAR_MENU_SHOTS_DIR);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        // The theme is shared by the whole process, so it is set back to light after the loop for
        // the tests that follow.
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        for (const bool clear : {false, true}) {
            auto flow = clear ? clearHistoryFlow(page, *store, store->chat(6)) : deleteChatsFlow(page, *store, chats({1, 2}));
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 2s));
            // Lets the sheet finish rising, so the picture does not catch it halfway.
            settle(400ms);
            const QString name = (clear ? "tidy-clear-sheet-" : "tidy-delete-sheet-") + look + ".png";
            EXPECT_TRUE(root.grab().save(QDir(QUILLMAR_MENU_SHOTS_DIR).filePath(name)));
            cancelSheet();
            EXPECT_FALSE(run(std::move(flow)));
            sheetGone();
        }
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

TEST_F(Tidy, DeletingAnswersTrueOnlyWhenEveryChatWentAndCountsAVanishedChatAsAFailure)
{
    service.on("POST", "/v1/chats/1/clear", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/chats/2/clear", FakeReply::json(QJsonObject{}));
    vanish(3);

    auto both = deleteChatsFlow(page, *store, chats({1, 2}));
    choose("delete");
    EXPECT_TRUE(run(std::move(both)));
    EXPECT_EQ(notices->currentText(), "2 chats deleted");
    EXPECT_EQ(haptics.fake->lights, 1);

    // The first sheet must have left the tree before the second flow raises its own, or choose()
    // could press the old one.
    sheetGone();
    auto vanished = deleteChatsFlow(page, *store, chats({3}));
    choose("delete");
    EXPECT_FALSE(run(std::move(vanished)));
    // vanish() gives its replies no message, so the notice falls back to the error code.
    EXPECT_EQ(notices->currentText(), "Couldn't delete the chat. chat_not_found");
    EXPECT_EQ(haptics.fake->lights, 2); // the flow's one haptic, failures or not
    EXPECT_EQ(haptics.fake->clicks, 0);
    EXPECT_TRUE(service.requestsTo("/v1/chats/3").isEmpty()); // not refreshed: counted, not named

    // An empty list answers false at once without asking. The text checked next is still the
    // previous notice, showing that no new one replaced it.
    EXPECT_FALSE(run(deleteChatsFlow(page, *store, {})));
    EXPECT_EQ(notices->currentText(), "Couldn't delete the chat. chat_not_found");
}

TEST_F(Tidy, ClearingTheHistoryReportsTheOutcome)
{
    service.on("POST", "/v1/chats/6/clear", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/chats/2/clear", FakeReply::error(403, "not_allowed", QStringLiteral("Not in this chat.")));

    auto cleared = clearHistoryFlow(page, *store, store->chat(6));
    choose("clear");
    EXPECT_TRUE(run(std::move(cleared)));
    EXPECT_EQ(notices->currentText(), "History cleared");
    EXPECT_EQ(haptics.fake->lights, 1);
    ASSERT_EQ(service.requestsTo("/v1/chats/6/clear").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/chats/6/clear").first().path, "/v1/chats/6/clear"); // not forgotten
    EXPECT_TRUE(store->chat(6));

    sheetGone();
    auto refused = clearHistoryFlow(page, *store, store->chat(2));
    choose("clear");
    EXPECT_FALSE(run(std::move(refused)));
    EXPECT_EQ(notices->currentText(), "Couldn't clear the history. Not in this chat.");
    // Still 1 from the successful clearing: a refused clearing gives no haptic, unlike deleting,
    // which gives its one even when chats fail.
    EXPECT_EQ(haptics.fake->lights, 1);
}

TEST_F(Tidy, EachFlagNoticeWithOneSelectionClick)
{
    answerFlags({1, 2, 3});
    // The rows build on each other and must keep their order. Rows one and two pin chats 1, 2 and
    // 3, row three unpins 2, so row four changes only 1 and 3 and reports two. The favourites rows
    // do the same with chat 1.
    const struct {
        bool pin;
        QList<qint64> ids;
        bool on;
        QString notice;
    } cases[] = {
        {true, {1}, true, "Pinned to the top"},
        {true, {2, 3}, true, "2 chats pinned to the top"},
        {true, {2}, false, "Unpinned"},
        {true, {1, 2, 3}, false, "2 chats unpinned"}, // 2 is unpinned already
        {false, {1}, true, "Added to favourites"},
        {false, {2, 3}, true, "2 chats added to favourites"},
        {false, {1}, false, "Removed from favourites"},
        {false, {1, 2, 3}, false, "2 chats removed from favourites"},
    };
    int clicks = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        EXPECT_EQ(flagged(c.pin, c.ids, c.on), c.notice);
        // One click per flow however many chats it changes, so the expected total rises by exactly
        // one for each row.
        EXPECT_EQ(haptics.fake->clicks, ++clicks);
        EXPECT_LT(notices->remainingMs(), 5000); // the short notice, not the six-second one
    }
    EXPECT_EQ(haptics.fake->lights, 0);
}

TEST_F(Tidy, PinningFiveStopsAtTheRefusedThirdAndLeavesTheRestAsTheyWere)
{
    // Chats 4 and 5 would be accepted if asked, so their zero requests come from the stop at chat
    // 3, which itself was asked once.
    answerFlags({1, 2, 4, 5});
    service.on("PUT", "/v1/chats/3/flags", FakeReply::error(403, "not_allowed", QStringLiteral("Too many pinned chats")));
    EXPECT_EQ(flagged(true, {1, 2, 3, 4, 5}, true), "Couldn't change «Person 13»: Too many pinned chats");
    EXPECT_TRUE(store->chat(1)->pinned);
    EXPECT_TRUE(store->chat(2)->pinned);
    for (qint64 id : {3, 4, 5}) {
        EXPECT_FALSE(store->chat(id)->pinned) << id;
        EXPECT_EQ(service.requestsTo(QStringLiteral("/v1/chats/%1/flags").arg(id)).size(), id == 3 ? 1 : 0) << id;
    }
    EXPECT_GT(notices->remainingMs(), 5000);
    // Two chats were pinned before the refusal, yet a flow that ends in a failure gives no click.
    EXPECT_EQ(haptics.fake->clicks, 0);
}

TEST_F(Tidy, PinningAndStarringNameAVanishedChatAndGoOn)
{
    for (const bool pin : {true, false}) {
        SCOPED_TRACE(pin ? "pin" : "star");
        answerFlags({1, 2});
        vanish(3);
        // The vanished chat sits in the middle, so chat 2 changing proves the flow went on. The
        // notice names only the missing chat and does not count the two that changed.
        EXPECT_EQ(flagged(pin, {1, 3, 2}, true),
                  "«Person 13» no longer exists or you are not in it any more, so it was taken off your list");
        EXPECT_EQ(pin ? store->chat(2)->pinned : store->chat(2)->starred, true); // went on past it
        EXPECT_FALSE(store->chat(3)); // refreshed off the list
        EXPECT_GT(notices->remainingMs(), 5000);
        EXPECT_EQ(haptics.fake->clicks, 0);
        // Put chat 3 back for the second round.
        service.on("GET", "/v1/chats/3", FakeReply::json(serviceChats[2]));
        // Refreshing the room with a working read puts chat 3 back in the store. The next round
        // then calls vanish() again, which replaces this reply.
        run(store->room(3)->refresh());
        ASSERT_TRUE(store->chat(3));
    }
}

TEST_F(Tidy, ArchiveNoticesNameTheVanishedAndTheFailedChats)
{
    answerFlags({1, 2, 4});
    vanish(3);
    vanish(5);
    service.on("PUT", "/v1/chats/6/flags", FakeReply::error(403, "not_allowed", QStringLiteral("Not allowed here")));
    // One chat for each outcome: 1 is archived, 3 is gone and 6 is refused. The notice joins the
    // three parts in that order.
    run(archiveChats(page, *store, chats({1, 3, 6}), true));
    EXPECT_EQ(notices->currentText(),
              "Chat archived. «Person 13» no longer exists or you are not in it any more, so it was taken off your list. "
              "Couldn't archive «Chat 6»: Not allowed here");
    EXPECT_EQ(notices->currentStrip()->actionButton(), nullptr);
    EXPECT_TRUE(store->chat(1)->archived);

    // Unarchiving two chats that are both gone: nothing done, both named.
    for (qint64 id : {2, 5})
        ChatStoreTestAccess::editChat(*store, id, [](Chat &chat) { chat.archived = true; });
    vanish(2);
    run(archiveChats(page, *store, chats({2, 5}), false));
    EXPECT_EQ(notices->currentText(), "«Person 12», «Person 15» no longer exist or you are not in them any more, so "
                                      "they were taken off your list");
    EXPECT_EQ(haptics.fake->clicks, 0);

    // A failure that is not the service's own answer.
    ChatStoreTestAccess::editChat(*store, 4, [](Chat &chat) { chat.archived = true; });
    // The status is a success but the body cannot be read as a chat, so there is no service
    // message to quote and the general connection text is used.
    service.on("PUT", "/v1/chats/4/flags", FakeReply::raw(200, "not a chat"));
    run(archiveChats(page, *store, chats({4}), false));
    EXPECT_EQ(notices->currentText(), "Couldn't unarchive «Person 14»: Check your connection.");
}

TEST_F(Tidy, UndoRestoresExactlyTheArchivedChatsAfterTheListChanged)
{
    answerFlags({1, 2, 3, 4});
    ChatSelection selection;
    selection.setAll({1, 2, 3});
    run(archiveChats(page, *store, chats({1, 2, 3}), true, &selection));
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(notices->currentText(), "3 chats archived");
    EXPECT_EQ(haptics.fake->clicks, 1);
    auto *undo = qobject_cast<ui::Control *>(notices->currentStrip()->actionButton());
    ASSERT_NE(undo, nullptr);
    // Meanwhile the list changes: another chat goes into the archive.
    run(store->room(4)->setArchived(true));
    undo->click();
    ASSERT_TRUE(waitUntil([&] { return !store->chat(3)->archived; }, 5s));
    // The wait above watches only chat 3. Settling gives the other changes, and any stray request
    // for chat 4, time to arrive before they are checked.
    settle();
    for (qint64 id : {1, 2, 3})
        EXPECT_FALSE(store->chat(id)->archived) << id;
    EXPECT_TRUE(store->chat(4)->archived);
    // The single request is the archiving made above; undo sent none for this chat.
    EXPECT_EQ(service.requestsTo("/v1/chats/4/flags").size(), 1);
    EXPECT_EQ(haptics.fake->clicks, 1); // undo shows and gives nothing
}

TEST_F(Tidy, ChatsAlreadyInTheWantedStateShowNothing)
{
    answerFlags({1});
    // A real change first, so that pinning again below has nothing to do. It accounts for the one
    // click expected at the end, and its notice is removed so that any later one would be noticed.
    run(pinChats(page, *store, chats({1}), true));
    notices->removeCurrentNotice();
    const int asked = int(service.requestsTo("/v1/chats/1/flags").size());
    run(archiveChats(page, *store, chats({1}), false));
    run(pinChats(page, *store, chats({1}), true));
    run(starChats(page, *store, chats({1}), false));
    EXPECT_EQ(notices->currentId(), 0);
    EXPECT_EQ(service.requestsTo("/v1/chats/1/flags").size(), asked);
    EXPECT_EQ(haptics.fake->clicks, 1);
}

} // namespace
