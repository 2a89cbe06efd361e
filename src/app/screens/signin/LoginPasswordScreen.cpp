/*
 * Runs the settings side of the login password: turning it on, changing it, turning it off,
 * stopping a removal and setting a new one after an emailed code. LoginPasswordScreen keeps the
 * current LoginPasswordState and rebuilds its whole content from it in render(); its actions fetch
 * a newer state from the service or a pushed page, store it and render again. ChangePasswordPage
 * and NewPasswordPage close with the new state as their route's answer, which pushPasswordPage()
 * unpacks. A widget may be gone when a request returns, so a QPointer is tested before the widget
 * is touched again.
 */
#include "screens/signin/LoginPasswordScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/signin/EmailScreen.h"
#include "screens/signin/LoginPasswordGate.h"
#include "screens/signin/OwnerProof.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

const QString kHintHint = QStringLiteral("Something only you would understand");
const QString kHintHelp = QStringLiteral("Shown when the password is asked for.");
// The service's code for a refused hint; PasswordFields::refused() compares with it to pick the
// field that shows the error.
const QString kHintGivesItAway = QStringLiteral("hint_gives_it_away");

ui::CleanField *passwordField(QString label, QString hint, bool autofocus = false)
{
    ui::CleanFieldOptions options;
    options.label = std::move(label);
    options.hint = std::move(hint);
    options.obscure = true;
    options.autofocus = autofocus;
    // The limit is the same for the current, the new and the repeated password, so none of them is
    // cut shorter than another and fails to match.
    options.maxLength = 128;
    options.showCounter = false;
    return new ui::CleanField(std::move(options));
}

ui::CleanField *hintField(QString text = {})
{
    ui::CleanFieldOptions options;
    options.label = QStringLiteral("Hint (optional)");
    options.initialText = std::move(text);
    options.hint = kHintHint;
    options.help = kHintHelp;
    options.maxLength = 64;
    options.showCounter = true;
    return new ui::CleanField(std::move(options));
}

// The struct only points at the fields. The caller has to put all three into a page, and must drop
// the struct's pointers when that page goes.
PasswordFields newFields(QString firstLabel, bool autofocus)
{
    PasswordFields fields;
    fields.password = passwordField(std::move(firstLabel), QStringLiteral("At least 6 characters"), autofocus);
    fields.repeat = passwordField(QStringLiteral("Type it again"), QStringLiteral("The same password once more"));
    fields.hint = hintField();
    return fields;
}

// Does nothing for a page that is not on a navigator's route. The value becomes the answer that
// the code which pushed the page is waiting for.
void pop(QWidget *page, std::optional<QVariant> value)
{
    if (ui::Navigator *navigator = ui::Navigator::of(page))
        if (ui::Route *route = navigator->routeOf(page))
            route->pop(std::move(value));
}

// Runs `request` under the busy look of `page` (a password page whose `busy` flag and fields live
// as long as it does) and closes the page with the answer. A refusal goes to `refused`; any other
// failure frees the page, says so under `fallback` and goes on to be reported.
QCoro::Task<> sendFromPage(QWidget *page, ui::CleanPage *look, bool *busy, ui::CleanField *fallback,
                           QCoro::Task<LoginPasswordState> request, std::function<void(const ApiException &)> refused)
{
    // The look, the flag and the fallback field belong to the page, so this one pointer vouches
    // for them all: once it is null, none of them may be touched.
    QPointer<QWidget> self(page);
    *busy = true;
    look->setBusy(true);
    try {
        LoginPasswordState state = co_await std::move(request);
        if (!self)
            co_return;
        *busy = false;
        // Only the flag is cleared on success; the look stays busy because the page closes right
        // here.
        pop(page, QVariant::fromValue(state));
        co_return;
    } catch (const ApiException &error) {
        // The handler reaches into the page through what it captured, so it may run only while the
        // page lives. The busy look comes off after it, below.
        if (self)
            refused(error);
    } catch (...) {
        if (self) {
            *busy = false;
            look->setBusy(false);
            fallback->setErrorText(ui::CodePage::kOtherFailure);
        }
        throw;
    }
    if (self) {
        *busy = false;
        look->setBusy(false);
    }
}

