/*
 * Supplies colours and text styles that are fixed in code instead of being derived from a theme's
 * scheme. Each colour set is a function-local static, built on its first use and then handed out
 * by reference, so callers may hold on to the reference. The lookups by widget go through themeOf,
 * which means a widget under a theme override gets the set matching that override and not the
 * app's current theme. The text styles are built afresh on each call and get no colour here, which
 * leaves that to the place that draws them.
 */
#include "theme/Palettes.h"

namespace quillmar::theme {

namespace {
// The alpha byte is taken as written, so a value needs its leading FF: 0x00111820 would be fully
// transparent.
QColor c(QRgb argb)
{
    return QColor::fromRgba(argb);
}
} // namespace

const ChatListColors &ChatListColors::darkSet()
{
    // The lambda runs once, on the first call. Fields are set by name, so a colour added to the
    // struct but not here stays an invalid QColor in this set; add it to lightSet() as well.
    static const ChatListColors palette = [] {
        ChatListColors p;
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
        p.openTile = c(0xFF15324A);
        p.archivedFill = c(0xFF1C2530);
        p.online = c(0xFF22C55E);
        p.star = c(0xFFF5A623);
        p.verified = c(0xFF1A73E8);
        p.granted = c(0xFF22A06B);
        // avatarFor() indexes this list with 0 to 5, so both sets need six pairs. The same
        // position should suit the same chat in both, as the index depends on the id alone.
        p.avatars = {{c(0xFF0C4A6E), c(0xFFBAE6FD)}, {c(0xFF5A2E0E), c(0xFFFFD2A8)}, {c(0xFF0F4A44), c(0xFF99F0E0)},
                     {c(0xFF312E81), c(0xFFC7D2FE)}, {c(0xFF4C1D6B), c(0xFFE2C6FF)}, {c(0xFF5B1A3A), c(0xFFFBB6D6)}};
        p.notesFill = c(0xFF38BDF8);
        p.notesIcon = c(0xFF0B0F14);
        return p;
    }();
    return palette;
}

const ChatListColors &ChatListColors::lightSet()
{
    static const ChatListColors palette = [] {
        ChatListColors p;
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
        p.openTile = c(0xFFE0F2FE);
        p.archivedFill = c(0xFFEEF2F6);
        p.online = c(0xFF22C55E);
        p.star = c(0xFFF5A623);
        p.verified = c(0xFF1A73E8);
        p.granted = c(0xFF22A06B);
        const QColor white = c(0xFFFFFFFF);
        p.avatars = {{c(0xFF0EA5E9), white}, {c(0xFFF97316), white}, {c(0xFF14B8A6), white},
                     {c(0xFF6366F1), white}, {c(0xFF8B5CF6), white}, {c(0xFFE11D74), white}};
        p.notesFill = c(0xFF0EA5E9);
        p.notesIcon = white;
        return p;
    }();
    return palette;
}

const ChatListColors &ChatListColors::of(const QWidget *widget)
{
    return forDark(themeOf(widget).isDark());
}

std::pair<QColor, QColor> ChatListColors::avatarFor(qint64 chatId) const
{
    // |id| without overflow for the smallest id: the remainder of a negative id is negative or 0.
    const qint64 rest = chatId % 6;
    // C++ division truncates towards zero, so -8 % 6 is -2, which turns into 2, the same pair as
    // chat 8. The index stays within 0 to 5 and fits an int.
    return avatars.at(int(rest < 0 ? -rest : rest));
}

// ---- the desktop

const DesktopColors &DesktopColors::dark()
{
    // The values are matched to the fields by position, so reordering DesktopColors shifts colours
    // without a compile error. The highlight is translucent white that tints the menu colour under
    // it; int() truncates 17.85 to an alpha of 17.
    static const DesktopColors colours{c(0xFF151E27), c(0xFF17212B), c(0xFF0E151C), c(0xFF8A99A8),
                                       c(0xFF232E3C), QColor(255, 255, 255, int(0.07 * 255)), c(0xFFFF7A7A),
                                       c(0xFF1A73E8), c(0xFF17212B), c(0xFFFFFFFF), c(0xFFE6E9EC), c(0xFF17212B)};
    return colours;
}

const DesktopColors &DesktopColors::light()
{
    // Same positional order as dark(). The brand colour and the last three, those of the QR card,
    // repeat the dark set's values.
    static const DesktopColors colours{c(0xFFF2F4F6), c(0xFFFFFFFF), c(0xFFE6E9EC), c(0xFF6B7785),
                                       c(0xFFFFFFFF), c(0xFFF1F3F5), c(0xFFD92D20),
                                       c(0xFF1A73E8), c(0xFFFFFFFF), c(0xFFFFFFFF), c(0xFFE6E9EC), c(0xFF17212B)};
    return colours;
}

const DesktopColors &DesktopColors::of(const QWidget *context)
{
    return themeOf(context).isDark() ? dark() : light();
}

// ---- named text styles

namespace {
// `names` puts the name family ahead of the text families. lineHeight is a factor of the size, so
// 1.0 leaves no extra room between lines.
TextStyle fixed(double size, int weight, double lineHeight = 1.25, bool names = false)
{
    TextStyle s;
    s.families = names ? fonts::nameFamilies() : fonts::textFamilies();
    s.size = size;
    s.weight = weight;
    s.lineHeight = lineHeight;
    return s;
}
// Works on its own copy. Digits of equal width keep a count or a time from shifting sideways as
// its figures change.
TextStyle tabular(TextStyle s)
{
    s.tabularFigures = true;
    return s;
}
} // namespace

TextStyle ChatListType::name() { return fixed(16, 600, 1.25, true); }
TextStyle ChatListType::preview() { return fixed(14.5, 400); }
TextStyle ChatListType::previewLead() { return fixed(14.5, 500); }
// A lit time differs in weight alone; size and figures stay the same.
TextStyle ChatListType::time(bool lit) { return tabular(fixed(12.5, lit ? 600 : 500)); }
TextStyle ChatListType::badge() { return tabular(fixed(12, 700, 1.0)); }
TextStyle ChatListType::pill() { return fixed(12, 600, 1.0); }
TextStyle ChatListType::rowSubtitle() { return fixed(14, 400); }
TextStyle ChatListType::letter() { return fixed(20, 600, 1.0); }
TextStyle ChatListType::section() { return fixed(15, 600); }
TextStyle ChatListType::barLabel(int weight) { return fixed(14, weight); }

TextStyle DesktopType::searchHint() { return fixed(14, 400, 1.4); }
TextStyle DesktopType::searchKeys() { return fixed(12, 400, 1.35); }
TextStyle DesktopType::prompt() { return fixed(15, 500, 1.4); }
TextStyle DesktopType::railLabel() { return fixed(11, 500); }
TextStyle DesktopType::railBadge() { return tabular(fixed(10.5, 600)); }
TextStyle DesktopType::menuLabel() { return fixed(13.5, 400); }
TextStyle DesktopType::brandTitle() { return fixed(40, 600, 1.15); }

} // namespace quillmar::theme
