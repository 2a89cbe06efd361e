#include "root/App.h"

#include "calls/CallService.h"
#include "desktop/CompactPage.h"
#include "desktop/DesktopPane.h"
#include "widgets/FloatingNoteLayer.h"
#include "platform/Platform.h"
#include "root/RootGate.h"
#include "screens/calls/CallBarLayer.h"
#include "screens/calls/CallScreen.h"
#include "startup/Services.h"
#include "state/Appearance.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "widgets/TopNotice.h"

#include <QApplication>
#include <QMouseEvent>

namespace quillmar {

namespace {

// The call controller's messages show as the app's top notices; the call screen covers the window,
// pushed on the root navigator.
class AppCallViews : public CallViews {
public:
    AppCallViews(widgets::TopNoticeMessenger *notices, ui::Navigator *navigator, Services &services)
        : m_notices(notices), m_navigator(navigator), m_services(services)
    {
    }
    bool screenOpen() const override { return calls::CallScreen::isOpen(); }
    void openScreen() override
    {
        if (!m_navigator || calls::CallScreen::isOpen())
            return;
        auto *screen = new calls::CallScreen(m_services.calls(), &m_services.photos());
        m_navigator->push(screen, ui::PageOptions{.name = QStringLiteral("call"), .fullscreenDialog = true, .popOnEscape = true});
    }
    void toast(const QString &text) override
    {
        if (m_notices)
            m_notices->showNotice(widgets::NoticeRequest{.text = text});
    }

private:
    QPointer<widgets::TopNoticeMessenger> m_notices;
    QPointer<ui::Navigator> m_navigator;
    Services &m_services;
};

} // namespace

App::App(Services &services, Openers &openers, QWidget *parent) : QWidget(parent), m_services(services)
{
    setWindowTitle(kTitle);
    followThemeMode();
    connect(&services.appearance(), &Appearance::modeChanged, this, &App::followThemeMode);

    m_navigator = new ui::Navigator;
    // On the desktop a chat page pushed on the root navigator moves into the shell's pane.
    if (isDesktop()) {
        m_toPane = std::make_unique<desktop::ChatsToPane>();
        m_navigator->addObserver(m_toPane.get());
    }
    // The snack bars of the pages (a jump that found nothing, "Copied", an archive refused) show
    // at the foot of the window, over every page.
    new ui::SnackBarHost(m_navigator);
    auto *floating = new FloatingNoteLayer(m_navigator);
    m_notices = new widgets::TopNoticeMessenger(floating);
    m_outer = new CallBarLayer(m_notices, &services.calls(), this);
    services.calls().setViews(std::make_unique<AppCallViews>(m_notices, m_navigator, services));
    m_gate = new RootGate(services, openers);
    m_navigator->push(m_gate, ui::PageOptions{.name = QStringLiteral("root")});
    qApp->installEventFilter(this);
}

App::~App()
{
    qApp->removeEventFilter(this);
    if (m_toPane)
        m_navigator->removeObserver(m_toPane.get());
}

void App::resizeEvent(QResizeEvent *)
{
    m_outer->setGeometry(rect());
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent *>(event)->button() != Qt::BackButton)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isAncestorOf(widget))
        return false;
    // From the pointer outward: the first place that can go back does.
    for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<ui::Navigator *>(w); navigator && navigator->goBack())
            return true;
        if (auto *card = qobject_cast<desktop::CompactBox *>(w); card && card->navigator()->canPop()) {
            card->back();
            return true;
        }
    }
    return false;
}

void App::followThemeMode()
{
    Brightness brightness = Brightness::Light;
    switch (m_services.appearance().mode()) {
    case ThemeMode::Dark:
        brightness = Brightness::Dark;
        break;
    case ThemeMode::System:
        brightness = theme::systemBrightness();
        break;
    case ThemeMode::Light:
        break;
    }
    theme::CurrentTheme::instance().setBrightness(brightness);
}

} // namespace quillmar
