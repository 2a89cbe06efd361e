// The mini-app page over the fake service: only https or the service's own origin is loaded,
// for the caller's address and for the launch's answer (others refused like links, nothing
// loaded); the launch's request and its initData reaching the view; leaving links handed to the
// link opener; a refusal shown in place of the app; and once the real browser view, offscreen:
// nothing of the engine loaded until the first mini app opens, then a page the fake service
// serves, reading initData and painting.
#include "screens/miniapp/MiniAppScreen.h"
#include "screens/miniapp/MiniAppView.h"
#include "webview/WebMiniAppView.h"

#include "api/ApiClient.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "widgets/TopNotice.h"

#include "support/MappedLibraries.h"
#include "support/PointedService.h"
#include "support/RunTask.h"
#include "util/Detached.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QOpenGLContext>
#include <QProcessEnvironment>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::PointedService;

namespace {

// The program registers the engine's views before its application object exists; so does this
// test (with the module where the build put it).
[[maybe_unused]] const bool engineRegistered = (useWebMiniAppViews(QStringLiteral(QUILLMAR_WEBVIEW_MODULE)), true);

// Whether a library of the browser engine is mapped into this process.
bool engineMapped()
{
    const char *const engine[] = {"libQt6WebEngineCore"};
    return !test::mappedOf(engine).isEmpty();
}

struct DoubleLog {
    QList<std::pair<QUrl, QString>> loads;
    MiniAppViewHooks hooks;
    int made = 0;
};

class DoubleView : public MiniAppView {
public:
    DoubleView(QWidget *parent, DoubleLog &log) : m_widget(new QWidget(parent)), m_log(log) {}
    QWidget *widget() override { return m_widget; }
    void load(const QUrl &url, const QString &initData) override
    {
        m_log.loads.append({url, initData});
        if (m_log.hooks.loaded)
            m_log.hooks.loaded(true);
    }

private:
    QWidget *m_widget;
    DoubleLog &m_log;
};

class MiniAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedMaker = miniAppViewMaker();
        setMiniAppViewMaker([this](QWidget *parent, MiniAppViewHooks hooks) -> std::unique_ptr<MiniAppView> {
            ++log.made;
            log.hooks = std::move(hooks);
            return std::make_unique<DoubleView>(parent, log);
        });
        window.resize(480, 640);
        navigator = new ui::Navigator;
        notices = new widgets::TopNoticeMessenger(navigator, &window);
        notices->setGeometry(window.rect());
        base = new QWidget;
        navigator->push(base);
        window.show();
        places.api = &api;
        places.serviceOrigin = QUrl(service.baseUrl());
        places.openLink = [this](QWidget *, const QString &link) { opened << link; };
    }
    void TearDown() override
    {
        setMiniAppViewMaker(savedMaker);
    }
    void answerLaunch(const QString &url, const QString &initData = QStringLiteral("user=5&hash=abc"))
    {
        service.on("POST", "/v1/webapps/launch",
                   FakeReply::json(QJsonObject{{"url", url}, {"init_data", initData}, {"bot_name", "Helper"}}));
    }
    int launches() const
    {
        int count = 0;
        for (const FakeRequest &request : service.requests())
            count += request.route() == QLatin1String("/v1/webapps/launch");
        return count;
    }
    MiniAppScreen *topPage() const { return qobject_cast<MiniAppScreen *>(navigator->topRoute()->page()); }
    MiniAppScreen::Target target(const QString &url) const
    {
        MiniAppScreen::Target made;
        made.botId = 77;
        made.title = "Helper";
        made.url = url;
        made.chatId = 5;
        made.seq = 12;
        return made;
    }
    void open(const QString &url)
    {
        startDetached(MiniAppScreen::open(base, places, target(url)), QStringLiteral("test mini app"));
    }

    MiniAppViewMaker savedMaker;
    PointedService service;
    ApiClient api{false, nullptr, test::fixedToken()};
    DoubleLog log;
    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *notices = nullptr;
    QWidget *base = nullptr;
    MiniAppScreen::Places places;
    QStringList opened;
};

} // namespace

