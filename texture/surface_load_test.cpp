/*
 * Exercises the loaders end to end on a test device. It covers conversion into texture levels,
 * argument refusal and default-pool surfaces written and read through copies. It also covers
 * SurfaceLock and VolumeLock alignment and write-back, YUY2 and UYVY pair handling, JPEG files and
 * volume loads. Pixels mostly go in through D3DXLoadSurfaceFromMemory and come back through
 * readSurfacePixels, or through a load into a system-memory surface when the CPU cannot lock the
 * surface under test. Each test makes its own device with makeTestDevice.
 */
#include "texture/surface_load.h"

#include "platform/d3d9/device_testing.h"
#include "platform/win32/debug_trace.h"
#include "testing/jpeg_writer.h"
#include "testing/test_device.h"
#include "texture/surface_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// EXPECT rather than ASSERT lets the helper return a value; when creation fails the returned
// ComRef is left empty.
ComRef<IDirect3DTexture9> makeTexture(IDirect3DDevice9* device, UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                      UINT levels = 1, DWORD usage = 0)
{
    ComRef<IDirect3DTexture9> texture;
    EXPECT_EQ(device->CreateTexture(w, h, levels, usage, format, pool, texture.put(), nullptr), S_OK);
    return texture;
}

// The same pattern for one texture level: a failure is recorded and an empty ComRef comes back.
ComRef<IDirect3DSurface9> levelOf(IDirect3DTexture9* texture, UINT level = 0)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(level, surface.put()), S_OK);
    return surface;
}

// Width x height pixels numbered from `first`, with opaque alpha.
std::vector<std::uint32_t> numbered(UINT w, UINT h, std::uint32_t first = 0)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(first + i * 0x010203u);
    return pixels;
}

// This overload writes a tightly packed A8R8G8B8 w x h image with pitch w * 4 and the whole image
// as source. It goes into destination_rect or the whole surface, with no filtering and no colour
// key unless asked.
HRESULT loadPixels(IDirect3DSurface9* surface, const std::vector<std::uint32_t>& pixels, UINT w, UINT h,
                   const RECT* destination_rect = nullptr, DWORD filter = D3DX_FILTER_NONE)
{
    const RECT from = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    return D3DXLoadSurfaceFromMemory(surface, nullptr, destination_rect, pixels.data(), D3DFMT_A8R8G8B8, w * 4, nullptr,
                                     &from, filter, 0);
}

// [SECTION] Loading from memory

TEST(SurfaceLoad, FromMemoryConvertsIntoALevel)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // An X8R8G8B8 level takes the A8R8G8B8 source; the expectation masks the source's top byte, so
    // the unused byte must read back as zero.
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    const std::vector<std::uint32_t> pixels = numbered(4, 4, 0x00102030);
    ASSERT_EQ(loadPixels(surface.get(), pixels, 4, 4), S_OK);
    const std::vector<std::uint32_t> stored = readSurfacePixels(surface.get());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(stored[i], pixels[i] & 0x00FFFFFF) << i;
}

