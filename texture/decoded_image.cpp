#include "texture/decoded_image.h"

#include "base/refusal.h"
#include "pixel/format_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace quillon {

namespace {

using Reader = HRESULT (*)(DecodedImage&, const void*, UINT, bool);

struct ReaderEntry {
    D3DXIMAGE_FILEFORMAT fileFormat;
    Reader read;
};

// The order in which the file types are tried: the weakest test, the bare
// DIB's, comes last. Readers still to come take their places here.
// clang-format off
constexpr ReaderEntry kReaders[] = {
    {D3DXIFF_BMP, &ReadBmp},
    {D3DXIFF_PPM, &ReadPpm},
    {D3DXIFF_DDS, &ReadDds},
    {D3DXIFF_JPG, &ReadJpeg},
    {D3DXIFF_PNG, &ReadPng},
    {D3DXIFF_TGA, &ReadTga},
    {D3DXIFF_DIB, &ReadDib},
};
// clang-format on

std::atomic<std::uint64_t> g_pixelLimit{kMaxImagePixels};

} // namespace

bool DecodedImage::AllocatePixels(std::size_t bytes)
{
    ownedPixels.reset(static_cast<BYTE*>(heapAllocate(bytes)));
    pixels = ownedPixels.get();
    return pixels != nullptr;
}

HRESULT DecodedImage::Load(const void* data, UINT size, D3DXIMAGE_INFO* info, bool decode_pixels)
{
    if (data == nullptr || size == 0)
        return refuse(D3DERR_INVALIDCALL, "no data to read");
    if (info == nullptr && !decode_pixels)
        return S_OK;
    bool accepted = false;
    for (const ReaderEntry& reader : kReaders) {
        // Each reader starts from an empty record; what a refusing one
        // attached goes with the old record.
        *this = DecodedImage{};
        fileFormat = reader.fileFormat;
        if (SUCCEEDED(reader.read(*this, data, size, decode_pixels))) {
            accepted = true;
            break;
        }
    }
    if (!accepted) {
        *this = DecodedImage{};
        return refuse(D3DXERR_INVALIDDATA, "the data (%u bytes) is not an image the library reads", size);
    }
    if (info != nullptr) {
        std::memset(info, 0, sizeof *info);
        info->Width = width;
        info->Height = height;
        info->Depth = depth;
        info->MipLevels = 1;
        for (const DecodedImage* level = nextLevel.get(); level != nullptr; level = level->nextLevel.get())
            ++info->MipLevels;
        info->Format = ReportedFormat(format);
        info->ResourceType = resourceType;
        info->ImageFileFormat = fileFormat;
    }
    for (DecodedImage* face = this; face != nullptr; face = face->nextFace.get())
        for (DecodedImage* level = face; level != nullptr; level = level->nextLevel.get())
            level->box = D3DBOX{0, 0, level->width, level->height, 0, level->depth};
    return S_OK;
}

void setImagePixelLimit(std::uint64_t pixels)
{
    g_pixelLimit.store(std::min(pixels, kMaxImagePixels), std::memory_order_relaxed);
}

bool imageWithinLimit(const char* reader, UINT width, UINT height, UINT depth, std::uint64_t row_bytes,
                      std::uint64_t fillable_pixels, std::size_t* bytes)
{
    // Each product stays far below 2^64: an area within the limit bounds the
    // width, and so the row bytes, before anything is multiplied by them.
    const std::uint64_t area = static_cast<std::uint64_t>(width) * height;
    const std::uint64_t limit = g_pixelLimit.load(std::memory_order_relaxed);
    // Each side on its own too: a side of 0 would let any other pass, and
    // rows or slices of no pixels still cost a pass each.
    if (area > limit || area * depth > limit || width > limit || height > limit || depth > limit) {
        refuse(E_FAIL, "%s: %u x %u x %u pixels are more than the limit of %llu", reader, width, height, depth,
               static_cast<unsigned long long>(limit));
        return false;
    }
    const std::uint64_t total = row_bytes * height * depth;
    if (row_bytes > kMaxImageBytes || total > kMaxImageBytes) {
        refuse(E_FAIL, "%s: %u x %u x %u pixels take more than the limit of %llu bytes", reader, width, height, depth,
               static_cast<unsigned long long>(kMaxImageBytes));
        return false;
    }
    if (area * depth > fillable_pixels) {
        refuse(E_FAIL, "%s: %u x %u x %u pixels are more than its data could fill (%llu)", reader, width, height, depth,
               static_cast<unsigned long long>(fillable_pixels));
        return false;
    }
    if (bytes != nullptr)
        *bytes = static_cast<std::size_t>(total);
    return true;
}

D3DFORMAT ReportedFormat(D3DFORMAT format)
{
    if (format == D3DFMT_AL16)
        return D3DFMT_A8L8;
    if (format == D3DFMT_R16)
        return D3DFMT_R8G8B8;
    return format;
}

} // namespace quillon

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    quillon::DecodedImage image;
    return image.Load(pSrcData, SrcDataSize, pSrcInfo, false);
}
