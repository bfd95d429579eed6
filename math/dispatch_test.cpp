/*
 * Tests the first-call selection that fills the math dispatch table. Each test resets every slot
 * to its stub, installs a simulated processor model and registry values, then triggers a
 * selection, either through an ordinary math call or through D3DXCpuOptimizations. It then checks
 * the reported state and compares all slots with the portable implementations overlaid by the sets
 * the case expects. The Dispatch fixture resets before and after every test, so no selection leaks
 * from one test into the next. A selection counter shows that first calls made at the same moment
 * from many threads run the selection exactly once.
 */
#include "math/dispatch.h"

#include <d3dx/cpu_optimizations.h>
#include <d3dx/matrix.h>
#include <d3dx/quaternion.h>
#include <d3dx/vector.h>

#include "platform/win32/processor.h"
#include "testing/scoped_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace quillon;

namespace {

using quillon::ScopedRegistry;
using win32::makeProcessorModel;
using win32::ProcessorFlags;
using win32::ProcessorModel;
using win32::ScopedProcessorModel;

// What every slot should hold after the portable set and then `sets` in order.
std::vector<ErasedMathFunction> expectedTable(const std::vector<MathSet>& sets)
{
    // Start from each slot's portable implementation, since the selection lays the portable set
    // down before any processor-specific set.
    std::vector<ErasedMathFunction> table;
    for (int slot = 0; slot < kMathSlotCount; ++slot)
        table.push_back(mathPortableFunction(static_cast<MathSlot>(slot)));
    // Later sets win: an entry overwrites whatever an earlier set put in its slot. So {X87Set(),
    // Sse2Set()} leaves the SSE2 function where SSE2 names a slot, the x87 one where only x87
    // does, and portable code elsewhere.
    for (MathSet set : sets)
        for (const MathSlotEntry& entry : set)
            table[static_cast<size_t>(entry.slot)] = entry.function;
    return table;
}

void expectTable(const std::vector<ErasedMathFunction>& expected)
{
    // Every one of the 71 slots is compared separately, and the slot number is streamed into the
    // failure message so a mismatch names its slot.
    for (int slot = 0; slot < kMathSlotCount; ++slot)
        EXPECT_EQ(mathSlotFunction(static_cast<MathSlot>(slot)), expected[static_cast<size_t>(slot)])
            << "slot " << slot;
}

class Dispatch : public testing::Test {
protected:
    // Resetting on both sides means a test never inherits a selection, even when the previous test
    // failed partway through.
    void SetUp() override { resetMathDispatchForTesting(); }
    void TearDown() override { resetMathDispatchForTesting(); }
    ScopedRegistry registry_;
};

TEST_F(Dispatch, EverySlotStartsAtItsStub)
{
    for (int slot = 0; slot < kMathSlotCount; ++slot)
        EXPECT_EQ(mathSlotFunction(static_cast<MathSlot>(slot)), mathFirstCallStub(static_cast<MathSlot>(slot)));
    // With no call made yet, the state reads kMathNoSelection, 0xFFFF.
    EXPECT_EQ(mathDispatchStateNow(), kMathNoSelection);
}

TEST_F(Dispatch, FirstCallSelectsAndAnswers)
{
    ScopedProcessorModel sse2(makeProcessorModel({.mmx = true, .sse = true, .sse2 = true}));
    D3DXMATRIX a, b, out;
    D3DXMatrixRotationZ(&a, 0.5f); // this first call runs the selection
    D3DXMatrixTranslation(&b, 1, 2, 3);
    // State 2 is the SSE2 branch, chosen because the model reports sse2.
    EXPECT_EQ(mathDispatchStateNow(), 2u);
    expectTable(expectedTable({X87Set(), Sse2Set()}));
    D3DXMatrixMultiply(&out, &a, &b);
    // Row four of the rotation is (0,0,0,1), so row four of a times b is b's translation row: _41
    // is exactly 1, and _11 is cos(0.5) times 1.
    EXPECT_EQ(out._41, 1.0f);
    EXPECT_FLOAT_EQ(out._11, std::cos(0.5f));

    // The SSE2 set has no quaternion inverse: the portable one serves.
    EXPECT_EQ(mathSlotFunction(MathSlot::QuaternionInverse), mathPortableFunction(MathSlot::QuaternionInverse));
}

// Each processor and registry combination, and the sets it must end with.
TEST_F(Dispatch, SelectionFollowsProcessorAndRegistry)
{
    // One value written under Software\Direct3D before the case selects; its type decides between
    // setString and setDword.
    struct Value {
        const char* name;
        DWORD type;
        std::string data; // the bytes of a REG_SZ, or empty for a number
        DWORD number;
    };
    // withheld lists features the system does not report even though CPUID shows them; cpuidFaults
    // makes the CPUID query fault, and that case must fall back to state 0.
    struct Case {
        const char* what;
        ProcessorFlags flags;
        std::vector<DWORD> withheld;
        std::vector<Value> values;
        std::uint32_t state;
        std::vector<MathSet> sets;
        bool cpuidFaults = false;
    };
    const Case cases[] = {
        {"no extensions", {}, {}, {}, 0, {X87Set()}},
        {"SSE only", {.mmx = true, .sse = true}, {}, {}, 3, {X87Set(), SseSet()}},
        {"SSE2", {.mmx = true, .sse = true, .sse2 = true}, {}, {}, 2, {X87Set(), Sse2Set()}},
        {"3DNow!", {.mmx = true, .amd3dnow = true}, {}, {}, 1, {X87Set()}},
        {"3DNow! with extended bits",
         {.mmx = true, .amd3dnow = true, .amd3dnowExtended = true, .amdMmxExtensions = true},
         {},
         {},
         1,
         {X87Set()}},
        {"3DNow! with SSE takes the array add-on",
         {.mmx = true, .sse = true, .amd3dnow = true},
         {},
         {},
         1,
         {X87Set(), SseArrayAddOnSet()}},
        {"SSE the system does not report",
         {.mmx = true, .sse = true},
         {PF_XMMI_INSTRUCTIONS_AVAILABLE},
         {},
         0,
         {X87Set()}},
        {"SSE2 needs only CPUID",
         {.mmx = true, .sse = true, .sse2 = true},
         {PF_XMMI_INSTRUCTIONS_AVAILABLE},
         {},
         2,
         {X87Set(), Sse2Set()}},
        {"DisableD3DXPSGP 1",
         {.mmx = true, .sse = true, .sse2 = true},
         {},
         {{"DisableD3DXPSGP", REG_DWORD, "", 1}},
         0,
         {X87Set()}},
        {"DisablePSGP 1 overruled by DisableD3DXPSGP 0",
         {.mmx = true, .sse = true, .sse2 = true},
         {},
         {{"DisablePSGP", REG_DWORD, "", 1}, {"DisableD3DXPSGP", REG_DWORD, "", 0}},
         2,
         {X87Set(), Sse2Set()}},
        {"DisablePSGP 2 skips 3DNow! only",
         {.mmx = true, .sse = true, .amd3dnow = true},
         {},
         {{"DisablePSGP", REG_DWORD, "", 2}},
         3,
         {X87Set(), SseSet()}},
        {"DisablePSGP 2 leaves SSE2",
         {.mmx = true, .sse = true, .sse2 = true},
         {},
         {{"DisablePSGP", REG_DWORD, "", 2}},
         2,
         {X87Set(), Sse2Set()}},
        {"DisablePSGP as a string is ignored",
         {.mmx = true, .sse = true, .sse2 = true},
         {},
         {{"DisablePSGP", REG_SZ, "1", 0}},
         2,
         {X87Set(), Sse2Set()}},
        {"DisablePSGP of another value",
         {.mmx = true, .sse = true, .sse2 = true},
         {},
         {{"DisablePSGP", REG_DWORD, "", 7}},
         2,
         {X87Set(), Sse2Set()}},
        {"CPUID faults", {.mmx = true, .sse = true, .sse2 = true}, {}, {}, 0, {X87Set()}, true},
    };
    // Each case sets up its registry values and processor model first and only then resets the
    // table, so the D3DXCpuOptimizations(TRUE) call below is the case's one selection and sees
    // this setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedRegistry values;
        for (const Value& v : c.values) {
            if (v.type == REG_SZ)
                ScopedRegistry::setString("Software\\Direct3D", v.name, v.data);
            else
                ScopedRegistry::setDword("Software\\Direct3D", v.name, v.number);
        }
        ProcessorModel model = makeProcessorModel(c.flags);
        model.featuresNotReported = c.withheld;
        model.cpuidFaults = c.cpuidFaults;
        ScopedProcessorModel processor(model);
        resetMathDispatchForTesting();

        // The return value of D3DXCpuOptimizations(TRUE) is the state the selection reached, the
        // same number mathDispatchStateNow reports afterwards.
        EXPECT_EQ(D3DXCpuOptimizations(TRUE), static_cast<INT>(c.state));
        EXPECT_EQ(mathDispatchStateNow(), c.state);
        expectTable(expectedTable(c.sets));
    }
}