TEST(SurfaceLoad, ArgumentsAreChecked)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    const std::vector<std::uint32_t> pixels = numbered(4, 4);
    const RECT whole = {0, 0, 4, 4};
    const RECT backwards = {3, 0, 1, 4};
    const RECT negative = {-1, 0, 2, 2};
    const RECT outside = {0, 0, 5, 4};
    auto load = [&](IDirect3DSurface9* s, const void* memory, const RECT* from, const RECT* to) {
        // Pitch 16 is four A8R8G8B8 pixels; every call uses the default filter word and no key.
        return D3DXLoadSurfaceFromMemory(s, nullptr, to, memory, D3DFMT_A8R8G8B8, 16, nullptr, from, D3DX_DEFAULT, 0);
    };
    EXPECT_EQ(load(nullptr, pixels.data(), &whole, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(surface.get(), nullptr, &whole, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(surface.get(), pixels.data(), nullptr, nullptr), D3DERR_INVALIDCALL);
    // {3, 0, 1, 4} runs backwards and {-1, 0, 2, 2} starts before the memory; rectWithin refuses
    // both before any lock.
    EXPECT_EQ(load(surface.get(), pixels.data(), &backwards, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(surface.get(), pixels.data(), &negative, nullptr), D3DERR_INVALIDCALL);
    // {0, 0, 5, 4} is one column wider than the 4 x 4 surface, so the destination lock refuses it.
    EXPECT_EQ(load(surface.get(), pixels.data(), &whole, &outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(surface.get(), pixels.data(), &whole, &whole), S_OK);
    // An empty source rectangle passes the checks; the tent filter then has nothing to spread.
    const RECT empty = {0, 0, 0, 0};
    EXPECT_EQ(load(surface.get(), pixels.data(), &empty, nullptr), E_FAIL);
}

TEST(SurfaceLoad, DefaultPoolLevelsAreWrittenThroughACopy)
{
    // The runtime will not lock a default-pool texture: the pixels go into a
    // system-memory copy and over with UpdateSurface; reading them back goes
    // the other way through a render target.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    D3DLOCKED_RECT locked;
    // The case only means something if a plain LockRect on this default-pool level fails.
    ASSERT_NE(surface->LockRect(&locked, nullptr, 0), S_OK) << "the case needs a surface the CPU cannot lock";
    const std::vector<std::uint32_t> pixels = numbered(4, 4, 0x00405060);
    {
        // The failed in-place lock is expected: the runtime must not complain.
        win32::ScopedTraceCapture trace;
        ASSERT_EQ(loadPixels(surface.get(), pixels, 4, 4), S_OK);
        // Any mention of Direct3D9 in the captured trace means the runtime reported something
        // during the load.
        EXPECT_EQ(trace.text().find("Direct3D9"), std::string::npos) << trace.text();
    }

    ComRef<IDirect3DTexture9> readable = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DSurface9> target = levelOf(readable.get());
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(target.get(), nullptr, nullptr, surface.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    // The comparison includes alpha, so the round trip through the default pool must be exact.
    EXPECT_EQ(readSurfacePixels(target.get()), pixels);
}

TEST(SurfaceLoad, AFailedLoadThroughACopyLeavesTheSurfaceAlone)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    const std::vector<std::uint32_t> before(16, 0xFF336699u);
    // The first, successful load sets known contents for the failing loads to leave alone.
    ASSERT_EQ(loadPixels(surface.get(), before, 4, 4), S_OK);
    // A refused filter word, and a source format without a codec.
    EXPECT_EQ(loadPixels(surface.get(), before, 4, 4, nullptr, 6), D3DERR_INVALIDCALL);
    const RECT from = {0, 0, 4, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface.get(), nullptr, nullptr, before.data(), D3DFMT_D24S8, 16, nullptr,
                                        &from, D3DX_FILTER_NONE, 0),
              E_FAIL);

    // The readback goes into system memory, so the device shortcut does not apply and the
    // default-pool level is read through the lock path.
    ComRef<IDirect3DTexture9> readable = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DSurface9> target = levelOf(readable.get());
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(target.get(), nullptr, nullptr, surface.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(readSurfacePixels(target.get()), before);
}

// [SECTION] Lock helpers

TEST(SurfaceLock, PartialLocksAlignToBlocksAndPairs)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // Worked cases: DXT1 {5, 5, 9, 9} widens to the block corner (4, 4), giving {1, 1, 5, 5} at
    // one block row (32) plus one block (8). YUY2 {3, 2, 6, 5} widens left to pixel 2, giving {1,
    // 0, 4, 3} at 2 * 32 + 2 * 2. A8R8G8B8 needs no widening, so its corner (3, 2) sits at 2 * 64
    // + 3 * 4.
    struct Case {
        D3DFORMAT format;
        RECT rect;
        D3DBOX expected;    // the region handed on, relative to the locked corner
        std::size_t offset; // bytes from the surface's start to the locked corner
    };
    // DXT1 16 x 16: 4 blocks of 8 bytes a row; YUY2 16 x 16: 32 bytes a row.
    const Case cases[] = {
        {D3DFMT_DXT1, {5, 5, 9, 9}, {1, 1, 5, 5, 0, 1}, 1 * 32 + 1 * 8},
        {D3DFMT_YUY2, {3, 2, 6, 5}, {1, 0, 4, 3, 0, 1}, 2 * 32 + 2 * 2},
        {D3DFMT_A8R8G8B8, {3, 2, 6, 5}, {0, 0, 3, 3, 0, 1}, 2 * 64 + 3 * 4},
        {D3DFMT_DXT1, {1, 1, 15, 15}, {1, 1, 15, 15, 0, 1}, 0}, // aligns to the whole surface
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        ComRef<IDirect3DSurface9> surface;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, c.format, D3DPOOL_SYSTEMMEM, surface.put(), nullptr),
                  S_OK);
        // The whole surface is locked once only to learn its base address, and unlocked before
        // SurfaceLock locks it again.
        D3DLOCKED_RECT whole;
        ASSERT_EQ(surface->LockRect(&whole, nullptr, D3DLOCK_READONLY), S_OK);
        BYTE* start = static_cast<BYTE*>(whole.pBits);
        surface->UnlockRect();

        SurfaceLock lock;
        ImageRegion region;
        // A system-memory surface is locked in place, so the region must point into the surface's
        // own memory at the widened corner. The colour key given here must reach the region
        // unchanged.
        ASSERT_EQ(lock.Lock(region, surface.get(), nullptr, &c.rect, 0x12345678, 0), S_OK);
        EXPECT_EQ(region.region.Left, c.expected.Left);
        EXPECT_EQ(region.region.Top, c.expected.Top);
        EXPECT_EQ(region.region.Right, c.expected.Right);
        EXPECT_EQ(region.region.Bottom, c.expected.Bottom);
        EXPECT_EQ(region.extent.Right, 16u);
        EXPECT_EQ(static_cast<BYTE*>(region.pixels), start + c.offset);
        EXPECT_EQ(region.colorKey, 0x12345678u);
        // With flags 0 the region comes out dithered and not sRGB.
        EXPECT_TRUE(region.dither);
        EXPECT_FALSE(region.srgb);
    }
}

