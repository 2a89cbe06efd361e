// The notice host: tones from the words of a text, how long notices stay, the repeat rule,
// replacing, the action, the line slot and the announcement.
#include "widgets/TopNotice.h"

#include "support/HeldTextScale.h"

#include "ui/Button.h"
#include "ui/Navigator.h"

#include "support/RunTask.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::widgets;

TEST(TopNotice, ToneFromTheWordsOfTheText)
{
    // A problem word wins over a done word: "Link copied" is done, but adding "Only members can
    // open it." makes it a problem. "Resent" stays info although it ends in "sent", so a word's
    // ending is not enough. Both kinds of apostrophe are covered.
    const struct {
        const char *text;
        NoticeTone tone;
    } cases[] = {
        {"Link copied", NoticeTone::done},
        {"Link copied. Only members can open it.", NoticeTone::problem},
        {"Couldn't send. Try again.", NoticeTone::problem},
        {"Couldn\u2019t join", NoticeTone::problem},
        {"No connection.", NoticeTone::problem},
        {"People can only join with the invite link now", NoticeTone::problem},
        {"1 chat marked as read", NoticeTone::info},
        {"You can use up to 3 accounts.", NoticeTone::info},
        {"Username copied", NoticeTone::done},
        {"Message sent", NoticeTone::done},
        {"Resent", NoticeTone::info},
        {"Archived", NoticeTone::done},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noticeTone(QString::fromUtf8(c.text)), c.tone) << c.text;
}

TEST(TopNotice, HowLongANoticeStays)
{
    using std::chrono::milliseconds;
    const NoticeAction undo{"Undo", [] {}};
    // The wait is capped at 6000 ms, so 600000 becomes 6000. An action raises a shorter wait to
    // 5000, so 4000 becomes 5000 while 6000 stays.
    EXPECT_EQ(noticeWait({.text = "a", .duration = milliseconds(600000)}), milliseconds(6000));
    EXPECT_EQ(noticeWait({.text = "a", .duration = milliseconds(4000)}), milliseconds(4000));
    EXPECT_EQ(noticeWait({.text = "a", .action = undo, .duration = milliseconds(4000)}), milliseconds(5000));
    EXPECT_EQ(noticeWait({.text = "a", .action = undo, .duration = milliseconds(6000)}), milliseconds(6000));
}

namespace {
// A window with a notice host and a record of what it announced. Members are set up in order, so
// window must stay above host, which takes its address.
struct Fixture {
    QWidget window;
    TopNoticeMessenger *host = new TopNoticeMessenger(new QWidget, &window);
    QStringList announced;
    Fixture()
    {
        window.resize(480, 400);
        host->setGeometry(window.rect());
        // The lambda holds this, so a Fixture must stay where it was made. It is connected before
        // any notice is shown, so none goes unrecorded.
        QObject::connect(host, &TopNoticeMessenger::announced, [this](const QString &t) { announced << t; });
        window.show();
    }
    // A line in the chat header's subtitle style, in the host.
    NoticeLine *line(const QString &text, int width)
    {
        theme::TextStyle style;
        style.families = theme::fonts::textFamilies();
        style.size = 13;
        style.lineHeight = 1.25;
        auto *made = new NoticeLine(text, style, host->content());
        made->setGeometry(10, 10, width, 17);
        made->show();
        return made;
    }
};
} // namespace

TEST(TopNotice, RepeatKeepsOneNoticeAndAHideInBetweenMakesAFreshOne)
{
    Fixture f;
    f.host->showNotice({.text = "Link copied", .duration = std::chrono::milliseconds(1000)});
    const int first = f.host->currentId();
    ASSERT_NE(f.host->currentStrip(), nullptr);
    EXPECT_EQ(f.host->currentStrip()->accessibleName(), "Link copied") << "the live widget carries the text";
    EXPECT_EQ(f.host->currentStrip()->geometry().top(), 0) << "at the very top of the host";
    f.host->showNotice({.text = "Link copied", .duration = std::chrono::milliseconds(3000)});
    EXPECT_EQ(f.host->currentId(), first) << "the repeat is dropped";
    // The first request had at most 1000 ms left, so more than 2000 can only come from the second
    // one's 3000.
    EXPECT_GT(f.host->remainingMs(), 2000) << "its timer restarts with the second request's duration";
    EXPECT_EQ(f.announced, QStringList{"Link copied"}) << "the repeat is not announced";

    f.host->hideCurrentNotice();
    // The id is 0 as soon as the notice is hidden, without waiting for its strip to leave.
    EXPECT_EQ(f.host->currentId(), 0);
    f.host->showNotice({.text = "Link copied"});
    EXPECT_GT(f.host->currentId(), first);
    EXPECT_EQ(f.announced.size(), 2);

    // Another text replaces the notice at once; the old strip animates away.
    NoticeStrip *old = f.host->currentStrip();
    f.host->showNotice({.text = "Saved"});
    EXPECT_EQ(f.host->currentText(), "Saved");
    EXPECT_NE(f.host->currentStrip(), old);
    // Set while the old strip still exists; it turns null when the strip is deleted after its
    // animation.
    QPointer<NoticeStrip> leaving = old;
    EXPECT_TRUE(test::waitUntil([&] { return leaving.isNull(); }, std::chrono::seconds(2)));

    // A notice closes by itself when its time is up.
    f.host->showNotice({.text = "Pinned", .duration = std::chrono::milliseconds(60)});
    EXPECT_TRUE(test::waitUntil([&] { return f.host->currentId() == 0; }, std::chrono::seconds(2)));
}