TEST_F(Dispatch, SwitchingOffLeavesPortableWithoutStubsUntilSwitchedOn)
{
    ScopedProcessorModel sse2(makeProcessorModel({.mmx = true, .sse = true, .sse2 = true}));
    EXPECT_EQ(D3DXCpuOptimizations(TRUE), 2);
    // Switching off answers 0xFFFF and fills every slot with portable code rather than stubs, so
    // later calls compute without selecting.
    EXPECT_EQ(D3DXCpuOptimizations(FALSE), 0xFFFF);
    expectTable(expectedTable({}));

    D3DXMATRIX a, out;
    D3DXMatrixScaling(&a, 2, 3, 4);
    D3DXMatrixMultiply(&out, &a, &a);
    // Scaling by (2,3,4), multiplied by itself, gives the diagonal (4,9,16,1), so _22 is 9.
    EXPECT_EQ(out._22, 9.0f);
    EXPECT_EQ(mathDispatchStateNow(), kMathNoSelection) << "a call after switching off selects nothing";
    expectTable(expectedTable({}));

    // Switching on again runs a fresh selection on the same SSE2 model and restores the SSE2
    // table.
    EXPECT_EQ(D3DXCpuOptimizations(TRUE), 2);
    expectTable(expectedTable({X87Set(), Sse2Set()}));
}

