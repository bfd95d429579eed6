/*
 * Google Test cases drive the Direct3D9 runtime only through its COM interfaces, from
 * Direct3DCreate9 through device creation, scenes, targets, states, Present and resource lifetime.
 * Most cases build their present parameters with sceneParameters and change one field. The
 * HeadlessDevice fixture gives each of its tests a fresh 64×32 device with no window. The window
 * tests register a window whose callback receives what Present shows. The device_testing.h hooks
 * read the presented frame count and force the lost state, and setDeviceProfile is global state
 * that the profile test sets before each Direct3DCreate9 call.
 */
#include <d3d9.h>

#include "platform/d3d9/debug_output.h"
#include "platform/d3d9/device_testing.h"
#include "platform/d3d9/profile.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/debug_trace.h"
#include "platform/win32/module.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillon;

namespace {

// A width or height of 0 leaves the size to the device: with a window it takes the client size,
// and with no window creation is refused. Every case gets one A8R8G8B8 back buffer, a windowed
// copy swap and a D16 automatic depth buffer.
D3DPRESENT_PARAMETERS sceneParameters(HWND window, UINT width = 0, UINT height = 0)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.Flags = D3DPRESENTFLAG_DEVICECLIP;
    return p;
}

TEST(Direct3D, OnlyVersion31AndItsInterfaces)
{
    // Only D3D_SDK_VERSION is accepted; any other version yields null rather than an object.
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_NE(d3d.get(), nullptr);
    void* out = nullptr;
    EXPECT_EQ(d3d->QueryInterface(IID_IDirect3D9, &out), S_OK);
    EXPECT_EQ(out, d3d.get());
    // QueryInterface took a reference on the same object, so the count went 1 → 2 and this Release
    // brings it back to 1.
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->QueryInterface(IID_IDirect3DDevice9, &out), E_NOINTERFACE);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);

    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), S_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), S_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE);

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    // The default caps demand power-of-two texture sizes and cap textures at 4096 wide.
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), S_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
              D3DERR_NOTAVAILABLE);
}

TEST(Direct3D, DeviceTakesTheWindowsClientSize)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    // The null callback means nothing reads what this window shows; only its 320×200 client size
    // matters here.
    HWND window = win32::registerWindow(320, 200, nullptr);
    D3DPRESENT_PARAMETERS p = sceneParameters(window);
    ComRef<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    EXPECT_EQ(p.BackBufferWidth, 320u) << "the parameters come back filled in";
    EXPECT_EQ(p.BackBufferHeight, 200u);

    ComRef<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    D3DLOCKED_RECT locked;
    // The back buffer is not lockable unless D3DPRESENTFLAG_LOCKABLE_BACKBUFFER was requested, as
    // the next test does.
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "not made lockable";

    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(viewport.Height, 200u);

    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    EXPECT_EQ(creation.hFocusWindow, window);
    EXPECT_EQ(creation.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    ComRef<IDirect3D9> parent;
    ASSERT_EQ(device->GetDirect3D(parent.put()), S_OK);
    EXPECT_EQ(parent.get(), d3d.get());
    win32::unregisterWindow(window);
}

TEST(Direct3D, LockableBackBufferOnRequest)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS p = sceneParameters(nullptr, 8, 8);
    p.Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ComRef<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    // A count of 0 with null rects clears the whole back buffer. A D3DCOLOR is ARGB, so the first
    // A8R8G8B8 pixel read as a 32-bit value equals 0xFF123456.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ComRef<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put()), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(locked.pBits), 0xFF123456u);
    back->UnlockRect();
}

TEST(Direct3D, CreateDeviceRefusals)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    struct Case {
        const char* what;
        D3DPRESENT_PARAMETERS p;
        DWORD behaviour;
    };
    // Each refused case differs from a valid 64×64 headless request in exactly one field or in its
    // behaviour flags.
    D3DPRESENT_PARAMETERS no_size = sceneParameters(nullptr);
    D3DPRESENT_PARAMETERS bad_format = sceneParameters(nullptr, 64, 64);
    bad_format.BackBufferFormat = D3DFMT_R5G6B5;
    D3DPRESENT_PARAMETERS bad_depth = sceneParameters(nullptr, 64, 64);
    bad_depth.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    // Rows wider than the runtime can address: creation fails part-way.
    D3DPRESENT_PARAMETERS too_wide = sceneParameters(nullptr, 600000000, 1);
    const Case cases[] = {
        {"headless without a size", no_size, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"back buffer format", bad_format, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"depth format", bad_depth, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"no vertex processing", sceneParameters(nullptr, 64, 64), 0},
        {"two vertex processings", sceneParameters(nullptr, 64, 64),
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DPRESENT_PARAMETERS p = c.p;
        // The sentinel proves that a refused creation leaves the caller's output pointer
        // untouched.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1234);
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &p, &device), D3DERR_INVALIDCALL);
        EXPECT_EQ(device, reinterpret_cast<IDirect3DDevice9*>(0x1234));
    }
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1234);
    // This failure reports D3DERR_OUTOFVIDEOMEMORY, not D3DERR_INVALIDCALL, and it still must not
    // write a device.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &too_wide, &device),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, reinterpret_cast<IDirect3DDevice9*>(0x1234));
}

