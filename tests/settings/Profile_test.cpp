// Log out (its other options by how many accounts are saved, the question and cancelling it, a
// sign-out that fails) and edit profile: the photo at once and a cancelled pick, saving with and
// without a username change, a username refused after the profile update (the page stays, the
// session keeps the old user), and the checks that block a save.

#include "settings/SettingsFixture.h"

#include "screens/settings/EditProfileScreen.h"
#include "screens/settings/LogOutScreen.h"
#include "platform/Auth.h"
#include "startup/Services.h"
#include "state/SessionController.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"

#include "support/FakeFilePicker.h"

#include <QImage>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The platform's sign-in of a slot, whose sign-out fails while `refuse` is set.
class RefusingSignOut : public Auth {
public:
    // The signal is chained to the inner sign-in's, so whoever listens to this wrapper still hears
    // every change of user. Without it a sign-out that goes through after `refuse` is cleared
    // would happen inside `inner` without a word to the listeners here.
    explicit RefusingSignOut(Auth &inner) : m_inner(inner)
    {
        connect(&inner, &Auth::stateChanged, this, &Auth::stateChanged);
    }
    std::shared_ptr<AuthUser> currentUser() const override { return m_inner.currentUser(); }
    bool carriesEmail() const override { return m_inner.carriesEmail(); }
    // The co_await makes this a coroutine even when it throws first, so the AuthError is kept in
    // the task and reaches the caller where it awaits the sign-out. The inner sign-out is not
    // touched while refusing, so its user stays signed in.
    QCoro::Task<> signOut() override
    {
        if (refuse)
            throw AuthError(QStringLiteral("network-request-failed"));
        co_await m_inner.signOut();
    }
    // This and the calls below hold no co_await, so they are plain functions that hand back the
    // inner task itself; its errors reach the caller unchanged.
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override
    {
        return m_inner.signInWithEmailAndPassword(std::move(email), std::move(password));
    }
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override
    {
        return m_inner.createUserWithEmailAndPassword(std::move(email), std::move(password));
    }
    QCoro::Task<> sendPasswordResetEmail(QString email) override
    {
        return m_inner.sendPasswordResetEmail(std::move(email));
    }
    QCoro::Task<> signInWithCustomToken(QString token) override
    {
        return m_inner.signInWithCustomToken(std::move(token));
    }

    // Starts true, so the first sign-out fails; a test clears it to let the next one through on
    // the same object.
    bool refuse = true;

private:
    // Not owned: the wrapped sign-in must outlive this object.
    Auth &m_inner;
};

class Profile : public SettingsTest {
protected:
    // Writes the first `count` accounts (0 to 3, the length of the table) with a stored login for
    // each slot. Call it before the app is opened, so that it starts with them. The active slot is
    // the default one whatever the count, and the third account has an empty name. It returns void
    // because ASSERT_TRUE needs a function without a result.
    void saveAccounts(int count)
    {
        const struct {
            const char *slot;
            qint64 id;
            const char *name;
            const char *token;
        } users[] = {{"[DEFAULT]", 7, "Seven", "login-token-1"}, {"account2", 8, "Eight", "login-token-8"},
                     {"account3", 9, "", "login-token-9"}};
        QJsonArray saved;
        for (int i = 0; i < count; ++i) {
            saved.append(QJsonObject{{"slot", users[i].slot}, {"user_id", users[i].id}, {"name", users[i].name}});
            DesktopAuth::forSlot(users[i].slot).setStoredToken(QString::fromLatin1(users[i].token));
        }
        // The file is flushed and closed when `file` goes out of scope, so the list is complete on
        // disk once the helper returns.
        QFile file(folder.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"active", "[DEFAULT]"}, {"accounts", saved}}).toJson());
    }
    // The accessible names of the option rows, in the card's order. If the card does not turn up
    // within waitPart's 3 seconds the list is empty, so a comparison fails with a readable
    // difference instead of a crash.
    static QStringList optionTitles(QWidget *page)
    {
        QStringList titles;
        auto *card = waitPart<widgets::SectionCard>(page, "logout-options");
        if (card)
            for (QWidget *row : card->rows())
                titles << row->accessibleName();
        return titles;
    }
    // Sets the user the service names at sign-in. It belongs before open(), since the session
    // takes its user from this answer.
    void me(const QJsonObject &user)
    {
        service.on("POST", "/v1/auth/session", FakeReply::json(QJsonObject{{"user", user}}));
    }
    // User 7 as the service describes it. Without a photo the "photo_url" key is left out
    // altogether, not sent as an empty string.
    static QJsonObject meJson(const QString &name, const QString &username, const QString &photo = {})
    {
        QJsonObject user{{"id", 7}, {"name", name}, {"username", username}, {"profile_complete", true}, {"needs_phone", false}};
        if (!photo.isEmpty())
            user.insert("photo_url", photo);
        return user;
    }
    void typeName(EditProfileScreen *page, const QString &text) { page->nameField()->setText(text); }
};

