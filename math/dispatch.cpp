#include "math/dispatch.h"

#include <d3dx/cpu_optimizations.h>

#include "base/direct3d_registry.h"
#include "platform/win32/processor.h"

#include <mutex>

namespace quillon {

namespace {

// [SECTION] First-call stubs

template <MathSlot S, typename Function>
struct FirstCallStub;

template <MathSlot S, typename R, typename... Args>
struct FirstCallStub<S, R (*)(Args...)> {
    // Runs the selection, then calls through the slot, which now holds a
    // real implementation.
    static R call(Args... args)
    {
        D3DXCpuOptimizations(TRUE);
        auto function = reinterpret_cast<R (*)(Args...)>(mathSlotFunction(S));
        return function(args...);
    }
};

template <MathSlot S>
constexpr typename MathSlotTraits<S>::Function stubFor()
{
    return &FirstCallStub<S, typename MathSlotTraits<S>::Function>::call;
}

// [SECTION] Selection state

std::mutex g_selection_mutex;
std::atomic<std::uint32_t> g_state{kMathNoSelection};
std::atomic<int> g_selections{0};

void storeSlot(MathSlot slot, ErasedMathFunction function)
{
    switch (slot) {
#define QUILLON_STORE_SLOT(name)                                                                           \
    case MathSlot::name:                                                                                   \
        MathDispatchTable.name.store(reinterpret_cast<MathSlotTraits<MathSlot::name>::Function>(function), \
                                     std::memory_order_release);                                           \
        break;
        QUILLON_MATH_SLOTS(QUILLON_STORE_SLOT)
#undef QUILLON_STORE_SLOT
    case MathSlot::Count: break;
    }
}

void install(MathSet set)
{
    for (const MathSlotEntry& entry : set)
        storeSlot(entry.slot, entry.function);
}

// Bits of the 3DNow! branch's feature word.
constexpr std::uint32_t kWordAlways = 0x01;
constexpr std::uint32_t kWordStandardLeaves = 0x02;
constexpr std::uint32_t kWordExtendedLeaves = 0x04;
constexpr std::uint32_t kWordMmx = 0x20;
constexpr std::uint32_t kWordSse = 0x40;
constexpr std::uint32_t kWord3DNow = 0x80;
constexpr std::uint32_t kWord3DNowExtended = 0x100;
constexpr std::uint32_t kWordAmdMmx = 0x200;

std::uint32_t processorFeatureWord()
{
    std::uint32_t word = kWordAlways;
    win32::CpuidRegisters leaf;
    if (!win32::cpuid(0, &leaf) || leaf.eax == 0)
        return word;
    word |= kWordStandardLeaves;
    win32::cpuid(1, &leaf);
    if (leaf.edx & (1u << 23))
        word |= kWordMmx;
    if (leaf.edx & (1u << 25))
        word |= kWordSse;
    if (!win32::cpuid(0x80000000u, &leaf) || leaf.eax <= 0x80000000u)
        return word;
    word |= kWordExtendedLeaves;
    win32::cpuid(0x80000001u, &leaf);
    if (leaf.edx & (1u << 31))
        word |= kWord3DNow;
    if (leaf.edx & (1u << 30))
        word |= kWord3DNowExtended;
    if (leaf.edx & (1u << 22))
        word |= kWordAmdMmx;
    return word;
}

constexpr std::uint32_t kSimdSse = 4;
constexpr std::uint32_t kSimdSse2 = 8;

// SSE and SSE2 from CPUID alone; a faulting CPUID counts as neither.
std::uint32_t simdFeatureBits()
{
    win32::CpuidRegisters leaf;
    if (!win32::cpuid(0, &leaf) || leaf.eax == 0)
        return 0;
    win32::cpuid(1, &leaf);
    return ((leaf.edx & (1u << 25)) ? kSimdSse : 0) | ((leaf.edx & (1u << 26)) ? kSimdSse2 : 0);
}

// The 3DNow! sets are not built, since no processor made today runs them;
// with SSE beside 3DNow! the SSE array set still goes in, as it would there.
void install3DNowBranch()
{
    if (processorFeatureWord() & kWordSse)
        install(SseArrayAddOnSet());
}

// Runs with the selection lock held and the state at kMathNoSelection.
std::uint32_t select()
{
    ++g_selections;
    install(PortableSet());
    install(X87Set());
    DWORD disable = 0;
    DWORD value = 0;
    if (ReadDirect3DRegistryDword("DisablePSGP", &value))
        disable = value;
    if (ReadDirect3DRegistryDword("DisableD3DXPSGP", &value))
        disable = value;
    if (disable == 1)
        return 0;
    if (disable != 2 && IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE)) {
        install3DNowBranch();
        return 1;
    }
    if (simdFeatureBits() & kSimdSse2) {
        install(Sse2Set());
        return 2;
    }
    if (IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE)) {
        install(SseSet());
        return 3;
    }
    return 0;
}

} // namespace

