/*
 * Creates a 2D, cube or volume texture from an image file held in memory.
 * CreateTextureFromImageMemory decodes the file, then fills a TexturePlan through
 * countLevelsAndFaces, chooseSizes, chooseFilters, makeWorkingPalette and chooseFormat in that
 * order, since each later step reads fields or image changes that an earlier one made.
 * CheckTextureRequirementsCore may then adjust the plan, except where the keep bits forbid it. The
 * texture is created, with a system-memory twin when the real one cannot be locked. The file's
 * levels are loaded face by face, any further levels are filled, and the twin is copied across.
 */
#include "texture/create_texture.h"

#include <d3dx/filter_texture.h>

#include "base/refusal.h"
#include "pixel/format_table.h"
#include "pixel/image_region.h"
#include "platform/win32/com_ref.h"
#include "texture/decoded_image.h"
#include "texture/surface_load.h"
#include "texture/texture_requirements.h"

#include <cstring>

namespace quillon {

namespace {

// What the steps decide, from the request and the decoded image.
struct TexturePlan {
    D3DRESOURCETYPE type;
    // Counts the head record plus every record on its nextLevel chain, so a single image gives 1.
    UINT fileLevels; // the head's chain of levels
    UINT faces;      // 6 for cube textures, else 1
    UINT width;
    UINT height;
    UINT depth;
    UINT levels;
    D3DFORMAT format;
    DWORD keep; // the kKeep* bits of what the caller asked to take from the file
    DWORD filter;
    DWORD mipFilter;
    // The levels beyond the file's come from D3DXFilterTexture; otherwise
    // each is loaded from the file's last level with the filter.
    bool mipsByFiltering;
    D3DCOLOR colorKey;         // 0 once a palette has taken the key
    bool imagePalette;         // the image brought a palette
    PALETTEENTRY palette[256]; // the working palette
};

// [SECTION] Deciding

bool entryIs(const PALETTEENTRY& e, BYTE red, BYTE green, BYTE blue, BYTE alpha)
{
    // peFlags is compared as the alpha, so all four channels must match exactly.
    return e.peRed == red && e.peGreen == green && e.peBlue == blue && e.peFlags == alpha;
}

// A P8 image whose palette is a known ramp is really grey levels or 3-3-2 colour.
D3DFORMAT paletteMeaning(const PALETTEENTRY* palette)
{
    // Both flags start true, and each entry that misses a ramp clears that ramp's flag for good.
    bool grey = true, rgb332 = true;
    static constexpr BYTE kLevels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static constexpr BYTE kLevels2[4] = {0, 85, 170, 255};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        grey = grey && entryIs(palette[i], level, level, level, 255);
        // Entry i splits into a red index i / 32, a green index (i / 4) % 8 and a blue index i %
        // 4; for i = 109 that gives 3, 3 and 1, so the entry must be {109, 109, 85, 255}.
        rgb332 = rgb332 && entryIs(palette[i], kLevels3[i / 32], kLevels3[(i / 4) % 8], kLevels2[i % 4], 255);
    }
    return grey ? D3DFMT_L8 : rgb332 ? D3DFMT_R3G3B2 : D3DFMT_P8;
}

// The type, and the file's levels and faces; a cube needs exactly six faces.
HRESULT countLevelsAndFaces(const TextureRequest& request, const DecodedImage& image, TexturePlan& plan)
{
    // kFileResourceType takes the type from the file; any other request overrides it.
    plan.type = request.type == kFileResourceType ? image.resourceType : request.type;
    plan.fileLevels = 1;
    for (const DecodedImage* level = image.nextLevel.get(); level != nullptr; level = level->nextLevel.get())
        ++plan.fileLevels;
    plan.faces = 1;
    if (plan.type == D3DRTYPE_CUBETEXTURE) {
        // A cube counts the head plus its nextFace chain; other types stay at 1 face and ignore
        // that chain.
        plan.faces = 0;
        for (const DecodedImage* face = &image; face != nullptr; face = face->nextFace.get())
            ++plan.faces;
        if (plan.faces != 6)
            return refuse(E_FAIL, "a cube texture needs 6 faces; the file has %u", plan.faces);
    }
    return S_OK;
}

// The requested size, or the image's: exactly, or rounded up to a power of two.
UINT chooseSize(UINT requested, UINT image)
{
    // Sizes with the top bit set are returned unchanged, so the doubling below, which would wrap
    // past 0x80000000, is never reached with them.
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE || image >= 0x80000000u)
        return image;
    if (requested == 0 || requested == D3DX_DEFAULT) {
        // Rounds up to a power of two: an image 100 wide gives 128, 64 stays 64, and 0 gives 1.
        UINT size = 1;
        while (size < image)
            size *= 2;
        return size;
    }
    return requested;
}

