/*
 * Checks D3DXFilterTexture by building each expected mip level directly with the Blitter and
 * comparing pixels word for word. fill puts a fixed pattern in level 0. level fetches surfaces.
 * blitted reads a source surface into memory, describes both sides as tightly packed 4-byte pixel
 * regions and runs one Blt with the filter the texture call should have chosen. The tests cover
 * the default filter for power-of-two and other sizes, the source level bounds, cube faces, the
 * gamma flag rules and volume textures.
 */
#include <d3dx/filter_texture.h>

#include "pixel/blitter.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// Writes a pattern that varies by column, row and seed, with alpha forced opaque, so each level
// and face gets distinct content. It assumes 4 bytes a pixel, and every caller creates A8R8G8B8
// surfaces.
void fill(IDirect3DSurface9* surface, std::uint32_t seed)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows are stepped by the locked pitch, which can be wider than the width times four.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x)
            row[x] = (seed + x * 0x01030507u + y * 0x0B0D1113u) | 0xFF000000u;
    }
    surface->UnlockRect();
}

// What the blitter makes of `from` at the size of `to` with `filter`.
std::vector<std::uint32_t> blitted(IDirect3DSurface9* from, IDirect3DSurface9* to, DWORD filter)
{
    D3DSURFACE_DESC fd, td;
    from->GetDesc(&fd);
    to->GetDesc(&td);
    std::vector<std::uint32_t> source = readSurfacePixels(from);
    std::vector<std::uint32_t> result(static_cast<std::size_t>(td.Width) * td.Height);
    // Both regions assume 4 bytes a pixel with no row padding, matching the vectors and the
    // A8R8G8B8 surfaces. Each box covers a single slice.
    const D3DBOX from_box = {0, 0, fd.Width, fd.Height, 0, 1}, to_box = {0, 0, td.Width, td.Height, 0, 1};
    ImageRegion s = describePixels(source.data(), fd.Format, fd.Width * 4, 0, from_box, from_box);
    ImageRegion d = describePixels(result.data(), td.Format, td.Width * 4, 0, to_box, to_box);
    Blitter blitter;
    EXPECT_EQ(blitter.Blt(d, s, filter), S_OK);
    return result;
}

// A failed lookup is recorded as a test failure, and the returned reference is then empty.
ComRef<IDirect3DSurface9> level(IDirect3DTexture9* texture, UINT i)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(i, surface.put()), S_OK);
    return surface;
}

// Sixteen by eight with a full chain gives five levels: 16x8, 8x4, 4x2, 2x1 and 1x1. Both sizes
// are powers of two, so the default is box halving, and each level is checked against the level
// above as that level now stands.
TEST(FilterTexture, PowerOfTwoBoxChainsFromTheLevelAbove)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    fill(level(texture.get(), 0).get(), 5);
    // With both defaults, the source level becomes 0 and the filter is chosen from level 0's size.
    ASSERT_EQ(D3DXFilterTexture(texture.get(), nullptr, D3DX_DEFAULT, D3DX_DEFAULT), S_OK);
    for (UINT i = 1; i < texture->GetLevelCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        // Each level is the box halving of the level above as it now stands.
        EXPECT_EQ(readSurfacePixels(level(texture.get(), i).get()),
                  blitted(level(texture.get(), i - 1).get(), level(texture.get(), i).get(), D3DX_FILTER_BOX));
    }
}

TEST(FilterTexture, OtherSizesUseTheTentFilterFromTheSourceLevel)
{
    // Scratch textures take any size with a full chain.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    // Twelve by six is not a power of two, so the default is the tent filter with dither. Each
    // level is compared with a blit straight from level 0: 6x3 at level 1 and 3x1 at level 2.
    ASSERT_EQ(device->CreateTexture(12, 6, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, texture.put(), nullptr), S_OK);
    fill(level(texture.get(), 0).get(), 9);
    ASSERT_EQ(D3DXFilterTexture(texture.get(), nullptr, 0, D3DX_DEFAULT), S_OK);
    for (UINT i = 1; i < 3; ++i)
        EXPECT_EQ(readSurfacePixels(level(texture.get(), i).get()),
                  blitted(level(texture.get(), 0).get(), level(texture.get(), i).get(),
                          D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER))
            << "level " << i;
}

