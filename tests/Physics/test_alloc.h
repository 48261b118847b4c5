#pragma once
#include "Physics/Common/phSettings.h"

// Blocks handed out by phAlloc and not yet freed.
int32 test_live_blocks();
