// Choosing a group's or channel's reactions in the desktop shell, through the fake service: how
// the page opens for a chat on the default set, one with its own list and one with reactions off;
// the bodies a save sends (the reset flag for exactly the usual nine, a list otherwise, the empty
// list for off); the grid's reorder, its cell sizes and the hold-and-drag; adding at the limit and
// a duplicate; a refused save that keeps the edits; leaving with and without changes.
#include "people/PeopleFixture.h"

#include "models/Chat.h"
#include "screens/groups/ChosenGrid.h"
#include "screens/groups/ReactionsScreen.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Text.h"
#include "ui/Look.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include "support/FakeHaptics.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::groups;
using namespace quillmar::test;

namespace {

// Drives the reactions page in the desktop shell and checks both what it shows and the exact body
// a save sends. The fixture adds chats in different settings and answers a PATCH with `refusal`
// when one is set, otherwise with the unchanged chat. A test opens the page with openReactions,
// edits it through its controls or methods, then saves or leaves and waits until another screen is
// shown. The helpers find the question and the reaction sheet by what is visible in the window, so
// they wait for them to appear and settle before acting.
const QStringList kOwn{"👍", "🔥", "😂"};

class Reactions : public PeopleTest {
protected:
    // The tests call open() after this, so the added chats and the PATCH handlers are in place
    // before the shell is used.
    void SetUp() override
    {
        PeopleTest::SetUp();
        // 2: the default set; 8: a list of its own; 9: reactions off; 6: a channel of its own.
        chats[0] = withKeys(chats[0].toObject(), {{"my_role", "owner"}});
        // The same list in the same order as kOwn, which the opening test compares with; change
        // the two together.
        chats.append(withKeys(shellChat(8, "group", "Book Club"), {{"my_role", "admin"}, {"reactions", QJsonArray{"👍", "🔥", "😂"}}}));
        // An empty list means that reactions are off, which is a different state from the default
        // set of chat 2.
        chats.append(withKeys(shellChat(9, "group", "Quiet Room"), {{"my_role", "owner"}, {"reactions", QJsonArray{}}}));
        chats.append(withKeys(shellChat(6, "channel", "Daily News"), {{"my_role", "owner"}, {"reactions", QJsonArray{"👍"}}}));
        for (const qint64 id : {2, 6, 8, 9}) {
            service.on("PATCH", QString("/v1/chats/%1").arg(id), [this, id](const FakeRequest &) {
                // Read at each request, so a test can set, change or clear the refusal between two
                // saves on the same page.
                if (refusal)
                    return *refusal;
                // Answers the chat as it was, so that every case starts from the same chats.
                for (const QJsonValue &chat : std::as_const(chats))
                    if (chat.toObject().value("id").toInteger() == id)
                        return FakeReply::json(chat.toObject());
                return FakeReply::error(404, "not_found");
            });
        }
    }
    ReactionsScreen *openReactions(qint64 chatId)
    {
        auto *screen = new ReactionsScreen(*tree->services, chatId);
        closed = openCompact(shell(), screen);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and so cannot stand
        // in a function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return shownScreen<ReactionsScreen>() == screen; }, 3s));
        settle(300ms);
        return screen;
    }
    // Compares the pointers without following `screen`, so it can still be asked after the page
    // has been deleted.
    bool gone(ReactionsScreen *screen) const { return shownScreen<ReactionsScreen>() != screen; }
    QString footer(ReactionsScreen *screen) const { return screen->allowCard()->footerText()->text(); }
    QJsonObject lastBody(qint64 chatId) const
    {
        const QList<FakeRequest> sent = service.requestsTo(QString("/v1/chats/%1").arg(chatId));
        // last() may not be called on an empty list. The empty object also makes a comparison with
        // an expected body fail plainly when nothing was sent.
        return sent.isEmpty() ? QJsonObject() : sent.last().json().toObject();
    }
    // The question on screen, if any.
    QWidget *question() const
    {
        // The question is known by its "Keep editing" button, and that button is what comes back;
        // callers only test it for null.
        for (auto *button : window->findChildren<ui::Button *>())
            if (button->isVisible() && button->label() == "Keep editing")
                return button;
        return nullptr;
    }
    void answerQuestion(const QString &label)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on to its next line.
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }, 3s));
        settle(300ms);
        for (auto *button : window->findChildren<ui::Button *>())
            if (button->isVisible() && button->label() == label) {
                // Stops looking at once, since the click can close the question whose buttons the
                // list still points to.
                button->click();
                return;
            }
        FAIL() << "no " << label.toStdString();
    }
    QWidget *reactionSheet() const
    {
        QWidget *sheet = window->findChild<QWidget *>("reaction-sheet");
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    // Answers the open reaction picker with `emoji`.
    void pick(const QString &emoji)
    {
        ASSERT_TRUE(waitUntil([&] { return reactionSheet() != nullptr; }, 3s));
        settle(300ms);
        QWidget *sheet = reactionSheet();
        ui::Navigator *navigator = ui::Navigator::of(sheet);
        ASSERT_NE(navigator, nullptr);
        // Closes the sheet's route with the emoji as its result, without touching the picker's
        // grid. A test can thus answer with any emoji, wherever the grid would show it.
        navigator->routeOf(sheet)->pop(QVariant(emoji));
    }

    std::optional<FakeReply> refusal;
    ui::RouteResult closed;
};

