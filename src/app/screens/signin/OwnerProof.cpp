/*
 * Gates an owner-only action behind a proof of identity. withOwnerPassword first asks the API for
 * the login password's state, then sends the user to set the password up, tells them when the wait
 * ends, or asks for a proof. That proof is an e-mailed code when the account can recover by
 * e-mail, otherwise the password typed into PasswordPromptDialog. Either way the secret is handed
 * to the caller's run function while the prompt is still open, so a refusal can be shown there and
 * retried. Widgets may vanish during any wait, so they are held in QPointers and checked again
 * afterwards.
 */
#include "screens/signin/OwnerProof.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// The failure's short text in the page's notice area, when it has one.
void notice(QWidget *context, const ApiException &error)
{
    if (context)
        widgets::say(context, shortFailure(error));
}

// The value travels back as the dialog's answer, so true has to sit on the button that means going
// ahead.
ui::DialogAction choice(QString label, bool value, bool primary = false)
{
    ui::DialogAction action;
    action.label = std::move(label);
    action.value = value;
    action.primary = primary;
    return action;
}

// Returns the pending result without waiting for it; the caller has to co_await it to learn which
// button was pressed.
ui::RouteResult ask(ui::Navigator &navigator, QString title, QString message, QList<ui::DialogAction> actions)
{
    ui::AlertOptions alert;
    alert.title = std::move(title);
    alert.message = std::move(message);
    alert.actions = {actions.begin(), actions.end()};
    return ui::showAlert(navigator, std::move(alert));
}

ui::RouteResult askToSetUp(ui::Navigator &navigator)
{
    return ask(navigator, QStringLiteral("Turn on your login password first"),
               QStringLiteral("Only the owner can do this, and proves it with their login password. Turn it on now; "
                              "five days later you can do this.\n\nThe wait protects what you own if someone else "
                              "ever gets into your account."),
               {choice(QStringLiteral("Not now"), false), choice(QStringLiteral("Set up"), true, true)});
}

// The caller ignores this answer, since the single button merely dismisses the message.
ui::RouteResult sayNotYet(ui::Navigator &navigator, const QDateTime &ready)
{
    return ask(navigator, QStringLiteral("Not yet"),
               QStringLiteral("Your login password has to be on for five days before you can do this.\n\nYou can "
                              "from ")
                   + ownerDay(ready) + QStringLiteral("."),
               {choice(QStringLiteral("OK"), false, true)});
}

using OwnerRun = std::function<QCoro::Task<>(OwnerSecret)>;

// Adapts the owner's run function to the prompt's onSubmit. Just the password part of the secret
// is filled in, and whatever run throws passes through the co_await to
// PasswordPromptDialog::submit, which turns it into an error line.
std::function<QCoro::Task<>(QString)> byPassword(OwnerRun run)
{
    return [run](QString password) -> QCoro::Task<> {
        OwnerSecret secret;
        secret.password = std::move(password);
        co_await run(std::move(secret));
    };
}

// The same adapter for the code page: it fills in the code and leaves the password unset.
ui::CodeHandler byCode(OwnerRun run)
{
    return [run](QString code) -> QCoro::Task<> {
        OwnerSecret secret;
        secret.code = std::move(code);
        co_await run(std::move(secret));
    };
}

} // namespace

