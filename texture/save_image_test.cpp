// Surfaces, volumes and textures saved as DDS files in memory and read back
// by the library's own reader: the same format, sizes, levels and bytes.
#include <d3dx.h>

#include "pixel/format_table.h"
#include "testing/temp_dir.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes of a level of a format: rows (of blocks) times row bytes.
void levelSize(D3DFORMAT format, UINT width, UINT height, UINT& rows, UINT& row_bytes)
{
    // Block formats are counted in rows of 4 x 4 blocks, rounded up, at 8 bytes a block for DXT1
    // and 16 for the other DXT formats. For example, 8 x 4 DXT1 gives rows 1 and row_bytes 2 * 8 =
    // 16, and a width of 5 still makes two blocks.
    if (isBlockCompressed(format)) {
        rows = (height + 3) / 4;
        row_bytes = (width + 3) / 4 * (format == D3DFMT_DXT1 ? 8 : 16);
    } else if (isPairFormat(format)) {
        rows = height;
        row_bytes = (width + 1) / 2 * 4;
    } else {
        rows = height;
        // Other formats use whole bytes per pixel from the format table: R8G8B8 at 24 bits and
        // width 8 gives 24 row bytes, and A8R8G8B8 at width 5 gives 20.
        row_bytes = width * GetPixelFormatInfo(format).bitsPerPixel / 8;
    }
}

// Fills a locked rectangle with bytes from rng and returns them, packed.
Bytes fillRandom(void* bits, INT pitch, UINT rows, UINT row_bytes, std::mt19937& rng)
{
    // Only row_bytes of each row are written and kept, so the padding between the row end and the
    // pitch is left alone. The packed result is therefore laid out with no pitch, ready to compare
    // with a reader's tightly packed pixels.
    Bytes packed;
    for (UINT r = 0; r < rows; ++r) {
        // Each row start is found from the lock's pitch rather than from row_bytes, since a locked
        // surface may pad its rows.
        auto* row = static_cast<BYTE*>(bits) + static_cast<std::size_t>(r) * pitch;
        for (UINT i = 0; i < row_bytes; ++i) {
            // Only the low byte of each 32-bit draw is kept. The same byte is written to the
            // surface and to the packed copy.
            row[i] = static_cast<BYTE>(rng());
            packed.push_back(row[i]);
        }
    }
    return packed;
}

// Copies the whole buffer into a vector, so the bytes outlive the buffer when it is reused for the
// next save.
Bytes bufferBytes(ID3DXBuffer* buffer)
{
    const auto* first = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
    return Bytes(first, first + buffer->GetBufferSize());
}

