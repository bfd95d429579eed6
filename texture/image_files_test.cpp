// Every file type the library reads, through every public entry point that
// takes a file's bytes: the image info, the surface and volume loads and the
// three texture creations.
#include <d3dx.h>

#include "testing/jpeg_writer.h"
#include "testing/little_endian.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The picture every file holds, 2 x 2, top row first, as A8R8G8B8.
const std::vector<std::uint32_t> kPicture = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};

// Takes the byte at the given bit shift of an A8R8G8B8 value: 0 for blue, 8 for green and 16 for
// red.
std::uint8_t channel(std::uint32_t argb, int shift) { return static_cast<std::uint8_t>(argb >> shift); }

// 24-bit, bottom row first, rows padded to 8 bytes.
Bytes bareBitmap()
{
    Bytes dib;
    // The info header's size of 40, then width 2 and height 2. A positive height marks rows stored
    // bottom first.
    for (std::uint32_t v : {40u, 2u, 2u})
        put32(dib, v);
    put16(dib, 1);
    put16(dib, 24);
    // Compression, image size, both resolutions and both colour counts, all zero.
    for (int i = 0; i < 6; ++i)
        put32(dib, 0);
    // Row 1 comes first because rows are stored bottom first. Each pixel is written blue, green,
    // red.
    for (int y : {1, 0}) {
        for (int x = 0; x < 2; ++x)
            for (int shift : {0, 8, 16})
                dib.push_back(channel(kPicture[2 * y + x], shift));
        // Six bytes of pixels are padded with two zeros to the 8-byte row.
        dib.push_back(0);
        dib.push_back(0);
    }
    return dib;
}

Bytes bitmapFile()
{
    const Bytes dib = bareBitmap();
    Bytes file = {'B', 'M'};
    // The file header: the total size, four reserved zero bytes, then the pixel offset past both
    // headers, 54.
    put32(file, static_cast<std::uint32_t>(14 + dib.size()));
    put32(file, 0);
    put32(file, 14 + 40);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// 24-bit true colour, top row first.
Bytes tgaFile()
{
    // No id and no colour map, image type 2, then the map and origin fields at zero.
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(file, 2);
    put16(file, 2);
    file.push_back(24);
    // Descriptor 0x20 marks the rows top first, so pixels follow in kPicture's order.
    file.push_back(0x20);
    for (std::uint32_t p : kPicture)
        for (int shift : {0, 8, 16})
            file.push_back(channel(p, shift));
    return file;
}

Bytes ppmFile()
{
    // The comment line checks that the reader skips header comments. Pixels follow as red, green,
    // blue.
    const std::string header = "P6\n# two by two\n2 2\n255\n";
    Bytes file(header.begin(), header.end());
    for (std::uint32_t p : kPicture)
        for (int shift : {16, 8, 0})
            file.push_back(channel(p, shift));
    return file;
}

Bytes jpegFile()
{
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t p : kPicture)
        for (int shift : {16, 8, 0})
            rgb.push_back(channel(p, shift));
    // JPEG is lossy, so this case compares only the number of pixels read back.
    return writeJpeg(2, 2, 3, rgb.data(), 100);
}

// Reads a 2x2 slice at 8 bytes a row, stepping by the locked row pitch. A failed lock returns an
// empty vector, which fails any pixel comparison.
std::vector<std::uint32_t> volumePixels(IDirect3DVolume9* volume)
{
    D3DLOCKED_BOX locked{};
    std::vector<std::uint32_t> pixels(4);
    if (FAILED(volume->LockBox(&locked, nullptr, D3DLOCK_READONLY)))
        return {};
    for (int y = 0; y < 2; ++y)
        std::memcpy(&pixels[2 * y], static_cast<const BYTE*>(locked.pBits) + y * locked.RowPitch, 8);
    volume->UnlockBox();
    return pixels;
}

TEST(ImageFiles, EveryTypeThroughEveryEntryPoint)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    struct Case {
        const char* name;
        Bytes file;
        D3DXIMAGE_FILEFORMAT type;
        D3DFORMAT format;
        bool exact; // the pixels are the picture's (JPEG is lossy)
    };
    const Case cases[] = {
        {"BMP", bitmapFile(), D3DXIFF_BMP, D3DFMT_R8G8B8, true},
        {"DIB", bareBitmap(), D3DXIFF_DIB, D3DFMT_R8G8B8, true},
        {"TGA", tgaFile(), D3DXIFF_TGA, D3DFMT_R8G8B8, true},
        {"PPM", ppmFile(), D3DXIFF_PPM, D3DFMT_X8R8G8B8, true},
        {"JPEG", jpegFile(), D3DXIFF_JPG, D3DFMT_X8R8G8B8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const void* data = c.file.data();
        const auto size = static_cast<UINT>(c.file.size());
        auto check_pixels = [&](const std::vector<std::uint32_t>& got) {
            if (c.exact)
                EXPECT_EQ(got, kPicture);
            else
                EXPECT_EQ(got.size(), kPicture.size());
        };

        // Each format must report its file type, the pixel format the reader picks for it, and the
        // 2 by 2 size.
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(data, size, &info), S_OK);
        EXPECT_EQ(info.ImageFileFormat, c.type);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.Width, 2u);
        EXPECT_EQ(info.Height, 2u);

        ComRef<IDirect3DSurface9> surface;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
                  S_OK);
        // With no filter and a 2 by 2 destination, the exact cases expect the picture back word
        // for word.
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, data, size, nullptr,
                                                  D3DX_FILTER_NONE, 0, nullptr),
                  S_OK);
        check_pixels(readSurfacePixels(surface.get()));

        ComRef<IDirect3DVolumeTexture9> volume_texture;
        ASSERT_EQ(device->CreateVolumeTexture(2, 2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, volume_texture.put(),
                                              nullptr),
                  S_OK);
        ComRef<IDirect3DVolume9> volume;
        ASSERT_EQ(volume_texture->GetVolumeLevel(0, volume.put()), S_OK);
        ASSERT_EQ(D3DXLoadVolumeFromFileInMemory(volume.get(), nullptr, nullptr, data, size, nullptr, D3DX_FILTER_NONE,
                                                 0, nullptr),
                  S_OK);
        check_pixels(volumePixels(volume.get()));

        ComRef<IDirect3DTexture9> texture;
        // Default width and height take the file's size. One level with D3DX_FILTER_NONE leaves
        // the top level to be checked like the plain surface.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), data, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                      0, nullptr, nullptr, texture.put()),
                  S_OK);
        ComRef<IDirect3DSurface9> top;
        ASSERT_EQ(texture->GetSurfaceLevel(0, top.put()), S_OK);
        check_pixels(readSurfacePixels(top.get()));

        ComRef<IDirect3DVolumeTexture9> created_volume;
        // Only success is checked for the created volume texture.
        EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device.get(), data, size, created_volume.put()), S_OK);
        // A flat picture has no six faces to make a cube of.
        ComRef<IDirect3DCubeTexture9> cube;
        EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device.get(), data, size, cube.put()), E_FAIL);
    }
}

} // namespace
