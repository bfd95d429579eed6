// Linked into the math tests that state the portable functions' exact
// behaviour: before any test runs, the dispatch table is switched to the
// portable implementations, so the public entries reach them. The
// processor-specific sets are checked against these in their own tests.
#include "math/cpu_optimizations.h"

#include <gtest/gtest.h>

namespace {

class PortableMath : public testing::Environment {
public:
    void SetUp() override { D3DXCpuOptimizations(FALSE); }
};

const testing::Environment* const g_portable_math = testing::AddGlobalTestEnvironment(new PortableMath);

} // namespace
