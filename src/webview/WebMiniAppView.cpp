// The browser-engine side of the mini-app view, built as a module of its own that the program
// loads when the first mini app opens (see WebMiniAppView.h): until then neither the engine
// nor a GL context costs anything.
#include "screens/miniapp/MiniAppView.h"

#include <QQuickWindow>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

namespace quillmar {

namespace {

// Tells whether two addresses share scheme, host and port, the test for staying inside the mini
// app. Paths and queries don't count, so moving between pages of one site passes, while http
// against https on the same host does not.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// The page of one view: it turns down what a site asks of the browser and passes new windows, and
// main-frame navigations away from `home`, to the `leave` hook. It borrows the hooks from its
// WebView, which must outlive it.
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, MiniAppViewHooks *hooks, QObject *parent)
        : QWebEnginePage(profile, parent), m_hooks(hooks)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            // Never opened here: the app's link opener decides.
            if (m_hooks->leave)
                m_hooks->leave(request.requestedUrl());
        });
    }
    QUrl home;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page may go anywhere; the origin rule is for the main frame. The about
        // scheme passes because pages such as about:blank have no host to compare.
        if (!isMainFrame || sameOrigin(url, home) || url.scheme() == QLatin1String("about"))
            return true;
        if (m_hooks->leave)
            m_hooks->leave(url);
        return false;
    }
    // An empty list is what a cancelled file dialog gives: no picker opens and the page receives
    // no file.
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }

private:
    MiniAppViewHooks *m_hooks;
};

// Owns the engine view, its profile and the hooks. The page keeps a pointer to the hooks member,
// so its address must stay valid until the page is gone.
class WebView : public MiniAppView {
public:
    WebView(QWidget *parent, MiniAppViewHooks hooks) : m_hooks(std::move(hooks))
    {
        m_view = new QWebEngineView(parent);
        // No storage name: off the record, nothing written to disk.
        m_profile = new QWebEngineProfile(); // outlives the page: deleted after the view

        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_view,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
        m_page = new Page(m_profile, &m_hooks, m_view);
        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // Stops windows opened without a user gesture; one opened by a tap still arrives as
        // newWindowRequested and goes to the `leave` hook.
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool ok) {
            if (m_hooks.loaded)
                m_hooks.loaded(ok);
        });
    }
    ~WebView() override
    {
        // Qt requires a profile to outlive its pages, so the view goes first. The hooks, as a
        // member, are destroyed after this body, when the page that points to them is gone.
        delete m_view; // and its page
        delete m_profile;
    }

    QWidget *widget() override { return m_view; }

    void load(const QUrl &url, const QString &initData) override
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("quillmar-init"));
        // Runs before the page's own scripts, and in their world, so they find the init data in
        // place from their first line. Embedded frames don't get it.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(miniAppInitScript(initData));
        // Scripts stay on the page between loads; without clearing, a second load would also run
        // the script with the earlier init data.
        m_page->scripts().clear();
        m_page->scripts().insert(script);
        // Set before load(), because the navigation it starts is checked against `home`; with the
        // old value a new origin would be refused and handed to `leave`.
        m_page->home = url;
        m_page->load(url);
    }

private:
    MiniAppViewHooks m_hooks;
    QWebEngineView *m_view = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    Page *m_page = nullptr;
};

} // namespace

} // namespace quillmar

// The module's one entry: a view owned by the caller. The hooks are moved from.
extern "C" Q_DECL_EXPORT quillmar::MiniAppView *quillmarMakeWebMiniAppView(QWidget *parent,
                                                                          quillmar::MiniAppViewHooks *hooks)
{
    // What the engine sets itself when it is loaded before the application object: its views
    // draw through OpenGL (falling back to software where there is none).
    static const bool graphics = [] {
        // Has to come before the first Qt Quick window is set up, as the API can't change after
        // that; the static runs it once, with the first view.
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGLRhi)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
        return true;
    }();
    (void)graphics;
    return new quillmar::WebView(parent, std::move(*hooks));
}