// The pending removal: the words and the button that stops it, on the error container.
class RemovalWarning : public QWidget {
public:
    static constexpr int kPad = 16;
    static constexpr int kGap = 10;
    static constexpr int kBelow = 16; // the space to the first tile

    RemovalWarning(const QString &text, std::function<void()> keep, QWidget *parent = nullptr) : QWidget(parent)
    {
        ui::followTheme(this);
        setObjectName(QStringLiteral("removal-warning"));
        m_words = new ui::Text(text, ui::Text::Role::bodyMedium, this);
        m_words->setMaxLines(0);
        m_words->setColorRole(&theme::ColorScheme::onErrorContainer);
        m_button = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Keep my password"), this);
        m_button->setObjectName(QStringLiteral("keep-password"));
        connect(m_button, &ui::Control::clicked, this, std::move(keep));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The scrolling column hands out its heights before it knows its width: the box holds
        // the height its words take at the narrowest column.
        setMinimumHeight(heightForWidth(kNarrowest));
    }
    // At 300 px the words have 300 - 2 * 16 = 268 px to wrap in. A wider column needs no more
    // lines than that, so the minimum height set from it covers the wider ones too.
    static constexpr int kNarrowest = 300;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Comes to the words plus the button plus 58: 16 above, 10 between, 16 under the button
        // inside the box and 16 of free space below it. resizeEvent() places the children by the
        // same constants, so the two have to change together.
        return kPad + m_words->heightForWidth(width - 2 * kPad) + kGap + m_button->sizeHint().height() + kPad + kBelow;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The box ends kBelow short of the widget's bottom: the gap to the next tile belongs to
        // this widget but is left unpainted.
        painter.fillPath(ui::roundedRect(QRectF(rect().adjusted(0, 0, 0, -kBelow)), 18), ui::schemeOf(this).errorContainer);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The children are placed by hand, as there is no layout. At a width of 360 the words
        // start at (16, 16) and are 328 wide; the button goes 10 below them and is narrowed to the
        // inner width if its own is larger.
        const int inner = width() - 2 * kPad;
        const int wordsHeight = m_words->heightForWidth(inner);
        m_words->setGeometry(kPad, kPad, inner, wordsHeight);
        const QSize button = m_button->sizeHint();
        m_button->setGeometry(kPad, kPad + wordsHeight + kGap, std::min(button.width(), inner), button.height());
    }

private:
    ui::Text *m_words;
    ui::Button *m_button;
};

} // namespace

// ---- the three fields

bool PasswordFields::check()
{
    // Old messages go first, so a field corrected since the last press does not keep its error.
    password->setErrorText({});
    repeat->setErrorText({});
    hint->setErrorText({});
    bool fine = true;
    // This test and the next are independent, so a short password and a differing repeat are both
    // marked in one press. The text is measured as typed, outer spaces included, and size() counts
    // UTF-16 units, so most emoji count as 2.
    if (password->text().size() < kMinPassword) {
        password->setErrorText(kShortPassword);
        fine = false;
    }
    if (repeat->text() != password->text()) {
        repeat->setErrorText(kPasswordsDiffer);
        fine = false;
    }
    return fine;
}

// The text comes already worded; the code only picks the field. A refused hint is shown under the
// hint, anything else under the password.
void PasswordFields::refused(const QString &code, const QString &text)
{
    (code == kHintGivesItAway ? hint : password)->setErrorText(text);
}

void PasswordFields::clearTexts()
{
    password->setText({});
    repeat->setText({});
    hint->setText({});
}

// The page's object name becomes the route's name, so a page has to set it before it is pushed;
// both password pages do so in their constructors. A page closed without an answer, or with one of
// another type, gives none.
QCoro::Task<std::optional<LoginPasswordState>> pushPasswordPage(ui::Navigator &navigator, QWidget *page)
{
    ui::RouteResult pushed = navigator.push(page, ui::PageOptions{.name = page->objectName(), .popOnEscape = true});
    const std::optional<QVariant> answer = co_await pushed;
    if (!answer || !answer->canConvert<LoginPasswordState>())
        co_return std::nullopt;
    co_return answer->value<LoginPasswordState>();
}

// ---- the screen

