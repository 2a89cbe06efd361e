// The poll card: its figures (the local vote counted while it is sent, shares rounded on their
// own, the count texts, the header), and on the chat screen over the fake service: a vote that
// shows at once and then the service's numbers, a refused vote that drops the local vote and keeps
// the ticks, the ticked answers sent in order, a quiz that waits for the right answer, the menu
// button by state, a malformed poll that shows as text. Pictures in build/test/chat-shots.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/PollCard.h"
#include "screens/chat/parts/TileFactory.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/SnackBar.h"
#include "ui/Navigator.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// Makes a poll whose answers are named A, B, C and so on, one for each entry in `votes`, with
// their sum as the number of voters: {4, 0, 5} gives A 4, B 0, C 5 and 9 voters.
QJsonObject pollJson(QList<int> votes, QJsonObject more = {})
{
    QJsonArray options;
    int total = 0;
    for (qsizetype i = 0; i < votes.size(); ++i) {
        options.append(QJsonObject{{"text", QString(QChar(char16_t(u'A' + i)))}, {"voters", votes[i]}});
        total += votes[i];
    }
    QJsonObject poll{{"id", 1}, {"question", "Which trail?"}, {"options", options}, {"total_voters", total}};
    // Merged last, so a key in `more` replaces the one set above, and any other key is added.
    for (auto it = more.begin(); it != more.end(); ++it)
        poll.insert(it.key(), it.value());
    return poll;
}

// Wraps a poll as the service sends it in chat 3. The question doubles as the message's text, and
// `my_votes` is left out altogether when the user has not voted.
QJsonObject pollMessage(qint64 seq, QJsonObject poll, std::optional<QJsonArray> myVotes = std::nullopt)
{
    QJsonObject m = messageJson(3, seq, 103, poll.value("question").toString(), int(seq));
    m.insert("kind", "poll");
    m.insert("extra", QJsonObject{{"poll", poll}});
    if (myVotes)
        m.insert("my_votes", *myVotes);
    return m;
}

// Builds the parsed message directly, for tests that need no service or screen. An empty optional
// for `myVotes` means that the service knows of no vote by the user.
ChatMessage messageWith(QJsonObject poll, std::optional<QList<qint64>> myVotes = std::nullopt)
{
    ChatMessage m;
    m.seq = 1;
    m.kind = "poll";
    m.extra = QJsonObject{{"poll", poll}};
    m.myVotes = myVotes;
    return m;
}

} // namespace

TEST(PollFigures, TheLocalVoteCountsUntilTheServiceHasOneAndSharesRoundAlone)
{
    // 4 of 9 on A, B tapped: B 1 of 10 and A 40 %, A still leading.
    const ChatMessage open = messageWith(pollJson({4, 0, 5}));
    // Answers are numbered from 0, so the pending list {1} is a vote for B: its 0 becomes 1 and
    // the total goes from 9 to 10.
    PollFigures f = pollFigures(*open.poll(), open, QList<qint64>{1});
    EXPECT_TRUE(f.usePending);
    EXPECT_TRUE(f.showResults);
    EXPECT_EQ(f.counts, (QList<qint64>{4, 1, 5}));
    EXPECT_EQ(f.total, 10);
    EXPECT_EQ(percentOf(f.counts[1], f.total), 10);
    EXPECT_EQ(percentOf(f.counts[0], f.total), 40);
    // `top` is the highest count itself, not the index of an answer: here the 5 votes of C.
    EXPECT_EQ(f.top, 5);
    // Once the service's my_votes arrived, the pending vote no longer counts (no double count).
    const ChatMessage voted = messageWith(pollJson({4, 1, 5}), QList<qint64>{1});
    // The same pending vote is passed again on purpose. Were it still added, B would have 2 and
    // the total would be 11.
    f = pollFigures(*voted.poll(), voted, QList<qint64>{1});
    EXPECT_FALSE(f.usePending);
    EXPECT_EQ(f.counts, (QList<qint64>{4, 1, 5}));
    EXPECT_EQ(f.total, 10);
    // A quiz never counts ahead; the right answer comes from quiz_answer when the poll lacks it.
    ChatMessage quiz = messageWith(pollJson({1, 1}, {{"quiz", true}}), QList<qint64>{0});
    quiz.quizAnswer = QJsonObject{{"correct_option", 1}, {"explanation", "B is shorter"}};
    f = pollFigures(*quiz.poll(), quiz, QList<qint64>{0});
    EXPECT_FALSE(f.usePending);
    EXPECT_EQ(f.right, 1);
    EXPECT_EQ(f.explanation, "B is shorter");
    // 1, 1, 1: 33 % each.
    const ChatMessage thirds = messageWith(pollJson({1, 1, 1}), QList<qint64>{2});
    f = pollFigures(*thirds.poll(), thirds, std::nullopt);
    // The shown shares add up to 99; no answer is raised to make up the missing point.
    for (qint64 count : f.counts)
        EXPECT_EQ(percentOf(count, f.total), 33);

    for (const auto &[total, text] : {std::pair{0, "No votes yet"}, {1, "1 vote"}, {2, "2 votes"}})
        EXPECT_EQ(voteCountText(total), text);
    struct Header {
        QJsonObject more;
        QString text;
    };
    // A missing `anonymous` key counts as anonymous. A closed poll drops "Choose several" even
    // when it allows several answers, as the last case shows.
    for (const Header &h : {Header{{}, "Poll · Anonymous"}, Header{{{"anonymous", false}, {"multiple", true}}, "Poll · Choose several"},
                            Header{{{"quiz", true}, {"anonymous", false}}, "Quiz"},
                            Header{{{"closed", true}, {"multiple", true}}, "Final results · Anonymous"}})
        EXPECT_EQ(pollHeader(*messageWith(pollJson({1}, h.more)).poll()), h.text);
}

