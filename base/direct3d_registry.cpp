/*
 * Reads one DWORD switch from the Direct3D registry key, closing the key before the result is
 * checked.
 */
#include "base/direct3d_registry.h"

#include "platform/win32/registry.h"

namespace quillon {

bool ReadDirect3DRegistryDword(const char* name, DWORD* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Direct3D", &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD data = 0; // a shorter REG_DWORD reads as its bytes with zeros above
    DWORD size = sizeof data;
    // A value longer than data fails with a non-success code, so it counts as absent.
    LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD)
        return false;
    *value = data;
    return true;
}

} // namespace quillon
