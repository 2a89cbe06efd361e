/*
 * Builds a column of app bar, faded avatar with a badge, headline, explanation, note and a leave
 * button for a chat whose messages can't be opened. The texts are derived on demand from the
 * stored chat record, whose kind "country" selects one wording and any other kind the second. A
 * click starts leave() as a detached coroutine: it asks for confirmation, calls the store's room,
 * then either shows a notice and frees the button or pops the screen's route. Because the widget
 * can be destroyed while that coroutine is suspended, it holds a guarded pointer to itself.
 */
#include "screens/groups/UnavailableChatScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/TopNotice.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// The chat's avatar at 45 % with the badge that says why.
class BlockedAvatar : public QWidget {
public:
    // Just the kind is kept, as a flag: the title and photo go straight to the child avatar, and
    // painting needs no more than the choice between two badge icons.
    BlockedAvatar(const UnavailableChat &chat) : m_country(chat.kind == QLatin1String("country"))
    {
        setFixedSize(96, 96);
        auto *avatar = new widgets::Avatar(chat.title, chat.photoUrl, 44, this);
        avatar->setObjectName(QStringLiteral("unavailable-avatar"));
        // The 88 px square leaves 4 px free on each side of the 96 px widget (4 + 88 + 4).
        avatar->setGeometry(4, 4, 88, 88);
        auto *faded = new QGraphicsOpacityEffect(avatar);
        faded->setOpacity(0.45);
        avatar->setGraphicsEffect(faded);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 96 - 32 = 64, so the badge spans 64 to 96 on both axes and sits flush in the bottom
        // right corner.
        const QRectF badge(96 - 32, 96 - 32, 32, 32);
        painter.setPen(Qt::NoPen);
        // A colour scheme may lack the container colours. The fill then falls back to the plain
        // error colour, and the icon below makes the same test for its own colour.
        painter.setBrush(scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
        painter.drawEllipse(badge);
        ui::drawIcon(painter, badge, m_country ? QStringLiteral("public_off") : QStringLiteral("block"),
                     scheme.onErrorContainer.isValid() ? scheme.onErrorContainer : scheme.onError, 18);
    }

private:
    bool m_country;
};

} // namespace

// The chat is moved into m_chat before the body runs, so the body and the text helpers must read
// m_chat; the parameter is already moved from.
UnavailableChatScreen::UnavailableChatScreen(ChatStore &store, UnavailableChat chat, QWidget *parent)
    : QWidget(parent), m_store(store), m_chat(std::move(chat))
{
    setObjectName(QStringLiteral("unavailable-chat"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(title(), this);
    bar->setBackLeaving(this);
    column->addWidget(bar);
    auto *page = new ui::ScrollPage(this);
    page->setCentred(true);
    column->addWidget(page, 1);
    page->addSection(new BlockedAvatar(m_chat), Qt::AlignHCenter);
    // Adds one centred line to the page and returns it, so that a caller can go on to set a colour
    // role.
    const auto centred = [&](const QString &text, ui::Text::Role role, const QString &name) {
        auto *line = new ui::Text(text, role);
        line->setObjectName(name);
        line->setMaxLines(0);
        line->setAlignment(Qt::AlignHCenter);
        page->addSection(line);
        return line;
    };
    centred(headline(), ui::Text::Role::titleLarge, QStringLiteral("unavailable-headline"));
    centred(m_chat.text, ui::Text::Role::bodyMedium, QStringLiteral("unavailable-text"))
        ->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    centred(note(), ui::Text::Role::bodySmall, QStringLiteral("unavailable-note"))->setColorRole(&theme::ColorScheme::outline);
    m_leave = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("Leave this ") + kindWord());
    m_leave->setObjectName(QStringLiteral("unavailable-leave"));
    m_leave->setIcon(QStringLiteral("logout"));
    QPointer<UnavailableChatScreen> self(this);
    // The handler returns at once while leave() runs on detached, possibly long after this click.
    connect(m_leave, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->leave(), QStringLiteral("unavailable chat"));
    });
    page->addSection(m_leave, Qt::AlignHCenter);
}

// A chat without a title still gets a heading in the app bar.
QString UnavailableChatScreen::title() const
{
    return m_chat.title.isEmpty() ? QStringLiteral("Unavailable") : m_chat.title;
}

// For a channel of kind "country" this gives "Not available in your country"; for a channel of any
// other kind, "This channel is unavailable".
QString UnavailableChatScreen::headline() const
{
    return m_chat.kind == QLatin1String("country") ? QStringLiteral("Not available in your country")
                                                   : QStringLiteral("This ") + kindWord() + QStringLiteral(" is unavailable");
}

QString UnavailableChatScreen::note() const
{
    return m_chat.kind == QLatin1String("country") ? QStringLiteral("This goes by the country of your phone number.")
                                                   : QStringLiteral("Its messages cannot be opened while it is suspended.");
}

void UnavailableChatScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

// Keeps the flag, the button and its icon in step. The flag makes a further call of leave() return
// early, and the disabled button shows the same state to the user.
void UnavailableChatScreen::setLeaving(bool leaving)
{
    m_leaving = leaving;
    m_leave->setEnabled(!leaving);
    m_leave->setIcon(leaving ? QString() : QStringLiteral("logout"));
}

// Runs in three stages: the question, the request, then the outcome. The button is disabled
// between the confirmation and the end of the request, and enabled again after a failure.
QCoro::Task<> UnavailableChatScreen::leave()
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    // Without a navigator there is nowhere to put the question, and while a request is running a
    // second one must not start.
    if (!navigator || m_leaving)
        co_return;
    // The user can close the screen during either wait below; this pointer turns null when that
    // happens.
    QPointer<UnavailableChatScreen> self(this);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Leave this ") + kindWord() + QStringLiteral("?");
    question.message = QStringLiteral("«") + m_chat.title + QStringLiteral("» will be removed from your list.");
    question.confirm = QStringLiteral("Leave");
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    // The pointer is tested before setLeaving() touches the widget. A declined question ends here
    // with nothing changed.
    if (!self || !yes)
        co_return;
    setLeaving(true);
    const qint64 chatId = m_chat.id;
    // Stays empty on success. The handlers just store the text, because the notice may be shown
    // only after the check that the screen still exists.
    std::optional<QString> failure;
    try {
        co_await m_store.room(chatId)->leaveUnavailable();
    } catch (const ApiException &error) {
        // The client reports an unreachable service as its own code.
        failure = error.code == ApiException::kNetworkError ? QStringLiteral("No connection. Try again.")
            : error.code == QLatin1String("owner_must_transfer")
            ? QStringLiteral("You own this ") + kindWord() + QStringLiteral(", so you can't leave it while others are in it.")
                                                       : quillmar::failureText(error, QStringLiteral("leave"), QStringLiteral("."));
    } catch (...) {
        // Anything thrown that isn't an ApiException is reported to the user as a lost connection.
        failure = QStringLiteral("No connection. Try again.");
    }
    if (!self)
        co_return;
    if (failure) {
        // Frees the button first, so the user can try again whether or not a notice host is found.
        setLeaving(false);
        if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
            host->showNotice({.text = *failure, .duration = 4s, .from = this});
        co_return;
    }
    // On success the leaving state is kept, so the button stays disabled while the route closes.
    // The route is looked up by this widget instead of popping whatever happens to be on top.
    if (ui::Navigator *own = ui::Navigator::of(this))
        if (ui::Route *route = own->routeOf(this))
            route->pop();
}

} // namespace quillmar
