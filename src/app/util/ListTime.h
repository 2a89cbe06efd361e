#pragma once
// The time label of a chat row.

#include <QDateTime>
#include <QString>

namespace quillmar {

// By calendar days between the local dates of `time` and `now`: the same day gives the 12-hour
// clock ("9:05 AM"), one day before "Yesterday", two to six days before (or any later date) the
// short weekday ("Mon"), older dates "dd/MM/yy".
QString listTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

} // namespace quillmar
