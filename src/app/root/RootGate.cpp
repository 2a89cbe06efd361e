#include "root/RootGate.h"

#include "widgets/OpeningCover.h"

#include "desktop/DesktopShell.h"
#include "desktop/DesktopSignInScreen.h"
#include "platform/Platform.h"
#include "root/ChatsRunning.h"
#include "root/RootScreens.h"
#include "screens/home/HomeScreen.h"
#include "screens/signin/LoginPasswordGate.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/signin/ProfileSetupScreen.h"
#include "screens/signin/VerifyEmailScreen.h"
#include "screens/signin/WelcomeScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "ui/Look.h"
#include "widgets/Motion.h"
#include "widgets/OpeningCover.h"

#include <QPainter>
#include <QTimer>

namespace quillmar {

using namespace std::chrono_literals;

QString RootGate::stageName(Stage stage)
{
    QString name = toString(stage);
    if (name.startsWith(QLatin1String("Stage.")))
        name.remove(0, 6);
    return name;
}

RootGate::RootGate(Services &services, Openers &openers, QWidget *parent)
    : QWidget(parent), m_services(services), m_openers(openers)
{
    ui::followTheme(this);
    connect(&m_services.session(), &SessionController::changed, this, &RootGate::rebuild);
    rebuild();
}

ChatsRunning *RootGate::signedInRoot() const
{
    return qobject_cast<ChatsRunning *>(m_screen.data());
}

void RootGate::rebuild()
{
    SessionController &session = m_services.session();
    const Stage stage = session.stage();
    const QString id = stage == Stage::ready ? QString::number(session.user()->id) : m_services.accounts().currentSlot();
    const QString key = stageName(stage) + QLatin1Char('-') + id;
    if (key == m_key && m_rise)
        return;
    // The first real screen of a start (after nothing or the loading screen) is there at once,
    // readable in its first frame; later changes rise in.
    const bool atOnce = !m_rise || m_key.startsWith(stageName(Stage::loading) + QLatin1Char('-'));
    m_key = key;
    // The new screen comes first; the old one (and with it an old signed-in root) goes after.
    QWidget *screen = screenFor(stage);
    auto *rise = new widgets::RiseIn(
        screen,
        widgets::RiseInOptions{
            .duration = std::chrono::milliseconds(atOnce ? 0 : kRiseMs), .offset = {0, 0.02}, .scale = 0.985},
        this);
    rise->setGeometry(rect());
    rise->show();
    QPointer<QWidget> old = m_rise;
    if (auto *oldRoot = qobject_cast<ChatsRunning *>(m_screen.data()))
        oldRoot->retire();
    m_rise = rise;
    m_screen = screen;
    // The change may come from inside a control of the old screen (a click that signs out):
    // it goes once that control has returned.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // The phone's opening ends once a real screen has been drawn.
    if (stage != Stage::loading)
        QTimer::singleShot(0, this, [this] { widgets::Opening::markReady(ui::schemeOf(this).surface); });
}

QWidget *RootGate::screenFor(Stage stage)
{
    SessionController &session = m_services.session();
    switch (stage) {
    case Stage::loading:
        return new LoadingScreen(m_services.accounts().current(), &m_services.photos());
    case Stage::signedOut:
        if (isDesktop())
            return new desktop::DesktopSignInScreen(m_services.api(), session, m_services.desktopLogin(),
                                                    desktop::QrLook::joined);
        return new signin::WelcomeScreen(m_services.api(), session, m_services.accounts());
    case Stage::verifyEmail:
        return new signin::VerifyEmailScreen(session);
    case Stage::addPhone:
        return new signin::PhoneLoginScreen(m_services.api(), session, true, false);
    case Stage::profileSetup:
        return new signin::ProfileSetupScreen(m_services.api(), session);
    case Stage::loginPassword:
        return new signin::LoginPasswordGate(m_services.api(), session);
    case Stage::ready: {
        const Me &me = *session.user();
        // The desktop shows its shell unless the compact page set was chosen at start; the phone
        // paths always show the home.
        QWidget *home = isDesktop() && !compactLayout()
                            ? static_cast<QWidget *>(new desktop::DesktopShell(m_services, nullptr))
                            : new home::HomeScreen(m_services);
        return new ChatsRunning(m_services, m_openers, me.id, home);
    }
    case Stage::error:
        return new ErrorScreen(session);
    }
    return new QWidget;
}

void RootGate::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

void RootGate::resizeEvent(QResizeEvent *)
{
    if (m_rise)
        m_rise->setGeometry(rect());
}

} // namespace quillmar
