/*
 * Tests the in-memory texture creation entry points built on CreateTextureFromImageMemory, using
 * JPEGs generated on the fly. Each test encodes a patterned picture, creates a plain, cube or
 * volume texture from it, and checks the size, level count, format, pool or pixels that come back.
 * Pixel checks compare against a reference made from the same file: its decode resampled by the
 * blitter for level 0, and integer box halving for the levels below. ScopedProfile must be
 * constructed before makeTestDevice, because a profile only affects devices made while it is
 * alive.
 */
#include "texture/create_texture.h"

#include "pixel/blitter.h"
#include "pixel/halve_box.h"
#include "platform/d3d9/profile.h"
#include "testing/jpeg_writer.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"
#include "texture/surface_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using quillon::writeJpeg;

// Devices made while it lives follow another profile.
class ScopedProfile {
public:
    // Selecting the profile is only EXPECTed, so a missing profile name is reported but the test
    // keeps running on whatever profile is current.
    explicit ScopedProfile(const std::string& name) { EXPECT_TRUE(setDeviceProfile(name)); }
    ~ScopedProfile() { setDeviceProfile(""); }
};

// A picture with structure in both directions, as a JPEG.
std::vector<std::uint8_t> pictureJpeg(int width, int height, int components = 3)
{
    // The buffer holds interleaved samples, components per pixel, and is sized in size_t so that
    // width * height * components cannot overflow int.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * components);
    // Each sample is (x*7 + y*3 + c*50 + checker*60) % 256, where the checker term flips every 8
    // pixels in both directions. For example, x=9, y=0, c=0 gives 63 + 60 = 123.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples[(static_cast<std::size_t>(y) * width + x) * components + c] =
                    static_cast<std::uint8_t>((x * 7 + y * 3 + c * 50 + ((x / 8 + y / 8) % 2) * 60) % 256);
    // JPEG is lossy, so no test compares against these samples. resampled() decodes this same
    // file, which cancels the loss out.
    return writeJpeg(width, height, components, samples.data());
}

// The pixels of one level of a 32-bit texture, read through a system-memory
// copy so that any pool works.
std::vector<std::uint32_t> levelPixels(IDirect3DDevice9* device, IDirect3DTexture9* texture, UINT level)
{
    // The level's description supplies the width, height and format for a copy of identical shape.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
    ComRef<IDirect3DSurface9> source, copy;
    EXPECT_EQ(texture->GetSurfaceLevel(level, source.put()), S_OK);
    // The system-memory copy is what makes any pool readable, including D3DPOOL_DEFAULT textures
    // that cannot be read directly.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, copy.put(),
                                                  nullptr),
              S_OK);
    // D3DX_FILTER_NONE between surfaces of equal size and format copies the pixels unchanged, so
    // the copy shows the level exactly.
    EXPECT_EQ(
        D3DXLoadSurfaceFromSurface(copy.get(), nullptr, nullptr, source.get(), nullptr, nullptr, D3DX_FILTER_NONE, 0),
        S_OK);
    return readSurfacePixels(copy.get());
}

// What the file's image becomes when resampled to w x h X8R8G8B8 with the
// default load filter, computed with the blitter directly.
std::vector<std::uint32_t> resampled(const std::vector<std::uint8_t>& file, UINT w, UINT h)
{
    DecodedImage image;
    // The file is decoded the same way texture creation decodes it, so both sides start from the
    // same pixels.
    EXPECT_EQ(image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, true), S_OK);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // The box spans the whole w x h target with depth 0 to 1, and serves as both the region and
    // its bounds.
    const D3DBOX box = {0, 0, w, h, 0, 1};
    // The row pitch is w * 4, because X8R8G8B8 pixels are four bytes and these rows are packed.
    ImageRegion to = describePixels(pixels.data(), D3DFMT_X8R8G8B8, w * 4, 0, box, box);
    ImageRegion from = describePixels(image.pixels, image.format, image.rowPitch, 0, image.box, image.box);
    Blitter blitter;
    // The triangle filter with dithering is the load filter that D3DX_DEFAULT is expected to
    // produce, which is why level 0 must match this exactly.
    EXPECT_EQ(blitter.Blt(to, from, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), S_OK);
    return pixels;
}