TEST(VolumeLock, PartialBoxesStartAtTheirCorner)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DVolumeTexture9> texture;
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, texture.put(), nullptr),
              S_OK);
    ComRef<IDirect3DVolume9> volume;
    ASSERT_EQ(texture->GetVolumeLevel(0, volume.put()), S_OK);
    D3DLOCKED_BOX whole{};
    ASSERT_EQ(volume->LockBox(&whole, nullptr, D3DLOCK_READONLY), S_OK);
    BYTE* start = static_cast<BYTE*>(whole.pBits);
    volume->UnlockBox();

    VolumeLock lock;
    ImageRegion region;
    // The box spans x 1 to 3, y 2 to 4 and z 1 to 3. Its corner therefore sits one slice, two rows
    // and one pixel in, and the region relative to it is 2 x 2 x 2.
    const D3DBOX box = {1, 2, 3, 4, 1, 3};
    ASSERT_EQ(lock.Lock(region, volume.get(), nullptr, &box, 0, 0), S_OK);
    EXPECT_EQ(static_cast<BYTE*>(region.pixels), start + 1 * whole.SlicePitch + 2 * whole.RowPitch + 1 * 4);
    EXPECT_EQ(region.region.Left, 0u);
    EXPECT_EQ(region.region.Right, 2u);
    EXPECT_EQ(region.region.Top, 0u);
    EXPECT_EQ(region.region.Bottom, 2u);
    EXPECT_EQ(region.region.Front, 0u);
    EXPECT_EQ(region.region.Back, 2u);
    EXPECT_EQ(region.extent.Back, 4u);
    // The region must carry the volume's own slice pitch.
    EXPECT_EQ(region.slicePitch, static_cast<UINT>(whole.SlicePitch));

    // Back 5 exceeds the depth of 4, so the lock is refused.
    const D3DBOX deep = {0, 0, 8, 8, 2, 5};
    VolumeLock refused;
    EXPECT_EQ(refused.Lock(region, volume.get(), nullptr, &deep, 0, 0), D3DERR_INVALIDCALL);
}

