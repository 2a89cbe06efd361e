#include "desktop/DesktopSetup.h"

#include "config/AppConfig.h"
#include "desktop/DesktopNotices.h"
#include "platform/DesktopAuth.h"
#include "startup/StartTrace.h"
#include "theme/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <sqlite3.h>

namespace quillmar {

std::unique_ptr<QWidget> DesktopSetup::makeWindow(bool dark)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(kTitle);
    window->setMinimumSize(kMinimumSize);
    window->resize(kWindowSize);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, backgroundFor(dark));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));
    }
    return window;
}

QCoro::Task<DesktopSetup::Prepared> DesktopSetup::prepare(bool dark)
{
    Prepared prepared;
    // 1. The application-support folder.
    prepared.folder = appSupportDir();
    // 2. One copy per folder.
    prepared.lock = onlyCopy(prepared.folder);
    switch (prepared.lock->outcome()) {
    case RunningLock::Outcome::Held:
        break;
    case RunningLock::Outcome::OtherCopy:
        prepared.result = Result::OtherCopy;
        co_return prepared;
    case RunningLock::Outcome::Failed:
        prepared.result = Result::Failed;
        prepared.error = prepared.lock->error();
        co_return prepared;
    }
    // 3. SQLite loaded and usable before any real database opens.
    sqlite3 *probe = nullptr;
    sqlite3_open(":memory:", &probe);
    sqlite3_close(probe);
    // 4. The databases folder (the local database layer puts each user's file there).
    if (!QDir(prepared.folder).mkpath(kDatabasesFolder)) {
        prepared.result = Result::Failed;
        prepared.error = QStringLiteral("The folder %1 can't be created.")
                             .arg(QDir::toNativeSeparators(QDir(prepared.folder).filePath(kDatabasesFolder)));
        co_return prepared;
    }
    // 5, 6. The window, shown when ready: dark frame first when dark, then shown and focused.
    prepared.window = makeWindow(dark);
    QWidget *window = prepared.window.get();
    if (dark)
        setWindowBrightness(*window, Brightness::Dark);
    QTimer::singleShot(0, window, [window] {
        window->show();
        starttrace::step("window shown");
        window->raise();
        window->activateWindow();
    });
    // 7. The stored desktop logins (each store call has its own time limit).
    co_await DesktopAuth::loadAll();
    // 8. Desktop notifications (never fails: without a server they stay off).
    co_await DesktopNotices::setup(prepared.folder);
    prepared.result = Result::Ready;
    co_return prepared;
}

void setWindowBrightness(QWidget &window, Brightness brightness)
{
    // Qt offers no way to colour the frame on Linux; the request is kept on the window, where
    // the platform's own frame may read it.
    window.setProperty("quillmarBrightness", brightness == Brightness::Dark ? QStringLiteral("dark")
                                                                             : QStringLiteral("light"));
}

std::function<void(QWidget &, Brightness)> WindowFollowsTheme::applyBrightness = &setWindowBrightness;

WindowFollowsTheme::WindowFollowsTheme(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &WindowFollowsTheme::follow);
}

void WindowFollowsTheme::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
}

void WindowFollowsTheme::showEvent(QShowEvent *)
{
    follow();
}

void WindowFollowsTheme::follow()
{
    const Brightness now = theme::CurrentTheme::instance().brightness();
    if (m_applied == now)
        return;
    m_applied = now;
    if (QWidget *top = window(); top && applyBrightness)
        applyBrightness(*top, now);
}

} // namespace quillmar
