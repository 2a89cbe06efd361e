// What the desktop says about keeping logins: a sign-in the secure store did not keep shows a
// notice in the app's notice host, and a start-up without a secure store says once that a login
// lasts only until the program ends. With a working store neither is shown.
#include "root/LoginNotices.h"

#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "widgets/TopNotice.h"

#include "support/FakeSecureStore.h"
#include "support/RunTask.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeSecureStore;

namespace {

class LoginNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_shared<FakeSecureStore>();
        DesktopAuth::useStore(store);
        DesktopAuth::resetStoreProblem();
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        window.resize(640, 480);
        host = new widgets::TopNoticeMessenger(new QWidget, &window);
        host->setGeometry(window.rect());
        window.show();
    }
    void TearDown() override
    {
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        DesktopAuth::resetStoreProblem();
        DesktopAuth::useStore(std::make_shared<FakeSecureStore>());
    }

    // A new run of the program: the logins read from the store, then the app root listens.
    void start()
    {
        test::run(DesktopAuth::loadAll());
        tellAboutLogins(*host);
        test::waitUntil([] { return false; }, 50ms);
    }

    std::shared_ptr<FakeSecureStore> store;
    QWidget window;
    widgets::TopNoticeMessenger *host = nullptr;
};

TEST_F(LoginNotices, WithoutASecureStoreStartUpAndEverySignInSaySo)
{
    store->mode = FakeSecureStore::Mode::Missing;
    start();
    EXPECT_EQ(host->currentText(), kLoginsNotKept);
    EXPECT_EQ(widgets::noticeTone(kLoginsNotKept), widgets::NoticeTone::problem);

    host->removeCurrentNotice();
    EXPECT_FALSE(test::run(DesktopAuth::forSlot("account2").signInWithToken("tok")));
    const QString said = host->currentText();
    EXPECT_TRUE(said.startsWith("This login could not be saved")) << said.toStdString();
    // Told as a problem, not with the check mark that "saved" alone would earn.
    EXPECT_EQ(widgets::noticeTone(said), widgets::NoticeTone::problem);
}

TEST_F(LoginNotices, AStoreThatRefusesOneWriteIsToldAtThatSignInOnly)
{
    start();
    EXPECT_EQ(host->currentId(), 0); // a working store: no note at start

    EXPECT_TRUE(test::run(DesktopAuth::forSlot(Accounts::kDefaultSlot).signInWithToken("tok")));
    EXPECT_EQ(host->currentId(), 0);

    store->refuseWrites = true;
    EXPECT_FALSE(test::run(DesktopAuth::forSlot("account3").signInWithToken("tok")));
    EXPECT_EQ(host->currentText(), loginNotSavedNotice(DesktopAuth::kNotSaved));
}

} // namespace
