#pragma once
// The list of the call's audio outputs, opened by the call screen's sound button: a dark panel
// above the button with one row per route (its icon, name and a check on the current one). It
// follows the controller while it is open, so a device that comes or goes shows up or leaves;
// a pick selects the route as the person's choice and closes the list.

#include "calls/AudioRoute.h"

#include <QRect>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace quillmar {

class CallService;

namespace calls {

// Where the panel of `size` goes in `area` (the navigator's rectangle): its left edge 150 left
// of the anchor's centre, kept 16 from the sides, its bottom 14 above the anchor's top; without
// an anchor by the area's centre and 120 from its bottom.
QRect audioRoutesPlace(const QRect &area, const std::optional<QRect> &anchor, QSize size);

// The icon of a route kind.
QString audioRouteIcon(const QString &kind);

// Opens the list over the navigator of `anchor` (null: placed without one). The current key and
// the routes are read from the sources again each time `calls` changes; a pick calls `select`.
// Completes when the list closes.
QCoro::Task<> showAudioRoutes(QWidget *anchor, CallService &calls, std::function<QString()> currentKey,
                              std::function<void(const QString &key)> select,
                              std::function<QList<AudioRoute>()> routes);

} // namespace calls
} // namespace quillmar
