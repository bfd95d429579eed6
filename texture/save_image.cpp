// Writing surfaces, volumes and textures as image files in memory. A DDS
// file keeps the format: its header names it by the row the reader
// matches, and every level of every face is blitted, in its own format,
// into its place in the file, so the pixels are copied as they are. The
// flat file types get one image converted to A8R8G8B8 for their writers.
#include <d3dx/save_image.h>

#include "base/heap.h"
#include "base/refusal.h"
#include "pixel/blitter.h"
#include "pixel/format_table.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/file_mapping.h"
#include "platform/win32/whole_file.h"
#include "texture/dds_format.h"
#include "texture/image_writers.h"
#include "texture/surface_lock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace quillon;

namespace {

// A buffer of size bytes for a file; a buffer holds at most 4 GiB - 1.
HRESULT newBuffer(std::uint64_t size, ComRef<ID3DXBuffer>& buffer)
{
    // D3DXCreateBuffer takes a DWORD size, so a size of 2^32 bytes or more is refused here rather
    // than passed on cut to 32 bits.
    if (size > UINT32_MAX)
        return refuse(D3DERR_INVALIDCALL, "saving: a file of %llu bytes", static_cast<unsigned long long>(size));
    return D3DXCreateBuffer(static_cast<DWORD>(size), buffer.put());
}

// What one file holds: the format, the top level's size and how many
// levels and faces.
struct DdsLayout {
    D3DFORMAT format;
    UINT width, height, depth, levels, faces;
    bool volume;
    const PALETTEENTRY* palette;
};

// Writes the level of a face into the destination region.
using LevelWriter = std::function<HRESULT(UINT face, UINT level, ImageRegion& destination)>;

// The four-byte signature plus the header whose size, 124, is written at offset 4. The palette or
// the first level starts at this offset.
constexpr std::size_t kHeaderBytes = 128;

// Stores value at byte offset at in the machine's byte order. memcpy allows an offset that is not
// four-byte aligned.
void put(BYTE* file, std::size_t at, DWORD value) { std::memcpy(file + at, &value, 4); }

// Works in two passes over the same face and level loops. The first pass sums every level's bytes
// to size the buffer. The second writes the header and then asks write for each face's levels in
// turn, each placed right after the one before. Both loops must halve sizes the same way, or the
// second pass's offsets would not match the sum from the first.
HRESULT writeDds(const DdsLayout& layout, const LevelWriter& write, LPD3DXBUFFER* out)
{
    const DdsFormat* row = ddsFormatOf(layout.format);
    // A format with no row in the DDS table is refused before any buffer is made.
    if (row == nullptr)
        return refuse(D3DERR_INVALIDCALL, "DDS files do not hold format %u", static_cast<unsigned>(layout.format));
    // Palettised formats carry 256 four-byte entries, 1024 bytes, between the header and the first
    // level.
    const bool palettised = layout.format == D3DFMT_P8 || layout.format == D3DFMT_A8P8;

    // The file's size first, in 64 bits; a buffer holds at most 4 GiB - 1.
    std::uint64_t bytes = kHeaderBytes + (palettised ? 1024 : 0);
    for (UINT face = 0; face < layout.faces; ++face) {
        UINT w = layout.width, h = layout.height, d = layout.depth;
        for (UINT level = 0; level < layout.levels; ++level) {
            std::uint64_t row_bytes = 0, rows = 0;
            ddsLevelLayout(layout.format, w, h, row_bytes, rows);
            bytes += row_bytes * rows * d;
            // Halving rounds down and stops at 1. For example, a 5 × 3 top level gives levels of 5
            // × 3, 2 × 1 and 1 × 1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    ComRef<ID3DXBuffer> buffer;
    HRESULT hr = newBuffer(bytes, buffer);
    if (FAILED(hr))
        return hr;
    auto* file = static_cast<BYTE*>(buffer->GetBufferPointer());

    const bool blocks = isBlockCompressed(layout.format);
    std::uint64_t top_row = 0, top_rows = 0;
    ddsLevelLayout(layout.format, layout.width, layout.height, top_row, top_rows);
    std::memcpy(file, "DDS ", 4);
    put(file, 4, 124);
    // Caps, height, width, pixel format; pitch or linear size; the level
    // count with more than one level; depth for a volume.
    put(file, 8,
        0x1007 | (blocks ? 0x80000 : 0x8) | (layout.levels > 1 ? 0x20000 : 0) | (layout.volume ? 0x800000 : 0));
    put(file, 12, layout.height);
    put(file, 16, layout.width);
    // For block-compressed formats this field holds the whole top level's bytes, row bytes times
    // block rows. Otherwise it holds one row's bytes.
    put(file, 20, static_cast<DWORD>(blocks ? top_row * top_rows : top_row));
    put(file, 24, layout.volume ? layout.depth : 0);
    put(file, 28, layout.levels);
    put(file, 76, 32);
    put(file, 80, row->flags);
    put(file, 84, row->fourCC);
    put(file, 88, row->bits);
    put(file, 92, row->red);
    put(file, 96, row->green);
    put(file, 100, row->blue);
    put(file, 104, row->alpha);
    const bool complex = layout.levels > 1 || layout.faces > 1 || layout.volume;
    put(file, 108, 0x1000 | (complex ? 0x8 : 0) | (layout.levels > 1 ? 0x400000 : 0));
    put(file, 112, layout.faces == 6 ? 0xFE00 : layout.volume ? 0x200000 : 0);

    std::size_t at = kHeaderBytes;
    if (palettised) {
        for (int i = 0; i < 256; ++i) {
            // Without a caller palette every entry is written as four bytes of 255.
            const PALETTEENTRY entry = layout.palette != nullptr ? layout.palette[i] : PALETTEENTRY{255, 255, 255, 255};
            std::memcpy(file + at + 4 * static_cast<std::size_t>(i), &entry, 4);
        }
        at += 1024;
    }
    for (UINT face = 0; face < layout.faces; ++face) {
        UINT w = layout.width, h = layout.height, d = layout.depth;
        for (UINT level = 0; level < layout.levels; ++level) {
            std::uint64_t row_bytes = 0, rows = 0;
            ddsLevelLayout(layout.format, w, h, row_bytes, rows);
            // The box covers the whole level. describePixels gets this level's row and slice
            // pitch, so write fills exactly row_bytes × rows × d bytes at at.
            const D3DBOX box = {0, 0, w, h, 0, d};
            ImageRegion destination = describePixels(file + at, layout.format, static_cast<UINT>(row_bytes),
                                                     static_cast<UINT>(row_bytes * rows), box, box, layout.palette);
            // A failing level returns at once, and *out is not set.
            if (FAILED(hr = write(face, level, destination)))
                return hr;
            at += static_cast<std::size_t>(row_bytes * rows * d);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    *out = buffer.detach();
    return S_OK;
}

// Copies a surface's rectangle, or a volume's box, into a region of the
// file: the same format, so pixels the format stores whole are copied as
// they are.
template <typename Lock, typename Area, typename Resource>
HRESULT blitFrom(Resource* resource, const PALETTEENTRY* palette, const Area* area, ImageRegion& destination)
{
    Lock lock;
    ImageRegion source;
    // The lock is read-only and lasts only for this call. source describes the locked pixels in
    // the resource's own format.
    const HRESULT hr = lock.Lock(source, resource, palette, area, 0, kLockReadOnly);
    if (FAILED(hr))
        return hr;
    Blitter blitter;
    // With no filter the blit copies pixel for pixel between regions of the same size. The DDS
    // path gives it the source's own format as destination; writeFlat gives it A8R8G8B8.
    return blitter.Blt(destination, source, D3DX_FILTER_NONE);
}

HRESULT checkArguments(LPD3DXBUFFER* out, D3DXIMAGE_FILEFORMAT type, const void* source)
{
    // Shared by every in-memory save. It needs an output pointer, a source, and one of the seven
    // file types written here. Anything else is refused before the source is touched.
    if (out == nullptr || source == nullptr)
        return refuse(D3DERR_INVALIDCALL, "saving: no source or no place for the buffer");
    if (type != D3DXIFF_DDS && type != D3DXIFF_BMP && type != D3DXIFF_DIB && type != D3DXIFF_TGA &&
        type != D3DXIFF_PPM && type != D3DXIFF_PNG && type != D3DXIFF_JPG)
        return refuse(D3DERR_INVALIDCALL, "saving: the library does not write file type %d", static_cast<int>(type));
    return S_OK;
}

// A JPEG keeps fine detail at this quality at about a sixth of the bytes.
constexpr int kJpegQuality = 90;

HRESULT copyToBuffer(const BYTE* bytes, std::size_t size, LPD3DXBUFFER* out)
{
    ComRef<ID3DXBuffer> buffer;
    const HRESULT hr = newBuffer(size, buffer);
    if (FAILED(hr))
        return hr;
    // A zero size makes an empty buffer with nothing copied, so bytes may then be null.
    if (size != 0)
        std::memcpy(buffer->GetBufferPointer(), bytes, size);
    *out = buffer.detach();
    return S_OK;
}

// One flat image: the source's pixels converted to A8R8G8B8 by write, then
// the file type's writer.
HRESULT writeFlat(D3DXIMAGE_FILEFORMAT type, D3DFORMAT format, UINT width, UINT height,
                  const std::function<HRESULT(ImageRegion& destination)>& write, LPD3DXBUFFER* out)
{
    // width is widened before multiplying, so the pixel count is taken in size_t.
    HeapArray<BYTE> pixels(static_cast<std::size_t>(width) * height * 4);
    if (!pixels)
        return E_OUTOFMEMORY;
    const D3DBOX box = {0, 0, width, height, 0, 1};
    ImageRegion destination = describePixels(pixels.get(), D3DFMT_A8R8G8B8, width * 4, 0, box, box);
    HRESULT hr = write(destination);
    if (FAILED(hr))
        return hr;
    // Alpha is kept only for types other than PPM and JPG, and only when the source format has
    // alpha bits. The last field marks luminance sources for the writers.
    const FlatImage image = {pixels.get(),
                             width,
                             height,
                             width * 4,
                             type != D3DXIFF_PPM && type != D3DXIFF_JPG && GetPixelFormatInfo(format).alphaBits > 0,
                             GetPixelFormatInfo(format).kind == FormatKind::Luminance};
    if (type == D3DXIFF_PNG) {
        BYTE* png = nullptr;
        std::size_t png_size = 0;
        if (FAILED(hr = WritePng(image, &png, &png_size)))
            return hr;
        // The PNG writer's buffer is freed through HeapDeleter on both return paths of
        // copyToBuffer.
        const std::unique_ptr<BYTE, HeapDeleter> owned(png);
        return copyToBuffer(png, png_size, out);
    }
    if (type == D3DXIFF_JPG) {
        unsigned char* jpeg = nullptr;
        unsigned long jpeg_size = 0;
        if (FAILED(hr = WriteJpeg(image, kJpegQuality, &jpeg, &jpeg_size)))
            return hr;
        hr = copyToBuffer(jpeg, jpeg_size, out);
        // The JPEG writer's buffer is released with free after the copy, whether the copy
        // succeeded or not.
        std::free(jpeg);
        return hr;
    }
    // TGA, PPM and both BMP kinds are sized first and then written straight into the D3DX buffer.
    // BMP and DIB share one writer, and the flag chooses between them.
    const std::size_t bytes = type == D3DXIFF_TGA   ? TgaBytes(image)
                              : type == D3DXIFF_PPM ? PpmBytes(image)
                                                    : BmpBytes(image, type == D3DXIFF_BMP);
    ComRef<ID3DXBuffer> buffer;
    if (FAILED(hr = newBuffer(bytes, buffer)))
        return hr;
    auto* file = static_cast<BYTE*>(buffer->GetBufferPointer());
    if (type == D3DXIFF_TGA)
        WriteTga(image, file);
    else if (type == D3DXIFF_PPM)
        WritePpm(image, file);
    else
        WriteBmp(image, type == D3DXIFF_BMP, file);
    *out = buffer.detach();
    return S_OK;
}

} // namespace

HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect)
{
    HRESULT hr = checkArguments(ppDestBuf, DestFormat, pSrcSurface);
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC desc;
    if (FAILED(hr = pSrcSurface->GetDesc(&desc)))
        return hr;
    const RECT whole = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT& rect = pSrcRect != nullptr ? *pSrcRect : whole;
    // rectWithin checks the bounds. The two equality tests also refuse a rectangle of zero width
    // or height.
    if (!rectWithin(rect, desc.Width, desc.Height) || rect.right == rect.left || rect.bottom == rect.top)
        return refuse(D3DERR_INVALIDCALL, "saving: the rectangle is not inside the surface");
    const UINT width = static_cast<UINT>(rect.right - rect.left), height = static_cast<UINT>(rect.bottom - rect.top);
    // Flat types get the rectangle converted into A8R8G8B8. DDS keeps desc.Format.
    if (DestFormat != D3DXIFF_DDS) {
        return writeFlat(
            DestFormat, desc.Format, width, height,
            [&](ImageRegion& destination) {
                return blitFrom<SurfaceLock, RECT>(pSrcSurface, pSrcPalette, &rect, destination);
            },
            ppDestBuf);
    }
    // One face, one level, depth 1 and not a volume. The header then gets no level-count flag and
    // a depth field of 0.
    const DdsLayout layout = {desc.Format, width, height, 1, 1, 1, false, pSrcPalette};
    return writeDds(
        layout,
        [&](UINT, UINT, ImageRegion& destination) {
            return blitFrom<SurfaceLock, RECT>(pSrcSurface, pSrcPalette, &rect, destination);
        },
        ppDestBuf);
}

HRESULT D3DXSaveVolumeToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                     IDirect3DVolume9* pSrcVolume, const PALETTEENTRY* pSrcPalette,
                                     const D3DBOX* pSrcBox)
{
    HRESULT hr = checkArguments(ppDestBuf, DestFormat, pSrcVolume);
    if (FAILED(hr))
        return hr;
    D3DVOLUME_DESC desc;
    if (FAILED(hr = pSrcVolume->GetDesc(&desc)))
        return hr;
    const D3DBOX whole = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    const D3DBOX& box = pSrcBox != nullptr ? *pSrcBox : whole;
    if (!boxWithin(box, desc.Width, desc.Height, desc.Depth) || box.Right == box.Left || box.Bottom == box.Top ||
        box.Back == box.Front)
        return refuse(D3DERR_INVALIDCALL, "saving: the box is not inside the volume");
    if (DestFormat != D3DXIFF_DDS) {
        // A flat file holds one 2-D image, so the box must be exactly one slice deep.
        if (box.Back - box.Front != 1)
            return refuse(D3DERR_INVALIDCALL, "saving: only DDS files hold more than one slice");
        return writeFlat(
            DestFormat, desc.Format, box.Right - box.Left, box.Bottom - box.Top,
            [&](ImageRegion& destination) {
                return blitFrom<VolumeLock, D3DBOX>(pSrcVolume, pSrcPalette, &box, destination);
            },
            ppDestBuf);
    }
    // A one-level volume file whose depth is the box's slice count.
    const DdsLayout layout = {desc.Format, box.Right - box.Left, box.Bottom - box.Top, box.Back - box.Front, 1, 1,
                              true,        pSrcPalette};
    return writeDds(
        layout,
        [&](UINT, UINT, ImageRegion& destination) {
            return blitFrom<VolumeLock, D3DBOX>(pSrcVolume, pSrcPalette, &box, destination);
        },
        ppDestBuf);
}

HRESULT D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette)
{
    HRESULT hr = checkArguments(ppDestBuf, DestFormat, pSrcTexture);
    if (FAILED(hr))
        return hr;
    // The same level count holds for every face of a cube, and a DDS file stores them all.
    const UINT levels = pSrcTexture->GetLevelCount();
    if (DestFormat != D3DXIFF_DDS) {
        // A flat file holds the top level of a plain texture.
        if (pSrcTexture->GetType() != D3DRTYPE_TEXTURE)
            return refuse(D3DERR_INVALIDCALL, "saving: only DDS files hold cube and volume textures");
        ComRef<IDirect3DSurface9> top;
        // Only level 0 reaches a flat file; smaller levels are left out.
        if (FAILED(hr = static_cast<IDirect3DTexture9*>(pSrcTexture)->GetSurfaceLevel(0, top.put())))
            return hr;
        // Reuses the surface path with a null rectangle, so the whole level is taken with the same
        // checks and conversion.
        return D3DXSaveSurfaceToFileInMemory(ppDestBuf, DestFormat, top.get(), pSrcPalette, nullptr);
    }
    switch (pSrcTexture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        auto* texture = static_cast<IDirect3DTexture9*>(pSrcTexture);
        D3DSURFACE_DESC desc;
        if (FAILED(hr = texture->GetLevelDesc(0, &desc)))
            return hr;
        const DdsLayout layout = {desc.Format, desc.Width, desc.Height, 1, levels, 1, false, pSrcPalette};
        return writeDds(
            layout,
            [&](UINT, UINT level, ImageRegion& destination) {
                ComRef<IDirect3DSurface9> surface;
                // The surface is fetched per level and held only for that level's blit.
                const HRESULT got = texture->GetSurfaceLevel(level, surface.put());
                return FAILED(got) ? got
                                   : blitFrom<SurfaceLock, RECT>(surface.get(), pSrcPalette, nullptr, destination);
            },
            ppDestBuf);
    }
    case D3DRTYPE_CUBETEXTURE: {
        auto* cube = static_cast<IDirect3DCubeTexture9*>(pSrcTexture);
        D3DSURFACE_DESC desc;
        if (FAILED(hr = cube->GetLevelDesc(0, &desc)))
            return hr;
        // Six faces: writeDds asks for faces 0 to 5 in order, each with all its levels. Each face
        // number is cast straight to D3DCUBEMAP_FACES.
        const DdsLayout layout = {desc.Format, desc.Width, desc.Height, 1, levels, 6, false, pSrcPalette};
        return writeDds(
            layout,
            [&](UINT face, UINT level, ImageRegion& destination) {
                ComRef<IDirect3DSurface9> surface;
                const HRESULT got = cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, surface.put());
                return FAILED(got) ? got
                                   : blitFrom<SurfaceLock, RECT>(surface.get(), pSrcPalette, nullptr, destination);
            },
            ppDestBuf);
    }
    case D3DRTYPE_VOLUMETEXTURE: {
        auto* texture = static_cast<IDirect3DVolumeTexture9*>(pSrcTexture);
        D3DVOLUME_DESC desc;
        if (FAILED(hr = texture->GetLevelDesc(0, &desc)))
            return hr;
        // Depth comes from level 0. writeDds halves it together with width and height for each
        // smaller level.
        const DdsLayout layout = {desc.Format, desc.Width, desc.Height, desc.Depth, levels, 1, true, pSrcPalette};
        return writeDds(
            layout,
            [&](UINT, UINT level, ImageRegion& destination) {
                ComRef<IDirect3DVolume9> volume;
                const HRESULT got = texture->GetVolumeLevel(level, volume.put());
                return FAILED(got) ? got
                                   : blitFrom<VolumeLock, D3DBOX>(volume.get(), pSrcPalette, nullptr, destination);
            },
            ppDestBuf);
    }
    // Any other resource type is refused.
    default: return refuse(D3DERR_INVALIDCALL, "saving: not a texture");
    }
}