namespace {

// Chat 3 with Ann: seq 1 an open poll (4 of 9 on A), 2 a multiple-choice one, 3 a quiz, 4 a
// malformed poll, 5 a named poll the user voted in.
class PollTest : public ChatStackTest {
protected:
    // Fills the chat and its history before anything is opened, so a test that wants other
    // messages must replace the reply before it calls showChat().
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        QJsonObject broken = pollMessage(4, pollJson({1}));
        // `options` is a number where a list belongs, which is what makes this poll malformed; the
        // message around it stays a normal poll message.
        broken.insert("extra", QJsonObject{{"poll", QJsonObject{{"question", "Broken"}, {"options", 7}}}});
        history = QJsonArray{pollMessage(1, pollJson({4, 0, 5})),
                             pollMessage(2, pollJson({0, 0, 0, 0}, {{"multiple", true}})),
                             pollMessage(3, pollJson({2, 1}, {{"quiz", true}, {"anonymous", false}})), broken,
                             pollMessage(5, pollJson({1, 2}, {{"anonymous", false}}), QJsonArray{1})};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(history));
    }
    // Waits for the card of seq 1 as well as the screen, because the tests dereference card()
    // right afterwards. A failed ASSERT here leaves only this helper, not the test that called it.
    void showChat()
    {
        pushChat(3);
        ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning() && card(1); }, 5s));
    }
    QString rowKey(qint64 seq) const { return "m:" + messageKey(*store().room(3)->findBySeq(seq)); }
    // Looks the card up by its message's key and creates nothing. The result is null when the
    // message is not in the store, the list has no tiles, or the tile under that key is not a poll
    // card.
    PollCard *card(qint64 seq) const
    {
        const MessagePtr m = store().room(3)->findBySeq(seq);
        ContentTiles *tiles = screen->list().contentTiles();
        return m && tiles ? qobject_cast<PollCard *>(tiles->existing("m:" + messageKey(*m))) : nullptr;
    }
    // A tap on answer `i` (or the card's vote button) in a box at the origin.
    void tapOption(PollCard &c, int i)
    {
        // The card is measured at a width of 480 and its parts are laid out in that same box, so
        // the point matches the layout wherever the list has put the card.
        const QRectF box(0, 0, c.size(480).width(), c.size(480).height());
        c.release(box, c.partsIn(box).options.at(i).center());
    }
    void tapVote(PollCard &c)
    {
        // The vote button has a place to tap only once an answer is ticked, so call tapOption()
        // first.
        const QRectF box(0, 0, c.size(480).width(), c.size(480).height());
        c.release(box, c.partsIn(box).voteButton.center());
    }
    QString lastSnack() const
    {
        return snackHost ? snackHost->currentText() : QString();
    }
    QJsonArray history;
};

} // namespace

