#pragma once
// The desktop's share in the services: the notices of new messages and of calls over the
// desktop's notification server, and the ring. Added only on the desktop.
#include "startup/Services.h"

namespace quillmar {

void addDesktopParts(Services::Parts &parts);

} // namespace quillmar
