/*
 * Builds the two full-page screens for opening an account and for a session error. The loading
 * screen is laid out once in its constructor and then stays as it is. The error screen follows the
 * session: each `changed` signal runs `rebuild`, which sets the message again and replaces the
 * buttons. Those buttons only start session tasks and never alter the screen themselves, so what
 * is shown moves on when the session next reports a change.
 */
#include "root/RootScreens.h"

#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/Motion.h"
#include "widgets/PlaceholderPage.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

using widgets::addCentred;
using widgets::centredColumn;
using widgets::RiseIn;
using widgets::RiseInOptions;
using widgets::Say;
using widgets::words;
using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("root screens");

// A spinner of a given side and stroke.
class Spinner : public QWidget {
public:
    Spinner(int side, QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(side, side);
        auto *progress = new ui::Progress(ui::Progress::Shape::Circular, this);
        // `setFixedSize` has already resized the widget, so `rect()` is the full square here. No
        // layout or resize handler places the ring later, so the order matters.
        progress->setGeometry(rect());
    }
};

void signOut(SessionController &session)
{
    startDetached(session.signOut(), kPlace);
}

} // namespace

// ---- LoadingScreen

LoadingScreen::LoadingScreen(const std::optional<SavedAccount> &account, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = centredColumn(this);
    // The account is tested before its user, as `->` on an empty optional is undefined.
    if (!account || !account->userId) {
        addCentred(column, new Spinner(36));
        column->addStretch(1);
        return;
    }
    // The avatar in a ring that spins around it.
    auto *box = new QWidget;
    box->setFixedSize(108, 108);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular, box);
    ring->setGeometry(box->rect());
    auto *avatar = new widgets::Avatar(account->displayName(), account->photoUrl, 46, box);
    avatar->setPhotos(photos);
    // The avatar's radius is 46, so it is 92 wide and starts at 54 - 46 = 8, which leaves 8 pixels
    // on every side of the 108 box for the ring. It is made after the ring and so stacks above it.
    avatar->setGeometry(QRect(QPoint(54 - 46, 54 - 46), QSize(92, 92)));
    addCentred(column, new RiseIn(box, RiseInOptions{.duration = 420ms, .offset = {0, 0}, .scale = 0.7}));
    column->addSpacing(20);
    // The parts come in one after another: the avatar from 0 to 420 ms, the name from 90 to 410
    // ms, the line below from 150 to 470 ms.
    addCentred(column, new RiseIn(words(account->displayName(), Say::name),
                                  RiseInOptions{.delay = 90ms, .duration = 320ms}));
    column->addSpacing(4);
    const QString below = account->username ? QStringLiteral("@") + *account->username
                                            : QStringLiteral("Opening your chats…");
    addCentred(column, new RiseIn(words(below, Say::body, true),
                                  RiseInOptions{.delay = 150ms, .duration = 320ms}));
    column->addStretch(1);
}

// ---- ErrorScreen

ErrorScreen::ErrorScreen(SessionController &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_message(words({}, Say::body)), m_actions(new QWidget)
{
    QVBoxLayout *column = centredColumn(this);
    addCentred(column, new ui::Icon(QStringLiteral("cloud_off"), 56));
    column->addSpacing(16);
    column->addWidget(m_message);
    column->addSpacing(24);
    addCentred(column, m_actions);
    column->addStretch(1);
    // `rebuild` casts this layout to `QVBoxLayout` without a check, so it must be in place, and of
    // that type, before the first call below.
    new QVBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 0, 0, 0);
    m_actions->layout()->setSpacing(0);
    connect(&session, &SessionController::changed, this, &ErrorScreen::rebuild);
    rebuild();
}

QString ErrorScreen::message() const
{
    return m_message->text();
}

void ErrorScreen::rebuild()
{
    // The fallback replaces only a missing error text; one that is set but empty is shown as it
    // is.
    m_message->setText(m_session.errorText().value_or(kFallback));
    auto *actions = static_cast<QVBoxLayout *>(m_actions->layout());
    // A click on one of these buttons may lead to `changed`, and so back here, while that button
    // is still delivering its signal. Hence the old ones are dropped with `later`.
    ui::clearLayout(actions, ui::Dropped::later);
    // The handlers capture the session and not the screen, so a started task needs nothing from
    // this widget.
    SessionController *session = &m_session;
    const auto refresh = [session] { startDetached(session->refresh(), kPlace); };
    if (m_session.unreachable()) {
        auto *spinner = new Spinner(22);
        actions->addWidget(spinner, 0, Qt::AlignHCenter);
        actions->addSpacing(20);
        auto *now = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Try now"));
        connect(now, &ui::Button::clicked, this, refresh);
        actions->addWidget(now, 0, Qt::AlignHCenter);
    } else {
        auto *again = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Try again"));
        connect(again, &ui::Button::clicked, this, refresh);
        actions->addWidget(again, 0, Qt::AlignHCenter);
    }
    actions->addSpacing(8);
    auto *out = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"));
    connect(out, &ui::Button::clicked, this, [session] { signOut(*session); });
    actions->addWidget(out, 0, Qt::AlignHCenter);
}

} // namespace quillmar
