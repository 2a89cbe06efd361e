/*
 * Shows one of three views of the account's address and runs the requests that add, change or
 * remove it. render() picks the view from the session and rebuilds the page just when the view
 * differs; otherwise it updates the widgets from the busy flags and error members. Sending a code,
 * linking Google and removing each wrap their steps in a closure and hand it to act(), which
 * allows one run at a time and turns exceptions into messages. Those closures call prove() first,
 * so the current address is confirmed before anything is changed. After each wait the screen may
 * be gone, hence the QPointer named self.
 */
#include "screens/signin/EmailScreen.h"

#include "api/FailureText.h"
#include "screens/signin/OwnerProof.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/TopNotice.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// Treats no user, no address and an empty address alike, so callers can take a returned value as a
// usable address.
std::optional<QString> emailOf(const SessionController &session)
{
    const std::optional<Me> &user = session.user();
    if (!user || !user->email || user->email->isEmpty())
        return std::nullopt;
    return user->email;
}

} // namespace

// Rethrows the stored exception to sort it by type. Known refusal codes are tested first, then
// status 0, and then the general wording; anything that is not an ApiException falls to
// authErrorText().
QString sayEmailError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &refused) {
        if (refused.code == QLatin1String("email_in_use"))
            return QStringLiteral("This email is already used by another Quillmar account.");
        if (refused.code == QLatin1String("same_email"))
            return QStringLiteral("That is the email already on this account.");
        if (refused.status == 0)
            return ApiException::kCantReach;
        return failureText(refused, QStringLiteral("do that"), QStringLiteral("."));
    } catch (...) {
        return authErrorText(std::current_exception());
    }
}

bool looksLikeEmail(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}$"));
    return pattern.match(address).hasMatch();
}

