#include "root/AppMain.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "desktop/DesktopSetup.h"
#include "media/MediaCache.h"
#include "media/QuickVideoRecording.h"
#include "platform/DesktopAuth.h"
#include "platform/DesktopShareSource.h"
#include "platform/FileDialogs.h"
#include "platform/LinkHandOff.h"
#include "platform/MediaStack.h"
#include "platform/Platform.h"
#include "platform/QuitSignals.h"
#include "root/App.h"
#include "root/ErrorHooks.h"
#include "root/LoginNotices.h"
#include "root/ChatPages.h"
#include "root/DesktopParts.h"
#include "root/Openers.h"
#include "screens/chat/composer/QuickVideoCameraSheet.h"
#include "startup/Services.h"
#include "startup/StartTrace.h"
#include "state/Accounts.h"
#include "state/DeepLinks.h"
#include "state/ExportArchive.h"
#include "state/PushService.h"
#include "state/QuickReaction.h"
#include "state/SessionController.h"
#include "state/ShareInbox.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "ui/WheelGlide.h"
#include "util/Detached.h"
#include "util/ErrorReport.h"
#include "util/Log.h"
#include "widgets/FileDialogs.h"
#include "widgets/OpeningCover.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace quillmar {

ProcessValues &processValues()
{
    static ProcessValues values;
    return values;
}

namespace {

// No media stack in this build or on this machine: no camera at all.
class NoCameras : public CameraLayer {
public:
    QCoro::Task<QList<CameraDescription>> cameras() override { co_return QList<CameraDescription>(); }
    std::unique_ptr<CameraCapture> open(const CameraDescription &, const CaptureSettings &) override { return nullptr; }
};

// The quick-video kit over the system's cameras (loaded with the media stack on the first
// recording) and the composer's camera question.
void installSystemQuickVideoKit()
{
    auto layer = []() -> std::shared_ptr<CameraLayer> {
        try {
            return mediaStack().cameraLayer();
        } catch (const MediaStackMissing &) {
            return std::make_shared<NoCameras>();
        }
    };
    useQuickVideoKit(std::make_shared<CameraQuickVideoKit>(layer, askQuickVideoCamera));
}


const QString kPlace = QStringLiteral("start-up");

// Everything start-up makes, kept for the life of the process and let go in reverse.
struct Running {
    std::unique_ptr<RunningLock> lock;
    std::unique_ptr<LinkHandOff> links;
    std::unique_ptr<DesktopShareSource> shares;
    std::unique_ptr<Openers> openers;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Services> services;