TEST(SurfaceLock, RectanglesOutsideTheSurfaceAreRefused)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    // In order: left before 0, right past 8, left after right, top after bottom, bottom past 8.
    for (RECT r : {RECT{-1, 0, 4, 4}, RECT{0, 0, 9, 4}, RECT{5, 0, 4, 4}, RECT{0, 5, 4, 4}, RECT{0, 0, 4, 9}}) {
        SurfaceLock lock;
        ImageRegion region;
        EXPECT_EQ(lock.Lock(region, surface.get(), nullptr, &r, 0, 0), D3DERR_INVALIDCALL);
    }
}

TEST(SurfaceLock, CopiesKeepTheOldContentsOfPartialWrites)
{
    // Locking through a copy on purpose: the untouched pixels must survive
    // the write-back.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    const std::vector<std::uint32_t> before = numbered(4, 4, 1);
    ASSERT_EQ(loadPixels(surface.get(), before, 4, 4), S_OK);
    {
        // The lock lives only inside this block, so its copy is written back before the readback
        // below.
        SurfaceLock lock;
        ImageRegion region;
        const RECT corner = {1, 1, 3, 2};
        ASSERT_EQ(lock.Lock(region, surface.get(), nullptr, &corner, 0, kLockThroughCopy), S_OK);
        // The two writes must land at surface pixels (1, 1) and (2, 1), while every pixel outside
        // the locked rectangle keeps its earlier value.
        auto* row = static_cast<std::uint32_t*>(region.pixels);
        row[region.region.Left] = 0xDEADBEEF;
        row[region.region.Left + 1] = 0xFEEDF00D;
    }
    std::vector<std::uint32_t> expected = before;
    expected[1 * 4 + 1] = 0xDEADBEEF;
    expected[1 * 4 + 2] = 0xFEEDF00D;
    EXPECT_EQ(readSurfacePixels(surface.get()), expected);
}

TEST(SurfaceLock, DxtCopiesUseALevelOfWholeBlocks)
{
    // A 2 x 2 DXT1 level (one block): its copy is level 1 of a 4 x 4 texture.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // Three levels of an 8 x 8 DXT1 texture make level 2 a 2 x 2 level, smaller than one 4 x 4
    // block but stored as one 8-byte block.
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 8, 8, D3DFMT_DXT1, D3DPOOL_MANAGED, 3);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get(), 2);
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
        // Eight distinct bytes fill that block, so the copy can be checked byte for byte.
        for (int i = 0; i < 8; ++i)
            static_cast<BYTE*>(locked.pBits)[i] = static_cast<BYTE>(0xA0 + i);
        surface->UnlockRect();
    }
    SurfaceLock lock;
    ImageRegion region;
    ASSERT_EQ(lock.Lock(region, surface.get(), nullptr, nullptr, 0, kLockReadOnly | kLockThroughCopy), S_OK);
    // The region keeps the level's 2 x 2 size even though the copy holds a whole block.
    EXPECT_EQ(region.region.Right, 2u);
    EXPECT_EQ(region.extent.Bottom, 2u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<const BYTE*>(region.pixels)[i], 0xA0 + i);
}

// [SECTION] Loading from surfaces

