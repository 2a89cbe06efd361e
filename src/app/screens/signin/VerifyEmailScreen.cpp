/*
 * Builds a waiting page with the address, a button that asks the session whether it is verified
 * and a button that requests another e-mail. The poll timer, the return of the application to the
 * front and the first button all go through check(), and m_checking lets one request run at a
 * time. Both requests are detached coroutines that hold a QPointer to the screen, since it may be
 * destroyed while they wait. The resend button's label and enabled state follow from m_cooldown,
 * which a timer counts down after each successful sending.
 */
#include "screens/signin/VerifyEmailScreen.h"

#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanKit.h"
#include "widgets/TopNotice.h"

#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::signin {

std::chrono::milliseconds VerifyEmailScreen::pollEvery{5000};
std::chrono::milliseconds VerifyEmailScreen::tick{1000};

namespace {

ui::Text *centred(QString text, ui::Text::Role role, QWidget *parent = nullptr)
{
    auto *shown = new ui::Text(std::move(text), role, parent);
    shown->setMaxLines(0);
    shown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return shown;
}

} // namespace

VerifyEmailScreen::VerifyEmailScreen(SessionController &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    ui::followTheme(this);
    m_address = m_session.email().value_or(QStringLiteral("your email"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(QStringLiteral("Verify your email"), this);
    auto *signOut = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"), bar);
    connect(signOut, &ui::Control::clicked, this,
            [this] { startDetached(m_session.signOut(), QStringLiteral("VerifyEmailScreen.signOut")); });
    bar->addAction(signOut);
    column->addWidget(bar);

    auto *page = new ui::ScrollPage(this);
    page->setColumnWidth(420);
    page->setCentred(true);
    auto *icon = new ui::Icon(QStringLiteral("mark_email_unread"), 72);
    icon->setColorRole(&theme::ColorScheme::primary);
    page->addSection(icon, Qt::AlignHCenter, ui::Gap::none);
    page->addSection(centred(QStringLiteral("We sent a link to\n") + m_address, ui::Text::Role::bodyLarge), {}, ui::Gap::wide);
    auto *explain = centred(QStringLiteral("Open it to verify your address. This screen moves on by itself once you do."),
                            ui::Text::Role::bodyMedium);
    explain->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(explain, {}, ui::Gap::tight);
    column->addWidget(page, 1);

    auto *bottom = new QWidget(this);
    bottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *buttons = new QVBoxLayout(bottom);
    buttons->setContentsMargins(26, 6, 26, 14);
    buttons->setSpacing(8);
    m_verified = new ui::CleanButton(QStringLiteral("I've verified"), [this] { check(false); }, false, bottom);
    buttons->addWidget(m_verified);
    m_resend = new ui::Button(ui::Button::Kind::Outlined, QString(), bottom);
    connect(m_resend, &ui::Control::clicked, this, &VerifyEmailScreen::resend);
    buttons->addWidget(m_resend);
    bottom->setMaximumWidth(480);
    column->addWidget(bottom, 0, Qt::AlignHCenter);

    connect(&m_poll, &QTimer::timeout, this, [this] { check(true); });
    m_poll.start(pollEvery);
    // The application object outlives this screen; passing the screen as context ends the
    // connection when it is destroyed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            check(true);
    });
    // Has to come after m_resend is created, because render() writes to that button; until this
    // call it has no label.
    startCooldown(); // the sign-up has just sent an e-mail
}

void VerifyEmailScreen::render()
{
    if (m_cooldown > 0) {
        m_resend->setLabel(QStringLiteral("Resend email in ") + QString::number(m_cooldown) + QStringLiteral("s"));
        m_resend->setEnabled(false);
    } else {
        m_resend->setLabel(QStringLiteral("Resend email"));
        m_resend->setEnabled(true);
    }
}

void VerifyEmailScreen::bar(const QString &text)
{
    // When no messenger is found for this widget the text is dropped.
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this)) {
        widgets::NoticeRequest request;
        request.text = text;
        host->showNotice(std::move(request));
    }
}

void VerifyEmailScreen::check(bool quiet)
{
    // A call during a running check is dropped, not queued: if a poll starts a request that takes
    // 12 seconds, the polls 5 and 10 seconds later return here.
    if (m_checking)
        return;
    startDetached(runCheck(quiet), QStringLiteral("VerifyEmailScreen._check"));
}

QCoro::Task<> VerifyEmailScreen::runCheck(bool quiet)
{
    QPointer<VerifyEmailScreen> self(this);
    m_checking = true;
    try {
        // After this wait the screen may be gone, so members are touched only while self is still
        // set.
        const bool verified = co_await m_session.checkVerified();
        if (!verified && !quiet && self)
            bar(kNotYet);
    } catch (...) {
        if (!quiet && self)
            bar(authErrorText(std::current_exception()));
    }
    // Reached after an answer and after a failure alike; a flag left at true would block every
    // later check.
    if (self)
        m_checking = false;
}

void VerifyEmailScreen::resend()
{
    startDetached(runResend(), QStringLiteral("VerifyEmailScreen._resend"));
}

QCoro::Task<> VerifyEmailScreen::runResend()
{
    QPointer<VerifyEmailScreen> self(this);
    try {
        // A failure skips startCooldown(), so the count is not restarted and the button stays
        // usable for another try.
        co_await m_session.resendVerification();
        if (self) {
            startCooldown();
            bar(kSentAgain);
        }
    } catch (...) {
        if (self)
            bar(authErrorText(std::current_exception()));
    }
}

void VerifyEmailScreen::startCooldown()
{
    if (m_cooldownTimer)
        m_cooldownTimer->deleteLater();
    // Set and rendered before the timer exists, so the full count shows at once and not one tick
    // later.
    m_cooldown = kCooldown;
    render();
    m_cooldownTimer = new QTimer(this);
    m_cooldownTimer->setInterval(tick);
    QTimer *timer = m_cooldownTimer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // From 60, the first tick gives 59 and the sixtieth gives 0; render() then enables the
        // button and the timer stops itself.
        m_cooldown = std::max(0, m_cooldown - 1);
        render();
        if (m_cooldown <= 0)
            timer->stop();
    });
    timer->start();
}

void VerifyEmailScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar::signin