TEST_F(Reactions, OpensFromTheChatsSetting)
{
    open();
    const QString usualWords = Chat::defaultReactions().join(' ');
    // usualRow is false where the list already equals the usual nine, as there is nothing to go
    // back to. That includes chat 9: its switch is off, yet the page holds the nine ready for
    // switching on.
    const struct {
        qint64 chat;
        bool on;
        QStringList chosen;
        bool usualRow;
        QString footer;
    } cases[] = {
        {2, true, Chat::defaultReactions(), false, "Members can react to messages with the emoji below."},
        {8, true, kOwn, true, "Members can react to messages with the emoji below."},
        {9, false, Chat::defaultReactions(), false, "Nobody can react in this group. Reactions already on messages stay."},
        {6, true, {"👍"}, true, "Subscribers can react to messages with the emoji below."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chat);
        ReactionsScreen *screen = openReactions(c.chat);
        EXPECT_EQ(screen->on(), c.on);
        EXPECT_EQ(screen->allowSwitch()->isChecked(), c.on);
        EXPECT_EQ(screen->chosen(), c.chosen);
        EXPECT_EQ(footer(screen), c.footer);
        EXPECT_FALSE(screen->saveButton()->isEnabled()); // nothing changed yet
        EXPECT_EQ(screen->usualRow()->isEnabled(), c.usualRow);
        EXPECT_EQ(screen->usualRow()->options().subtitle, usualWords);
        EXPECT_EQ(screen->block()->height() > 0, c.on);
        // Chat 8 gives "3 of 9" and has a cell for adding; chat 2 gives "9 of 9" and has none.
        EXPECT_EQ(screen->chosenCard()->titleText()->text(),
                  QString("Reactions here · %1 of 9").arg(c.chosen.size()));
        EXPECT_EQ(screen->grid()->addCell() != nullptr, c.chosen.size() < 9);
        screen->saveButton()->click(); // disabled: sends nothing
        // With no changes leave() ends by itself. If it asked, nobody here would answer the
        // question.
        run(screen->leave());
        ASSERT_TRUE(waitUntil([&] { return gone(screen); }, 3s)) << "no question without changes";
    }
    EXPECT_TRUE(service.requestsTo("/v1/chats/2").isEmpty());

    // Switching reactions on for the quiet room shows the usual nine, which differ from none.
    ReactionsScreen *quiet = openReactions(9);
    quiet->allowSwitch()->click();
    EXPECT_TRUE(quiet->on());
    EXPECT_EQ(footer(quiet), "Members can react to messages with the emoji below.");
    EXPECT_TRUE(quiet->saveButton()->isEnabled());
    // The block's height is animated, so the test waits for it instead of reading it right after
    // the click.
    EXPECT_TRUE(waitUntil([&] { return quiet->block()->height() > 200; }, 2s)) << "the block grows in";
    quiet->allowSwitch()->click();
    // Back in the state it opened with, the page has nothing to save: the button follows the
    // difference from the start, not the fact that something was touched.
    EXPECT_FALSE(quiet->saveButton()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return quiet->block()->height() == 0; }, 2s)) << "and shrinks away";

    // The channel's footer with reactions off.
    run(quiet->leave());
    ReactionsScreen *channel = openReactions(6);
    channel->setOn(false);
    EXPECT_EQ(footer(channel), "Nobody can react in this channel. Reactions already on messages stay.");
}

