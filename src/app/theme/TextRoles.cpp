/*
 * Derives named text styles by copying a base style and replacing its size and, in places, its
 * weight or line height. Whatever a role does not replace, such as families, letter spacing and
 * colour, comes from the base, so an edit to the text theme or to ChatType carries through to the
 * roles built on it. The with... calls return changed copies, which leaves the shared base
 * untouched.
 */
#include "theme/TextRoles.h"

namespace quillmar::theme {

TextStyle TextRoles::overline(const TextTheme &t) { return t.bodyMedium.withSize(11).withWeight(700); }
TextStyle TextRoles::hint(const TextTheme &t) { return t.bodyMedium.withSize(12.5); }
TextStyle TextRoles::caption(const TextTheme &t) { return t.bodyMedium.withSize(13); }
TextStyle TextRoles::strongCaption(const TextTheme &t) { return t.bodyMedium.withSize(13.5).withWeight(600); }
TextStyle TextRoles::smallLine(const TextTheme &t) { return t.bodyLarge.withSize(14); }
TextStyle TextRoles::buttonLabel(const TextTheme &t) { return t.bodyMedium.withSize(14.5).withWeight(600); }
TextStyle TextRoles::entry(const TextTheme &t) { return t.bodyLarge.withSize(15); }
TextStyle TextRoles::menuEntry(const TextTheme &t) { return t.bodyLarge.withSize(15.5).withWeight(500); }
TextStyle TextRoles::field(const TextTheme &t) { return t.bodyLarge.withSize(16.5); }
TextStyle TextRoles::largeLabel(const TextTheme &t) { return t.labelLarge.withSize(16).withWeight(700); }
TextStyle TextRoles::tileLetter(const TextTheme &t) { return t.bodyMedium.withSize(18).withWeight(700); }
TextStyle TextRoles::sheetTitle(const TextTheme &t) { return t.bodyLarge.withSize(22); }
TextStyle TextRoles::bigSymbol(const TextTheme &t) { return t.bodyLarge.withSize(26); }
TextStyle TextRoles::fitted(const TextStyle &role, double pixels) { return role.withSize(pixels); }

// Tightens the message's line height of 1.38 but keeps its even leading.
TextStyle ChatRoles::quote(const QColor &c) { return ChatType::message(c).withSize(14).withLineHeight(1.3); }
TextStyle ChatRoles::cardTitle(const QColor &c)
{
    return ChatType::message(c).withSize(14.5).withWeight(600).withLineHeight(1.3);
}
TextStyle ChatRoles::sideText(const QColor &c) { return ChatType::message(c).withSize(13.5).withLineHeight(1.25); }
TextStyle ChatRoles::fileDetails(const QColor &c) { return ChatType::message(c).withSize(12).withLineHeight(1.3); }
// Built on meta, so the figures stay tabular.
TextStyle ChatRoles::tileTime(const QColor &c) { return ChatType::meta(c).withSize(11.5); }
TextStyle ChatRoles::tileClock(const QColor &c) { return ChatType::meta(c).withSize(11).withWeight(600); }
TextStyle ChatRoles::blockQuote(const TextStyle &message)
{
    // A 16 pixel message gives a quote of 14; a size of 0 or less counts as unset and gives 16.
    return message.withSize(message.size > 0 ? message.size - 2 : 16);
}

} // namespace quillmar::theme
