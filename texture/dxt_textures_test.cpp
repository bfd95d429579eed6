// Block-compressed textures and surfaces through the public functions:
// pictures compressed with their mip chains, and loads between DXT and
// A8R8G8B8 surfaces over rectangles that cut blocks.
#include <d3dx.h>

#include "testing/jpeg_writer.h"
#include "testing/photo.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillon;

namespace {

ComRef<IDirect3DSurface9> plainSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
              S_OK);
    return surface;
}

// Any surface's pixels as A8R8G8B8, converted without filtering.
std::vector<std::uint32_t> pixelsOf(IDirect3DDevice9* device, IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), S_OK);
    ComRef<IDirect3DSurface9> copy = plainSurface(device, desc.Width, desc.Height, D3DFMT_A8R8G8B8);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(copy.get(), nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              S_OK);
    return readSurfacePixels(copy.get());
}

// The bytes of a surface as locked, rows of blocks for DXT.
std::vector<BYTE> bytesOf(IDirect3DSurface9* surface, UINT rows, UINT row_bytes)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<BYTE> bytes(static_cast<std::size_t>(rows) * row_bytes);
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(&bytes[static_cast<std::size_t>(y) * row_bytes],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, row_bytes);
    surface->UnlockRect();
    return bytes;
}

double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool with_alpha)
{
    double sum = 0.0;
    const int channels = with_alpha ? 4 : 3;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < channels; ++c) {
            const double d =
                static_cast<double>((a[i] >> (8 * c)) & 0xFF) - static_cast<double>((b[i] >> (8 * c)) & 0xFF);
            sum += d * d;
        }
    }
    const double mse = sum / (static_cast<double>(a.size()) * channels);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A 256 x 256 photograph-like JPEG into DXT1 and DXT5 textures with their
// nine levels. Level 0 against the same picture's A8R8G8B8 texture measured
// 37.6 dB for both formats. Every smaller level is the level above, decoded,
// box-filtered and compressed: the bytes a load from that level gives. (The
// picture's detail at 16 x 16 and below is more than a block's two end
// colours can hold, so those levels are far from the uncompressed chain.)
TEST(DxtTextures, PicturesBecomeCompressedTexturesWithFullMipChains)
{
    const std::vector<std::uint8_t> file = writeJpeg(256, 256, 3, photoSamples(256, 256, 3).data(), 90);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    auto create = [&](D3DFORMAT format) {
        ComRef<IDirect3DTexture9> texture;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      texture.put()),
                  S_OK);
        return texture;
    };
    ComRef<IDirect3DTexture9> plain = create(D3DFMT_A8R8G8B8);
    ASSERT_TRUE(plain);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        ComRef<IDirect3DTexture9> compressed = create(format);
        ASSERT_TRUE(compressed);
        ASSERT_EQ(compressed->GetLevelCount(), 9u);
        ComRef<IDirect3DSurface9> top, plain_top;
        ASSERT_EQ(compressed->GetSurfaceLevel(0, top.put()), S_OK);
        ASSERT_EQ(plain->GetSurfaceLevel(0, plain_top.put()), S_OK);
        EXPECT_GT(psnr(pixelsOf(device.get(), top.get()), pixelsOf(device.get(), plain_top.get()), true), 37.0);

        const UINT block_bytes = format == D3DFMT_DXT1 ? 8 : 16;
        for (UINT level = 1; level < 9; ++level) {
            SCOPED_TRACE(level);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(compressed->GetLevelDesc(level, &desc), S_OK);
            EXPECT_EQ(desc.Format, format);
            EXPECT_EQ(desc.Width, 256u >> level);
            ComRef<IDirect3DSurface9> above, here;
            ASSERT_EQ(compressed->GetSurfaceLevel(level - 1, above.put()), S_OK);
            ASSERT_EQ(compressed->GetSurfaceLevel(level, here.put()), S_OK);
            ComRef<IDirect3DSurface9> filtered = plainSurface(device.get(), desc.Width, desc.Height, format);
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(filtered.get(), nullptr, nullptr, above.get(), nullptr, nullptr,
                                                 D3DX_FILTER_BOX | D3DX_FILTER_DITHER, 0),
                      S_OK);
            const UINT rows = (desc.Height + 3) / 4, row_bytes = (desc.Width + 3) / 4 * block_bytes;
            EXPECT_EQ(bytesOf(here.get(), rows, row_bytes), bytesOf(filtered.get(), rows, row_bytes));
        }
    }
}