    ~Running()
    {
        // The window (and with it the signed-in root) goes before the services it uses.
        window.reset();
        setErrorReportSink({});
        processValues().debugEvent = {};
        processValues().navigator = nullptr;
        services.reset();
    }
};

// A display to show a message box on: not the offscreen and minimal platforms of tests.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void cannotStart(const QString &error)
{
    const QString text = QStringLiteral("Quillmar can't start: ") + error;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (hasDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Quillmar"), text);
}

void sendQuietly(ApiClient &api, QJsonObject event)
{
    // A report or event that can't be sent is dropped.
    (void)[](ApiClient &client, QJsonObject one) -> QCoro::Task<> {
        try {
            QList<QJsonObject> batch;
            batch.append(std::move(one));
            co_await client.sendDebugLog(std::move(batch));
        } catch (...) {
        }
    }(api, std::move(event));
}

QCoro::Task<> startUp(Running &running, std::optional<QString> link, QStringList files)
{
    // 1. Smooth wheel scrolling: one glide for every list and page of the desktop build.
    if (isDesktop())
        ui::SmoothWheelBinding::ensureInitialized();
    // 3. The theme settings, then the desktop: one copy per folder, SQLite, the window, logins.
    std::unique_ptr<ThemeSettings> theme = ThemeSettings::load();
    const bool dark = theme->appearance().mode() == ThemeMode::Dark
                      || (theme->appearance().mode() == ThemeMode::System && theme::systemBrightness() == Brightness::Dark);
    DesktopSetup::Prepared prepared = co_await DesktopSetup::prepare(dark);
    if (prepared.result == DesktopSetup::Result::OtherCopy) {
        // The running copy takes the files and the link and comes to the front.
        if (!files.isEmpty()) {
            const bool handed = co_await LinkHandOff::handOverFiles(prepared.folder, files);
            if (!handed)
                logNote(QStringLiteral("links: the running copy did not take the files"));
        }
        if (link || files.isEmpty()) {
            const bool delivered = co_await LinkHandOff::handOver(prepared.folder, link.value_or(QString()));
            if (!delivered && link)
                logNote(QStringLiteral("links: the running copy did not take the link"));
        }
        QCoreApplication::exit(0);
        co_return;
    }
    if (prepared.result == DesktopSetup::Result::Failed) {
        cannotStart(prepared.error);
        QCoreApplication::exit(1);
        co_return;
    }
    running.lock = std::move(prepared.lock);
    running.window = std::move(prepared.window);
    running.links = std::make_unique<LinkHandOff>(prepared.folder, link, files);
    running.links->listen();
    // Archives unpacked for imports of an earlier run; only the one running copy gets here.
    exportarchive::removeLeftovers();
    QWidget *window = running.window.get();
    QObject::connect(running.links.get(), &LinkHandOff::secondCopyStarted, window, [window] {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });

    // 4. The fonts' licence texts ship beside the fonts; Qt keeps no licence registry.
    // 5. The client's description.
    co_await ClientInfo::load();
    // 7. The error hooks.
    if (auto *application = qobject_cast<QuillmarApplication *>(QCoreApplication::instance()))
        application->installFrameworkHook();
    installPlatformHook();
    // 8. Push runs on phones only.
    PushService::setUpBackgroundHandler();
    // 10, 11. The saved accounts.
    std::unique_ptr<Accounts> accounts = Accounts::load(&platformAuthOf);
    processValues().startsSignedIn = accounts->signedIn();
    // 13. The quick reaction, not waited for.
    startDetached(QuickReaction::load(), QStringLiteral("quick reaction"));
    // 14. Requests sign with the current account's login; once the accounts are gone (the
    // service tree going down) nobody is signed in.
    const QPointer<Accounts> accountsOf(accounts.get());
    ApiClient::AuthSource signedIn = [accountsOf]() -> Auth * { return accountsOf ? &accountsOf->auth() : nullptr; };
    // 15. The one main client; error reports go through it from now on.
    auto api = std::make_unique<ApiClient>(false, nullptr, ApiClient::tokensOf(std::move(signedIn)));
    ApiClient *client = api.get();
    setErrorReportSink([client](QJsonObject event) { sendQuietly(*client, std::move(event)); });
    // 16. Push and the media cache.
    auto push = std::make_unique<PushService>(*api);
    auto media = std::make_unique<MediaCache>(*api);
    // 17. Push, links and shares, none waited for.
    startDetached(push->init(), QStringLiteral("push"));
    DeepLinks::instance().init(*running.links);
    ShareInbox::instance().init();
    running.shares = std::make_unique<DesktopShareSource>(
        *running.links, [](const QStringList &paths) { ShareInbox::instance().publishFiles(paths); });
    // Quick videos record from the system's cameras (the media stack loads on the first one).
    installSystemQuickVideoKit();
    // 18. Single events for the debug log.
    processValues().debugEvent = [client](QJsonObject event) { sendQuietly(*client, std::move(event)); };
    // 19. The service tree, with the app root innermost.
    Services::Parts parts;
    parts.api = std::move(api);
    parts.push = std::move(push);
    parts.media = std::move(media);
    parts.accounts = std::move(accounts);
    parts.theme = std::move(theme);
    parts.desktopLogin = &DesktopAuth::forSlot;
    // Screens open chats through the root's chat pages.
    parts.chats = [](Services &services) { return std::make_unique<ChatPages>(services); };
    addDesktopParts(parts);
    running.services = std::make_unique<Services>(std::move(parts));
    running.services->session().clearShareShortcuts = [] { ShareInbox::instance().clear(); };
    starttrace::step("services");
    // 20. The app in the window.
    running.openers = std::make_unique<Openers>(running.services.get());
    auto *app = new App(*running.services, *running.openers);
    processValues().navigator = &app->navigator();
    if (isDesktop())
        tellAboutLogins(app->notices());
    auto *layout = new QVBoxLayout(running.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (isDesktop()) {
        layout->addWidget(app);
    } else {
        // A phone hands over from its launch screen through the opening cover.
        widgets::OpeningInputs opening;
        opening.startsSignedIn = [] { return processValues().startsSignedIn; };
        opening.note = [](QJsonObject event) {
            if (processValues().debugEvent)
                processValues().debugEvent(std::move(event));
        };
        auto *show = new widgets::OpeningShow(widgets::OpeningPictures::load(), std::move(opening));
        show->setApp(app);
        layout->addWidget(show);
    }
    starttrace::step("app in the window");
}

} // namespace

int appMain(int argc, char **argv)
{
    starttrace::step("main");
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmar"));
    QuillmarApplication application(argc, argv);
    starttrace::step("application object");
    starttrace::watchPaints(application);
    quitOnTerminationSignals();
    // The desktop file picker opens the kit's dialogs.
    setFileDialogs(&widgets::QtFileDialogs::instance());

    const std::optional<QString> link = LinkHandOff::linkInArguments(application.arguments().mid(1));
    const QStringList files = LinkHandOff::filesInArguments(application.arguments().mid(1));
    int code = 0;
    {
        Running running;
        QTimer::singleShot(0, &application, [&running, link, files] {
            startDetached(
                [](Running &state, std::optional<QString> given, QStringList opened) -> QCoro::Task<> {
                    try {
                        co_await startUp(state, std::move(given), std::move(opened));
                    } catch (...) {
                        reportException(std::current_exception(), QStringLiteral("start-up"));
                        cannotStart(QStringLiteral("an unexpected error (see the log)."));
                        QCoreApplication::exit(1);
                    }
                }(running, link, files),
                kPlace);
        });
        code = application.exec();
    }
    return code;
}

} // namespace quillmar
