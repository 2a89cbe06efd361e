/*
 * Opens addresses by running the system's opener as a child process, and turns its exit, its
 * failure to start or a time limit into one yes or no. The coroutine, the process handlers and the
 * timer share one Launch record; whichever reports first decides, and its signal resumes the
 * coroutine. Callers reach the launcher through urlLauncher(), which prefers an installed one at
 * each call.
 */
#include "platform/UrlLauncher.h"

#include "util/Log.h"
#include "util/TimeLimit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QCoro/QCoroSignal>

#include <memory>

namespace quillmar {

using namespace std::chrono_literals;

std::chrono::milliseconds launchWait = 4s;

namespace {

// How one launch ended, decided once: by the opener's end, its failure to start, or the wait.
struct Launch {
    bool settled = false;
    bool opened = false;
    DoneSignal signal;

    // The first report wins. If the wait ran out and gave true, an opener that exits with an error
    // minutes later changes nothing.
    void settle(bool ok)
    {
        if (settled)
            return;
        settled = true;
        opened = ok;
        Q_EMIT signal.done();
    }
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override
    {
        const QString address = url.toString(QUrl::FullyEncoded);
        if (!url.isValid() || url.scheme().isEmpty() || address.startsWith(u'-'))
            co_return false;
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            co_return QDesktopServices::openUrl(url);
        // Shared because the handlers and the timer can outlive this coroutine, which returns once
        // the launch is settled.
        auto launch = std::make_shared<Launch>();
        // The process stays while its program runs, past this wait (a browser it started keeps
        // it), and goes when it ends or with the application.
        auto *process = new QProcess(QCoreApplication::instance());
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [launch, process](int code, QProcess::ExitStatus status) {
                             const bool ok = status == QProcess::NormalExit && code == 0;
                             if (!ok && !launch->settled)
                                 logNote(QStringLiteral("the system's opener found no program for an address (exit %1)")
                                             .arg(status == QProcess::NormalExit ? code : -1));
                             launch->settle(ok);
                             process->deleteLater();
                         });
        // finished() does not come for a program that failed to start, so that case is settled and
        // cleaned up here. A crash does bring finished(), hence the early return for other errors.
        QObject::connect(process, &QProcess::errorOccurred, process, [launch, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            logNote(QStringLiteral("the system's opener could not start: ") + process->errorString());
            launch->settle(false);
            process->deleteLater();
        });
        // An opener still running after the wait counts as having taken the address.
        QTimer::singleShot(launchWait, &launch->signal, [launch] { launch->settle(true); });
        process->start(opener, QStringList{address});
        // A start that fails at once may have settled already; its signal would be past, and
        // waiting for it would not end.
        if (!launch->settled)
            co_await qCoro(&launch->signal, &DoneSignal::done);
        co_return launch->opened;
    }
};

UrlLauncher *g_installed = nullptr;

} // namespace

UrlLauncher &urlLauncher()
{
    static DesktopUrlLauncher desktop;
    return g_installed ? *g_installed : desktop;
}

void setUrlLauncher(UrlLauncher *launcher)
{
    g_installed = launcher;
}

} // namespace quillmar