// Formats a moment in the device's time zone on a 12-hour clock. It needs a valid date, because
// the month number indexes the table below.
QString ownerDay(const QDateTime &at)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = at.toLocalTime();
    const QTime time = local.time();
    // Hours 0 and 12 both leave remainder 0 and must read as 12: 00:05 gives "12:05 AM", 12:30
    // gives "12:30 PM" and 15:05 gives "3:05 PM".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(local.date().day()) + QLatin1Char(' ') + QLatin1String(months[local.date().month() - 1])
        + QStringLiteral(", ") + QString::number(hour) + QLatin1Char(':')
        + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'))
        + (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

// Picks the most helpful text available: the fixed can't-reach message for status 0, then a
// non-empty detail, and the bare error code as the last resort.
QString shortFailure(const ApiException &error)
{
    if (error.status == 0)
        return ApiException::kCantReach;
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return error.code;
}

// ---- the dialog

PasswordPromptDialog::PasswordPromptDialog(PasswordPromptOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    ui::followTheme(this);
    setAccessibleName(m_options.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new ui::Text(m_options.title, ui::Text::Role::headlineSmall, this);
    title->setMaxLines(0);
    column->addWidget(title);
    column->addSpacing(16);
    auto *message = new ui::Text(m_options.message, ui::Text::Role::bodyMedium, this);
    message->setMaxLines(0);
    message->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(message);
    column->addSpacing(16);

    m_field = new ui::TextField(this);
    m_field->setObjectName(QStringLiteral("owner-password"));
    m_field->setLabel(m_options.fieldLabel);
    m_field->setObscured(true);
    // A blank helper line keeps room for the error line, so the dialog does not jump.
    m_field->setHelperText(QStringLiteral(" "));
    m_field->lineEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                             | Qt::ImhNoAutoUppercase);
    m_field->lineEdit()->setMaxLength(128);
    connect(m_field, &ui::TextField::submitted, this, &PasswordPromptDialog::go);
    m_eye = new ui::IconButton(QStringLiteral("visibility"), QStringLiteral("Show"), this);
    m_eye->setObjectName(QStringLiteral("owner-eye"));
    // Without focus of its own, the eye leaves the cursor in the password field when it is
    // clicked, so typing can go on.
    m_eye->setFocusPolicy(Qt::NoFocus);
    connect(m_eye, &ui::Control::clicked, this, [this] {
        m_shown = !m_shown;
        render();
    });
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(4);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_eye, 0, Qt::AlignTop);
    column->addLayout(fieldRow);

    // The button exists only when the caller supplied a way out, which is why render() tests
    // m_forgot before using it.
    if (m_options.onForgot) {
        m_forgot = new ui::Button(ui::Button::Kind::Text, m_options.forgotLabel, this);
        m_forgot->setObjectName(QStringLiteral("owner-forgot"));
        m_forgot->setMinimumHeight(36);
        connect(m_forgot, &ui::Control::clicked, this, [this] {
            if (m_busy)
                return;
            // Copied to a local first, because closing may destroy this dialog and m_options with
            // it; after close() nothing here may touch a member.
            std::function<void()> forgot = m_options.onForgot;
            close(false);
            forgot();
        });
        column->addWidget(m_forgot, 0, Qt::AlignLeft);
    }
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("owner-cancel"));
    connect(m_cancel, &ui::Control::clicked, this, [this] {
        if (!m_busy)
            close(false);
    });
    m_confirm = new ui::Button(ui::Button::Kind::Filled, m_options.action, this);
    m_confirm->setObjectName(QStringLiteral("owner-confirm"));
    m_confirm->setMinimumSize(64, 44);
    connect(m_confirm, &ui::Control::clicked, this, &PasswordPromptDialog::go);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    if (m_options.danger)
        ui::followThemeColours(this, [this] { paintButtons(); });
    render();
}

PasswordPromptDialog::~PasswordPromptDialog()
{
    if (m_nudge)
        m_nudge->stop();
    // The typed password does not outlive the dialog.
    m_field->lineEdit()->clear();
}

void PasswordPromptDialog::paintButtons()
{
    // A throwaway filled button supplies the standard style, so just the two colours differ. The
    // scheme is read afresh on each call, which lets a theme change repaint the button.
    theme::ButtonStyle style = ui::Button(ui::Button::Kind::Filled, QString()).style();
    const theme::ColorScheme scheme = ui::schemeOf(this);
    style.fill = scheme.error;
    style.foreground = scheme.onError;
    m_confirm->setStyle(style);
}

void PasswordPromptDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes focus on the first show; once m_nudge is set, a later show leaves the focus where the
    // user put it.
    if (!m_nudge) {
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
        m_nudge = ui::nudgeKeyboard(m_field->lineEdit(), this);
    }
}

