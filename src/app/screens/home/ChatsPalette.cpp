/*
 * Builds the chat list's dark and light colour sets and hands them out by const reference.
 * Painting code asks `of` for the set that fits a widget's theme, then reads its fields or asks
 * `avatarFor` for a chat's colour pair. Each set is filled on its first use and stays unchanged
 * afterwards, so callers share one copy and may keep the reference.
 */
#include "screens/home/ChatsPalette.h"

#include "theme/Theme.h"

namespace quillmar::home {

namespace {
// Takes 0xAARRGGBB. QColor's own QRgb constructor ignores the alpha byte, while fromRgba keeps it,
// so a literal written without the leading FF would come out transparent.
QColor c(QRgb argb)
{
    return QColor::fromRgba(argb);
}
} // namespace

const ChatsPalette &ChatsPalette::darkSet()
{
    // A local static runs its initialiser once, even when two threads arrive together, and lives
    // until the program ends.
    static const ChatsPalette palette = [] {
        ChatsPalette p;
        p.dark = true;
        p.bar = c(0xFF111820);
        p.background = c(0xFF0B0F14);
        p.accent = c(0xFF38BDF8);
        p.onAccent = c(0xFF0B0F14);
        p.tabText = c(0xFF9AA5B3);
        p.tabBadge = c(0xFF3A4656);
        p.buttonFill = c(0xFF1A222C);
        p.buttonIcon = c(0xFFD3DAE2);
        p.title = c(0xFFEEF2F6);
        p.subtitle = c(0xFF8C97A5);
        p.meta = c(0xFF7A8594);
        p.divider = c(0xFF151C24);
        p.tint = c(0xFF121A23);
        p.line = c(0xFF222C38);
        p.mutedBadge = c(0xFF3A4656);
        p.navBar = c(0xFF111820);
        p.navSelected = c(0xFF7DD3FC);
        p.navIndicator = c(0xFF173A55);
        // Six pairs, matching the divisor in `avatarFor`: with fewer, some chat ids would index
        // past the end, and with more, the extra pairs would go unused.
        p.avatars = {{c(0xFF0C4A6E), c(0xFFBAE6FD)}, {c(0xFF5A2E0E), c(0xFFFFD2A8)}, {c(0xFF0F4A44), c(0xFF99F0E0)},
                     {c(0xFF312E81), c(0xFFC7D2FE)}, {c(0xFF4C1D6B), c(0xFFE2C6FF)}, {c(0xFF5B1A3A), c(0xFFFBB6D6)}};
        p.notesFill = c(0xFF38BDF8);
        p.notesIcon = c(0xFF0B0F14);
        return p;
    }();
    return palette;
}

const ChatsPalette &ChatsPalette::lightSet()
{
    static const ChatsPalette palette = [] {
        ChatsPalette p;
        p.dark = false;
        p.bar = c(0xFFFFFFFF);
        p.background = c(0xFFFFFFFF);
        p.accent = c(0xFF0284C7);
        p.onAccent = c(0xFFFFFFFF);
        p.tabText = c(0xFF5F6874);
        p.tabBadge = c(0xFFAEB6C1);
        p.buttonFill = c(0xFFF0F4F8);
        p.buttonIcon = c(0xFF22272E);
        p.title = c(0xFF111418);
        p.subtitle = c(0xFF5F6874);
        p.meta = c(0xFF6E7784);
        p.divider = c(0xFFEEF1F4);
        p.tint = c(0xFFF3F6F9);
        p.line = c(0xFFDCE2E9);
        p.mutedBadge = c(0xFFB4BCC6);
        p.navBar = c(0xFFF3F6F9);
        p.navSelected = c(0xFF0284C7);
        p.navIndicator = c(0xFFD9EEFB);
        const QColor white = c(0xFFFFFFFF);
        p.avatars = {{c(0xFF0EA5E9), white}, {c(0xFFF97316), white}, {c(0xFF14B8A6), white},
                     {c(0xFF6366F1), white}, {c(0xFF8B5CF6), white}, {c(0xFFE11D74), white}};
        p.notesFill = c(0xFF0EA5E9);
        p.notesIcon = white;
        return p;
    }();
    return palette;
}

const ChatsPalette &ChatsPalette::of(const QWidget *widget)
{
    // The theme is looked up at each call, so a caller that asks again in every paint follows a
    // theme switch.
    return forDark(theme::themeOf(widget).isDark());
}

// The pair depends on the id alone, so a chat keeps its place in the list of pairs across both
// sets. Ids 7 and -7 leave remainders 1 and -1, and both take pair 1.
std::pair<QColor, QColor> ChatsPalette::avatarFor(qint64 chatId) const
{
    // |id| without overflow for the smallest id: the remainder of a negative id is negative or 0.
    const qint64 rest = chatId % 6;
    return avatars.at(int(rest < 0 ? -rest : rest));
}

} // namespace quillmar::home
