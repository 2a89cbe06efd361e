/*
 * Keeps one unowned host pointer for the whole program and hands both opening calls to it, falling
 * back to a page push while it is null. The host must be cleared before it is destroyed, since the
 * calls use the pointer as it stands.
 */
#include "widgets/Opening.h"

#include "ui/Navigator.h"

namespace quillmar {

namespace {
OpeningHost *g_host = nullptr;
} // namespace

OpeningHost *openingHost()
{
    return g_host;
}

void setOpeningHost(OpeningHost *host)
{
    g_host = host;
}

void clearOpeningHost(OpeningHost *host)
{
    // If a new host registers before the old one clears itself, the comparison keeps the late
    // clear from removing the new one.
    if (g_host == host)
        g_host = nullptr;
}

void openChat(QWidget *context, QWidget *screen)
{
    if (g_host) {
        g_host->openChat(context, screen);
        return;
    }
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator) {
        delete screen;
        return;
    }
    navigator->push(screen, ui::PageOptions{.name = QStringLiteral("chat"), .popOnEscape = true, .swipeBack = true});
}

ui::RouteResult openCompact(QWidget *context, QWidget *screen, int width)
{
    if (g_host)
        return g_host->openCompact(context, screen, width);
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator) {
        delete screen;
        return {};
    }
    return navigator->push(screen, ui::PageOptions{.popOnEscape = true, .swipeBack = true});
}

} // namespace quillmar
