// Empty textures and the fill functions through the public names.
#include <d3dx.h>

#include "testing/test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace quillon;

namespace {

TEST(EmptyTextures, DefaultsAndRequirements)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    // With everything left to default, the texture is 256 x 256 with a full chain. That is nine
    // levels: 256, 128, down to 1.
    ASSERT_EQ(D3DXCreateTexture(device.get(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN,
                                D3DPOOL_MANAGED, texture.put()),
              S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(texture->GetLevelCount(), 9u);

    // Sizes are fitted: a DXT texture of 6 x 6 becomes a power of two.
    ComRef<IDirect3DTexture9> blocks;
    // DXT texels come in 4 x 4 blocks, and 6 is fitted up to the next power of two, 8.
    ASSERT_EQ(D3DXCreateTexture(device.get(), 6, 6, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, blocks.put()), S_OK);
    ASSERT_EQ(blocks->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(desc.Width, 8u);

    ComRef<IDirect3DCubeTexture9> cube;
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 make five levels.
    ASSERT_EQ(D3DXCreateCubeTexture(device.get(), 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put()), S_OK);
    EXPECT_EQ(cube->GetLevelCount(), 5u);
    ComRef<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(D3DXCreateVolumeTexture(device.get(), 8, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, volume.put()),
              S_OK);
    D3DVOLUME_DESC volume_desc;
    ASSERT_EQ(volume->GetLevelDesc(0, &volume_desc), S_OK);
    EXPECT_EQ(volume_desc.Depth, 2u);

    ComRef<IDirect3DTexture9> none;
    // A missing device and a missing out pointer are each refused as an invalid call.
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, none.put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTexture(device.get(), 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTexture(device.get(), 4, 4, 1, 0x40000000, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, none.put()),
              D3DERR_INVALIDCALL)
        << "a usage bit no texture takes";
}

// One entry per call to the fill function, appended in call order. 2D calls store z as 0.
struct Calls {
    std::vector<D3DXVECTOR3> at, texel;
};

void record2D(D3DXVECTOR4* out, const D3DXVECTOR2* at, const D3DXVECTOR2* texel, LPVOID data)
{
    auto* calls = static_cast<Calls*>(data);
    // The call's index in these vectors is its place in the fill order, which the test below
    // checks against texel positions.
    calls->at.emplace_back(at->x, at->y, 0.0f);
    calls->texel.emplace_back(texel->x, texel->y, 0.0f);
    *out = D3DXVECTOR4(at->x, at->y, 2.0f, -1.0f); // blue and alpha outside [0, 1]: clamped
}

void record3D(D3DXVECTOR4* out, const D3DXVECTOR3* at, const D3DXVECTOR3* texel, LPVOID data)
{
    auto* calls = static_cast<Calls*>(data);
    // Red says which call made the texel, so reading back shows where each
    // value landed.
    *out = D3DXVECTOR4(static_cast<float>(calls->at.size()) / 255.0f, 0.5f, 0.5f, 1.0f);
    calls->at.push_back(*at);
    calls->texel.push_back(*texel);
}

// The red byte of each texel of a 2 x 2 face or slice, in row order.
std::vector<unsigned> reds(const D3DLOCKED_RECT& locked)
{
    std::vector<unsigned> out;
    for (int y = 0; y < 2; ++y) {
        // Rows are stepped by Pitch, not by width times 4, because a lock may pad rows. Texels are
        // read as 32-bit A8R8G8B8.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                 static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        for (int x = 0; x < 2; ++x)
            out.push_back((row[x] >> 16) & 0xFF);
    }
    return out;
}

TEST(FillTextures, CoordinatesTexelSizesAndValues)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    // A 4 x 2 texture with one level, so the fill makes exactly 8 calls.
    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    Calls calls;
    ASSERT_EQ(D3DXFillTexture(texture.get(), record2D, &calls), S_OK);
    ASSERT_EQ(calls.at.size(), 8u);
    // Texel centres (x + 0.5) / 4 and (y + 0.5) / 2. Calls run row by row, so call i is at x = i %
    // 4 and y = i / 4.
    const float xs[4] = {0.125f, 0.375f, 0.625f, 0.875f}, ys[2] = {0.25f, 0.75f};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(calls.at[i].x, xs[i % 4]);
        EXPECT_EQ(calls.at[i].y, ys[i / 4]);
        // Every call of a 4 x 2 level gets a texel size of (1 / 4, 1 / 2).
        EXPECT_EQ(calls.texel[i].x, 0.25f);
        EXPECT_EQ(calls.texel[i].y, 0.5f);
    }
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    const auto* first = static_cast<const std::uint32_t*>(locked.pBits);
    // (0.125, 0.25, 2, -1): alpha 0, red 32 (0.125 * 255 rounded, or its
    // dithered neighbour), green 64 or so, blue 255.
    EXPECT_EQ(first[0] >> 24, 0u);
    // The low byte is blue. It was 2, clamped to 1, giving 255.
    EXPECT_EQ(first[0] & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>((first[0] >> 16) & 0xFF), 32, 1);
    EXPECT_NEAR(static_cast<int>((first[0] >> 8) & 0xFF), 64, 1);
    texture->UnlockRect(0);

    // A cube of 2 x 2 faces: face 0's directions in row order, not normalised.
    ComRef<IDirect3DCubeTexture9> cube;
    // One level of 2 x 2 on six faces gives 24 calls. s = 0.5, so u and v take 0.5 and 1.5.
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.put(), nullptr), S_OK);
    Calls cube_calls;
    ASSERT_EQ(D3DXFillCubeTexture(cube.get(), record3D, &cube_calls), S_OK);
    ASSERT_EQ(cube_calls.at.size(), 24u);
    // Second entry: x = 1, u = 1.5, 1 - u = -0.5. The third and fourth come from y = 1 flipping
    // the middle component.
    const D3DXVECTOR3 face0[4] = {{1, 0.5f, 0.5f}, {1, 0.5f, -0.5f}, {1, -0.5f, 0.5f}, {1, -0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cube_calls.at[static_cast<std::size_t>(i)], face0[i]) << i;
        // The X faces get 2 * s = 1 on y and z, and 0 on the fixed x.
        EXPECT_EQ(cube_calls.texel[static_cast<std::size_t>(i)], D3DXVECTOR3(0.0f, 1.0f, 1.0f));
    }
    // Face 5 (negative z) starts at (1 - u, 1 - v, -1) with u = v = 0.5.
    EXPECT_EQ(cube_calls.at[20], D3DXVECTOR3(0.5f, 0.5f, -1.0f));
    EXPECT_EQ(cube_calls.texel[20], D3DXVECTOR3(1.0f, 1.0f, 0.0f));
    // Each face holds the values of its own calls, in row order.
    for (unsigned face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        // Face f was filled by calls 4f to 4f + 3. Their reds therefore show the face order and
        // the row order.
        EXPECT_EQ(reds(locked), (std::vector<unsigned>{4 * face, 4 * face + 1, 4 * face + 2, 4 * face + 3}))
            << "face " << face;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }

    ComRef<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, volume.put(), nullptr),
              S_OK);
    Calls volume_calls;
    ASSERT_EQ(D3DXFillVolumeTexture(volume.get(), record3D, &volume_calls), S_OK);
    // 2 x 2 x 4 gives 16 calls, run slice by slice and then row by row.
    ASSERT_EQ(volume_calls.at.size(), 16u);
    // The last call is x = y = 1, z = 3: (1.5 / 2, 1.5 / 2, 3.5 / 4).
    EXPECT_EQ(volume_calls.at[15], D3DXVECTOR3(0.75f, 0.75f, 0.875f));
    EXPECT_EQ(volume_calls.texel[0], D3DXVECTOR3(0.5f, 0.5f, 0.25f));
    // Each slice holds the values of its own calls.
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), S_OK);
    for (unsigned z = 0; z < 4; ++z) {
        // Each slice is viewed as a rect that starts at z * SlicePitch and keeps the box's row
        // pitch, so reds can read it.
        const D3DLOCKED_RECT slice{box.RowPitch,
                                   static_cast<BYTE*>(box.pBits) + static_cast<std::ptrdiff_t>(z) * box.SlicePitch};
        EXPECT_EQ(reds(slice), (std::vector<unsigned>{4 * z, 4 * z + 1, 4 * z + 2, 4 * z + 3})) << "slice " << z;
    }
    volume->UnlockBox(0);

    // A missing texture and a missing function are refused before anything is locked or called.
    EXPECT_EQ(D3DXFillTexture(nullptr, record2D, &calls), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFillTexture(texture.get(), nullptr, &calls), D3DERR_INVALIDCALL);
}

