#pragma once
// The app's own log lines. Every line carries one of three prefixes: "QUILLMAR ERROR [" for
// unexpected errors, "QUILLMAR WHERE " for framework details of one, "QUILLMAR NOTE " for
// non-fatal notes. Tokens, codes and other secrets are never logged.

#include <QString>

namespace quillmar {

void logNote(const QString &text);  // "QUILLMAR NOTE " + text
void logWhere(const QString &text); // "QUILLMAR WHERE " + text
void logLine(const QString &line);  // a line that already carries its prefix

} // namespace quillmar