// D3DX_FROM_FILE keeps the file's size or level count exactly: the
// requirements leave it as it is.
void chooseSizes(const TextureRequest& request, const DecodedImage& image, TexturePlan& plan)
{
    plan.width = chooseSize(request.width, image.width);
    plan.height = chooseSize(request.height, image.height);
    plan.depth = chooseSize(request.depth, image.depth);
    // Other level counts, including 0 and D3DX_DEFAULT, pass through unchanged to the requirements
    // check.
    plan.levels = request.mipLevels == D3DX_FROM_FILE ? plan.fileLevels : request.mipLevels;
    plan.keep =
        (request.width == D3DX_FROM_FILE ? kKeepWidth : 0) | (request.height == D3DX_FROM_FILE ? kKeepHeight : 0) |
        (request.depth == D3DX_FROM_FILE ? kKeepDepth : 0) | (request.mipLevels == D3DX_FROM_FILE ? kKeepLevels : 0);
}

void chooseFilters(const TextureRequest& request, TexturePlan& plan)
{
    // The default load filter is triangle with dither, and the default mip filter is box.
    plan.filter = request.filter == D3DX_DEFAULT ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER) : request.filter;
    plan.mipFilter = request.mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : request.mipFilter;
    if (plan.type == D3DRTYPE_CUBETEXTURE) {
        plan.filter |= D3DX_FILTER_MIRROR;
        plan.mipFilter |= D3DX_FILTER_MIRROR;
    }
    // Only the low byte, the filter kind, is compared; flag bits above it are ignored. With a
    // triangle filter and a triangle mip filter this is false, so each extra level is loaded again
    // from the file's last record.
    plan.mipsByFiltering = (plan.filter & 0xFF) == D3DX_FILTER_NONE || (plan.mipFilter & 0xFF) == D3DX_FILTER_POINT ||
                           (plan.mipFilter & 0xFF) == D3DX_FILTER_BOX;
}

// The image's palette with the key applied (the key is then spent), or
// opaque white. A P8 image may turn out to be grey levels or 3-3-2 colour.
void makeWorkingPalette(const TextureRequest& request, DecodedImage& image, TexturePlan& plan)
{
    plan.colorKey = request.colorKey;
    plan.imagePalette = image.palette != nullptr;
    // Without an image palette the working palette is 256 opaque white entries, and the key stays
    // in plan.colorKey.
    if (!plan.imagePalette) {
        for (PALETTEENTRY& e : plan.palette)
            e = PALETTEENTRY{255, 255, 255, 255};
        return;
    }
    std::memcpy(plan.palette, image.palette, sizeof plan.palette);
    // The key is ARGB: bits 16 to 23 are red, 8 to 15 green, 0 to 7 blue and 24 to 31 alpha. A key
    // of 0xFFFF00FF turns the entry {255, 0, 255, 255} into transparent black.
    const D3DCOLOR key = plan.colorKey;
    for (PALETTEENTRY& e : plan.palette) {
        if (entryIs(e, static_cast<BYTE>(key >> 16), static_cast<BYTE>(key >> 8), static_cast<BYTE>(key),
                    static_cast<BYTE>(key >> 24)))
            e = PALETTEENTRY{0, 0, 0, 0};
    }
    // loadLevel passes plan.colorKey to describePixels, and chooseFormat tests it, so zero here
    // keeps both from applying the key again.
    plan.colorKey = 0;
    // The image's own format is rewritten, so chooseFormat and loadLevel describe the pixels as L8
    // or R3G3B2 unless the caller asked for P8 outright.
    if (request.format != D3DFMT_P8 && image.format == D3DFMT_P8)
        image.format = paletteMeaning(plan.palette);
}

