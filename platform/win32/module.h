// Modules: the executable's path and a table of modules that our own layers
// publish with their exports, behind the platform's look-up functions.
//
// A published module counts as loaded once, as a library the program links
// against is. LoadLibraryA adds a reference, FreeLibrary drops one; at zero
// the module is unloaded and GetModuleHandleA no longer finds it, though a
// later LoadLibraryA loads it again. Names compare without regard to case,
// any directory part is ignored and ".dll" is implied when no extension is
// given. Unknown names fail with ERROR_MOD_NOT_FOUND.
#pragma once

#include <win32/types.h>

#include <string>
#include <vector>

// With hModule null or the executable's handle, the executable's absolute
// path; with a published module, its name. Returns the length written; a
// buffer too small receives a truncated, terminated path, and the result is
// nSize with ERROR_INSUFFICIENT_BUFFER set.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Null gives the executable's handle.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

namespace quillon::win32 {

struct ModuleExport {
    std::string name;
    FARPROC address;
};

// Makes a module known and loaded. Publishing a name again replaces its
// exports and keeps its handle.
HMODULE publishModule(const std::string& name, std::vector<ModuleExport> exports);
// Forgets a module entirely (for tests); its handle stops working.
void withdrawModule(const std::string& name);

} // namespace quillon::win32
