/*
 * Keeps the dark and the light colour set as function-local statics and picks one per call by
 * whether the scheme in the widget's look is dark, so callers can hold the returned reference
 * without owning anything.
 */
#include "desktop/DesktopColors.h"

#include "ui/Look.h"

namespace quillmar::desktop {

const DesktopColors &DesktopColors::dark()
{
    static const DesktopColors colours{QColor(0x15, 0x1E, 0x27), QColor(0x17, 0x21, 0x2B), QColor(0x0E, 0x15, 0x1C),
                                       QColor(0x8A, 0x99, 0xA8)};
    return colours;
}

const DesktopColors &DesktopColors::light()
{
    static const DesktopColors colours{QColor(0xF2, 0xF4, 0xF6), QColor(0xFF, 0xFF, 0xFF), QColor(0xE6, 0xE9, 0xEC),
                                       QColor(0x6B, 0x77, 0x85)};
    return colours;
}

const DesktopColors &DesktopColors::of(const QWidget *context)
{
    return ui::lookOf(context).scheme.isDark() ? dark() : light();
}

} // namespace quillmar::desktop