namespace {

// Writes bytes to name through a temporary file beside it, renamed into
// place once whole; the file gets the permissions a new file gets.
HRESULT writeFile(const std::string& name, ID3DXBuffer* buffer)
{
    if (!win32::replaceWholeFile(name, buffer->GetBufferPointer(), buffer->GetBufferSize(), 0666))
        return refuse(D3DXERR_INVALIDDATA, "saving: %s cannot be written", name.c_str());
    return S_OK;
}

template <typename Save>
HRESULT saveToFile(const void* name, bool wide, Save save)
{
    // The name is checked first. A failed save then returns its own result and no file is written.
    if (name == nullptr)
        return refuse(D3DERR_INVALIDCALL, "saving: no file name");
    ComRef<ID3DXBuffer> buffer;
    const HRESULT hr = save(buffer.put());
    if (FAILED(hr))
        return hr;
    // A wide name is turned into UTF-8 before it reaches the file layer; a narrow name is used as
    // it stands.
    return writeFile(wide ? win32::utf8FromWide(static_cast<LPCWSTR>(name)) : std::string(static_cast<LPCSTR>(name)),
                     buffer.get());
}

} // namespace

// Each A and W pair differs only in how the name is read. All six wrappers build the whole file in
// memory first through saveToFile.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface9* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect)
{
    return saveToFile(pDestFile, false, [&](LPD3DXBUFFER* out) {
        return D3DXSaveSurfaceToFileInMemory(out, DestFormat, pSrcSurface, pSrcPalette, pSrcRect);
    });
}

