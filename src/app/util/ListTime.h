#pragma once
// The time label of a chat row.

#include <QDateTime>
#include <QHash>
#include <QString>

namespace quillmar {

// By calendar days between the local dates of `time` and `now`: the same day gives the 12-hour
// clock ("9:05 AM"), one day before "Yesterday", two to six days before (or any later date) the
// short weekday ("Mon"), older dates "dd/MM/yy".
QString listTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

// listTime of message times (milliseconds since the epoch) kept until the local day of the first
// asking ends: a label depends only on its time and today's date, and working it out converts to
// local time three times, which a row repainted at every typing frame should not pay.
class ListTimes {
public:
    QString label(qint64 msecs, qint64 nowMsecs = QDateTime::currentMSecsSinceEpoch());

private:
    QHash<qint64, QString> m_labels;
    QDateTime m_today; // the local start of the day the labels are for
    qint64 m_from = 0, m_until = 0; // when that day starts and ends
};

// A date in search results and the chat import: the clock time for today, "9 Jul" for another day
// of this year, else "9/7/9" (day, month, year modulo 100, no leading zeros).
QString shortDate(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

} // namespace quillmar