TEST_F(Reactions, SavingSendsTheResetForTheUsualNineAndAListOtherwise)
{
    open();
    QStringList reordered = Chat::defaultReactions();
    // Takes the first emoji to index 2, so the first three, a b c, become b c a.
    reordered.move(0, 2);
    // Order counts: the usual nine in another order go out as a list, and only the nine in their
    // usual order become the reset flag. Switching chat 9 on also sends the reset, because the
    // page fills in the usual nine. In the last case the cross at index 1 takes 🔥 out of 👍 🔥 😂.
    const struct {
        const char *what;
        qint64 chat;
        std::function<void(ReactionsScreen *)> change;
        QJsonObject body;
    } cases[] = {
        {"the usual nine reordered", 2, [](ReactionsScreen *s) { s->move(0, 2); },
         {{"reactions", QJsonArray::fromStringList(reordered)}}},
        {"the usual nine again", 8, [](ReactionsScreen *s) { s->useUsual(); }, {{"reset_reactions", true}}},
        {"reactions off", 8, [](ReactionsScreen *s) { s->allowSwitch()->click(); }, {{"reactions", QJsonArray{}}}},
        {"reactions on", 9, [](ReactionsScreen *s) { s->allowSwitch()->click(); }, {{"reset_reactions", true}}},
        {"one taken out", 8, [](ReactionsScreen *s) { static_cast<ui::Control *>(s->grid()->crossFor(1))->click(); },
         {{"reactions", QJsonArray{"👍", "😂"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Chat 8 comes up three times and the service keeps the earlier requests, so the count is
        // taken per case. Exactly one more also rules out a save sent twice.
        const qsizetype before = service.requestsTo(QString("/v1/chats/%1").arg(c.chat)).size();
        ReactionsScreen *screen = openReactions(c.chat);
        c.change(screen);
        EXPECT_TRUE(screen->saveButton()->isEnabled());
        screen->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return gone(screen); }, 3s)) << "a save closes the page without asking";
        EXPECT_EQ(question(), nullptr);
        ASSERT_EQ(service.requestsTo(QString("/v1/chats/%1").arg(c.chat)).size(), before + 1);
        EXPECT_EQ(lastBody(c.chat), c.body);
        settle(300ms);
    }
}

TEST(ChosenGridRules, ReorderAndCellSizes)
{
    const QStringList abcd{"A", "B", "C", "D"};
    // `to` is the index the item has afterwards, not a gap between items: from 0 to 2, A ends up
    // third while B and C move up one. A target outside the list becomes its first or last index.
    const struct {
        int from, to;
        QStringList result;
    } moves[] = {
        {0, 2, {"B", "C", "A", "D"}}, // the first dropped on the third
        {3, 1, {"A", "D", "B", "C"}}, // the fourth dropped on the second
        {0, 9, {"B", "C", "D", "A"}}, // clamped to the end
        {2, -1, {"C", "A", "B", "D"}}, // and to the start
        {1, 1, abcd},
    };
    for (const auto &m : moves)
        EXPECT_EQ(ChosenGrid::moved(abcd, m.from, m.to), m.result) << m.from << " to " << m.to;

    // Five cells and four gaps share the width, rounded down and kept within 44 to 72. The sizes
    // fit gaps of 32 in all: 300 leaves 268, a fifth of which is 53. At 252 the result is exactly
    // 44 and at 392 exactly 72, so these are the edges of the clamps.
    const struct {
        int width, cell;
    } sizes[] = {{200, 44}, {252, 44}, {300, 53}, {392, 72}, {400, 72}, {1000, 72}};
    for (const auto &s : sizes)
        EXPECT_EQ(ChosenGrid::cellFor(s.width), s.cell) << s.width;
}

TEST_F(Reactions, HoldingACellAndDroppingItOnAnotherMovesIt)
{
    open();
    HapticsScope haptics;
    ReactionsScreen *screen = openReactions(2);
    ChosenGrid *grid = screen->grid();
    const QStringList usual = Chat::defaultReactions();
    // Five cells and their gaps fill a line between the clamps.
    EXPECT_EQ(grid->cellRect(4).right() + 1, 5 * grid->cell() + 4 * ChosenGrid::kGap);
    // The sixth cell starts the second line, one gap under the first.
    EXPECT_EQ(grid->cellRect(5).top(), grid->cellRect(0).bottom() + 1 + ChosenGrid::kGap);

    // A short press is no drag.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->cellRect(0).center());
    QTest::qWait(100);
    // Released over another cell on purpose: had the press counted as a hold, the order would have
    // changed.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->cellRect(2).center());
    EXPECT_EQ(screen->chosen(), usual);
    EXPECT_EQ(haptics.fake->ticks, 0);

    QTest::mousePress(grid, Qt::LeftButton, {}, grid->cellRect(0).center());
    // The hold alone starts the drag, before the mouse has moved, and gives the single tick
    // checked below.
    ASSERT_TRUE(waitUntil([&] { return grid->dragged().has_value(); }, 1s));
    EXPECT_EQ(haptics.fake->ticks, 1);
    // While it holds the mouse, the grid gets the moves and the release even outside its own area.
    // The drop has to give the mouse back, which is checked after the release.
    EXPECT_EQ(QWidget::mouseGrabber(), grid);
    QTest::mouseMove(grid, grid->cellRect(2).center());
    EXPECT_EQ(grid->target(), 2);
    QDir().mkpath(QUILLMAR_PEOPLE_SHOTS);
    settle(150ms);
    EXPECT_TRUE(screen->grab().save(QDir(QUILLMAR_PEOPLE_SHOTS).filePath("reactions-dragging-light.png")));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->cellRect(2).center());
    EXPECT_FALSE(grid->dragged());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QStringList expected = usual;
    expected.move(0, 2);
    EXPECT_EQ(screen->chosen(), expected);
    // The screen and the grid each report a list, and after the drop the two must agree.
    EXPECT_EQ(grid->chosen(), expected);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
}

