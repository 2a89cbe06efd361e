// Making a group and editing a group or channel end to end in the desktop shell, through the fake
// service: from the picker to the new chat in the pane with the compact pages gone, the member
// line, the people the service skipped, the photo sent first, refusals that keep the form; an
// edit that sends only what changed, and the photo and public link rules.
#include "people/PeopleFixture.h"

#include "screens/contacts/PeoplePickerScreen.h"
#include "startup/ChatOpener.h"
#include "screens/groups/EditGroupScreen.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/groups/NewGroupScreen.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/Opening.h"

#include "support/FakeFilePicker.h"

#include <QImage>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class Forms : public PeopleTest {
protected:
    void SetUp() override
    {
        PeopleTest::SetUp();
        chats.append(withKeys(shellChat(6, "channel", "Daily News"),
                              {{"username", "daily_news"}, {"photo_url", "/v1/media/p6"}, {"description", "News"},
                               {"my_role", "owner"}}));
        chats[0] = withKeys(chats[0].toObject(), {{"description", "Us"}, {"my_role", "owner"}});
        photo = pictures.filePath("face.png");
        QImage(300, 200, QImage::Format_RGB32).save(photo);
        service.on("POST", "/v1/media", [this](const FakeRequest &) {
            ++uploads;
            return FakeReply::json(QJsonObject{{"id", QString("photo-%1").arg(uploads)}, {"kind", "photo"}});
        });
        service.on("GET", "/v1/chats/70/messages", FakeReply::json(QJsonArray{}));
        // Edits answer with the chat as changed.
        for (const qint64 id : {2, 6}) {
            service.on("PATCH", QString("/v1/chats/%1").arg(id), [this, id](const FakeRequest &request) {
                for (const QJsonValue &chat : std::as_const(chats))
                    if (chat.toObject().value("id").toInteger() == id)
                        return FakeReply::json(withKeys(chat.toObject(), request.json().toObject()));
                return FakeReply::error(404, "not_found");
            });
        }
    }
    QJsonObject lastBody(const QString &route) const { return service.requestsTo(route).last().json().toObject(); }
    NewGroupScreen *throughPicker(QList<qint64> people)
    {
        startDetached(startNewGroup(shell(), *tree->services), "test");
        EXPECT_TRUE(waitUntil([&] { return shownScreen<PeoplePickerScreen>() != nullptr; }, 3s));
        PeoplePickerScreen *picker = shownScreen<PeoplePickerScreen>();
        EXPECT_EQ(picker->options().byHandLimit, 49);
        for (const UserRef &person : picker->candidates())
            if (people.contains(person->id))
                picker->toggle(*person);
        picker->finish();
        EXPECT_TRUE(waitUntil([&] { return shownScreen<NewGroupScreen>() != nullptr; }, 3s));
        settle();
        return shownScreen<NewGroupScreen>();
    }
    EditGroupScreen *openEdit(qint64 chatId)
    {
        auto *screen = new EditGroupScreen(*tree->services, chatId);
        closed = openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<EditGroupScreen>() == screen; }, 3s));
        settle();
        return screen;
    }

    QTemporaryDir pictures;
    QString photo;
    int uploads = 0;
    FakeFilePicker pickerOfPictures;
    ui::RouteResult closed;
};

} // namespace

TEST_F(Forms, ANewGroupOpensInThePaneWithThePagesClearedAndTheSkippedNamed)
{
    openWithContacts();
    service.on("POST", "/v1/chats/group", [](const FakeRequest &request) {
        const QJsonObject body = request.json().toObject();
        return FakeReply::json(withKeys(shellChat(70, "group", body.value("title").toString()),
                                        {{"skipped_user_ids", QJsonArray{104}}, {"my_role", "owner"}}));
    });
    NewGroupScreen *form = throughPicker({104, 120});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->membersSection()->text()->text(), "3 members");
    EXPECT_EQ(form->namesLine()->text(), "You, Bob Stone, Cy New");

    pickerOfPictures.answer(QStringList{photo});
    run(form->pickPhoto());
    ASSERT_TRUE(form->photoPath());
    form->nameField()->setText("  Trip  ");
    run(form->create());

    const QList<FakeRequest> &sent = service.requests();
    const auto at = [&](const QString &route) {
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent[i].route() == route)
                return i;
        return qsizetype(-1);
    };
    ASSERT_GE(at("/v1/media"), 0);
    EXPECT_LT(at("/v1/media"), at("/v1/chats/group")) << "the photo goes up first";
    EXPECT_EQ(lastBody("/v1/chats/group"),
              (QJsonObject{{"title", "Trip"}, {"member_ids", QJsonArray{104, 120}}, {"description", ""},
                           {"photo_media_id", "photo-1"}}));
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 70; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return card() == nullptr; }, 3s));
    EXPECT_EQ(app->navigator().depth(), 1);
    EXPECT_EQ(noticeText(), "Bob Stone couldn't be added because of their privacy settings. Send them the invite link.");
}