// [SECTION] The application's road

TEST(CreateTexture, ColourJpegBecomesAPowerOfTwoMipChain)
{
    // A 200x100 picture rounds up to 256x128 under the default sizes. The full chain runs 256,
    // 128, 64, 32, 16, 8, 4, 2, 1 in width, which gives the 9 levels asserted below.
    const std::vector<std::uint8_t> file = pictureJpeg(200, 100);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemory(device.get(), file.data(), static_cast<UINT>(file.size()), texture.put()),
        S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 128u);
    // Three components and no colour key give X8R8G8B8, and the default request pool is managed.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    // Level 0: the image stretched by the tent filter; below it each level is
    // the integer box halving of the one above.
    std::vector<std::uint32_t> above = levelPixels(device.get(), texture.get(), 0);
    EXPECT_EQ(above, resampled(file, 256, 128));
    UINT w = 256, h = 128;
    for (UINT level = 1; level < 9; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // Clamping to 1 keeps a side at 1 once it gets there. Height reaches 1 at level 7 while
        // width is still 2.
        const UINT lw = std::max(w / 2, 1u), lh = std::max(h / 2, 1u);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(lw) * lh);
        // Only levels made from a parent that is at least 2x2 are checked against box halving.
        // Tracing 256x128 down, level 8 is made from the 2x1 level 7, so it alone goes unchecked.
        if (w >= 2 && h >= 2) {
            portableHalveBox(D3DFMT_X8R8G8B8)(reinterpret_cast<const BYTE*>(above.data()), w * 4,
                                              reinterpret_cast<BYTE*>(expected.data()), lw * 4, lw, lh);
            const std::vector<std::uint32_t> actual = levelPixels(device.get(), texture.get(), level);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < actual.size(); ++i)
                ASSERT_EQ(actual[i] & 0x00FFFFFF, expected[i]) << i;
            // The next expectation is built from what the texture actually holds, not from the
            // expected pixels, so an error in one level does not cascade into every level below
            // it.
            above = actual;
        } else {
            above = levelPixels(device.get(), texture.get(), level); // a one-pixel-high level: the float path
        }
        w = lw;
        h = lh;
    }
}

TEST(CreateTexture, NonPowerOfTwoSizesWhereTheDeviceAllowsThem)
{
    // The profile is created before the device, since only devices made afterwards follow it.
    ScopedProfile profile("nonpow2");
    const std::vector<std::uint8_t> file = pictureJpeg(200, 100);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    // D3DX_DEFAULT_NONPOW2 for both sides keeps 200x100 as is, and one mip level is requested.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()),
                                                  D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  texture.put()),
              S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 200u);
    EXPECT_EQ(desc.Height, 100u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(levelPixels(device.get(), texture.get(), 0), resampled(file, 200, 100)) << "no resampling at all";
}