TEST_F(Reactions, AddingStopsAtNineAndRefusesADuplicate)
{
    open();
    ReactionsScreen *screen = openReactions(2);
    EXPECT_EQ(screen->grid()->addCell(), nullptr);
    // At nine add() ends with the notice and opens no picker, so run() returns without a pick.
    run(screen->add());
    EXPECT_EQ(noticeText(), "That is all 9. Take one out to add another.");
    EXPECT_EQ(reactionSheet(), nullptr) << "no picker at nine";

    // The steps from here rely on the usual nine holding 💩 and 🔥 but not 😂: the first makes room,
    // the second is the duplicate and the third fills the free place.
    screen->remove("💩");
    EXPECT_EQ(screen->chosenCard()->titleText()->text(), "Reactions here · 8 of 9");
    QWidget *add = screen->grid()->addCell();
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    pick("🔥");
    ASSERT_TRUE(waitUntil([&] { return noticeText() == "🔥 is already in the list"; }, 3s)) << noticeText().toStdString();
    EXPECT_EQ(screen->chosen().size(), 8);

    // A QCoro task runs as soon as it is called, up to its first wait. The picker can therefore be
    // answered below before run() waits for the rest.
    auto adding = screen->add();
    pick("😂");
    run(std::move(adding));
    EXPECT_EQ(screen->chosen().last(), "😂");
    EXPECT_EQ(screen->chosenCard()->titleText()->text(), "Reactions here · 9 of 9");
    EXPECT_EQ(screen->grid()->addCell(), nullptr);
}

