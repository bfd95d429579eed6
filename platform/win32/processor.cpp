/*
 * Answers CPUID, IsProcessorFeaturePresent and GetSystemInfo either from the real processor or
 * from a ProcessorModel installed process-wide. Each query first copies the installed model under
 * g_model_mutex, then takes all of its answers from that one copy, so a concurrent
 * setProcessorModel cannot mix two models into one result. Feature queries read leaf 0 and leaf
 * 0x80000000 for the highest leaf and only then read leaves 1 and 0x80000001, and they map bits of
 * those leaves to PF_ numbers. ScopedProcessorModel saves the current model, installs another, and
 * puts the saved one back on destruction.
 */
#include "platform/win32/processor.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

using namespace quillon;
#define QUILLON_HAS_CPUID 1
#endif

namespace {

// CPUID leaf 1, EDX
constexpr DWORD kEdxFpu = 1u << 0;
constexpr DWORD kEdxTsc = 1u << 4;
constexpr DWORD kEdxPae = 1u << 6;
constexpr DWORD kEdxCx8 = 1u << 8;
constexpr DWORD kEdxMmx = 1u << 23;
constexpr DWORD kEdxSse = 1u << 25;
constexpr DWORD kEdxSse2 = 1u << 26;
// CPUID leaf 1, ECX
constexpr DWORD kEcxSse3 = 1u << 0;
// CPUID leaf 0x80000001, EDX
constexpr DWORD kExtEdxAmdMmx = 1u << 22;
constexpr DWORD kExtEdx3DNowExt = 1u << 30;
constexpr DWORD kExtEdx3DNow = 1u << 31;

// Guards g_model; held only long enough to copy or replace it, never while CPUID runs.
std::mutex g_model_mutex;
// Empty means queries go to this processor's CPUID instruction.
std::optional<win32::ProcessorModel> g_model;

// Returns a copy, so callers keep using the model after the lock is released.
std::optional<win32::ProcessorModel> currentModel()
{
    std::lock_guard lock(g_model_mutex);
    return g_model;
}

// Sub-leaf 0 is always passed. Without x86 CPUID support this returns false, so every feature
// reads as absent, the same as a faulting model.
bool hardwareCpuid(DWORD leaf, win32::CpuidRegisters* out)
{
#ifdef QUILLON_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    *out = {a, b, c, d};
    return true;
#else
    (void)leaf;
    (void)out;
    return false;
#endif
}

// A leaf missing from the map answers all zeros. So a model without leaf 0x80000000 reports a
// highest extended leaf of 0, and its extended leaf is then never read.
bool modelCpuid(const win32::ProcessorModel& model, DWORD leaf, win32::CpuidRegisters* out)
{
    if (model.cpuidFaults)
        return false;
    auto it = model.leaves.find(leaf);
    *out = it != model.leaves.end() ? it->second : win32::CpuidRegisters{};
    return true;
}

// CPUID as the model in force (or this processor) answers it.
bool cpuidOf(const std::optional<win32::ProcessorModel>& model, DWORD leaf, win32::CpuidRegisters* out)
{
    return model ? modelCpuid(*model, leaf, out) : hardwareCpuid(leaf, out);
}

// Leaf 1 and leaf 0x80000001 as far as the processor has them; zeros otherwise.
struct FeatureLeaves {
    bool cpuidWorks = false;
    win32::CpuidRegisters standard;
    win32::CpuidRegisters extended;
};

// Reads every leaf from one snapshot of the model, so a model changed
// meanwhile cannot mix into one answer.
FeatureLeaves readFeatureLeaves(const std::optional<win32::ProcessorModel>& model)
{
    // Both leaves start at zeros, so every feature bit reads as absent when CPUID faults or a leaf
    // is out of range.
    FeatureLeaves leaves;
    win32::CpuidRegisters top;
    if (!cpuidOf(model, 0, &top))
        return leaves;
    leaves.cpuidWorks = true;
    // Leaf 1 is read only if leaf 0 reports it. A model with leaf 0 eax 0 but SSE set in leaf 1
    // reports no SSE.
    if (top.eax >= 1)
        cpuidOf(model, 1, &leaves.standard);
    win32::CpuidRegisters extended_top;
    // Extended leaves are valid only when leaf 0x80000000 reports at least 0x80000001.
    if (cpuidOf(model, 0x80000000u, &extended_top) && extended_top.eax >= 0x80000001u)
        cpuidOf(model, 0x80000001u, &leaves.extended);
    return leaves;
}

bool featureFromCpuid(DWORD feature, const FeatureLeaves& leaves)
{
    DWORD edx = leaves.standard.edx;
    switch (feature) {
    // Needs cpuidWorks because the FPU bit also reads 0 when CPUID failed; emulation is reported
    // only for a working CPUID that clears it.
    case PF_FLOATING_POINT_EMULATED: return leaves.cpuidWorks && (edx & kEdxFpu) == 0;
    case PF_COMPARE_EXCHANGE_DOUBLE: return (edx & kEdxCx8) != 0;
    case PF_MMX_INSTRUCTIONS_AVAILABLE: return (edx & kEdxMmx) != 0;
    case PF_XMMI_INSTRUCTIONS_AVAILABLE: return (edx & kEdxSse) != 0;
    case PF_3DNOW_INSTRUCTIONS_AVAILABLE: return (leaves.extended.edx & kExtEdx3DNow) != 0;
    case PF_RDTSC_INSTRUCTION_AVAILABLE: return (edx & kEdxTsc) != 0;
    case PF_PAE_ENABLED: return (edx & kEdxPae) != 0;
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE: return (edx & kEdxSse2) != 0;
    case PF_SSE3_INSTRUCTIONS_AVAILABLE: return (leaves.standard.ecx & kEcxSse3) != 0;
    // Unlisted PF_ numbers, PF_FLOATING_POINT_PRECISION_ERRATA among them, read as absent.
    default: return false;
    }
}

} // namespace