TEST_F(Forms, NobodyChosenMakesAOneMemberGroupAndRefusalsKeepTheForm)
{
    openWithContacts();
    NewGroupScreen *form = throughPicker({});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->membersSection()->text()->text(), "1 member");
    EXPECT_EQ(form->namesLine()->text(), "You");

    form->nameField()->setText("   ");
    run(form->create());
    EXPECT_EQ(noticeText(), "Give the group a name");
    EXPECT_TRUE(service.requestsTo("/v1/chats/group").isEmpty());

    struct Case {
        FakeReply reply;
        QString notice;
    } cases[] = {
        {FakeReply::error(403, "not_allowed", QString("You can't make groups yet")), "You can't make groups yet"},
        {FakeReply::error(500, "boom"), "Couldn't create the group (boom)"},
    };
    form->nameField()->setText("Solo");
    form->descriptionField()->setText(" Just me ");
    for (const Case &c : cases) {
        service.once("POST", "/v1/chats/group", c.reply);
        run(form->create());
        EXPECT_EQ(noticeText(), c.notice);
        EXPECT_EQ(shownScreen<NewGroupScreen>(), form);
        EXPECT_EQ(form->nameField()->text(), "Solo");
        EXPECT_FALSE(form->busy());
    }
    EXPECT_EQ(lastBody("/v1/chats/group"),
              (QJsonObject{{"title", "Solo"}, {"member_ids", QJsonArray{}}, {"description", "Just me"}}));

    // A notice of the form goes with it once the group is made.
    form->nameField()->setText("");
    run(form->create());
    ASSERT_EQ(noticeText(), "Give the group a name");
    form->nameField()->setText("Solo");
    service.on("POST", "/v1/chats/group", FakeReply::json(shellChat(70, "group", "Solo")));
    run(form->create());
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 70; }, 3s));
    EXPECT_EQ(noticeText(), QString());
}

// Opened over a chat whose composer holds the keys, each form takes them in its name field, and
// Enter there does what its main button does.
TEST_F(Forms, EachFormTakesTheKeysInItsNameAndEnterThereRunsIt)
{
    openWithContacts();
    service.on("POST", "/v1/chats/group", FakeReply::json(shellChat(70, "group", "Trip")));
    service.on("POST", "/v1/chats/channel", FakeReply::json(shellChat(71, "channel", "Trip")));
    service.on("GET", "/v1/chats/71/messages", FakeReply::json(QJsonArray{}));
    struct Case {
        const char *what;
        std::function<ui::CleanField *()> open;
        QString route;
        QJsonValue title;
    } cases[] = {
        {"new group", [&] { return throughPicker({})->nameField(); }, "/v1/chats/group", "Trip"},
        {"new channel",
         [&] {
             auto *form = new NewChannelScreen(*tree->services);
             closed = openCompact(shell(), form);
             EXPECT_TRUE(waitUntil([&] { return shownScreen<NewChannelScreen>() == form; }, 3s));
             settle();
             form->setPublic(false);
             return form->nameField();
         },
         "/v1/chats/channel", "Trip"},
        {"editing a group", [&] { return openEdit(2)->nameField(); }, "/v1/chats/2", "FamilyTrip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tree->services->chats().openChat(shell(), 2);
        ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->isVisible(); }, 3s));
        ASSERT_TRUE(waitUntil([] { return ui::isTextInput(QApplication::focusWidget()); }, 3s)) << "the composer";
        ui::CleanField *name = c.open();
        ASSERT_TRUE(waitUntil([&] { return name->isAncestorOf(QApplication::focusWidget()); }, 2s))
            << "the name field has the keys";
        QTest::keyClicks(QApplication::focusWidget(), "Trip");
        const qsizetype before = service.requestsTo(c.route).size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo(c.route).size() == before + 1; }, 3s));
        EXPECT_EQ(lastBody(c.route).value("title"), c.title);
        ASSERT_TRUE(waitUntil([&] { return card() == nullptr; }, 3s));
        settle(300ms);
    }
}