TEST_F(PollTest, AVoteShowsAtOnceThenTheServiceNumbersAndAFailureDropsIt)
{
    FakeReply answer = FakeReply::json(QJsonObject{{"poll", pollJson({4, 2, 5})}, {"my_votes", QJsonArray{1}}});
    // The delay keeps the vote under way long enough to check the local count and to try a second
    // tap.
    answer.headDelay = 300ms;
    service.once("POST", "/v1/chats/3/messages/1/vote", answer);
    showChat();
    PollCard &open = *card(1);
    tapOption(open, 1);
    ASSERT_TRUE(open.busy());
    EXPECT_EQ(open.pending(), (QList<qint64>{1}));
    PollFigures f = pollFigures(*open.message()->poll(), *open.message(), open.pending());
    EXPECT_EQ(f.total, 10) << "counted at once";
    // This tap on A comes while the vote for B is still running and must do nothing; the single
    // request counted below proves it.
    tapOption(open, 0);
    ASSERT_TRUE(waitUntil([&] { return !open.busy(); }, 3s));
    const auto sent = service.requestsTo("/v1/chats/3/messages/1/vote");
    ASSERT_EQ(sent.size(), 1) << "taps are off while the vote runs";
    EXPECT_EQ(sent[0].json().toObject().value("options").toArray(), (QJsonArray{1}));
    // The service answers 4, 2, 5, one more vote for B than the local count of 4, 1, 5. A total of
    // 11 and not 10 therefore shows that its numbers replaced the local ones.
    f = pollFigures(*card(1)->message()->poll(), *card(1)->message(), card(1)->pending());
    EXPECT_EQ(f.counts, (QList<qint64>{4, 2, 5})) << "the service's numbers";
    EXPECT_EQ(f.total, 11);

    // Refused: the notice, no local vote left, the ticks kept for another try.
    service.once("POST", "/v1/chats/3/messages/2/vote", FakeReply::error(400, "poll_closed"));
    PollCard &several = *card(2);
    // In a multiple-choice poll a tap only ticks or unticks: 2, 0 and 3 go on, then the second tap
    // on 3 takes it off, leaving 0 and 2. Nothing is sent before the vote button is tapped.
    tapOption(several, 2);
    tapOption(several, 0);
    tapOption(several, 3);
    tapOption(several, 3);
    EXPECT_EQ(several.picked(), (QSet<qint64>{0, 2}));
    tapVote(several);
    ASSERT_TRUE(waitUntil([&] { return !several.busy(); }, 3s));
    // The ticks are kept in a set, which has no order of its own, so the request has to sort them.
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/2/vote")[0].json().toObject().value("options").toArray(),
              (QJsonArray{0, 2}))
        << "ticked 2 then 0: sent in order";
    // A pending vote left behind would go on being counted in the figures although the service
    // refused it.
    EXPECT_EQ(several.pending(), std::nullopt);
    EXPECT_EQ(several.picked(), (QSet<qint64>{0, 2}));
    EXPECT_TRUE(waitUntil([&] { return lastSnack() == "Couldn't vote (poll_closed)"; }, 2s)) << lastSnack().toStdString();
}