EmailScreen::EmailScreen(ApiClient &api, SessionController &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    ui::followTheme(this);
    setObjectName(QStringLiteral("email-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The view follows the signed-in user; the redraw waits for the running step to end its turn.
    connect(&m_session, &SessionController::changed, this, [this] {
        // The screen is the timer's context object, so a redraw still queued when the screen is
        // destroyed is dropped.
        QTimer::singleShot(0, this, [this] { render(); });
    });
    render();
}

void EmailScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

// An address alone is not enough: an account without an e-mail password gets the view with the
// change and remove actions.
bool EmailScreen::readOnly() const
{
    return emailOf(m_session) && m_session.emailHasPassword();
}

// Safe to call repeatedly with nothing changed. It rebuilds only on the first call or a change of
// view, so text typed in the field survives the redraws that busy states and errors cause.
void EmailScreen::render()
{
    const std::optional<QString> email = emailOf(m_session);
    // Address with a password gives 0, address without one gives 1, no address gives 2.
    const int view = readOnly() ? 0 : email ? 1 : 2;
    if (view != m_view || !m_page)
        build(view);
    // The read-only view has no field. The Google button and the error note are made in the same
    // branch as the field, so this one test covers them as well.
    if (!m_field)
        return;
    // Either kind of run locks the inputs, while the two setBusy() calls below mark just the
    // control whose run is in progress.
    const bool busy = m_busy || m_googleBusy;
    m_field->setErrorText(m_fieldError.value_or(QString()));
    m_field->setEnabledInput(!busy);
    m_page->setBusy(m_busy);
    m_google->setBusy(m_googleBusy);
    m_google->setEnabled(!busy);
    m_errorNote->text()->setText(m_pageError.value_or(QString()));
    m_errorNote->setVisible(m_pageError.has_value());
    // The second button is there for an account that has an address to remove; when adding one
    // there is none.
    if (m_page->secondaryButton())
        m_page->secondaryButton()->setEnabled(!busy);
}

// Replaces the page. The old one is hidden at once but deleted later, so that a rebuild reached
// from one of its own handlers does not destroy it while that handler runs.
void EmailScreen::build(int view)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_view = view;
    // These pointed into the old page. m_field and the two after it stay null for view 0, which
    // render() and sendCode() rely on.
    m_page = nullptr;
    m_field = nullptr;
    m_google = nullptr;
    m_errorNote = nullptr;
    const std::optional<QString> email = emailOf(m_session);
    ui::CleanPageOptions options;
    options.barTitle = QStringLiteral("Email");
    QList<QWidget *> children;
    if (view == 0) {
        options.title = QStringLiteral("Email");
        options.subtitle = QStringLiteral("You sign in to this account with this email and its password.");
        // Reading *email is sound here because render() chooses view 0 only when the session has
        // an address.
        children << new ui::CleanTile({.icon = QStringLiteral("mail"), .title = *email});
    } else {
        options.title = email ? QStringLiteral("Change email") : QStringLiteral("Add email");
        options.subtitle = email ? QStringLiteral("Now: ") + *email
                                 : QStringLiteral("If you forget your login password, a code sent to your email gets "
                                                  "you back in.");
        options.actionLabel = QStringLiteral("Send code");
        options.onAction = [this] { sendCode(); };
        if (email) {
            options.secondaryLabel = QStringLiteral("Remove email");
            options.secondaryDanger = true;
            options.onSecondary = [this] { remove(); };
        }
        children << new ui::CleanSection(email ? QStringLiteral("New email") : QStringLiteral("Your email"));
        ui::CleanFieldOptions field;
        field.label = QStringLiteral("Email address");
        field.hint = kSample;
        field.help = QStringLiteral("We send a 6-digit code to this address to confirm it is yours.");
        field.showCounter = false;
        field.onChanged = [this](const QString &) {
            // The message is kept in m_fieldError as well as in the widget; clearing the widget
            // alone would let the next render() bring it back.
            if (m_fieldError) {
                m_fieldError.reset();
                m_field->setErrorText({});
            }
        };
        field.onSubmitted = [this](const QString &) { sendCode(); };
        m_field = new ui::CleanField(std::move(field));
        if (auto *line = qobject_cast<QLineEdit *>(m_field->input()))
            line->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        children << m_field << new ui::CleanOr;
        m_google = new ui::GoogleButton([this] { google(); });
        children << m_google;
        children << new ui::CleanNote(
            QStringLiteral("With a Google account, \u201cContinue with Google\u201d also opens this account."), false, true);
        m_errorNote = new ui::CleanNote({}, true, true);
        children << m_errorNote;
    }
    m_page = new ui::CleanPage(std::move(options), children);
    m_content = m_page;
    layout()->addWidget(m_page);
}

// Leaves the screen and shows the notice on the page underneath, as this page is going away. That
// page has to be found before the pop: with three routes it is the one at index 1. When there is
// no page below, the screen closes without a notice.
void EmailScreen::done(const QString &text)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    QWidget *below = nullptr;
    if (navigator) {
        const QList<ui::Route *> routes = navigator->routes();
        if (routes.size() >= 2)
            below = routes.at(routes.size() - 2)->page();
        navigator->pop();
    }
    if (below)
        widgets::say(below, text);
}