namespace quillon::win32 {

bool cpuid(DWORD leaf, CpuidRegisters* out) { return cpuidOf(currentModel(), leaf, out); }

ProcessorModel makeProcessorModel(const ProcessorFlags& flags)
{
    ProcessorModel model;
    // The highest standard leaf is 1.
    model.leaves[0] = {1, 0, 0, 0};
    // FPU, TSC and CMPXCHG8B are always set, so PF_FLOATING_POINT_EMULATED reads false and
    // PF_RDTSC and PF_COMPARE_EXCHANGE_DOUBLE read true for any built model.
    DWORD edx = kEdxFpu | kEdxTsc | kEdxCx8;
    if (flags.mmx)
        edx |= kEdxMmx;
    if (flags.sse)
        edx |= kEdxSse;
    if (flags.sse2)
        edx |= kEdxSse2;
    model.leaves[1] = {0, 0, 0, edx};
    // With extendedLeaves false neither extended leaf is stored, so the 3DNow! flags have no
    // effect.
    if (flags.extendedLeaves) {
        model.leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
        DWORD ext = 0;
        if (flags.amd3dnow)
            ext |= kExtEdx3DNow;
        if (flags.amd3dnowExtended)
            ext |= kExtEdx3DNowExt;
        if (flags.amdMmxExtensions)
            ext |= kExtEdxAmdMmx;
        model.leaves[0x80000001u] = {0, 0, 0, ext};
    }
    return model;
}

void setProcessorModel(std::optional<ProcessorModel> model)
{
    std::lock_guard lock(g_model_mutex);
    g_model = std::move(model);
}

ScopedProcessorModel::ScopedProcessorModel(ProcessorModel model)
{
    // The outer state may itself be empty, meaning the real processor; the destructor then
    // restores that.
    previous_ = currentModel();
    setProcessorModel(std::move(model));
}

ScopedProcessorModel::~ScopedProcessorModel() { setProcessorModel(std::move(previous_)); }

} // namespace quillon::win32

BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature)
{
    // A single snapshot serves both the withheld list and the CPUID leaves.
    const std::optional<win32::ProcessorModel> model = currentModel();
    if (model) {
        const std::vector<DWORD>& withheld = model->featuresNotReported;
        // A withheld feature reads false even though the model's CPUID bits still show it.
        if (std::find(withheld.begin(), withheld.end(), ProcessorFeature) != withheld.end())
            return FALSE;
    }
    return featureFromCpuid(ProcessorFeature, readFeatureLeaves(model)) ? TRUE : FALSE;
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    if (lpSystemInfo == nullptr)
        return;
    SYSTEM_INFO info{};
    std::optional<win32::ProcessorModel> model = currentModel();
#ifdef QUILLON_HAS_CPUID
    // Without a model, x86 hosts report INTEL and level 6 whatever the real family; other hosts
    // report UNKNOWN and level 0.
    info.wProcessorArchitecture = model ? model->architecture : PROCESSOR_ARCHITECTURE_INTEL;
    info.wProcessorLevel = model ? model->level : 6;
#else
    info.wProcessorArchitecture = model ? model->architecture : PROCESSOR_ARCHITECTURE_UNKNOWN;
    info.wProcessorLevel = model ? model->level : 0;
#endif
    const win32::CpuidRegisters leaf1 = readFeatureLeaves(model).standard;
    // Model number and stepping, as the platform packs them.
    info.wProcessorRevision = static_cast<WORD>(((leaf1.eax >> 4) & 0xF) << 8 | (leaf1.eax & 0xF));
    long page = sysconf(_SC_PAGESIZE);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // Falls back to 4096 if sysconf fails.
    info.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    // Clamped to 1..32 to fit a 32-bit mask.
    info.dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(std::min(cpus, 32L)) : 1;
    info.dwActiveProcessorMask =
        info.dwNumberOfProcessors >= 32 ? 0xFFFFFFFFu : (DWORD_PTR{1} << info.dwNumberOfProcessors) - 1;
    info.dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info.dwAllocationGranularity = 65536;
    // The user address range of a 32-bit process.
    info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(ULONG_PTR{0x00010000});
    info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(ULONG_PTR{0x7FFEFFFF});
    *lpSystemInfo = info;
}
