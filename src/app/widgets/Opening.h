#pragma once
// How a screen opens another: `openChat` for a chat screen, `openCompact` for every other
// secondary screen. While the desktop shell lives it stands behind both (it is the opening host):
// a chat shows in its pane, another screen as a compact page over it. Without a host (the phone
// layout, or no shell yet) both push an ordinary page on the navigator nearest the context.

#include "ui/RouteResult.h"

class QWidget;

namespace quillmar {

class OpeningHost {
public:
    virtual ~OpeningHost() = default;
    // Both take `screen`.
    virtual void openChat(QWidget *context, QWidget *screen) = 0;
    virtual ui::RouteResult openCompact(QWidget *context, QWidget *screen, int width) = 0;
};

// The host of the living shell, or null.
OpeningHost *openingHost();
void setOpeningHost(OpeningHost *host);
// Clears the host only while it still is `host`.
void clearOpeningHost(OpeningHost *host);

// Takes `screen` (a chat screen); without a place to show it, it is deleted.
void openChat(QWidget *context, QWidget *screen);
// Takes `screen`; completes with the result the page is closed with.
ui::RouteResult openCompact(QWidget *context, QWidget *screen, int width = 480);

} // namespace quillmar
