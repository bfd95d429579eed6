/*
 * Builds DDS files in memory from a handful of header fields and checks what ReadDds makes of
 * them: the face and level records it chains, the offsets into the caller's bytes they point at,
 * the pixel formats it matches, and its refusals of short, partial or oversized files. Every file
 * goes through ddsFile, which writes the header and fills the data with a repeating pattern, so a
 * record pointing at the wrong offset sees different bytes. The last two tests reach the reader
 * through the D3DX entry points and compare what they report or create with the file.
 */
#include <d3dx.h>

#include "pixel/dxt_blocks.h"
#include "pixel/format_table.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields a DDS header carries that the reader looks at.
struct Header {
    // The defaults make a 4 x 4 record with only the FourCC flag 0x4 and no code, so each helper
    // or case sets the fields it needs; pfSize goes into the record's own size field at offset 76.
    std::uint32_t flags = 0x1007; // caps, height, width, pixel format
    std::uint32_t width = 4, height = 4, depth = 0, mipCount = 0;
    std::uint32_t pfFlags = 0x4, fourCC = 0, bits = 0, red = 0, green = 0, blue = 0, alpha = 0;
    // Written at offset 112, where the reader keeps only the face bits 0xFC00: they must be 0 or
    // all six.
    std::uint32_t caps2 = 0;
    std::uint32_t pfSize = 32;
};

// A DXT1 file: the code beside the default FourCC flag; levels becomes the header's level count,
// where 0 and 1 both give one level.
Header dxt1(std::uint32_t width, std::uint32_t height, std::uint32_t levels)
{
    Header h;
    h.width = width;
    h.height = height;
    h.mipCount = levels;
    h.fourCC = makeFourCC('D', 'X', 'T', '1');
    return h;
}

// A 32-bit layout of ARGB masks; flags 0x41 adds the alpha flag to the RGB one, while 0x40 alone
// makes the same masks X8R8G8B8, as the format cases show.
Header argb(std::uint32_t width, std::uint32_t height, std::uint32_t flags = 0x41)
{
    Header h;
    h.width = width;
    h.height = height;
    h.pfFlags = flags;
    h.bits = 32;
    h.red = 0xFF0000;
    h.green = 0xFF00;
    h.blue = 0xFF;
    h.alpha = 0xFF000000;
    return h;
}

// The header, then data_bytes bytes counting up.
Bytes ddsFile(const Header& h, std::size_t data_bytes)
{
    // 128 header bytes, the magic and the 124 after it, so any palette and the data begin at
    // offset 128.
    Bytes file(128 + data_bytes);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, h.flags);
    put(12, h.height);
    put(16, h.width);
    put(24, h.depth);
    put(28, h.mipCount);
    put(76, h.pfSize);
    put(80, h.pfFlags);
    put(84, h.fourCC);
    put(88, h.bits);
    put(92, h.red);
    put(96, h.green);
    put(100, h.blue);
    put(104, h.alpha);
    // Offsets 4 and 108 are filled for a well-formed header; the reader reads neither.
    put(108, 0x1000);
    put(112, h.caps2);
    // Since 7 is odd, the low byte of i * 7 repeats only every 256 bytes, so neighbouring rows,
    // faces and levels hold different bytes and a wrong pointer or pitch shows in the comparisons.
    for (std::size_t i = 128; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 7);
    return file;
}

HRESULT read(DecodedImage& image, const Bytes& file)
{
    // ReadDds ignores its last argument, so passing true changes nothing.
    return ReadDds(image, file.data(), static_cast<UINT>(file.size()), true);
}

// Both counters include the record they start from, so a lone record counts 1.
int countLevels(const DecodedImage& image)
{
    int n = 0;
    for (const DecodedImage* l = &image; l != nullptr; l = l->nextLevel.get())
        ++n;
    return n;
}

int countFaces(const DecodedImage& image)
{
    int n = 0;
    for (const DecodedImage* f = &image; f != nullptr; f = f->nextFace.get())
        ++n;
    return n;
}

// The smallest level of the first face's chain.
const DecodedImage& lastLevel(const DecodedImage& image)
{
    const DecodedImage* l = &image;
    while (l->nextLevel)
        l = l->nextLevel.get();
    return *l;
}

