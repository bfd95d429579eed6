/*
 * Tests IsMmxAvailable with scoped processor models and registry values. The cases cover detection
 * from architecture, level and the MMX flag, and the cached answer ignoring a later processor.
 * They also cover DisableMMX staying 0 once seen, and which value types and sizes count as the
 * switch.
 */
#include "math/mmx.h"

#include "platform/win32/processor.h"
#include "platform/win32/registry.h"
#include "testing/scoped_registry.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

using quillon::ScopedRegistry;
using win32::makeProcessorModel;
using win32::ScopedProcessorModel;

class Mmx : public testing::Test {
protected:
    // Reset on both sides, since the cached answer is process-wide and would otherwise carry
    // between tests.
    void SetUp() override { resetMmxForTesting(); }
    void TearDown() override { resetMmxForTesting(); }
    ScopedRegistry registry_;
};

TEST_F(Mmx, DetectedFromTheProcessorOnce)
{
    struct Case {
        const char* what;
        win32::ProcessorFlags flags;
        WORD architecture;
        WORD level;
        int expected;
    };
    const Case cases[] = {
        {"MMX", {.mmx = true}, PROCESSOR_ARCHITECTURE_INTEL, 6, 1},
        {"no MMX", {}, PROCESSOR_ARCHITECTURE_INTEL, 6, 0},
        {"level 4", {.mmx = true}, PROCESSOR_ARCHITECTURE_INTEL, 4, 0},
        {"level 5", {.mmx = true}, PROCESSOR_ARCHITECTURE_INTEL, 5, 1},
        {"another architecture", {.mmx = true}, PROCESSOR_ARCHITECTURE_UNKNOWN, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own reset; the fixture resets only once per test.
        resetMmxForTesting();
        win32::ProcessorModel model = makeProcessorModel(c.flags);
        model.architecture = c.architecture;
        model.level = c.level;
        {
            ScopedProcessorModel processor(model);
            EXPECT_EQ(IsMmxAvailable(), c.expected);
        }
        // The processor is looked at once: another one now changes nothing.
        ScopedProcessorModel other(makeProcessorModel({.mmx = c.expected == 0}));
        // The second model's MMX flag is set opposite to the expected answer, so a fresh detection
        // would give the other result.
        EXPECT_EQ(IsMmxAvailable(), c.expected);
    }
}

TEST_F(Mmx, DisableMmxTurnsItOffForGood)
{
    ScopedProcessorModel processor(makeProcessorModel({.mmx = true}));
    EXPECT_EQ(IsMmxAvailable(), 1);
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", 1), ERROR_SUCCESS);
    EXPECT_EQ(IsMmxAvailable(), 0) << "the registry is read on every call";

    // Deleting the value directly shows that the stored 0 outlives it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Direct3D", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(key, "DisableMMX"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(IsMmxAvailable(), 0) << "sticky after the value is gone";
}

TEST_F(Mmx, OnlyANonZeroDwordDisables)
{
    ScopedProcessorModel processor(makeProcessorModel({.mmx = true}));
    ASSERT_EQ(ScopedRegistry::setString("Software\\Direct3D", "DisableMMX", "1"), ERROR_SUCCESS);
    EXPECT_EQ(IsMmxAvailable(), 1) << "a string is not a switch";
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", 0), ERROR_SUCCESS);
    EXPECT_EQ(IsMmxAvailable(), 1);
    const BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    // The first four bytes read as 1, so only the length rejects this value.
    ASSERT_EQ(ScopedRegistry::setValue("Software\\Direct3D", "DisableMMX", REG_DWORD, eight, 8), ERROR_SUCCESS);
    EXPECT_EQ(IsMmxAvailable(), 1) << "longer than 4 bytes counts as absent";
    // Any nonzero DWORD disables, not just 1.
    ASSERT_EQ(ScopedRegistry::setDword("Software\\Direct3D", "DisableMMX", 2), ERROR_SUCCESS);
    EXPECT_EQ(IsMmxAvailable(), 0);
}

} // namespace