void chooseFormat(const TextureRequest& request, const DecodedImage& image, bool caller_palette, TexturePlan& plan)
{
    // An explicit format is kept as given, apart from the palettised fallback at the end.
    plan.format = request.format;
    if (plan.format == D3DFMT_FROM_FILE) {
        // Exactly the file's, as callers see it; the requirements keep it.
        plan.format = ReportedFormat(image.format);
        plan.keep |= kKeepFormat;
    } else if (plan.format == D3DFMT_UNKNOWN) {
        plan.format = image.format;
        const PixelFormatInfo& row = GetPixelFormatInfo(plan.format);
        // Only an image format with no alpha bits, of the RGB, palettised or luminance kind, and a
        // key still in force trigger the search. It asks for a format like the image's but with
        // one alpha bit; if the device has none, the image's format stays.
        if (plan.colorKey != 0 && row.alphaBits == 0 &&
            (row.kind == FormatKind::Rgb || row.kind == FormatKind::Palettized || row.kind == FormatKind::Luminance)) {
            // A keyed image needs a format that can hold the transparency.
            PixelFormatInfo keyed = row;
            keyed.format = D3DFMT_UNKNOWN;
            keyed.alphaBits = 1;
            const D3DFORMAT with_alpha = ChooseDeviceFormat(nullptr, request.usage, plan.type, keyed);
            if (with_alpha != D3DFMT_UNKNOWN)
                plan.format = with_alpha;
        }
        plan.format = ReportedFormat(plan.format);
        // Outside the scratch pool, 24-bit R8G8B8 is widened to X8R8G8B8.
        if (request.pool != D3DPOOL_SCRATCH && plan.format == D3DFMT_R8G8B8)
            plan.format = D3DFMT_X8R8G8B8;
    }
    // Without a palette to hand out or to use, palettised formats give way.
    if (!caller_palette || !plan.imagePalette) {
        if (plan.format == D3DFMT_A8P8) {
            plan.format = D3DFMT_A8R8G8B8;
        } else if (plan.format == D3DFMT_P8) {
            // A P8 format becomes A8R8G8B8 if any working entry has alpha below 255, keyed entries
            // included, and X8R8G8B8 otherwise. With no image palette the entries are all opaque
            // white, so it is always X8R8G8B8.
            bool translucent = false;
            for (const PALETTEENTRY& e : plan.palette)
                translucent = translucent || e.peFlags != 255;
            plan.format = translucent ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        }
    }
}

// [SECTION] Making

