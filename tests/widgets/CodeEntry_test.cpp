// The e-mail code page driven through its pad: typing, deleting and the main button as a table of
// key presses, pastes, a refused code, a failure that is not the service's, the resend countdown
// on a short clock, and the head's icon only on tall screens.
#include "ui/CodeEntry.h"

#include "api/ApiException.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/ErrorReport.h"
#include "ui/CleanKit.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;
using namespace std::chrono_literals;

namespace {

// Waits on a timer that the test can end early.
QCoro::Task<> pauseFor(std::chrono::milliseconds wait)
{
    // A local of the coroutine lives in its frame, so the timer exists for as long as the wait
    // does and goes away with it.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
}

// Runs the code page on a real navigator and records what it does. Codes land in sent and resend
// requests in resends, while result stays empty as long as the page is up, then holds true for an
// accepted code or false for a page popped with false.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(420, 800);
        navigator = new ui::Navigator(&window);
        // No layout manages the navigator, so its size has to be set by hand here and again
        // whenever a test resizes the window.
        navigator->resize(window.size());
        // A route under the code page gives pop() something to return to.
        navigator->push(new QWidget, {.name = "below"});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        CodePage::tick = 1000ms;
    }
    // tick belongs to the class and not to a page, so an hour or 2 ms set by one test would
    // otherwise reach pages opened elsewhere.
    void TearDown() override { CodePage::tick = 1000ms; }

    // Opens the page through showCodePage; `answer` is what onCode does with each code.
    CodePage *open(std::function<QCoro::Task<>(QString)> answer = {})
    {
        CodePageOptions options;
        options.text = "We sent a 6-digit code to ada@example.com.";
        // The code is recorded before the answer is awaited, so sent can be read right after the
        // press. With no answer given, the coroutine simply finishes, which the page takes as
        // acceptance.
        options.onCode = [this, answer](QString code) -> QCoro::Task<> {
            sent << code;
            if (answer)
                co_await answer(code);
        };
        options.onResend = [this]() -> QCoro::Task<> {
            ++resends;
            co_return;
        };
        // A test may open several pages. Without the reset, waiting for has_value() would be
        // satisfied at once by the previous page's answer.
        result.reset();
        // The lambda captures nothing and gets everything as parameters. Parameters are copied
        // into the coroutine's frame, while captures would stay in the temporary lambda, which is
        // gone once this statement ends.
        startDetached([](ui::Navigator *nav, CodePageOptions options, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await showCodePage(*nav, std::move(options));
        }(navigator, std::move(options), &result), "test");
        // Works only if showCodePage has pushed its page before it first suspends, because the top
        // route is read as soon as startDetached returns.
        auto *page = qobject_cast<CodePage *>(navigator->topRoute()->page());
        EXPECT_NE(page, nullptr);
        // Keys are pressed by position, so the page has to stand still before a test starts
        // clicking.
        EXPECT_TRUE(test::waitUntil([&] { return !navigator->isTransitioning(); }, 3s));
        return page;
    }

    // Presses one pad key per character: a digit is looked up under its own name, B is Delete, P
    // is Paste and G is the main button, which has its own accessor. A key that isn't found ends
    // only this helper, since ASSERT_NE returns from the function it stands in; the test itself
    // goes on.
    void press(CodePage *page, const QString &keys)
    {
        for (const QChar key : keys) {
            QString name = key == 'B' ? "Delete" : key == 'P' ? "Paste" : QString(key);
            if (key == 'G') {
                QTest::mouseClick(page->pad()->mainButton(), Qt::LeftButton);
                continue;
            }
            QWidget *pressed = page->pad()->key(name);
            ASSERT_NE(pressed, nullptr) << name.toStdString();
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
    }

    QWidget window;
    ui::Navigator *navigator = nullptr;
    QStringList sent;
    int resends = 0;
    std::optional<bool> result;
};

} // namespace

