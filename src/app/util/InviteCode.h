#pragma once
// Finding a chat invite code in whatever the user pasted or a link carried.

#include <QString>

#include <optional>

namespace quillmar {

// The invite code (8 to 32 of A-Z, a-z, 0-9, "_", "-") in, in this order of preference: a link
// whose path holds "/+" and the code, a link whose path holds "/join/" and the code, a "+" and
// the code at the start of the text or after white space, or the whole trimmed text when it is
// a bare code. The link's host plays no part; a longer run after "/+" or "/join/" gives its
// first 32 characters. None when nothing matches.
std::optional<QString> inviteCodeFrom(const QString &text);

} // namespace quillmar
