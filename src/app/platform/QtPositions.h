#pragma once
// The media module's positions layer (see Positions.h and MediaStack.h).

#include "platform/Positions.h"

namespace quillmar {

std::shared_ptr<PositionSource> makeQtPositions(const QString &desktopId);

} // namespace quillmar
