#include "texture/filter_texture.h"

#include "pixel/blitter.h"
#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void fill(IDirect3DSurface9* surface, std::uint32_t seed)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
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
    ImageRegion s{}, d{};
    s.pixels = source.data();
    s.format = fd.Format;
    s.rowPitch = fd.Width * 4;
    s.extent = s.region = D3DBOX{0, 0, fd.Width, fd.Height, 0, 1};
    d.pixels = result.data();
    d.format = td.Format;
    d.rowPitch = td.Width * 4;
    d.extent = d.region = D3DBOX{0, 0, td.Width, td.Height, 0, 1};
    Blitter blitter;
    EXPECT_EQ(blitter.Blt(d, s, filter), S_OK);
    return result;
}

ComRef<IDirect3DSurface9> level(IDirect3DTexture9* texture, UINT i)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(i, surface.put()), S_OK);
    return surface;
}

TEST(FilterTexture, PowerOfTwoBoxChainsFromTheLevelAbove)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    fill(level(texture.get(), 0).get(), 5);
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
    for (UINT i = 0; i < texture->GetLevelCount(); ++i)
        fill(level(texture.get(), i).get(), 100 * i);
    std::vector<std::vector<std::uint32_t>> before;
    for (UINT i = 0; i < texture->GetLevelCount(); ++i)
        before.push_back(readSurfacePixels(level(texture.get(), i).get()));
    ASSERT_EQ(D3DXFilterTexture(texture.get(), nullptr, 2, D3DX_FILTER_POINT), S_OK);
    for (UINT i = 0; i <= 2; ++i)
        EXPECT_EQ(readSurfacePixels(level(texture.get(), i).get()), before[i]) << "level " << i;
    EXPECT_NE(readSurfacePixels(level(texture.get(), 3).get()), before[3]);

    const UINT last = texture->GetLevelCount() - 1;
    EXPECT_EQ(D3DXFilterTexture(texture.get(), nullptr, last, D3DX_DEFAULT), S_OK);
    EXPECT_EQ(D3DXFilterTexture(texture.get(), nullptr, last + 1, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
}

TEST(FilterTexture, EveryCubeFaceIsFiltered)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    for (UINT face = 0; face < 6; ++face) {
        ComRef<IDirect3DSurface9> top;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, top.put()), S_OK);
        fill(top.get(), face * 77);
    }
    ASSERT_EQ(D3DXFilterTexture(cube.get(), nullptr, 0, D3DX_FILTER_TRIANGLE), S_OK);
    for (UINT face = 0; face < 6; ++face) {
        ComRef<IDirect3DSurface9> top, next;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, top.put()), S_OK);
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 1, next.put()), S_OK);
        // Mirror addressing at the edges, as cube faces need.
        EXPECT_EQ(readSurfacePixels(next.get()), blitted(top.get(), next.get(), D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR))
            << "face " << face;
    }
}

} // namespace