TEST(TopNotice, TheActionClosesTheNoticeFirstThenRuns)
{
    Fixture f;
    // -1 means the action never ran, which keeps that case apart from the 0 expected below.
    int currentWhenRun = -1;
    f.host->showNotice({.text = "Message deleted",
                        .action = NoticeAction{"Undo", [&] { currentWhenRun = f.host->currentId(); }}});
    ASSERT_NE(f.host->currentStrip(), nullptr);
    auto *button = qobject_cast<ui::Button *>(f.host->currentStrip()->actionButton());
    ASSERT_NE(button, nullptr);
    button->click();
    // The id was read inside the action, so 0 shows that the notice had already closed. Closing it
    // afterwards could take down a notice the action itself had shown.
    EXPECT_EQ(currentWhenRun, 0);
}

TEST(TopNotice, AWideEnoughLineTakesTheNoticeAndGivesItBackToTheStrip)
{
    Fixture f;
    NoticeLine *line = f.line("last seen recently", 300);
    EXPECT_EQ(line->host(), f.host);

    f.host->showNotice({.text = "Link copied"});
    // A notice is shown by the line or by a strip, not by both.
    EXPECT_EQ(f.host->currentLine(), line);
    EXPECT_EQ(f.host->currentStrip(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return line->swap() == 1.0; }, std::chrono::seconds(2)));

    // With an action, or too wide for the line, a notice goes to the strip.
    f.host->showNotice({.text = "Chat archived", .action = NoticeAction{"Undo", [] {}}});
    EXPECT_EQ(f.host->currentLine(), nullptr);
    EXPECT_NE(f.host->currentStrip(), nullptr);
    // Six times 14 characters make 84, too wide for a line of 300 at size 13.
    f.host->showNotice({.text = QString("A long notice ").repeated(6)});
    EXPECT_EQ(f.host->currentLine(), nullptr);

    // The line leaves while it shows the notice: the notice moves to the strip.
    f.host->showNotice({.text = "Username copied"});
    // Must hold before the delete, or the line would leave without a notice to hand over.
    ASSERT_EQ(f.host->currentLine(), line);
    delete line;
    // The move is waited for, as the strip need not exist as soon as the line is deleted.
    EXPECT_TRUE(test::waitUntil([&] { return f.host->currentStrip() != nullptr; }, std::chrono::seconds(1)));
    EXPECT_EQ(f.host->currentText(), "Username copied");
}

TEST(TopNotice, ALineMeasuresTheNoticeAtTheAppsTextScale)
{
    Fixture f;
    test::HeldTextScale scale(1);
    NoticeLine *line = f.line("online", 120);
    f.host->showNotice({.text = "Link copied"});
    EXPECT_EQ(f.host->currentLine(), line) << "fits 120 at scale 1";
    scale.set(2);
    // The text must differ from the showing one, since a repeat is dropped and would not be placed
    // again. Both have 11 characters, so the doubled scale makes the difference.
    f.host->showNotice({.text = "Name copied"});
    EXPECT_EQ(f.host->currentLine(), nullptr) << "twice as wide: the strip";
}

TEST(TopNotice, AnUpwardFlingClosesTheStripAndASlowDragDoesNot)
{
    Fixture f;
    f.host->showNotice({.text = "Saved"});
    NoticeStrip *strip = f.host->currentStrip();
    ASSERT_NE(strip, nullptr);
    // The drags start only once the strip is fully out, so its own movement does not mix with
    // them.
    ASSERT_TRUE(test::waitUntil([&] { return strip->reveal() == 1.0; }, std::chrono::seconds(2)));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(100, 30));
    // Five steps of 1 pixel, 60 ms apart: 5 pixels in about 300 ms, or some 17 pixels a second.
    for (int i = 1; i <= 5; ++i) {
        QTest::qWait(60);
        QTest::mouseMove(strip, QPoint(100, 30 - i));
    }
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(100, 25));
    EXPECT_NE(f.host->currentId(), 0) << "a slow drag keeps it";
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(100, 40));
    // Four steps of 8 pixels, 10 ms apart: 32 pixels in about 40 ms, or some 800 a second. The
    // release at 40 - 32 = 8 is where the last move ended.
    for (int i = 1; i <= 4; ++i) {
        QTest::qWait(10);
        QTest::mouseMove(strip, QPoint(100, 40 - 8 * i));
    }
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(100, 8));
    EXPECT_EQ(f.host->currentId(), 0);
}