// Every format the DDS reader reads that the runtime makes surfaces of: an
// 8 x 4 surface of random bytes comes back as the same bytes.
TEST(SaveImage, EveryDdsFormatRoundTrips)
{
    // Every test builds its own device; without one the rest cannot run, hence ASSERT rather than
    // EXPECT.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    const D3DFORMAT formats[] = {
        D3DFMT_R8G8B8,      D3DFMT_A8R8G8B8,      D3DFMT_X8R8G8B8,     D3DFMT_R5G6B5,       D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5,    D3DFMT_A4R4G4B4,      D3DFMT_R3G3B2,       D3DFMT_A8,           D3DFMT_A8R3G3B2,
        D3DFMT_X4R4G4B4,    D3DFMT_A2B10G10R10,   D3DFMT_A8B8G8R8,     D3DFMT_X8B8G8R8,     D3DFMT_G16R16,
        D3DFMT_A2R10G10B10, D3DFMT_A8P8,          D3DFMT_P8,           D3DFMT_L8,           D3DFMT_A8L8,
        D3DFMT_A4L4,        D3DFMT_L16,           D3DFMT_V8U8,         D3DFMT_L6V5U5,       D3DFMT_X8L8V8U8,
        D3DFMT_Q8W8V8U8,    D3DFMT_V16U16,        D3DFMT_A2W10V10U10,  D3DFMT_UYVY,         D3DFMT_R8G8_B8G8,
        D3DFMT_YUY2,        D3DFMT_G8R8_G8B8,     D3DFMT_DXT1,         D3DFMT_DXT2,         D3DFMT_DXT3,
        D3DFMT_DXT4,        D3DFMT_DXT5,          D3DFMT_A16B16G16R16, D3DFMT_Q16W16V16U16, D3DFMT_R16F,
        D3DFMT_G16R16F,     D3DFMT_A16B16G16R16F, D3DFMT_R32F,         D3DFMT_G32R32F,      D3DFMT_A32B32G32R32F,
        D3DFMT_CxV8U8,
    };
    // A fixed seed makes the random pixels, and so any failure, the same on every run.
    std::mt19937 rng(12);
    // Every palette entry differs from the others, so a palette written or read out of order fails
    // the memcmp below.
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 255};
    // Counts the formats that could actually be saved, since formats the device refuses are
    // skipped rather than failed.
    int saved = 0;
    for (D3DFORMAT format : formats) {
        SCOPED_TRACE(format);
        ComRef<IDirect3DSurface9> surface;
        // A format the device cannot make a surface of is skipped, not failed; the count at the
        // end guards against skipping nearly all of them.
        if (FAILED(device->CreateOffscreenPlainSurface(8, 4, format, D3DPOOL_SYSTEMMEM, surface.put(), nullptr)))
            continue; // not a surface format of this device
        ++saved;
        UINT rows = 0, row_bytes = 0;
        // 8 x 4 is a whole number of 4 x 4 blocks (one row of two blocks), so block and pair
        // formats need no partial blocks.
        levelSize(format, 8, 4, rows, row_bytes);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
        // stored holds the bytes exactly as written, without the pitch, for comparison after the
        // round trip.
        const Bytes stored = fillRandom(locked.pBits, locked.Pitch, rows, row_bytes, rng);
        surface->UnlockRect();

        ComRef<ID3DXBuffer> buffer;
        // The palette is passed for every format; only P8 and A8P8 are checked for it below.
        ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(buffer.put(), D3DXIFF_DDS, surface.get(), palette, nullptr), S_OK);
        const Bytes file = bufferBytes(buffer.get());
        DecodedImage image;
        ASSERT_EQ(image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, true), S_OK);
        EXPECT_EQ(image.fileFormat, D3DXIFF_DDS);
        EXPECT_EQ(image.format, format);
        EXPECT_EQ(image.width, 8u);
        EXPECT_EQ(image.height, 4u);
        // A row pitch equal to the packed row size means the decoded pixels have no padding, which
        // is what lets the first stored.size() bytes be compared directly.
        EXPECT_EQ(image.rowPitch, row_bytes);
        const auto* pixels = static_cast<const std::uint8_t*>(image.pixels);
        EXPECT_EQ(Bytes(pixels, pixels + stored.size()), stored);
        // Only the palettized formats carry a palette in the file, so only they are checked for
        // one.
        if (format == D3DFMT_P8 || format == D3DFMT_A8P8) {
            ASSERT_NE(image.palette, nullptr);
            EXPECT_EQ(std::memcmp(image.palette, palette, sizeof palette), 0);
        }
    }
    // The list has 46 formats, and at least 31 must have made surfaces for the test to mean
    // anything.
    EXPECT_GT(saved, 30) << "most formats make surfaces";
}

