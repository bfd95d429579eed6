// Why the library refused a call: the reason goes to the debug trace, which
// QUILLON_TRACE=1 prints on standard error.
#pragma once

#include <win32/types.h>

namespace quillon {

// Traces "D3DX: " and the formatted reason on a line of its own, and returns
// result, so that a refusal reads: return refuse(D3DERR_INVALIDCALL, "...").
HRESULT refuse(HRESULT result, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace quillon