HRESULT D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface9* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect)
{
    return saveToFile(pDestFile, true, [&](LPD3DXBUFFER* out) {
        return D3DXSaveSurfaceToFileInMemory(out, DestFormat, pSrcSurface, pSrcPalette, pSrcRect);
    });
}

HRESULT D3DXSaveVolumeToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DVolume9* pSrcVolume,
                              const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox)
{
    return saveToFile(pDestFile, false, [&](LPD3DXBUFFER* out) {
        return D3DXSaveVolumeToFileInMemory(out, DestFormat, pSrcVolume, pSrcPalette, pSrcBox);
    });
}

HRESULT D3DXSaveVolumeToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DVolume9* pSrcVolume,
                              const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox)
{
    return saveToFile(pDestFile, true, [&](LPD3DXBUFFER* out) {
        return D3DXSaveVolumeToFileInMemory(out, DestFormat, pSrcVolume, pSrcPalette, pSrcBox);
    });
}

HRESULT D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture9* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette)
{
    return saveToFile(pDestFile, false, [&](LPD3DXBUFFER* out) {
        return D3DXSaveTextureToFileInMemory(out, DestFormat, pSrcTexture, pSrcPalette);
    });
}

HRESULT D3DXSaveTextureToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture9* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette)
{
    return saveToFile(pDestFile, true, [&](LPD3DXBUFFER* out) {
        return D3DXSaveTextureToFileInMemory(out, DestFormat, pSrcTexture, pSrcPalette);
    });
}
