#include "root/App.h"

#include "calls/CallBarLayer.h"
#include "calls/CallService.h"
#include "desktop/DesktopPane.h"
#include "widgets/FloatingNoteLayer.h"
#include "platform/Platform.h"
#include "root/RootGate.h"
#include "startup/Services.h"
#include "state/ThemeController.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

namespace quillmar {

namespace {

// The call controller's messages show as the app's top notices. The call screen comes with the
// call views; until then there is nothing to open.
class AppCallViews : public CallViews {
public:
    explicit AppCallViews(widgets::TopNoticeMessenger *notices) : m_notices(notices) {}
    void toast(const QString &text) override
    {
        if (m_notices)
            m_notices->showNotice(widgets::NoticeRequest{.text = text});
    }

private:
    QPointer<widgets::TopNoticeMessenger> m_notices;
};

} // namespace

App::App(Services &services, Openers &openers, QWidget *parent) : QWidget(parent), m_services(services)
{
    setWindowTitle(kTitle);
    followThemeMode();
    connect(&services.theme(), &ThemeController::changed, this, &App::followThemeMode);

    m_navigator = new ui::Navigator;
    // On the desktop a chat page pushed on the root navigator moves into the shell's pane.
    if (isDesktop()) {
        m_toPane = std::make_unique<desktop::ChatsToPane>();
        m_navigator->addObserver(m_toPane.get());
    }
    auto *floating = new FloatingNoteLayer(m_navigator);
    m_notices = new widgets::TopNoticeMessenger(floating);
    m_outer = new CallBarLayer(m_notices, &services.calls(), this);
    services.calls().setViews(std::make_unique<AppCallViews>(m_notices));
    m_gate = new RootGate(services, openers);
    m_navigator->push(m_gate, ui::PageOptions{.name = QStringLiteral("root")});
}

App::~App()
{
    if (m_toPane)
        m_navigator->removeObserver(m_toPane.get());
}

void App::resizeEvent(QResizeEvent *)
{
    m_outer->setGeometry(rect());
}

void App::followThemeMode()
{
    Brightness brightness = Brightness::Light;
    switch (m_services.theme().mode()) {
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
