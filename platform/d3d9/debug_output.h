// The runtime's debug messages: a refused call says why in the debug trace,
// unless DebugSetMute has silenced the runtime.
#pragma once

void d3d9Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
