// Silences the Direct3D runtime's debug messages around calls whose failure
// is expected and handled (format probes, lock attempts, read-backs).
#pragma once

// 1 before such a call, 0 after it. Does nothing without a runtime that
// exports "DebugSetMute", or when the registry value "D3DXDoNotMute" under
// HKEY_LOCAL_MACHINE\Software\Direct3D is a nonzero REG_DWORD.
void SetDebugMute(int mute);

// Forgets the looked-up exports and the registry setting, for tests.
void resetDebugMuteForTesting();