TEST(FilterTexture, LevelsAboveTheSourceStayAndBadCallsAreRefused)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    // Each level gets its own seed (0, 100, 200, ...), so a level left alone can be told from one
    // that was rewritten.
    for (UINT i = 0; i < texture->GetLevelCount(); ++i)
        fill(level(texture.get(), i).get(), 100 * i);
    std::vector<std::vector<std::uint32_t>> before;
    for (UINT i = 0; i < texture->GetLevelCount(); ++i)
        before.push_back(readSurfacePixels(level(texture.get(), i).get()));
    // Point filtering from level 2 must leave levels 0 to 2 as they were and rewrite level 3 from
    // level 2.
    ASSERT_EQ(D3DXFilterTexture(texture.get(), nullptr, 2, D3DX_FILTER_POINT), S_OK);
    for (UINT i = 0; i <= 2; ++i)
        EXPECT_EQ(readSurfacePixels(level(texture.get(), i).get()), before[i]) << "level " << i;
    EXPECT_NE(readSurfacePixels(level(texture.get(), 3).get()), before[3]);

    // A 16 by 16 full chain has five levels, so last is 4. Starting there succeeds with nothing to
    // do, while one past it and a null texture are refused.
    const UINT last = texture->GetLevelCount() - 1;
    EXPECT_EQ(D3DXFilterTexture(texture.get(), nullptr, last, D3DX_DEFAULT), S_OK);
    EXPECT_EQ(D3DXFilterTexture(texture.get(), nullptr, last + 1, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
}

TEST(FilterTexture, EveryCubeFaceIsFiltered)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DCubeTexture9> cube;
    // Each of the six faces gets its own seed, so a face filtered from another face's data would
    // show.
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    for (UINT face = 0; face < 6; ++face) {
        ComRef<IDirect3DSurface9> top;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, top.put()), S_OK);
        fill(top.get(), face * 77);
    }
    // Only the triangle filter is asked for. The call adds mirror addressing for cubes, which is
    // why the expected blit below carries D3DX_FILTER_MIRROR.
    ASSERT_EQ(D3DXFilterTexture(cube.get(), nullptr, 0, D3DX_FILTER_TRIANGLE), S_OK);
    for (UINT face = 0; face < 6; ++face) {
        ComRef<IDirect3DSurface9> top, next;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, top.put()), S_OK);
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 1, next.put()), S_OK);
        // Mirror addressing at the edges, as cube faces need.
        EXPECT_EQ(readSurfacePixels(next.get()),
                  blitted(top.get(), next.get(), D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR))
            << "face " << face;
    }
}

TEST(FilterTexture, GammaFlagsGoTogetherOrNotAtAll)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // Each call builds a fresh 8 by 8 two-level texture and filters it with the given flags. It
    // returns level 1 paired with a blit of level 0 that has both gamma flags set.
    auto filtered = [&](DWORD filter) {
        ComRef<IDirect3DTexture9> texture;
        EXPECT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
        fill(level(texture.get(), 0).get(), 3);
        EXPECT_EQ(D3DXFilterTexture(texture.get(), nullptr, 0, filter), S_OK);
        return std::make_pair(readSurfacePixels(level(texture.get(), 1).get()),
                              blitted(level(texture.get(), 0).get(), level(texture.get(), 1).get(),
                                      D3DX_FILTER_TRIANGLE | D3DX_FILTER_SRGB));
    };
    // The result with no gamma flags, the baseline for the source-only case.
    const auto plain = filtered(D3DX_FILTER_TRIANGLE);
    // The source's flag alone is dropped: the same as no flag.
    EXPECT_EQ(filtered(D3DX_FILTER_TRIANGLE | D3DX_FILTER_SRGB_IN).first, plain.first);
    // The destination's flag brings the source's with it.
    const auto out = filtered(D3DX_FILTER_TRIANGLE | D3DX_FILTER_SRGB_OUT);
    // With SRGB_OUT the call also sets SRGB_IN, so level 1 matches the blit with both flags.
    // Gamma-aware averaging gives different bytes from the plain result.
    EXPECT_EQ(out.first, out.second);
    EXPECT_NE(out.first, plain.first);
}

