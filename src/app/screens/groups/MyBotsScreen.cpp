/*
 * Shows the user's bots with ways to make, open and reload them. The page is drawn from two
 * optionals, the list and the last error: load() fills one of them and rebuild() replaces the
 * whole body to match. Loads are started by the constructor, a retry, a pull, the return from a
 * bot's page, the making of a bot, and changes in the forge chat. Work that waits holds a QPointer
 * and tests it before touching the screen again.
 */
#include "screens/groups/MyBotsScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/bots/BotDetailScreen.h"
#include "screens/groups/AvatarRow.h"
#include "screens/bots/BotForge.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("my bots");
constexpr QRgb kViolet = 0xFF8B5CF6, kServerTile = 0xFF64748B;

} // namespace

MyBotsScreen::MyBotsScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("my-bots"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ui::AppBar(QStringLiteral("My bots"), this);
    m_bar->setBackLeaving(this);
    auto *add = new ui::IconButton(QStringLiteral("add"), QStringLiteral("New bot"));
    add->setObjectName(QStringLiteral("bots-new"));
    ui::Tooltip::attach(add, QStringLiteral("New bot"));
    QPointer<MyBotsScreen> self(this);
    connect(add, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->makeBot(), kPlace);
    });
    m_bar->addAction(add);
    column->addWidget(m_bar);
    m_body = new QWidget(this);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);
    // A bot made in the forge chat shows up once that chat moves.
    connect(&services.store(), &ChatStore::chatChanged, this, [this](qint64 chatId) {
        // No chat is watched until makeBot() has stored its id. While a reload is queued further
        // changes are ignored, so changes at 0, 0.4 and 1.2 seconds lead to one load at 1.5
        // seconds.
        if (!m_forgeChat || *m_forgeChat != chatId || m_reloadQueued)
            return;
        m_reloadQueued = true;
        QTimer::singleShot(1500, this, [this] {
            // Cleared before the load starts, so that a change arriving while it runs can queue
            // another one.
            m_reloadQueued = false;
            startDetached(load(), kPlace);
        });
    });
    // Draws the waiting state first, as neither a list nor an error is there yet; the load then
    // replaces it.
    rebuild();
    startDetached(load(), kPlace);
}

void MyBotsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Fetches the list and redraws. The outcome is kept in locals until the wait is over, because the
// screen may be gone by then and its members must not be written before `self` is tested.
QCoro::Task<> MyBotsScreen::load()
{
    QPointer<MyBotsScreen> self(this);
    std::optional<QList<BotAccount>> list;
    std::optional<QString> failure;
    try {
        list = co_await m_services.api().myBots();
    } catch (const ApiException &error) {
        // Prefers the detail sent with the error and falls back to its code when that is missing
        // or empty.
        failure = error.detail && !error.detail->isEmpty() ? *error.detail : error.code;
    }
    if (!self)
        co_return;
    // A failure leaves the list from an earlier load in m_bots, though rebuild() shows the error
    // in front of it.
    if (failure)
        m_error = failure;
    else
        m_bots = std::move(list);
    rebuild();
    Q_EMIT loaded();
}

// The error has to go before rebuild(), which tests it ahead of the list. The user then sees the
// earlier list, or the progress ring if there has been none, while the new load runs.
void MyBotsScreen::retry()
{
    m_error.reset();
    rebuild();
    startDetached(load(), kPlace);
}

// Remembers the chat that openForge() reports, which is what makes the chatChanged handler react
// to it. The list is loaded again even when no chat came back.
QCoro::Task<> MyBotsScreen::makeBot()
{
    QPointer<MyBotsScreen> self(this);
    const std::optional<qint64> chat = co_await openForge(this, m_services);
    if (!self)
        co_return;
    if (chat)
        m_forgeChat = chat;
    co_await load();
}

// Waits until the bot's page has closed and then loads the list again, since the bot may have been
// changed there. The bot is taken by value because m_bots can be replaced meanwhile.
QCoro::Task<> MyBotsScreen::openBot(BotAccount bot)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<MyBotsScreen> self(this);
    ui::RouteResult shown = navigator->push(new BotDetailScreen(m_services, std::move(bot)),
                                            {.name = QStringLiteral("bot-detail"), .popOnEscape = true, .swipeBack = true});
    co_await shown;
    if (self)
        co_await load();
}

// Empties the body and fills it with one of three states, tested in this order: the error, the
// progress ring while there is no list, then the content.
void MyBotsScreen::rebuild()
{
    QLayout *slot = m_body->layout();
    ui::clearLayout(slot, ui::Dropped::hiddenLater);
    // The pull control is attached to the page that was just dropped, so the pointer is cleared;
    // content() sets it again when there is a list to show.
    m_pull = nullptr;
    QPointer<MyBotsScreen> self(this);
    if (m_error) {
        slot->addWidget(new LoadFailed(*m_error, [self] {
            if (self)
                self->retry();
        }));
        return;
    }
    if (!m_bots) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setObjectName(QStringLiteral("bots-loading"));
        static_cast<QVBoxLayout *>(slot)->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    slot->addWidget(content());
}

