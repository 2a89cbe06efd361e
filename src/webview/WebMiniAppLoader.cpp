// Loads the browser-engine module when the first mini-app view is made.
#include "webview/WebMiniAppView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <unistd.h>

// Qt's own setter of the context every shared-context window shares: what the application object
// calls when Qt::AA_ShareOpenGLContexts is set before it, kept for the engine's late start.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace quillmar {

namespace {

Q_LOGGING_CATEGORY(lcWebView, "quillmar.webview")

using MakeView = MiniAppView *(*)(QWidget *parent, MiniAppViewHooks *hooks);

QString &modulePath()
{
    static QString path;
    return path;
}

// The engine's views share their GL resources through one global context, which the application
// object makes only when told to before it exists. Made here instead, as it would have been made
// there, just before the engine loads: a session that opens no mini app makes no GL context.
void shareContextsFromNow()
{
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto *context = new QOpenGLContext(QCoreApplication::instance()); // for the process
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qCInfo(lcWebView) << "no GL context for the mini-app views: the engine draws in software";
    qt_gl_set_global_share_context(context);
}

MakeView loadModule()
{
    shareContextsFromNow();
    const QString place = !modulePath().isEmpty()
                              ? modulePath()
                              : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillmar-webview.so"));
    auto *module = new QLibrary(place); // kept for the process: the engine is never unloaded
    if (auto make = reinterpret_cast<MakeView>(module->resolve("quillmarMakeWebMiniAppView")))
        return make;
    qCWarning(lcWebView) << "the mini-app view module can't be loaded:" << module->errorString();
    delete module;
    return nullptr;
}

} // namespace

std::unique_ptr<MiniAppView> makeWebMiniAppView(QWidget *parent, MiniAppViewHooks hooks)
{
    static const MakeView make = loadModule();
    if (!make)
        return nullptr;
    return std::unique_ptr<MiniAppView>(make(parent, &hooks));
}

QString webMiniAppViewRefusal(bool asRoot, const QProcessEnvironment &environment)
{
    if (!asRoot)
        return {};
    const QString disabled = environment.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    if (!disabled.isEmpty() && disabled != QLatin1String("0"))
        return {};
    const QStringList flags =
        environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (flags.contains(QLatin1String("--no-sandbox")))
        return {};
    return QStringLiteral("Mini apps can't be opened while Quillmar runs as root: the browser's sandbox can't start "
                          "for the root user. Start Quillmar as your own user to use this app.");
}

void useWebMiniAppViews(const QString &module)
{
    modulePath() = module;
    setMiniAppViewMaker(&makeWebMiniAppView);
    setMiniAppViewRefusal(
        [] { return webMiniAppViewRefusal(::geteuid() == 0, QProcessEnvironment::systemEnvironment()); });
}

} // namespace quillmar
