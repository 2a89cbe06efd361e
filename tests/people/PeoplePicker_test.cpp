// The people picker in the desktop shell over the real store and contacts service: the candidates
// from chats and contacts, the username lookup with each refusal, the cap that counts people and
// not bots, the chips, and what the page hands back.
#include "people/PeopleFixture.h"

#include "screens/contacts/PeoplePickerScreen.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/CleanField.h"
#include "widgets/Opening.h"

#include <QLineEdit>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

QList<qint64> idsOf(const QList<UserRef> &users)
{
    QList<qint64> ids;
    for (const UserRef &user : users)
        ids << user->id;
    return ids;
}

QList<qint64> idsOf(const QList<PublicUser> &users)
{
    QList<qint64> ids;
    for (const PublicUser &user : users)
        ids << user.id;
    return ids;
}

class Picker : public PeopleTest {
protected:
    PeoplePickerScreen *openPicker(PeoplePickerOptions options)
    {
        auto *picker = new PeoplePickerScreen(*tree->services, std::move(options));
        result = openCompact(shell(), picker);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<PeoplePickerScreen>() == picker; }, 3s));
        settle();
        return picker;
    }
    void lookUp(PeoplePickerScreen *picker, const QString &text)
    {
        picker->usernameField()->setText(text);
        run(picker->find());
    }
    ui::RouteResult result;
};

} // namespace

TEST_F(Picker, CandidatesComeFromChatsThenContactsEachOnceWithoutMeOrTheExcluded)
{
    openWithContacts();
    PeoplePickerScreen *picker = openPicker({.title = "Add members", .actionLabel = "Add", .excludeIds = {103}});
    // Bob is a chat peer and a contact: once, in the chat's place; the bot is no chat peer here,
    // the user's own contact entry and the excluded Ann are left out.
    QList<qint64> expected;
    for (const UserRef &peer : store().contacts())
        if (peer->id != 103)
            expected << peer->id;
    expected << 120;
    EXPECT_EQ(idsOf(picker->candidates()), expected);
    EXPECT_EQ(expected.count(104), 1);
    EXPECT_FALSE(picker->emptyHint()->isVisible());

    // One painted list: a row click chooses, and no widget stands for a row.
    ui::ListView *list = picker->list();
    EXPECT_EQ(list->rowWidgetCount(), 0);
    const int cy = int(picker->candidates().size()) - 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cy).topLeft() + QPoint(100, 20));
    EXPECT_EQ(idsOf(picker->selected()), QList<qint64>{120});
    EXPECT_EQ(picker->actionText(), "Add (1)");
    EXPECT_TRUE(picker->chipStrip()->isVisible());

    // Only the last row leaves room for the floating button, also after a contact arrives.
    EXPECT_EQ(list->rowRect(cy).height(), 64 + 88);
    contactList.append(contactOf(121, "Dee Late"));
    run(tree->realContacts->refresh());
    ASSERT_EQ(picker->candidates().last()->id, 121);
    settle();
    EXPECT_EQ(list->rowRect(cy).height(), 64);
    EXPECT_EQ(list->rowRect(cy + 1).height(), 64 + 88);
    EXPECT_TRUE(picker->isSelected(120)) << "the choice outlives the new list";
}