// Builds the page for a list that has been loaded. It reads m_bots without testing it, so it may
// be called only after rebuild() has found a value there.
QWidget *MyBotsScreen::content()
{
    auto *page = new ui::ScrollPage;
    page->setObjectName(QStringLiteral("bots-list"));
    QPointer<MyBotsScreen> self(this);
    if (m_bots->isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("bots-empty"));
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(12);
        column->addWidget(new IconDisc(QStringLiteral("smart_toy"), 88, 44, 0.14, QColor::fromRgba(kViolet)), 0, Qt::AlignHCenter);
        auto *title = new ui::Text(QStringLiteral("No bots yet"), ui::Text::Role::titleLarge);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto *line = new ui::Text(QStringLiteral("Make one in a chat with @ForgeBot. It takes a minute."), ui::Text::Role::bodyMedium);
        line->setAlignment(Qt::AlignHCenter);
        line->setMaxLines(0);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(line);
        auto *button = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("New bot"));
        button->setObjectName(QStringLiteral("bots-empty-new"));
        button->setIcon(QStringLiteral("add"));
        connect(button, &ui::Control::clicked, this, [self] {
            if (self)
                startDetached(self->makeBot(), kPlace);
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        page->addSection(empty);
    } else {
        QList<QWidget *> rows;
        // The const view keeps the loop from detaching, and so copying, the implicitly shared
        // list.
        for (const BotAccount &bot : std::as_const(*m_bots)) {
            QString line = QStringLiteral("@") + bot.user.username.value_or(QString());
            if (bot.webhookUrl && !bot.webhookUrl->isEmpty())
                line += QStringLiteral("  \u00B7  webhook");
            auto *row = new AvatarRow(bot.user.displayName(), bot.user.photoUrl, line, m_services.photos());
            row->setObjectName(QStringLiteral("bot-") + QString::number(bot.user.id));
            // The click holds its own copy of the bot, so it doesn't depend on the list a later
            // load may replace.
            connect(row, &ui::Control::clicked, this, [self, bot] {
                if (self)
                    startDetached(self->openBot(bot), kPlace);
            });
            rows << row;
        }
        const qsizetype count = m_bots->size();
        auto *card = new widgets::SectionCard(
            {.title = count == 1 ? QStringLiteral("1 bot") : QString::number(count) + QStringLiteral(" bots"), .children = rows});
        card->setObjectName(QStringLiteral("bots-card"));
        page->addSection(card);
    }
    const QString server = apiBase();
    auto *copyIcon = new ui::Icon(QStringLiteral("content_copy"), 20);
    auto *serverRow = new widgets::SettingsRow({.icon = QStringLiteral("dns"), .color = QColor::fromRgba(kServerTile),
                                                .title = QStringLiteral("API server"), .subtitle = server,
                                                .trailing = copyIcon, .onTap = [self, server] {
                                                    if (!self)
                                                        return;
                                                    QGuiApplication::clipboard()->setText(server);
                                                    // The address is on the clipboard by now; without a
                                                    // notice host the copy still succeeds, only
                                                    // silently.
                                                    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(self))
                                                        host->showNotice({.text = QStringLiteral("API server address copied"),
                                                                          .duration = 4s, .from = self.data()});
                                                }});
    serverRow->setObjectName(QStringLiteral("bots-api-server"));
    auto *developers = new widgets::SectionCard(widgets::SectionCardOptions(
        {.title = QStringLiteral("For developers"),
         .children = {serverRow},
         .footer = QStringLiteral("Bots use the standard Bot API. New bots are made in a chat with @ForgeBot; keys can "
                                  "also be made at ")
             + webDomain() + QStringLiteral("/my")}));
    developers->setObjectName(QStringLiteral("bots-developers"));
    page->addSection(developers);
    // `done` has to be called on each path, as it tells the control that the refresh is over: at
    // once if the screen has gone, otherwise after the load.
    m_pull = new ui::PullToRefresh(page->scrollArea(), [self](std::function<void()> done) {
        if (!self) {
            done();
            return;
        }
        QPointer<MyBotsScreen> guard = self;
        // The screen and callback are passed as parameters, not captured. This lambda is a
        // temporary, and its captures would be destroyed while the coroutine was still waiting,
        // whereas parameters are copied into the coroutine's frame.
        startDetached([](QPointer<MyBotsScreen> screen, std::function<void()> finished) -> QCoro::Task<> {
            if (screen)
                co_await screen->load();
            finished();
        }(guard, std::move(done)), kPlace);
    });
    return page;
}

} // namespace quillmar
