/*
 * Implements the registry API on top of one text file that holds every key and value. A single
 * RegistryStore keeps the parsed document and reparses only when the file's path or identity
 * changes. Reads run under its mutex, and writes also take an exclusive flock on a sibling ".lock"
 * file, reparse, apply the change to a copy and write the copy out as a whole new file. Key
 * handles are numbers that map to a key path and an access mask; every API call resolves its
 * handle first and then goes to the store.
 */
#include "platform/win32/registry.h"

#include "platform/win32/debug_trace.h"
#include "platform/win32/registry_text.h"
#include "platform/win32/whole_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

using namespace quillon;

namespace quillon::win32 {

std::string registryFilePath()
{
    // A non-empty QUILLON_REGISTRY wins. An empty one is ignored like an unset one.
    if (const char* path = std::getenv("QUILLON_REGISTRY"); path != nullptr && *path != '\0')
        return path;
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored. For example, with it unset and HOME=/home/u the
    // result is /home/u/.config/quillon/registry.reg.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* entry = getpwuid(getuid());
            // The password database is used when HOME is empty or unset, and "/tmp" only when that
            // lookup fails too.
            home = entry != nullptr ? entry->pw_dir : "/tmp";
        }
        config = std::string(home) + "/.config";
    }
    return config + "/quillon/registry.reg";
}

} // namespace quillon::win32