TEST_F(PollTest, SharesGrowFromNothingAfterAVoteAndAFirstShownCardStandsStill)
{
    service.once("POST", "/v1/chats/3/messages/1/vote",
                 FakeReply::json(QJsonObject{{"poll", pollJson({4, 2, 5})}, {"my_votes", QJsonArray{1}}}));
    showChat();
    // Time stands still for a card using this clock until the test adds to it, so the shares can
    // be checked at exact moments without real waiting.
    qint64 clock = qint64(1) << 40; // past whatever the list's own paints started
    QImage canvas(400, 700, QImage::Format_ARGB32_Premultiplied);
    // The canvas is never looked at. Painting is done so that the card takes in its current
    // figures and starts any movement they call for.
    auto paint = [&](PollCard &c) {
        QPainter painter(&canvas);
        c.paint(painter, QRectF(0, 0, c.size(480).width(), c.size(480).height()), Qt::black, 1);
    };
    // Results already there when the card first shows: they stand at their values.
    PollCard &voted = *card(5);
    voted.setClock([&] { return clock; });
    paint(voted);
    // Seq 5 has 1 and 2 votes, so B stands at 2 of 3 from the first paint.
    EXPECT_NEAR(voted.shownShare(1), 2.0 / 3, 1e-9);
    EXPECT_FALSE(voted.moving());

    // A vote shows the results: each bar grows from 0 over 620 ms, easing out.
    PollCard &open = *card(1);
    open.setClock([&] { return clock; });
    // Painted once before the vote, so that the results appear as a change on a card already shown
    // and not as its first showing.
    paint(open);
    tapOption(open, 1);
    paint(open);
    EXPECT_EQ(open.shownShare(1), 0);
    EXPECT_TRUE(open.moving());
    clock += 310;
    // 310 of 620 ms is half the time, and a cubic ease-out gives 1 - 0.5³ = 0.875. A is heading
    // for 4 of 10, so its bar stands at 0.35.
    EXPECT_NEAR(open.shownShare(0), 0.4 * 0.875, 1e-6) << "half the time, seven eighths of the way";
    clock += 310;
    EXPECT_NEAR(open.shownShare(0), 0.4, 1e-9);
    EXPECT_NEAR(open.shownShare(1), 0.1, 1e-9);

    // The service's numbers: the bars move on from where they stand.
    ASSERT_TRUE(waitUntil([&] { return !open.busy(); }, 3s));
    PollCard &after = *card(1);
    // The card is looked up again after the reply and given the clock again, so the test does not
    // rely on it being the same object.
    after.setClock([&] { return clock; });
    paint(after);
    clock += 100;
    const double midway = after.shownShare(1);
    // B moves from 0.1 to 2/11, about 0.18. A bar restarted from 0 would be at only about 0.07
    // after 100 ms, so the lower bound tells the two apart.
    EXPECT_GT(midway, 0.1);
    EXPECT_LT(midway, 2.0 / 11);
    clock += 620;
    EXPECT_NEAR(after.shownShare(1), 2.0 / 11, 1e-9);
    EXPECT_FALSE(after.moving());
}

TEST_F(PollTest, AQuizWaitsForTheRightAnswerAndTheMenuFollowsTheState)
{
    FakeReply answer = FakeReply::json(QJsonObject{{"poll", pollJson({2, 2}, {{"quiz", true}, {"anonymous", false}})},
                                                   {"my_votes", QJsonArray{1}},
                                                   {"quiz_answer", QJsonObject{{"correct_option", 0}, {"explanation", "A it is"}}}});
    // The delay leaves time to look at the quiz while its answer is still on the way.
    answer.headDelay = 200ms;
    service.once("POST", "/v1/chats/3/messages/3/vote", answer);
    showChat();
    PollCard &quiz = *card(3);
    tapOption(quiz, 1);
    PollFigures f = pollFigures(*quiz.message()->poll(), *quiz.message(), quiz.pending());
    // The pending vote is passed in, yet no results show: they would give the quiz away before the
    // service has judged the vote.
    EXPECT_FALSE(f.showResults) << "a spinner, no results yet";
    ASSERT_TRUE(waitUntil([&] { return !quiz.busy(); }, 3s));
    // No pending vote is given here, so the results shown come from the service's reply alone.
    f = pollFigures(*card(3)->message()->poll(), *card(3)->message(), std::nullopt);
    EXPECT_TRUE(f.showResults);
    EXPECT_EQ(f.right, 0);
    EXPECT_EQ(f.explanation, "A it is");

    // The menu button: a named poll, or one the user voted in outside a quiz, or one of the user's.
    const auto hasMenu = [](PollCard &c) { return !c.partsIn(QRectF(0, 0, 300, 0)).menuButton.isEmpty(); };
    EXPECT_FALSE(hasMenu(*card(1))) << "anonymous, not voted, not the user's";
    EXPECT_TRUE(hasMenu(*card(5)));
    EXPECT_TRUE(hasMenu(*card(3)));
    // A malformed poll shows no card: its text is drawn as usual.
    EXPECT_EQ(card(4), nullptr);
    // Asking the factory directly shows that this message gets no tile by choice, and not merely
    // because the list has not made one yet.
    EXPECT_EQ(TileFactory::kindFor(*store().room(3)->findBySeq(4), 1), nullptr);
}

