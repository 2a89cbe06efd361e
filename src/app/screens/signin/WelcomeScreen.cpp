/*
 * Draws the sign-in choices from a handful of state values and starts the chosen way in. Whenever
 * one of them changes, rebuild() discards the whole content widget and makes a new one, so no
 * button is updated in place. The inputs are the service's options, whether the other ways were
 * asked for, whether a Google sign-in is running, whether an account is being added, and the
 * session's error text. The first build shows a spinner, and loadOptions() replaces it with
 * buttons. Phone and e-mail open pages of their own, while Google runs from here.
 */
#include "screens/signin/WelcomeScreen.h"

#include "screens/signin/EmailAuthScreen.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/signin/WrappedHeight.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanKit.h"
#include "widgets/OpeningCover.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// The product's logo, 104 × 104 with corners of radius 24.
class Logo : public QWidget {
public:
    explicit Logo(QWidget *parent) : QWidget(parent), m_picture(QStringLiteral(":/assets/brand/logo.png"))
    {
        setFixedSize(104, 104);
        setObjectName(QStringLiteral("welcome-logo"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 24, 24);
        painter.setClipPath(clip);
        // If the picture could not be loaded, the same rounded tile is filled with the theme's
        // primary colour.
        if (m_picture.isNull())
            painter.fillPath(clip, ui::schemeOf(this).primary);
        else
            painter.drawImage(QRectF(rect()), m_picture);
    }

private:
    QImage m_picture;
};

ui::Text *centred(const QString &text, ui::Text::Role role, QWidget *parent)
{
    auto *shown = new ui::Text(text, role, parent);
    shown->setMaxLines(0);
    shown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The number of wrapped lines depends on the width the layout gives, so the minimum height has
    // to follow each resize.
    keepWrappedHeight(shown);
    return shown;
}

// A column of its own inside `parent`, for items that rise into view together.
QVBoxLayout *group(QWidget *&holder, QWidget *parent)
{
    holder = new QWidget(parent);
    auto *rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    return rows;
}

} // namespace

WelcomeScreen::WelcomeScreen(ApiClient &api, SessionController &session, Accounts &accounts, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_accounts(accounts)
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_session, &SessionController::changed, this, &WelcomeScreen::rebuild);
    connect(&m_accounts, &Accounts::changed, this, &WelcomeScreen::rebuild);
    // Needs the column layout made above, since rebuild() adds the content to it. It runs before
    // the options are requested, so the spinner is there while they load.
    rebuild();
    startDetached(loadOptions(), QStringLiteral("WelcomeScreen._loadOptions"));
}

QCoro::Task<> WelcomeScreen::loadOptions()
{
    QPointer<WelcomeScreen> self(this);
    AuthOptions options;
    try {
        options = co_await m_api.authOptions();
    } catch (...) {
        // No answer, a refusal or an answer of the wrong shape: phone sign-in is offered.
        options.phone = true;
    }
    // The screen may have been destroyed during the request; nothing of it may be touched then.
    if (!self)
        co_return;
    m_options = options;
    rebuild();
}

