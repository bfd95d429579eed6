// Whether the pixel paths may use their MMX-era integer routines.
#pragma once

namespace quillon {

// 1 when the processor has MMX and the registry value "DisableMMX" has never
// been seen set; 0 otherwise. The registry is read on every call; the
// processor only once. Once "DisableMMX" has turned the answer to 0 it stays
// 0 for the life of the process.
int IsMmxAvailable();

// Forgets the answer, so that a test can start over.
void resetMmxForTesting();

} // namespace quillon
