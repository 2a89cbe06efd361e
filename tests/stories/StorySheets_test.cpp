// The link and poll sheets of the story editor: what each accepts and refuses, the error texts,
// the answers that come and go, the place an edited item keeps, and dismissal returning nothing.
#include "screens/media/StoryWidgetView.h"

#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"

#include "support/RunTask.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Two fields, because a missing result alone has two meanings: the sheet is still open, or it was
// dismissed. Only done tells them apart.
struct Asked {
    bool done = false;
    std::optional<StoryWidget> result;
};

// Runs detached from the test, so the item and the shared record are taken by value and live as
// long as the coroutine does. The navigator is only referred to and has to outlive it.
QCoro::Task<> ask(bool poll, ui::Navigator &navigator, std::optional<StoryWidget> item, std::shared_ptr<Asked> out)
{
    std::optional<StoryWidget> result;
    if (poll)
        result = co_await askStoryPoll(navigator, std::move(item));
    else
        result = co_await askStoryLink(navigator, std::move(item));
    // The result is stored before done is set, so a test that sees done can read the result
    // straight away.
    out->result = std::move(result);
    out->done = true;
}

class Sheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(420, 760);
        // The window is the navigator's parent and deletes it, so the fixture holds a plain
        // pointer.
        navigator = new ui::Navigator(&window);
        navigator->resize(window.size());
        // This bottom page gives the navigator a depth of 1, the number the tests wait for to know
        // that a sheet has gone.
        navigator->push(new QWidget);
        window.show();
        // isVisible() is true only when the parents are shown as well, so the tests on hidden and
        // visible buttons need a window that is really up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Opens a sheet and waits until it stands still.
    std::shared_ptr<Asked> open(bool poll, std::optional<StoryWidget> item = {})
    {
        auto asked = std::make_shared<Asked>();
        startDetached(ask(poll, *navigator, std::move(item), asked), QStringLiteral("test.sheet"));
        const QString name = poll ? QStringLiteral("story-poll-sheet") : QStringLiteral("story-link-sheet");
        // Waits for the sheet to exist and for its transition to end; a click on a sheet still
        // sliding could miss its target.
        EXPECT_TRUE(waitUntil([&] { return sheet(name) && !navigator->isTransitioning(); }, 3s));
        return asked;
    }
    QWidget *sheet(const QString &name) { return window.findChild<QWidget *>(name); }
    template<typename T = QWidget>
    T *part(const char *name) { return window.findChild<T *>(QLatin1String(name)); }
    void press(const char *name)
    {
        auto *button = part<ui::Button>(name);
        // A failed assertion here leaves only this helper; the test itself carries on with its
        // next line.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void type(const char *field, const QString &text)
    {
        auto *f = part<ui::TextField>(field);
        ASSERT_NE(f, nullptr) << field;
        // The old text is cleared first, so an empty string simply empties the field. The rest
        // arrives as key presses, as it would from a user.
        f->lineEdit()->clear();
        QTest::keyClicks(f->lineEdit(), text);
    }
    bool closedWith(const std::shared_ptr<Asked> &asked) { return waitUntil([&] { return asked->done; }, 3s); }
    void dismiss(const std::shared_ptr<Asked> &asked)
    {
        // Popped without a value, which is how the sheet learns that nothing was chosen.
        navigator->topRoute()->pop();
        ASSERT_TRUE(closedWith(asked));
        EXPECT_FALSE(asked->result) << "a dismissed sheet gives nothing";
        // Widgets are found by name in the whole window, so the old sheet has to be gone before
        // the next one opens, or a lookup could find the fields of the old one.
        waitUntil([&] { return !navigator->isTransitioning() && navigator->depth() == 1; }, 3s);
    }
    // Counts only the buttons that can be seen, since one may exist and be hidden while an answer
    // can't be removed.
    int visibleRemoves()
    {
        int n = 0;
        for (ui::IconButton *b : window.findChildren<ui::IconButton *>())
            if (b->accessibleName() == QLatin1String("Remove this answer") && b->isVisible())
                ++n;
        return n;
    }

    QWidget window;
    ui::Navigator *navigator = nullptr;
};

