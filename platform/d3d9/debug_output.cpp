/*
 * Formats the runtime's refusal messages and writes them to the debug trace under an error prefix,
 * unless DebugSetMute has muted them.
 */
#include "platform/d3d9/debug_output.h"

#include <d3d9.h>

#include "platform/win32/debug_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quillon {

namespace {

std::atomic<BOOL> g_muted{FALSE};

} // namespace

// The exchange returns the previous setting in the same atomic step.
INT DebugSetMute(BOOL mute) { return g_muted.exchange(mute ? TRUE : FALSE); }

void d3d9Message(const char* format, ...)
{
    if (g_muted.load())
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut off, not overflowed.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win32::debugTrace("Direct3D9: (ERROR) :%s\n", text);
}

} // namespace quillon