class HeadlessDevice : public testing::Test {
protected:
    void SetUp() override
    {
        d3d_ = ComRef<IDirect3D9>(Direct3DCreate9(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS p = sceneParameters(nullptr, 64, 32);
        ASSERT_EQ(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device_.put()),
            S_OK);
    }
    ComRef<IDirect3D9> d3d_;
    ComRef<IDirect3DDevice9> device_;
};

TEST_F(HeadlessDevice, ScenesPairUpAndDrawsNeedOne)
{
    // Each D3DFVF_XYZRHW vertex is four floats, which is why the stride is 16 bytes.
    const float vertices[3][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
    device_->SetFVF(D3DFVF_XYZRHW);
    // Drawing outside BeginScene/EndScene is refused even with valid data.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), S_OK);
    // Scenes do not nest: a second BeginScene fails while one is open.
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16), S_OK);
    // Null vertex data is refused inside a scene, and the scene stays open, so the EndScene that
    // follows still succeeds.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), S_OK);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(HeadlessDevice, TargetsComeFromThisDevice)
{
    ComRef<IDirect3DSurface9> target, depth;
    ASSERT_EQ(device_->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, target.put(), nullptr),
              S_OK);
    ASSERT_EQ(
        device_->CreateDepthStencilSurface(16, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, depth.put(), nullptr),
        S_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target.get()), S_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth.get()), S_OK);
    ComRef<IDirect3DSurface9> current;
    ASSERT_EQ(device_->GetRenderTarget(0, current.put()), S_OK);
    EXPECT_EQ(current.get(), target.get());
    // The clear goes to the surfaces just bound, not to the implicit back buffer, so the lockable
    // target reads back the clear colour.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[0], 0xFF102030u);
    target->UnlockRect();

    // Another device's surfaces are refused and change nothing.
    ComRef<IDirect3DDevice9> other;
    // A second device from the same Direct3D object supplies surfaces that belong to another
    // device.
    D3DPRESENT_PARAMETERS p = sceneParameters(nullptr, 16, 8);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, other.put()),
              S_OK);
    ComRef<IDirect3DSurface9> foreign_target, foreign_depth;
    ASSERT_EQ(
        other->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, foreign_target.put(), nullptr),
        S_OK);
    ASSERT_EQ(other->CreateDepthStencilSurface(16, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, foreign_depth.put(),
                                               nullptr),
              S_OK);
    // Both refusals must leave the earlier bindings in place, which the Get calls below check.
    EXPECT_EQ(device_->SetRenderTarget(0, foreign_target.get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetDepthStencilSurface(foreign_depth.get()), D3DERR_INVALIDCALL);
    ComRef<IDirect3DSurface9> still;
    ASSERT_EQ(device_->GetRenderTarget(0, still.put()), S_OK);
    EXPECT_EQ(still.get(), target.get());
    ComRef<IDirect3DSurface9> still_depth;
    ASSERT_EQ(device_->GetDepthStencilSurface(still_depth.put()), S_OK);
    EXPECT_EQ(still_depth.get(), depth.get());
}

TEST_F(HeadlessDevice, LostDeviceAndFrameCount)
{
    EXPECT_EQ(device_->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // Only a successful Present counts a frame.
    EXPECT_EQ(d3d9PresentedFrames(device_.get()), 1u);
    ASSERT_TRUE(d3d9SetDeviceLost(device_.get(), true));
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // While lost, Present fails and the count stays at 1.
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(d3d9PresentedFrames(device_.get()), 1u);
    // Clearing the lost flag restores S_OK from TestCooperativeLevel without a Reset.
    d3d9SetDeviceLost(device_.get(), false);
    EXPECT_EQ(device_->TestCooperativeLevel(), S_OK);
}

TEST_F(HeadlessDevice, StatesLastUntilSetAgain)
{
    DWORD value = 0;
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    // Render states read back their defaults right after creation, before any Set call.
    EXPECT_EQ(value, 1u) << "depth testing is on with an automatic depth buffer";
    device_->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    // Only stage 0 starts enabled, with D3DTOP_MODULATE; stage 1 starts at D3DTOP_DISABLE.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));

    D3DMATRIX m{};
    m._11 = 2;
    m._44 = 1;
    device_->SetTransform(D3DTS_VIEW, &m);
    D3DMATRIX back{};
    device_->GetTransform(D3DTS_VIEW, &back);
    // The view matrix comes back byte for byte as it was set.
    EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);
    // A transform state type that the device does not recognise is refused.
    EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(5), &m), D3DERR_INVALIDCALL);

    // Width 65 is one pixel past the 64-pixel-wide back buffer, so this viewport does not fit the
    // target.
    const D3DVIEWPORT9 too_big{0, 0, 65, 32, 0, 1};
    EXPECT_EQ(device_->SetViewport(&too_big), D3DERR_INVALIDCALL);
}

