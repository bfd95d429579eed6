/*
 * Gets the bytes of an image file or a module resource so they can be passed on as memory.
 * MappedFile holds the file handle, its mapping and the view. Close releases whichever of these
 * are held and resets every field, so Open can begin by closing and the destructor needs nothing
 * more. ResourceData only records a pointer and a size inside the module's loaded image.
 */
#include "texture/image_source.h"

#include "base/refusal.h"
#include "platform/win32/file_mapping.h"
#include "platform/win32/last_error.h"
#include "platform/win32/resource.h"

namespace quillon {

HRESULT MappedFile::Open(const void* name, bool wide)
{
    Close();
    if (name == nullptr)
        return refuse(D3DERR_INVALIDCALL, "no file name");
    file_ = wide ? CreateFileW(static_cast<LPCWSTR>(name), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_RANDOM_ACCESS, nullptr)
                 : CreateFileA(static_cast<LPCSTR>(name), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_RANDOM_ACCESS, nullptr);
    // The Win32 error code goes into the message, while every open failure returns
    // D3DXERR_INVALIDDATA.
    if (file_ == INVALID_HANDLE_VALUE)
        return refuse(D3DXERR_INVALIDDATA, "the file cannot be opened (error %lu)",
                      static_cast<unsigned long>(GetLastError()));
    HANDLE mapping = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        Close();
        return refuse(D3DXERR_INVALIDDATA, "the file cannot be mapped");
    }
    // Stored before the size check, so that Close releases it on the refusals below.
    mapping_ = mapping;
    DWORD high = 0;
    const DWORD low = GetFileSize(file_, &high);
    // size_ is a UINT, so a file whose size needs the high word is refused.
    if (high != 0) {
        Close();
        return refuse(D3DXERR_INVALIDDATA, "the file is 4 GiB or more");
    }
    if (low == 0)
        return S_OK; // the in-memory call refuses the empty data
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
    if (view_ == nullptr) {
        Close();
        return refuse(D3DXERR_INVALIDDATA, "the file cannot be mapped");
    }
    size_ = low;
    return S_OK;
}

void MappedFile::Close()
{
    if (view_ != nullptr)
        UnmapViewOfFile(view_);
    if (mapping_ != INVALID_HANDLE_VALUE)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    // Resetting to the constructor's values makes a second Close, or the destructor after one, do
    // nothing.
    file_ = mapping_ = INVALID_HANDLE_VALUE;
    view_ = nullptr;
    size_ = 0;
}

HRESULT ResourceData::Open(HMODULE module, const void* name, bool wide)
{
    // A bitmap first: where both exist under one name, the bitmap is meant.
    HRSRC found = wide ? FindResourceW(module, static_cast<LPCWSTR>(name), RT_BITMAPW)
                       : FindResourceA(module, static_cast<LPCSTR>(name), RT_BITMAP);
    if (found == nullptr)
        found = wide ? FindResourceW(module, static_cast<LPCWSTR>(name), RT_RCDATAW)
                     : FindResourceA(module, static_cast<LPCSTR>(name), RT_RCDATA);
    if (found == nullptr)
        return refuse(D3DXERR_INVALIDDATA, "no such resource");
    const DWORD size = SizeofResource(module, found);
    // An empty resource is never loaded, so it ends in the same refusal as a failed lock.
    HGLOBAL loaded = size != 0 ? LoadResource(module, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return refuse(D3DXERR_INVALIDDATA, "the resource is empty");
    // The fields change only on success, so a failed Open leaves earlier values in place.
    data_ = data;
    size_ = size;
    return S_OK;
}

} // namespace quillon
