#pragma once
// What the credential tests share: a signed-in session over the fake service, a page to start
// from inside a navigator with (or without) a notice area, a task that runs on its own while the
// test drives the screens, and pictures of what shows.

#include "screens/signin/OwnerProof.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "util/Detached.h"

#include "SigninFixture.h"

#include <QDir>

#include <memory>
#include <optional>

namespace quillmar::test {

inline const QString kPasswordRoute = QStringLiteral("/v1/auth/password");

// Starts `task` and hands back where its answer lands.
template<typename T>
std::shared_ptr<std::optional<T>> launch(QCoro::Task<T> task)
{
    auto answer = std::make_shared<std::optional<T>>();
    startDetached([](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(inner));
    }(std::move(task), answer), QStringLiteral("test"));
    return answer;
}

class CredentialsFixture : public SigninFixture {
protected:
    void SetUp() override
    {
        SigninFixture::SetUp();
        signIn(sessionAnswer(7, true), Stage::ready);
    }
    void TearDown() override
    {
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        SigninFixture::TearDown();
    }

    // A blank first page; `withNotices` false leaves the window without a notice area.
    QWidget *startPage(bool withNotices = true)
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("start"));
        if (withNotices) {
            show(page);
        } else {
            window = std::make_unique<QWidget>();
            window->resize(480, 800);
            navigator = new ui::Navigator(window.get());
            navigator->setGeometry(window->rect());
            navigator->push(page, ui::PageOptions{.name = QStringLiteral("screen")});
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return page;
    }

    template<typename T>
    T *top() const
    {
        if (!navigator->topRoute())
            return nullptr;
        QWidget *page = navigator->topRoute()->page();
        if (auto *self = qobject_cast<T *>(page))
            return self;
        return page ? page->findChild<T *>() : nullptr;
    }
    template<typename T>
    T *waitTop(std::chrono::milliseconds limit = std::chrono::seconds(3))
    {
        T *found = nullptr;
        waitUntil([&] { return (found = top<T>()) != nullptr; }, limit);
        return found;
    }
    // The alert on top, once it is there.
    ui::AlertContent *alert() { return waitTop<ui::AlertContent>(); }
    void choose(ui::AlertContent *shown, const QString &label)
    {
        ASSERT_NE(shown, nullptr);
        ui::Button *button = buttonIn(shown, label);
        ASSERT_NE(button, nullptr) << label.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString noticeShown()
    {
        waitUntil([&] { return notices && !notices->currentText().isEmpty(); }, std::chrono::seconds(3));
        return notices ? notices->currentText() : QString();
    }

    // The window in both themes, as `name`-light.png and `name`-dark.png.
    void shoot(const QString &name)
    {
#ifdef QUILLMAR_SHOTS_DIR
        for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2));
            QTest::qWait(400); // pages and dialogs have come in
            QDir().mkpath(QUILLMAR_SHOTS_DIR);
            window->grab().save(QDir(QUILLMAR_SHOTS_DIR)
                                    .filePath(name + (brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png")));
        }
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2));
#else
        (void)name;
#endif
    }
};

} // namespace quillmar::test