HRESULT createTexture(IDirect3DDevice9* device, const TexturePlan& plan, UINT levels, DWORD usage, D3DPOOL pool,
                      ComRef<IDirect3DBaseTexture9>& out)
{
    HRESULT hr;
    // Cube textures take the width as their edge length, and 2D textures ignore the depth.
    if (plan.type == D3DRTYPE_VOLUMETEXTURE) {
        IDirect3DVolumeTexture9* texture = nullptr;
        hr = device->CreateVolumeTexture(plan.width, plan.height, plan.depth, levels, usage, plan.format, pool,
                                         &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    } else if (plan.type == D3DRTYPE_CUBETEXTURE) {
        IDirect3DCubeTexture9* texture = nullptr;
        hr = device->CreateCubeTexture(plan.width, levels, usage, plan.format, pool, &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    } else {
        IDirect3DTexture9* texture = nullptr;
        hr = device->CreateTexture(plan.width, plan.height, levels, usage, plan.format, pool, &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    }
    return hr;
}

// The texture, and for a static default-pool texture, which the CPU cannot
// lock, a system-memory twin to load and copy over. The twin needs only the
// levels the texture really has (one for an automatically mip-mapped
// texture, whose requested count is 0).
HRESULT createTextures(const TextureRequest& request, const TexturePlan& plan, ComRef<IDirect3DBaseTexture9>& created,
                       ComRef<IDirect3DBaseTexture9>& staged)
{
    // Usage bits in kQueryUsages are stripped before the device sees the usage.
    HRESULT hr = createTexture(request.device, plan, plan.levels, request.usage & ~kQueryUsages, request.pool, created);
    if (SUCCEEDED(hr) && request.pool == D3DPOOL_DEFAULT && (request.usage & D3DUSAGE_DYNAMIC) == 0)
        hr = createTexture(request.device, plan, created->GetLevelCount(), 0, D3DPOOL_SYSTEMMEM, staged);
    return hr;
}

// Loads one level of one face from one record of the file.
HRESULT loadLevel(IDirect3DBaseTexture9* texture, const TexturePlan& plan, UINT face, UINT level,
                  const DecodedImage& record, const PALETTEENTRY* destination_palette)
{
    // Each record is described whole, its box serving as both extent and region, with the working
    // palette and whatever key is still in force.
    ImageRegion source = describePixels(record.pixels, record.format, record.rowPitch, record.slicePitch, record.box,
                                        record.box, plan.palette, plan.colorKey);
    if (plan.type == D3DRTYPE_VOLUMETEXTURE) {
        ComRef<IDirect3DVolume9> volume;
        const HRESULT hr = static_cast<IDirect3DVolumeTexture9*>(texture)->GetVolumeLevel(level, volume.put());
        // A volume level takes the record's full box, with all its slices.
        return FAILED(hr) ? hr : loadVolume(volume.get(), destination_palette, nullptr, source, plan.filter);
    }
    ComRef<IDirect3DSurface9> surface;
    const HRESULT hr = plan.type == D3DRTYPE_CUBETEXTURE
                           ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(
                                 static_cast<D3DCUBEMAP_FACES>(face), level, surface.put())
                           : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, surface.put());
    if (FAILED(hr))
        return hr;
    // A surface takes one slice.
    source.slicePitch = 0;
    // The trip through a RECT drops the box's depth range, leaving one slice.
    source.extent = source.region = boxOfRect(rectOfBox(record.box));
    return loadSurface(surface.get(), destination_palette, nullptr, source, plan.filter);
}

// Face by face, the file's levels into the texture's, then (unless
// D3DXFilterTexture will make them) every further level from the file's
// last one. An automatically mip-mapped texture reports one level: level 0
// gets the image and the device makes the rest.
HRESULT loadFileLevels(IDirect3DBaseTexture9* texture, const DecodedImage& image, const TexturePlan& plan,
                       const PALETTEENTRY* destination_palette)
{
    const UINT texture_levels = texture->GetLevelCount();
    const DecodedImage* face = &image;
    // A non-cube plan has 1 face, so only the head is read. For a cube, countLevelsAndFaces has
    // already ensured the nextFace chain holds all 6.
    for (UINT f = 0; f < plan.faces; ++f, face = face->nextFace.get()) {
        const DecodedImage* record = face;
        UINT level = 0;
        // With 3 file levels and 5 texture levels, levels 0 to 2 come from their own records and
        // the loop breaks at level 3, with the third record current.
        while (level < texture_levels) {
            const HRESULT hr = loadLevel(texture, plan, f, level, *record, destination_palette);
            if (FAILED(hr))
                return hr;
            // A face whose chain is shorter than the head's ends where it ends.
            if (++level == plan.fileLevels || record->nextLevel == nullptr)
                break;
            record = record->nextLevel.get();
        }
        if (!plan.mipsByFiltering) {
            // Continuing that example, levels 3 and 4 are each loaded from the third record with
            // plan.filter.
            for (; level < texture_levels; ++level) {
                const HRESULT hr = loadLevel(texture, plan, f, level, *record, destination_palette);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT filterFurtherLevels(IDirect3DBaseTexture9* texture, const TexturePlan& plan)
{
    // Nothing is done when filtering is not chosen or the texture has no levels beyond the file's.
    if (!plan.mipsByFiltering || texture->GetLevelCount() <= plan.fileLevels)
        return S_OK;
    // The source is level fileLevels - 1, the file's last level; a single-image file filters from
    // level 0 down, using the working palette.
    return D3DXFilterTexture(texture, plan.palette, plan.fileLevels - 1, plan.mipFilter);
}

} // namespace

HRESULT CreateTextureFromImageMemory(const TextureRequest& request, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DBaseTexture9** texture)
{
    if (request.device == nullptr || request.data == nullptr || request.size == 0 || texture == nullptr)
        return refuse(D3DERR_INVALIDCALL, "creating a texture needs a device, data, its size and an out pointer");

    DecodedImage image;
    // Fills the caller's info when given; the decoded records stay owned by image for the rest of
    // the call.
    HRESULT hr = image.Load(request.data, request.size, info, true);
    if (FAILED(hr))
        return hr;

    // Zero-initialised, so fields a step skips, such as the faces for a 2D type, start at 0 before
    // being set.
    TexturePlan plan{};
    hr = countLevelsAndFaces(request, image, plan);
    if (FAILED(hr))
        return hr;
    chooseSizes(request, image, plan);
    chooseFilters(request, plan);
    makeWorkingPalette(request, image, plan);
    chooseFormat(request, image, palette != nullptr, plan);
    // The checks may change the sizes, the levels and the format in place, except those the keep
    // bits fix.
    hr = CheckTextureRequirementsCore(request.device, &plan.width, &plan.height, &plan.depth, &plan.levels,
                                      request.usage, &plan.format, request.pool, plan.type, plan.keep);
    if (FAILED(hr))
        return hr;

    ComRef<IDirect3DBaseTexture9> created, staged;
    hr = createTextures(request, plan, created, staged);
    if (FAILED(hr))
        return hr;
    // A twin exists only when the real texture is a static default-pool one, and loading goes into
    // the twin.
    IDirect3DBaseTexture9* target = staged ? staged.get() : created.get();
    // The caller's palette, when given, is the texture's: the working one.
    hr = loadFileLevels(target, image, plan, palette != nullptr ? plan.palette : nullptr);
    if (SUCCEEDED(hr))
        hr = filterFurtherLevels(target, plan);
    if (SUCCEEDED(hr) && staged)
        hr = request.device->UpdateTexture(staged.get(), created.get());
    if (FAILED(hr))
        return hr;

    // The caller receives the working palette, with the key already applied.
    if (palette != nullptr)
        std::memcpy(palette, plan.palette, sizeof plan.palette);
    *texture = created.detach();
    return S_OK;
}

} // namespace quillon

using namespace quillon;

// [SECTION] Entry points

namespace {

// Runs a creation of a known type and hands its texture out as that type.
template <typename T>
HRESULT createAs(const TextureRequest& request, D3DXIMAGE_INFO* info, PALETTEENTRY* palette, T** out)
{
    // The out pointer is checked first, so no texture is made without a place for it.
    if (out == nullptr)
        return refuse(D3DERR_INVALIDCALL, "creating a texture needs a device, data, its size and an out pointer");
    IDirect3DBaseTexture9* texture = nullptr;
    const HRESULT hr = CreateTextureFromImageMemory(request, info, palette, &texture);
    if (SUCCEEDED(hr))
        *out = static_cast<T*>(texture);
    return hr;
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture)
{
    // Default sizes and levels, usage 0, the file's format, the managed pool, default filters and
    // no key.
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    const TextureRequest request{.device = pDevice,
                                 .data = pSrcData,
                                 .size = SrcDataSize,
                                 .width = Width,
                                 .height = Height,
                                 .depth = 1,
                                 .mipLevels = MipLevels,
                                 .usage = Usage,
                                 .format = Format,
                                 .pool = Pool,
                                 .filter = Filter,
                                 .mipFilter = MipFilter,
                                 .colorKey = ColorKey,
                                 .type = D3DRTYPE_TEXTURE};
    return createAs(request, pSrcInfo, pPalette, ppTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                              IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, ppCubeTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppCubeTexture)
{
    const TextureRequest request{.device = pDevice,
                                 .data = pSrcData,
                                 .size = SrcDataSize,
                                 .width = Size,
                                 .height = Size,
                                 .depth = 1,
                                 .mipLevels = MipLevels,
                                 .usage = Usage,
                                 .format = Format,
                                 .pool = Pool,
                                 .filter = Filter,
                                 .mipFilter = MipFilter,
                                 .colorKey = ColorKey,
                                 .type = D3DRTYPE_CUBETEXTURE};
    return createAs(request, pSrcInfo, pPalette, ppCubeTexture);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                  UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                  D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                  IDirect3DVolumeTexture9** ppVolumeTexture)
{
    const TextureRequest request{.device = pDevice,
                                 .data = pSrcData,
                                 .size = SrcDataSize,
                                 .width = Width,
                                 .height = Height,
                                 .depth = Depth,
                                 .mipLevels = MipLevels,
                                 .usage = Usage,
                                 .format = Format,
                                 .pool = Pool,
                                 .filter = Filter,
                                 .mipFilter = MipFilter,
                                 .colorKey = ColorKey,
                                 .type = D3DRTYPE_VOLUMETEXTURE};
    return createAs(request, pSrcInfo, pPalette, ppVolumeTexture);
}