void gradient(D3DXVECTOR4* out, const D3DXVECTOR2* at, const D3DXVECTOR2*, LPVOID)
{
    *out = D3DXVECTOR4(at->x, at->x, 1.0f - at->x, 1.0f); // a line of colours, which a block holds well
}

// Every level of a DXT texture is filled through the block encoder.
TEST(FillTextures, IntoCompressedTextures)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    ComRef<IDirect3DTexture9> texture;
    // Zero levels gives a full chain from 16 x 16 down to 1 x 1, each level DXT1.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.put(), nullptr), S_OK);
    ASSERT_EQ(D3DXFillTexture(texture.get(), gradient, nullptr), S_OK);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        ComRef<IDirect3DSurface9> surface, plain;
        ASSERT_EQ(texture->GetSurfaceLevel(level, surface.put()), S_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      plain.put(), nullptr),
                  S_OK);
        // Each compressed level is decoded into a plain A8R8G8B8 surface with no filtering, so
        // texels can be compared one by one.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(plain.get(), nullptr, nullptr, surface.get(), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        const std::vector<std::uint32_t> pixels = readSurfacePixels(plain.get());
        for (UINT y = 0; y < desc.Height; ++y) {
            for (UINT x = 0; x < desc.Width; ++x) {
                // The pixels are indexed as packed rows of exactly Width texels.
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * desc.Width + x];
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(desc.Width);
                // The texel's red should be near its own u centre. The 0.07 margin leaves room for
                // the colours a DXT1 block can hold.
                EXPECT_NEAR(static_cast<float>((p >> 16) & 0xFF) / 255.0f, u, 0.07f) << level << ": " << x << ", " << y;
                // The function always gives alpha 1, so every decoded texel is opaque.
                EXPECT_EQ(p >> 24, 0xFFu);
            }
        }
    }
}

} // namespace
