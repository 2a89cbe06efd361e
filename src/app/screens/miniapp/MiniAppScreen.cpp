/*
 * Opens a bot's web app as a full-screen page and takes it from a spinner to the app or to a
 * message saying why not. open checks the address and pushes the page; its first showEvent starts
 * launch, which asks the API for the address to load, checks that one too, then creates the view
 * and loads it. setStage keeps the stage name, spinner and text in step. The view reports back
 * through hooks that hold the page by QPointer, as it may be gone by then.
 */
#include "screens/miniapp/MiniAppScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/Services.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

MiniAppScreen::Places MiniAppScreen::placesOf(Services &services)
{
    Places places;
    places.api = &services.api();
    places.serviceOrigin = QUrl(apiBase());
    // The lambda keeps a bare pointer, so the services must outlive every page that holds these
    // places.
    Services *tree = &services;
    places.openLink = [tree](QWidget *context, const QString &link) {
        startDetached(text::openAnyLink(text::linkPlacesOf(*tree), context, link), QStringLiteral("mini app link"));
    };
    return places;
}

QCoro::Task<> MiniAppScreen::open(QWidget *context, Places places, Target target)
{
    if (!context)
        co_return;
    // Checked before a page exists, so a refused link is reported on the screen the user is
    // already on.
    if (!miniAppUrlAllowed(QUrl(target.url), places.serviceOrigin)) {
        text::showUnopenableLink(context, target.url);
        co_return;
    }
    ui::Navigator *navigator = ui::Navigator::of(context);
    if (!navigator)
        co_return;
    // Created after all the early returns, so none of them leaves a page behind.
    auto *page = new MiniAppScreen(std::move(places), std::move(target));
    ui::PageOptions options;
    options.name = QStringLiteral("mini-app");
    options.fullscreenDialog = true;
    options.popOnEscape = true;
    ui::RouteResult result = navigator->push(page, options);
    co_await result;
}

QCoro::Task<> MiniAppScreen::open(QWidget *context, Services &services, qint64 botId, QString title, QString url,
                                  std::optional<qint64> chatId, std::optional<qint64> seq)
{
    Target target;
    target.botId = botId;
    target.title = std::move(title);
    target.url = std::move(url);
    target.chatId = chatId;
    target.seq = seq;
    co_await open(context, placesOf(services), std::move(target));
}

QCoro::Task<> openMiniApp(QWidget *context, Services &services, qint64 botId, QString title, QString url,
                          std::optional<qint64> chatId, std::optional<qint64> seq)
{
    co_await MiniAppScreen::open(context, services, botId, std::move(title), std::move(url), chatId, seq);
}

