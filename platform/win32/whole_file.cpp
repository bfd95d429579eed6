/*
 * Writes the new contents to a uniquely named temporary in the same folder, syncs it, then renames
 * it over the target. Any failure unlinks the temporary.
 */
#include "platform/win32/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quillon::win32 {

namespace {

// A temporary name of this process that no other file has: created with
// O_EXCL, so a clash just moves on to the next number.
int createTemporary(const std::string& path, unsigned mode, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    // The search stops after 64 clashes. Any error other than an existing file ends it at once,
    // with errno as open left it.
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // A write interrupted by a signal is retried. A short write advances the pointer and loops
        // for the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool replaceWholeFile(const std::string& path, const void* bytes, std::size_t size, unsigned mode)
{
    std::string temporary;
    const int fd = createTemporary(path, mode, temporary);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and a failed close also fails the save.
    ok = ::close(fd) == 0 && ok;
    // The temporary sits in the target's folder, so rename swaps it into place in one step.
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace quillon::win32