namespace {

using win32::RegistryDocument;
using win32::RegistryKey;
using win32::RegistryValue;

// What identifies one version of the file; a rename gives a new inode, so a
// rewrite is seen even within one timestamp tick.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    // Modification time in nanoseconds (seconds × 1e9 + nanoseconds), so two writes within one
    // second still differ.
    long long mtimeNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const std::string& path)
{
    struct stat info;
    // A missing or unreadable file identifies as all zeros with exists false.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size,
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

RegistryDocument readDocument(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file removed between stat and open is treated silently as empty; other open errors are
        // traced.
        if (errno != ENOENT)
            win32::debugTrace("registry: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return {};
    }
    std::string text;
    char buffer[8192];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interruption retries the read. Any other error ends the loop like end of file,
        // keeping the text read so far.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // Unparsable lines are traced with their line number, and the rest of the file still loads.
    return win32::parseRegistryText(text, [&](int line, std::string_view reason) {
        win32::debugTrace("registry: %s:%d: line skipped: %.*s\n", path.c_str(), line, static_cast<int>(reason.size()),
                          reason.data());
    });
}

// Writes the whole document through a temporary file beside the target, so
// readers never see half a file.
bool replaceFile(const std::string& path, const RegistryDocument& document)
{
    const std::string text = win32::formatRegistryText(document);
    return win32::replaceWholeFile(path, text.data(), text.size(), 0644);
}

// One process-wide view of the file, reloaded whenever the file changes.
class RegistryStore {
public:
    // Runs read(document) on the current contents.
    template <typename Read>
    LONG read(Read&& reader)
    {
        std::lock_guard lock(mutex_);
        // The path is recomputed on every call, so changing QUILLON_REGISTRY switches files at the
        // next call.
        refresh(win32::registryFilePath());
        // The reader runs with mutex_ held and gets a const view, so it must not call back into
        // the store.
        return reader(static_cast<const RegistryDocument&>(document_));
    }

    // Runs change(document) on the freshest contents while holding the file
    // lock, and saves the result when change returns ERROR_SUCCESS.
    template <typename Change>
    LONG modify(Change&& change)
    {
        std::lock_guard lock(mutex_);
        std::string path = win32::registryFilePath();
        std::error_code ignored;
        // Errors are ignored here; if the directory is still missing, opening the lock file fails
        // and the call reports ERROR_CANTWRITE.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        int lock_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_fd < 0) {
            win32::debugTrace("registry: cannot lock %s: %s\n", path.c_str(), std::strerror(errno));
            return ERROR_CANTWRITE;
        }
        int locked;
        // flock is retried when a signal interrupts the wait; any other failure gives up.
        while ((locked = ::flock(lock_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            win32::debugTrace("registry: cannot lock %s: %s\n", path.c_str(), std::strerror(errno));
            ::close(lock_fd);
            return ERROR_CANTWRITE;
        }
        // Reparsing under the file lock makes change see every write other processes finished
        // before the lock was taken.
        refresh(path);
        // The change works on a copy, so a failing change or a failed write leaves the cached
        // document as it was.
        RegistryDocument updated = document_;
        LONG result = change(updated);
        if (result == ERROR_SUCCESS) {
            if (replaceFile(path, updated)) {
                document_ = std::move(updated);
                // Recording the new file's identity keeps the next call from reparsing what this
                // process just wrote.
                identity_ = identify(path);
            } else {
                win32::debugTrace("registry: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
                result = ERROR_CANTWRITE;
            }
        }
        ::close(lock_fd); // releases the lock
        return result;
    }

private:
    void refresh(const std::string& path)
    {
        FileIdentity identity = identify(path);
        // Reparses when the path changed, when the file's identity changed, or on first use.
        if (path == path_ && identity == identity_ && loaded_)
            return;
        // A missing file loads as an empty document.
        document_ = identity.exists ? readDocument(path) : RegistryDocument{};
        path_ = path;
        identity_ = identity;
        loaded_ = true;
    }

    std::mutex mutex_;
    std::string path_;
    FileIdentity identity_;
    bool loaded_ = false;
    RegistryDocument document_;
};

RegistryStore& store()
{
    // Created on first use; C++ makes that first initialization safe across threads.
    static RegistryStore instance;
    return instance;
}

// [SECTION] Open key handles

struct OpenKey {
    // Full key path, starting with the hive name.
    std::string path;
    // Checked for KEY_SET_VALUE by the calls that write.
    REGSAM access;
};

std::mutex g_handles_mutex;
// Issued handles, keyed by their numeric value; the two served hives are never stored here.
std::map<ULONG_PTR, OpenKey> g_handles;
// Handles are never reused, so a stale handle fails instead of reaching another key.
ULONG_PTR g_next_handle = 0x1000;

std::optional<OpenKey> lookUp(HKEY key)
{
    // Only these two hives are built in, with full access; any other predefined handle is looked
    // up in the table like an issued one.
    if (key == HKEY_LOCAL_MACHINE)
        return OpenKey{"HKEY_LOCAL_MACHINE", KEY_ALL_ACCESS};
    if (key == HKEY_CURRENT_USER)
        return OpenKey{"HKEY_CURRENT_USER", KEY_ALL_ACCESS};
    std::lock_guard lock(g_handles_mutex);
    auto it = g_handles.find(reinterpret_cast<ULONG_PTR>(key));
    if (it == g_handles.end())
        return std::nullopt;
    // Returned by value so the caller can use it after the lock is released.
    return it->second;
}

HKEY issueHandle(std::string path, REGSAM access)
{
    std::lock_guard lock(g_handles_mutex);
    ULONG_PTR id = g_next_handle;
    g_next_handle += 4;
    g_handles.emplace(id, OpenKey{std::move(path), access});
    return reinterpret_cast<HKEY>(id);
}

// CR and LF are refused in key and value names because the file is parsed line by line.
bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The full path of hKey's sub-key, or an error code.
LONG resolve(HKEY hKey, LPCSTR lpSubKey, OpenKey* out)
{
    std::optional<OpenKey> parent = lookUp(hKey);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    // A null sub-key is treated the same as an empty one, which names the parent key itself.
    std::string_view sub = lpSubKey != nullptr ? lpSubKey : "";
    if (hasLineBreak(sub))
        return ERROR_INVALID_PARAMETER;
    // For example, HKEY_CURRENT_USER with "Software\\App" becomes
    // "HKEY_CURRENT_USER\\Software\\App" before normalizeKeyPath.
    out->path = sub.empty() ? parent->path : win32::normalizeKeyPath(parent->path + "\\" + std::string(sub));
    // The sub-key inherits the parent's access; callers that take samDesired replace it.
    out->access = parent->access;
    return ERROR_SUCCESS;
}

std::string_view valueName(LPCSTR name) { return name != nullptr ? name : ""; }

// A path without a backslash is a hive root, which counts as existing even when the file lists
// nothing under it.
bool isRootPath(std::string_view path) { return path.find('\\') == std::string_view::npos; }

} // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    OpenKey target;
    // ulOptions is ignored.
    if (LONG error = resolve(hKey, lpSubKey, &target))
        return error;
    LONG result = store().read([&](const RegistryDocument& document) {
        return isRootPath(target.path) || document.keyExists(target.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (result == ERROR_SUCCESS)
        *phkResult = issueHandle(std::move(target.path), samDesired);
    return result;
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    OpenKey target;
    if (LONG error = resolve(hKey, lpSubKey, &target))
        return error;
    if (!isRootPath(target.path)) {
        // A cheap check first avoids taking the file lock and rewriting the file when the key
        // already exists; the returned LONG is 1 or 0.
        bool exists =
            store().read([&](const RegistryDocument& document) { return LONG{document.keyExists(target.path)}; });
        if (!exists) {
            LONG result = store().modify([&](RegistryDocument& document) {
                // Checked again under the file lock, because another process may have created the
                // key since the read.
                if (!document.keyExists(target.path))
                    document.addKey(target.path);
                return ERROR_SUCCESS;
            });
            if (result != ERROR_SUCCESS)
                return result;
        }
    }
    *phkResult = issueHandle(std::move(target.path), KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey)
{
    // Closing a built-in hive always succeeds and changes nothing.
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    std::lock_guard lock(g_handles_mutex);
    // A second close of the same handle fails, because the handle was erased the first time.
    return g_handles.erase(reinterpret_cast<ULONG_PTR>(hKey)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    // A buffer without a size is refused; a size without a buffer is a size query.
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    std::optional<OpenKey> key = lookUp(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    return store().read([&](const RegistryDocument& document) {
        const RegistryKey* entry = document.findKey(key->path);
        const RegistryValue* value = entry != nullptr ? win32::findValue(*entry, valueName(lpValueName)) : nullptr;
        // A missing key and a missing value both give ERROR_FILE_NOT_FOUND.
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (lpType != nullptr)
            *lpType = value->type;
        if (lpcbData == nullptr)
            return ERROR_SUCCESS;
        DWORD size = static_cast<DWORD>(value->data.size());
        DWORD room = *lpcbData;
        *lpcbData = size;
        if (lpData == nullptr)
            return ERROR_SUCCESS;
        if (room < size)
            return ERROR_MORE_DATA;
        if (size != 0)
            std::memcpy(lpData, value->data.data(), size);
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    // A null buffer is allowed only for an empty value.
    if (lpData == nullptr && cbData != 0)
        return ERROR_INVALID_PARAMETER;
    std::string_view name = valueName(lpValueName);
    if (hasLineBreak(name))
        return ERROR_INVALID_PARAMETER;
    std::optional<OpenKey> key = lookUp(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if ((key->access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    return store().modify([&](RegistryDocument& document) {
        // addKey supplies the entry for the handle's key path, so a value can be stored under a
        // key, such as a hive root, that the file does not yet list.
        RegistryKey& entry = document.addKey(key->path);
        RegistryValue* value = win32::findValue(entry, name);
        if (value == nullptr) {
            entry.values.push_back(RegistryValue{std::string(name), dwType, {}});
            // The new element is taken from back() right after push_back, so the pointer refers to
            // it.
            value = &entry.values.back();
        }
        // An existing value takes on the new type along with the new bytes.
        value->type = dwType;
        value->data.assign(lpData, lpData + cbData);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    std::optional<OpenKey> key = lookUp(hKey);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if ((key->access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    std::string_view name = valueName(lpValueName);
    // Any non-success result from the change leaves the file unwritten.
    return store().modify([&](RegistryDocument& document) {
        RegistryKey* entry = document.findKey(key->path);
        if (entry == nullptr)
            return ERROR_FILE_NOT_FOUND;
        for (auto it = entry->values.begin(); it != entry->values.end(); ++it) {
            // Names match ignoring case, and only the first match is removed.
            if (win32::equalsIgnoreCase(it->name, name)) {
                entry->values.erase(it);
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}