MiniAppScreen::MiniAppScreen(Places places, Target target, QWidget *parent)
    : QWidget(parent), m_places(std::move(places)), m_target(std::move(target))
{
    setObjectName(QStringLiteral("mini-app"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ui::AppBar(m_target.title, this);
    auto *close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Close"), m_bar);
    close->setObjectName(QStringLiteral("mini-app-close"));
    connect(close, &ui::IconButton::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    m_bar->setLeading(close);
    column->addWidget(m_bar);
    m_progress = new ui::Progress(ui::Progress::Shape::Circular, this);
    // A failure or refusal in words, wrapped in a column of reading width.
    m_text = new ui::Text(QString(), ui::Text::Role::bodyLarge, this);
    m_text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_text->setObjectName(QStringLiteral("mini-app-message"));
    m_text->setMaxLines(0);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setPreferredWidth(420);
    m_text->setContentsMargins(24, 12, 24, 12);
    m_text->hide();
    // The stretches centre the spinner or the text. The bar is item 0 and this stretch item 1,
    // which launch counts on when it inserts the view at index 1.
    column->addStretch(1);
    column->addWidget(m_progress, 0, Qt::AlignCenter);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    ui::followTheme(this);
}

MiniAppScreen::~MiniAppScreen() = default;

QString MiniAppScreen::message() const { return m_text->text(); }

void MiniAppScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the launch must run only once.
    if (m_started)
        return;
    m_started = true;
    startDetached(launch(), QStringLiteral("MiniAppScreen.launch"));
}

void MiniAppScreen::setStage(QString stage, QString text)
{
    m_stage = std::move(stage);
    // Only "loading" shows the spinner, and an empty text hides the label, so "shown" leaves both
    // out of the way.
    m_progress->setVisible(m_stage == QLatin1String("loading"));
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    // Emitted last, so a listener finds the stage and the widgets already changed.
    emit stageChanged(m_stage);
}

QCoro::Task<> MiniAppScreen::launch()
{
    QPointer<MiniAppScreen> self(this);
    if (!m_places.api) {
        setStage(QStringLiteral("failed"), QStringLiteral("Couldn't open the app."));
        co_return;
    }
    // Asked before the API call, so no launch is requested for an app that could not be shown.
    if (const QString refused = miniAppViewRefusal(); !refused.isEmpty()) {
        // Shown in place of the app; the engine is not even loaded.
        setStage(QStringLiteral("unavailable"), refused);
        co_return;
    }
    ApiClient &api = *m_places.api;
    const Target target = m_target;
    std::optional<WebAppLaunch> launched;
    QString failure;
    // Failures are only put into words here and shown further down, because the page may have gone
    // during the request.
    try {
        launched = co_await api.launchWebApp(target.botId, target.url, target.chatId, target.seq);
    } catch (const ApiException &e) {
        // The service's own detail is preferred; without one the text carries the error code in
        // brackets.
        failure = e.detail.value_or(QStringLiteral("Something went wrong (") + e.code + QStringLiteral(")"));
    } catch (const std::exception &) {
        failure = QStringLiteral("Couldn't open the app.");
    }
    if (!self)
        co_return;
    if (!launched) {
        setStage(QStringLiteral("failed"), failure);
        co_return;
    }
    const QUrl address(launched->url);
    // open checked the target's address; this is the one in the answer, checked before load hands
    // it initData.
    if (!miniAppUrlAllowed(address, m_places.serviceOrigin)) {
        // The answer names an address the login data must not go to.
        setStage(QStringLiteral("refused"), QStringLiteral("That link can't be opened: ") + launched->url);
        text::showUnopenableLink(this, launched->url);
        co_return;
    }
    // The bot's name only fills an empty title; one given by the caller stays.
    if (m_target.title.isEmpty() && !launched->botName.isEmpty())
        m_bar->setTitle(launched->botName);
    const MiniAppViewMaker &make = miniAppViewMaker();
    if (!make) {
        setStage(QStringLiteral("failed"), QStringLiteral("Mini apps can't be shown in this build."));
        co_return;
    }
    MiniAppViewHooks hooks;
    hooks.leave = [self](const QUrl &url) {
        if (self)
            self->leave(url);
    };
    hooks.loaded = [self](bool ok) {
        // Only the first load decides: a navigation the view refused later ends as a failed
        // load too, while the page itself stays.
        if (!self || self->m_stage != QLatin1String("loading"))
            return;
        if (ok) {
            self->m_view->widget()->show();
            self->setStage(QStringLiteral("shown"));
        } else {
            self->setStage(QStringLiteral("failed"), QStringLiteral("Couldn't open the app."));
        }
    };
    // Must be assigned before load is called, because hooks.loaded reaches the widget through
    // m_view.
    m_view = make(this, std::move(hooks));
    if (!m_view) {
        setStage(QStringLiteral("failed"), QStringLiteral("Mini apps can't be shown in this build."));
        co_return;
    }
    QWidget *widget = m_view->widget();
    // Index 1 is directly below the bar. With 1000 against 1 for each of the two stretches, the
    // shown view gets 1000 of 1002 parts of the free height.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, widget, 1000);
    widget->hide(); // shown once the page has loaded; the spinner until then
    m_loaded = address;
    m_view->load(address, launched->initData);
}

void MiniAppScreen::leave(const QUrl &url)
{
    // Without an openLink handler the link is dropped and the app stays as it is.
    if (m_places.openLink)
        m_places.openLink(this, url.toString());
}

void MiniAppScreen::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }

void MiniAppScreen::paintEvent(QPaintEvent *)
{
    // The page fills its own background, reading the colour at each paint, so a changed theme
    // shows at the next repaint.
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