TEST(SurfaceLoad, OntoItselfReadsFromACopy)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    const std::vector<std::uint32_t> before = numbered(4, 2, 7);
    ASSERT_EQ(loadPixels(surface.get(), before, 4, 2), S_OK);
    // Shift the left three columns right by one: in place this would smear.
    const RECT from = {0, 0, 3, 2}, to = {1, 0, 4, 2};
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(surface.get(), nullptr, &to, surface.get(), nullptr, &from, D3DX_FILTER_NONE, 0),
        S_OK);
    const std::vector<std::uint32_t> after = readSurfacePixels(surface.get());
    // Column 0 lies outside the destination rectangle and keeps its value; columns 1 to 3 hold the
    // original columns 0 to 2.
    for (UINT y = 0; y < 2; ++y) {
        EXPECT_EQ(after[y * 4], before[y * 4]);
        for (UINT x = 1; x < 4; ++x)
            EXPECT_EQ(after[y * 4 + x], before[y * 4 + x - 1]) << x << "," << y;
    }
}

TEST(SurfaceLoad, ReadingALostDevicesDefaultPoolIsReported)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> video = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComRef<IDirect3DTexture9> memory = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DSurface9> source = levelOf(video.get()), destination = levelOf(memory.get());
    // While the device is healthy, the load from the default pool into system memory succeeds;
    // after d3d9SetDeviceLost the same load reports the loss.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(destination.get(), nullptr, nullptr, source.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    ASSERT_TRUE(d3d9SetDeviceLost(device.get(), true));
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(destination.get(), nullptr, nullptr, source.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3DERR_DEVICELOST);
    // The device is marked not lost again before the test ends.
    d3d9SetDeviceLost(device.get(), false);
}

