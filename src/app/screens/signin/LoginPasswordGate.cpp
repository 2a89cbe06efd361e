/*
 * Asks the service on creation whether the account is still locked, then either moves the session
 * on at once or builds the password form; the shared helpers below run the forgotten-password
 * dialogs. The gate does not close itself: open() refreshes the session, and that is its whole
 * part in leaving. The answers are kept in m_state and m_error, and render() puts them on the
 * widgets, so a change to either needs a render() after it. Waiting is done in detached coroutines
 * that hold a QPointer to the widget, because the widget may be deleted meanwhile.
 */
#include "screens/signin/LoginPasswordGate.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "screens/signin/OwnerProof.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// Drops the text silently when context is null or no notice host is found, so a caller cannot
// count on the user having seen it.
void bar(QWidget *context, const QString &text)
{
    if (widgets::TopNoticeMessenger *host = context ? widgets::TopNoticeMessenger::maybeOf(context) : nullptr) {
        widgets::NoticeRequest request;
        request.text = text;
        host->showNotice(std::move(request));
    }
}

// With no resetAt both this and removalOver() are false. With one, exactly one of them holds at a
// given moment: the instant of resetAt itself already counts as over.
bool removalPending(const LoginPasswordState &state)
{
    return state.resetAt && *state.resetAt > QDateTime::currentDateTime();
}

bool removalOver(const LoginPasswordState &state)
{
    return state.resetAt && *state.resetAt <= QDateTime::currentDateTime();
}

// The lock in a 60 px circle of primary at 14 %.
class LockBadge : public QWidget {
public:
    explicit LockBadge(QWidget *parent) : QWidget(parent)
    {
        ui::followTheme(this);
        setFixedSize(60, 60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIconDisc(painter, QRectF(rect()), QStringLiteral("lock"), ui::schemeOf(this).primary, 0.14, 28);
    }
};

} // namespace

// Goes from the most specific answer to the least: codes with wording of their own, status 0, the
// service's detail, the bare code. A known code thus wins over a detail sent with it. An unlisted
// code "abc" with a non-zero status and no detail reads "Something went wrong (abc).".
QString sayLoginPasswordError(const ApiException &error)
{
    const QString &code = error.code;
    if (code == QLatin1String("wrong_password"))
        return QStringLiteral("That password isn't right.");
    if (code == QLatin1String("too_many_tries"))
        return QStringLiteral("Too many tries. Wait ten minutes and try again.");
    if (code == QLatin1String("hint_gives_it_away"))
        return QStringLiteral("The hint must not contain the password.");
    if (code == QLatin1String("no_connection"))
        return QStringLiteral("No connection. Try again.");
    if (error.status == 0)
        return ApiException::kCantReach;
    if (error.detail)
        return *error.detail;
    return QStringLiteral("Something went wrong (") + code + QStringLiteral(").");
}

QString whenText(const QDateTime &at, const QDateTime &now)
{
    const qint64 ms = now.msecsTo(at);
    if (ms < 0)
        return QStringLiteral("now");
    constexpr qint64 hour = 3600 * 1000;
    const qint64 hours = ms / hour;
    if (hours < 1)
        return QStringLiteral("in less than an hour");
    // The division has cut off the begun hour, so one is added: 90 minutes gives hours = 1 and
    // reads "in 2 hours".
    if (hours < 24)
        return QStringLiteral("in ") + QString::number(hours + 1) + QStringLiteral(" hours");
    // A begun day is counted when at least one whole hour of it is left. 6 days 23 hours 59
    // minutes is 167 whole hours, 167 % 24 is 23, so 6 + 1 gives "in 7 days"; exactly 48 hours
    // gives 2.
    const qint64 days = ms / (24 * hour) + (hours % 24 != 0 ? 1 : 0);
    return QStringLiteral("in ") + QString::number(days) + QStringLiteral(" days");
}