// What the window receives is the back buffer, as bytes B, G, R, A.
TEST(Direct3D, PresentShowsTheBackBufferInTheWindow)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    std::vector<std::uint32_t> shown;
    int shown_width = 0, shown_height = 0;
    // Rows are read pitch bytes apart, since a row in the window's copy may be longer than width ×
    // 4 bytes.
    HWND window = win32::registerWindow(8, 4, [&](const void* pixels, int width, int height, int pitch) {
        shown_width = width;
        shown_height = height;
        shown.clear();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(pixels) + y * pitch);
            shown.insert(shown.end(), row, row + width);
        }
    });
    D3DPRESENT_PARAMETERS p = sceneParameters(window);
    ComRef<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
    // The window is 8×4 and the parameters leave the size to the device, so the back buffer is 8×4
    // as well.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(shown_width, 8);
    EXPECT_EQ(shown_height, 4);
    // 8 × 4 = 32 pixels, and each one must hold the clear colour.
    ASSERT_EQ(shown.size(), 32u);
    for (std::uint32_t pixel : shown)
        ASSERT_EQ(pixel, 0xFF00FF00u);
    win32::unregisterWindow(window);
    // After the window is unregistered, Present still returns S_OK.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK) << "a window gone is not an error";
}

TEST_F(HeadlessDevice, BoundTexturesDoNotOutliveTheDevice)
{
    IDirect3DTexture9* texture = nullptr;
    // The texture's count is 1 after creation; SetTexture adds one and GetSurfaceLevel adds
    // another, making 3.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
    // The program lets go of texture and device as the scene's view does;
    // its level stays usable while held.
    EXPECT_EQ(texture->Release(), 2u) << "the binding and the level hold it";
    // Destroying the device drops its binding reference, so the texture's count goes from 2 to 1
    // and the level keeps it alive.
    device_.reset();
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(level->GetDesc(&desc), S_OK);
    IDirect3DDevice9* gone = nullptr;
    // Once its device is destroyed, a surviving resource refuses GetDevice instead of handing out
    // a dead device.
    EXPECT_EQ(level->GetDevice(&gone), D3DERR_INVALIDCALL) << "the device is gone";
    // The level's reference is the last one, so releasing it brings the count to 0.
    EXPECT_EQ(level->Release(), 0u) << "the last reference frees the texture";
}

TEST_F(HeadlessDevice, RefusalsAreTracedUnlessMuted)
{
    HMODULE runtime = GetModuleHandleA("d3d9.dll");
    ASSERT_NE(runtime, nullptr) << "the runtime publishes its module";
    // The mute switch is reached through an export of the loaded runtime module, not through any
    // COM interface.
    auto mute = reinterpret_cast<DebugSetMuteFunction>(GetProcAddress(runtime, "DebugSetMute"));
    ASSERT_NE(mute, nullptr);

    IDirect3DTexture9* texture = nullptr;
    // A D3DPOOL_DEFAULT texture with no usage flags is made here so that LockRect on it is
    // refused.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked;
    {
        win32::ScopedTraceCapture trace;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        // Unless muted, each refusal writes a trace line naming Direct3D9.
        EXPECT_NE(trace.text().find("Direct3D9"), std::string::npos);
    }
    {
        win32::ScopedTraceCapture trace;
        mute(TRUE);
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        // Unmuting returns TRUE here, the setting made just before, and puts tracing back on for
        // the tests that follow.
        EXPECT_EQ(mute(FALSE), TRUE);
        // While muted, the same refusal writes no trace at all.
        EXPECT_TRUE(trace.text().empty());
    }
    texture->Release();
}

// Every profile gives a working device; the ones for tests differ where
// the library's format matching will look.
TEST(Direct3D, ProfilesChangeWhatTheDeviceOffers)
{
    // Each row gives a profile name and whether non-power-of-two textures, L8 textures and
    // A8R8G8B8 textures succeed under it.
    struct Case {
        const char* profile;
        bool nonPow2;
        bool luminance;
        bool colour32;
    };
    const Case cases[] = {
        {"classic", false, true, true}, {"nonpow2", true, false, true}, {"colour16", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The profile is set before Direct3DCreate9, and a new Direct3D object and device are made
        // for each case.
        ASSERT_TRUE(setDeviceProfile(c.profile));
        ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS p = sceneParameters(nullptr, 16, 16);
        ComRef<IDirect3DDevice9> device;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
                  S_OK);
        ComRef<IDirect3DTexture9> texture;
        // A 6×6 texture is not a power of two, so it is created only under a profile that allows
        // that.
        EXPECT_EQ(SUCCEEDED(device->CreateTexture(6, 6, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, texture.put(), nullptr)),
                  c.nonPow2);
        EXPECT_EQ(SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_L8)),
                  c.luminance);
        EXPECT_EQ(
            SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8)),
            c.colour32);
    }
    // The profile is global and outlives this test, so it is set again once the cases are done.
    setDeviceProfile("");
}

} // namespace
