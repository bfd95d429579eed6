// The runtime's debug messages: a refused call says why in the debug trace,
// unless DebugSetMute has silenced the runtime.
#pragma once

#include <win32/types.h>

namespace quillon {

void d3d9Message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The runtime's export "DebugSetMute": 1 silences its debug messages, 0
// lets them through again. Returns the previous setting. Callers look it up
// by name in the module "d3d9.dll".
INT DebugSetMute(BOOL mute);
using DebugSetMuteFunction = INT (*)(BOOL mute);

} // namespace quillon
