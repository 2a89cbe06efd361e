#pragma once
// A signed-in desktop slot over the fake service, for the stage screens: the service tree of the
// tests, a session that has settled at the stage the service's answer gives, and a host window
// with a navigator inside the app's notice host (dialogs and bars need both).

#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

#include "support/DesktopFixture.h"
#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmar::test {

inline const QString kSessionRoute = QStringLiteral("/v1/auth/session");

inline QJsonObject meJson(qint64 id, bool complete, std::optional<QString> email = std::nullopt,
                          QString name = QStringLiteral("Ada"))
{
    QJsonObject me{{"id", id}, {"name", name}, {"profile_complete", complete}, {"needs_phone", false}};
    if (email)
        me.insert("email", *email);
    return me;
}

inline FakeReply sessionAnswer(qint64 id, bool complete, QString name = QStringLiteral("Ada"))
{
    return FakeReply::json(QJsonObject{{"user", meJson(id, complete, std::nullopt, name)}});
}

class SigninFixture : public DesktopFixture {
protected:
    // Signs the default slot in with `answer` as the service's session answer and waits for `stage`.
    void signIn(FakeReply answer, Stage stage)
    {
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        service.on("POST", kSessionRoute, std::move(answer));
        tree = std::make_unique<TestTree>(folder.path());
        ASSERT_TRUE(waitUntil([&] { return session().stage() == stage; }, std::chrono::seconds(5)));
    }

    SessionController &session() const { return tree->services->session(); }
    ApiClient &api() const { return tree->services->api(); }
    int sessionChecks() const { return int(service.requestsTo(kSessionRoute).size()); }

    // Shows `screen` as the first page of a navigator inside a notice host.
    template<typename Screen>
    Screen *show(Screen *screen)
    {
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        navigator = new ui::Navigator;
        notices = new widgets::TopNoticeMessenger(navigator, window.get());
        notices->setGeometry(window->rect());
        navigator->push(screen, ui::PageOptions{.name = QStringLiteral("screen")});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return screen;
    }

    static ui::Button *buttonIn(const QWidget *root, const QString &label)
    {
        for (auto *found : root->findChildren<ui::Button *>())
            if (found->label() == label)
                return found;
        return nullptr;
    }

    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *notices = nullptr;
};

} // namespace quillmar::test