TEST_F(Dispatch, ASecondSelectionChangesNothing)
{
    {
        ScopedProcessorModel sse(makeProcessorModel({.mmx = true, .sse = true}));
        EXPECT_EQ(D3DXCpuOptimizations(TRUE), 3);
    }
    // Even on another processor the made selection stands.
    ScopedProcessorModel none(makeProcessorModel({}));
    // The second call reports the state already chosen, 3 for SSE, although the current model has
    // no extensions at all.
    EXPECT_EQ(D3DXCpuOptimizations(TRUE), 3);
    expectTable(expectedTable({X87Set(), SseSet()}));
}

// Threads that make their first math call together all wait for one whole
// selection and get right answers.
TEST_F(Dispatch, SimultaneousFirstCallsSelectOnce)
{
    const int selections_before = mathSelectionsForTesting();
    constexpr int kThreads = 8;
    // The barrier releases all eight threads together, so their first calls race into the stubs at
    // once.
    std::barrier start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 200; ++i) {
                D3DXVECTOR3 v(3.0f, 4.0f, 0.0f), n;
                D3DXVec3Normalize(&n, &v);
                D3DXMATRIX m, product;
                D3DXMatrixTranslation(&m, static_cast<float>(t), 0, 0);
                D3DXMatrixMultiply(&product, &m, &m);
                // (3,4,0) has length 5, so its unit vector is (0.6, 0.8, 0). Translation by t
                // composed with itself puts 2t in _41. Any result that misses either value is
                // counted across all threads.
                if (std::fabs(n.x - 0.6f) > 1e-5f || std::fabs(n.y - 0.8f) > 1e-5f ||
                    product._41 != static_cast<float>(2 * t))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Exactly one selection ran, however many threads reached a stub before it finished.
    EXPECT_EQ(mathSelectionsForTesting(), selections_before + 1);
    EXPECT_NE(mathDispatchStateNow(), kMathNoSelection);
    // After the selection, no slot may still hold its stub.
    for (int slot = 0; slot < kMathSlotCount; ++slot)
        EXPECT_NE(mathSlotFunction(static_cast<MathSlot>(slot)), mathFirstCallStub(static_cast<MathSlot>(slot)));
}

TEST_F(Dispatch, MeshSlotsHaveNoImplementation)
{
    using Mesh = HRESULT (*)(const void*);
    // The erased pointer is cast back to the slot's signature, HRESULT (const void*), before it is
    // called; nullptr is enough because these entries report E_NOTIMPL to any caller.
    EXPECT_EQ(reinterpret_cast<Mesh>(mathPortableFunction(MathSlot::SkinnedMeshUpdate))(nullptr), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Mesh>(mathPortableFunction(MathSlot::NPatchTessellate))(nullptr), E_NOTIMPL);
}

} // namespace
