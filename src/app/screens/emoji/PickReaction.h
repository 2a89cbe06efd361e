#pragma once
// Any emoji as a reaction: a bottom sheet with the emoji grid (55% of the screen's height) that
// any screen can await. A pick closes the sheet and is its answer (it also enters the recents);
// closing the sheet otherwise answers nothing.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar::emoji {

QCoro::Task<std::optional<QString>> pickReaction(QWidget *screen);

} // namespace quillmar::emoji
