#pragma once
// The fake service lives in its own library (support/server/), which the demo service links too.
#include "support/server/FakeService.h"
