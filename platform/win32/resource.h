// Module resources: data a module (the executable included) publishes
// beside its exports, found by type and name, each a string or an integer
// identifier (MAKEINTRESOURCE). String names compare without regard to
// case; wide names as their UTF-8 form. The data lives as long as the
// program; nothing needs releasing.
#pragma once

#include <win32/types.h>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCWSTR RT_BITMAPW = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_RCDATAW = MAKEINTRESOURCEW(10);

// Null when the module has no such resource (ERROR_RESOURCE_NAME_NOT_FOUND,
// or ERROR_RESOURCE_DATA_NOT_FOUND for a module with no resources).
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);

namespace quillon::win32 {

// Adds a resource to a module (null: the executable); type and name as the
// look-up takes them. The bytes are not copied and must outlive their use.
// Publishing the same type and name again replaces the data.
void publishResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size);
// Forgets every resource of a module (for tests).
void withdrawResources(HMODULE module);

} // namespace quillon::win32
