/*
 * Builds the staff console: a tab bar over a slot that holds one view at a time, either counters,
 * a report list or an account search. Switching tabs creates a new view and drops the old one. The
 * views share a pattern: a coroutine asks the service, stores the answer or the failure text in
 * members, and then rebuild() makes the widgets again from those members. A view can be deleted
 * while its request is running, so each coroutine holds a QPointer to it and checks that before
 * touching members again.
 */
#include "screens/staff/ModerationScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/staff/ReportScreens.h"
#include "screens/staff/StaffParts.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Layouts.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Progress.h"
#include "ui/Paint.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollPage.h"
#include "ui/Surface.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/TopNotice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// Handed to startDetached with each coroutine started in this namespace block's screens, as the
// place the work belongs to.
const QString kPlace = QStringLiteral("moderation");

// One counter: the count large, its label small under it.
class CounterCard : public QWidget {
public:
    // With alarm set, the count takes the scheme's error colour. The colour is set as a role, a
    // pointer to a scheme member, and not as a fixed value.
    CounterCard(qint64 count, const QString &label, bool alarm)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 14, 8, 14);
        column->setSpacing(4);
        m_count = new ui::Text(QString::number(count), ui::Text::Role::headlineMedium);
        m_count->setObjectName(QStringLiteral("count"));
        m_count->setAlignment(Qt::AlignHCenter);
        if (alarm)
            m_count->setColorRole(&theme::ColorScheme::error);
        column->addWidget(m_count);
        auto *name = new ui::Text(label, ui::Text::Role::labelMedium);
        name->setAlignment(Qt::AlignHCenter);
        name->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::roundedRect(QRectF(rect()), 12), ui::schemeOf(this).surfaceContainerHigh);
    }

private:
    ui::Text *m_count;
};

} // namespace

// ---- overview

const QList<std::pair<QString, QString>> StaffOverview::kCounters{
    {QStringLiteral("users"), QStringLiteral("People")},
    {QStringLiteral("new_users_24h"), QStringLiteral("New today")},
    {QStringLiteral("active_24h"), QStringLiteral("Active today")},
    {QStringLiteral("messages_24h"), QStringLiteral("Messages today")},
    {QStringLiteral("groups"), QStringLiteral("Groups")},
    {QStringLiteral("channels"), QStringLiteral("Channels")},
    {QStringLiteral("bots"), QStringLiteral("Bots")},
    {QStringLiteral("banned"), QStringLiteral("Banned")},
    {QStringLiteral("open_reports"), QStringLiteral("Open reports")},
};

// The first rebuild() finds neither counters nor an error and so shows the ring. load() then
// replaces it when the answer comes.
StaffOverview::StaffOverview(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("staff-overview"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
    startDetached(load(), kPlace);
}

// Stores either the counters or a failure text, never both from one call, then rebuilds and emits
// loaded(). An exception other than ApiException leaves before that, so there is no rebuild and no
// signal.
QCoro::Task<> StaffOverview::load()
{
    QPointer<StaffOverview> self(this);
    std::optional<AdminStats> stats;
    std::optional<QString> failure;
    try {
        stats = co_await m_services.api().adminStats();
    } catch (const ApiException &error) {
        // Only the staff_only code gets its own sentence here; other service errors are worded by
        // staff::failureOf.
        failure = error.code == QLatin1String("staff_only") ? QStringLiteral("This account is not a moderator.")
                                                             : staff::failureOf(error);
    }
    // A counter that is no integer fails the read: it propagates, and the view keeps what it showed.
    if (!self)
        co_return;
    // A failure leaves m_stats as it was. The error page still shows, because rebuild() looks at
    // m_error first, and the older counters come back once retry() clears the error.
    if (failure)
        m_error = failure;
    else
        m_stats = std::move(stats);
    rebuild();
    Q_EMIT loaded();
}

// The error has to be cleared before rebuild(), or the failure page would be built again. While
// the new request runs, the view shows the earlier counters if there are some, otherwise the ring.
void StaffOverview::retry()
{
    m_error.reset();
    rebuild();
    startDetached(load(), kPlace);
}

// Picks one of three states in a fixed order: the error page, the ring while nothing has been read
// yet, or the counter grid.
void StaffOverview::rebuild()
{
    // retry() gets here from the callback of the LoadFailed widget that is being dropped, so that
    // widget may still be in the middle of a call.
    ui::clearLayout(layout(), ui::Dropped::hiddenLater);
    QPointer<StaffOverview> self(this);
    if (m_error) {
        layout()->addWidget(new LoadFailed(*m_error, [self] {
            if (self)
                self->retry();
        }));
        return;
    }
    if (!m_stats) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setObjectName(QStringLiteral("overview-loading"));
        static_cast<QVBoxLayout *>(layout())->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(12, 12, 12, 12));
    auto *grid = new QWidget;
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(8);
    // Three cards to a row: index 4 lands in row 1, column 1, and the nine counters fill a 3 by 3
    // grid.
    for (int i = 0; i < kCounters.size(); ++i) {
        const auto &[name, label] = kCounters[i];
        const qint64 count = m_stats->count(name);
        // Only open reports raise the alarm colour, from a count of 1 up; at 0 the card looks like
        // the others.
        auto *card = new CounterCard(count, label, name == QLatin1String("open_reports") && count >= 1);
        card->setObjectName(QStringLiteral("counter-") + name);
        cells->addWidget(card, i / 3, i % 3);
    }
    page->addSection(grid);
    layout()->addWidget(page);
    // The inner lambda is a coroutine and captures nothing. Its closure is a temporary that is
    // gone after the first suspension, while parameters are kept in the coroutine's frame, so the
    // view and the callback are passed as arguments.
    new ui::PullToRefresh(page->scrollArea(), [self](std::function<void()> done) {
        startDetached([](QPointer<StaffOverview> view, std::function<void()> finished) -> QCoro::Task<> {
            if (view)
                co_await view->load();
            // Also reached when the view was already gone, so the pull gesture is told that it has
            // ended.
            finished();
        }(self, std::move(done)), kPlace);
    });
}