TEST(SurfaceLoad, DefaultPoolSurfacesLoadFromSystemMemoryWithAnyFilter)
{
    // System memory to default pool of the same size: UpdateSurface; read
    // back through a render target.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> memory = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DTexture9> video = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComRef<IDirect3DSurface9> source = levelOf(memory.get()), destination = levelOf(video.get());
    const std::vector<std::uint32_t> pixels = numbered(4, 4, 3);
    ASSERT_EQ(loadPixels(source.get(), pixels, 4, 4), S_OK);
    // With D3DX_FILTER_NONE the same-size load takes the UpdateSurface shortcut, while
    // D3DX_FILTER_BOX keeps it on the lock path. Because the sizes match, both must give identical
    // pixels.
    for (DWORD filter : {D3DX_FILTER_NONE, D3DX_FILTER_BOX}) {
        ASSERT_EQ(
            D3DXLoadSurfaceFromSurface(destination.get(), nullptr, nullptr, source.get(), nullptr, nullptr, filter, 0),
            S_OK);
        ComRef<IDirect3DTexture9> back = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
        ComRef<IDirect3DSurface9> check = levelOf(back.get());
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(check.get(), nullptr, nullptr, destination.get(), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        EXPECT_EQ(readSurfacePixels(check.get()), pixels);
    }
}

TEST(SurfaceLoad, AColourKeyKeepsTheDeviceShortcutAway)
{
    // The device would copy the keyed pixel as it is; the blitter keys it.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // Equal sizes and a system-memory source would otherwise qualify for UpdateSurface; only the
    // key rules it out.
    ComRef<IDirect3DTexture9> memory = makeTexture(device.get(), 2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DTexture9> video = makeTexture(device.get(), 2, 2, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ComRef<IDirect3DSurface9> source = levelOf(memory.get()), destination = levelOf(video.get());
    const std::vector<std::uint32_t> pixels = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFF112233u};
    ASSERT_EQ(loadPixels(source.get(), pixels, 2, 2), S_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(destination.get(), nullptr, nullptr, source.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0xFF112233u),
              S_OK);
    ComRef<IDirect3DTexture9> back = makeTexture(device.get(), 2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    ComRef<IDirect3DSurface9> check = levelOf(back.get());
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(check.get(), nullptr, nullptr, destination.get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    // Pixels 0 and 3 matched the key and read back as 0, while the others are unchanged.
    EXPECT_EQ(readSurfacePixels(check.get()), (std::vector<std::uint32_t>{0u, 0xFF445566u, 0xFF778899u, 0u}));
}

// [SECTION] Packed pair surfaces

// The bytes of a 16-bit-per-pixel surface, rows top down.
std::vector<BYTE> readPairBytes(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Each row contributes Width * 2 bytes, packed without the surface's pitch padding. If the
    // lock fails, pBits stays null and the bytes stay zero.
    std::vector<BYTE> bytes(static_cast<std::size_t>(desc.Width) * 2 * desc.Height);
    for (UINT y = 0; y < desc.Height && locked.pBits != nullptr; ++y)
        std::memcpy(&bytes[static_cast<std::size_t>(y) * desc.Width * 2],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    static_cast<std::size_t>(desc.Width) * 2);
    surface->UnlockRect();
    return bytes;
}

void writePairBytes(IDirect3DSurface9* surface, const std::vector<BYTE>& bytes)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    // ASSERT in a void helper returns from the helper only, and the calling test carries on.
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    &bytes[static_cast<std::size_t>(y) * desc.Width * 2], static_cast<std::size_t>(desc.Width) * 2);
    surface->UnlockRect();
}

// Y0, U, Y1, V groups in the byte order of YUY2 or UYVY.
std::vector<BYTE> yuvBytes(D3DFORMAT format, std::initializer_list<std::array<BYTE, 4>> groups)
{
    std::vector<BYTE> bytes;
    for (const std::array<BYTE, 4>& g : groups) {
        // YUY2 keeps the group order, while UYVY swaps each adjacent pair of bytes, giving U, Y0,
        // V, Y1.
        if (format == D3DFMT_YUY2)
            bytes.insert(bytes.end(), {g[0], g[1], g[2], g[3]});
        else
            bytes.insert(bytes.end(), {g[1], g[0], g[3], g[2]});
    }
    return bytes;
}

// An X8R8G8B8 pixel from BT.601 with studio ranges (luma 16-235, chroma
// 16-240 around 128), computed in double precision and rounded.
std::uint32_t bt601Pixel(int y, int u, int v)
{
    // For example, (16, 128, 128) gives 0, and (235, 128, 128) gives l = 1 and so 0xFFFFFF. The
    // top byte is always 0.
    const double l = (y - 16) / 219.0, cb = (u - 128) / 224.0, cr = (v - 128) / 224.0;
    auto channel = [](double c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5); };
    return channel(l + 1.402 * cr) << 16 | channel(l - 0.344136 * cb - 0.714136 * cr) << 8 | channel(l + 1.772 * cb);
}

// Within one level per channel of the double-precision reference.
void expectNearPixels(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            // Blue, green and red are compared separately; the top byte must be exactly 0.
            const int a = static_cast<int>(got[i] >> shift & 255), b = static_cast<int>(expected[i] >> shift & 255);
            EXPECT_LE(std::abs(a - b), 1)
                << "pixel " << i << " bits " << shift << ": " << std::hex << got[i] << " against " << expected[i];
        }
        EXPECT_EQ(got[i] >> 24, 0u) << i;
    }
}