void WelcomeScreen::rebuild()
{
    // The old content is hidden now but deleted later, because rebuild() can run inside a click of
    // one of its own buttons, and deleting the sender during its signal would crash. Hidden
    // widgets take no room in the layout, so old and new do not share the space.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(24, 12, 24, 20);
    rows->setSpacing(0);
    const bool adding = m_accounts.addingFrom().has_value();
    if (adding) {
        auto *back = new ui::Button(ui::Button::Kind::Text, kBack, m_content);
        back->setIcon(QStringLiteral("arrow_back"));
        back->setEnabled(!m_busy);
        connect(back, &ui::Control::clicked, this, [this] {
            // Checked again at the click, as the enabled state was fixed when the button was
            // built.
            if (!m_busy)
                m_accounts.cancelAdd();
        });
        rows->addWidget(back, 0, Qt::AlignLeft);
    }
    // Shares the spare height with the stretch of 3 below the heading: of 500 spare pixels, 200 go
    // above the logo and 300 below the texts.
    rows->addStretch(2);
    // After the opening's landing on the tile, the texts and the ways in rise one after another.
    rows->addWidget(new widgets::OpeningTarget(new Logo(m_content), m_content), 0, Qt::AlignHCenter);
    rows->addSpacing(24);
    QWidget *heading = nullptr;
    QVBoxLayout *headingRows = group(heading, m_content);
    auto *title = centred(QStringLiteral("Quillmar"), ui::Text::Role::headlineMedium, heading);
    title->setWeight(700);
    headingRows->addWidget(title);
    headingRows->addSpacing(8);
    auto *subtitle = centred(adding ? QStringLiteral("Sign in to one more account.")
                                    : QStringLiteral("Chats, groups and channels in one place."),
                             ui::Text::Role::bodyLarge, heading);
    subtitle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    headingRows->addWidget(subtitle);
    if (const std::optional<QString> &error = m_session.errorText(); error && !error->isEmpty()) {
        headingRows->addSpacing(12);
        auto *shown = centred(*error, ui::Text::Role::bodyMedium, heading);
        shown->setObjectName(QStringLiteral("welcome-error"));
        shown->setColorRole(&theme::ColorScheme::error);
        headingRows->addWidget(shown);
    }
    rows->addWidget(new widgets::OpeningRise(heading, kHeadingDelayMs, m_content));
    rows->addStretch(3);

    // Until the options arrive a spinner stands where the choices will be; the logo, the texts and
    // the way back are already shown.
    if (!m_options) {
        auto *spinner = new ui::Progress(ui::Progress::Shape::Circular, m_content);
        spinner->setObjectName(QStringLiteral("welcome-loading"));
        rows->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        auto push = [this](QWidget *page) {
            if (ui::Navigator *navigator = ui::Navigator::of(this)) {
                ui::PageOptions route;
                route.popOnEscape = true;
                navigator->push(page, route);
            }
        };
        // The main way in, with the further ways once they are asked for.
        QWidget *main = nullptr;
        QVBoxLayout *mainRows = group(main, m_content);
        const bool phone = m_options->phone;
        if (phone) {
            auto *button = new ui::Button(ui::Button::Kind::Filled, kPhone, main);
            button->setIcon(QStringLiteral("phone"));
            button->setEnabled(!m_busy);
            // `push` is captured by copy because the local lambda is gone by the time the button
            // is clicked.
            connect(button, &ui::Control::clicked, this, [this, push] {
                if (!m_busy)
                    push(new PhoneLoginScreen(m_api, m_session, false, true));
            });
            mainRows->addWidget(button);
        }
        // Three outcomes: with phone offered, first the phone button and a link; after the link is
        // used, phone, Google and e-mail; without phone, Google and e-mail at once, whatever
        // m_otherWays says.
        if (phone && !m_otherWays) {
            rows->addWidget(new widgets::OpeningRise(main, kMainDelayMs, m_content));
            rows->addSpacing(8);
            auto *other = new ui::Button(ui::Button::Kind::Text, kOtherWays, m_content);
            connect(other, &ui::Control::clicked, this, [this] {
                // Nothing here sets this back, so the longer list stays open through later
                // rebuilds.
                m_otherWays = true;
                rebuild();
            });
            rows->addWidget(new widgets::OpeningRise(other, kLinkDelayMs, m_content), 0, Qt::AlignHCenter);
        } else {
            if (phone)
                mainRows->addSpacing(10);
            // Google takes the filled look only when there is no phone button above it, which
            // keeps a single filled button on the page.
            auto *googleButton = new ui::Button(phone ? ui::Button::Kind::Outlined : ui::Button::Kind::Filled, kGoogle,
                                                main);
            googleButton->setObjectName(QStringLiteral("welcome-google"));
            googleButton->setIcon(QStringLiteral("g_mobiledata"));
            googleButton->setEnabled(!m_busy);
            connect(googleButton, &ui::Control::clicked, this, &WelcomeScreen::google);
            mainRows->addWidget(googleButton);
            mainRows->addSpacing(10);
            auto *email = new ui::Button(ui::Button::Kind::Outlined, kEmail, main);
            email->setIcon(QStringLiteral("mail"));
            email->setEnabled(!m_busy);
            connect(email, &ui::Control::clicked, this, [this, push] {
                if (!m_busy)
                    push(new EmailAuthScreen(m_session));
            });
            mainRows->addWidget(email);
            rows->addWidget(new widgets::OpeningRise(main, kMainDelayMs, m_content));
        }
    }
    rows->addSpacing(20);
    auto *terms = centred(QStringLiteral("By continuing you agree to the Terms of Use and Privacy Policy."),
                          ui::Text::Role::bodySmall, m_content);
    terms->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    rows->addWidget(new widgets::OpeningRise(terms, kLegalDelayMs, m_content));
    m_content->setMaximumWidth(480);
    // The cast holds because the constructor installs a QVBoxLayout as this widget's layout.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 0, Qt::AlignHCenter);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A child created under a parent that is already visible starts hidden.
    m_content->show();
}

// Finds the buttons by type in the current content and leaves out the way back by its label. The
// link to the other ways counts as a choice; while the options load the list is empty.
QList<QWidget *> WelcomeScreen::choices() const
{
    QList<QWidget *> shown;
    for (ui::Button *button : m_content->findChildren<ui::Button *>())
        if (button->label() != kBack)
            shown << button;
    return shown;
}

// Searches the way back too, unlike choices(), and gives null when no button has that label.
QWidget *WelcomeScreen::choice(const QString &label) const
{
    for (ui::Button *button : m_content->findChildren<ui::Button *>())
        if (button->label() == label)
            return button;
    return nullptr;
}

void WelcomeScreen::google()
{
    if (m_busy)
        return;
    startDetached(runGoogle(), QStringLiteral("WelcomeScreen._google"));
}

// The task runs at once up to its first wait, so m_busy is set and the buttons are rebuilt as
// disabled before google() returns. That makes its check enough to stop a second sign-in.
QCoro::Task<> WelcomeScreen::runGoogle()
{
    QPointer<WelcomeScreen> self(this);
    m_busy = true;
    rebuild();
    try {
        co_await m_session.signInWithGoogle();
    } catch (...) {
        if (self)
            widgets::say(this, authErrorText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike; otherwise the choices would stay disabled.
    m_busy = false;
    rebuild();
}

void WelcomeScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar::signin
