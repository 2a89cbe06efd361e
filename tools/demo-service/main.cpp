// quillmar-demo-service: a local service with sample data for trying Quillmar on one machine.
// Its first line on stdout is the address it listens on; what happens (sign-ins, codes) follows
// there, unknown operations are noted on stderr. It keeps nothing on disk.
#include "DemoService.h"
#include "DemoWorld.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace quillmar::demo;

namespace {

// Also handed to the service as `options.say`, so its lines and those of main go through the same
// path.
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    // When stdout is a pipe it is buffered in blocks; without the flush, a script waiting for the
    // address would not see it until the buffer filled or the program ended.
    std::fflush(stdout);
}

// Writes to stderr so that the first line on stdout can only be the address, and returns the exit
// code so that main can end with `return fail(...)`.
int fail(const QString &text)
{
    std::fprintf(stderr, "quillmar-demo-service: %s\n", text.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked while this object is constructed, so QT_QPA_PLATFORM has to be
    // set before it.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quillmar-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local Quillmar service with sample data."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
        QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Sample data to serve (JSON)."), QStringLiteral("FILE"));
    const QCommandLineOption approve(QStringLiteral("approve-after"),
        QStringLiteral("Seconds until a sign-in is approved (0: on Enter)."), QStringLiteral("SECONDS"),
        QStringLiteral("3"));
    const QCommandLineOption stage(QStringLiteral("stage"),
        QStringLiteral("Where a sign-in leads first: login-password (the password is \"demo\"), profile-setup, "
                       "verify-email, add-phone (the code is 123456) or ready."),
        QStringLiteral("STAGE"), QStringLiteral("ready"));
    const QCommandLineOption ring(QStringLiteral("ring-after"),
        QStringLiteral("Seconds after a sign-in is through (its stage included) until the friend calls (no media; answered, they hang up after 10 s)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption offerUpdate(QStringLiteral("offer-update"),
        QStringLiteral("The desktop version check offers a newer build (its page opens in the browser)."));
    parser.addOptions({port, seed, approve, stage, ring, offerUpdate});
    // Ends the program by itself for --help or an unknown option; the code below only sees options
    // that parsed.
    parser.process(application);

    bool okay = false;
    // `okay` turns false for empty, negative or non-numeric text. The upper limit is checked
    // before the cast to quint16 further down: 65536 would wrap to 0 there and ask for a free
    // port.
    const uint portNumber = parser.value(port).toUInt(&okay);
    if (!okay || portNumber > 65535)
        return fail(QStringLiteral("--port takes a number from 0 to 65535"));
    const double seconds = parser.value(approve).toDouble(&okay);
    if (!okay || seconds < 0 || seconds > 3600)
        return fail(QStringLiteral("--approve-after takes seconds from 0 to 3600"));

    // Without --seed the sample data comes from the Qt resources built into the program, so no
    // file has to be found on disk.
    QFile seedFile(parser.isSet(seed) ? parser.value(seed) : QStringLiteral(":/demo/seed.json"));
    if (!seedFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("can't read the seed %1: %2").arg(seedFile.fileName(), seedFile.errorString()));
    World world;
    try {
        // The current time is passed in, in UTC, rather than read by the seed code.
        world = World::fromSeed(seedFile.readAll(), QDateTime::currentDateTimeUtc());
    } catch (const SeedError &error) {
        return fail(
            QStringLiteral("the seed %1 is not usable: %2").arg(seedFile.fileName(), QString::fromUtf8(error.what())));
    }

    const std::optional<StartStage> startStage = startStageNamed(parser.value(stage));
    if (!startStage)
        return fail(QStringLiteral("--stage takes login-password, profile-setup, verify-email, add-phone or ready"));

    Options options;
    options.port = quint16(portNumber);
    options.stage = *startStage;
    // Fractions count down to the millisecond: 2.5 gives 2500 ms. Zero leaves the optional empty,
    // which means no timer and turns on the Enter key below.
    if (seconds > 0)
        options.approveAfter = std::chrono::milliseconds(qint64(seconds * 1000));
    else
        options.approveAfter.reset();
    // Unlike --approve-after, 0 is an ordinary delay here; leaving the option out is what keeps
    // the friend from calling.
    if (parser.isSet(ring)) {
        const double ringSeconds = parser.value(ring).toDouble(&okay);
        if (!okay || ringSeconds < 0 || ringSeconds > 3600)
            return fail(QStringLiteral("--ring-after takes seconds from 0 to 3600"));
        options.ringAfter = std::chrono::milliseconds(qint64(ringSeconds * 1000));
    }
    options.offerUpdate = parser.isSet(offerUpdate);
    options.say = say;
    // The world is moved into the service, so `world` must not be used after this line.
    DemoService service(std::move(world), options);
    if (!service.isListening())
        return fail(QStringLiteral("can't listen on 127.0.0.1:%1").arg(portNumber));
    // Printed only once the service is listening, so whoever reads the address can connect at
    // once.
    say(service.baseUrl());
    say(QStringLiteral("Codes sent by email are ") + DemoService::kDemoCode);

    // With --approve-after 0, Enter on the terminal approves what waits; with --stage verify-email it
    // also opens the verification link.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(!options.approveAfter.has_value() || options.stage == StartStage::verifyEmail);
    // With `service` as the context object, the connection ends when the service is destroyed.
    // Capturing by reference works because both objects live in main until exec() returns.
    QObject::connect(&input, &QSocketNotifier::activated, &service, [&input, &service] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again and keep the event loop busy.
        if (got <= 0) {
            input.setEnabled(false); // the terminal is gone
            return;
        }
        service.approveWaiting();
    });
    return application.exec();
}
