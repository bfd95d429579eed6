// Control over the processor-specific math implementations.
#pragma once

#include <win32/types.h>

// FALSE: forget the selection and run the portable implementations; returns
// 0xFFFF. TRUE: select for this processor unless already selected; returns
// 0 (portable with the x87 set), 1 (3DNow!), 2 (SSE2) or 3 (SSE).
INT D3DXCpuOptimizations(BOOL Enable);
