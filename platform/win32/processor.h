// Processor features: CPUID, IsProcessorFeaturePresent and GetSystemInfo as a
// 32-bit process on this processor sees them.
//
// One override point, setProcessorModel, makes every query answer for a
// processor described by the caller, so that tests can walk the branches of a
// processor this machine is not.
#pragma once

#include <win32/types.h>

#include <map>
#include <optional>
#include <vector>

inline constexpr DWORD PF_FLOATING_POINT_PRECISION_ERRATA = 0;
inline constexpr DWORD PF_FLOATING_POINT_EMULATED = 1;
inline constexpr DWORD PF_COMPARE_EXCHANGE_DOUBLE = 2;
inline constexpr DWORD PF_MMX_INSTRUCTIONS_AVAILABLE = 3;
inline constexpr DWORD PF_XMMI_INSTRUCTIONS_AVAILABLE = 6;
inline constexpr DWORD PF_3DNOW_INSTRUCTIONS_AVAILABLE = 7;
inline constexpr DWORD PF_RDTSC_INSTRUCTION_AVAILABLE = 8;
inline constexpr DWORD PF_PAE_ENABLED = 9;
inline constexpr DWORD PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10;
inline constexpr DWORD PF_SSE3_INSTRUCTIONS_AVAILABLE = 13;

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

using LPSYSTEM_INFO = SYSTEM_INFO*;

// Answers from CPUID (or the model in force) and what the operating system reports.
BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature);

// Architecture INTEL and level 6 on any x86-64 processor, as a 32-bit
// process sees it.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

namespace quillon::win32 {

struct CpuidRegisters {
    DWORD eax = 0;
    DWORD ebx = 0;
    DWORD ecx = 0;
    DWORD edx = 0;
};

// Executes CPUID for a leaf. False when the instruction faults, which callers
// treat as the platform's structured-exception guard firing.
bool cpuid(DWORD leaf, CpuidRegisters* out);

// A processor described by its CPUID answers. Leaves not listed read as zeros.
struct ProcessorModel {
    bool cpuidFaults = false;
    std::map<DWORD, CpuidRegisters> leaves;
    // PF_ numbers the operating system does not report although CPUID has them
    // (say, SSE on a system that does not save the XMM registers).
    std::vector<DWORD> featuresNotReported;
    WORD architecture = PROCESSOR_ARCHITECTURE_INTEL;
    WORD level = 6;
};

// The feature bits most callers care about, for building a model.
struct ProcessorFlags {
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool amd3dnow = false;
    bool amd3dnowExtended = false;
    bool amdMmxExtensions = false;
    bool extendedLeaves = true; // false: leaf 0x80000000 reports none
};

ProcessorModel makeProcessorModel(const ProcessorFlags& flags);

// Makes every query answer for the model; nullopt restores this processor.
void setProcessorModel(std::optional<ProcessorModel> model);

// Installs a model for the lifetime of a scope and restores the previous state.
class ScopedProcessorModel {
public:
    explicit ScopedProcessorModel(ProcessorModel model);
    ~ScopedProcessorModel();
    ScopedProcessorModel(const ScopedProcessorModel&) = delete;
    ScopedProcessorModel& operator=(const ScopedProcessorModel&) = delete;

private:
    std::optional<ProcessorModel> previous_;
};

} // namespace quillon::win32