TEST(MiniAppView, OnlyHttpsOrTheServicesOwnOriginAndInitDataAsAStringLiteral)
{
    const QUrl service("http://127.0.0.1:8080");
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://app.example/start", true}, {"HTTPS://app.example", true},   {"http://127.0.0.1:8080/app", true},
        {"http://127.0.0.1:9090/app", false}, {"http://app.example/start", false}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},        {"data:text/html,hi", false},       {"https:///nohost", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(miniAppUrlAllowed(QUrl(QString::fromLatin1(c.url)), service), c.allowed) << c.url;

    const QString script = miniAppInitScript(QStringLiteral("a\"b';</script>\\"));
    EXPECT_TRUE(script.contains(QStringLiteral("var d=\"a\\\"b';</script>\\\\\";"))) << script.toStdString();
}

TEST_F(MiniAppTest, RefusedAddressesLoadNothing)
{
    // A caller's address that is neither https nor the service's: refused before any request.
    open(QStringLiteral("http://app.example/start"));
    ASSERT_TRUE(test::waitUntil([&] { return notices->currentText().startsWith("That link can't be opened: "); }));
    EXPECT_EQ(notices->currentText(), "That link can't be opened: http://app.example/start");
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(launches(), 0);

    // The service's answer names such an address: the page says so and nothing is loaded.
    answerLaunch(QStringLiteral("http://evil.example/app"));
    open(QStringLiteral("https://app.example/start"));
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 2 && topPage() && topPage()->stage() == "refused"; }));
    EXPECT_EQ(topPage()->message(), "That link can't be opened: http://evil.example/app");
    EXPECT_EQ(log.made, 0);
    EXPECT_TRUE(log.loads.isEmpty());
}

TEST_F(MiniAppTest, LaunchesAndHandsInitDataToTheView)
{
    answerLaunch(service.baseUrl() + "/app?x=1");
    open(QStringLiteral("https://app.example/start"));
    ASSERT_TRUE(test::waitUntil([&] { return topPage() && topPage()->stage() == "shown"; }));
    ASSERT_EQ(launches(), 1);
    const QJsonObject body = QJsonDocument::fromJson(service.requests().last().body).object();
    EXPECT_EQ(body, (QJsonObject{{"bot_id", 77}, {"url", "https://app.example/start"}, {"chat_id", 5}, {"seq", 12}}));
    ASSERT_EQ(log.loads.size(), 1);
    EXPECT_EQ(log.loads[0].first, QUrl(service.baseUrl() + "/app?x=1"));
    EXPECT_EQ(log.loads[0].second, "user=5&hash=abc");
    EXPECT_EQ(log.made, 1);

    // New windows and other origins go to the app's link opener.
    log.hooks.leave(QUrl("https://elsewhere.example/x"));
    EXPECT_EQ(opened, QStringList{"https://elsewhere.example/x"});

    // A failing launch shows the service's detail.
    service.on("POST", "/v1/webapps/launch", FakeReply::error(403, "forbidden", QStringLiteral("Bot is off")));
    navigator->pop();
    open(QStringLiteral("https://app.example/start"));
    ASSERT_TRUE(test::waitUntil([&] { return topPage() && topPage()->stage() == "failed"; }));
    EXPECT_EQ(topPage()->message(), "Bot is off");
}

