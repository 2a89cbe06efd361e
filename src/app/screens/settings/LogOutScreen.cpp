/*
 * Offers milder choices before signing out, and signs out after a question. The cards are built
 * from scratch at the start and whenever the accounts change, because the row for adding an
 * account depends on whether one more is allowed. Each row either opens another page or starts an
 * action; signing out runs as a coroutine that may outlive the page, so it checks that the page
 * still exists after each wait. Adding an account and signing out both end by returning to the
 * first page.
 */
#include "screens/settings/LogOutScreen.h"

#include "screens/settings/NotificationSettingsScreen.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/StorageScreen.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "util/Detached.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("LogOutScreen");

// Uses the root navigator, not the nearest one, so pages are popped from the outermost stack until
// its first route is on top. Without a navigator nothing happens.
void popToFirst(QWidget *context)
{
    if (ui::Navigator *navigator = ui::Navigator::rootOf(context))
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
}

} // namespace

LogOutScreen::LogOutScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Log out")))
{
    setObjectName(QStringLiteral("log-out-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    // Connected before the first build, so a later change in the accounts makes the cards again.
    connect(&services.accounts(), &Accounts::changed, this, &LogOutScreen::rebuild);
    rebuild();
}

// The question needs a navigator to be shown on, so without one the coroutine ends and the user
// stays signed in.
QCoro::Task<> LogOutScreen::logOut()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<LogOutScreen> self(this);
    SessionController &session = m_services.session();
    // The name is read before the question, while the session still has its user; with no user the
    // text falls back to "this account".
    const QString name = session.user() ? session.user()->displayName() : QStringLiteral("this account");
    ui::QuestionOptions question;
    question.title = QStringLiteral("Log out?");
    question.message = QStringLiteral("You will be signed out of ") + name + QStringLiteral(" on ") + thisDevice() +
                       QStringLiteral(". To come back you need a login code again.");
    question.confirm = QStringLiteral("Log out");
    question.destructive = true;
    question.primary = false;
    const bool yes = co_await ui::confirmed(ui::showQuestion(*navigator, question));
    // A refusal and a page closed during the question end the same way, with the session
    // untouched.
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    // The failure is stored first and shown later, since the page must be known to exist before a
    // notice is put on it.
    try {
        co_await session.signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may be gone once signOut() returns, for instance if the change of session replaced
    // the screens. There is then nothing left to show or to pop.
    if (!self)
        co_return;
    if (failure) {
        widgets::say(this, authErrorText(failure));
        co_return;
    }
    popToFirst(this);
}

void LogOutScreen::rebuild()
{
    // The key doubles as the object name, so a row can be found by the same text, such as
    // "logout-mute".
    auto row = [](widgets::SettingsRowOptions options) {
        auto *made = new widgets::SettingsRow(std::move(options));
        made->setObjectName(made->key());
        return made;
    };
    QList<QWidget *> options;
    // This row comes first when another account is allowed and is left out entirely otherwise.
    if (m_services.accounts().canAdd())
        options << row({.icon = QStringLiteral("person_add"),
                        .color = ui::schemeOf(this).primary,
                        .title = QStringLiteral("Add another account"),
                        .subtitle = QStringLiteral("Use a second number without logging out of this one"),
                        .onTap =
                            [this] {
                                // beginAdd() can decline, and the page then stays as it is; the
                                // pages are popped only once adding has begun.
                                if (m_services.accounts().beginAdd())
                                    popToFirst(this);
                            },
                        .key = QStringLiteral("logout-add")});
    options << row({.icon = QStringLiteral("call"),
                    .color = QColor::fromRgba(0xFF34A853),
                    .title = QStringLiteral("Change number"),
                    .subtitle = QStringLiteral("Move this account, with all its chats, to a new number"),
                    .onTap =
                        [this] {
                            // The page is made at the tap, not when the cards are built, so
                            // rebuilding the cards creates no unused screens. The two rows below
                            // do the same.
                            openCompact(this, new signin::PhoneLoginScreen(m_services.api(), m_services.session(), true, true));
                        },
                    .key = QStringLiteral("logout-number")});
    options << row({.icon = QStringLiteral("notifications_off"),
                    .color = QColor::fromRgba(0xFFF59E0B),
                    .title = QStringLiteral("Mute notifications"),
                    .subtitle = QStringLiteral("Stay signed in, without the sounds"),
                    .onTap = [this] { openCompact(this, new NotificationSettingsScreen(m_services)); },
                    .key = QStringLiteral("logout-mute")});
    options << row({.icon = QStringLiteral("data_usage"),
                    .color = QColor::fromRgba(0xFF0EA5A4),
                    .title = QStringLiteral("Free up space"),
                    .subtitle = QStringLiteral("Clear downloaded photos and videos instead"),
                    .onTap = [this] { openCompact(this, new StorageScreen(m_services)); },
                    .key = QStringLiteral("logout-space")});
    QList<QWidget *> cards;
    auto *other = new widgets::SectionCard({.title = QStringLiteral("Other options"), .children = options});
    other->setObjectName(QStringLiteral("logout-options"));
    cards << other;
    // Signing out has a card of its own below the other options. Its tap just starts logOut(),
    // which asks before it does anything.
    cards << new widgets::SectionCard(
        {.children = {row({.icon = QStringLiteral("logout"),
                           .color = QColor::fromRgba(0xFFE5484D),
                           .title = QStringLiteral("Log out"),
                           .onTap = [this] { startDetached(logOut(), kPlace); },
                           .destructive = true,
                           .key = QStringLiteral("logout-confirm")})},
         .footer = QStringLiteral("Your chats stay on the server. You will stop getting notifications on ") +
                   thisDevice() + QStringLiteral(".")});
    m_frame->showCards(cards, true, std::chrono::milliseconds(60));
}

} // namespace quillmar
