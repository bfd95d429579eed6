// Files opened for reading and mapped into memory, behind the platform's
// handle functions, over POSIX open, fstat and mmap. Only what reading a
// whole file needs is offered: GENERIC_READ with OPEN_EXISTING, read-only
// mappings and views; anything else fails with ERROR_INVALID_PARAMETER.
// Wide names are wchar_t strings, opened as their UTF-8 form. Failures set
// the last error.
#pragma once

#include <win32/types.h>

#include <string>

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD PAGE_READONLY = 0x2;
inline constexpr DWORD FILE_MAP_READ = 0x4;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// INVALID_HANDLE_VALUE on failure (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// A mapping of the whole file (the sizes must be 0); null on failure.
HANDLE CreateFileMappingA(HANDLE hFile, void* lpFileMappingAttributes, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName);
// The low 32 bits of the size, the high ones in *lpFileSizeHigh when given;
// a file of 4 GiB or more without it gives INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// A view of the whole mapping from offset 0 (bytes 0: all of it); null on
// failure, and for a mapping of an empty file.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
// Files and mappings; a mapping stays usable after its file is closed.
BOOL CloseHandle(HANDLE hObject);

namespace quillon::win32 {

// A wide name in UTF-8 (wchar_t holds whole code points here); code points
// that are not characters become U+FFFD.
std::string utf8FromWide(LPCWSTR text);

} // namespace quillon::win32
