/*
 * Keeps a table of modules published by the program's own layers, each with a name, exports, a
 * handle from a counter and a reference count, all behind one mutex. publishModule adds or
 * refreshes an entry at one reference; LoadLibraryA and FreeLibrary move the count, and a module
 * at zero stays in the table but the handle-based look-ups treat it as unloaded. Name look-ups go
 * through baseName, so every comparison sees the bare file name, with ".dll" added when it has no
 * dot. The executable has a fixed handle, and its path is read from /proc/self/exe.
 */
#include "platform/win32/module.h"

#include "platform/win32/ascii.h"
#include "platform/win32/last_error.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>

using namespace quillon;

namespace {

struct Module {
    std::string name;
    std::vector<win32::ModuleExport> exports;
    // Given when the name is first published and kept through republishing and unloading, so a
    // handle stays tied to one name.
    ULONG_PTR handle;
    // Zero means unloaded: findLoaded skips the entry, but findByName still finds it, which lets
    // LoadLibraryA bring it back.
    int references;
};

// The classic image base of an executable; any value that no published
// module uses would do.
HMODULE const kExecutableHandle = reinterpret_cast<HMODULE>(ULONG_PTR{0x00400000});
// Handles step by 0x10000 from here; the counter never goes back, so a withdrawn module's handle
// is not given to a later one.
constexpr ULONG_PTR kFirstModuleHandle = 0x10000000;
constexpr ULONG_PTR kModuleHandleStep = 0x00010000;

struct ModuleTable {
    std::mutex mutex;
    std::vector<Module> modules;
    ULONG_PTR nextHandle = kFirstModuleHandle;
};

// Constructed on first use, so layers may publish from their own static initialisers.
ModuleTable& table()
{
    static ModuleTable instance;
    return instance;
}

std::string baseName(std::string_view name)
{
    // Either slash ends the directory part: "C:\Windows\TestMod.DLL" gives "TestMod.DLL", while
    // "TESTMOD" becomes "TESTMOD.dll".
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string base(name);
    // Any dot counts as an extension, so a name with a dot gets no ".dll" added.
    if (base.find('.') == std::string::npos)
        base += ".dll";
    return base;
}

Module* findByName(ModuleTable& modules, std::string_view name)
{
    std::string base = baseName(name);
    for (Module& module : modules.modules)
        if (win32::equalsIgnoreCase(module.name, base))
            return &module;
    return nullptr;
}

// Matches by handle only among modules with references, so an unloaded module's handle finds
// nothing.
Module* findLoaded(ModuleTable& modules, HMODULE handle)
{
    for (Module& module : modules.modules)
        if (module.handle == reinterpret_cast<ULONG_PTR>(handle) && module.references > 0)
            return &module;
    return nullptr;
}

DWORD copyTruncated(const std::string& text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // text.size() < size leaves room for the zero: with size 5, a 4-character name is copied whole
    // and 4 returned, while a 12-character path gives 4 characters plus the zero and returns 5.
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

std::string executablePath()
{
    std::string path(PATH_MAX, '\0');
    // readlink adds no terminating zero, so the string is cut to the count it returns; a failed or
    // empty read gives an empty path, which the caller reports as ERROR_FILE_NOT_FOUND.
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(static_cast<size_t>(length));
    return path;
}

} // namespace

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule == nullptr || hModule == kExecutableHandle) {
        std::string path = executablePath();
        if (path.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        return copyTruncated(path, lpFilename, nSize);
    }
    ModuleTable& modules = table();
    std::string name;
    {
        // The name is copied out under the lock so that filling the caller's buffer happens
        // without holding it.
        std::lock_guard lock(modules.mutex);
        Module* module = findLoaded(modules, hModule);
        if (module == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        name = module->name;
    }
    return copyTruncated(name, lpFilename, nSize);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName == nullptr)
        return kExecutableHandle;
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    Module* module = findByName(modules, lpModuleName);
    // A module at zero references is found by name but reported as not loaded.
    if (module == nullptr || module->references == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(module->handle);
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    if (lpLibFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    // A module at zero references is accepted here, which is how an unloaded module loads again,
    // under the same handle.
    Module* module = findByName(modules, lpLibFileName);
    if (module == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++module->references;
    return reinterpret_cast<HMODULE>(module->handle);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    Module* module = findLoaded(modules, hLibModule);
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // findLoaded only matches counts above zero, so the count never drops below zero.
    --module->references;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    // Look-up by ordinal (a "name" below 0x10000) is not offered.
    if (lpProcName == nullptr || reinterpret_cast<ULONG_PTR>(lpProcName) < 0x10000) {
        // Any pointer value below 0x10000 is treated as an ordinal and refused.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    Module* module = findLoaded(modules, hModule);
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Export names are case-sensitive.
    for (const win32::ModuleExport& entry : module->exports)
        if (entry.name == lpProcName)
            return entry.address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

namespace quillon::win32 {

HMODULE publishModule(const std::string& name, std::vector<ModuleExport> exports)
{
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    // Republishing replaces the exports, and a module freed to zero comes back at one reference; a
    // loaded module keeps its count.
    if (Module* module = findByName(modules, name)) {
        module->exports = std::move(exports);
        if (module->references == 0)
            module->references = 1;
        return reinterpret_cast<HMODULE>(module->handle);
    }
    ULONG_PTR handle = modules.nextHandle;
    modules.nextHandle += kModuleHandleStep;
    // The stored name is the base name, so publishing "x" and looking up "X.DLL" reach the same
    // entry.
    modules.modules.push_back(Module{baseName(name), std::move(exports), handle, 1});
    return reinterpret_cast<HMODULE>(handle);
}

void withdrawModule(const std::string& name)
{
    ModuleTable& modules = table();
    std::lock_guard lock(modules.mutex);
    std::string base = baseName(name);
    // Removes the entry whatever its reference count; its handle then matches nothing.
    std::erase_if(modules.modules, [&](const Module& module) { return equalsIgnoreCase(module.name, base); });
}

} // namespace quillon::win32
