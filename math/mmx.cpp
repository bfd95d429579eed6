/*
 * Answers whether the MMX routines may run, caching the processor check in an atomic that starts
 * at -1 and becomes 0 or 1. A nonzero DisableMMX DWORD, read on every call, stores 0 for good.
 * Otherwise the first caller detects under a mutex, and the compare-exchange keeps any 0 stored
 * meanwhile.
 */
#include "math/mmx.h"

#include "base/direct3d_registry.h"
#include "platform/win32/processor.h"

#include <atomic>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <mmintrin.h>

namespace quillon {

#endif

namespace {

constexpr int kUnknown = -1;
std::atomic<int> g_mmx{kUnknown};
std::mutex g_detection_mutex;

int detect()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    win32::CpuidRegisters leaf;
    // Any failed check answers 0: wrong architecture, level below 5, cpuid failing or the feature
    // bit clear.
    if (info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL || info.wProcessorLevel < 5 ||
        !win32::cpuid(1, &leaf) || (leaf.edx & (1u << 23)) == 0)
        return 0;
#if defined(__x86_64__) || defined(__i386__)
    _mm_empty(); // leave the floating-point registers usable
#endif
    return 1;
}

} // namespace

int IsMmxAvailable()
{
    DWORD disable = 0;
    if (ReadDirect3DRegistryDword("DisableMMX", &disable) && disable != 0) {
        g_mmx.store(0);
        return 0;
    }
    if (g_mmx.load() < 0) {
        std::lock_guard lock(g_detection_mutex);
        int expected = kUnknown;
        if (g_mmx.load() < 0)
            g_mmx.compare_exchange_strong(expected, detect()); // a concurrent forced 0 wins
    }
    return g_mmx.load();
}

void resetMmxForTesting() { g_mmx.store(kUnknown); }

} // namespace quillon