TEST(MiniAppView, RootIsRefusedUnlessTheSandboxWasTurnedOff)
{
    struct Case {
        bool root;
        const char *name;
        const char *value;
        bool refused;
    };
    const Case cases[] = {
        {false, nullptr, nullptr, false},
        {true, nullptr, nullptr, true},
        {true, "QTWEBENGINE_DISABLE_SANDBOX", "1", false},
        {true, "QTWEBENGINE_DISABLE_SANDBOX", "0", true},
        {true, "QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", false},
        {true, "QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandboxes", true},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        if (c.name)
            environment.insert(QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        EXPECT_EQ(!webMiniAppViewRefusal(c.root, environment).isEmpty(), c.refused)
            << c.root << " " << (c.name ? c.name : "") << "=" << (c.value ? c.value : "");
    }
}

TEST_F(MiniAppTest, ARefusalIsShownInPlaceOfTheAppAndNothingIsLaunched)
{
    const QString refusal = webMiniAppViewRefusal(true, QProcessEnvironment());
    setMiniAppViewRefusal([refusal] { return refusal; });
    answerLaunch(service.baseUrl() + "/app");
    open(QStringLiteral("https://app.example/start"));
    const bool settled = test::waitUntil([&] { return topPage() && topPage()->stage() != "loading"; });
    setMiniAppViewRefusal({});
    ASSERT_TRUE(settled);
    EXPECT_EQ(topPage()->stage(), "unavailable");
    EXPECT_EQ(topPage()->message(), refusal);
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(log.made, 0);

    // The whole explanation reads: wrapped over several lines, none cut.
    test::waitUntil([] { return false; }, 500ms); // the page has slid in
    auto *text = topPage()->findChild<ui::Text *>(QStringLiteral("mini-app-message"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isElided());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), 3 * text->fontMetrics().height()) << "several lines";
    EXPECT_LE(text->width(), window.width());
    QDir().mkpath(QStringLiteral(QUILLMAR_SHOTS_DIR));
    EXPECT_TRUE(topPage()->grab().save(QStringLiteral(QUILLMAR_SHOTS_DIR "/mini-app-refused.png")));
}

TEST_F(MiniAppTest, TheRealViewIsLoadedWhenOpenedAndShowsThePageWithInitData)
{
    // Start-up loaded nothing of the engine: no library, no GL context.
    EXPECT_FALSE(engineMapped());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    setMiniAppViewMaker(&makeWebMiniAppView);
    // The page reports what it read, then tries another origin (a closed loopback port, so nothing
    // could leave the machine): that is not followed but handed to the link opener.
    service.on("GET", "/app",
               FakeReply::raw(200,
                              "<!doctype html><html><body style=\"margin:0;background:#00ff00\">"
                              "<div id=\"d\"></div><script>var d=window.Quillmar.initData;"
                              "document.getElementById('d').textContent=d;"
                              "fetch('/seen?d='+encodeURIComponent(d)).then(function(){"
                              "location.href='http://127.0.0.1:1/elsewhere';});</script></body></html>",
                              "text/html"));
    service.on("GET", "/seen", FakeReply::raw(200, "ok", "text/plain"));
    answerLaunch(service.baseUrl() + "/app", QStringLiteral("user=5&hash=\"q\""));
    open(QStringLiteral("https://app.example/start"));
    ASSERT_TRUE(test::waitUntil([&] { return topPage() && topPage()->stage() != "loading"; }, 30s));
    ASSERT_EQ(topPage()->stage(), "shown") << topPage()->message().toStdString();
    EXPECT_TRUE(engineMapped());
    QWidget *view = topPage()->view()->widget();

    std::optional<QString> seen;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const FakeRequest &request : service.requests())
                if (request.route() == QLatin1String("/seen"))
                    seen = QUrlQuery(QUrl(request.path).query()).queryItemValue("d", QUrl::FullyDecoded);
            return seen.has_value();
        },
        10s));
    EXPECT_EQ(*seen, "user=5&hash=\"q\"");
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }, 10s));
    EXPECT_EQ(opened, QStringList{"http://127.0.0.1:1/elsewhere"});
    EXPECT_EQ(view->property("url").toUrl(), QUrl(service.baseUrl() + "/app"));

    bool green = false;
    test::waitUntil(
        [&] {
            const QImage shot = view->grab().toImage();
            green = !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(0, 255, 0);
            return green;
        },
        10s);
    EXPECT_TRUE(green);
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(topPage()->stage(), "shown");
    QDir().mkpath(QStringLiteral(QUILLMAR_SHOTS_DIR));
    EXPECT_TRUE(window.grab().save(QStringLiteral(QUILLMAR_SHOTS_DIR "/mini-app.png")));
}
