/*
 * Builds the sheet that links a Google account and runs that link. A press reaches add(), which
 * starts runAdd() detached; runAdd() changes m_busy and m_error around the awaited call, and
 * render() carries those two into the widgets, so a change to either shows only after a render().
 * A successful link closes the sheet and is announced on the page under it, while a refusal stays
 * in the sheet as text. One showAddEmailSheet() wraps a session in an AddEmailLink and hands it to
 * the other, which opens the sheet.
 */
#include "screens/settings/AddEmailSheet.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "state/SessionController.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// The read-mail icon in a 68 circle of primary at 12 %.
class MailBadge : public QWidget {
public:
    explicit MailBadge(QWidget *parent) : QWidget(parent)
    {
        ui::followTheme(this);
        setFixedSize(68, 68);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIconDisc(painter, QRectF(rect()), QStringLiteral("mark_email_read"), ui::schemeOf(this).primary, 0.12, 32);
    }
};

// The sentence for a refused link. The taken address is told by its code and comes first, status 0
// reads as an unreachable server, and everything else goes through the shared failureText()
// wording.
QString sayRefusal(const ApiException &error)
{
    if (error.code == QLatin1String("email_in_use"))
        return QStringLiteral("This email is already used by another Quillmar account.");
    if (error.status == 0)
        return ApiException::kCantReach;
    return failureText(error, QStringLiteral("add it"), QStringLiteral("."));
}

} // namespace

AddEmailSheet::AddEmailSheet(AddEmailLink link, QWidget *parent) : QWidget(parent), m_link(std::move(link))
{
    ui::followTheme(this);
    setObjectName(QStringLiteral("add-email-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 4, 26, 26);
    column->setSpacing(0);
    column->addWidget(new MailBadge(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new ui::Text(QStringLiteral("Sign in faster next time"), ui::Text::Role::titleLarge, this);
    title->setAlignment(Qt::AlignHCenter);
    title->setMaxLines(0);
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = new ui::Text(QStringLiteral("Add your Google account. After that, \u201cContinue with Google\u201d opens "
                                             "this same account on any phone, with no code to wait for."),
                              ui::Text::Role::bodyMedium, this);
    text->setMaxLines(0);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    theme::TextStyle spaced = text->style();
    spaced.lineHeight = 1.4;
    spaced.color = QColor(); // the colour follows the theme through the role
    text->setStyle(spaced);
    text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(text);
    // Hidden while there is no error, but the fixed spacings around it stay in the layout: 12 + 22
    // = 34 then lie between the explanation and the button.
    m_errorText = new ui::Text({}, ui::Text::Role::bodyMedium, this);
    m_errorText->setMaxLines(0);
    m_errorText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_errorText->setColorRole(&theme::ColorScheme::error);
    column->addSpacing(12);
    column->addWidget(m_errorText);
    column->addSpacing(22);
    m_add = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Add Google account"), this);
    m_add->setObjectName(QStringLiteral("add-google"));
    theme::ButtonStyle round = m_add->style();
    round.minimumSize = QSizeF(-1, 54);
    round.cornerRadius = 18;
    m_add->setStyle(round);
    connect(m_add, &ui::Control::clicked, this, &AddEmailSheet::add);
    column->addWidget(m_add);
    column->addSpacing(6);
    m_notNow = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Not now"), this);
    // Does nothing while a link is under way, so this button cannot take the sheet away before the
    // answer. Without a navigator or a route for the sheet there is nothing to close.
    connect(m_notNow, &ui::Control::clicked, this, [this] {
        if (m_busy)
            return;
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    });
    column->addWidget(m_notNow, 0, Qt::AlignHCenter);
    auto *later = new ui::Text(QStringLiteral("You can add it later in Settings \u2192 Email."), ui::Text::Role::bodySmall, this);
    later->setAlignment(Qt::AlignHCenter);
    later->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(later);
    // Sets the first state from the field defaults: not busy, no error, both buttons enabled.
    render();
}

// The one place that turns m_busy and m_error into what is seen. It can be called at any time,
// since it sets every dependent property afresh.
void AddEmailSheet::render()
{
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    m_add->setLabel(m_busy ? QStringLiteral("Adding…") : QStringLiteral("Add Google account"));
    m_add->setEnabled(!m_busy);
    m_notNow->setEnabled(!m_busy);
}

// A QCoro task runs at once up to its first wait, so m_busy is already set when this returns and a
// second press starts no second link.
void AddEmailSheet::add()
{
    if (!m_busy)
        startDetached(runAdd(), QStringLiteral("AddEmailSheet._add"));
}

QCoro::Task<> AddEmailSheet::runAdd()
{
    // Guarded pointers, because the sheet, the navigator or the page below may be deleted while
    // the link is awaited. Each turns null then and is tested before use.
    QPointer<AddEmailSheet> self(this);
    QPointer<ui::Navigator> navigator(ui::Navigator::of(this));
    QPointer<QWidget> below;
    // Found before the wait, while the sheet's route is still the last one. With two routes the
    // page is at index 0; with a single route there is no page below and the success notice is
    // left out.
    if (navigator && navigator->routes().size() >= 2)
        below = navigator->routes().at(navigator->routes().size() - 2)->page();
    m_busy = true;
    // Clears the refusal of an earlier try, so that it does not stand beside "Adding…".
    m_error.reset();
    render();
    try {
        const bool linked = co_await m_link.addGoogleEmail();
        // False is no error: the sheet stays open without a message and the end of the method
        // enables the buttons again.
        if (linked) {
            if (self)
                if (ui::Route *route = navigator ? navigator->routeOf(this) : nullptr)
                    route->pop();
            const std::optional<QString> email = m_link.email ? m_link.email() : std::nullopt;
            if (below)
                widgets::say(below, QStringLiteral("Added ") + email.value_or(QStringLiteral("your Google account")));
        }
    } catch (const ApiException &error) {
        // This refusal is not shown in the sheet: the navigator goes back to its first route
        // instead.
        if (error.code == QLatin1String("password_needed")) {
            if (navigator)
                navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        } else if (self) {
            m_error = sayRefusal(error);
        }
    } catch (...) {
        // Covers whatever is not an ApiException. std::current_exception() gives the exception
        // only inside the handler, so the text is made here.
        if (self)
            m_error = authErrorText(std::current_exception());
    }
    // Reached after success and failure alike, so a sheet that is still there never stays locked
    // in its busy state.
    if (self) {
        m_busy = false;
        render();
    }
}

// Without a context or a root navigator this completes at once and opens nothing; the new sheet is
// made only after that check.
QCoro::Task<> showAddEmailSheet(QWidget *context, AddEmailLink link)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    ui::RouteResult result = ui::showBottomSheet(*navigator, new AddEmailSheet(std::move(link)));
    co_await result;
}

// The link's functions keep a plain pointer to the session, so the session has to outlive the
// sheet.
QCoro::Task<> showAddEmailSheet(QWidget *context, SessionController &session)
{
    SessionController *held = &session;
    AddEmailLink link;
    link.addGoogleEmail = [held]() -> QCoro::Task<bool> { co_return co_await held->addGoogleEmail(); };
    link.email = [held] { return held->email(); };
    co_await showAddEmailSheet(context, std::move(link));
}

} // namespace quillmar
