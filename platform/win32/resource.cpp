/*
 * Holds every published resource in one mutex-guarded vector and answers the FindResource family
 * from it. A handle is an entry's index plus one, so null is never a valid handle, and slots are
 * cleared but never removed. find scans the owning module's entries; LoadResource and
 * SizeofResource copy an entry back out by handle; LockResource passes the data pointer through.
 */
#include "platform/win32/resource.h"

#include "platform/win32/ascii.h"
#include "platform/win32/file_mapping.h"
#include "platform/win32/last_error.h"
#include "platform/win32/module.h"

#include <mutex>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// These are the two codes find reports: 1812 when the module has no live entries, 1814 when it has
// some but none matches.
constexpr DWORD kResourceDataNotFound = 1812;
constexpr DWORD kResourceNameNotFound = 1814;

// A type or a name: an integer identifier or a string.
struct Key {
    bool isId;
    WORD id;
    std::string text;

    // An identifier never equals a string. Two identifiers compare by number, two strings without
    // regard to case.
    bool operator==(const Key& other) const
    {
        return isId == other.isId && (isId ? id == other.id : win32::equalsIgnoreCase(text, other.text));
    }
};

// A pointer whose upper bits are all zero is an identifier, so MAKEINTRESOURCEA(10) gives id 10,
// not a string at address 10.
Key keyOf(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return Key{true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return Key{false, 0, name};
}

Key keyOf(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return Key{true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), {}};
    // Wide names are kept as UTF-8, so an entry published with narrow names also matches
    // FindResourceW.
    return Key{false, 0, win32::utf8FromWide(name)};
}

struct Resource {
    ULONG_PTR module;
    Key type, name;
    const void* data;
    DWORD size;
};

struct Table {
    std::mutex mutex;
    std::vector<Resource> resources; // a handle is an index plus one
};

Table& table()
{
    static Table instance;
    return instance;
}

ULONG_PTR moduleOf(HMODULE module)
{
    // Null stands for the executable, so null and the executable's own handle reach the same
    // entries.
    return reinterpret_cast<ULONG_PTR>(module != nullptr ? module : GetModuleHandleA(nullptr));
}

HRSRC find(HMODULE module, const Key& name, const Key& type)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const ULONG_PTR owner = moduleOf(module);
    bool any = false;
    for (std::size_t i = 0; i < t.resources.size(); ++i) {
        const Resource& r = t.resources[i];
        if (r.module != owner)
            continue;
        // Withdrawn slots carry module 0, so they make no module count as having resources.
        any = true;
        if (r.type == type && r.name == name)
            return reinterpret_cast<HRSRC>(static_cast<ULONG_PTR>(i + 1));
    }
    SetLastError(any ? kResourceNameNotFound : kResourceDataNotFound);
    return nullptr;
}

// The resource behind a handle, copied; false for no such handle.
bool resourceOf(HRSRC handle, Resource& out)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const auto index = reinterpret_cast<ULONG_PTR>(handle);
    if (index == 0 || index > t.resources.size()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return false;
    }
    // The entry is copied while the lock is held, because publishResource may grow the vector and
    // move its elements once the lock is released.
    out = t.resources[index - 1];
    return true;
}

} // namespace

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    // This is checked first because a null pointer would otherwise pass as identifier 0.
    if (lpName == nullptr || lpType == nullptr) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    return find(hModule, keyOf(lpName), keyOf(lpType));
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    if (lpName == nullptr || lpType == nullptr) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    return find(hModule, keyOf(lpName), keyOf(lpType));
}

// The module argument is ignored because the handle alone picks the entry, and the returned
// HGLOBAL is the published data pointer itself.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    Resource r;
    return resourceOf(hResInfo, r) ? const_cast<void*>(r.data) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    Resource r;
    return resourceOf(hResInfo, r) ? r.size : 0;
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

void win32::publishResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    Resource added{moduleOf(module), keyOf(type), keyOf(name), data, size};
    // Republishing the same module, type and name overwrites the slot in place, so handles found
    // earlier now yield the new data.
    for (Resource& r : t.resources) {
        if (r.module == added.module && r.type == added.type && r.name == added.name) {
            r = added;
            return;
        }
    }
    t.resources.push_back(added);
}

void win32::withdrawResources(HMODULE module)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    // Handles are indexes: keep the slots, forget what they held.
    for (Resource& r : t.resources) {
        if (r.module == moduleOf(module))
            r = Resource{0, {}, {}, nullptr, 0};
    }
}