// Writing a rectangle into a DXT surface: the blocks it does not touch keep
// their bytes and a block wholly inside takes the new colour (the blocks it
// cuts are read back first; the pixel tests check that to the bit). Reading
// a rectangle that cuts blocks gives those pixels of the whole.
TEST(DxtTextures, LoadsIntoCompressedSurfacesOverRectanglesThatCutBlocks)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    const std::vector<std::uint8_t> rgba = photoSamples(16, 16, 4);
    std::vector<std::uint32_t> argb(16 * 16);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<std::uint32_t>(rgba[4 * i + 3]) << 24 | rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 |
                  rgba[4 * i + 2];
    const RECT whole = {0, 0, 16, 16};
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        ComRef<IDirect3DSurface9> surface = plainSurface(device.get(), 16, 16, format);
        ASSERT_TRUE(surface);
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface.get(), nullptr, nullptr, argb.data(), D3DFMT_A8R8G8B8, 16 * 4,
                                            nullptr, &whole, D3DX_FILTER_NONE, 0),
                  S_OK);
        const UINT block_bytes = format == D3DFMT_DXT1 ? 8 : 16;
        const std::vector<BYTE> blocks_before = bytesOf(surface.get(), 4, 4 * block_bytes);

        const std::uint32_t red = 0xFFFF0000;
        const std::vector<std::uint32_t> solid(8 * 9, red);
        const RECT source = {0, 0, 8, 9}, target = {3, 5, 11, 14};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface.get(), nullptr, &target, solid.data(), D3DFMT_A8R8G8B8, 8 * 4,
                                            nullptr, &source, D3DX_FILTER_NONE, 0),
                  S_OK);
        const std::vector<BYTE> blocks_after = bytesOf(surface.get(), 4, 4 * block_bytes);
        const std::vector<std::uint32_t> after = pixelsOf(device.get(), surface.get());
        for (UINT by = 0; by < 4; ++by) {
            for (UINT bx = 0; bx < 4; ++bx) {
                const bool touched = 4 * bx + 4 > 3 && 4 * bx < 11 && 4 * by + 4 > 5 && 4 * by < 14;
                if (touched)
                    continue;
                const std::size_t at = by * 4 * block_bytes + bx * block_bytes;
                EXPECT_EQ(std::memcmp(&blocks_before[at], &blocks_after[at], block_bytes), 0)
                    << "block " << bx << ", " << by;
            }
        }
        // The one block wholly inside holds the colour alone.
        for (LONG y = 8; y < 12; ++y)
            for (LONG x = 4; x < 8; ++x)
                EXPECT_EQ(after[static_cast<std::size_t>(y) * 16 + x], red) << x << ", " << y;

        // Reading a rectangle that cuts blocks gives exactly those pixels of
        // the whole surface.
        const RECT part = {5, 3, 13, 9};
        ComRef<IDirect3DSurface9> window = plainSurface(device.get(), 8, 6, D3DFMT_A8R8G8B8);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(window.get(), nullptr, nullptr, surface.get(), nullptr, &part,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        const std::vector<std::uint32_t> read = readSurfacePixels(window.get());
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 8; ++x)
                ASSERT_EQ(read[static_cast<std::size_t>(y) * 8 + x],
                          after[static_cast<std::size_t>(y + part.top) * 16 + x + part.left])
                    << x << ", " << y;
    }
}

} // namespace
