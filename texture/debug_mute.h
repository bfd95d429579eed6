// Silences the Direct3D runtime's debug messages around calls whose failure
// is expected and handled (format probes, lock attempts, read-backs).
#pragma once

namespace quillon {

// 1 before such a call, 0 after it. Does nothing without a runtime that
// exports "DebugSetMute", or when the registry value "D3DXDoNotMute" under
// HKEY_LOCAL_MACHINE\Software\Direct3D is a nonzero REG_DWORD.
void SetDebugMute(int mute);

// Mutes the runtime for as long as it lives.
class ScopedDebugMute {
public:
    ScopedDebugMute() { SetDebugMute(1); }
    ~ScopedDebugMute() { SetDebugMute(0); }
    ScopedDebugMute(const ScopedDebugMute&) = delete;
    ScopedDebugMute& operator=(const ScopedDebugMute&) = delete;
};

// Forgets the looked-up exports and the registry setting, for tests.
void resetDebugMuteForTesting();

} // namespace quillon
