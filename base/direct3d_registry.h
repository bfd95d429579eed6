// The REG_DWORD switches under HKEY_LOCAL_MACHINE\Software\Direct3D.
#pragma once

#include <win32/types.h>

namespace quillon {

// True with the value when it exists as a REG_DWORD of at most 4 bytes; a
// missing key or value, another type or a longer value count as absent.
bool ReadDirect3DRegistryDword(const char* name, DWORD* value);

} // namespace quillon