TEST(CreateTexture, FromFileKeepsTheFilesSizeLevelsAndFormat)
{
    // Each file of the table, and each way of asking for what it holds. The
    // same table takes the other readers' files as they come.
    struct Case {
        const char* name;
        const char* profile;
        int width, height, components; // the JPEG's
        UINT size, levels;             // asked for; D3DX_FROM_FILE or D3DX_DEFAULT
        D3DFORMAT format;              // asked for
        D3DPOOL pool;
        HRESULT result;
        UINT expectWidth, expectHeight, expectLevels;
        D3DFORMAT expectFormat;
    };
    // Worked cases: a 12x10 grey JPEG at default size rounds up to 16x16 with 5 levels (16, 8, 4,
    // 2, 1) in L8. D3DX_FROM_FILE levels on a JPEG gives 1, since the file holds one level. A
    // 37x19 size kept from the file on the "classic" device fails with D3DERR_INVALIDCALL.
    const Case cases[] = {
        {"everything, scratch", "classic", 37, 19, 3, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_FROM_FILE, D3DPOOL_SCRATCH,
         S_OK, 37, 19, 1, D3DFMT_X8R8G8B8},
        {"everything, device without size limits", "nonpow2", 37, 19, 3, D3DX_FROM_FILE, D3DX_FROM_FILE,
         D3DFMT_FROM_FILE, D3DPOOL_MANAGED, S_OK, 37, 19, 1, D3DFMT_X8R8G8B8},
        {"grey format", "classic", 12, 10, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, S_OK, 16,
         16, 5, D3DFMT_L8},
        {"levels", "classic", 64, 32, 3, D3DX_DEFAULT, D3DX_FROM_FILE, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, S_OK, 64, 32, 1,
         D3DFMT_X8R8G8B8},
        // Kept means kept: where the device cannot take it, nothing else
        // stands in.
        {"grey format, device without luminance", "nonpow2", 12, 10, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_FROM_FILE,
         D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE, 0, 0, 0, D3DFMT_UNKNOWN},
        {"size, power-of-two device", "classic", 37, 19, 3, D3DX_FROM_FILE, D3DX_DEFAULT, D3DFMT_UNKNOWN,
         D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0, 0, 0, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own profile and then makes a fresh device under it, and both are
        // released when the iteration ends.
        ScopedProfile profile(c.profile);
        const std::vector<std::uint8_t> file = pictureJpeg(c.width, c.height, c.components);
        ComRef<IDirect3DDevice9> device = makeTestDevice();
        ComRef<IDirect3DTexture9> texture;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()), c.size,
                                                      c.size, c.levels, 0, c.format, c.pool, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, nullptr, nullptr, texture.put()),
                  c.result);
        // A failing case must also leave the output empty. The remaining fields of a failing case
        // are not read.
        if (FAILED(c.result)) {
            EXPECT_FALSE(texture);
            continue;
        }
        ASSERT_TRUE(texture);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, c.expectWidth);
        EXPECT_EQ(desc.Height, c.expectHeight);
        EXPECT_EQ(desc.Format, c.expectFormat);
        EXPECT_EQ(texture->GetLevelCount(), c.expectLevels);
    }
}

TEST(CreateTexture, DefaultPoolIsFilledThroughAStagingTexture)
{
    const std::vector<std::uint8_t> file = pictureJpeg(64, 32);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> managed, video;
    // The managed texture is the reference: same file, same defaults, with only the pool
    // different.
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemory(device.get(), file.data(), static_cast<UINT>(file.size()), managed.put()),
        S_OK);
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device.get(), file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                  0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, video.put()),
              S_OK);
    // Pool D3DPOOL_DEFAULT must not change the chain. Equal level counts and equal pixels on every
    // level show the staging route loses nothing.
    ASSERT_EQ(video->GetLevelCount(), managed->GetLevelCount());
    for (UINT level = 0; level < video->GetLevelCount(); ++level)
        EXPECT_EQ(levelPixels(device.get(), video.get(), level), levelPixels(device.get(), managed.get(), level))
            << "level " << level;
}

TEST(CreateTexture, AutomaticMipMapsGetLevelZero)
{
    const std::vector<std::uint8_t> file = pictureJpeg(64, 64);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture;
    // Automatic mip generation is requested on a default-pool texture with a full chain asked for.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DUSAGE_AUTOGENMIPMAP,
                                                  D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, texture.put()),
              S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u) << "the runtime keeps the generated levels";
    // Even with generated levels, level 0 must still be the filtered image.
    EXPECT_EQ(levelPixels(device.get(), texture.get(), 0), resampled(file, 64, 64));
}

// [SECTION] Formats, keys and failures

