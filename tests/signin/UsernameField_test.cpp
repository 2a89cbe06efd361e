// The username field over the fake service: one question after a pause in typing, answers for an
// older text or an older question dropped, the current name, the refusal wording, errors, and the
// names that cannot be asked about.
#include "screens/signin/UsernameField.h"

#include "api/ApiClient.h"
#include "ui/CleanField.h"
#include "ui/TextField.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// With no reason given, the key is left out of the body altogether, which is what the "noreason"
// row below relies on. The delay holds the reply back, so a test can let newer text or a newer
// question overtake it.
FakeReply answer(bool available, std::optional<QString> reason = std::nullopt, std::chrono::milliseconds delay = 0ms)
{
    QJsonObject body{{"available", available}};
    if (reason)
        body.insert("reason", *reason);
    FakeReply reply = FakeReply::json(body);
    reply.headDelay = delay;
    return reply;
}

// Every test gets its own service and client, and a field that asks for real over the local
// address. Nothing is stubbed inside the field, so the tests steer it only through the pause, the
// replies and their delays.
class UsernameFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown does not put this variable back. Each test sets it again for its own service
        // before it makes its client.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // A fixed token stands in for a login, so no session is needed for the field's questions.
        api = std::make_unique<ApiClient>(true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("tok");
        });
        // The pause is static, shared by all fields, so a value set here or in a test would last
        // into later tests if TearDown did not put 400 ms back.
        UsernameField::pause = 20ms;
    }
    void TearDown() override
    {
        // The field goes first, while the client it refers to and the list its callback writes to
        // still exist. Left to the members' own destruction, the list would go before the window,
        // since it is declared after it.
        window.reset();
        UsernameField::pause = 400ms;
    }

    UsernameField *open(UsernameFieldOptions options = {})
    {
        // This replaces any callback the caller put in the options.
        options.onChanged = [this](const QString &text, UsernameStatus status) { told << std::pair{text, status}; };
        // A second call in the same test destroys the former window and the field in it, so a
        // pointer from the earlier call must not be used afterwards. The list of what was told is
        // kept, not cleared.
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        auto *column = new QVBoxLayout(window.get());
        auto *field = new UsernameField(*api, std::move(options));
        column->addWidget(field);
        window->show();
        // This has to be an EXPECT: gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return field;
    }

    bool settles(UsernameField *field, UsernameStatus status)
    {
        // A status that already holds passes at once, so a caller waiting for the same status
        // twice must know that it changed in between.
        return test::waitUntil([&] { return field->status() == status; }, 3s);
    }

    test::FakeService service;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    QList<std::pair<QString, UsernameStatus>> told;
};

} // namespace

TEST_F(UsernameFieldTest, FiveQuickKeysSendOneQuestionAfterThePause)
{
    // The long pause leaves room for all five keys to fall inside one wait, even on a slow
    // machine.
    UsernameField::pause = 400ms;
    service.on("GET", "/v1/usernames/alice", answer(true));
    UsernameField *field = open({.help = "People can find you by this name"});
    field->input()->setFocus();
    QTest::keyClicks(field->input(), "alice");
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    EXPECT_EQ(field->status(), UsernameStatus::checking);
    ASSERT_TRUE(service.waitForRequests(1, 3s));
    // The stopwatch starts after the last key, when the field's own wait is already running, so 20
    // ms of the 400 are allowed for the difference.
    EXPECT_GE(sinceLastKey.elapsed(), 380);
    ASSERT_TRUE(settles(field, UsernameStatus::available));
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(field->supportingText(), "@alice is available");
    // The owner hears "checking" on every key and the answer once.
    ASSERT_EQ(told.size(), 6);
    EXPECT_EQ(told.first(), std::pair(QString("a"), UsernameStatus::checking));
    EXPECT_EQ(told.last(), std::pair(QString("alice"), UsernameStatus::available));
}

