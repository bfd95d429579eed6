// The process's current directory. Paths use '/' between directories here.
#pragma once

#include <win32/types.h>

BOOL SetCurrentDirectoryA(LPCSTR lpPathName);

// Returns the length written, without the terminating zero; when the buffer
// is too small, the size needed including the terminating zero.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