TEST_F(Sheets, LinkAddressesAcceptedAndRefused)
{
    const QString refusal = QStringLiteral("Enter a web address, like https://example.com/page");
    struct Case {
        QString typed;
        std::optional<QString> saved; // none: refused
    };
    const Case cases[] = {
        {"example.com/menu", "https://example.com/menu"},
        {"  www.example.com  ", "https://www.example.com"},
        {"HTTPS://Example.com/Menu", "HTTPS://Example.com/Menu"},
        {"http://cafe.example.org", "http://cafe.example.org"},
        {"localhost/page", std::nullopt},
        {"example .com", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // 495 typed, 503 once the scheme is put in front.
        {"example.com/" + QString(483, QLatin1Char('a')), std::nullopt},
        {"https://example.com/" + QString(480, QLatin1Char('a')), "https://example.com/" + QString(480, QLatin1Char('a'))},
    };
    for (const Case &c : cases) {
        const auto asked = open(false);
        type("story-link-url", c.typed);
        press("story-link-save");
        if (c.saved) {
            ASSERT_TRUE(closedWith(asked)) << c.typed.toStdString();
            ASSERT_TRUE(asked->result);
            EXPECT_EQ(asked->result->url, *c.saved);
            EXPECT_EQ(asked->result->type, "link");
            waitUntil([&] { return !navigator->isTransitioning() && navigator->depth() == 1; }, 3s);
        } else {
            // A refusal closes nothing, so there is no event to wait for; the pause gives a
            // wrongly accepted address time to close the sheet.
            QTest::qWait(50);
            EXPECT_FALSE(asked->done) << "refused, the sheet stays: " << c.typed.toStdString();
            EXPECT_EQ(part<ui::TextField>("story-link-url")->errorText(), refusal) << c.typed.toStdString();
            dismiss(asked);
        }
    }
}

TEST_F(Sheets, ALinkTakesItsTextAndKeepsItsPlaceWhenEdited)
{
    // New: the text trimmed, the default place; typing clears an error; the text field submits.
    auto asked = open(false);
    EXPECT_EQ(part<ui::Button>("story-link-save")->label(), "Add link");
    // Saving the empty form is what brings up the error that the typing below has to clear.
    press("story-link-save");
    EXPECT_FALSE(part<ui::TextField>("story-link-url")->errorText().isEmpty());
    type("story-link-url", "example.com");
    EXPECT_TRUE(part<ui::TextField>("story-link-url")->errorText().isEmpty()) << "typing clears the error";
    type("story-link-label", "  See the menu  ");
    QTest::keyClick(part<ui::TextField>("story-link-label")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(closedWith(asked));
    ASSERT_TRUE(asked->result);
    EXPECT_EQ(asked->result->label, "See the menu");
    EXPECT_EQ(asked->result->x, 0.5);
    EXPECT_EQ(asked->result->y, 0.5);
    EXPECT_EQ(asked->result->w, 0.5);
    EXPECT_EQ(asked->result->angle, 0);
    waitUntil([&] { return !navigator->isTransitioning() && navigator->depth() == 1; }, 3s);

    // Edited: the fields start filled, the place stays, an emptied text is allowed.
    StoryWidget item;
    // All four numbers differ from the defaults checked above (0.5, 0.5, 0.5 and 0), so a sheet
    // that put the item back in its default place would be noticed.
    item.type = "link";
    item.url = "https://example.com/a";
    item.label = "Menu";
    item.x = 0.2;
    item.y = 0.8;
    item.w = 0.4;
    item.angle = 0.3;
    asked = open(false, item);
    EXPECT_EQ(part<ui::Button>("story-link-save")->label(), "Save");
    EXPECT_EQ(part<ui::TextField>("story-link-url")->text(), "https://example.com/a");
    EXPECT_EQ(part<ui::TextField>("story-link-label")->text(), "Menu");
    type("story-link-label", "");
    press("story-link-save");
    ASSERT_TRUE(closedWith(asked));
    ASSERT_TRUE(asked->result);
    EXPECT_EQ(asked->result->label, "");
    EXPECT_EQ(asked->result->x, 0.2);
    EXPECT_EQ(asked->result->y, 0.8);
    EXPECT_EQ(asked->result->w, 0.4);
    EXPECT_EQ(asked->result->angle, 0.3);
    waitUntil([&] { return !navigator->isTransitioning() && navigator->depth() == 1; }, 3s);

    // The fields are left alone here: dismissing a fresh sheet must also end the wait and give no
    // link.
    dismiss(open(false));
}

TEST_F(Sheets, PollAnswersComeAndGo)
{
    const auto asked = open(true);
    EXPECT_EQ(part<ui::Button>("story-poll-save")->label(), "Add poll");
    ASSERT_NE(part("story-poll-answer-0"), nullptr);
    ASSERT_NE(part("story-poll-answer-1"), nullptr);
    EXPECT_EQ(part("story-poll-answer-2"), nullptr);
    EXPECT_EQ(visibleRemoves(), 0) << "two answers cannot lose one";
    EXPECT_TRUE(part("story-poll-add")->isVisible());
    press("story-poll-add");
    // The third answer brings a button to each row, the first two included, since any one of them
    // can now go and still leave two.
    EXPECT_EQ(visibleRemoves(), 3);
    press("story-poll-add");
    EXPECT_EQ(visibleRemoves(), 4);
    EXPECT_FALSE(part("story-poll-add")->isVisible()) << "four answers are the most";
    // A text of its own marks this row, so it can be followed when the rows move up.
    type("story-poll-answer-2", "Third");
    // Removing the second answer: the rest close up and are numbered again.
    QWidget *second = part("story-poll-answer-1");
    ui::IconButton *remove = nullptr;
    for (ui::IconButton *b : window.findChildren<ui::IconButton *>())
        if (b->accessibleName() == QLatin1String("Remove this answer") && b->isVisible()
            && std::abs(b->mapTo(&window, b->rect().center()).y() - second->mapTo(&window, second->rect().center()).y()) < 20)
            remove = b;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    EXPECT_TRUE(part("story-poll-add")->isVisible());
    EXPECT_EQ(visibleRemoves(), 3);
    // Four rows became three, so index 3 is gone and "Third" has moved from index 2 to index 1.
    // Object names count from 0 and labels from 1, so index 1 reads "Answer 2".
    EXPECT_EQ(part("story-poll-answer-3"), nullptr);
    EXPECT_EQ(part<ui::TextField>("story-poll-answer-1")->text(), "Third");
    EXPECT_EQ(part<ui::TextField>("story-poll-answer-1")->label(), "Answer 2");
    EXPECT_EQ(part<ui::TextField>("story-poll-answer-2")->label(), "Answer 3");
    // Return in one field goes on to the next.
    part<ui::TextField>("story-poll-question")->lineEdit()->setFocus();
    QTest::keyClick(part<ui::TextField>("story-poll-question")->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(part<ui::TextField>("story-poll-answer-0")->lineEdit()->hasFocus());
    dismiss(asked);
}

TEST_F(Sheets, PollErrorsAndWhatItSaves)
{
    struct Case {
        const char *name;
        QString question;
        QStringList answers;
        const char *error; // null: saved
        QStringList saved;
    };
    // The question is checked before the answers: with both missing, only the question's error
    // appears. Blank answers are dropped before they are counted, so "Tea" and three spaces make
    // one, while A, blank, C, D leave three in their order.
    const Case cases[] = {
        {"a question of spaces", "   ", {"Tea", "Coffee"}, "Ask a question", {}},
        {"one answer and a blank one", "Tea or coffee?", {"Tea", "   "}, "Give at least two answers", {}},
        {"no question and no answers", "", {"", ""}, "Ask a question", {}},
        {"answers trimmed, an empty third dropped", "  Tea or coffee?  ", {" Tea ", "Coffee  ", ""}, nullptr, {"Tea", "Coffee"}},
        {"a blank between kept answers", "Which?", {"A", "", "C", "D"}, nullptr, {"A", "C", "D"}},
    };
    for (const Case &c : cases) {
        const auto asked = open(true);
        type("story-poll-question", c.question);
        // The sheet opens with two answer fields, so only the answers beyond those need a press: a
        // case with four answers presses twice.
        for (int i = 2; i < c.answers.size(); ++i)
            press("story-poll-add");
        for (int i = 0; i < c.answers.size(); ++i)
            type(QStringLiteral("story-poll-answer-%1").arg(i).toLatin1().constData(), c.answers[i]);
        press("story-poll-save");
        if (c.error) {
            QTest::qWait(50);
            EXPECT_FALSE(asked->done) << c.name;
            auto *error = part<ui::Text>("story-poll-error");
            ASSERT_NE(error, nullptr);
            EXPECT_TRUE(error->isVisible()) << c.name;
            EXPECT_EQ(error->text(), c.error) << c.name;
            // Unlike the link sheet, where typing clears the error at once, this one keeps its
            // message while the question changes.
            type("story-poll-question", c.question + "x");
            EXPECT_EQ(error->text(), c.error) << "the error stays until the button is pressed again";
            dismiss(asked);
            continue;
        }
        ASSERT_TRUE(closedWith(asked)) << c.name;
        ASSERT_TRUE(asked->result) << c.name;
        EXPECT_EQ(asked->result->type, "poll");
        EXPECT_EQ(asked->result->question, c.question.trimmed()) << c.name;
        EXPECT_EQ(asked->result->options, c.saved) << c.name;
        EXPECT_TRUE(asked->result->counts.isEmpty());
        // A new poll has a default place of its own, lower and wider than a link's 0.5, 0.5 and
        // 0.5.
        EXPECT_EQ(asked->result->x, 0.5);
        EXPECT_EQ(asked->result->y, 0.62);
        EXPECT_EQ(asked->result->w, 0.72);
        EXPECT_EQ(asked->result->angle, 0);
        waitUntil([&] { return !navigator->isTransitioning() && navigator->depth() == 1; }, 3s);
    }

    // Editing keeps the place, size and turn and returns no counts.
    StoryWidget item;
    // The item has votes and an own vote, so the checks below can show that both are dropped. Its
    // place, width and angle differ from a new poll's defaults, so a reset would show too.
    item.type = "poll";
    item.question = "Tea or coffee?";
    item.options = {"Tea", "Coffee", "Water"};
    item.counts = {3, 1};
    item.myVote = 1;
    item.x = 0.3;
    item.y = 0.4;
    item.w = 0.6;
    item.angle = -0.5;
    const auto asked = open(true, item);
    EXPECT_EQ(part<ui::Button>("story-poll-save")->label(), "Save");
    EXPECT_EQ(part<ui::TextField>("story-poll-question")->text(), "Tea or coffee?");
    EXPECT_EQ(part<ui::TextField>("story-poll-answer-2")->text(), "Water");
    // Three answers from the start, so each row can be removed without any press on the add
    // button.
    EXPECT_EQ(visibleRemoves(), 3);
    press("story-poll-save");
    ASSERT_TRUE(closedWith(asked));
    ASSERT_TRUE(asked->result);
    EXPECT_EQ(asked->result->options, (QStringList{"Tea", "Coffee", "Water"}));
    EXPECT_TRUE(asked->result->counts.isEmpty());
    EXPECT_FALSE(asked->result->myVote);
    EXPECT_EQ(asked->result->x, 0.3);
    EXPECT_EQ(asked->result->y, 0.4);
    EXPECT_EQ(asked->result->w, 0.6);
    EXPECT_EQ(asked->result->angle, -0.5);
}

} // namespace