// Runs one action with its busy flag raised and its errors shown. The action is taken by value so
// that it lives in this coroutine's frame: a lambda coroutine reads its captures from the closure
// object, which must outlast every wait inside it.
QCoro::Task<> EmailScreen::act(Run run, std::function<QCoro::Task<>()> action)
{
    if (m_busy || m_googleBusy)
        co_return;
    QPointer<EmailScreen> self(this);
    (run.google ? m_googleBusy : m_busy) = true;
    // Errors of the previous run go before the new one starts, so a message on the page belongs to
    // the latest attempt.
    m_fieldError.reset();
    m_pageError.reset();
    render();
    try {
        co_await action();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // This refusal shows no message here; it takes the user back to the first route. The flags
        // are lowered before that, as the normal ending below is skipped.
        if (error.code == QLatin1String("password_needed")) {
            m_busy = m_googleBusy = false;
            if (ui::Navigator *navigator = ui::Navigator::of(this))
                navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
            co_return;
        }
        // The server wants the owner's code again, so the remembered proof is dropped and the next
        // attempt goes through the code page in prove().
        if (error.code == QLatin1String("code_needed_here"))
            m_proved = false;
        (run.field ? m_fieldError : m_pageError) = sayEmailError(std::current_exception());
    } catch (...) {
        if (self)
            m_pageError = authErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Just one of the two was raised, and lowering both saves asking which. An action that ended
    // early, such as a cancelled code page, also comes through here and leaves the form ready for
    // use.
    m_busy = m_googleBusy = false;
    render();
}

// Makes sure the user can read mail at the current address. It answers true at once when there is
// no address to prove or the proof was given earlier; false means the code page was not completed
// or the screen or its navigator has gone. `verb` goes into the sentence shown, as in "To change
// this email, enter...".
QCoro::Task<bool> EmailScreen::prove(QString verb)
{
    if (!emailOf(m_session) || m_proved)
        co_return true;
    QPointer<EmailScreen> self(this);
    const QString sentTo = co_await m_api.emailCode();
    ui::Navigator *navigator = self ? ui::Navigator::of(this) : nullptr;
    if (!navigator)
        co_return false;
    ui::CodePageOptions code;
    code.title = QStringLiteral("Confirm it is you");
    code.text = QStringLiteral("To ") + verb + QStringLiteral(" this email, enter the 6-digit code we sent to ") + sentTo
        + QStringLiteral(". It works for 10 minutes.");
    // The handlers capture the client and not the screen, so they do not depend on the screen
    // still being there when the code page calls them.
    ApiClient *api = &m_api;
    code.onResend = [api]() -> QCoro::Task<> { co_await api->emailCode(); };
    code.onCode = [api](QString digits) -> QCoro::Task<> { co_await api->emailVerify(std::move(digits)); };
    const bool yes = co_await ui::showCodePage(*navigator, std::move(code));
    // Remembered for later actions too: if the user proves ownership and then abandons the new
    // address's code, the next try does not ask for the first code again.
    if (yes && self)
        m_proved = true;
    co_return yes && self;
}

// Checks the address locally, so a malformed one costs no request and no owner's code. The
// read-only view has no field and is turned away at the top.
void EmailScreen::sendCode()
{
    if (m_busy || m_googleBusy || !m_field)
        return;
    const QString address = m_field->text().trimmed();
    if (!looksLikeEmail(address)) {
        m_fieldError = QStringLiteral("Enter an email address, like ") + kSample;
        m_field->setErrorText(*m_fieldError);
        return;
    }
    startDetached(runSendCode(address), QStringLiteral("EmailScreen._sendCode"));
}

// Two codes may be involved: first one to the current address through prove(), then one to the new
// address. Closing either code page ends the action without an error.
QCoro::Task<> EmailScreen::runSendCode(QString address)
{
    QPointer<EmailScreen> self(this);
    Run run;
    // Refusals from the server appear under the address field instead of in the page's note, since
    // they mostly concern what was typed there.
    run.field = true;
    std::function<QCoro::Task<>()> action = [this, self, address]() -> QCoro::Task<> {
        // Read before anything changes: once the new address is confirmed the session is updated,
        // and an account that had none could no longer be told from one that did.
        const bool had = emailOf(m_session).has_value();
        if (!co_await prove(QStringLiteral("change")) || !self)
            co_return;
        const QString sentTo = co_await m_api.emailNewStart(address);
        ui::Navigator *navigator = self ? ui::Navigator::of(this) : nullptr;
        if (!navigator)
            co_return;
        ui::CodePageOptions code;
        code.text = QStringLiteral("We sent a 6-digit code to ") + sentTo + QStringLiteral(". It works for 10 minutes.");
        code.action = QStringLiteral("Confirm");
        ApiClient *api = &m_api;
        SessionController *session = &m_session;
        code.onResend = [api, address]() -> QCoro::Task<> { co_await api->emailNewStart(address); };
        code.onCode = [api, session](QString digits) -> QCoro::Task<> {
            // The server's answer goes into the session within the code handler, so a refused code
            // throws before the session is touched.
            session->updateMe(co_await api->emailNewVerify(std::move(digits)));
        };
        const bool yes = co_await ui::showCodePage(*navigator, std::move(code));
        if (!yes || !self)
            co_return;
        // The proof was for the old address and says nothing about the new one.
        m_proved = false;
        co_await m_session.forgetGoogle();
        if (self)
            done(had ? QStringLiteral("Your email is now ") + address : QStringLiteral("Email added"));
    };
    co_await act(run, std::move(action));
}

void EmailScreen::google()
{
    startDetached(runGoogle(), QStringLiteral("EmailScreen._google"));
}

QCoro::Task<> EmailScreen::runGoogle()
{
    QPointer<EmailScreen> self(this);
    Run run;
    run.google = true;
    // Follows the same path as a typed address, but Google stands in for the second code. A false
    // result from the session ends the run quietly, with neither a notice nor an error.
    std::function<QCoro::Task<>()> action = [this, self]() -> QCoro::Task<> {
        const bool had = emailOf(m_session).has_value();
        if (!co_await prove(QStringLiteral("change")) || !self)
            co_return;
        const bool linked = had ? co_await m_session.changeGoogleEmail() : co_await m_session.addGoogleEmail();
        if (!linked || !self)
            co_return;
        m_proved = false;
        // Read again after linking, because the address comes from the Google account and was not
        // known before. The fallbacks keep the sentence whole if the session has none: "Your email
        // is now changed".
        const std::optional<QString> now = emailOf(m_session);
        done(had ? QStringLiteral("Your email is now ") + now.value_or(QStringLiteral("changed"))
                 : QStringLiteral("Added ") + now.value_or(QStringLiteral("your Google account")));
    };
    co_await act(run, std::move(action));
}

void EmailScreen::remove()
{
    // act() tests the flags as well, but only after the question; testing here keeps the question
    // itself from opening during another run.
    if (!m_busy && !m_googleBusy)
        startDetached(runRemove(), QStringLiteral("EmailScreen._remove"));
}

// Asks first and acts afterwards. No busy flag is up while the question is open, so act() decides
// again whether the removal may start.
QCoro::Task<> EmailScreen::runRemove()
{
    QPointer<EmailScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    const std::optional<QString> email = emailOf(m_session);
    if (!navigator || !email)
        co_return;
    // The confirm button names what comes next: "Send code" while ownership is still to be proved,
    // "Remove" once it has been.
    ui::RouteResult asked = ui::showQuestion(
        *navigator,
        {.title = QStringLiteral("Remove this email?"),
         .message = *email
                    + QStringLiteral(" will no longer be on this account. You will sign in with your phone number."
                                     "\n\nWe first send a code to this email to make sure it is you."),
         .confirm = m_proved ? QStringLiteral("Remove") : QStringLiteral("Send code"),
         .destructive = true});
    const std::optional<QVariant> answer = co_await asked;
    // A question closed without an answer counts as a no.
    if (!self || !answer || !answer->toBool())
        co_return;
    // Both fields keep their default of false, so the run raises m_busy and its refusals go to the
    // page's note.
    Run run;
    std::function<QCoro::Task<>()> action = [this, self]() -> QCoro::Task<> {
        if (!co_await prove(QStringLiteral("remove")) || !self)
            co_return;
        co_await m_session.removeEmail();
        m_proved = false;
        if (self)
            done(QStringLiteral("Email removed"));
    };
    co_await act(run, std::move(action));
}

} // namespace quillmar::signin
