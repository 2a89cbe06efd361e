/*
 * Builds a form that serves both signing in and creating an account, with m_create choosing
 * between them. The constructor makes the widgets once, and render() then derives titles, labels
 * and enabled states from m_create and m_busy, so a change to either flag has to be followed by
 * render(). The button and the Return key both go through submit(), which validates and then
 * starts the runSubmit() coroutine. Requests run detached from the widget, so both coroutines hold
 * a QPointer to the screen and test it after waiting, before they touch it again.
 */
#include "screens/signin/EmailAuthScreen.h"

#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/TopNotice.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillmar::signin {

EmailAuthScreen::EmailAuthScreen(SessionController &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ui::AppBar(QString(), this);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), m_bar);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    m_bar->setLeading(back);
    column->addWidget(m_bar);

    auto *page = new ui::ScrollPage(this);
    page->setPageMargins(QMarginsF(24, 8, 24, 24));
    page->setColumnWidth(440);
    ui::CleanFieldOptions email;
    email.label = QStringLiteral("Email");
    email.showCounter = false;
    email.autofocus = true;
    // The handler looks up m_email when it runs, not when it is made, so it may be written before
    // the field exists. Typing clears the message left by the last validate().
    email.onChanged = [this](const QString &) { m_email->setErrorText({}); };
    m_email = new ui::CleanField(std::move(email));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    page->addSection(m_email, {}, ui::Gap::none);
    ui::CleanFieldOptions password;
    password.label = QStringLiteral("Password");
    password.obscure = true;
    password.showCounter = false;
    password.onChanged = [this](const QString &) { m_password->setErrorText({}); };
    // Return submits, busy or not: a running submit ignores it.
    password.onSubmitted = [this](const QString &) { submit(); };
    m_password = new ui::CleanField(std::move(password));
    page->addSection(m_password, {}, ui::Gap::none);
    m_forgot = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Forgot password?"));
    connect(m_forgot, &ui::Control::clicked, this, &EmailAuthScreen::forgotPassword);
    page->addSection(m_forgot, Qt::AlignRight, ui::Gap::tight);
    m_main = new ui::CleanButton(QString(), [this] { submit(); });
    page->addSection(m_main, {}, ui::Gap::wide);
    m_switch = new ui::Button(ui::Button::Kind::Text, QString());
    connect(m_switch, &ui::Control::clicked, this, [this] {
        // The mode must not flip under a running submit, because the account call in progress
        // belongs to the mode it was started in.
        if (!m_busy)
            setCreateMode(!m_create);
    });
    page->addSection(m_switch, Qt::AlignHCenter, ui::Gap::tight);
    column->addWidget(page, 1);
    render();
}

// Brings the widgets in line with m_create and m_busy, and changes neither flag. The reset link is
// hidden while creating an account, where there is no password to have forgotten yet.
void EmailAuthScreen::render()
{
    m_bar->setTitle(m_create ? QStringLiteral("Create account") : QStringLiteral("Sign in"));
    m_main->setLabel(m_create ? QStringLiteral("Create account") : QStringLiteral("Sign in"));
    m_main->setBusy(m_busy);
    m_switch->setLabel(m_create ? QStringLiteral("Already have an account? Sign in")
                                : QStringLiteral("New here? Create an account"));
    m_switch->setEnabled(!m_busy);
    m_forgot->setVisible(!m_create);
}

// Messages are cleared because the two modes judge a password differently: "abc" is accepted for
// signing in but is too short for a new account. The typed text itself stays in both fields.
void EmailAuthScreen::setCreateMode(bool create)
{
    m_create = create;
    m_email->setErrorText({});
    m_password->setErrorText({});
    render();
}

// Sets both messages on every call, so a field that has become valid loses its old one, and two
// bad fields are reported together.
bool EmailAuthScreen::validate()
{
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const bool emailOk = address.match(m_email->text().trimmed()).hasMatch();
    m_email->setErrorText(emailOk ? QString() : kBadEmail);
    const QString password = m_password->text();
    QString passwordError;
    // The length rule holds for new accounts alone: 7 characters fail and 8 pass. Signing in asks
    // just for a non-empty password. size() counts UTF-16 units, so a character outside the basic
    // plane counts as two.
    if (m_create && password.size() < 8)
        passwordError = kShort;
    else if (!m_create && password.isEmpty())
        passwordError = kNoPassword;
    m_password->setErrorText(passwordError);
    return emailOk && passwordError.isEmpty();
}

void EmailAuthScreen::submit()
{
    // The busy test comes first, so a second Return during a request neither starts another one
    // nor changes the messages.
    if (m_busy || !validate())
        return;
    startDetached(runSubmit(), QStringLiteral("EmailAuthScreen._submit"));
}

// Runs one account request and settles the form afterwards. m_busy goes up before the first
// co_await, which is what makes submit() ignore further presses while the request is open.
QCoro::Task<> EmailAuthScreen::runSubmit()
{
    QPointer<EmailAuthScreen> self(this);
    m_busy = true;
    render();
    const QString email = m_email->text();
    const QString password = m_password->text();
    // Success and a caught failure both reach the code after the try block; this flag tells them
    // apart, so that a failure leaves the user on the form with the typed text.
    bool done = false;
    try {
        if (m_create)
            co_await m_session.createAccount(email, password);
        else
            co_await m_session.signInWithEmail(email, password);
        done = true;
    } catch (...) {
        if (self)
            widgets::say(this, authErrorText(std::current_exception()));
    }
    // The page may have been closed during the wait. From here on members are used, so a destroyed
    // screen has to end the coroutine first.
    if (!self)
        co_return;
    m_busy = false;
    render();
    // Goes back to the first route, taking this screen off the stack with whatever lies between.
    // It comes last because the screen is not needed after it.
    if (done)
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
}

// Uses the address already typed in the form and leaves the password unchecked. Without an '@' no
// request is sent, just a notice.
void EmailAuthScreen::forgotPassword()
{
    const QString email = m_email->text().trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        widgets::say(this, kTypeEmail);
        return;
    }
    startDetached(runReset(email), QStringLiteral("EmailAuthScreen._forgotPassword"));
}

// Takes the address by value, since the caller's local string is gone while the coroutine still
// waits. It does not raise m_busy, so the form stays usable, and success or failure shows as a
// notice.
QCoro::Task<> EmailAuthScreen::runReset(QString email)
{
    QPointer<EmailAuthScreen> self(this);
    try {
        co_await m_session.sendPasswordReset(email);
        if (self)
            widgets::say(this, QStringLiteral("Password reset link sent to ") + email);
    } catch (...) {
        if (self)
            widgets::say(this, authErrorText(std::current_exception()));
    }
}

void EmailAuthScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar::signin
