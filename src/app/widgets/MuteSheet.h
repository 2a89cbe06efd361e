#pragma once
// The sheet that asks how long to mute: a title over one row per duration, each answering its
// hours (0: always). The chat's header and the home's tab menu ask through it.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar::widgets {

struct MuteChoice {
    QString label;
    int hours = 0; // 0: no time limit
    QString icon;  // the icon font's name, or empty
};

// Asks over the root navigator of `context`; the hours of the row chosen, or none when dismissed.
// Each row is named "mute-" + its hours.
QCoro::Task<std::optional<int>> askMuteHours(QWidget *context, QString title, QList<MuteChoice> choices,
                                              bool boldTitle = false);

} // namespace quillmar::widgets
