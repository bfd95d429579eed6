// The calling thread's last error, as the stand-in's functions set it.
#pragma once

#include <win32/types.h>

DWORD GetLastError();
void SetLastError(DWORD error);
