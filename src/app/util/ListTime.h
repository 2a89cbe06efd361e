#pragma once
// The time label of a chat row.

#include <QDateTime>
#include <QString>

namespace quillmar {

// By calendar days between the local dates of `time` and `now`: the same day gives the 12-hour
// clock ("9:05 AM"), one day before "Yesterday", two to six days before (or any later date) the
// short weekday ("Mon"), older dates "dd/MM/yy".
QString listTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

// A date in search results and the chat import: the clock time for today, "9 Jul" for another day
// of this year, else "9/7/9" (day, month, year modulo 100, no leading zeros).
QString shortDate(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

} // namespace quillmar
