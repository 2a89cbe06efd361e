// The add-e-mail sheet with a scripted Google link: a cancelled pick, a refusal, presses while it
// runs, and the notice with the address that the account now carries.
#include "screens/settings/AddEmailSheet.h"

#include "api/ApiException.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include "CredentialsFixture.h"

#include <QCoro/QCoroTimer>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Drives the add-e-mail sheet through an AddEmailLink whose two callbacks come from the fixture:
// one waits 150 ms and then plays a scripted answer, the other reports `address`. open() puts the
// sheet over a blank page and runs showAddEmailSheet as a detached task; `done` gets its value
// when that task returns, which tells a closed sheet from one still showing. The callbacks hold
// `this` and read the members when they are called, so an answer can set `address` while the sheet
// is already open.
class AddEmailSheetTest : public test::CredentialsFixture {
protected:
    // Opens the sheet; each press of "Add Google account" plays the next of `answers`.
    AddEmailSheet *open(QList<std::function<bool()>> answers)
    {
        QWidget *page = startPage();
        m_answers = std::move(answers);
        AddEmailLink link;
        // The count goes up before the wait, so a second run would show in `presses` even while
        // the first is pending. Each run takes one answer, and takeFirst() needs a non-empty list,
        // so a test must script as many answers as presses that get through. An answer that throws
        // does so inside this coroutine, and the exception reaches whoever awaits it.
        link.addGoogleEmail = [this]() -> QCoro::Task<bool> {
            ++presses;
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(150);
            co_await wait; // the pick takes a moment
            co_return m_answers.takeFirst()();
        };
        link.email = [this] { return address; };
        // The lambda captures nothing: the page and the link are parameters, which live in the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement.
        done = test::launch([](QWidget *from, AddEmailLink held) -> QCoro::Task<bool> {
            co_await showAddEmailSheet(from, std::move(held));
            co_return true;
        }(page, std::move(link)));
        return waitTop<AddEmailSheet>();
    }
    bool closed() { return test::waitUntil([&] { return done->has_value(); }, 3s); }

    int presses = 0;
    std::optional<QString> address;
    std::shared_ptr<std::optional<bool>> done;

private:
    QList<std::function<bool()>> m_answers;
};

} // namespace

TEST_F(AddEmailSheetTest, ACancelledPickLeavesTheSheetAsItWas)
{
    AddEmailSheet *sheet = open({[] { return false; }});
    ASSERT_NE(sheet, nullptr);
    shoot("add-email-sheet");
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    // Read with no wait in between, so the sheet has to turn busy within the click itself.
    EXPECT_EQ(sheet->addButton()->label(), "Adding…");
    // While it runs, neither button reacts.
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->notNowButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->busy(); }, 3s));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(done->has_value());
    EXPECT_FALSE(sheet->error());
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    EXPECT_EQ(sheet->addButton()->label(), "Add Google account");
    QTest::mouseClick(sheet->notNowButton(), Qt::LeftButton);
    EXPECT_TRUE(closed());
}

TEST_F(AddEmailSheetTest, RefusalsAreSaidInTheSheet)
{
    const struct {
        std::function<bool()> answer;
        QString said;
    } rows[] = {
        {[]() -> bool { throw ApiException(409, "email_in_use"); }, "This email is already used by another Quillmar account."},
        {[]() -> bool { throw ApiException::network(); }, "Can't reach the server. Check your internet."},
        {[]() -> bool { throw ApiException(400, "odd"); }, "Couldn't add it (odd)."},
        {[]() -> bool { throw ApiException(400, "odd", QString("Try a shorter one.")); }, "Try a shorter one."},
        // An empty detail says nothing: the coded text instead of an empty line.
        {[]() -> bool { throw ApiException(400, "odd", QString()); }, "Couldn't add it (odd)."},
    };
    for (const auto &row : rows) {
        AddEmailSheet *sheet = open({row.answer});
        ASSERT_NE(sheet, nullptr);
        sheet->add();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->busy() && sheet->error(); }, 3s));
        EXPECT_EQ(*sheet->error(), row.said);
        EXPECT_FALSE(done->has_value());
    }
    shoot("add-email-sheet-refused");
}

TEST_F(AddEmailSheetTest, ALinkClosesTheSheetWithTheAddress)
{
    for (const auto &[email, said] : {std::pair{std::optional<QString>("ada@gmail.com"), "Added ada@gmail.com"},
                                      std::pair{std::optional<QString>(), "Added your Google account"}}) {
        // The address is set only when the answer runs, so the notice is right only if the sheet
        // asks for it after the pick. The second row sets it back to nullopt, which gives the
        // wording without an address.
        AddEmailSheet *sheet = open({[this, email] {
            address = email;
            return true;
        }});
        ASSERT_NE(sheet, nullptr);
        sheet->add();
        ASSERT_TRUE(closed());
        EXPECT_EQ(noticeShown(), said);
    }
}

TEST_F(AddEmailSheetTest, ANeededPasswordLeavesForTheFirstPage)
{
    AddEmailSheet *sheet = open({[]() -> bool { throw ApiException(403, "password_needed"); }});
    ASSERT_NE(sheet, nullptr);
    sheet->add();
    ASSERT_TRUE(closed());
    EXPECT_EQ(navigator->depth(), 1);
}