TEST_F(Reactions, ARefusedSaveKeepsTheEditsAndSaysWhy)
{
    open();
    ReactionsScreen *screen = openReactions(8);
    screen->remove("🔥");
    // The first reply brings a message, which is shown as it is; the second has only a code, which
    // goes into the page's own sentence.
    const struct {
        FakeReply reply;
        QString notice;
    } refusals[] = {
        {FakeReply::error(403, "not_allowed", QStringLiteral("Only admins can change this.")), "Only admins can change this."},
        {FakeReply::error(500, "server_error"), "Couldn't save the reactions (server_error)"},
    };
    // The second refusal meets the same page without a new edit, so it also shows that a save can
    // be tried again after a failure.
    for (const auto &r : refusals) {
        refusal = r.reply;
        run(screen->save());
        EXPECT_FALSE(gone(screen));
        EXPECT_FALSE(screen->saving());
        EXPECT_EQ(screen->chosen(), (QStringList{"👍", "😂"}));
        EXPECT_EQ(noticeText(), r.notice);
        EXPECT_TRUE(screen->saveButton()->isVisible());
        EXPECT_TRUE(screen->grid()->isEnabled());
    }

    // Reactions on with none chosen sends nothing.
    refusal.reset();
    // Takes out the last two while the switch stays on. An empty list is the body that turns
    // reactions off, so sending it here would say something the user did not choose.
    screen->remove("👍");
    screen->remove("😂");
    // Counted here because the two refused saves above were requests as well.
    const qsizetype sent = service.requestsTo("/v1/chats/8").size();
    run(screen->save());
    EXPECT_EQ(noticeText(), "Choose at least one reaction, or turn reactions off");
    EXPECT_EQ(service.requestsTo("/v1/chats/8").size(), sent);
    EXPECT_EQ(screen->preview(), nullptr) << "the hint shows instead of an empty bar";
}

TEST_F(Reactions, LeavingWithChangesAsksFirst)
{
    open();
    ReactionsScreen *screen = openReactions(8);
    // The usual nine differ from this chat's own three, which gives leave() a change to ask about.
    screen->useUsual();
    // The bar's back button and Escape both ask; "Keep editing" stays.
    startDetached(screen->leave(), "test");
    // leave() is still waiting for this answer, which is why it was started detached: run() would
    // have waited for it before the answer could be given.
    answerQuestion("Keep editing");
    settle(400ms);
    EXPECT_FALSE(gone(screen));
    // The key goes to the grid, not to the page itself, so Escape has to work from a control
    // inside the page.
    QTest::keyClick(screen->grid(), Qt::Key_Escape);
    answerQuestion("Leave");
    ASSERT_TRUE(waitUntil([&] { return gone(screen); }, 3s));
    EXPECT_TRUE(service.requestsTo("/v1/chats/8").isEmpty());
}

// Pictures of the page with reactions on and off in both themes, for a person to look at.
TEST_F(Reactions, Shots)
{
    open();
    QDir().mkpath(QUILLMAR_PEOPLE_SHOTS);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // Changing the brightness starts an animation; a picture taken before its end would show
        // colours between the two themes.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        // Chat 8 gives the "on" pictures and chat 9 the "off" ones, for example
        // reactions-on-light.png.
        for (const qint64 chat : {8, 9}) {
            ReactionsScreen *screen = openReactions(chat);
            settle(300ms);
            const QString name = QString("reactions-%1-%2.png").arg(chat == 8 ? "on" : "off", look);
            EXPECT_TRUE(window->grab().save(QDir(QUILLMAR_PEOPLE_SHOTS).filePath(name)));
            // Switched twice, the page lays out as it opened.
            screen->allowSwitch()->click();
            settle(400ms);
            screen->allowSwitch()->click();
            settle(400ms);
            EXPECT_TRUE(window->grab().save(QDir(QUILLMAR_PEOPLE_SHOTS).filePath("switched-" + name)));
            // The second click has restored the opening state, so leave() finds no change and ends
            // without a question.
            run(screen->leave());
            ASSERT_TRUE(waitUntil([&] { return gone(screen); }, 3s));
            settle(300ms);
        }
    }
    // The brightness belongs to the whole process, so later tests get the light theme back.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

} // namespace