TEST_F(CodePageTest, KeyPresses)
{
    // One scope spans all rows, so the clicks add up. 123456 gives 6, and 1234567 also 6 as the
    // seventh digit is silent. 12345G gives 5 as the button adds none, 12B34567 gives 7 digits and
    // 1 delete, and BB1 gives 1: 26 in all.
    test::HapticsScope haptics;
    struct Row {
        const char *what;
        QString keys;     // digits, B = Delete, G = the main button
        QStringList sent; // codes handed to onCode
        QString code;     // what the boxes hold after
        QString error;
    };
    const QList<Row> rows{
        {"the sixth digit submits", "123456", {"123456"}, "123456", ""},
        {"a seventh digit is ignored", "1234567", {"123456"}, "123456", ""},
        {"five and the button", "12345G", {}, "12345", CodePage::kAllSix},
        {"delete takes the last digit", "12B34567", {"134567"}, "134567", ""},
        {"delete on nothing does nothing", "BB1", {}, "1", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        sent.clear();
        // onCode waits, so the page stays busy with the code typed.
        CodePage *page = open([](QString) -> QCoro::Task<> { co_await pauseFor(60s); });
        press(page, row.keys);
        EXPECT_EQ(sent, row.sent);
        EXPECT_EQ(page->code(), row.code);
        EXPECT_EQ(page->error().value_or(""), row.error);
        // onCode is still waiting, so the page is busy exactly in the rows that sent a code.
        EXPECT_EQ(page->busy(), !row.sent.isEmpty());
        // Assistive technology reads the boxes' label and the digits one by one.
        QAccessibleInterface *boxes = QAccessible::queryAccessibleInterface(page->boxes());
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(boxes->text(QAccessible::Name), "Code from the email");
        // Splitting at the empty string gives single digits plus an empty part at each end, which
        // SkipEmptyParts drops: "12345" is expected as "1 2 3 4 5".
        EXPECT_EQ(boxes->text(QAccessible::Value), QStringList(row.code.split("", Qt::SkipEmptyParts)).join(' '));
        // Closes the page although onCode has not finished, so the next row starts on a fresh one.
        navigator->pop(QVariant(false));
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 3s));
        EXPECT_FALSE(*result);
    }
    // Digits and deletes click; a press that changes nothing does not.
    EXPECT_EQ(haptics.fake->clicks, 6 + 6 + 5 + (7 + 1) + 1);
}

TEST_F(CodePageTest, AnAcceptedCodeClosesThePageWithTrue)
{
    // Without an answer onCode succeeds at once, so the sixth digit alone should close the page.
    CodePage *page = open();
    press(page, "424242");
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 3s));
    EXPECT_TRUE(*result);
    EXPECT_EQ(sent, QStringList{"424242"});
}

TEST_F(CodePageTest, PasteTakesTheOnlyRunOfExactlySixDigits)
{
    struct Row {
        const char *what;
        QString clipboard;
        QStringList sent;
        QString error;
    };
    // A run counts only at its full length. In the first row 9876543 has seven digits and is
    // passed over rather than cut to six; in the second, the 10 is too short and 314159 is taken.
    const QList<Row> rows{
        {"six digits among words", "code 9876543, not 123456", {"123456"}, ""},
        {"a sentence", "Your code is 314159. It works for 10 minutes.", {"314159"}, ""},
        {"a run of five", "12345", {}, CodePage::kPasteHint},
        {"a run of seven", "1234567", {}, CodePage::kPasteHint},
        {"no digits", "hello", {}, CodePage::kPasteHint},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        sent.clear();
        CodePage *page = open([](QString) -> QCoro::Task<> { co_await pauseFor(60s); });
        QGuiApplication::clipboard()->setText(row.clipboard);
        press(page, "P");
        // Pasting submits by itself, just as typing the sixth digit does.
        EXPECT_EQ(sent, row.sent);
        EXPECT_EQ(page->error().value_or(""), row.error);
        navigator->pop(QVariant(false));
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 3s));
    }
}

