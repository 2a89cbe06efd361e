/*
 * Shows the sessions signed in to the account and signs them out, one at a time or all the others
 * together. The page is drawn from state alone: load() and end() change m_sessions, m_error or
 * m_ending, and rebuild() then makes the loading, failed or card view anew from them. Both
 * sign-out coroutines first wait for ask() and go on only after a yes. Since the page can be
 * closed during a wait, they keep a QPointer to it and test that before they touch members again.
 */
#include "screens/settings/DevicesScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "startup/Services.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "util/TextUtils.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("DevicesScreen");
// fromRgba reads the alpha from the top byte, here FF for opaque, so the colour must be written
// with it.
constexpr QRgb kGreen = 0xFF34A853;
// Used with join, so it shows only between two parts: "Quillmar 2.1  ·  Linux", but plain "Linux"
// when the app version is empty.
const QString kDot = QStringLiteral("  \u00B7  ");

// A round or rounded tinted badge holding an icon in the tint.
class Tinted : public QWidget {
public:
    // The radius decides the shape: 11 on a size of 40 gives rounded corners, while 36 on a size
    // of 72 is half the side and gives a full circle. The icon is a child of the badge, which
    // therefore deletes it.
    Tinted(const QString &icon, QColor tint, int size, int iconSize, double radius)
        : m_tint(tint), m_radius(radius), m_icon(new ui::Icon(icon, iconSize, this))
    {
        setFixedSize(size, size);
        m_icon->setColor(tint);
        // No layout places the icon, so it is centred by hand from its size hint; in a badge of 40
        // a hint 21 wide gives x = (40 - 21) / 2 = 9, rounded down.
        m_icon->move((size - m_icon->sizeHint().width()) / 2, (size - m_icon->sizeHint().height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(m_tint, 0.14));
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    QColor m_tint;
    double m_radius;
    ui::Icon *m_icon;
};

// One session: the badge, the name, the app and platform line, the place line, the status; at
// the end a ring while it is being signed out, else the sign-out icon when it can be tapped.
class DeviceRow : public widgets::CardRow {
public:
    // The row takes its whole look from these arguments and has no way to change it later, so a
    // new state such as busy needs a new row, which rebuild() makes.
    DeviceRow(const DeviceSession &session, const QString &status, bool busy, bool tappable)
    {
        setAccessibleName(session.device);
        const QColor tint = session.current ? QColor::fromRgba(kGreen) : ui::schemeOf(this).primary;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(14);
        row->addWidget(new Tinted(QStringLiteral("smartphone"), tint, 40, 21, 11), 0, Qt::AlignTop);
        // The texts go in without a parent; Qt hands them to the row when this layout is added to
        // the row's own layout below.
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *name = new ui::Text(session.device, ui::Text::Role::bodyLarge);
        name->setObjectName(QStringLiteral("device-name"));
        name->setWeight(600);
        lines->addWidget(name);
        QStringList app;
        if (!session.appVersion.isEmpty())
            app << QStringLiteral("Quillmar ") + session.appVersion;
        if (!session.platform.isEmpty())
            app << session.platform;
        if (!app.isEmpty()) {
            auto *line = new ui::Text(app.join(kDot), ui::Text::Role::bodySmall);
            line->setObjectName(QStringLiteral("device-app"));
            line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            lines->addWidget(line);
        }
        QStringList place;
        // A location that is present wins over the country, and an empty text adds nothing to the
        // line.
        if (const std::optional<QString> where = session.location ? session.location : session.country;
            where && !where->isEmpty())
            place << *where;
        if (!session.ip.isEmpty())
            place << session.ip;
        // With neither a place nor an address the line is left out altogether, pin included.
        if (!place.isEmpty()) {
            auto *line = new QHBoxLayout;
            line->setSpacing(4);
            auto *pin = new ui::Icon(QStringLiteral("place"), 13);
            pin->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            line->addWidget(pin);
            auto *text = new ui::Text(place.join(kDot), ui::Text::Role::bodySmall);
            text->setObjectName(QStringLiteral("device-place"));
            text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            line->addWidget(text, 1);
            lines->addLayout(line);
        }
        auto *state = new ui::Text(status, ui::Text::Role::bodySmall);
        state->setObjectName(QStringLiteral("device-status"));
        if (session.current) {
            state->setColor(QColor::fromRgba(0xFF1E8E3E));
            state->setWeight(600);
        } else {
            state->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        }
        lines->addWidget(state);
        row->addLayout(lines, 1);
        if (busy) {
            auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
            ring->setObjectName(QStringLiteral("device-busy"));
            ring->setFixedSize(18, 18);
            row->addWidget(ring, 0, Qt::AlignVCenter);
        } else if (tappable) {
            auto *out = new ui::Icon(QStringLiteral("logout"), 20);
            out->setColorRole(&theme::ColorScheme::error);
            row->addWidget(out, 0, Qt::AlignVCenter);
        }
        // A disabled widget gets no mouse input, so this device's row cannot be tapped, and a row
        // whose sign-out is running cannot start a second one.
        setEnabled(tappable && !busy);
    }

};

// Indexed with month() - 1, since QDate counts months from 1. The names stay English whatever the
// system's locale is.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// The steps go from fine to coarse and the first that fits wins. Minutes are tested before the
// day, so 23:40 seen from 00:20 is "40 minutes ago" and not a date.
QString DevicesScreen::when(const QDateTime &time, const QDateTime &now)
{
    const qint64 minutes = time.secsTo(now) / 60; // whole minutes, towards zero
    // 119 seconds make 1 whole minute and still read "just now"; 120 make 2, so the text below
    // never needs a singular. A time ahead of now gives a negative count and lands here as well.
    if (minutes < 2)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" minutes ago");
    const QDate day = time.date();
    if (day == now.date())
        return QStringLiteral("today, ") + clock12(time);
    QString text = QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(kMonths[day.month() - 1]);
    // The year is left out only when it is the current one: on 1 January, the day before is shown
    // with its year.
    if (day.year() != now.date().year())
        text += QLatin1Char(' ') + QString::number(day.year());
    return text + QStringLiteral(", ") + clock12(time);
}

DevicesScreen::DevicesScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Devices")))
{
    setObjectName(QStringLiteral("devices-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    // Neither a list nor an error is held yet, so this shows the loading view, which stays until
    // load() has its answer.
    rebuild();
    startDetached(load(), kPlace);
}

// Replaces the list only when the request succeeds, so a failed reload leaves the earlier one
// untouched. An exception other than ApiException is not caught here and goes on to whoever awaits
// or started the call.
QCoro::Task<> DevicesScreen::load()
{
    QPointer<DevicesScreen> self(this);
    try {
        QList<DeviceSession> list = co_await m_services.api().sessions();
        if (!self)
            co_return;
        m_sessions = std::move(list);
        m_error.reset();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // Held even when a list is shown, but rebuild() looks at the list first, so the failed
        // view appears only when nothing was ever loaded.
        m_error = failureText(error, QStringLiteral("load your devices"), QStringLiteral("."));
        if (m_sessions)
            widgets::say(this, *m_error); // the list shown stays
    }
    rebuild();
}

// Takes its texts by value, so the coroutine owns them while it waits for the user's answer.
QCoro::Task<bool> DevicesScreen::ask(QString title, QString text, QString action)
{
    // Without a navigator the question cannot be shown; that counts as a no, so nothing is signed
    // out unasked.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return false;
    ui::QuestionOptions question;
    question.title = std::move(title);
    question.message = std::move(text);
    question.confirm = std::move(action);
    question.destructive = true;
    question.primary = false;
    co_return co_await ui::confirmed(ui::showQuestion(*navigator, question));
}

// Takes the session by value: the row that started this is replaced by rebuild() and the list may
// be replaced by load() while the coroutine still needs the id and the name.
QCoro::Task<> DevicesScreen::end(DeviceSession session)
{
    QPointer<DevicesScreen> self(this);
    const bool yes = co_await ask(QStringLiteral("Sign this device out?"),
                                  session.device +
                                      QStringLiteral(" will be signed out of your account at once and will stop getting your messages."),
                                  QStringLiteral("Sign out"));
    if (!yes || !self)
        co_return;
    // The id must be in the set before rebuild(), which reads it to give the row its ring and
    // disable it. Being a set, it lets several devices be signed out at the same time.
    m_ending.insert(session.id);
    rebuild();
    try {
        co_await m_services.api().endSession(session.id);
        if (!self)
            co_return;
        // Takes the session out of the held list instead of loading again. It is looked up by id
        // because the list may have changed during the wait.
        if (m_sessions)
            m_sessions->removeIf([&](const DeviceSession &s) { return s.id == session.id; });
        widgets::say(this, session.device + QStringLiteral(" was signed out"));
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // A refused request ends in the common steps below, so the row stays in the list and can
        // be tapped again.
        widgets::say(this, failureText(error, QStringLiteral("sign it out"), QStringLiteral(".")));
    } catch (...) {
        if (self) {
            // An unexpected exception skips the steps after the try block, so the id is removed
            // here as well; otherwise the row would keep its ring and stay disabled. The exception
            // then goes on.
            m_ending.remove(session.id);
            rebuild();
        }
        throw;
    }
    m_ending.remove(session.id);
    rebuild();
}

// Marks no rows as ending and does not edit the list itself; the list is fetched again once the
// service has answered.
QCoro::Task<> DevicesScreen::endOthers()
{
    QPointer<DevicesScreen> self(this);
    const bool yes = co_await ask(QStringLiteral("Sign out all other devices?"),
                                  QStringLiteral("Every device except this one will be signed out of your account at once."),
                                  QStringLiteral("Sign out all"));
    if (!yes || !self)
        co_return;
    try {
        const qint64 ended = co_await m_services.api().endOtherSessions();
        if (!self)
            co_return;
        // load() handles its own ApiException, so the count below is still told when only the
        // reload fails. The page may be closed during this second wait too, hence the new test
        // after it.
        co_await load();
        if (!self)
            co_return;
        widgets::say(this, ended == 1 ? QStringLiteral("1 device was signed out")
                                      : QString::number(ended) + QStringLiteral(" devices were signed out"));
    } catch (const ApiException &error) {
        if (self)
            widgets::say(this, failureText(error, QStringLiteral("sign them out"), QStringLiteral(".")));
    }
}

// Must be called after each change of m_sessions, m_error or m_ending, as nothing else brings the
// view up to date.
void DevicesScreen::rebuild()
{
    if (!m_sessions) {
        if (m_error) {
            m_frame->showFailed(*m_error, [this] {
                // The error is cleared first so that rebuild() shows the loading view; with it
                // still set, the failed view would stay until the new answer.
                m_error.reset();
                rebuild();
                startDetached(load(), kPlace);
            });
        } else {
            m_frame->showLoading();
        }
        return;
    }
    QList<QWidget *> cards;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("devices-header"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 16, 24, 8);
    headerColumn->setSpacing(12);
    headerColumn->addWidget(new Tinted(QStringLiteral("verified_user"), QColor::fromRgba(kGreen), 72, 34, 36), 0,
                            Qt::AlignHCenter);
    headerColumn->addWidget(mutedLine(QStringLiteral("These devices are signed in to your account. If you see one you do "
                                                     "not know, sign it out."),
                                      QMargins()));
    cards << header;

    // Points into m_sessions, which holds because nothing in this method changes the list. The
    // first session marked current is the one shown, and those marked so never count among the
    // others.
    const DeviceSession *current = nullptr;
    QList<DeviceSession> others;
    for (const DeviceSession &session : *m_sessions) {
        if (session.current && !current)
            current = &session;
        if (!session.current)
            others << session;
    }
    if (current) {
        // Has a fixed status and is not tappable: this page offers no way to sign out the device
        // it runs on.
        auto *row = new DeviceRow(*current, QStringLiteral("Online now"), false, false);
        row->setObjectName(QStringLiteral("device-current"));
        cards << new widgets::SectionCard({.title = QStringLiteral("This device"), .children = {row}});
    }
    if (!others.isEmpty()) {
        auto *row = new widgets::SettingsRow({.icon = QStringLiteral("logout"),
                                              .color = QColor::fromRgba(0xFFE5484D),
                                              .title = QStringLiteral("Sign out all other devices"),
                                              .onTap = [this] { startDetached(endOthers(), kPlace); },
                                              .destructive = true,
                                              .key = QStringLiteral("devices-end-others")});
        row->setObjectName(QStringLiteral("devices-end-others"));
        cards << new widgets::SectionCard({.children = {row}});
    }
    // Taken once, so that all rows measure their last activity against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    if (others.isEmpty()) {
        auto *none = mutedLine(QStringLiteral("No other device is signed in"), QMargins(16, 14, 16, 14));
        none->setObjectName(QStringLiteral("devices-none"));
        cards << new widgets::SectionCard({.title = QStringLiteral("Other devices"), .children = {none}});
    } else {
        QList<QWidget *> rows;
        for (const DeviceSession &session : others) {
            auto *row = new DeviceRow(session, QStringLiteral("Last active ") + when(session.lastSeenAt, now),
                                      m_ending.contains(session.id), true);
            row->setObjectName(QStringLiteral("device-") + session.id);
            // The lambda copies the session, since the list it comes from is gone when this method
            // returns.
            connect(row, &ui::Control::clicked, this, [this, session] { startDetached(end(session), kPlace); });
            rows << row;
        }
        cards << new widgets::SectionCard(
            {.title = QStringLiteral("Other devices \u00B7 ") + QString::number(others.size()),
             .children = rows,
             .footer = QStringLiteral("Tap a device to sign it out. The country is worked out from the internet address.")});
    }
    auto *password = new widgets::SettingsRow({.icon = QStringLiteral("lock"),
                                               .color = QColor::fromRgba(kGreen),
                                               .title = QStringLiteral("Login password"),
                                               .onTap =
                                                   [this] {
                                                       openCompact(this, new signin::LoginPasswordScreen(m_services.api(),
                                                                                                 m_services.session()));
                                                   },
                                               .key = QStringLiteral("devices-password")});
    password->setObjectName(QStringLiteral("devices-password"));
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Extra protection"),
         .children = {password},
         .footer = QStringLiteral("With a login password, a code alone is not enough to sign in on a new device.")});
    m_frame->showCards(cards, false);
}

} // namespace quillmar