TEST(TopNotice, TheStripTakesItsOwnRoomAndGivesItBackAsItGoes)
{
    Fixture f;
    QWidget *content = f.host->content();
    ASSERT_EQ(content->geometry(), f.host->rect());
    f.host->showNotice({.text = "Copied"});
    NoticeStrip *strip = f.host->currentStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return strip->reveal() == 1.0; }, std::chrono::seconds(2)));
    // The height depends on the width, as a text may wrap, so it is asked for at the host's width.
    const int full = strip->preferredHeight(f.host->width());
    EXPECT_EQ(strip->geometry(), QRect(0, 0, f.host->width(), full));
    EXPECT_EQ(content->geometry(), QRect(0, full, f.host->width(), f.host->height() - full)) << "pushed down, not covered";

    // A replacement stacks over the leaving strip; the room is the taller one's.
    f.host->showNotice({.text = QString("A notice that runs over two lines of the strip ").repeated(2)});
    NoticeStrip *taller = f.host->currentStrip();
    ASSERT_TRUE(test::waitUntil([&] { return taller->reveal() == 1.0; }, std::chrono::seconds(2)));
    EXPECT_EQ(content->geometry().top(), taller->preferredHeight(f.host->width()));
    // Makes sure the second text really wrapped; with equal heights the check above could not tell
    // the two strips apart.
    EXPECT_GT(content->geometry().top(), full);

    f.host->hideCurrentNotice();
    QPointer<NoticeStrip> leaving = taller;
    ASSERT_TRUE(test::waitUntil([&] { return leaving.isNull(); }, std::chrono::seconds(2)));
    EXPECT_EQ(content->geometry(), f.host->rect()) << "the content is back at the top";
}

// A notice asked for from a page closes when any page that holds the asker is popped: its own, or
// the page of an outer navigator its navigator sits in. A notice of the window stays.
TEST(TopNotice, ANoticeFromAPageGoesWithThatPage)
{
    Fixture f;
    auto *outer = new ui::Navigator(f.host->content());
    outer->setGeometry(f.host->content()->rect());
    outer->show();
    outer->push(new QWidget);
    // The condition is never true, so this waits the full 400 ms, giving page transitions time to
    // end.
    const auto pause = [] { test::waitUntil([] { return false; }, std::chrono::milliseconds(400)); };
    // A page on the outer navigator holding an inner one, whose second page holds the asker.
    ui::Navigator *inner = nullptr;
    // Puts a page with a new inner navigator on the outer one, then a second page on the inner
    // one, and returns a widget inside that page. It sets inner afresh on each call.
    const auto build = [&] {
        auto *page = new QWidget;
        inner = new ui::Navigator(page);
        inner->setGeometry(0, 0, 480, 400);
        outer->push(page);
        inner->push(new QWidget);
        auto *form = new QWidget;
        auto *asker = new QWidget(form);
        inner->push(form);
        pause();
        return asker;
    };
    // The table is made while inner is still null; the lambdas hold a reference to it, so they use
    // the navigator that build() has made by then.
    const struct {
        const char *what;
        std::function<void()> pop;
    } rows[] = {
        {"its own page", [&] { inner->pop(); }},
        {"the outer page holding its navigator", [&] { outer->popUntil([](ui::Route *r) { return r->isFirst(); }); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QWidget *asker = build();
        say(asker, "Give the group a name");
        ASSERT_EQ(f.host->currentText(), "Give the group a name");
        row.pop();
        // Checked right after the pop with no pause, so the notice must go with the pop itself,
        // not at the end of a transition.
        EXPECT_EQ(f.host->currentId(), 0) << "gone with the page";
        // Popping the inner page leaves the outer page in place, so this brings the outer
        // navigator back to its first page before the next case. After the second case nothing is
        // left to pop.
        outer->popUntil([](ui::Route *r) { return r->isFirst(); });
        pause();
    }

    // The window's own notice outlives a pop.
    outer->push(new QWidget);
    pause();
    // Asked of the host directly, with no asking widget, so the notice belongs to no page.
    f.host->showNotice({.text = "Chat created"});
    outer->pop();
    EXPECT_EQ(f.host->currentText(), "Chat created");
}
