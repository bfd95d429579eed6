/*
 * Checks that a model built from ProcessorFlags reaches both the raw cpuid call and
 * IsProcessorFeaturePresent, and that the same rules hold for hand-made models. These rules cover
 * leaf bounds, a faulting CPUID, features withheld by the operating system, and GetSystemInfo with
 * and without a model. Each test installs its model through ScopedProcessorModel, so the real
 * processor is back in force when the test ends. On x86 hosts the final test compares the
 * unmodelled answers with the compiler's own feature detection.
 */
#include "platform/win32/processor.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

using win32::makeProcessorModel;
using win32::ProcessorFlags;
using win32::ProcessorModel;
using win32::ScopedProcessorModel;

TEST(Processor, ModelFlagsReachEveryQuery)
{
    // One row per flag combination, with the four features expected from both query paths.
    struct Case {
        const char* name;
        ProcessorFlags flags;
        bool mmx, sse, sse2, amd3dnow;
    };
    // The last row keeps amd3dnow set but turns extended leaves off; 3DNow! must then read absent
    // because leaf 0x80000001 is out of range.
    const Case cases[] = {
        {"no extensions", {}, false, false, false, false},
        {"MMX only", {.mmx = true}, true, false, false, false},
        {"SSE", {.mmx = true, .sse = true}, true, true, false, false},
        {"SSE2", {.mmx = true, .sse = true, .sse2 = true}, true, true, true, false},
        {"3DNow!", {.mmx = true, .amd3dnow = true}, true, false, false, true},
        {"3DNow! without extended leaves",
         {.mmx = true, .amd3dnow = true, .extendedLeaves = false},
         true,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed inside the loop so each case's model is removed before the next one is
        // installed.
        ScopedProcessorModel model(makeProcessorModel(c.flags));
        EXPECT_EQ(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE), c.mmx);
        EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE), c.sse);
        EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE), c.sse2);
        EXPECT_EQ(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE), c.amd3dnow);

        win32::CpuidRegisters leaf1;
        ASSERT_TRUE(win32::cpuid(1, &leaf1));
        // Bits 23, 25 and 26 of leaf 1 edx are checked directly, which proves the raw cpuid answer
        // matches the feature query.
        EXPECT_EQ((leaf1.edx >> 23) & 1, c.mmx ? 1u : 0u);
        EXPECT_EQ((leaf1.edx >> 25) & 1, c.sse ? 1u : 0u);
        EXPECT_EQ((leaf1.edx >> 26) & 1, c.sse2 ? 1u : 0u);
    }
}

TEST(Processor, AmdExtendedBitsAreInTheExtendedLeaf)
{
    ScopedProcessorModel model(
        makeProcessorModel({.mmx = true, .amd3dnow = true, .amd3dnowExtended = true, .amdMmxExtensions = true}));
    win32::CpuidRegisters top, ext;
    ASSERT_TRUE(win32::cpuid(0x80000000u, &top));
    // The highest extended leaf must exceed 0x80000000, or leaf 0x80000001 would be out of range.
    EXPECT_GT(top.eax, 0x80000000u);
    ASSERT_TRUE(win32::cpuid(0x80000001u, &ext));
    // 3DNow!, extended 3DNow! and the AMD MMX extensions sit in bits 31, 30 and 22 of the extended
    // edx, and no other bit is set.
    EXPECT_EQ(ext.edx, (1u << 31) | (1u << 30) | (1u << 22));
}

TEST(Processor, LeavesBeyondTheReportedMaximumAreNotRead)
{
    // Leaf 1 claims SSE, but leaf 0 says there is no leaf 1.
    ProcessorModel model;
    // Highest standard leaf 0, so the SSE bit placed in leaf 1 must be ignored.
    model.leaves[0] = {0, 0, 0, 0};
    model.leaves[1] = {0, 0, 0, 1u << 25};
    ScopedProcessorModel scope(model);
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
}

TEST(Processor, FaultingCpuidReportsNothing)
{
    ProcessorModel model = makeProcessorModel({.mmx = true, .sse = true, .sse2 = true});
    // Every leaf is still present in the map; only the fault flag should hide them.
    model.cpuidFaults = true;
    ScopedProcessorModel scope(model);
    win32::CpuidRegisters registers;
    EXPECT_FALSE(win32::cpuid(0, &registers));
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
}

TEST(Processor, OperatingSystemCanWithholdAFeatureCpuidHas)
{
    ProcessorModel model = makeProcessorModel({.mmx = true, .sse = true});
    // Only SSE is withheld; MMX from the same leaf must still be reported.
    model.featuresNotReported = {PF_XMMI_INSTRUCTIONS_AVAILABLE};
    ScopedProcessorModel scope(model);
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
    win32::CpuidRegisters leaf1;
    win32::cpuid(1, &leaf1);
    // Withholding affects only IsProcessorFeaturePresent, never the raw leaves.
    EXPECT_NE(leaf1.edx & (1u << 25), 0u) << "CPUID itself still shows SSE";
}

TEST(Processor, SystemInfoLooksLikeA32BitProcess)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(info.wProcessorLevel, 6);
#endif
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_GT(info.dwPageSize, 0u);

    // An empty flag set is enough; only the level and architecture fields are under test.
    ProcessorModel model = makeProcessorModel({});
    model.level = 4;
    model.architecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    {
        ScopedProcessorModel scope(model);
        GetSystemInfo(&info);
        EXPECT_EQ(info.wProcessorLevel, 4);
        EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_UNKNOWN);
    }
    // Runs after the scope closed, to show the destructor restored the unmodelled state.
    GetSystemInfo(&info);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(info.wProcessorLevel, 6) << "the scope restored this processor";
#endif
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Processor, ThisProcessorAgreesWithTheCompilersOwnDetection)
{
    // Must run before the __builtin_cpu_supports and __builtin_cpu_is checks.
    __builtin_cpu_init();
    EXPECT_EQ(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != 0, __builtin_cpu_supports("mmx") != 0);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != 0, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_SSE3_INSTRUCTIONS_AVAILABLE) != 0, __builtin_cpu_supports("sse3") != 0);
    // Tolerates 3DNow! either way on AMD processors, but fails if it is reported on any other
    // vendor's processor.
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) && !__builtin_cpu_is("amd"));
}
#endif

} // namespace
