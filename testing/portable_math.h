// Included by the math tests that state the portable functions' exact
// behaviour: before any test runs, the dispatch table is switched to the
// portable implementations, so the public entries reach them. The
// processor-specific sets are checked against these in their own tests.
#pragma once

#include <d3dx/cpu_optimizations.h>

#include <gtest/gtest.h>

namespace quillon {

class PortableMath : public testing::Environment {
public:
    void SetUp() override { D3DXCpuOptimizations(FALSE); }
};

// Registered once per test program, however many of its files include this.
inline const testing::Environment* const g_portableMath = testing::AddGlobalTestEnvironment(new PortableMath);

} // namespace quillon