// ---- users

StaffUsers::StaffUsers(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    // The field, the slot and the list container are made once here. rebuild() changes only what
    // is inside the slot and the list, so the typed text outlives a search.
    setObjectName(QStringLiteral("staff-users"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget;
    auto *line = new QHBoxLayout(top);
    line->setContentsMargins(12, 12, 12, 12);
    m_field = new ui::TextField;
    m_field->setObjectName(QStringLiteral("staff-search"));
    m_field->setLabel(QStringLiteral("Id, @username, name or email"));
    line->addWidget(m_field, 1);
    // Holds either the search button or the ring; rebuild() swaps them according to m_searching.
    m_searchSlot = new QWidget;
    new QHBoxLayout(m_searchSlot);
    m_searchSlot->layout()->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_searchSlot);
    column->addWidget(top);
    m_list = new QWidget;
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, 0, 0);
    m_list->layout()->setSpacing(0);
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(0, 0, 0, 0));
    page->addSection(m_list);
    column->addWidget(page, 1);
    QPointer<StaffUsers> self(this);
    // Submitting the field starts the same search as the button does.
    connect(m_field, &ui::TextField::submitted, this, [self] {
        if (self)
            startDetached(self->search(), kPlace);
    });
    rebuild();
}

// Without a messenger to be found from this widget, the text is silently dropped.
void StaffUsers::notice(const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

// The id is always there and the other parts join only when they have something to say, so an
// account without username, email, reports or deletion reads just "id 5".
QString StaffUsers::subtitleOf(const AdminUser &account)
{
    QStringList parts{QStringLiteral("id ") + QString::number(account.user.id)};
    if (account.user.username && !account.user.username->isEmpty())
        parts << QStringLiteral("@") + *account.user.username;
    if (account.email && !account.email->isEmpty())
        parts << *account.email;
    if (account.reportsAgainst > 0)
        parts << QString::number(account.reportsAgainst) + QStringLiteral(" reports");
    if (account.deleted)
        parts << QStringLiteral("deleted");
    return parts.join(QStringLiteral(" · "));
}

// The text is read once, before the request, so typing while it runs does not change what is
// asked. A blank field returns before any state changes and without emitting searched().
QCoro::Task<> StaffUsers::search()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        co_return;
    // Set and rebuilt before the request so that the ring stands in for the button while waiting.
    m_searching = true;
    rebuild();
    QPointer<StaffUsers> self(this);
    std::optional<QList<AdminUser>> found;
    std::optional<QString> failure;
    try {
        found = co_await m_services.api().adminFindUsers(text);
    } catch (const ApiException &error) {
        failure = staff::failureOf(error);
    } catch (...) {
        // An exception of another kind still has to end the searching state, or the ring would
        // stay and the button would not come back. It is then passed on to the caller.
        if (self) {
            self->m_searching = false;
            self->rebuild();
        }
        throw;
    }
    if (!self)
        co_return;
    m_searching = false;
    // After a failure the earlier results stay in the list and the reason appears as a notice.
    if (found)
        m_results = std::move(*found);
    rebuild();
    if (failure)
        notice(*failure);
    Q_EMIT searched();
}