TEST_F(Forms, CancellingThePickerEndsTheFlow)
{
    openWithContacts();
    startDetached(startNewGroup(shell(), *tree->services), "test");
    ASSERT_TRUE(waitUntil([&] { return shownScreen<PeoplePickerScreen>() != nullptr; }, 3s));
    card()->back();
    settle(500ms);
    EXPECT_EQ(shownScreen<NewGroupScreen>(), nullptr);
    EXPECT_EQ(card(), nullptr);
}

TEST_F(Forms, AnEditSendsOnlyWhatChanged)
{
    openWithContacts();
    struct Case {
        const char *what;
        qint64 chat;
        std::function<void(EditGroupScreen *)> change;
        QJsonObject body;
    } cases[] = {
        {"nothing", 2, [](EditGroupScreen *) {}, {}},
        {"spaces around the name", 2, [](EditGroupScreen *s) { s->nameField()->setText("  Family "); }, {}},
        {"description", 2, [](EditGroupScreen *s) { s->descriptionField()->setText(" About us "); },
         {{"description", "About us"}}},
        {"removing a photo there is none of", 2, [](EditGroupScreen *s) { run(s->photoChoice("remove")); }, {}},
        {"removing the channel's photo", 6, [](EditGroupScreen *s) { run(s->photoChoice("remove")); },
         {{"photo_media_id", ""}}},
        {"private", 6, [](EditGroupScreen *s) { s->setPublic(false); }, {{"username", ""}}},
        {"private and back with its old name", 6,
         [](EditGroupScreen *s) {
             s->setPublic(false);
             QApplication::processEvents();
             s->setPublic(true);
             QApplication::processEvents();
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString route = QString("/v1/chats/%1").arg(c.chat);
        const qsizetype before = service.requestsTo(route).size();
        EditGroupScreen *screen = openEdit(c.chat);
        c.change(screen);
        QApplication::processEvents();
        run(screen->save());
        ASSERT_EQ(service.requestsTo(route).size(), before + 1);
        EXPECT_EQ(lastBody(route), c.body);
        ASSERT_TRUE(waitUntil([&] { return closed.isDone(); }, 3s)) << "a save closes the form";
        settle(300ms);
    }
}

TEST_F(Forms, PhotoAndLinkRules)
{
    openWithContacts();
    // A group without a photo offers no removal until a photo is chosen; choosing one after a
    // removal uploads it and removes nothing.
    EditGroupScreen *group = openEdit(2);
    EXPECT_EQ(group->joinSection(), nullptr);
    EXPECT_FALSE(group->canRemovePhoto());
    pickerOfPictures.answer(QStringList{photo});
    run(group->photoChoice("gallery"));
    EXPECT_TRUE(group->canRemovePhoto());
    EXPECT_TRUE(group->page()->findChild<ui::CleanNote *>());
    run(group->photoChoice("remove"));
    EXPECT_FALSE(group->newPhotoPath());
    pickerOfPictures.answer(QStringList{photo});
    run(group->photoChoice("camera"));
    run(group->save());
    EXPECT_EQ(lastBody("/v1/chats/2"), (QJsonObject{{"photo_media_id", "photo-1"}}));
    ASSERT_TRUE(waitUntil([&] { return closed.isDone(); }, 3s));
    settle(300ms);

    // A public channel whose link is not confirmed available sends nothing; the refused save
    // keeps the form.
    EditGroupScreen *channel = openEdit(6);
    ASSERT_NE(channel->joinSection(), nullptr);
    ASSERT_NE(channel->linkField(), nullptr);
    EXPECT_TRUE(channel->canRemovePhoto());
    channel->linkField()->setText("other_name");
    const qsizetype before = service.requestsTo("/v1/chats/6").size();
    run(channel->save());
    EXPECT_EQ(noticeText(), "Pick an available public link");
    EXPECT_EQ(service.requestsTo("/v1/chats/6").size(), before);
    channel->linkField()->setText("daily_news"); // its own name counts as available
    channel->nameField()->setText("Daily");
    service.once("PATCH", "/v1/chats/6", FakeReply::error(400, "bad_title", QString("That name is not allowed")));
    run(channel->save());
    EXPECT_EQ(lastBody("/v1/chats/6"), (QJsonObject{{"title", "Daily"}}));
    EXPECT_EQ(noticeText(), "That name is not allowed");
    EXPECT_EQ(shownScreen<EditGroupScreen>(), channel);
    EXPECT_FALSE(channel->busy());
    service.once("PATCH", "/v1/chats/6", FakeReply::error(500, "boom"));
    run(channel->save());
    EXPECT_EQ(noticeText(), "Couldn't save (boom)");
    EXPECT_EQ(channel->nameField()->text(), "Daily");
}