TEST_F(Profile, WithThreeAccountsLogOutOffersNoFourth)
{
    saveAccounts(3);
    open();
    auto *page = show(new LogOutScreen(services()));
    // The same list as with one account, less "Add another account": three is the most the page
    // lets a person keep.
    EXPECT_EQ(optionTitles(page), QStringList({"Change number", "Mute notifications", "Free up space"}));
}

TEST_F(Profile, LogOutOffersAnotherAccountAndAsksFirst)
{
    saveAccounts(1);
    open();
    auto *page = show(new LogOutScreen(services()));
    // The comparison covers the order as well as the titles; with one account the offer to add
    // another comes first.
    EXPECT_EQ(optionTitles(page),
              QStringList({"Add another account", "Change number", "Mute notifications", "Free up space"}));
    shoot("log-out");
    bool footer = false;
    for (ui::Text *text : page->findChildren<ui::Text *>())
        footer = footer || text->text() == "Your chats stay on the server. You will stop getting notifications on this computer.";
    EXPECT_TRUE(footer);
    // The button only raises the question; nothing is signed out until the dialog is answered with
    // true.
    click(waitPart(page, "logout-confirm"));
    auto *question = shown<ui::AlertContent>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->alert().message,
              "You will be signed out of Seven on this computer. To come back you need a login code again.");
    answer(std::nullopt); // dismissed: still signed in, still here
    EXPECT_TRUE(services().session().user().has_value());
    EXPECT_TRUE(page->isVisible());
    click(waitPart(page, "logout-confirm"));
    answer(true);
    // The sign-out runs on after the dialog has closed, so its end is waited for instead of read
    // at once.
    ASSERT_TRUE(waitUntil([&] { return !services().session().user().has_value(); }, 5s));
}

TEST_F(Profile, AFailingSignOutSaysWhyAndKeepsTheUserHere)
{
    saveAccounts(1);
    // Wraps the default slot's own sign-in, so everything but the refused sign-out behaves as
    // usual.
    auto auth = std::make_shared<RefusingSignOut>(platformAuthOf(Accounts::kDefaultSlot));
    // The lambda holds the shared pointer by value, which keeps the wrapper alive as long as the
    // app keeps the function. The return type is spelled out because a deduced one would drop the
    // reference and ask for a copy of an Auth. Slots other than the default get their plain
    // sign-in.
    openMany(int(chats.size()), [auth](const QString &slot) -> Auth & {
        return slot == Accounts::kDefaultSlot ? *auth : platformAuthOf(slot);
    });
    ASSERT_TRUE(services().session().user().has_value());
    auto *page = show(new LogOutScreen(services()));
    click(waitPart(page, "logout-confirm"));
    answer(true);
    // The thrown "network-request-failed" has to come out as words a person can read.
    EXPECT_TRUE(waitNotice("No internet connection."));
    EXPECT_TRUE(services().session().user().has_value());
    EXPECT_TRUE(page->isVisible());

    // Once the sign-out goes through, the page goes and the shell's first page is left.
    auth->refuse = false;
    // The same page is used again, so the failure must have left its button working.
    click(waitPart(page, "logout-confirm"));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return !services().session().user().has_value(); }, 5s));
}

TEST_F(Profile, SavingSendsTheProfileAndTheUsernameOnlyWhenItChanged)
{
    me(meJson("Seven", "seven"));
    // The answer echoes the name that was sent, so the session's name at the end proves both what
    // went out and that the answer was taken over.
    service.on("PATCH", "/v1/me", [](const FakeRequest &request) {
        const QJsonObject body = request.json().toObject();
        return FakeReply::json(meJson(body.value("name").toString(), "seven"));
    });
    open();
    auto *page = show(new EditProfileScreen(services()));
    shoot("edit-profile");
    // Three spaces trim to nothing, so the save stops before any request.
    typeName(page, "   ");
    run(page->save());
    EXPECT_EQ(notice(), "Name can't be empty");
    EXPECT_TRUE(service.requestsTo("/v1/me").isEmpty());

    typeName(page, "  Seven Stars  ");
    run(page->save());
    // ASSERT and not EXPECT, because the next line takes the first request of the list.
    ASSERT_EQ(service.requestsTo("/v1/me").size(), 1);
    // The two spaces on each side are trimmed before sending.
    EXPECT_EQ(service.requestsTo("/v1/me").first().json().toObject().value("name"), "Seven Stars");
    EXPECT_TRUE(service.requestsTo("/v1/me/username").isEmpty()) << "an unchanged username sends nothing";
    EXPECT_EQ(services().session().user()->name, "Seven Stars");
}