TEST(SaveImage, ChainsCubesVolumesAndRectangles)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    std::mt19937 rng(4);

    // A DXT1 texture with its seven levels: every level back as stored.
    ComRef<IDirect3DTexture9> texture;
    // Zero levels asks for the full chain: 64, 32, 16, 8, 4, 2 and 1, seven levels. The 2 x 2 and
    // 1 x 1 levels still take one 8-byte DXT1 block each.
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    std::vector<Bytes> levels;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        UINT rows = 0, row_bytes = 0;
        // Each level's size comes from its own description, since the levels halve and the small
        // ones round up to one block.
        levelSize(desc.Format, desc.Width, desc.Height, rows, row_bytes);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
        // levels keeps one packed byte vector per mip level, in level order, for the walk along
        // the decoded chain below.
        levels.push_back(fillRandom(locked.pBits, locked.Pitch, rows, row_bytes, rng));
        texture->UnlockRect(level);
    }
    ComRef<ID3DXBuffer> buffer;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(buffer.put(), D3DXIFF_DDS, texture.get(), nullptr), S_OK);
    Bytes file = bufferBytes(buffer.get());
    DecodedImage chain;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(chain.Load(file.data(), static_cast<UINT>(file.size()), &info, true), S_OK);
    EXPECT_EQ(info.MipLevels, 7u);
    // The decoded image holds level 0 and links each further level through nextLevel. The walk
    // follows that link once for each stored level.
    const DecodedImage* level = &chain;
    for (const Bytes& stored : levels) {
        // A chain shorter than the stored levels ends in null here, and ASSERT stops before that
        // null is read.
        ASSERT_NE(level, nullptr);
        const auto* pixels = static_cast<const std::uint8_t*>(level->pixels);
        EXPECT_EQ(Bytes(pixels, pixels + stored.size()), stored);
        level = level->nextLevel.get();
    }

    // A cube texture: six faces, and the file makes a cube texture again.
    ComRef<IDirect3DCubeTexture9> cube;
    // A 4 x 4 A8R8G8B8 cube with one level: each face is 4 rows of 16 bytes, 64 bytes, so 6 * 64 =
    // 384 bytes for all six faces.
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    Bytes faces;
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), S_OK);
        // 4 rows of 16 bytes is the whole face; the sizes are written out because the cube's
        // format and size are fixed above.
        const Bytes stored = fillRandom(locked.pBits, locked.Pitch, 4, 16, rng);
        // faces collects the six faces in the order of D3DCUBEMAP_FACES, the order the file is
        // expected to hold them.
        faces.insert(faces.end(), stored.begin(), stored.end());
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(buffer.put(), D3DXIFF_DDS, cube.get(), nullptr), S_OK);
    file = bufferBytes(buffer.get());
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    // The faces must be the last 384 bytes of the file in that face order, which also means
    // nothing follows them.
    EXPECT_EQ(Bytes(file.end() - 6 * 64, file.end()), faces);

    // A volume of 4 x 2 x 4, and a box of it.
    ComRef<IDirect3DVolumeTexture9> volume_texture;
    // One level of 4 x 2 x 4 A8R8G8B8: each slice is 2 rows of 16 bytes, 32 bytes, and the four
    // slices make 128 bytes.
    ASSERT_EQ(
        device->CreateVolumeTexture(4, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, volume_texture.put(), nullptr),
        S_OK);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume_texture->LockBox(0, &box, nullptr, 0), S_OK);
    Bytes slices;
    for (UINT z = 0; z < 4; ++z) {
        // Each slice starts SlicePitch bytes after the one before, and its rows are RowPitch
        // apart, so both pitches of the box are honoured.
        const Bytes stored = fillRandom(static_cast<BYTE*>(box.pBits) + static_cast<std::size_t>(z) * box.SlicePitch,
                                        box.RowPitch, 2, 16, rng);
        slices.insert(slices.end(), stored.begin(), stored.end());
    }
    volume_texture->UnlockBox(0);
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(buffer.put(), D3DXIFF_DDS, volume_texture.get(), nullptr), S_OK);
    file = bufferBytes(buffer.get());
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(info.Depth, 4u);
    // A DDS file starts with a 128-byte header, a 4-byte magic number and a 124-byte header. After
    // it come the slices packed one after another.
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), slices);
    ComRef<IDirect3DVolume9> volume;
    ASSERT_EQ(volume_texture->GetVolumeLevel(0, volume.put()), S_OK);
    // The box fields are left, top, right, bottom, front and back. So x runs 1 to 3, y 0 to 2 and
    // z 1 to 3, giving 2 x 2 x 2 texels of 4 bytes each.
    const D3DBOX back_slices = {1, 0, 3, 2, 1, 3};
    ASSERT_EQ(D3DXSaveVolumeToFileInMemory(buffer.put(), D3DXIFF_DDS, volume.get(), nullptr, &back_slices), S_OK);
    file = bufferBytes(buffer.get());
    // The saved box is 32 bytes of pixels after the 128-byte header, packed with no pitch.
    ASSERT_EQ(file.size(), 128u + 2 * 2 * 2 * 4);
    // Each saved row is 8 bytes, two texels. It comes from slice z + 1, row y, starting 4 bytes in
    // for x = 1. For example, z 0 and y 1 compares file offset 136 with slices offset (1 * 2 + 1)
    // * 16 + 4 = 52.
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            EXPECT_EQ(std::memcmp(&file[128 + (z * 2 + y) * 8], &slices[((z + 1) * 2 + y) * 16 + 4], 8), 0);

    // A rectangle of a surface.
    ComRef<IDirect3DSurface9> surface;
    // Level 0 of the DXT1 texture is 64 x 64, so a row of blocks is 16 blocks of 8 bytes, 128
    // bytes.
    ASSERT_EQ(texture->GetSurfaceLevel(0, surface.put()), S_OK);
    // Left 4, top 8, right 12 and bottom 12 fall on block edges: blocks 1 and 2 of block row 2,
    // which is two whole DXT1 blocks.
    const RECT block = {4, 8, 12, 12};
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(buffer.put(), D3DXIFF_DDS, surface.get(), nullptr, &block), S_OK);
    file = bufferBytes(buffer.get());
    // Two 8-byte blocks follow the header; they start 2 * 128 + 1 * 8 = 264 bytes into level 0's
    // packed bytes.
    ASSERT_EQ(file.size(), 128u + 2 * 8);
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()),
              Bytes(levels[0].begin() + 2 * 128 + 8, levels[0].begin() + 2 * 128 + 24));

    // What cannot be written.
    const RECT outside = {0, 0, 65, 1};
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(buffer.put(), D3DXIFF_DDS, surface.get(), nullptr, &outside),
              D3DERR_INVALIDCALL);
    // A null surface and, in the next line, a null buffer out-pointer are each refused with the
    // same error.
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(buffer.put(), D3DXIFF_DDS, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(nullptr, D3DXIFF_DDS, surface.get(), nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The flat types through our readers and through stb_image, a reader of its
// own: the same pixels, alpha where the type holds it, rows padded where
// the type pads them (a width of 5); JPEG within its loss.
TEST(SaveImage, FlatFilesReadBackByTwoReaders)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    // Each case pairs a file type with a source format. alpha tells whether the alpha byte
    // survives the file and so takes part in the comparison.
    struct Case {
        D3DXIMAGE_FILEFORMAT type;
        D3DFORMAT source;
        bool alpha; // kept in the file
    };
    const Case cases[] = {
        {D3DXIFF_BMP, D3DFMT_A8R8G8B8, true}, {D3DXIFF_BMP, D3DFMT_X8R8G8B8, false},
        {D3DXIFF_DIB, D3DFMT_A8R8G8B8, true}, {D3DXIFF_TGA, D3DFMT_A8R8G8B8, true},
        {D3DXIFF_TGA, D3DFMT_R5G6B5, false},  {D3DXIFF_PPM, D3DFMT_A8R8G8B8, false},
        {D3DXIFF_PNG, D3DFMT_A8R8G8B8, true}, {D3DXIFF_PNG, D3DFMT_X8R8G8B8, false},
        {D3DXIFF_PNG, D3DFMT_L8, false},      {D3DXIFF_PNG, D3DFMT_A8L8, true},
    };
    std::mt19937 rng(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " from " << c.source);
        ComRef<IDirect3DSurface9> surface;
        // An odd width of 5 makes row sizes that are not multiples of 4, so any padding a file
        // type adds to its rows is exercised.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(5, 3, c.source, D3DPOOL_SYSTEMMEM, surface.put(), nullptr), S_OK);
        UINT rows = 0, row_bytes = 0;
        levelSize(c.source, 5, 3, rows, row_bytes);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
        fillRandom(locked.pBits, locked.Pitch, rows, row_bytes, rng);
        surface->UnlockRect();
        // The source is also converted to A8R8G8B8, so every case is compared in one 32-bit layout
        // whatever its source format.
        ComRef<IDirect3DSurface9> as_argb;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(5, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, as_argb.put(), nullptr),
                  S_OK);
        // With no filter and equal sizes, the conversion only changes the format, not which pixel
        // goes where.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(as_argb.get(), nullptr, nullptr, surface.get(), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        const std::vector<std::uint32_t> source = readSurfacePixels(as_argb.get());

        ComRef<ID3DXBuffer> buffer;
        // The original surface is saved, not its A8R8G8B8 copy, so the writer's own conversion
        // from each source format is under test.
        ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(buffer.put(), c.type, surface.get(), nullptr, nullptr), S_OK);
        const Bytes file = bufferBytes(buffer.get());
        // Grey sources saved as PNG must be reported with their own grey format rather than as
        // colour.
        if (c.type == D3DXIFF_PNG && (c.source == D3DFMT_L8 || c.source == D3DFMT_A8L8)) {
            // Pictures without colour are written grey.
            D3DXIMAGE_INFO info{};
            ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
            EXPECT_EQ(info.Format, c.source);
        }
        // as_argb is reused as the target of our reader; its earlier pixels are already copied
        // into source.
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(as_argb.get(), nullptr, nullptr, file.data(),
                                                  static_cast<UINT>(file.size()), nullptr, D3DX_FILTER_NONE, 0,
                                                  nullptr),
                  S_OK);
        const std::vector<std::uint32_t> ours = readSurfacePixels(as_argb.get());
        // Types that drop alpha are compared on their colour bytes only.
        const std::uint32_t mask = c.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        for (std::size_t i = 0; i < source.size(); ++i)
            EXPECT_EQ(ours[i] & mask, source[i] & mask) << "our reader, pixel " << i;

        // The DIB case is still checked by our reader above; only the stb_image check is skipped.
        if (c.type == D3DXIFF_DIB)
            continue; // a bare bitmap has no file header for another reader to know it by
        int width = 0, height = 0, channels = 0;
        // Asking for 4 channels makes stb_image return RGBA bytes for every type, whatever the
        // file stores.
        stbi_uc* theirs =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
        ASSERT_NE(theirs, nullptr) << stbi_failure_reason();
        ASSERT_EQ(width, 5);
        ASSERT_EQ(height, 3);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The RGBA bytes are repacked into the ARGB layout of the surface words: red to bits
            // 16, green to bits 8, blue to bits 0 and alpha to bits 24.
            const std::uint32_t p = static_cast<std::uint32_t>(theirs[4 * i + 3]) << 24 | theirs[4 * i] << 16 |
                                    theirs[4 * i + 1] << 8 | theirs[4 * i + 2];
            EXPECT_EQ(p & mask, source[i] & mask) << "stb_image, pixel " << i;
        }
        // stb_image allocated the pixels, so its own free releases them before the next case.
        stbi_image_free(theirs);
    }

    // JPEG: a smooth picture back within a few levels, and the same to
    // stb_image's decoder within its rounding.
    ComRef<IDirect3DSurface9> smooth;
    // x and y run to 15, so red stays in 40 to 160, green in 110 to 200 and blue in 100 to 160. No
    // channel leaves 0 to 255 or spills into its neighbour.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, smooth.put(), nullptr),
              S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(smooth->LockRect(&locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                0xFF000000u | (40 + 8 * x) << 16 | (200 - 6 * y) << 8 | (100 + 4 * (x + y));
    smooth->UnlockRect();
    // The original pixels are copied out before the surface is overwritten by the decoded JPEG
    // below.
    const std::vector<std::uint32_t> picture = readSurfacePixels(smooth.get());
    ComRef<ID3DXBuffer> jpeg;
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(jpeg.put(), D3DXIFF_JPG, smooth.get(), nullptr, nullptr), S_OK);
    const Bytes jpeg_file = bufferBytes(jpeg.get());
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(smooth.get(), nullptr, nullptr, jpeg_file.data(),
                                              static_cast<UINT>(jpeg_file.size()), nullptr, D3DX_FILTER_NONE, 0,
                                              nullptr),
              S_OK);
    const std::vector<std::uint32_t> decoded = readSurfacePixels(smooth.get());
    int width = 0, height = 0, channels = 0;
    stbi_uc* theirs =
        stbi_load_from_memory(jpeg_file.data(), static_cast<int>(jpeg_file.size()), &width, &height, &channels, 4);
    ASSERT_NE(theirs, nullptr);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // In the ARGB word, channel 0 is blue, 1 green and 2 red.
            const int source = static_cast<int>((picture[i] >> (8 * c)) & 0xFF);
            const int ours = static_cast<int>((decoded[i] >> (8 * c)) & 0xFF);
            // stb_image gives R, G, B, A bytes, so index 2 - c finds the same channel: blue at
            // byte 2 and red at byte 0.
            const int stb = theirs[4 * i + 2 - static_cast<std::size_t>(c)];
            // Our decode must stay within 8 levels of the source, and stb_image within 3 levels of
            // our decode.
            EXPECT_NEAR(ours, source, 8) << "pixel " << i << " channel " << c;
            EXPECT_NEAR(stb, ours, 3) << "pixel " << i << " channel " << c;
        }
    }
    stbi_image_free(theirs);

    // What the flat types cannot hold.
    ComRef<IDirect3DCubeTexture9> cube;
    // A cube texture has six faces that a single BMP cannot hold, so saving it as BMP is refused.
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    ComRef<ID3DXBuffer> buffer;
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(buffer.put(), D3DXIFF_BMP, cube.get(), nullptr), D3DERR_INVALIDCALL);
}

