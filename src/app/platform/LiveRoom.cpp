#include "platform/LiveRoom.h"

// The room's signals are generated from the header; nothing else lives here.
