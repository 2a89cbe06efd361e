#pragma once
// The app's own log lines. Every line carries one of three prefixes: "QUILLMAR ERROR [" for
// unexpected errors, "QUILLMAR WHERE " for framework details of one, "QUILLMAR NOTE " for
// non-fatal notes. Tokens, codes and other secrets are never logged.

#include <QString>

namespace quillmar {

void logNote(const QString &text);  // "QUILLMAR NOTE " + text
void logWhere(const QString &text); // "QUILLMAR WHERE " + text
void logLine(const QString &line);  // a line that already carries its prefix
// As logLine, but at most about 12 KiB of text a second: a burst (a failure repeated on every
// frame) waits its turn instead of flooding the output. Nothing is dropped; what still waits
// when the application quits is written then.
void logThrottled(const QString &line);
// Writes every line still waiting and starts a fresh second.
void flushLogThrottle();

} // namespace quillmar