// Files: written whole under a temporary name and renamed into place; a
// failed save leaves what was there.
TEST(SaveImage, FilesReplacedWholeOrNotAtAll)
{
    // Every file is created inside the temporary directory, and the entry count at the end counts
    // only what this test made.
    TempDir dir;
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    // An 8 x 8 texture with a full chain has four levels: 8, 4, 2 and 1.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);

    const std::string plain = (dir / "saved.dds").string();
    ASSERT_EQ(D3DXSaveTextureToFileA(plain.c_str(), D3DXIFF_DDS, texture.get(), nullptr), S_OK);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(plain.c_str(), &info), S_OK);
    EXPECT_EQ(info.MipLevels, 4u);
    {
        // An ordinary file made with the usual stream gives the permissions a new file normally
        // gets, for comparison with the saved file.
        std::ofstream ordinary(dir / "ordinary");
    }
    EXPECT_EQ(std::filesystem::status(plain).permissions(), std::filesystem::status(dir / "ordinary").permissions())
        << "a new file's usual permissions, not a temporary file's";

    // Replaced by a flat file of the same name; a failing save (a cube in
    // a bitmap) leaves it; a wide name beyond ASCII.
    ComRef<IDirect3DSurface9> top;
    ASSERT_EQ(texture->GetSurfaceLevel(0, top.put()), S_OK);
    // A BMP is saved over the DDS under the same name, and reading it back must now report BMP.
    ASSERT_EQ(D3DXSaveSurfaceToFileA(plain.c_str(), D3DXIFF_BMP, top.get(), nullptr, nullptr), S_OK);
    ASSERT_EQ(D3DXGetImageInfoFromFileA(plain.c_str(), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    ComRef<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    // The refused cube save must leave the BMP in place, as the next read shows.
    EXPECT_EQ(D3DXSaveTextureToFileA(plain.c_str(), D3DXIFF_BMP, cube.get(), nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXGetImageInfoFromFileA(plain.c_str(), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);

    const std::string folder = dir.path().string();
    // The folder path is widened by character and given a name with a non-ASCII letter, to
    // exercise the wide-name save.
    const std::wstring wide = std::wstring(folder.begin(), folder.end()) + L"/w\u00FCrfel.tga";
    ASSERT_EQ(D3DXSaveSurfaceToFileW(wide.c_str(), D3DXIFF_TGA, top.get(), nullptr, nullptr), S_OK);
    ASSERT_EQ(D3DXGetImageInfoFromFileW(wide.c_str(), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);

    // A folder that does not exist cannot take the file, and the save reports invalid data.
    const std::string nowhere = (dir / "no-such-folder" / "x.dds").string();
    EXPECT_EQ(D3DXSaveTextureToFileA(nowhere.c_str(), D3DXIFF_DDS, texture.get(), nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXSaveTextureToFileA(nullptr, D3DXIFF_DDS, texture.get(), nullptr), D3DERR_INVALIDCALL);
    // Nothing but the three files: no temporary file left behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3);
}

// Our DDS files read by tools of other makers: ImageMagick's convert and
// the NVIDIA texture tools' nvdecompress (skipped where they are missing).
// Uncompressed pixels come back exactly, DXT blocks within the rounding of
// another decoder's palette.
TEST(SaveImage, DdsFilesReadByOtherTools)
{
    // std::system returns 0 only when the command ran and succeeded, which here means the tool is
    // installed.
    const bool convert = std::system("convert -version > /dev/null 2>&1") == 0;
    const bool nvdecompress = std::system("command -v nvdecompress > /dev/null 2>&1") == 0;
    // Either tool alone is enough; the test skips only when neither is present.
    if (!convert && !nvdecompress)
        GTEST_SKIP() << "neither ImageMagick's convert nor nvdecompress (libnvtt-bin) is installed";
    TempDir dir;
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DSurface9> picture;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, picture.put(), nullptr),
              S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(picture->LockRect(&locked, nullptr, 0), S_OK);
    // x up to 15 and y up to 7 keep red in 0 to 240, green in 0 to 210 and blue in 105 to 255, so
    // all channels stay within a byte.
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 16; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                0xFF000000u | (16 * x) << 16 | (30 * y) << 8 | (255 - 10 * x);
    picture->UnlockRect();
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        ComRef<IDirect3DSurface9> surface;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, format, D3DPOOL_SYSTEMMEM, surface.put(), nullptr), S_OK);
        // Loading into DXT1 or DXT5 compresses the picture; loading into A8R8G8B8 copies it.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(surface.get(), nullptr, nullptr, picture.get(), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        ComRef<IDirect3DSurface9> ours;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, ours.put(), nullptr),
                  S_OK);
        // expected is our own decode of the saved format, not the original picture, so the
        // tolerance covers only the difference between decoders and not compression loss.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(ours.get(), nullptr, nullptr, surface.get(), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        const std::vector<std::uint32_t> expected = readSurfacePixels(ours.get());
        const std::string dds = (dir / "ours.dds").string();
        ASSERT_EQ(D3DXSaveSurfaceToFileA(dds.c_str(), D3DXIFF_DDS, surface.get(), nullptr, nullptr), S_OK);
        // Uncompressed pixels must match exactly; the DXT formats allow 4 levels for another
        // decoder's rounding of the block colours.
        const int tolerance = format == D3DFMT_A8R8G8B8 ? 0 : 4;
        std::vector<std::string> decoded;
        if (convert) {
            const std::string png = (dir / "by_convert.png").string();
            ASSERT_EQ(std::system(("convert " + dds + " " + png + " > /dev/null 2>&1").c_str()), 0);
            decoded.push_back(png);
        }
        if (nvdecompress) {
            // nvdecompress writes its output beside the input with the same stem, which is why
            // ours.tga is expected in the directory.
            ASSERT_EQ(std::system(("nvdecompress " + dds + " > /dev/null 2>&1").c_str()), 0);
            decoded.push_back((dir / "ours.tga").string());
        }
        for (const std::string& file : decoded) {
            SCOPED_TRACE(file);
            ComRef<IDirect3DSurface9> theirs;
            ASSERT_EQ(
                device->CreateOffscreenPlainSurface(16, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, theirs.put(), nullptr),
                S_OK);
            // Both tools' outputs are read with our reader into the same A8R8G8B8 layout as
            // expected.
            ASSERT_EQ(D3DXLoadSurfaceFromFileA(theirs.get(), nullptr, nullptr, file.c_str(), nullptr, D3DX_FILTER_NONE,
                                               0, nullptr),
                      S_OK);
            const std::vector<std::uint32_t> read = readSurfacePixels(theirs.get());
            // Only the three colour channels are compared, so alpha is not compared.
            for (std::size_t i = 0; i < read.size(); ++i)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(static_cast<int>((read[i] >> (8 * c)) & 0xFF),
                                static_cast<int>((expected[i] >> (8 * c)) & 0xFF), tolerance)
                        << "pixel " << i << " channel " << c;
        }
    }
}