TEST(CreateTexture, FormatFollowsTheImageAndTheKey)
{
    const std::vector<std::uint8_t> grey = pictureJpeg(16, 16, 1);
    const std::vector<std::uint8_t> colour = pictureJpeg(16, 16, 3);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* file;
        D3DCOLOR key;
        D3DFORMAT expected;
    };
    // A nonzero key needs an alpha channel, so grey becomes A8L8 and colour becomes A8R8G8B8. With
    // a key of 0 there is none, and the unkeyed formats follow the component count.
    const Case cases[] = {
        {"grey", &grey, 0, D3DFMT_L8},
        {"grey keyed", &grey, 0xFF808080, D3DFMT_A8L8},
        {"colour", &colour, 0, D3DFMT_X8R8G8B8},
        {"colour keyed", &colour, 0xFF000000, D3DFMT_A8R8G8B8},
    };
    // One device serves every case, because no profile is changed here.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComRef<IDirect3DTexture9> texture;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), c.file->data(), static_cast<UINT>(c.file->size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, c.key, nullptr,
                                                      nullptr, texture.put()),
                  S_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Format, c.expected);
    }
}

TEST(CreateTexture, FailuresWriteNoTextureButFillTheInfo)
{
    const std::vector<std::uint8_t> file = pictureJpeg(40, 30);
    const auto size = static_cast<UINT>(file.size());
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // The sentinel is only compared, never dereferenced. It shows that failing calls do not write
    // the output.
    auto* const untouched = reinterpret_cast<IDirect3DTexture9*>(0x1234);

    IDirect3DTexture9* texture = untouched;
    // Each argument in turn is invalid: null device, null data, zero size, null output. Each one
    // gives D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, file.data(), size, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), nullptr, size, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), file.data(), 0, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), file.data(), size, nullptr), D3DERR_INVALIDCALL);
    const char junk[] = "no image here";
    // Bytes that no reader recognises fail with D3DXERR_INVALIDDATA rather than
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device.get(), junk, sizeof junk, &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, untouched);

    // A pool the requirements refuse: the info is already filled, the
    // palette is handed out only with a texture.
    D3DXIMAGE_INFO info{};
    PALETTEENTRY palette[256];
    // The 0x5A fill makes any write to the palette visible in the all_of check below.
    std::memset(palette, 0x5A, sizeof palette);
    // The value 7 lies outside the D3DPOOL values that D3D9 defines.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), size, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, static_cast<D3DPOOL>(7),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, palette, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, untouched);
    EXPECT_TRUE(std::all_of(reinterpret_cast<const BYTE*>(palette), reinterpret_cast<const BYTE*>(palette + 256),
                            [](BYTE b) { return b == 0x5A; }));
    // The info still describes the 40x30 colour JPEG, because it is filled as soon as the file is
    // decoded, before the pool is refused.
    EXPECT_EQ(info.Width, 40u);
    EXPECT_EQ(info.Height, 30u);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);

    // A flat image has one face, not six.
    IDirect3DCubeTexture9* cube = reinterpret_cast<IDirect3DCubeTexture9*>(0x1234);
    // Creating a cube texture from a flat image returns E_FAIL, and the output keeps its sentinel.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device.get(), file.data(), size, &cube), E_FAIL);
    EXPECT_EQ(cube, reinterpret_cast<IDirect3DCubeTexture9*>(0x1234));
}

TEST(CreateTexture, VolumeFromAFlatImageHasDepthOne)
{
    // 16x8 is already a power of two, so the size stays as is. The chain runs 16, 8, 4, 2, 1 in
    // width, giving the 5 levels asserted below.
    const std::vector<std::uint8_t> file = pictureJpeg(16, 8);
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device.get(), file.data(), static_cast<UINT>(file.size()),
                                                      volume.put()),
              S_OK);
    D3DVOLUME_DESC desc;
    ASSERT_EQ(volume->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Depth, 1u);
    EXPECT_EQ(volume->GetLevelCount(), 5u);
}

} // namespace