// The context and the navigator may be deleted while a dialog, a request or the code page is open,
// so both are held by QPointer and tested after each wait, before the next page is pushed. The
// state is taken by value and stays valid however long the user takes; api is a reference and must
// outlive the whole road.
QCoro::Task<std::optional<LoginPasswordState>> resetPasswordByEmail(QWidget *context, ApiClient &api,
                                                                    LoginPasswordState state)
{
    QPointer<QWidget> view(context);
    ui::Navigator *found = context ? ui::Navigator::of(context) : nullptr;
    if (!found)
        co_return std::nullopt;
    QPointer<ui::Navigator> navigator(found);
    ui::RouteResult asked = ui::showQuestion(
        *navigator, {.title = QStringLiteral("Forgot the password?"),
                     .message = QStringLiteral("We will email a 6-digit code to ") + state.recoveryEmail.value_or(QString())
                                + QStringLiteral(". After you enter it, you can set a new login password or remove it."),
                     .confirm = QStringLiteral("Send code")});
    const std::optional<QVariant> answer = co_await asked;
    if (!answer || !answer->toBool() || !view || !navigator)
        co_return std::nullopt;
    // The code page names the address the service answered with, not the one in state.
    QString address;
    try {
        address = co_await api.forgotLoginPasswordByEmail();
    } catch (const ApiException &error) {
        if (view)
            widgets::say(view, shortFailure(error));
        co_return std::nullopt;
    }
    if (!view || !navigator)
        co_return std::nullopt;
    ui::CodePageOptions code;
    code.text = QStringLiteral("We sent a 6-digit code to ") + address + QStringLiteral(". It works for 10 minutes.");
    // The code page runs these callbacks later, so they capture a plain client pointer and none of
    // the widgets. Resending repeats the request that sent the first code; a refused code leaves
    // onCode as an exception.
    ApiClient *client = &api;
    code.onResend = [client]() -> QCoro::Task<> { co_await client->forgotLoginPasswordByEmail(); };
    code.onCode = [client](QString typed) -> QCoro::Task<> { co_await client->forgotLoginPasswordConfirm(typed); };
    const bool accepted = co_await ui::showCodePage(*navigator, std::move(code));
    if (!accepted || !view || !navigator)
        co_return std::nullopt;
    co_return co_await pushPasswordPage(*navigator, new NewPasswordPage(api));
}

// Picks the road: an account that can recover by email goes through the code pages, the others
// through the 7-day removal. One and the same request starts the wait and is sent again once
// resetAt is set, so the caller has to read the answered state to learn what happened.
QCoro::Task<std::optional<LoginPasswordState>> forgotLoginPassword(QWidget *context, ApiClient &api,
                                                                   LoginPasswordState state, bool already)
{
    QPointer<QWidget> view(context);
    if (state.canRecoverByEmail())
        co_return co_await resetPasswordByEmail(context, api, state);
    // Once a removal has been asked for there is nothing left to confirm, so the question is
    // skipped. The gate's "Remove the password now" comes this way for an account that cannot
    // recover by email.
    if (!state.resetAt) {
        ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
        if (!navigator)
            co_return std::nullopt;
        // On the gate this ends "is already open, and the removal can be stopped from there."; in
        // settings "is open, and the removal can be stopped from any of them.".
        const QString why =
            QStringLiteral("This account has no email we could send a code to, so the login password can only be "
                           "removed after 7 days. A notice goes to every phone where the account is ")
            + (already ? QStringLiteral("already ") : QString()) + QStringLiteral("open, and the removal can be stopped from ")
            + (already ? QStringLiteral("there") : QStringLiteral("any of them")) + QStringLiteral(".");
        ui::RouteResult asked = ui::showQuestion(
            *navigator,
            {.title = QStringLiteral("Forgot the password?"), .message = why, .confirm = QStringLiteral("Start the 7 days")});
        const std::optional<QVariant> answer = co_await asked;
        if (!answer || !answer->toBool())
            co_return std::nullopt;
    }
    // Only api is needed from here on, so a context deleted during the question does not stop the
    // request; a failure then just has nowhere to be shown.
    try {
        LoginPasswordState fresh = co_await api.forgotLoginPassword();
        co_return fresh;
    } catch (const ApiException &error) {
        if (view)
            bar(view, sayLoginPasswordError(error));
    }
    co_return std::nullopt;
}

// ---- the gate

LoginPasswordGate::LoginPasswordGate(ApiClient &api, SessionController &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    startDetached(load(), QStringLiteral("LoginPasswordGate._load"));
}

void LoginPasswordGate::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

QCoro::Task<> LoginPasswordGate::load()
{
    QPointer<LoginPasswordGate> self(this);
    try {
        LoginPasswordState state = co_await m_api.loginPasswordState();
        if (!self)
            co_return;
        // Nothing to ask for, so no form is built and the spinner stays until the session moves
        // on.
        if (!state.locked) {
            open();
            co_return;
        }
        m_state = std::move(state);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // A failed first request still leads to the form: the error stands under the field, and a
        // password can be typed and sent without a known state.
        m_error = sayLoginPasswordError(error);
    }
    render();
}

// Reached from an unlocked first answer, a successful unlock and a forgot road that took the lock
// away.
void LoginPasswordGate::open()
{
    startDetached(m_session.refresh(), QStringLiteral("LoginPasswordGate._open"));
}