TEST_F(Picker, TheUsernameLookupChoosesOrSaysWhyNot)
{
    openWithContacts();
    service.on("GET", "/v1/users/by-username/ann_lee", FakeReply::json(QJsonObject{{"id", 103}, {"name", "Ann Lee"}}));
    service.on("GET", "/v1/users/by-username/seven", FakeReply::json(QJsonObject{{"id", 7}, {"name", "Seven"}}));
    service.on("GET", "/v1/users/by-username/dora_x", FakeReply::json(QJsonObject{{"id", 130}, {"name", "Dora X"}}));
    service.on("GET", "/v1/users/by-username/nobody", FakeReply::error(404, "not_found"));
    service.on("GET", "/v1/users/by-username/broken", FakeReply::error(500, "boom"));
    service.on("GET", "/v1/users/by-username/limit", FakeReply::error(429, "slow_down", QString("Slow down")));
    PeoplePickerScreen *picker = openPicker({.title = "Add members", .actionLabel = "Add", .excludeIds = {103}});

    struct Case {
        QString typed;
        QString message; // empty: no line
        bool sent;
        QString fieldAfter;
    } cases[] = {
        {"@abcd", "Type the full @username", false, "@abcd"},
        {"  abcd ", "Type the full @username", false, "  abcd "},
        {"@nobody", "No one has that username", true, "@nobody"},
        {"broken", "Couldn't search (boom)", true, "broken"},
        {"limit", "Slow down", true, "limit"},
        {"@seven", "That's you", true, "@seven"},
        {"@ann_lee", "Ann Lee is already in the group", true, "@ann_lee"},
        {"@dora_x", "", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const qsizetype before = service.requests().size();
        lookUp(picker, c.typed);
        EXPECT_EQ(picker->messageText()->isVisible(), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(picker->messageText()->text(), c.message);
        }
        EXPECT_EQ(service.requests().size() > before, c.sent);
        EXPECT_EQ(picker->usernameField()->text(), c.fieldAfter);
        EXPECT_FALSE(picker->searching());
    }
    // Five characters after the "@" are asked for as they are.
    EXPECT_EQ(service.requestsTo("/v1/users/by-username/limit").size(), 1);
    // Found: first in the list and chosen; found twice: listed once.
    EXPECT_EQ(picker->candidates().first()->id, 130);
    EXPECT_EQ(idsOf(picker->selected()), QList<qint64>{130});
    lookUp(picker, "dora_x");
    EXPECT_EQ(idsOf(picker->candidates()).count(130), 1);
    EXPECT_EQ(idsOf(picker->selected()), QList<qint64>{130});
}

TEST_F(Picker, TheCapCountsPeopleAndNotBots)
{
    openWithContacts();
    service.on("GET", "/v1/users/by-username/helper_bot",
               FakeReply::json(QJsonObject{{"id", 105}, {"name", "Helper Bot"}, {"is_bot", true}}));
    struct Case {
        int limit;
        QString notice;
        int people; // chosen of the three people tapped; then the bot is found
        QString action, count;
    } cases[] = {
        {2, "That is the most you can add by hand (2). The rest join with the invite link.", 2, "Add (3)",
         "2 of 2 chosen"},
        {0, "People can only join with the invite link now", 0, "Add (1)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        PeoplePickerScreen *picker =
            openPicker({.title = "Add members", .actionLabel = "Add", .byHandLimit = c.limit, .note = QString("Note")});
        notices()->removeCurrentNotice();
        ASSERT_EQ(picker->candidates().size(), 3);
        QList<qint64> chosen = idsOf(picker->candidates()).mid(0, c.people);
        chosen << 105;
        for (const UserRef &person : picker->candidates())
            picker->toggle(*person);
        EXPECT_EQ(noticeText(), c.notice);
        lookUp(picker, "helper_bot");
        EXPECT_EQ(idsOf(picker->selected()), chosen);
        EXPECT_EQ(picker->actionText(), c.action);
        ASSERT_EQ(picker->countLine() != nullptr, c.limit > 0);
        if (picker->countLine()) {
            EXPECT_EQ(picker->countLine()->text(), c.count);
        }
        // A tap on a chosen person unchooses them, whatever the cap.
        picker->toggle(PublicUser(picker->selected().first()));
        EXPECT_EQ(picker->selected().size(), chosen.size() - 1);
        ASSERT_TRUE(tree->services->store().myId());
        app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(400ms);
    }
}

TEST_F(Picker, ChipsRemoveAndTheActionHandsBackWhatBackDoesNot)
{
    openWithContacts();
    PeoplePickerScreen *picker = openPicker({.title = "New group", .actionLabel = "Next", .allowEmpty = true});
    EXPECT_EQ(picker->actionText(), "Next");
    ASSERT_NE(picker->actionButton(), nullptr);
    for (const UserRef &person : picker->candidates())
        picker->toggle(*person);
    EXPECT_EQ(picker->chipStrip()->findChildren<QWidget *>("picker-chip").size(), picker->candidates().size());
    // The first chip's remove control drops that person.
    const qint64 first = picker->selected().first().id;
    QWidget *chip = picker->chipStrip()->findChildren<QWidget *>("picker-chip").first();
    chip->findChild<ui::IconButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return !picker->isSelected(first); }, 2s));
    const QList<PublicUser> chosen = picker->selected();
    picker->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return result.isDone(); }, 3s));
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(idsOf(result.value()->value<QList<PublicUser>>()), idsOf(chosen));

    // Back hands back nothing, even with people chosen.
    PeoplePickerScreen *again = openPicker({.title = "Add members", .actionLabel = "Add"});
    EXPECT_EQ(again->actionButton(), nullptr); // nothing chosen, nothing allowed empty
    again->toggle(*again->candidates().first());
    ASSERT_TRUE(again->actionButton());
    card()->back();
    ASSERT_TRUE(waitUntil([&] { return result.isDone(); }, 3s));
    EXPECT_FALSE(result.value().has_value());
}

TEST_F(Picker, NobodyToOfferShowsTheHintAndAnEmptyListCanBeHandedBack)
{
    chats = QJsonArray{shellChat(2, "group", "Family", 0)};
    contactList = QJsonArray{};
    open();
    PeoplePickerScreen *picker = openPicker({.title = "New group", .actionLabel = "Next", .allowEmpty = true});
    EXPECT_TRUE(picker->emptyHint()->isVisible());
    EXPECT_FALSE(picker->list()->isVisible());
    EXPECT_EQ(picker->emptyHint()->text(), "Chat with people first, or add them by @username above.");
    picker->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return result.isDone(); }, 3s));
    ASSERT_TRUE(result.value().has_value());
    EXPECT_TRUE(result.value()->value<QList<PublicUser>>().isEmpty());
}
