/*
 * Builds the set-up form and saves it in two requests. Both fields feed render(), which asks
 * canSave() whether "Continue" may be pressed; the username arrives through a callback that stores
 * its text and status. save() starts run(), which marks the screen busy, sends copies of both
 * values and gives the returned user record to the session. After a refused request the form
 * becomes usable again and a notice tells why.
 */
#include "screens/signin/ProfileSetupScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/TopNotice.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::signin {

ProfileSetupScreen::ProfileSetupScreen(ApiClient &api, SessionController &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(QStringLiteral("Your profile"), this);
    auto *signOut = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"), bar);
    connect(signOut, &ui::Control::clicked, this,
            [this] { startDetached(m_session.signOut(), QStringLiteral("ProfileSetupScreen.signOut")); });
    bar->addAction(signOut);
    column->addWidget(bar);

    auto *page = new ui::ScrollPage(this);
    page->setColumnWidth(440);
    page->setPageMargins(QMarginsF(24, 16, 24, 24));
    auto *heading = new ui::Text(QStringLiteral("How should people see you?"), ui::Text::Role::headlineSmall);
    heading->setMaxLines(0);
    page->addSection(heading, {}, ui::Gap::none);
    auto *sub = new ui::Text(QStringLiteral("You can change these any time in Settings."), ui::Text::Role::bodyMedium);
    sub->setMaxLines(0);
    sub->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(sub, {}, ui::Gap::tight);

    m_name = new ui::TextField;
    m_name->setLabel(QStringLiteral("Your name"));
    // The known name is filled in before textChanged is connected: the handler calls render(),
    // which needs m_continue, and that button does not exist yet.
    if (const auto &me = m_session.user())
        m_name->setText(ui::firstGraphemes(me->name, kNameLength));
    connect(m_name, &ui::TextField::textChanged, this, [this](const QString &text) {
        // At most 64 characters as people count them.
        if (ui::graphemeCount(text) > kNameLength) {
            // setText() enters this handler again with the shortened text, and that inner call
            // does the render(). The caret is clamped because it may have stood past the new end.
            QLineEdit *edit = m_name->lineEdit();
            const int caret = edit->cursorPosition();
            const QString kept = ui::firstGraphemes(text, kNameLength);
            edit->setText(kept);
            edit->setCursorPosition(std::min<int>(caret, int(kept.size())));
            return;
        }
        render();
    });
    page->addSection(m_name, {}, ui::Gap::wide);

    UsernameFieldOptions username;
    username.clean = false;
    username.label = QStringLiteral("Username");
    username.help = QStringLiteral("People can find you by this name");
    // The field reports "checking" as soon as a new name is typed, so "Continue" goes off at once
    // and not just when the answer arrives.
    username.onChanged = [this](const QString &text, UsernameStatus status) {
        m_usernameText = text;
        m_status = status;
        render();
    };
    m_username = new UsernameField(m_api, std::move(username));
    page->addSection(m_username);

    m_continue = new ui::CleanButton(QStringLiteral("Continue"), [this] { save(); });
    page->addSection(m_continue, {}, ui::Gap::wide);
    column->addWidget(page, 1);
    render();
}

bool ProfileSetupScreen::canSave() const
{
    return !m_busy && !m_name->text().trimmed().isEmpty() && m_status == UsernameStatus::available;
}

void ProfileSetupScreen::render()
{
    m_continue->setBusy(m_busy);
    // canSave() is false while busy, so without this test the button would be disabled as well as
    // shown busy.
    if (!m_busy)
        m_continue->setEnabled(canSave());
}

// Checks again because it can be called without the button. A second call during a save is refused
// too, as run() sets m_busy before its first await.
void ProfileSetupScreen::save()
{
    if (!canSave())
        return;
    startDetached(run(), QStringLiteral("ProfileSetupScreen._save"));
}

QCoro::Task<> ProfileSetupScreen::run()
{
    QPointer<ProfileSetupScreen> self(this);
    m_busy = true;
    render();
    // Both values are copied before the first request, so later edits cannot change what is sent.
    const QString name = m_name->text().trimmed();
    const QString username = m_usernameText;
    try {
        const ProfileChanges changes = ProfileChanges().withName(name);
        // The name is stored first. If the username is then refused, the new name has already been
        // saved, and the next attempt sends both again.
        co_await m_api.updateProfile(changes);
        const Me me = co_await m_api.setUsername(username);
        // Set ahead of updateMe(), because the session moves on with the new record and the offer
        // has to be decided by then. It is on when the account has no e-mail address.
        m_session.setOfferEmail(!me.email.has_value());
        m_session.updateMe(me);
    } catch (const ApiException &error) {
        if (self) {
            QString text;
            // A name reported free can be taken before it is saved, so this refusal gets its own
            // text. Other errors show the service's detail, or the code when there is none.
            if (error.code == QLatin1String("username_taken"))
                text = QStringLiteral("Someone just took that username. Try another.");
            else
                text = error.detail.value_or(QStringLiteral("Could not save (") + error.code + QStringLiteral(")."));
            if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this)) {
                widgets::NoticeRequest request;
                request.text = text;
                host->showNotice(std::move(request));
            }
        }
    } catch (...) {
        // The rethrow skips the reset at the end, so the form is unlocked here before the error
        // goes on.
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

void ProfileSetupScreen::paintEvent(QPaintEvent *)
{
    // The colour is read at each paint, so a repaint after a theme change uses the new scheme.
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar::signin
