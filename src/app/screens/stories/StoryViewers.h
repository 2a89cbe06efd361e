#pragma once
// The story viewer's two sheets: who saw the user's own story (with the poll answer each chose),
// loaded when the sheet opens, and the question before a placed link opens.

#include "models/Story.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace quillmar {

class Services;
namespace ui {
class Navigator;
}

// "Nobody has seen it yet", "Seen by 1 person", "Seen by <n> people".
QString seenByText(qsizetype count);

// The viewers sheet of `story`, at least 160 high and at most 0.6 of the navigator; completes
// when it closed.
QCoro::Task<> showStoryViewers(ui::Navigator &navigator, Services &services, Story story);

// "Open this link?" over the full address: true for Open.
QCoro::Task<bool> askOpenStoryLink(ui::Navigator &navigator, QString url);

} // namespace quillmar