TEST(FilterTexture, VolumesHalveInThreeDimensionsAndStaticVideoVolumesAreRefused)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DVolumeTexture9> volume;
    // Four float channels make 16 bytes a texel and 64 bytes a row of four texels. That is what
    // each memcpy below copies, and why values is indexed in strides of 16 floats a row.
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, volume.put(), nullptr),
              S_OK);
    ComRef<IDirect3DVolume9> top, next;
    ASSERT_EQ(volume->GetVolumeLevel(0, top.put()), S_OK);
    ASSERT_EQ(volume->GetVolumeLevel(1, next.put()), S_OK);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(top->LockBox(&locked, nullptr, 0), S_OK);
    std::vector<float> values(4 * 4 * 4 * 4);
    // Fixed channel values in the range 0 to 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    for (UINT z = 0; z < 4; ++z)
        for (UINT y = 0; y < 4; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + z * locked.SlicePitch + y * locked.RowPitch,
                        &values[(z * 4 + y) * 16], 64);
    top->UnlockBox();
    // Four is a power of two in every dimension, so the default filter is box, averaging each
    // 2x2x2 block into one texel of level 1.
    ASSERT_EQ(D3DXFilterTexture(volume.get(), nullptr, 0, D3DX_DEFAULT), S_OK);
    ASSERT_EQ(next->LockBox(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                for (UINT c = 0; c < 4; ++c) {
                    // Indexes texel (px, py, pz), channel c, in the packed values. For example,
                    // texel (1, 0, 0) channel 2 is element ((0 * 4 + 0) * 4 + 1) * 4 + 2 = 6.
                    auto at = [&](UINT px, UINT py, UINT pz) { return values[((pz * 4 + py) * 4 + px) * 4 + c]; };
                    // Rows (2y, 2z), (2y, 2z+1), (2y+1, 2z), (2y+1, 2z+1), two columns each.
                    float sum = at(2 * x, 2 * y, 2 * z) + at(2 * x + 1, 2 * y, 2 * z);
                    // EXPECT_EQ on floats is exact, so the order of these additions and the final
                    // multiply by 0.125 decide the bits expected.
                    sum = (sum + at(2 * x, 2 * y, 2 * z + 1)) + at(2 * x + 1, 2 * y, 2 * z + 1);
                    sum = (sum + at(2 * x, 2 * y + 1, 2 * z)) + at(2 * x + 1, 2 * y + 1, 2 * z);
                    sum = (sum + at(2 * x, 2 * y + 1, 2 * z + 1)) + at(2 * x + 1, 2 * y + 1, 2 * z + 1);
                    // The row (y, z) is found through the locked pitches, then texel x's four
                    // floats and channel c within them.
                    const float* stored = reinterpret_cast<const float*>(static_cast<const BYTE*>(locked.pBits) +
                                                                         z * locked.SlicePitch + y * locked.RowPitch) +
                                          x * 4 + c;
                    EXPECT_EQ(*stored, sum * 0.125f) << x << "," << y << "," << z << " channel " << c;
                }
    next->UnlockBox();

    ComRef<IDirect3DVolumeTexture9> video;
    // A default-pool volume texture: filtering it from level 0 is expected to be refused.
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.put(), nullptr), S_OK);
    EXPECT_EQ(D3DXFilterTexture(video.get(), nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    // From the last level there is nothing to fill, so nothing to lock.
    EXPECT_EQ(D3DXFilterTexture(video.get(), nullptr, video->GetLevelCount() - 1, D3DX_DEFAULT), S_OK);
}

} // namespace
