// What the processor, and the system that saves its registers, offer the
// pixel loops written for wider vectors. Asked once per process; each family
// of loops keeps its own switch for tests on top of this.
#pragma once

namespace quillon {

bool processorHasAvx2();
// AVX-512 F and BW.
bool processorHasAvx512();

} // namespace quillon