TEST_F(UsernameFieldTest, SpacesAreIgnoredAndClearingBringsBackTheHelp)
{
    service.on("GET", "/v1/usernames/bob12", answer(true));
    UsernameField *field = open({.help = "People can find you by this name"});
    field->setText("  bob12 ");
    ASSERT_TRUE(settles(field, UsernameStatus::available));
    EXPECT_EQ(told.last().first, "bob12");
    // Three spaces trim to nothing, so the owner is told an empty text and not the spaces.
    field->setText("   ");
    EXPECT_EQ(field->status(), UsernameStatus::empty);
    EXPECT_EQ(told.last(), std::pair(QString(""), UsernameStatus::empty));
    EXPECT_EQ(field->supportingText(), "People can find you by this name");
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(UsernameFieldTest, AnAnswerForAnOlderTextOrQuestionIsDropped)
{
    // By text: "alice" is answered after the field became "alicia", before "alicia" is asked.
    UsernameField::pause = 300ms;
    // The numbers make the order: "alice" is answered 150 ms after it was asked, while "alicia" is
    // asked only 300 ms after it was set. The 250 ms wait below ends between the two.
    service.on("GET", "/v1/usernames/alice", answer(true, std::nullopt, 150ms));
    service.on("GET", "/v1/usernames/alicia", answer(false, "taken"));
    UsernameField *field = open();
    field->setText("alice");
    ASSERT_TRUE(service.waitForRequests(1, 3s));
    field->setText("alicia");
    QTest::qWait(250); // alice's answer has come and gone
    // Had the answer for "alice" been taken, the field would say available here.
    EXPECT_EQ(field->status(), UsernameStatus::checking);
    ASSERT_TRUE(settles(field, UsernameStatus::unavailable));
    EXPECT_EQ(field->supportingText(), "Someone already has this username");

    // By sequence: a slow answer to an older question comes after the newer one's.
    UsernameField::pause = 10ms;
    service.on("GET", "/v1/usernames/carol", answer(true, std::nullopt, 400ms));
    service.on("GET", "/v1/usernames/carolyn", answer(false, "reserved"));
    field->setText("carol");
    // "carol" must have gone out before the text changes. Changed within the 10 ms pause, it would
    // never be asked and there would be no older answer to drop.
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("/v1/usernames/carol").isEmpty(); }, 3s));
    field->setText("carolyn");
    ASSERT_TRUE(settles(field, UsernameStatus::unavailable));
    // This outlasts the 400 ms delay of "carol", whose answer would turn the field to available if
    // it were taken.
    QTest::qWait(500);
    EXPECT_EQ(field->status(), UsernameStatus::unavailable);
    EXPECT_EQ(field->supportingText(), "This username can't be used");
}

TEST_F(UsernameFieldTest, AnErrorIsDroppedOnlyWhenANewerQuestionWasSent)
{
    // As above, the failure comes about 150 ms after the question, well before the 300 ms pause
    // for "dave12" is over.
    UsernameField::pause = 300ms;
    FakeReply failing = FakeReply::error(500, "server_error");
    failing.headDelay = 150ms;
    service.on("GET", "/v1/usernames/dave1", failing);
    service.on("GET", "/v1/usernames/dave12", answer(true));
    UsernameField *field = open();
    field->setText("dave1");
    ASSERT_TRUE(service.waitForRequests(1, 3s));
    // The text changes, but no newer question has gone out: the error still shows.
    field->setText("dave12");
    // The error is a passing state: once the pause ends, "dave12" is asked and its answer replaces
    // it.
    ASSERT_TRUE(settles(field, UsernameStatus::error));
    EXPECT_EQ(field->supportingText(), "Couldn't check right now");
    ASSERT_TRUE(settles(field, UsernameStatus::available));

    // A newer question sent: the older one's error is dropped.
    UsernameField::pause = 10ms;
    service.on("GET", "/v1/usernames/erin1", failing);
    service.on("GET", "/v1/usernames/erin12", answer(true));
    field->setText("erin1");
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("/v1/usernames/erin1").isEmpty(); }, 3s));
    field->setText("erin12");
    ASSERT_TRUE(settles(field, UsernameStatus::available));
    // Longer than the 150 ms delay of the failure, so it has arrived by the time the status is
    // read again.
    QTest::qWait(250);
    EXPECT_EQ(field->status(), UsernameStatus::available);
}

