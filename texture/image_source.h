// Where the bytes of an image file come from when the caller names a file
// or a module resource rather than handing over memory.
#pragma once

#include <win32/types.h>

namespace quillon {

// A whole file mapped read-only.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // name is a char or (wide) a wchar_t string. D3DERR_INVALIDCALL for no
    // name, D3DXERR_INVALIDDATA for a file that cannot be opened or mapped.
    // An empty file opens, with no data and a size of 0.
    HRESULT Open(const void* name, bool wide);
    void Close();

    const void* data() const { return view_; }
    UINT size() const { return size_; }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = INVALID_HANDLE_VALUE;
    void* view_ = nullptr;
    UINT size_ = 0;
};

// A module's resource, as a bitmap (a DIB without its file header) or else
// as raw data. Resources live as long as their module: nothing to release.
class ResourceData {
public:
    // name is a char or (wide) a wchar_t string, or an integer identifier.
    // D3DXERR_INVALIDDATA when there is no such resource or it is empty.
    HRESULT Open(HMODULE module, const void* name, bool wide);

    const void* data() const { return data_; }
    UINT size() const { return size_; }

private:
    const void* data_ = nullptr;
    UINT size_ = 0;
};

} // namespace quillon
