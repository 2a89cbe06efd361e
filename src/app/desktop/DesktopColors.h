#pragma once
// The colour set of the desktop layout, shared by the shell and the desktop menu: one set for a
// dark theme and one for a light theme.

#include <QColor>

class QWidget;

namespace quillmar::desktop {

struct DesktopColors {
    QColor rail;    // rail background, search field fill, ring of the rail's unread badges
    QColor surface; // shell background, menu panel background
    QColor divider; // lines between the shell's columns and inside the menu
    QColor muted;   // rail icons and labels that are not chosen, the search field's icon and text

    static const DesktopColors &dark();
    static const DesktopColors &light();
    // The set that matches the brightness of the theme `context` paints with.
    static const DesktopColors &of(const QWidget *context);
};

} // namespace quillmar::desktop
