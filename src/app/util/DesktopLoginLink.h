#pragma once
// The desktop sign-in link that the phone opens from the QR code:
// "quillmar://login?token=<16 to 64 letters, digits, '_' or '-'>".

#include <QString>

#include <optional>

namespace quillmar {

// The token of such a link (the text trimmed first); none for anything else.
std::optional<QString> desktopLoginToken(const QString &text);

} // namespace quillmar