TEST_F(Profile, AUsernameRefusedAfterTheProfileKeepsThePageAndTheOldUser)
{
    me(meJson("Seven", "seven"));
    // The profile change succeeds and the username change after it is refused with 409, so the
    // save fails halfway.
    service.on("PATCH", "/v1/me", FakeReply::json(meJson("Seven Again", "seven")));
    service.on("PUT", "/v1/me/username", FakeReply::error(409, "username_taken"));
    // The lookup still calls the name free, as when somebody takes it between the check and the
    // save.
    service.on("GET", "/v1/usernames/seven_new", FakeReply::json(QJsonObject{{"available", true}}));
    open();
    auto *page = show(new EditProfileScreen(services()));
    page->usernameField()->setText("seven_new");
    // Waits for the lookup's answer, so that the save gets past the field's own check and meets
    // the refusal of the PUT.
    ASSERT_TRUE(waitUntil([&] { return page->usernameField()->status() == signin::UsernameStatus::available; }, 5s));
    typeName(page, "Seven Again");
    run(page->save());
    EXPECT_EQ(service.requestsTo("/v1/me").size(), 1);
    ASSERT_EQ(service.requestsTo("/v1/me/username").size(), 1);
    EXPECT_EQ(notice(), "Someone just took that username.");
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(services().session().user()->name, "Seven") << "the first answer is not handed on";

    // A cleared username field blocks the save.
    page->usernameField()->setText("");
    // Gives the field time to take in the empty text before the save reads its status.
    settle(200ms);
    run(page->save());
    EXPECT_EQ(notice(), "Pick an available username");
    // Still the one PATCH of the first save: the username is checked before the profile is sent.
    EXPECT_EQ(service.requestsTo("/v1/me").size(), 1);
}

TEST_F(Profile, ThePhotoChangesAtOnceAndACancelledPickChangesNothing)
{
    me(meJson("Seven", "seven"));
    FakeFilePicker picker;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString photo = folder.filePath("me.jpg");
    ASSERT_TRUE(image.save(photo));
    // Holds the upload's answer back, so the state in the middle of an upload can be looked at for
    // as long as needed.
    QList<FakeService::Answer> uploads;
    later("POST", "/v1/media", [&](const FakeRequest &, FakeService::Answer answer) { uploads.append(answer); });
    service.on("PATCH", "/v1/me", FakeReply::json(meJson("Seven", "seven", "/v1/media/new-photo")));
    open();
    auto *page = show(new EditProfileScreen(services()));

    // An empty list of files is how the picker reports a cancelled pick.
    picker.answer(QStringList()); // cancelled
    run(page->photoChoice("gallery"));
    EXPECT_FALSE(page->photoBusy());
    EXPECT_FALSE(page->localPhoto().has_value());
    EXPECT_TRUE(service.requestsTo("/v1/me").isEmpty());

    picker.answer(QStringList{photo});
    // Started without waiting: the task cannot finish until the test itself answers the upload
    // further down.
    startDetached(page->photoChoice("gallery"), "test");
    ASSERT_TRUE(waitUntil([&] { return uploads.size() == 1; }, 5s));
    EXPECT_TRUE(page->localPhoto().has_value()) << "the picked photo shows while it goes up";
    EXPECT_TRUE(page->photoBusy());
    shoot("edit-profile-photo");
    // The id given here must come back as "photo_media_id" in the PATCH, which ties the upload to
    // the profile change.
    uploads.takeFirst()(FakeReply::json(QJsonObject{{"id", "new-photo"}, {"kind", "photo"}}));
    ASSERT_TRUE(waitUntil([&] { return !page->photoBusy(); }, 5s));
    EXPECT_EQ(service.requestsTo("/v1/me").first().json().toObject().value("photo_media_id"), "new-photo");
    EXPECT_EQ(notice(), "Profile photo updated");
    // The address comes from the PATCH answer, not from the picked file.
    EXPECT_EQ(services().session().user()->photoUrl, QString("/v1/media/new-photo"));
}

TEST_F(Profile, TheNameHasTheKeysAndAMissingCameraSaysSoAndLeavesThePhoto)
{
    me(meJson("Seven", "seven"));
    FakeFilePicker picker;
    open();
    auto *page = show(new EditProfileScreen(services()));
    auto *name = page->findChild<ui::CleanField *>("profile-name");
    ASSERT_TRUE(name);
    EXPECT_TRUE(waitUntil([&] { return name->lineEdit()->hasFocus(); }, 2s)) << "the keys go to the name at once";
    // Makes the next pick fail instead of returning a file, which stands for a computer without a
    // camera.
    picker.answer(FakeFilePicker::Fail{});
    run(page->photoChoice("camera"));
    // The camera choice asks the picker once, for a photo, and does not fall back to the gallery.
    EXPECT_EQ(picker.asked, QStringList{"photo"});
    EXPECT_EQ(notice(), "Couldn't change the photo: no camera found");
    EXPECT_FALSE(page->photoBusy());
    EXPECT_FALSE(page->localPhoto().has_value());
    EXPECT_TRUE(service.requestsTo("/v1/me").isEmpty());
}

} // namespace