TEST(DdsReader, ChainsFacesAndVolumes)
{
    // 256 x 256 DXT1, nine levels: 32768 + 8192 + ... + 8 + 8 + 8 bytes.
    std::size_t chain = 0;
    // Sizes 256, 128, ... 1 give nine levels, and s / 2 reaching 0 ends the loop; levels of 2 and
    // 1 pixels still round up to one 8-byte block, so the chain is 43704 bytes.
    for (std::uint32_t s = 256; s >= 1; s /= 2)
        chain += static_cast<std::size_t>((s + 3) / 4) * ((s + 3) / 4) * 8;
    const Bytes mipped = ddsFile(dxt1(256, 256, 9), chain);
    DecodedImage image;
    ASSERT_EQ(read(image, mipped), S_OK);
    EXPECT_EQ(countLevels(image), 9);
    EXPECT_EQ(image.format, D3DFMT_DXT1);
    EXPECT_EQ(image.pixels, mipped.data() + 128) << "nothing copied";
    EXPECT_EQ(image.resourceType, D3DRTYPE_TEXTURE);
    const DecodedImage& smallest = lastLevel(image);
    EXPECT_EQ(smallest.width, 1u);
    EXPECT_EQ(smallest.rowPitch, 8u);
    EXPECT_EQ(smallest.slicePitch, 8u);
    // The smallest level fills the file's last 8 bytes, so each level starts where the one before
    // it ended.
    EXPECT_EQ(smallest.pixels, mipped.data() + 128 + chain - 8);

    // One byte short of the last level.
    const Bytes short_file(mipped.begin(), mipped.end() - 1);
    DecodedImage cut;
    // The last level needs 8 bytes with 7 left, and the whole read fails rather than dropping that
    // level.
    EXPECT_EQ(read(cut, short_file), E_FAIL);

    // A cube map: six faces of one level each, one after the other.
    Header cube = argb(8, 8);
    // 0xFE00 masked with 0xFC00 keeps all six face bits; 8 x 8 pixels of 4 bytes make 256 bytes a
    // face.
    cube.caps2 = 0xFE00;
    const Bytes cube_file = ddsFile(cube, 6 * 256);
    DecodedImage faces;
    ASSERT_EQ(read(faces, cube_file), S_OK);
    EXPECT_EQ(countFaces(faces), 6);
    EXPECT_EQ(faces.resourceType, D3DRTYPE_CUBETEXTURE);
    // The third face starts after two faces of 256 bytes.
    EXPECT_EQ(faces.nextFace->nextFace->pixels, cube_file.data() + 128 + 2 * 256);
    cube.caps2 = 0x1E00; // four faces
    DecodedImage partial;
    // Masked, 0x1E00 leaves 0x1C00, neither 0 nor all six bits, so the file is refused though
    // every byte is present.
    EXPECT_EQ(read(partial, ddsFile(cube, 6 * 256)), E_FAIL);

    // A volume of 64 x 64 x 4 in three levels.
    Header volume = argb(64, 64);
    // Only with 0x800000 in the header flags is the depth field read; otherwise depth is 1.
    volume.flags |= 0x800000;
    volume.depth = 4;
    volume.mipCount = 3;
    // Slices of 64 x 64 pixels at 4 bytes are 16384 bytes; depth halves 4, 2, 1 as the sides halve
    // 64, 32, 16. The full chain would allow seven levels, the header asks three.
    const Bytes volume_file = ddsFile(volume, 16384 * 4 + 4096 * 2 + 1024);
    DecodedImage slices;
    ASSERT_EQ(read(slices, volume_file), S_OK);
    EXPECT_EQ(slices.resourceType, D3DRTYPE_VOLUMETEXTURE);
    const std::uint32_t depths[3] = {4, 2, 1}, slice_sizes[3] = {16384, 4096, 1024};
    const DecodedImage* level = &slices;
    for (int i = 0; i < 3; ++i, level = level->nextLevel.get()) {
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->depth, depths[i]);
        EXPECT_EQ(level->slicePitch, slice_sizes[i]);
    }
    // The third record has no nextLevel: the chain stops at the header's count.
    EXPECT_EQ(level, nullptr);
}