TEST(SaveImage, Buffers)
{
    ComRef<ID3DXBuffer> buffer;
    // A new 10-byte buffer must report its size and hold zeros.
    ASSERT_EQ(D3DXCreateBuffer(10, buffer.put()), S_OK);
    ASSERT_EQ(buffer->GetBufferSize(), 10u);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
    EXPECT_EQ(Bytes(bytes, bytes + 10), Bytes(10, 0));
    void* same = nullptr;
    // QueryInterface for the buffer's own interface returns the same object and adds a reference.
    ASSERT_EQ(buffer->QueryInterface(IID_ID3DXBuffer, &same), S_OK);
    EXPECT_EQ(same, buffer.get());
    // The added reference is released here, leaving the one held by buffer, so Release returns 1.
    EXPECT_EQ(buffer->Release(), 1u);
    // Asking a buffer for an unrelated interface must fail with E_NOINTERFACE.
    EXPECT_EQ(buffer->QueryInterface(IID_ID3DXMatrixStack, &same), E_NOINTERFACE);
    ComRef<ID3DXBuffer> empty;
    // A zero-size buffer is still created, but its pointer is null.
    ASSERT_EQ(D3DXCreateBuffer(0, empty.put()), S_OK);
    EXPECT_EQ(empty->GetBufferPointer(), nullptr);
    // A null out-pointer is refused rather than written through.
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
