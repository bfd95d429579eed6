/*
 * Keeps open files and mappings in one table keyed by handle numbers from a counter, each entry
 * holding its own file descriptor and the size seen at open time. CreateFileA and CreateFileW open
 * a regular file read-only and record it; CreateFileMappingA duplicates the file's descriptor into
 * a mapping entry, so closing the file leaves the mapping usable. MapViewOfFile maps from the
 * mapping's descriptor and records the view's length in a second table, which UnmapViewOfFile
 * needs for munmap. One mutex guards both tables and the counter.
 */
#include "platform/win32/file_mapping.h"

#include "platform/win32/last_error.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

using namespace quillon;

namespace {

// An open file or a mapping: both hold a descriptor of their own and the
// file's size when opened.
struct Object {
    // True for an entry made by CreateFileMappingA, false for an open file; find uses it to refuse
    // a handle of the other kind.
    bool mapping;
    int fd;
    // Taken from fstat when the file was opened and copied into its mappings; later changes to the
    // file's length are not seen.
    std::uint64_t size;
};

struct Table {
    std::mutex mutex;
    std::map<ULONG_PTR, Object> objects;
    std::map<ULONG_PTR, std::size_t> views; // address, length
    // Handles start at 0x1000 and step by 4, so none is zero, which CreateFileMappingA returns for
    // failure, and a closed handle's number is not handed out again.
    ULONG_PTR next = 0x1000;
};

Table& table()
{
    static Table instance;
    return instance;
}

HANDLE add(const Object& object)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const ULONG_PTR handle = t.next;
    t.next += 4;
    t.objects.emplace(handle, object);
    return reinterpret_cast<HANDLE>(handle);
}

// A copy of the object behind a handle of the wanted kind.
bool find(HANDLE handle, bool mapping, Object& out)
{
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end() || it->second.mapping != mapping)
        return false;
    // A copy lets callers use the descriptor and size after the lock is released.
    out = it->second;
    return true;
}

// Any errno not listed here becomes ERROR_INVALID_PARAMETER.
DWORD errorOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR: return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    default: return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    }
}

HANDLE openForReading(const char* name, DWORD access, DWORD disposition)
{
    // Only reading an existing file is accepted; share mode, flags and template never reach this
    // function.
    if (name == nullptr || access != GENERIC_READ || disposition != OPEN_EXISTING) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // Directories and other non-regular files can be opened but are refused here with
    // ERROR_ACCESS_DENIED, and their descriptor is closed again.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        SetLastError(fd < 0 ? errorOf(errno) : static_cast<DWORD>(ERROR_ACCESS_DENIED));
        if (fd >= 0)
            ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Success clears the last error as well.
    SetLastError(static_cast<DWORD>(ERROR_SUCCESS));
    return add(Object{false, fd, static_cast<std::uint64_t>(status.st_size)});
}

} // namespace

std::string win32::utf8FromWide(LPCWSTR text)
{
    std::string out;
    for (; *text != 0; ++text) {
        // Each wchar_t is taken as one whole code point, so surrogate values and values past
        // 0x10FFFF become U+FFFD.
        auto c = static_cast<std::uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00FC gives 0xC0|0x03 = 0xC3 and 0x80|0x3C = 0xBC.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 gives 0xF0|0 = F0, then 0x1F, 0x18 and 0x00 each ORed with 0x80: 9F, 98, 80.
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*, DWORD dwCreationDisposition, DWORD, HANDLE)
{
    return openForReading(lpFileName, dwDesiredAccess, dwCreationDisposition);
}

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*, DWORD dwCreationDisposition, DWORD, HANDLE)
{
    // A null name still goes through openForReading, so it fails with the same error as in
    // CreateFileA.
    if (lpFileName == nullptr)
        return openForReading(nullptr, dwDesiredAccess, dwCreationDisposition);
    return openForReading(win32::utf8FromWide(lpFileName).c_str(), dwDesiredAccess, dwCreationDisposition);
}

HANDLE CreateFileMappingA(HANDLE hFile, void*, DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR)
{
    Object file{};
    if (!find(hFile, false, file) || flProtect != PAGE_READONLY || dwMaximumSizeHigh != 0 || dwMaximumSizeLow != 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // F_DUPFD_CLOEXEC gives a second descriptor with close-on-exec set, so CloseHandle on the file
    // does not affect the mapping.
    const int fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(errorOf(errno));
        return nullptr;
    }
    return add(Object{true, fd, file.size});
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    Object file{};
    if (!find(hFile, false, file)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return INVALID_FILE_SIZE;
    }
    // A 5 GiB file (0x140000000 bytes) puts 1 in *lpFileSizeHigh and returns 0x40000000; without
    // lpFileSizeHigh it returns INVALID_FILE_SIZE and leaves the last error as it was.
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(file.size >> 32);
    else if (file.size >> 32 != 0)
        return INVALID_FILE_SIZE;
    SetLastError(static_cast<DWORD>(ERROR_SUCCESS));
    return static_cast<DWORD>(file.size);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap)
{
    Object mapping{};
    // An empty file is refused because mmap does not take a zero length, and a size past SIZE_MAX
    // could not be a length.
    if (!find(hFileMappingObject, true, mapping) || dwDesiredAccess != FILE_MAP_READ || dwFileOffsetHigh != 0 ||
        dwFileOffsetLow != 0 || dwNumberOfBytesToMap > mapping.size || mapping.size == 0 || mapping.size > SIZE_MAX) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // Zero bytes means the whole file; a smaller count maps just that many bytes from the start.
    const std::size_t length =
        dwNumberOfBytesToMap != 0 ? dwNumberOfBytesToMap : static_cast<std::size_t>(mapping.size);
    // With PROT_READ and MAP_PRIVATE the view shows the file's bytes and cannot be written
    // through.
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, mapping.fd, 0);
    if (view == MAP_FAILED) {
        SetLastError(errorOf(errno));
        return nullptr;
    }
    Table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    // The length is kept by address because munmap needs it and UnmapViewOfFile receives only the
    // address.
    t.views.emplace(reinterpret_cast<ULONG_PTR>(view), length);
    return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    Table& t = table();
    std::size_t length = 0;
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        // Only the exact address that MapViewOfFile returned is found; a pointer inside a view
        // fails.
        auto it = t.views.find(reinterpret_cast<ULONG_PTR>(lpBaseAddress));
        if (it == t.views.end()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            return FALSE;
        }
        length = it->second;
        // Removing the entry under the lock before munmap makes a second unmap of the same address
        // fail instead of unmapping twice.
        t.views.erase(it);
    }
    ::munmap(const_cast<void*>(lpBaseAddress), length);
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject)
{
    Table& t = table();
    int fd = -1;
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(hObject));
        if (it == t.objects.end()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return FALSE;
        }
        // Either kind of entry can be closed; its descriptor is closed after the lock is released.
        fd = it->second.fd;
        t.objects.erase(it);
    }
    ::close(fd);
    return TRUE;
}