TEST_F(CodePageTest, AWrongCodeEmptiesAndFramesTheBoxes)
{
    CodePage *page = open([](QString) -> QCoro::Task<> {
        // The short pause makes the exception arrive later from the event loop and not inside the
        // key press, as a reply from a server would.
        co_await pauseFor(10ms);
        throw ApiException(400, "wrong_code", QStringLiteral("That code isn't right."));
    });
    press(page, "111111");
    ASSERT_TRUE(test::waitUntil([&] { return !page->busy(); }, 3s));
    // A refused code is cleared so that a new one can be typed straight away.
    EXPECT_EQ(page->code(), "");
    EXPECT_EQ(page->noteText(), "That code isn't right.");
    const QColor error = ui::schemeOf(page).error;
    for (int i = 0; i < CodePage::kLength; ++i)
        EXPECT_EQ(page->boxes()->frameOf(i), std::make_pair(error, 1.5)) << i;
    EXPECT_FALSE(result.has_value()); // the page stays
    // The next digit clears the error and the frame moves on to the next box.
    press(page, "2");
    EXPECT_FALSE(page->error().has_value());
    // One digit is in, so the box to fill next has index 1 and carries the wider primary frame.
    // Box 0 is filled and has no frame, which shows as an invalid colour.
    EXPECT_EQ(page->boxes()->frameOf(1), std::make_pair(ui::schemeOf(page).primary, 2.0));
    EXPECT_FALSE(page->boxes()->frameOf(0).first.isValid());

    // Status 0 and a refusal without a detail text.
    EXPECT_EQ(ApiException::network().userText(), "Can't reach the server. Check your internet.");
    // Without a detail text the message falls back to a general sentence with the code in
    // brackets.
    EXPECT_EQ(ApiException(400, "expired").userText(), "Something went wrong (expired).");
}

TEST_F(CodePageTest, AFailureThatIsNotTheServicesFreesThePageAndIsReported)
{
    // The count covers the whole process, so the test compares with the value at its start instead
    // of with 0.
    const int reportsBefore = errorReportCount();
    CodePage *page = open([](QString) -> QCoro::Task<> {
        co_await pauseFor(10ms);
        throw std::runtime_error("disk full");
    });
    press(page, "123456");
    ASSERT_TRUE(test::waitUntil([&] { return !page->busy(); }, 3s));
    EXPECT_EQ(page->noteText(), CodePage::kOtherFailure);
    // The digits stay, unlike after a wrong code: the code itself was not refused, so it can be
    // sent again without retyping.
    EXPECT_EQ(page->code(), "123456");
    EXPECT_FALSE(page->pad()->mainButton()->busy());
    // The report may come after the page is free again, so it is waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return errorReportCount() == reportsBefore + 1; }, 2s));
    // The pad works again: the main button submits once more.
    press(page, "G");
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(CodePageTest, ResendShowsAfterTheCountdownAndStartsItAgain)
{
    // Must be set before the page opens. With an hour per step the countdown stays at 45 for the
    // whole test.
    CodePage::tick = 1h;
    CodePage *first = open();
    EXPECT_EQ(first->resendButton(), nullptr);
    EXPECT_EQ(first->countdownText(), "Didn't get it? Look in spam, or send it again in 0:45.");
    navigator->pop(QVariant(false));
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 3s));

    // 45 steps of 2 ms take about 90 ms, far within the 5 seconds allowed below.
    CodePage::tick = 2ms;
    CodePage *page = open();
    ASSERT_TRUE(test::waitUntil([&] { return page->resendButton() != nullptr; }, 5s));
    EXPECT_EQ(page->countdownText(), "");
    // Two digits are typed first, so that the empty code after the resend shows it was cleared.
    press(page, "12");
    CodePage::tick = 1h; // the restarted countdown stands still at its start
    QTest::mouseClick(page->resendButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !page->sending(); }, 3s));
    EXPECT_EQ(resends, 1);
    EXPECT_EQ(page->code(), "");
    EXPECT_EQ(page->left(), 45);
    EXPECT_EQ(page->countdownText(), "Didn't get it? Look in spam, or send it again in 0:45.");
    EXPECT_EQ(page->resendButton(), nullptr);
}

TEST_F(CodePageTest, TheHeadShowsItsIconOnlyOnTallScreens)
{
    // The two heights lie on either side of the limit: 800 shows the icon and 719 does not. The
    // window and the navigator are resized before the page opens.
    for (const auto &[height, icon] : {std::pair{800, true}, std::pair{719, false}}) {
        SCOPED_TRACE(height);
        window.resize(420, height);
        navigator->resize(window.size());
        CodePage *page = open();
        QApplication::processEvents();
        EXPECT_EQ(page->head()->showsIcon(), icon);
        navigator->pop(QVariant(false));
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 3s));
    }
}