TEST_F(PollTest, TheExplanationPushesTheRowDownAsItGrowsAndTheVoteButtonGrowsIn)
{
    service.once("POST", "/v1/chats/3/messages/3/vote",
                 FakeReply::json(QJsonObject{{"poll", pollJson({2, 2}, {{"quiz", true}, {"anonymous", false}})},
                                             {"my_votes", QJsonArray{1}},
                                             {"quiz_answer", QJsonObject{{"correct_option", 0}, {"explanation", "A it is"}}}}));
    showChat();
    qint64 clock = qint64(1) << 40;
    PollCard &quiz = *card(3);
    quiz.setClock([&] { return clock; });
    MessageListView &list = screen->list();
    // Finds the row anew at each call, so the height is the one the list has at that moment.
    const auto rowHeight = [&] { return list.visualRect(list.rows().rowOfSeq(3)).height(); };
    // The starting heights are taken only once the row is laid out and the card is at rest;
    // otherwise leftover movement would count as growth.
    ASSERT_TRUE(waitUntil([&] { return rowHeight() > 0 && !quiz.moving(); }, 3s));
    const int before = rowHeight();
    const double cardBefore = quiz.size(480).height();

    tapOption(quiz, 1);
    ASSERT_TRUE(waitUntil([&] { return !quiz.busy() && quiz.moving(); }, 3s)) << "the answer starts the panel";
    // The clock has not moved since the reply, so the explanation is still fully closed and the
    // card exactly as high as before.
    EXPECT_EQ(quiz.shownExplanation(), 0);
    EXPECT_EQ(quiz.size(480).height(), cardBefore) << "the answer alone does not jump the card";
    // The panel opens in 260 ms: after 130 it is at 1 - 0.5³ = 0.875, and the next 130 bring it to
    // exactly 1.
    clock += 130;
    EXPECT_NEAR(quiz.shownExplanation(), 0.875, 1e-6) << "half the time, seven eighths of the way";
    const double midway = quiz.size(480).height();
    EXPECT_GT(midway, cardBefore);
    clock += 130;
    const double full = quiz.size(480).height();
    EXPECT_GT(full, midway);
    EXPECT_EQ(quiz.shownExplanation(), 1);
    // The list measures the row again each frame and once more at the end.
    ASSERT_TRUE(waitUntil([&] { return rowHeight() >= before + int(full - cardBefore); }, 3s));

    // A multiple-choice poll: the vote button grows in on the first tick and away on the last.
    PollCard &several = *card(2);
    several.setClock([&] { return clock; });
    ASSERT_TRUE(waitUntil([&] { return !several.moving(); }, 3s));
    EXPECT_EQ(several.shownVoteButton(), 0);
    tapOption(several, 0);
    // The clock is moved only once the card says it is moving, so that the 100 ms count from the
    // start of the growth.
    ASSERT_TRUE(waitUntil([&] { return several.moving(); }, 3s));
    clock += 100;
    // Half of the 200 ms has passed; being strictly over 0.5 means the button eases out and does
    // not grow evenly.
    EXPECT_GT(several.shownVoteButton(), 0.5);
    EXPECT_LT(several.shownVoteButton(), 1);
    clock += 100;
    EXPECT_EQ(several.shownVoteButton(), 1);
    clock += 100; // the tick's mark settles too
    ASSERT_FALSE(several.moving());
    // Ticking the same answer again unticks it. That was the only tick, so the button shrinks
    // away.
    tapOption(several, 0);
    ASSERT_TRUE(waitUntil([&] { return several.moving(); }, 3s));
    clock += 200;
    EXPECT_EQ(several.shownVoteButton(), 0);
}

TEST(PollCardSeq, AMessageWithoutSeqHasNoMenu)
{
    // A default context is enough here: the card is only asked for its layout, with no list, store
    // or service behind it.
    ContentTileContext context;
    PollCard card(context);
    auto m = std::make_shared<ChatMessage>(messageWith(pollJson({1, 2}, {{"anonymous", false}}), QList<qint64>{0}));
    card.setMessages({m});
    EXPECT_FALSE(card.partsIn(QRectF(0, 0, 300, 0)).menuButton.isEmpty());
    auto unsent = std::make_shared<ChatMessage>(*m);
    // A copy is changed, so the two messages differ in nothing but the seq. The poll is named and
    // voted in, which would otherwise bring the menu.
    unsent->seq.reset();
    card.setMessages({unsent});
    EXPECT_TRUE(card.partsIn(QRectF(0, 0, 300, 0)).menuButton.isEmpty());
}