TEST(DdsReader, PixelFormatsMatchByTheirFlagsAndFields)
{
    struct Case {
        const char* name;
        Header header;
        D3DFORMAT format; // D3DFMT_UNKNOWN: refused
    };
    // A record described by masks; the loop below sets its size to 4 x 4.
    auto rgb = [](std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                  std::uint32_t a) {
        Header h;
        h.pfFlags = flags;
        h.bits = bits;
        h.red = r;
        h.green = g;
        h.blue = b;
        h.alpha = a;
        return h;
    };
    // A FourCC record; flags may add bits beside 0x4, as the YUY2 case does.
    auto code = [](std::uint32_t four_cc, std::uint32_t flags = 0x4) {
        Header h;
        h.pfFlags = flags;
        h.fourCC = four_cc;
        return h;
    };
    Header wrong_size = argb(4, 4);
    // 24 in the size field is the only change from the accepted A8R8G8B8 record, yet it is
    // refused.
    wrong_size.pfSize = 24;
    const Case cases[] = {
        {"ARGB masks with the alpha flag", argb(4, 4), D3DFMT_A8R8G8B8},
        {"ARGB masks without it: the flags decide", argb(4, 4, 0x40), D3DFMT_X8R8G8B8},
        {"10-bit red mask 0x3FF00000", rgb(0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000), D3DFMT_A2B10G10R10},
        {"10-bit red mask 0x3FF", rgb(0x41, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000), D3DFMT_A2R10G10B10},
        {"luminance by its masks, whatever its bit count", rgb(0x20000, 99, 0xFF, 0, 0, 0), D3DFMT_L8},
        {"luminance and alpha", rgb(0x20001, 8, 0xF, 0, 0, 0xF0), D3DFMT_A4L4},
        {"bump", rgb(0x80000, 16, 0xFF, 0xFF00, 0, 0), D3DFMT_V8U8},
        {"depth: the z mask where green is", rgb(0x400, 16, 0, 0xFFFF, 0, 0), D3DFMT_D16_LOCKABLE},
        {"four-character code", code(makeFourCC('D', 'X', 'T', '5')), D3DFMT_DXT5},
        {"a code with other flags beside it", code(makeFourCC('Y', 'U', 'Y', '2'), 0x4 | 0x40 | 0x1), D3DFMT_YUY2},
        {"a format number in the code field", code(113), D3DFMT_A16B16G16R16F},
        {"an unknown code", code(makeFourCC('A', 'T', 'I', '2')), D3DFMT_UNKNOWN},
        {"masks of no row", rgb(0x40, 32, 0xFF, 0xFF, 0xFF, 0), D3DFMT_UNKNOWN},
        {"a pixel format record of the wrong size", wrong_size, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header h = c.header;
        h.width = h.height = 4;
        DecodedImage image;
        // 256 bytes: 16 per pixel of a 4 x 4 level, more than any accepted case needs, so each
        // refusal comes from the pixel-format record.
        const HRESULT hr = read(image, ddsFile(h, 4 * 4 * 16));
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(hr, E_FAIL);
        } else {
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(image.format, c.format);
        }
    }
}

TEST(DdsReader, PalettesAndCounts)
{
    Header p8;
    // Flag 0x20 with 8 bits matches P8, whose 256 four-byte palette entries sit between the header
    // and the pixels.
    p8.pfFlags = 0x20;
    p8.bits = 8;
    p8.mipCount = 0; // one level
    // The 1024 palette bytes, then 16 one-byte pixels.
    const Bytes with_palette = ddsFile(p8, 1024 + 16);
    DecodedImage image;
    ASSERT_EQ(read(image, with_palette), S_OK);
    EXPECT_EQ(image.format, D3DFMT_P8);
    EXPECT_EQ(countLevels(image), 1);
    // Palette and pixels both point into the file itself.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(image.palette), with_palette.data() + 128);
    EXPECT_EQ(image.pixels, with_palette.data() + 128 + 1024);
    DecodedImage no_palette;
    // 1000 bytes cannot hold the 1024-byte palette.
    EXPECT_EQ(read(no_palette, ddsFile(p8, 1000)), E_FAIL);

    // Not a DDS file, or one with its header cut: not this reader's.
    DecodedImage other;
    // These bytes begin "DDDD", not the "DDS " magic.
    EXPECT_EQ(read(other, Bytes(200, 'D')), E_FAIL);
    const Bytes whole = ddsFile(dxt1(4, 4, 1), 8);
    // 127 bytes, one short of the 128-byte header, which is checked before any field is read.
    EXPECT_EQ(read(other, Bytes(whole.begin(), whole.begin() + 127)), E_FAIL);
}