// The account is taken by value because the coroutine outlives the click that started it, and the
// row may be rebuilt meanwhile.
QCoro::Task<> StaffUsers::toggleBan(AdminUser account)
{
    QPointer<StaffUsers> self(this);
    const qint64 userId = account.user.id;
    // The request is the opposite of the state the row was showing: a banned account is unbanned,
    // and the other way round.
    const bool ban = !account.banned;
    std::optional<QString> failure;
    try {
        co_await m_services.api().adminBan(userId, ban);
    } catch (const ApiException &error) {
        failure = staff::failureOf(error);
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    // The rows are not changed by hand; the new state comes from asking the service again.
    co_await search();
}

// Redraws both the search slot and the result rows from m_searching and m_results. It runs at the
// start and at the end of a search, so the old rows stay visible while a new answer is awaited.
void StaffUsers::rebuild()
{
    ui::clearLayout(m_searchSlot->layout(), ui::Dropped::hiddenLater);
    QPointer<StaffUsers> self(this);
    if (m_searching) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setObjectName(QStringLiteral("staff-searching"));
        ring->setFixedSize(24, 24);
        m_searchSlot->layout()->addWidget(ring);
    } else {
        auto *go = new ui::IconButton(QStringLiteral("search"), QStringLiteral("Search"));
        go->setObjectName(QStringLiteral("staff-search-go"));
        ui::Tooltip::attach(go, QStringLiteral("Search"));
        connect(go, &ui::Control::clicked, this, [self] {
            if (self)
                startDetached(self->search(), kPlace);
        });
        m_searchSlot->layout()->addWidget(go);
    }
    ui::clearLayout(m_list->layout(), ui::Dropped::hiddenLater);
    // as_const keeps the loop from detaching the implicitly shared list, which would copy it when
    // it has another owner.
    for (const AdminUser &account : std::as_const(m_results)) {
        const QString name = account.user.displayName() + (account.user.isBot ? QStringLiteral(" 🤖") : QString());
        auto *row = new ui::ListRow({.icon = account.user.isBot ? QStringLiteral("smart_toy") : QStringLiteral("person"),
                                     .title = name,
                                     .subtitle = subtitleOf(account)});
        row->setObjectName(QStringLiteral("account-") + QString::number(account.user.id));
        auto *toggle = new ui::Button(ui::Button::Kind::Text, account.banned ? QStringLiteral("Unban") : QStringLiteral("Ban"));
        toggle->setObjectName(QStringLiteral("account-ban"));
        // "Ban" is drawn in the error colour, while "Unban" keeps the button's normal style.
        if (!account.banned) {
            const theme::ColorScheme scheme = ui::schemeOf(this);
            theme::ButtonStyle style = theme::Buttons::text(scheme, theme::themeOf(this).textTheme);
            style.foreground = scheme.error;
            toggle->setStyle(style);
        }
        // The handler keeps its own copy of the account, since a later search replaces m_results
        // and a reference into it would dangle.
        connect(toggle, &ui::Control::clicked, this, [self, account] {
            if (self)
                startDetached(self->toggleBan(account), kPlace);
        });
        row->setTrailingWidget(toggle);
        m_list->layout()->addWidget(row);
    }
}

// ---- the console

ModerationScreen::ModerationScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("moderation"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(QStringLiteral("Moderation"), this);
    bar->setBackLeaving(this);
    column->addWidget(bar);
    // The order of these labels is the order of the cases in showTab(): 0 Overview, 1 Reports, 2
    // Handled, 3 Users. Change both together.
    m_tabs = new ui::TabBar({QStringLiteral("Overview"), QStringLiteral("Reports"), QStringLiteral("Handled"),
                             QStringLiteral("Users")});
    m_tabs->setObjectName(QStringLiteral("moderation-tabs"));
    column->addWidget(m_tabs);
    m_slot = new QWidget;
    new QVBoxLayout(m_slot);
    m_slot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_slot, 1);
    connect(m_tabs, &ui::ChoiceRow::currentChanged, this, &ModerationScreen::showTab);
    // Builds the first view. m_view is still null here, so the early return in showTab() does not
    // apply.
    showTab(0);
}

int ModerationScreen::tab() const
{
    return m_tabs->current();
}

// Serves both callers in code and the tab bar's signal. For showTab(2) while tab 0 is current,
// setCurrent(2) may call back in; that inner call builds the view and sets m_shown to 2, and the
// outer one then stops at the check below instead of building a second view.
void ModerationScreen::showTab(int index)
{
    if (m_tabs->current() != index)
        m_tabs->setCurrent(index); // may come back here through currentChanged
    if (m_view && m_shown == index)
        return;
    m_shown = index;
    // The view in sight is made afresh and loads; the one that left is dropped with its data.
    if (m_view) {
        // deleteLater() waits for the event loop, so the old view is hidden at once; a hidden
        // widget takes no room in the layout beside the new one.
        m_view->hide();
        m_view->deleteLater();
    }
    switch (index) {
    case 1:
        m_view = new StaffReportList(m_services, QStringLiteral("open"));
        break;
    case 2:
        m_view = new StaffReportList(m_services, QStringLiteral("resolved"));
        break;
    case 3:
        m_view = new StaffUsers(m_services);
        break;
    // Index 0 and anything outside 1 to 3 show the overview.
    default:
        m_view = new StaffOverview(m_services);
        break;
    }
    m_slot->layout()->addWidget(m_view);
}

void ModerationScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