// Constant-initialised, so a math call from any static initialiser finds the stubs.
constinit MathSlotTable MathDispatchTable = {
#define QUILLON_STUB_INIT(name) {stubFor<MathSlot::name>()},
    QUILLON_MATH_SLOTS(QUILLON_STUB_INIT)
#undef QUILLON_STUB_INIT
};

namespace math_portable {

HRESULT SkinnedMeshUpdate(const void*) { return E_NOTIMPL; }
HRESULT NPatchTessellate(const void*) { return E_NOTIMPL; }

} // namespace math_portable

MathSet PortableSet()
{
    static const MathSlotEntry entries[] = {
#define QUILLON_PORTABLE_ENTRY(name) mathSlotEntry<MathSlot::name>(&math_portable::name),
        QUILLON_MATH_SLOTS(QUILLON_PORTABLE_ENTRY)
#undef QUILLON_PORTABLE_ENTRY
    };
    return entries;
}

ErasedMathFunction mathSlotFunction(MathSlot slot)
{
    switch (slot) {
#define QUILLON_LOAD_SLOT(name) \
    case MathSlot::name:        \
        return reinterpret_cast<ErasedMathFunction>(MathDispatchTable.name.load(std::memory_order_acquire));
        QUILLON_MATH_SLOTS(QUILLON_LOAD_SLOT)
#undef QUILLON_LOAD_SLOT
    case MathSlot::Count: break;
    }
    return nullptr;
}

ErasedMathFunction mathFirstCallStub(MathSlot slot)
{
    switch (slot) {
#define QUILLON_STUB_CASE(name) \
    case MathSlot::name: return reinterpret_cast<ErasedMathFunction>(stubFor<MathSlot::name>());
        QUILLON_MATH_SLOTS(QUILLON_STUB_CASE)
#undef QUILLON_STUB_CASE
    case MathSlot::Count: break;
    }
    return nullptr;
}

ErasedMathFunction mathPortableFunction(MathSlot slot) { return PortableSet()[static_cast<size_t>(slot)].function; }

int mathSelectionsForTesting() { return g_selections.load(); }

std::uint32_t mathDispatchStateNow() { return g_state.load(std::memory_order_acquire); }

void resetMathDispatchForTesting()
{
    std::lock_guard lock(g_selection_mutex);
    for (int slot = 0; slot < kMathSlotCount; ++slot)
        storeSlot(static_cast<MathSlot>(slot), mathFirstCallStub(static_cast<MathSlot>(slot)));
    g_state.store(kMathNoSelection, std::memory_order_release);
}

} // namespace quillon

using namespace quillon;

INT D3DXCpuOptimizations(BOOL Enable)
{
    // The lock makes threads that arrive during the first selection wait for
    // the whole table; later calls find the state set and return at once.
    std::lock_guard lock(g_selection_mutex);
    if (!Enable) {
        install(PortableSet());
        g_state.store(kMathNoSelection, std::memory_order_release);
        return static_cast<INT>(kMathNoSelection);
    }
    if (g_state.load(std::memory_order_relaxed) == kMathNoSelection) {
        // The state turns 0 before the sets go in; readers that see it early
        // find portable implementations, which compute the same function.
        g_state.store(0, std::memory_order_release);
        g_state.store(select(), std::memory_order_release);
    }
    return static_cast<INT>(g_state.load(std::memory_order_relaxed));
}
