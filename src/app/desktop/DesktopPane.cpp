#include "desktop/DesktopPane.h"

#include "desktop/CompactPage.h"
#include "screens/chat/ChatScreen.h"
#include "ui/Navigator.h"
#include "widgets/Opening.h"

#include <QTimer>

namespace quillmar::desktop {

namespace {

QPointer<DesktopPane> g_currentPane;
QPointer<ui::Navigator> g_shellNavigator;

// Chats into the pane (everything over the shell closes first), other screens as compact pages.
// A pane that went without clearing itself ends the desktop's turn as host.
class DesktopOpening final : public OpeningHost {
public:
    void openChat(QWidget *context, QWidget *screen) override
    {
        DesktopPane *pane = currentPane();
        if (!pane) {
            clearOpeningHost(this);
            quillmar::openChat(context, screen);
            return;
        }
        ui::Navigator *navigator = shellNavigator();
        if (!navigator && context)
            navigator = ui::Navigator::rootOf(context);
        if (navigator)
            navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        pane->show(screen);
    }

    ui::RouteResult openCompact(QWidget *context, QWidget *screen, int width) override
    {
        if (!currentPane()) {
            clearOpeningHost(this);
            return quillmar::openCompact(context, screen, width);
        }
        return showCompactPage(context, screen, width);
    }
};

DesktopOpening g_opening;

} // namespace

DesktopPane::DesktopPane(QObject *parent) : QObject(parent) {}

DesktopPane::~DesktopPane()
{
    drop();
}

std::optional<qint64> DesktopPane::chatId() const
{
    if (auto *chat = qobject_cast<ChatScreen *>(m_screen.data()))
        return chat->chatId();
    return std::nullopt;
}

void DesktopPane::drop()
{
    // A screen the pane view has not taken in yet belongs to the pane.
    if (m_screen && !m_screen->parent())
        delete m_screen.data();
    m_screen = nullptr;
}

void DesktopPane::show(QWidget *screen)
{
    if (screen == m_screen)
        return;
    drop();
    m_screen = screen;
    // The shell's column above the chat list shows what plays, for every chat.
    if (auto *chat = qobject_cast<ChatScreen *>(screen))
        chat->dropNowPlayingBar();
    ++m_serial;
    emit changed();
}

void DesktopPane::close()
{
    if (!m_screen)
        return;
    drop();
    ++m_serial;
    emit changed();
}

DesktopPane *currentPane()
{
    return g_currentPane.data();
}

void setCurrentPane(DesktopPane *pane)
{
    g_currentPane = pane;
    if (pane)
        setOpeningHost(&g_opening);
    else
        clearOpeningHost(&g_opening);
}

void clearCurrentPane(DesktopPane *pane)
{
    if (g_currentPane != pane)
        return;
    g_currentPane = nullptr;
    clearOpeningHost(&g_opening);
}

ui::Navigator *shellNavigator()
{
    return g_shellNavigator.data();
}

void setShellNavigator(ui::Navigator *navigator)
{
    g_shellNavigator = navigator;
}

ChatsToPane::ChatsToPane(std::function<void()> onMoved) : m_onMoved(std::move(onMoved)) {}

ChatsToPane::~ChatsToPane()
{
    *m_alive = false;
}

void ChatsToPane::didPush(ui::Navigator &navigator, ui::Route *route, ui::Route *)
{
    take(navigator, route);
}

void ChatsToPane::didReplace(ui::Navigator &navigator, ui::Route *route, ui::Route *)
{
    take(navigator, route);
}

void ChatsToPane::take(ui::Navigator &navigator, ui::Route *route)
{
    QPointer<DesktopPane> pane = currentPane();
    // A navigator's first page cannot be taken off it.
    if (!pane || !route || route->isFirst() || !qobject_cast<ChatScreen *>(route->page()))
        return;
    QPointer<ui::Navigator> nav(&navigator);
    QPointer<ui::Route> taken(route);
    std::weak_ptr<bool> alive = m_alive;
    // After the frame in which the page was pushed: the page goes without animation and its
    // chat opens in the pane it was pushed under.
    QTimer::singleShot(0, &navigator, [this, nav, taken, pane, alive] {
        if (!nav || !taken || !taken->isActive())
            return;
        auto *chat = qobject_cast<ChatScreen *>(taken->page());
        if (!chat)
            return;
        ChatScreen *fresh = chat->fresh();
        const std::function<void()> onMoved = alive.lock() && *alive.lock() ? m_onMoved : std::function<void()>();
        nav->removeRoute(taken);
        if (onMoved)
            onMoved();
        if (pane)
            pane->show(fresh);
        else
            delete fresh;
    });
}

} // namespace quillmar::desktop