#ifdef QUILLMAR_CHAT_SHOTS_DIR
TEST_F(PollTest, PicturesOfPollCards)
{
    const QString folder = QStringLiteral(QUILLMAR_CHAT_SHOTS_DIR);
    QDir().mkpath(folder);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A theme change is animated; a picture taken earlier would show colours between the two
        // themes.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        // The chat is opened in the first round only; the dark round goes on with the same screen.
        if (!screen)
            showChat();
        // The condition is never true, so this is simply a wait of 300 ms during which events keep
        // being handled.
        waitUntil([] { return false; }, 300ms);
        EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/poll-cards-" + look + ".png"));
        // Scrolls after the light picture, so the dark one shows the end of the list.
        screen->list().scrollToBottom();
    }
    // The theme is shared by the whole process, so it is put back for the tests that run after
    // this one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

// A quiz answered right, one answered wrong (the right answer from the service's answer) and a
// closed poll with its final results.
TEST_F(PollTest, PicturesOfAnsweredQuizzesAndAClosedPoll)
{
    // The explanation is part of the poll here, while the right answer comes separately in each
    // message's `quiz_answer`. Both name A as right, and only the user's own vote differs.
    const QJsonObject quiz{{"quiz", true}, {"anonymous", false}, {"explanation", "The ridge trail is the one with the view."}};
    QJsonObject right = pollMessage(1, pollJson({3, 1}, quiz), QJsonArray{0});
    right.insert("quiz_answer", QJsonObject{{"correct_option", 0}});
    QJsonObject wrong = pollMessage(2, pollJson({3, 1}, quiz), QJsonArray{1});
    wrong.insert("quiz_answer", QJsonObject{{"correct_option", 0}});
    // Set before showChat(), which is what loads the messages; these three take the place of the
    // usual history.
    service.on("GET", "/v1/chats/3/messages",
               FakeReply::json(QJsonArray{right, wrong, pollMessage(3, pollJson({5, 2, 1}, {{"closed", true}}), QJsonArray{0})}));
    const QString folder = QStringLiteral(QUILLMAR_CHAT_SHOTS_DIR);
    QDir().mkpath(folder);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        if (!screen)
            showChat();
        screen->list().scrollToBottom();
        QTest::mouseMove(stackWindow.get(), QPoint(stackWindow->width() / 2, stackWindow->height() / 2)); // no tooltip
        waitUntil([] { return false; }, 300ms);
        const QImage picture = stackWindow->grab().toImage();
        EXPECT_TRUE(picture.save(folder + "/poll-answered-" + look + ".png"));
        ASSERT_NE(card(3), nullptr);
        EXPECT_EQ(pollHeader(*card(3)->message()->poll()), "Final results · Anonymous");
        // 5 of 5 + 2 + 1 votes is 0.625. No clock is set on this card, so the share must already
        // be at its final value.
        EXPECT_NEAR(card(3)->shownShare(0), 5.0 / 8, 1e-9) << "a closed poll shows its results at once";
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
#endif

// Unlike tapOption(), this sends a real mouse click through the list, so it also covers how the
// list finds the card and passes the point on.
TEST_F(PollTest, AClickOnAnAnswerInTheListVotes)
{
    service.on("POST", "/v1/chats/3/messages/3/vote",
               FakeReply::json(QJsonObject{{"poll", pollJson({2, 2}, {{"quiz", true}, {"anonymous", false}})},
                                           {"my_votes", QJsonArray{1}}}));
    showChat();
    MessageListView &list = screen->list();
    const int row = list.rows().rowOfSeq(3);
    ASSERT_GE(row, 0);
    const QRect box = list.mediaRect(row);
    ASSERT_FALSE(box.isEmpty()) << "the quiz's card is on screen";
    // The parts are laid out in a box of the same size at the origin, which makes them relative to
    // the card; adding the box's top left corner gives the point in the viewport.
    const PollCard::Parts parts = card(3)->partsIn(QRectF(QPointF(0, 0), QSizeF(box.size())));
    const QPoint at = box.topLeft() + parts.options.at(1).center().toPoint();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    // Waits only for the request to go out, since the vote that was sent is all this test checks.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/3/messages/3/vote").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/3/vote")[0].json().toObject().value("options").toArray(), (QJsonArray{1}));
}