// Sizes and counts no data can back: refused or cut at the full chain, with
// no record past the caller's bytes and no long chain of records.
TEST(DdsReader, HostileSizesAndCounts)
{
    struct Case {
        const char* name;
        Header header;
        std::size_t data;
        HRESULT result;
        int levels;
    };
    // A DXT1 row of 2^31 pixels is 2^29 blocks of 8 bytes, 2^32 bytes: past 32 bits and past the
    // 4096 bytes of data.
    Header wide = dxt1(0x80000000u, 4, 1);
    Header tall_volume = argb(4, 4);
    tall_volume.flags |= 0x800000;
    // With the volume flag, 2^32 - 1 slices of 64 bytes: far more than the data, and in 64 bits
    // the size cannot wrap to a small one.
    tall_volume.depth = 0xFFFFFFFFu;
    // A count of 0xFFFFFFFF is cut at the full chain, the bit width of the largest side: 3 levels
    // for 4 x 4 (4, 2, 1, 24 bytes) and 1 for 1 x 1, whose megabyte of data stays unused. 65535
    // squared in DXT1 needs 2^31 bytes; a side of 0 is refused before anything else.
    const Case cases[] = {
        {"a 2^31-wide level", wide, 4096, E_FAIL, 0},
        {"2^32 - 1 slices", tall_volume, 4096, E_FAIL, 0},
        {"4 billion levels of a 4 x 4 image", dxt1(4, 4, 0xFFFFFFFFu), 4096, S_OK, 3},
        {"4 billion levels of a 1 x 1 image", dxt1(1, 1, 0xFFFFFFFFu), 1 << 20, S_OK, 1},
        {"width and height of 65535 over a small file", dxt1(65535, 65535, 1), 4096, E_FAIL, 0},
        {"no columns and 2^31 rows", dxt1(0, 0x80000010u, 1), 4096, E_FAIL, 0},
        {"one column and no rows", dxt1(1, 0, 1), 4096, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = ddsFile(c.header, c.data);
        DecodedImage image;
        ASSERT_EQ(read(image, file), c.result);
        if (c.result != S_OK)
            continue;
        EXPECT_EQ(countLevels(image), c.levels);
        // However the chain was cut, every record must lie between the header's end and the end of
        // the caller's bytes.
        for (const DecodedImage* l = &image; l != nullptr; l = l->nextLevel.get()) {
            const auto* p = static_cast<const std::uint8_t*>(l->pixels);
            EXPECT_GE(p, file.data() + 128);
            EXPECT_LE(p + static_cast<std::size_t>(l->slicePitch) * l->depth, file.data() + file.size());
        }
    }
}

TEST(DdsReader, LoadReportsTheFile)
{
    // 16 x 16 ARGB, three levels a face: 1024, 256 and 64 bytes.
    Header cube = argb(16, 16);
    cube.caps2 = 0xFE00;
    cube.mipCount = 3;
    const Bytes file = ddsFile(cube, 6 * (1024 + 256 + 64));
    D3DXIMAGE_INFO info{};
    // Goes through Load without decoding pixels; the level count is that of the first face's
    // chain.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.MipLevels, 3u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
}

// A DXT1 file with its chain becomes a DXT1 texture whose levels are the
// file's bytes, a cube-map file a cube texture, a volume file a volume
// texture; asked for A8R8G8B8, the blocks are decoded.
TEST(DdsReader, FilesBecomeTextures)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    std::size_t chain = 0;
    // 64 down to 1: seven levels, 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 2744 bytes.
    for (std::uint32_t s = 64; s >= 1; s /= 2)
        chain += static_cast<std::size_t>((s + 3) / 4) * ((s + 3) / 4) * 8;
    const Bytes file = ddsFile(dxt1(64, 64, 7), chain);
    ComRef<IDirect3DTexture9> texture;
    // D3DX_FROM_FILE and D3DFMT_FROM_FILE keep the file's seven levels and DXT1, so each level
    // should hold the file's bytes unchanged.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device.get(), file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE,
                  0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture.put()),
              S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    // Walks the file's chain in order across all levels, the consecutive layout the reader points
    // into.
    std::size_t at = 128;
    for (UINT level = 0; level < 7; ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        EXPECT_EQ(desc.Format, D3DFMT_DXT1);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        const UINT blocks = (desc.Width + 3) / 4, rows = (desc.Height + 3) / 4;
        // One row of blocks at a time, because the locked pitch may be wider than a row's bytes.
        for (UINT r = 0; r < rows; ++r, at += blocks * 8)
            EXPECT_EQ(std::memcmp(static_cast<const BYTE*>(locked.pBits) + r * locked.Pitch, &file[at], blocks * 8), 0)
                << "level " << level << " row " << r;
        texture->UnlockRect(level);
    }

    // A cube-map file becomes a cube texture, each face the file's bytes.
    Header cube_header = argb(8, 8);
    cube_header.caps2 = 0xFE00;
    const Bytes cube_file = ddsFile(cube_header, 6 * 256);
    ComRef<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(
                  device.get(), cube_file.data(), static_cast<UINT>(cube_file.size()), D3DX_DEFAULT, 1, 0,
                  D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, cube.put()),
              S_OK);
    // Face f starts 256 bytes after face f - 1; each of its 8 rows is 32 bytes.
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (UINT r = 0; r < 8; ++r)
            EXPECT_EQ(std::memcmp(static_cast<const BYTE*>(locked.pBits) + r * locked.Pitch,
                                  &cube_file[128 + face * 256 + r * 32], 32),
                      0)
                << "face " << face << " row " << r;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }

    // A volume file becomes a volume texture, each slice the file's bytes.
    Header volume_header = argb(4, 4);
    volume_header.flags |= 0x800000;
    volume_header.depth = 2;
    // 4 x 4 x 2 at 4 bytes: 64 bytes a slice, 16 a row.
    const Bytes volume_file = ddsFile(volume_header, 2 * 64);
    ComRef<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(
                  device.get(), volume_file.data(), static_cast<UINT>(volume_file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                  D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                  nullptr, volume.put()),
              S_OK);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), S_OK);
    // Offsets in the box use its own pitches; those in the file use the packed sizes.
    for (UINT z = 0; z < 2; ++z)
        for (UINT r = 0; r < 4; ++r)
            EXPECT_EQ(std::memcmp(static_cast<const BYTE*>(box.pBits) + z * box.SlicePitch + r * box.RowPitch,
                                  &volume_file[128 + z * 64 + r * 16], 16),
                      0)
                << "slice " << z << " row " << r;
    volume->UnlockBox(0);

    ComRef<IDirect3DTexture9> decoded;
    // Asking for A8R8G8B8 and one level makes the first level's DXT1 blocks be decoded.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, decoded.put()),
              S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(decoded->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    D3DXCOLOR block[16];
    // The expected colours: the file's first block, decoded directly by DecodeDXT1Block.
    DecodeDXT1Block(block, &file[128]);
    // Rounds a channel of 0..1 to the nearest of 0..255: 0.5 gives 128.
    auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    for (int i = 0; i < 16; ++i) {
        // Packed as the A8R8G8B8 word: alpha in the top byte, blue in the bottom.
        const std::uint32_t expected =
            byte(block[i].a) << 24 | byte(block[i].r) << 16 | byte(block[i].g) << 8 | byte(block[i].b);
        std::uint32_t pixel;
        // Pixel i sits at row i / 4, column i % 4, 4 bytes a pixel: pixel 5 is at row 1, byte 4.
        std::memcpy(&pixel, static_cast<const BYTE*>(locked.pBits) + (i / 4) * locked.Pitch + (i % 4) * 4, 4);
        EXPECT_EQ(pixel, expected) << "pixel " << i;
    }
    decoded->UnlockRect(0);
}

} // namespace