TEST(SurfaceLoad, YuvSurfacesConvertToAndFromX8R8G8B8)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // Red, black, white, blue over green, red, black, white.
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x000000, 0xFFFFFF, 0x0000FF,
                                                0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF};
    // Chroma comes from the first pixel of each pair, rounded toward zero
    // when negative (green: 55 and 35 where rounding would give 54 and 34).
    const std::array<BYTE, 4> groups[] = {
        {81, 91, 16, 240}, {235, 128, 41, 128}, {145, 55, 81, 35}, {16, 128, 235, 128}};
    std::vector<std::uint32_t> decoded;
    // Both pixels of a group decode with its shared U (g[1]) and V (g[3]) and differ only in luma.
    for (const std::array<BYTE, 4>& g : groups) {
        decoded.push_back(bt601Pixel(g[0], g[1], g[3]));
        decoded.push_back(bt601Pixel(g[2], g[1], g[3]));
    }
    const RECT whole = {0, 0, 4, 2};
    for (D3DFORMAT format : {D3DFMT_YUY2, D3DFMT_UYVY}) {
        SCOPED_TRACE(format);
        const std::vector<BYTE> stored = yuvBytes(format, {groups[0], groups[1], groups[2], groups[3]});
        ComRef<IDirect3DSurface9> yuv;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, format, D3DPOOL_SYSTEMMEM, yuv.put(), nullptr), S_OK);
        // Pitch 16 is four X8R8G8B8 pixels, and the encoding must produce exactly the stored
        // bytes.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(yuv.get(), nullptr, nullptr, colours.data(), D3DFMT_X8R8G8B8, 16, nullptr,
                                            &whole, D3DX_FILTER_NONE, 0),
                  S_OK);
        EXPECT_EQ(readPairBytes(yuv.get()), stored);

        ComRef<IDirect3DSurface9> rgb;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, rgb.put(), nullptr),
                  S_OK);
        ASSERT_EQ(
            D3DXLoadSurfaceFromSurface(rgb.get(), nullptr, nullptr, yuv.get(), nullptr, nullptr, D3DX_FILTER_NONE, 0),
            S_OK);
        // The surface-to-surface decode only has to come within one level of the reference.
        expectNearPixels(readSurfacePixels(rgb.get()), decoded);

        // The same bytes from memory.
        ComRef<IDirect3DSurface9> fromMemory;
        ASSERT_EQ(
            device->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, fromMemory.put(), nullptr),
            S_OK);
        // Pitch 8 is four 2-byte pixels, and decoding from memory must match the
        // surface-to-surface decode exactly.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(fromMemory.get(), nullptr, nullptr, stored.data(), format, 8, nullptr,
                                            &whole, D3DX_FILTER_NONE, 0),
                  S_OK);
        EXPECT_EQ(readSurfacePixels(fromMemory.get()), readSurfacePixels(rgb.get()));
        // Black and white at the ends of the luma range come back exactly.
        EXPECT_EQ(readSurfacePixels(rgb.get())[6], 0u);
        EXPECT_EQ(readSurfacePixels(rgb.get())[7], 0xFFFFFFu);
    }
}

TEST(SurfaceLoad, PairToPairKeepsTheGroupsNeighbours)
{
    // Pixels 1-2 of one YUY2 row onto pixels 3-4 of another: both ends
    // start and end inside a pair. Positive chroma and in-gamut colours
    // re-encode to the bytes they came from.
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DSurface9> source, destination;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 1, D3DFMT_YUY2, D3DPOOL_SYSTEMMEM, source.put(), nullptr), S_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 1, D3DFMT_YUY2, D3DPOOL_SYSTEMMEM, destination.put(), nullptr),
              S_OK);
    writePairBytes(source.get(), yuvBytes(D3DFMT_YUY2, {{{100, 150, 90, 140}}, {{60, 140, 180, 130}}}));
    writePairBytes(
        destination.get(),
        yuvBytes(D3DFMT_YUY2, {{{1, 2, 3, 4}}, {{70, 160, 50, 150}}, {{200, 135, 120, 145}}, {{5, 6, 7, 8}}}));
    // Besides the copied pixels, the neighbours must survive. Pair 1 keeps Y0 70 and chroma
    // 160/150, pair 2 keeps Y1 120, and pairs 0 and 3 are untouched.
    const RECT from = {1, 0, 3, 1}, to = {3, 0, 5, 1};
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(destination.get(), nullptr, &to, source.get(), nullptr, &from, D3DX_FILTER_NONE, 0),
        S_OK);
    // Pixel 3 takes source pixel 1's luma; pixel 4 starts its pair, so the
    // pair takes source pixel 2's chroma with its luma.
    EXPECT_EQ(readPairBytes(destination.get()),
              yuvBytes(D3DFMT_YUY2, {{{1, 2, 3, 4}}, {{70, 160, 90, 150}}, {{60, 140, 120, 130}}, {{5, 6, 7, 8}}}));
}

