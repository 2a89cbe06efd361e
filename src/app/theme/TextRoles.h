#pragma once
// The app's named text roles beyond the Material type scale: the lines that recur across screens
// (an entry, a caption, a menu card's entry, a sheet's title, ...), each at the size its places
// use, built on the Material role in brackets. Places set their colour (and, where theirs differs,
// their weight or line height) on top. `ChatRoles` are the same for the parts of a bubble, built on
// the chat's own styles (ChatType).

#include "theme/Theme.h"

namespace quillmar::theme {

struct TextRoles {
    static TextStyle overline(const TextTheme &t);      // 11, 700: a small heading in capitals (body medium)
    static TextStyle hint(const TextTheme &t);          // 12.5: a note under a title (body medium)
    static TextStyle caption(const TextTheme &t);       // 13: a row's second line, a label over a value (body medium)
    static TextStyle strongCaption(const TextTheme &t); // 13.5, 600: a strip's or a preview's title (body medium)
    static TextStyle smallLine(const TextTheme &t);     // 14: a status or a sheet's line (body large)
    static TextStyle buttonLabel(const TextTheme &t);   // 14.5, 600: a pill's, a key's or a choice's label (body medium)
    static TextStyle entry(const TextTheme &t);         // 15: an entry of a list, a sheet or a bar (body large)
    static TextStyle menuEntry(const TextTheme &t);     // 15.5, 500: an entry of a menu card (body large)
    static TextStyle field(const TextTheme &t);         // 16.5: what one types in a large field (body large)
    static TextStyle largeLabel(const TextTheme &t);    // 16, 700: a large button's or banner's label (label large)
    static TextStyle tileLetter(const TextTheme &t);    // 18, 700: a letter standing for a picture (body medium)
    static TextStyle sheetTitle(const TextTheme &t);    // 22: a dialog's or a sheet's title (body large)
    static TextStyle bigSymbol(const TextTheme &t);     // 26: a flag or a symbol in a row (body large)
    // Text fitted to a size its place measures (a gallery's label, a command name in a pill).
    static TextStyle fitted(const TextStyle &role, double pixels);
};

struct ChatRoles {
    static TextStyle quote(const QColor &c);       // 14, line 1.3: a reply quote's line (message)
    static TextStyle cardTitle(const QColor &c);   // 14.5, 600, line 1.3: a link card's title (message)
    static TextStyle sideText(const QColor &c);    // 13.5, line 1.25: a panel's text beside a sticker (message)
    static TextStyle fileDetails(const QColor &c); // 12, line 1.3: a file tile's size and state (message)
    static TextStyle tileTime(const QColor &c);    // 11.5: a time or an error over a tile (meta)
    static TextStyle tileClock(const QColor &c);   // 11, 600: the time pill of a round note (meta)
    // A block quote's text: two pixels smaller than its message's (16 when it has no size).
    static TextStyle blockQuote(const TextStyle &message);
};

} // namespace quillmar::theme
