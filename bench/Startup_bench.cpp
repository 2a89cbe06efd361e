// A cold start of the real quillmar program to its first painted sign-in QR code, beside an empty
// Qt Widgets window of the same size started the same way (quillmar_empty_window, a program that
// links Qt Widgets alone: a QApplication, one QWidget shown, its first paint), and beside the same
// window holding one QLabel of text in the theme's body font (the first text of any kind makes Qt
// build its font database and load a font: a cost of Qt's, not ours). All are timed from the
// launch to the line the program prints at that paint; a fresh home folder each time, the service
// the fake one of the tests on a loopback port. The program runs with QUILLMAR_TRACE_START=1, and
// the steps of its median run are printed. Target: within 1.5x of the empty window; the ratio to
// the labelled window is printed beside it.
//
//   quillmar_Startup_bench [runs, default 7]
// The platform is the environment's (QT_QPA_PLATFORM), offscreen when none is set; for figures
// that match a desktop run it under Xvfb with QT_QPA_PLATFORM=xcb.
#include "support/FakeService.h"
#include "theme/Theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

struct Run {
    double ms = -1;
    double cpuMs = -1; // the processor time the program had used by its paint
    QStringList trace;
};

// "... cpu 12.3 ms ...": the processor time a program reports.
double cpuIn(const QByteArray &line)
{
    const qsizetype at = line.indexOf("cpu ");
    if (at < 0)
        return -1;
    bool ok = false;
    const double ms = line.mid(at + 4).split(' ').value(0).toDouble(&ok);
    return ok ? ms : -1;
}

// Starts `program` and waits for the stderr line that contains `marker`, running this process's
// event loop meanwhile (the loopback service answers from it); the same for both sides.
Run timed(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
          const QByteArray &marker)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    Run run;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray pending;
    // Until the paint, and the processor time reported with it or on the line after it (a second
    // at most: a program that reports none is timed by the wall clock alone).
    while ((run.ms < 0 || (run.cpuMs < 0 && clock.elapsed() < run.ms + 1000)) && clock.elapsed() < 30000
           && process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process.waitForReadyRead(1);
        pending += process.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("quillmar start:"))
                run.trace << QString::fromUtf8(line);
            if (line.startsWith("quillmar start: cpu ")) {
                run.cpuMs = cpuIn(line);
                break;
            }
            if (line.contains(marker)) {
                run.ms = clock.nsecsElapsed() / 1e6;
                run.cpuMs = cpuIn(line);
            }
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;

    FakeService service;
    service.on("POST", "/v1/desktop/qr",
               FakeReply::json(QJsonObject{{"qr", "quillmar://login?token=Qr1_Tok-abcdefghijklmnopqrstuvwxyz0123456789"},
                                           {"secret", "wait-secret-1"},
                                           {"expires_in", 120}}));
    FakeReply pending = FakeReply::json(QJsonObject{{"state", "pending"}});
    pending.headDelay = 20s;
    service.on("POST", "/v1/desktop/qr/wait", pending);

    // The theme's body text, as the labelled window shows it.
    const theme::TextStyle body = theme::buildTextTheme(theme::seedScheme(Brightness::Light)).bodyMedium;
    const QStringList labelArguments{QStringLiteral("--label"), body.family(),
                                     QString::number(int(std::lround(body.size)))};

    std::vector<double> ours, bare, ourCpu, bareCpu, labelled, labelledCpu;
    std::vector<Run> ourRuns;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLMAR_HOME", home.path());
        environment.insert("QUILLMAR_API_BASE", service.baseUrl());
        environment.insert("QUILLMAR_TRACE_START", "1");
        // No secure store: nothing of a real login is read or kept.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmar-bench-no-bus");
        const Run emptyRun =
            timed(QStringLiteral(QUILLMAR_EMPTY_WINDOW), {}, environment, "empty window painted");
        const Run labelRun = timed(QStringLiteral(QUILLMAR_EMPTY_WINDOW), labelArguments, environment,
                                   "window with a label painted");
        const Run ourRun = timed(QStringLiteral(QUILLMAR_PROGRAM), {}, environment, "sign-in QR painted");
        if (labelRun.ms > 0)
            labelled.push_back(labelRun.ms);
        if (labelRun.cpuMs > 0)
            labelledCpu.push_back(labelRun.cpuMs);
        if (emptyRun.ms > 0)
            bare.push_back(emptyRun.ms);
        if (emptyRun.cpuMs > 0)
            bareCpu.push_back(emptyRun.cpuMs);
        if (ourRun.cpuMs > 0)
            ourCpu.push_back(ourRun.cpuMs);
        if (ourRun.ms > 0) {
            ours.push_back(ourRun.ms);
            ourRuns.push_back(ourRun);
        } else {
            std::printf("run %d: the program showed no QR code within 30 s\n", i + 1);
        }
    }
    const double ourMedian = median(ours);
    const double bareMedian = median(bare);
    std::printf("cold start to the first painted QR code: median %.1f ms of %zu runs\n", ourMedian, ours.size());
    std::printf("  an empty Qt Widgets window to its first paint: median %.1f ms of %zu runs\n", bareMedian, bare.size());
    std::printf("  ratio %.2fx (target 1.5x)\n", bareMedian > 0 ? ourMedian / bareMedian : 0.0);
    const double labelMedian = median(labelled);
    std::printf("  the same window with one label of body text: median %.1f ms of %zu runs, ratio %.2fx\n", labelMedian,
                labelled.size(), labelMedian > 0 ? ourMedian / labelMedian : 0.0);
    // On a busy machine the wall clock counts other programs' turns too; the processor time each
    // program used by its paint does not.
    const double ourCpuMedian = median(ourCpu);
    const double bareCpuMedian = median(bareCpu);
    const double labelCpuMedian = median(labelledCpu);
    std::printf("  processor time used by the paint: %.1f ms beside %.1f ms, ratio %.2fx; beside %.1f ms with the label, "
                "ratio %.2fx\n",
                ourCpuMedian, bareCpuMedian, bareCpuMedian > 0 ? ourCpuMedian / bareCpuMedian : 0.0, labelCpuMedian,
                labelCpuMedian > 0 ? ourCpuMedian / labelCpuMedian : 0.0);
    if (!ourRuns.empty()) {
        std::sort(ourRuns.begin(), ourRuns.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
        std::printf("  the median run's steps:\n");
        for (const QString &line : ourRuns[ourRuns.size() / 2].trace)
            std::printf("    %s\n", qPrintable(line));
    }
    return 0;
}