// [SECTION] Files and volumes

TEST(SurfaceLoad, FromAJpegFile)
{
    // 8 x 8 of one colour: the decoded pixels sit within a step or two of it.
    std::vector<std::uint8_t> rgb(8 * 8 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 50;
    }
    // The 8 x 8 file loads into a 4 x 4 level, so the default tent filter shrinks it; the info
    // reports the file's width, not the surface's.
    const std::vector<std::uint8_t> file = quillon::writeJpeg(8, 8, 3, rgb.data());
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DTexture9> texture = makeTexture(device.get(), 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ComRef<IDirect3DSurface9> surface = levelOf(texture.get());
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, file.data(),
                                              static_cast<UINT>(file.size()), nullptr, D3DX_DEFAULT, 0, &info),
              S_OK);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    for (std::uint32_t p : readSurfacePixels(surface.get())) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 3);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 3);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 3);
    }
    // {0, 0, 9, 8} is one column wider than the 8 x 8 image.
    const RECT outside = {0, 0, 9, 8};
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, file.data(),
                                              static_cast<UINT>(file.size()), &outside, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);
    // A size of 0 is refused before any decoding.
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, file.data(), 0, nullptr, D3DX_DEFAULT, 0,
                                              nullptr),
              D3DERR_INVALIDCALL);
    const char junk[] = "not an image at all";
    // Bytes that no decoder recognises fail during decoding with D3DXERR_INVALIDDATA.
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, junk, sizeof junk, nullptr, D3DX_DEFAULT,
                                              0, nullptr),
              D3DXERR_INVALIDDATA);
}

TEST(VolumeLoad, FromMemoryAndFromAnotherVolume)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ComRef<IDirect3DVolumeTexture9> texture, copy, video;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr),
              S_OK);
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, copy.put(), nullptr),
              S_OK);
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.put(), nullptr), S_OK);
    ComRef<IDirect3DVolume9> volume, other, refused;
    ASSERT_EQ(texture->GetVolumeLevel(0, volume.put()), S_OK);
    ASSERT_EQ(copy->GetVolumeLevel(0, other.put()), S_OK);
    ASSERT_EQ(video->GetVolumeLevel(0, refused.put()), S_OK);

    // Eight pixels fill 2 x 2 x 2: row pitch 8 is two pixels and slice pitch 16 is two rows.
    const std::vector<std::uint32_t> pixels = numbered(2, 4, 9); // 2 x 2 x 2
    const D3DBOX whole = {0, 0, 2, 2, 0, 2};
    ASSERT_EQ(D3DXLoadVolumeFromMemory(volume.get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 8, 16, nullptr,
                                       &whole, D3DX_FILTER_NONE, 0),
              S_OK);
    // A volume-to-volume load of equal size with the default filter must reproduce each pixel
    // exactly, checked at index (z * 2 + y) * 2 + x.
    ASSERT_EQ(D3DXLoadVolumeFromVolume(other.get(), nullptr, nullptr, volume.get(), nullptr, nullptr, D3DX_DEFAULT, 0),
              S_OK);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(other->LockBox(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                  z * locked.SlicePitch + y * locked.RowPitch + x * 4),
                          pixels[(z * 2 + y) * 2 + x]);
    other->UnlockBox();

    // No copy path for volumes: a static default-pool volume is refused.
    EXPECT_EQ(D3DXLoadVolumeFromMemory(refused.get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 8, 16, nullptr,
                                       &whole, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    // Back 3 exceeds the depth of 2, so the destination lock refuses the box.
    const D3DBOX deep = {0, 0, 2, 2, 0, 3};
    EXPECT_EQ(D3DXLoadVolumeFromVolume(other.get(), nullptr, &deep, volume.get(), nullptr, nullptr, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
}

} // namespace
