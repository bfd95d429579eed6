// The registry, backed by one text file.
//
// The file is named by the environment variable QUILLON_REGISTRY, read at
// every call; without it the file is "quillon/registry.reg" under
// $XDG_CONFIG_HOME, or under $HOME/.config. A missing file is an empty
// registry. Both hives the program uses, HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, live in the same file.
//
// Reads see changes made by other processes. Every write re-reads the file
// under an exclusive lock, applies the change and renames a complete new file
// over the old one, so concurrent writers lose nothing and a crash mid-write
// leaves the previous file intact.
#pragma once

#include <win32/types.h>

#include <string>

using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(ULONG_PTR{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(ULONG_PTR{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(ULONG_PTR{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(ULONG_PTR{0x80000003});

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Opens an existing key with full access. A null or empty sub-key opens
// hKey itself again. ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Opens a key, creating it and any missing parents.
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegCloseKey(HKEY hKey);

// A null or empty name is the key's default value. With lpData null and
// lpcbData set, reports the size. A buffer too small gives ERROR_MORE_DATA
// with the needed size in *lpcbData; the type is written in either case.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
// Stores the bytes as given (a REG_SZ should count its terminating zero).
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

namespace quillon::win32 {

// The file the next registry call will use.
std::string registryFilePath();

} // namespace quillon::win32
