// Writing a poll: the answer fields that come and go, when "Send" is ready, the quiz's right
// answer among equal texts and after a removed field, and on the chat over the fake service the
// form's switches, what is sent, and a refused send that keeps the form. Pictures of the form in
// build/test/chat-shots.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/CreatePollScreen.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

PollDraft typed(const QStringList &answers)
{
    PollDraft draft;
    for (int i = 0; i < answers.size(); ++i)
        draft.setOption(i, answers[i]);
    return draft;
}

} // namespace

TEST(PollDraft, FieldsComeAndGoAndSendIsReadyByTheRules)
{
    // Typing into the second field adds a third; A, B, C keep one empty field at the end.
    PollDraft draft = typed({"A", "B", "C"});
    EXPECT_EQ(draft.options, (QList<QString>{"A", "B", "C", ""}));
    // Clearing B takes away B's field (the last empty one before the end), not the last field.
    draft.setOption(1, "");
    EXPECT_EQ(draft.options, (QList<QString>{"A", "C", ""}));
    // Never fewer than two fields.
    PollDraft two = typed({"A"});
    two.setOption(0, "");
    EXPECT_EQ(two.options.size(), 2);
    // Fourteen at most: the last one filled adds none.
    QStringList many;
    for (int i = 0; i < 14; ++i)
        many << QStringLiteral("answer %1").arg(i + 1);
    EXPECT_EQ(typed(many).options.size(), 14);

    struct Ready {
        const char *what;
        QString question;
        QStringList answers;
        bool quiz;
        std::optional<int> correct;
        bool ready;
    };
    for (const Ready &r : {Ready{"a blank question", "   ", {"A", "B"}, false, {}, false},
                           Ready{"one answer", "Q?", {"A", "  "}, false, {}, false},
                           Ready{"a poll", "Q?", {"A", "B"}, false, {}, true},
                           Ready{"a quiz without its answer", "Q?", {"A", "B"}, true, {}, false},
                           Ready{"a quiz marked on the empty field", "Q?", {"A", "B"}, true, 2, false},
                           Ready{"a quiz", "Q?", {"A", "B"}, true, 1, true}}) {
        PollDraft d = typed(r.answers);
        d.question = r.question;
        d.quiz = r.quiz;
        d.correct = r.correct;
        EXPECT_EQ(d.ready(), r.ready) << r.what;
    }

    // Equal answer texts: the place of the first; the mark follows its answer past a removed field.
    PollDraft quiz = typed({"Same", "Same", "Other"});
    quiz.quiz = true;
    quiz.correct = 1;
    EXPECT_EQ(quiz.correctOption(), 0);
    PollDraft follows = typed({"A", "B", "C"});
    follows.quiz = true;
    follows.correct = 2; // C
    follows.setOption(1, "");
    EXPECT_EQ(follows.options, (QList<QString>{"A", "C", ""}));
    EXPECT_EQ(follows.correct, 1);
    EXPECT_EQ(follows.correctOption(), 1);
}

namespace {

class CreatePollTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(QJsonArray()));
    }
    CreatePollScreen &openForm()
    {
        open();
        form = new CreatePollScreen(store().room(3));
        root().push(form, {.name = "poll"});
        waitUntil([&] { return !stack->isTransitioning(); }, 2s);
        return *form;
    }
    void type(ui::TextField &field, const QString &text)
    {
        field.lineEdit()->setFocus();
        field.lineEdit()->selectAll();
        QTest::keyClick(field.lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(field.lineEdit(), text);
        QCoreApplication::processEvents();
    }
    CreatePollScreen *form = nullptr;
};

} // namespace

TEST_F(CreatePollTest, TheFormSendsWhatItShowsAndARefusalKeepsIt)
{
    CreatePollScreen &f = openForm();
    EXPECT_TRUE(f.anonymousSwitch().isChecked()) << "anonymous starts on";
    EXPECT_FALSE(f.sendButton().isEnabled());
    type(f.questionField(), "Which trail?");
    type(*f.optionFields()[0], "Ridge");
    type(*f.optionFields()[1], "Lake");
    ASSERT_EQ(f.optionFields().size(), 3) << "a new empty field";
    EXPECT_TRUE(f.sendButton().isEnabled());
    // Quiz mode: multiple answers off and disabled, the explanation shown; back off, the choice returns.
    f.multipleSwitch().click();
    f.quizSwitch().click();
    EXPECT_FALSE(f.multipleSwitch().isChecked());
    EXPECT_FALSE(f.multipleSwitch().isEnabled());
    EXPECT_TRUE(f.explanationField().isVisibleTo(&f));
    EXPECT_FALSE(f.sendButton().isEnabled()) << "no right answer yet";
    type(f.explanationField(), "Typed in quiz mode");
    f.quizSwitch().click();
    EXPECT_TRUE(f.multipleSwitch().isChecked());
    EXPECT_FALSE(f.explanationField().isVisibleTo(&f));

    // Refused: the notice, the form kept and Send back.
    service.once("POST", "/v1/chats/3/messages", FakeReply::error(400, "too_long"));
    f.sendButton().click();
    ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == "Couldn't send (too_long)"; }, 3s)) << snackHost->currentText().toStdString();
    EXPECT_TRUE(f.sendButton().isEnabled());
    EXPECT_EQ(f.questionField().text(), "Which trail?");
    const auto posts = service.requestsTo("/v1/chats/3/messages");
    QJsonObject sent;
    for (const FakeRequest &r : posts)
        if (r.method == "POST")
            sent = r.json().toObject().value("poll").toObject();
    EXPECT_EQ(sent.value("question"), "Which trail?");
    EXPECT_EQ(sent.value("options").toArray(), (QJsonArray{"Ridge", "Lake"}));
    EXPECT_EQ(sent.value("multiple"), true);
    EXPECT_EQ(sent.value("quiz"), false);
    EXPECT_TRUE(sent.value("explanation").isNull() || sent.value("explanation").toString().isEmpty())
        << "an ordinary poll carries no explanation";

#ifdef QUILLMAR_CHAT_SHOTS_DIR
    const QString folder = QStringLiteral(QUILLMAR_CHAT_SHOTS_DIR);
    QDir().mkpath(folder);
    f.quizSwitch().click();
    f.markCorrect(1);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        waitUntil([] { return false; }, 300ms);
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/poll-form-" + look + ".png"));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
#endif
}