TEST_F(UsernameFieldTest, TheCurrentNameIsNotAskedAbout)
{
    service.on("GET", "/v1/usernames/Alice", answer(false, "taken"));
    UsernameField *field = open({.initial = "alice", .current = "alice"});
    // Opened with the account's own name: the message shows at once, with no question.
    ASSERT_TRUE(settles(field, UsernameStatus::available));
    EXPECT_EQ(field->supportingText(), "This is your username");
    // Other capitals are another name.
    field->setText("Alice");
    ASSERT_TRUE(settles(field, UsernameStatus::unavailable));
    // The one request is for "Alice"; the opening with "alice" sent none.
    EXPECT_EQ(service.requests().size(), 1);

    // This closes the first window, so the earlier field is gone from here on. The message is read
    // right after the text is set, without a wait, so it has to appear at once.
    UsernameField *link = open({.label = "Link", .current = "team"});
    link->setText("team");
    EXPECT_EQ(link->supportingText(), "This is its link now");
}

TEST_F(UsernameFieldTest, RefusalsAndErrorsAreWordedByReasonAndCode)
{
    struct Row {
        QString name;
        FakeReply reply;
        UsernameStatus status;
        QString message;
    };
    // A reason without wording of its own, such as "too_short", and a missing reason both fall
    // back to the general rules. Among the errors, 429 has its own message and 500 gets the
    // general one.
    const QList<Row> rows{
        {"taken1", answer(false, "taken"), UsernameStatus::unavailable, "Someone already has this username"},
        {"reserved1", answer(false, "reserved"), UsernameStatus::unavailable, "This username can't be used"},
        {"somebot", answer(false, "bot_only"), UsernameStatus::unavailable, "Only bots can have usernames ending in \"bot\""},
        {"odd_one", answer(false, "too_short"), UsernameStatus::unavailable, UsernameField::kRules},
        {"noreason", answer(false), UsernameStatus::unavailable, UsernameField::kRules},
        {"fast1", FakeReply::error(429, "rate_limited"), UsernameStatus::error, "Slow down a little"},
        {"broke1", FakeReply::error(500, "oops"), UsernameStatus::error, "Couldn't check right now"},
    };
    // One field runs through all the rows, several of which end in the same status. It works
    // because new text first turns the status to checking, so the wait cannot pass on the row
    // before.
    UsernameField *field = open({.help = "People can find you by this name"});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        service.on("GET", "/v1/usernames/" + row.name, row.reply);
        field->setText(row.name);
        ASSERT_TRUE(settles(field, row.status));
        // The message takes the help line's place, in the error colour.
        EXPECT_EQ(field->supportingText(), row.message);
        EXPECT_TRUE(field->cleanField()->showsError());
    }
}

TEST_F(UsernameFieldTest, DotNamesAreRefusedWithoutAQuestion)
{
    UsernameField *field = open();
    for (const QString name : {".", ".."}) {
        SCOPED_TRACE(name.toStdString());
        // Without this step, ".." would start from the refusal that "." left behind, and the wait
        // below would prove nothing.
        field->setText("x");
        field->setText(name);
        ASSERT_TRUE(settles(field, UsernameStatus::unavailable));
        EXPECT_EQ(field->supportingText(), UsernameField::kRules);
    }
    // "x" is set twice and normally replaced before its pause ends, but a slow run may let either
    // one out, so up to two questions are accepted.
    EXPECT_TRUE(service.requestsTo("/v1/usernames/x").size() <= 2);
    // In a URL path "." and ".." are steps and not names: "/v1/usernames/.." resolves to "/v1/".
    // No such request may appear, under any route.
    for (const auto &request : service.requests())
        EXPECT_TRUE(request.route() == "/v1/usernames/x") << request.route().toStdString();
}

TEST_F(UsernameFieldTest, ThePlainLookHidesTheHelpWhileTheNameIsBad)
{
    service.on("GET", "/v1/usernames/taken1", answer(false, "taken"));
    UsernameField *field = open({.clean = false});
    ASSERT_NE(field->plainField(), nullptr);
    // No help was passed to open(), so this is the field's default line.
    EXPECT_EQ(field->supportingText(), "People can find you by this name");
    field->setText("taken1");
    ASSERT_TRUE(settles(field, UsernameStatus::unavailable));
    EXPECT_EQ(field->plainField()->errorText(), "Someone already has this username");
    // At most 32 characters can be typed.
    field->setText(QString(40, 'a'));
    // The limit holds for text set from code too: 40 letters go in and 32 stay.
    EXPECT_EQ(field->text().size(), 32);
}