LoginPasswordScreen::LoginPasswordScreen(ApiClient &api, SessionController &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    ui::followTheme(this);
    setObjectName(QStringLiteral("login-password-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The render() after this shows the spinner as long as no answer has come; load() renders
    // again when it has one.
    startDetached(load(), QStringLiteral("LoginPasswordScreen._load"));
    render();
}

void LoginPasswordScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

void LoginPasswordScreen::bar(const QString &text)
{
    widgets::say(this, text);
}

QCoro::Task<> LoginPasswordScreen::load()
{
    QPointer<LoginPasswordScreen> self(this);
    try {
        LoginPasswordState state = co_await m_api.loginPasswordState();
        if (!self)
            co_return;
        m_state = std::move(state);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // Kept for render() instead of being shown as a bar: without a state the failure and its
        // retry are all this screen has to show.
        m_loadError = sayLoginPasswordError(error);
    }
    render();
}

// Matches the exact title on the current page, and is null before the state has loaded. Titles
// follow the state: the email tile is called "Add your email" until there is an address, and then
// bears the address itself.
ui::CleanTile *LoginPasswordScreen::tile(const QString &title) const
{
    if (!m_page)
        return nullptr;
    for (auto *found : m_page->findChildren<ui::CleanTile *>())
        if (found->titleText()->text() == title)
            return found;
    return nullptr;
}

QString LoginPasswordScreen::warning() const
{
    return m_warning;
}

// Needs m_state to be set, which render() has tested before it calls this. Both forms of the tile
// open the same email page.
QWidget *LoginPasswordScreen::emailTile()
{
    ui::CleanTileOptions options;
    options.accent = true;
    options.onTap = [this] { openEmail(); };
    if (m_state->recoveryEmail) {
        options.icon = QStringLiteral("mark_email_read");
        options.title = *m_state->recoveryEmail;
        options.subtitle = QStringLiteral("Confirmed");
        options.trailing = QStringLiteral("Change");
    } else {
        options.icon = QStringLiteral("mail");
        options.title = QStringLiteral("Add your email");
        options.subtitle = m_state->enabled ? QStringLiteral("So a forgotten password can be reset by a code")
                                            : QStringLiteral("We ask for it when you turn the password on");
        options.trailing = QStringLiteral("Add");
    }
    return new ui::CleanTile(std::move(options));
}

// Throws the content away and builds it again from m_state, so pointers into the old content have
// to be dropped here too. Without a state it shows the spinner or the load failure; with the
// password on, the list of tiles; with it off, the form for choosing one.
void LoginPasswordScreen::render()
{
    // The typed texts of the off view outlive a redraw (a reload after the e-mail screen).
    QString typed[3];
    if (m_fields.password) {
        typed[0] = m_fields.password->text();
        typed[1] = m_fields.repeat->text();
        typed[2] = m_fields.hint->text();
    }
    // The deletion is put off because render() can be called from inside this very content: the
    // retry callback of LoadFailed does so and goes on using its captures afterwards. Hiding takes
    // the old content out of the layout until it is deleted.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    m_page = nullptr;
    m_spinner = nullptr;
    // Only the off view sets the fields again. A request that returns after a redraw tests
    // m_fields.password, so it must not find a pointer to a field that is about to be deleted.
    m_fields = {};
    m_warning.clear();

    if (!m_state) {
        auto *holder = new QWidget(this);
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *appBar = new ui::AppBar(QStringLiteral("Login password"), holder);
        column->addWidget(appBar);
        if (m_loadError) {
            column->addWidget(new LoadFailed(*m_loadError, [this] {
                // Cleared before the redraw, so that render() chooses the spinner for the new
                // attempt and not the old failure.
                m_loadError.reset();
                render();
                startDetached(load(), QStringLiteral("LoginPasswordScreen._load"));
            }), 1);
        } else {
            m_spinner = new ui::Progress(ui::Progress::Shape::Circular, holder);
            column->addWidget(m_spinner, 1, Qt::AlignCenter);
        }
        m_content = holder;
        layout()->addWidget(holder);
        return;
    }

    const LoginPasswordState &state = *m_state;
    QList<QWidget *> children;
    ui::CleanPageOptions options;
    options.barTitle = QStringLiteral("Login password");
    // forgotLoginPassword() asks the same question, so the words on the tile agree with what a tap
    // does. The tile reads *state.recoveryEmail when this is true, which needs the address to be
    // there.
    const bool byEmail = state.canRecoverByEmail();
    if (state.enabled) {
        options.title = QStringLiteral("Login password is on");
        options.subtitle = QStringLiteral("Asked for on every new phone or app. Phones already signed in stay as they are.");
        if (state.resetAt) {
            // Kept as text besides the widget so that warning() can answer it. A resetAt that has
            // already passed reads "It will be removed now.".
            m_warning = QStringLiteral("Someone signing in says they forgot this password. It will be removed ")
                + whenText(*state.resetAt) + QStringLiteral(".");
            children << new RemovalWarning(m_warning, [this] { keep(); });
        }
        children << new ui::CleanTile({.icon = QStringLiteral("key"),
                                            .title = QStringLiteral("Change password"),
                                            .onTap = [this] { change(); }});
        // The hint has no request of its own: setLoginPassword() takes it together with the
        // password, so this tile opens the same page as the one above.
        children << new ui::CleanTile({.icon = QStringLiteral("lightbulb"),
                                            .title = QStringLiteral("Hint"),
                                            .subtitle = state.hint.isEmpty() ? QStringLiteral("None") : state.hint,
                                            .onTap = [this] { change(); }});
        if (state.emailCodes)
            children << emailTile();
        children << new ui::CleanSection(QStringLiteral("Forgot it?"));
        children << new ui::CleanTile(
            {.icon = QStringLiteral("help"),
             .title = byEmail ? QStringLiteral("Reset with a code") : QStringLiteral("Remove after 7 days"),
             .subtitle = byEmail ? QStringLiteral("We email a code to ") + *state.recoveryEmail
                                 : QStringLiteral("This account has no email to send a code to"),
             .onTap = [this] { forgot(); }});
        children << new ui::CleanTile({.icon = QStringLiteral("lock_open"),
                                            .title = QStringLiteral("Turn off"),
                                            .subtitle = QStringLiteral("The code alone will open your account"),
                                            .onTap = [this] { turnOff(); },
                                            .danger = true});
    } else {
        options.title = QStringLiteral("Add a login password");
        options.subtitle = QStringLiteral("An extra lock. It is asked for, after the code, when your account is opened "
                                          "on a new phone or in a new app. Phones where you are already signed in "
                                          "stay as they are.");
        options.actionLabel = QStringLiteral("Turn on");
        options.onAction = [this] { save(); };
        // Carries the busy look over to a page that is rebuilt while a request runs.
        options.busy = m_busy;
        if (state.emailCodes)
            children << new ui::CleanSection(QStringLiteral("Reset codes go to")) << emailTile();
        children << new ui::CleanSection(QStringLiteral("Choose a password"));
        m_fields = newFields(QStringLiteral("Password"), false);
        // Empty on the first pass, the user's own text on a later one. runSave(true) depends on
        // this: it reads the fields again after the email road has redrawn the screen.
        m_fields.password->setText(typed[0]);
        m_fields.repeat->setText(typed[1]);
        m_fields.hint->setText(typed[2]);
        children << m_fields.password << m_fields.repeat << m_fields.hint;
        if (!state.emailCodes)
            children << new ui::CleanNote(QStringLiteral("If you forget it, it can only be removed after a 7-day wait."));
    }
    m_page = new ui::CleanPage(std::move(options), children);
    m_content = m_page;
    layout()->addWidget(m_page);
}

void LoginPasswordScreen::save()
{
    // The fields exist only in the off view, so they are tested before check() uses them.
    if (m_busy || !m_fields.password || !m_fields.check())
        return;
    startDetached(runSave(false), QStringLiteral("LoginPasswordScreen._save"));
}

// Turns the password on. If the service answers that an email is required, the email page is
// opened and the save is tried once more. The second try is marked by again: another
// email_required is then shown under the password like any refusal, so the two steps cannot go
// round in a loop.
QCoro::Task<> LoginPasswordScreen::runSave(bool again)
{
    QPointer<LoginPasswordScreen> self(this);
    m_busy = true;
    if (m_page)
        m_page->setBusy(true);
    // The password is sent as typed, while the hint loses its outer spaces.
    const QString password = m_fields.password->text();
    const QString hint = m_fields.hint->text().trimmed();
    std::optional<ApiException> refused;
    try {
        LoginPasswordState state = co_await m_api.setLoginPassword(password, hint);
        if (!self)
            co_return;
        m_busy = false;
        m_state = std::move(state);
        render();
        bar(QStringLiteral("Login password is on"));
        co_return;
    } catch (const ApiException &error) {
        // Carried out of the handler because C++ does not allow co_await inside a catch block, and
        // the email road below has to wait.
        refused.emplace(error);
    } catch (...) {
        if (self) {
            m_busy = false;
            if (m_page)
                m_page->setBusy(false);
            if (m_fields.password)
                m_fields.password->setErrorText(ui::CodePage::kOtherFailure);
        }
        throw;
    }
    if (!self)
        co_return;
    if (refused->code == QLatin1String("email_required") && !again) {
        // Freed before the email road starts, because that road redraws the screen and render()
        // would hand a set m_busy on to the new page.
        m_busy = false;
        m_page->setBusy(false);
        const bool hasEmail = co_await emailFlow();
        // The reloaded state may say that the password is on by now. The redraw then brought the
        // tiles and no fields, so there is nothing left to send.
        if (self && hasEmail && m_fields.password) {
            co_await runSave(true);
            co_return;
        }
    } else if (m_fields.password) {
        m_fields.refused(refused->code, sayLoginPasswordError(*refused));
    }
    if (!self)
        co_return;
    m_busy = false;
    if (m_page)
        m_page->setBusy(false);
}

void LoginPasswordScreen::openEmail()
{
    startDetached(emailFlow(), QStringLiteral("LoginPasswordScreen._openEmail"));
}

// The email page's own answer is not read. The state is fetched again whatever the user did there,
// and whether it holds a recovery address is the result.
QCoro::Task<bool> LoginPasswordScreen::emailFlow()
{
    QPointer<LoginPasswordScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return false;
    ui::RouteResult pushed = navigator->push(new EmailScreen(m_api, m_session),
                                             ui::PageOptions{.name = QStringLiteral("email"), .popOnEscape = true});
    co_await pushed;
    const bool before = m_state && m_state->recoveryEmail.has_value();
    try {
        LoginPasswordState state = co_await m_api.loginPasswordState();
        if (!self)
            co_return false;
        const bool has = state.recoveryEmail.has_value();
        m_state = std::move(state);
        render();
        co_return has;
    } catch (const ApiException &) {
        // A failed reload is not shown to the user; the state known before it decides.
        co_return before;
    }
}

void LoginPasswordScreen::change()
{
    if (m_state)
        startDetached(runChange(), QStringLiteral("LoginPasswordScreen._change"));
}

// The page works on a copy of the state and brings back a new one, from its save or from its
// forgot road. Closed without an answer, it leaves this screen as it was.
QCoro::Task<> LoginPasswordScreen::runChange()
{
    QPointer<LoginPasswordScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    const std::optional<LoginPasswordState> fresh
        = co_await pushPasswordPage(*navigator, new ChangePasswordPage(m_api, *m_state));
    if (!self || !fresh)
        co_return;
    m_state = *fresh;
    render();
    bar(fresh->enabled ? QStringLiteral("Login password changed") : QStringLiteral("Login password removed"));
}

void LoginPasswordScreen::keep()
{
    startDetached(runKeep(), QStringLiteral("LoginPasswordScreen._keep"));
}

// Started by the button in RemovalWarning. The warning is not removed directly: the redraw leaves
// it out when the new state has no resetAt. After a refusal it stays, and a bar tells why.
QCoro::Task<> LoginPasswordScreen::runKeep()
{
    QPointer<LoginPasswordScreen> self(this);
    try {
        LoginPasswordState state = co_await m_api.keepLoginPassword();
        if (!self)
            co_return;
        m_state = std::move(state);
        render();
        bar(QStringLiteral("The removal was stopped"));
    } catch (const ApiException &error) {
        if (self)
            bar(sayLoginPasswordError(error));
    }
}

void LoginPasswordScreen::forgot()
{
    if (m_state)
        startDetached(runForgot(), QStringLiteral("LoginPasswordScreen._forgot"));
}

QCoro::Task<> LoginPasswordScreen::runForgot()
{
    QPointer<LoginPasswordScreen> self(this);
    const std::optional<LoginPasswordState> fresh = co_await forgotLoginPassword(this, m_api, *m_state, false);
    if (!self || !fresh)
        co_return;
    m_state = *fresh;
    render();
    // The order decides the wording. A password that is off was removed; one that is on with a
    // resetAt is waiting for its removal; what is left is a new password set after the emailed
    // code.
    if (!fresh->enabled)
        bar(QStringLiteral("Login password removed"));
    else if (fresh->resetAt)
        bar(QStringLiteral("The login password will be removed in 7 days"));
    else
        bar(QStringLiteral("Login password changed"));
}

void LoginPasswordScreen::turnOff()
{
    startDetached(runTurnOff(), QStringLiteral("LoginPasswordScreen._turnOff"));
}

QCoro::Task<> LoginPasswordScreen::runTurnOff()
{
    QPointer<LoginPasswordScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    // Shared by this coroutine and the onSubmit callback, which leaves the new state here because
    // the prompt's own result is not used. It stays empty when the user cancels or no password was
    // accepted, and the screen is then left alone.
    auto answer = std::make_shared<std::optional<LoginPasswordState>>();
    PasswordPromptOptions prompt;
    prompt.title = QStringLiteral("Turn off the login password?");
    prompt.message = QStringLiteral("After this, the code alone opens your account on a new phone.");
    prompt.action = QStringLiteral("Turn off");
    prompt.danger = true;
    prompt.fieldLabel = QStringLiteral("Current password");
    // Goes through the QPointer instead of a bare this, as the prompt keeps the callback and may
    // call it after the screen is gone.
    prompt.onForgot = [self] {
        if (self)
            self->forgot();
    };
    ApiClient *api = &m_api;
    // Captures the client and the shared answer but not the screen, so a request under way does
    // not depend on the screen. A refusal leaves as an exception before the answer is assigned.
    prompt.onSubmit = [api, answer](QString password) -> QCoro::Task<> {
        *answer = co_await api->turnOffLoginPassword(std::move(password));
    };
    co_await showPasswordPrompt(*navigator, std::move(prompt));
    if (!self || !*answer)
        co_return;
    m_state = **answer;
    render();
    bar(QStringLiteral("Login password is off"));
}

// ---- changing

ChangePasswordPage::ChangePasswordPage(ApiClient &api, LoginPasswordState state, QWidget *parent)
    : QWidget(parent), m_api(api), m_state(std::move(state))
{
    ui::followTheme(this);
    setObjectName(QStringLiteral("change-password"));
    m_current = passwordField(QStringLiteral("Current password"), QStringLiteral("The one you use now"), true);
    m_fields = newFields(QStringLiteral("New password"), false);
    // Filled in because a save sends the hint along with the password: if the field started out
    // blank, changing only the password would send an empty hint.
    m_fields.hint->setText(m_state.hint);
    ui::CleanPageOptions options;
    options.title = QStringLiteral("Change password");
    options.subtitle = QStringLiteral("Enter the password you use now, then the new one.");
    options.actionLabel = QStringLiteral("Change password");
    options.onAction = [this] { save(); };
    options.secondaryLabel = QStringLiteral("Forgot password?");
    options.onSecondary = [this] { forgot(); };
    m_page = new ui::CleanPage(std::move(options),
                                    {m_current, new ui::CleanSection(QStringLiteral("New password")),
                                     m_fields.password, m_fields.repeat, m_fields.hint},
                                    this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
}

void ChangePasswordPage::finish(const LoginPasswordState &state)
{
    pop(this, QVariant::fromValue(state));
}

void ChangePasswordPage::save()
{
    if (m_busy)
        return;
    m_current->setErrorText({});
    // Runs before the current password is tested, so one press marks the mistakes in all four
    // fields. An empty current password stops the save even when the new one is fine.
    const bool fine = m_fields.check();
    if (m_current->text().isEmpty()) {
        m_current->setErrorText(QStringLiteral("Enter the current password"));
        return;
    }
    if (fine)
        startDetached(runSave(), QStringLiteral("ChangePasswordPage._save"));
}

// The third argument, the current password, is what sets a change apart from the first save on the
// screen. The handler may capture a bare this because sendFromPage() calls it only while the page
// lives, and nothing here touches the page after the wait.
QCoro::Task<> ChangePasswordPage::runSave()
{
    co_await sendFromPage(this, m_page, &m_busy, m_fields.password,
                          m_api.setLoginPassword(m_fields.password->text(), m_fields.hint->text().trimmed(),
                                                 m_current->text()),
                          [this](const ApiException &error) {
                              const QString said = sayLoginPasswordError(error);
                              // These two codes are about the current password, so their text goes
                              // under that field. The others are left to refused(), which chooses
                              // between the hint and the new password.
                              if (error.code == QLatin1String("wrong_password")
                                  || error.code == QLatin1String("too_many_tries"))
                                  m_current->setErrorText(said);
                              else
                                  m_fields.refused(error.code, said);
                          });
}

void ChangePasswordPage::forgot()
{
    startDetached(runForgot(), QStringLiteral("ChangePasswordPage._forgot"));
}

// The forgot road opens its own dialogs and pages over this one. A state it brings back closes
// this page too, so runChange() receives it the same way as a saved change. If the road gives
// none, the page stays open with its typed texts.
QCoro::Task<> ChangePasswordPage::runForgot()
{
    QPointer<ChangePasswordPage> self(this);
    const std::optional<LoginPasswordState> fresh = co_await forgotLoginPassword(this, m_api, m_state, false);
    if (self && fresh)
        finish(*fresh);
}

// ---- a new password after an e-mailed code

NewPasswordPage::NewPasswordPage(ApiClient &api, QWidget *parent) : QWidget(parent), m_api(api)
{
    ui::followTheme(this);
    setObjectName(QStringLiteral("new-password"));
    // No field for the current password: this page is pushed only after the emailed code has been
    // accepted.
    m_fields = newFields(QStringLiteral("New password"), true);
    ui::CleanPageOptions options;
    options.title = QStringLiteral("Email confirmed");
    options.subtitle = QStringLiteral("Set a new login password, or take it off the account.");
    options.actionLabel = QStringLiteral("Save new password");
    options.onAction = [this] { save(); };
    options.secondaryLabel = QStringLiteral("Remove the password instead");
    options.onSecondary = [this] { remove(); };
    options.secondaryDanger = true;
    m_page = new ui::CleanPage(std::move(options),
                                    {new ui::CleanSection(QStringLiteral("Choose a new password")),
                                     m_fields.password, m_fields.repeat, m_fields.hint},
                                    this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
}

void NewPasswordPage::save()
{
    // The flag is shared with remove(), so saving and removing cannot run at the same time.
    if (!m_busy && m_fields.check())
        startDetached(runSave(), QStringLiteral("NewPasswordPage._save"));
}

// The answered state closes this page and travels back through resetPasswordByEmail() to whoever
// started the forgot road.
QCoro::Task<> NewPasswordPage::runSave()
{
    co_await sendFromPage(this, m_page, &m_busy, m_fields.password,
                          m_api.resetLoginPassword(m_fields.password->text(), m_fields.hint->text().trimmed()),
                          [this](const ApiException &error) { m_fields.refused(error.code, sayLoginPasswordError(error)); });
}

void NewPasswordPage::remove()
{
    if (!m_busy)
        startDetached(runRemove(), QStringLiteral("NewPasswordPage._remove"));
}

QCoro::Task<> NewPasswordPage::runRemove()
{
    QPointer<NewPasswordPage> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    ui::RouteResult asked = ui::showQuestion(
        *navigator, {.title = QStringLiteral("Remove the login password?"),
                     .message = QStringLiteral("After this, the code alone opens your account on a new phone. You can "
                                               "add a password again at any time."),
                     .confirm = QStringLiteral("Remove"),
                     .destructive = true});
    const std::optional<QVariant> answer = co_await asked;
    // The flag is tested a second time because remove() read it before the question was shown, and
    // a save may have started while it was open.
    if (!self || !answer || !answer->toBool() || m_busy)
        co_return;
    // Sends none of the typed texts, so there is no hint to refuse and each refusal goes under the
    // password field.
    co_await sendFromPage(this, m_page, &m_busy, m_fields.password, m_api.resetLoginPasswordOff(),
                          [this](const ApiException &error) {
                              m_fields.password->setErrorText(sayLoginPasswordError(error));
                          });
}

} // namespace quillmar::signin