// Brings every control in line with m_shown, m_error and m_busy. Change those fields first and
// then call this, or the dialog keeps showing the old state.
void PasswordPromptDialog::render()
{
    m_field->setObscured(!m_shown);
    m_eye->setIconName(m_shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    const QString tip = m_shown ? QStringLiteral("Hide") : QStringLiteral("Show");
    ui::Tooltip::attach(m_eye, tip);
    m_eye->setAccessibleName(tip);
    m_field->setErrorText(m_error.value_or(QString()));
    m_confirm->setLabel(m_busy ? kChecking : m_options.action);
    m_confirm->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    if (m_forgot)
        m_forgot->setEnabled(!m_busy);
    // An error line makes the dialog taller: its card grows about its centre.
    if (layout())
        layout()->invalidate();
    QWidget *card = parentWidget();
    // During construction there is no visible card yet, so resizing is left to the first layout.
    if (card && card->isVisible()) {
        const int wanted = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        if (wanted != card->height()) {
            QRect box = card->geometry();
            const QPoint centre = box.center();
            box.setHeight(wanted);
            // Moving the centre back spreads the growth over both edges: a card at y 100 going
            // from 300 to 340 pixels high ends up at y 80.
            box.moveCenter(centre);
            card->setGeometry(box);
        }
    }
}

// Pops this dialog's route with the result, which becomes the answer showPasswordPrompt awaits.
// Does nothing when the dialog is not on a navigator.
void PasswordPromptDialog::close(bool result)
{
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop(QVariant(result));
}

void PasswordPromptDialog::go()
{
    // Enter in the field also leads here, and render() disables the buttons but not the field, so
    // this check is what stops a second submission.
    if (m_busy)
        return;
    const QString typed = m_field->text();
    // Trimming serves only this blank test. A password such as " ab " is submitted with its
    // spaces, exactly as typed.
    if (typed.trimmed().isEmpty()) {
        m_error = m_options.emptyError;
        render();
        return;
    }
    startDetached(submit(typed), QStringLiteral("PasswordPromptDialog._go"));
}

// Runs onSubmit with the dialog open and closes it with true only if nothing was thrown. The
// password is taken by value so that it lives in the coroutine's own frame across the wait.
QCoro::Task<> PasswordPromptDialog::submit(QString password)
{
    // The dialog can be destroyed while onSubmit is pending, so no member may be touched after the
    // co_await until self has been checked.
    QPointer<PasswordPromptDialog> self(this);
    m_busy = true;
    m_error.reset();
    render();
    try {
        co_await m_options.onSubmit(std::move(password));
    } catch (const ApiException &error) {
        // A refusal ends here: the reason appears under the field and the user can try again. If
        // the dialog has gone, it is dropped.
        if (self) {
            m_busy = false;
            m_error = shortFailure(error);
            render();
        }
        co_return;
    } catch (...) {
        // Not a refusal: the dialog stays usable and the error goes on to be reported.
        if (self) {
            m_busy = false;
            m_error = ui::CodePage::kOtherFailure;
            render();
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    close(true);
}

// Answers true only when onSubmit completed. Cancel, the forgot button and a dismissal that yields
// no value all count as false.
QCoro::Task<bool> showPasswordPrompt(ui::Navigator &navigator, PasswordPromptOptions options)
{
    ui::RouteResult shown = ui::showDialog(navigator, new PasswordPromptDialog(std::move(options)));
    const std::optional<QVariant> answer = co_await shown;
    co_return answer && answer->toBool();
}

// ---- the owner's proof

QCoro::Task<bool> withOwnerPassword(QWidget *context, ApiClient &api, SessionController &session, OwnerProof proof)
{
    QPointer<QWidget> page(context);
    ui::Navigator *found = context ? ui::Navigator::of(context) : nullptr;
    if (!found)
        co_return false;
    QPointer<ui::Navigator> navigator(found);
    LoginPasswordState state;
    try {
        state = co_await api.loginPasswordState();
    } catch (const ApiException &error) {
        notice(page, error);
        co_return false;
    }
    // The request may have outlasted the page, and everything below needs both the page and its
    // navigator.
    if (!page || !navigator)
        co_return false;

    if (!state.enabled || !state.ownerReadyAt) {
        ui::RouteResult asked = askToSetUp(*navigator);
        const std::optional<QVariant> answer = co_await asked;
        const bool setUp = answer && answer->toBool();
        if (setUp && page) {
            ui::RouteResult opened = openCompact(page, new LoginPasswordScreen(api, session));
            co_await opened;
        }
        // False even if the password was just turned on, because the waiting period still has to
        // pass before the action is allowed.
        co_return false;
    }
    // Compares instants, so time zones do not matter here; a ready time equal to now already
    // counts as ready.
    if (*state.ownerReadyAt > QDateTime::currentDateTime()) {
        ui::RouteResult said = sayNotYet(*navigator, *state.ownerReadyAt);
        co_await said;
        co_return false;
    }

    auto run = proof.run;
    if (!state.canRecoverByEmail()) {
        PasswordPromptOptions prompt;
        prompt.title = proof.title;
        prompt.message = proof.message + QStringLiteral("\n\nEnter your login password to confirm.");
        prompt.action = proof.action;
        prompt.danger = proof.danger;
        prompt.onSubmit = byPassword(run);
        co_return co_await showPasswordPrompt(*navigator, std::move(prompt));
    }

    QString address;
    try {
        // This request sends the code and answers the address it went to, so it must succeed
        // before the page that names that address is built.
        address = co_await api.ownerCode();
    } catch (const ApiException &error) {
        notice(page, error);
        co_return false;
    }
    if (!page || !navigator)
        co_return false;
    ui::CodePageOptions code;
    code.title = proof.title;
    code.text = proof.message + QStringLiteral("\n\nWe emailed a 6-digit code to ") + address
        + QStringLiteral(". Enter it to confirm.");
    code.action = proof.action;
    code.danger = proof.danger;
    ApiClient *client = &api;
    // A resend discards the returned address, so the page keeps the text built from the first one.
    // The lambda holds a plain pointer, so the ApiClient must outlive the code page.
    code.onResend = [client]() -> QCoro::Task<> { co_await client->ownerCode(); };
    code.onCode = byCode(run);
    co_return co_await ui::showCodePage(*navigator, std::move(code));
}

} // namespace quillmar::signin
