/*
 * Formats the reason into a 512-byte buffer, which vsnprintf cuts short if longer, traces it, and
 * returns result unchanged.
 */
#include "base/refusal.h"

#include "platform/win32/debug_trace.h"

#include <cstdarg>
#include <cstdio>

namespace quillon {

HRESULT refuse(HRESULT result, const char* format, ...)
{
    char reason[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    win32::debugTrace("D3DX: %s\n", reason);
    return result;
}

} // namespace quillon
