#pragma once
// Small text helpers the screens share: emoji-only detection for enlarged emoji messages and
// the 12-hour clock texts of message times, last-seen lines and lists.

#include <QDateTime>
#include <QString>
#include <QTime>

namespace quillmar {

// 1 to 3 when the text is nothing but that many emoji (white space around and between them
// allowed), else 0. Texts longer than 64 UTF-16 units after trimming are never emoji-only, and
// the walk stops at the first user-perceived character that rules the text out.
int emojiOnlyCount(const QString &text);

// "9:30 AM", "12:05 AM", "1:07:09 PM" (with seconds): hour not padded, minutes and seconds two
// digits.
QString clock12(QTime time, bool seconds = false);
// The time of day of a time as held (local time).
QString clock12(const QDateTime &time, bool seconds = false);

// The characters JavaScript's trim() removes (white space and line terminators, U+FEFF).
bool isJsSpace(char16_t c);
// The text without them at either end.
QString jsTrimmed(QStringView text);

// The decimal text of n, zero-filled on the left to at least two characters: "07", "12", "123".
QString two(int n);

} // namespace quillmar