// Called once, by render(), when the first answer is in. Until then m_field and the buttons are
// null, which is why submit() tests m_field.
void LoginPasswordGate::buildForm()
{
    auto *page = new ui::ScrollPage(this);
    page->setPageMargins(QMarginsF(26, 32, 26, 24));
    page->setColumnWidth(420);
    page->sections()->column()->setSpacing(0);
    m_form = page;
    auto *badge = new LockBadge(page);
    page->addSection(badge, Qt::AlignHCenter, ui::Gap::none);
    auto *title = new ui::Text(QStringLiteral("Login password"), ui::Text::Role::headlineSmall);
    title->setWeight(600);
    title->setAlignment(Qt::AlignHCenter);
    page->addSection(title, {}, ui::Gap::normal);
    auto *explain = new ui::Text(QStringLiteral("This account has an extra lock. Enter the password you chose for it."),
                                 ui::Text::Role::bodyMedium);
    explain->setMaxLines(0);
    explain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    explain->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(explain, {}, ui::Gap::tight);

    ui::CleanFieldOptions field;
    field.label = QStringLiteral("Password");
    field.obscure = true;
    field.autofocus = true;
    field.showCounter = false;
    // The same limit as the password fields in settings, so a password chosen there can be typed
    // here in full.
    field.maxLength = 128;
    field.onSubmitted = [this](const QString &) { submit(); };
    m_field = new ui::CleanField(std::move(field));
    page->addSection(m_field, {}, ui::Gap::none);

    m_open = new ui::CleanButton(QStringLiteral("Open my account"), [this] { submit(); });
    page->addSection(m_open, {}, ui::Gap::wide);
    m_note = new ui::CleanNote({}, false, true);
    page->addSection(m_note, {}, ui::Gap::none);
    m_forgot = new ui::Button(ui::Button::Kind::Text, QStringLiteral("I forgot it"));
    connect(m_forgot, &ui::Control::clicked, this, &LoginPasswordGate::forgot);
    page->addSection(m_forgot, Qt::AlignHCenter, ui::Gap::tight);
    m_other = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Use another account"));
    connect(m_other, &ui::Control::clicked, this, [this] {
        startDetached(m_session.signOut(), QStringLiteral("LoginPasswordGate.signOut"));
    });
    page->addSection(m_other, Qt::AlignHCenter, ui::Gap::none);
    layout()->addWidget(page);
}

QString LoginPasswordGate::removalNote() const
{
    if (!m_state || !m_state->resetAt)
        return {};
    if (removalPending(*m_state))
        return QStringLiteral("You asked to remove the password. It comes off ") + whenText(*m_state->resetAt)
            + QStringLiteral(".");
    return QStringLiteral("The 7 days are over.");
}

void LoginPasswordGate::render()
{
    // Before the first answer the spinner has to stay, so no form may be built yet.
    if (!m_state && !m_error)
        return;
    if (!m_form)
        buildForm();
    m_spinner->hide();
    const QString hint = m_state ? m_state->hint : QString();
    m_field->setHelp(hint.isEmpty() ? QString() : QStringLiteral("Hint: ") + hint);
    m_field->setErrorText(m_error.value_or(QString()));
    m_open->setBusy(m_busy);
    const QString note = removalNote();
    m_note->text()->setText(note);
    m_note->setVisible(!note.isEmpty());
    const bool over = m_state && removalOver(*m_state);
    m_forgot->setLabel(over ? QStringLiteral("Remove the password now") : QStringLiteral("I forgot it"));
    // Disabled without a state, since the forgot road starts from one, and while a removal is
    // pending, when the note tells the time left instead.
    m_forgot->setEnabled(m_state && !removalPending(*m_state));
}

// An empty password is answered here without a request. The message is kept in m_error, so it
// outlives redraws until unlock() clears it.
void LoginPasswordGate::submit()
{
    if (m_busy || !m_field)
        return;
    const QString password = m_field->text();
    if (password.isEmpty()) {
        m_error = kEmpty;
        render();
        return;
    }
    startDetached(unlock(password), QStringLiteral("LoginPasswordGate._submit"));
}

// Sets m_busy before the first wait, so a second submit() is turned away. Success frees the form
// too, as the gate stays on screen until the session has moved on.
QCoro::Task<> LoginPasswordGate::unlock(QString password)
{
    QPointer<LoginPasswordGate> self(this);
    m_busy = true;
    m_error.reset();
    render();
    try {
        co_await m_api.unlockLoginPassword(password);
        if (self)
            open();
    } catch (const ApiException &error) {
        if (self)
            m_error = sayLoginPasswordError(error);
    } catch (...) {
        // Other failures have no wording here: the form is freed for another try, and the
        // exception goes on to the detached runner.
        if (self) {
            m_busy = false;
            render();
        }
        throw;
    }
    if (self) {
        m_busy = false;
        render();
    }
}

void LoginPasswordGate::forgot()
{
    if (!m_state)
        return;
    startDetached(runForgot(), QStringLiteral("LoginPasswordGate._forgot"));
}

QCoro::Task<> LoginPasswordGate::runForgot()
{
    QPointer<LoginPasswordGate> self(this);
    const std::optional<LoginPasswordState> fresh = co_await forgotLoginPassword(this, m_api, *m_state, true);
    if (!self || !fresh)
        co_return;
    // The road may have taken the lock away, and then the session can move on. Otherwise the new
    // state is drawn, where a fresh resetAt brings up the note and disables the forgot button.
    if (!fresh->enabled || !fresh->locked) {
        open();
        co_return;
    }
    m_state = *fresh;
    render();
}

} // namespace quillmar::signin
