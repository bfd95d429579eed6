/*
 * Tests FormatDistance, ChooseDeviceFormat, CheckTextureRequirementsCore and the public D3DX
 * requirement entries against two kinds of device: devices built from the runtime's named
 * profiles, and a FakeDevice whose caps, display mode, creation behaviour and supported formats
 * all come from one FakeAdapter. FakeDevice hands out a FakeDirect3D that shares that adapter, so
 * every CheckDeviceFormat call lands in adapter.probes, with whether the last recorded debug mute
 * was on, and the Direct3D object's reference count lands in adapter.direct3dRefs. Tests build a
 * fresh adapter and device per case, so probes and counts never carry over. Profile devices take
 * their profile when created, so each is made while its profile is set.
 */
#include "texture/texture_requirements.h"

#include "platform/d3d9/profile.h"
#include "platform/win32/module.h"
#include "testing/scoped_registry.h"
#include "testing/test_device.h"
#include "texture/debug_mute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// [SECTION] A device answering from a table
//
// The runtime's profiles cover the common devices; this pair stands in for
// the rest (odd caps, 32-bit-only formats, software vertex processing) and
// records what it is asked.

struct FakeAdapter {
    // Returned whole by GetDeviceCaps; AdapterOrdinal and DeviceType are also what
    // CheckDeviceFormat demands of each probe, so a probe must copy them from the device.
    D3DCAPS9 caps{};
    // A mode and device type the runtime never uses, so that a probe passing
    // anything else is caught.
    D3DDISPLAYMODE mode{800, 600, 75, D3DFMT_R5G6B5};
    // Read back through GetCreationParameters; the vertex-texture test sets it to software,
    // hardware or mixed processing.
    DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // When true, any format passes CheckDeviceFormat once the adapter, device type and display
    // format match; the formats list is then ignored.
    bool everyFormat = false;
    // Supported formats when everyFormat is false, looked up with std::find, so their order here
    // has no effect on which one is chosen.
    std::vector<D3DFORMAT> formats;
    // Makes GetDirect3D fail before it takes a reference, leaving the device unable to ask about
    // formats.
    bool failGetDirect3d = false;

    // One entry per CheckDeviceFormat call, recorded whether or not the call succeeds.
    struct Probe {
        DWORD usage;
        D3DRESOURCETYPE type;
        // True when the most recent recorded DebugSetMute call was TRUE at the moment of the
        // probe; false if no mute call has been recorded.
        bool muted;
    };
    std::vector<Probe> probes;
    // Net AddRef minus Release on the FakeDirect3D; it returns to 0 when every reference handed
    // out by GetDirect3D has been released.
    int direct3dRefs = 0;

    FakeAdapter()
    {
        // The reference device type and ordinal 0 are what every probe must name, and what
        // GetCreationParameters reports.
        caps.DeviceType = D3DDEVTYPE_REF;
        caps.AdapterOrdinal = 0;
        caps.MaxTextureWidth = 4096;
        caps.MaxTextureHeight = 4096;
        // Limits volumes to 256 on each side; the profile volume test clamps 300 to 256 through
        // the same kind of cap.
        caps.MaxVolumeExtent = 256;
        // All three mip bits, so full chains are allowed for textures, cubes and volumes unless a
        // case clears one.
        caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    }
};

// What the fake runtime's debug mute was last set to.
std::vector<BOOL> g_mute_calls;
// Published as the DebugSetMute export of a fake "d3d9d.dll" by the mute fixture; it records each
// argument in order and always returns FALSE.
INT recordMute(BOOL mute)
{
    g_mute_calls.push_back(mute);
    return FALSE;
}

// Answers only CheckDeviceFormat; every other query is E_NOTIMPL. Its reference count lives in the
// adapter and never frees anything, since the object is a member of FakeDevice.
class FakeDirect3D final : public IDirect3D9 {
public:
    explicit FakeDirect3D(FakeAdapter& adapter) : adapter_(adapter) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return static_cast<ULONG>(++adapter_.direct3dRefs); }
    ULONG Release() override { return static_cast<ULONG>(--adapter_.direct3dRefs); }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return E_NOTIMPL; }
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override
    {
        // Recorded before the argument check, so even a probe naming the wrong adapter, device
        // type or display format is counted.
        adapter_.probes.push_back({Usage, RType, !g_mute_calls.empty() && g_mute_calls.back() == TRUE});
        // A mismatch reads as "not available" rather than an error, so a wrong argument makes
        // every row unsupported and the search ends in D3DFMT_UNKNOWN.
        if (Adapter != adapter_.caps.AdapterOrdinal || DeviceType != adapter_.caps.DeviceType ||
            AdapterFormat != adapter_.mode.Format)
            return D3DERR_NOTAVAILABLE;
        const bool listed =
            std::find(adapter_.formats.begin(), adapter_.formats.end(), CheckFormat) != adapter_.formats.end();
        // The || binds before ?:, so this is S_OK when everyFormat is set or the format is listed.
        return adapter_.everyFormat || listed ? S_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return E_NOTIMPL; }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override
    {
        return E_NOTIMPL;
    }

private:
    FakeAdapter& adapter_;
};

// Implements the four queries the requirement checks make from the adapter; every other method
// returns E_NOTIMPL, so an unexpected call cannot report success.
class FakeDevice final : public IDirect3DDevice9 {
public:
    // direct3d_ shares the same adapter, so probes and reference counts from both objects meet in
    // one place.
    explicit FakeDevice(FakeAdapter& adapter) : adapter_(adapter), direct3d_(adapter) {}

    // The queries the requirements make.
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override
    {
        if (adapter_.failGetDirect3d)
            return D3DERR_INVALIDCALL;
        // The caller receives one reference and must release it; the mute test checks that
        // direct3dRefs is back to 0 afterwards.
        direct3d_.AddRef();
        *ppD3D9 = &direct3d_;
        return S_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override
    {
        *pCaps = adapter_.caps;
        return S_OK;
    }
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override
    {
        // Only swap chain 0 exists, so a request for any other chain is refused instead of
        // returning the mode.
        if (iSwapChain != 0)
            return D3DERR_INVALIDCALL;
        *pMode = adapter_.mode;
        return S_OK;
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override
    {
        *pParameters = {adapter_.caps.AdapterOrdinal, adapter_.caps.DeviceType, nullptr, adapter_.behavior};
        return S_OK;
    }

    // Nothing else is expected.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // A constant count: the fake is a stack object whose lifetime is set by its scope, not by
    // references.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return E_NOTIMPL; }
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**,
                                HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                               HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                      HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return E_NOTIMPL; }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return E_NOTIMPL; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return E_NOTIMPL; }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return E_NOTIMPL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return E_NOTIMPL; }
    HRESULT SetFVF(DWORD) override { return E_NOTIMPL; }
    HRESULT GetFVF(DWORD*) override { return E_NOTIMPL; }

private:
    FakeAdapter& adapter_;
    FakeDirect3D direct3d_;
};

// A copy of a format's row with the format code cleared, the way texture
// creation asks for "something like this": it can only be matched by score.
PixelFormatInfo unnamedRow(D3DFORMAT format, UINT alpha_bits)
{
    // Starts from the table row, so the channel widths and kind are the format's own.
    PixelFormatInfo row = GetPixelFormatInfo(format);
    // With the format cleared no row can be an exact match, so only FormatDistance scores pick the
    // result.
    row.format = D3DFMT_UNKNOWN;
    // Overrides the row's alpha width, e.g. 1 gives L8 a 1-bit alpha it does not have.
    row.alphaBits = alpha_bits;
    return row;
}

// [SECTION] FormatDistance

TEST(FormatDistance, HandComputedScores)
{
    // Weights from the header: a missing wanted channel costs 2^24, each lost bit 65536, each
    // gained bit 1, each unwanted channel 256. For example D24S8 wanted, D16 offered: stencil is
    // missing (2^24) and depth loses 24 - 16 = 8 bits (8 * 65536).
    constexpr UINT kMissing = 1u << 24;
    constexpr UINT kLostBit = 65536;
    struct Case {
        D3DFORMAT wanted;
        D3DFORMAT candidate;
        UINT score;
    };
    // More traces: L8 against R5G6B5 compares luminance 8 with R 5, G 6, B 5, losing 3 + 2 + 3
    // bits; A8R8G8B8 against A4R4G4B4 loses 4 bits in each of four channels, 16 * 65536; D16
    // against D24S8 gains 8 depth bits and gets an unwanted stencil, 256 + 8.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0},
        // alpha 1 -> 8 and three colours 5 -> 8: gained bits only
        {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, 7 + 3 + 3 + 3},
        {D3DFMT_A1R5G5B5, D3DFMT_A2R10G10B10, 1 + 5 + 5 + 5},
        {D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, kMissing + 9},
        // an alpha channel nobody asked for
        {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, 256},
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 0},
        // luminance rows repeat their width in R, G and B
        {D3DFMT_L8, D3DFMT_X8R8G8B8, 0},
        {D3DFMT_L8, D3DFMT_R5G6B5, (3 + 2 + 3) * kLostBit},
        {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 4 * 4 * kLostBit},
        // three of four channels missing still counts as a candidate
        {D3DFMT_A8R8G8B8, D3DFMT_A8, 3 * kMissing},
        // the unsigned L of L6V5U5 sits in the extra column
        {D3DFMT_L6V5U5, D3DFMT_X8L8V8U8, 2 + 3 + 3},
        {D3DFMT_V8U8, D3DFMT_Q8W8V8U8, 256 + 256},
        // depth in blue, stencil in green
        {D3DFMT_D16, D3DFMT_D24S8, 256 + 8},
        {D3DFMT_D24S8, D3DFMT_D16, kMissing + 8 * kLostBit},
        // every wanted channel missing: no substitute at all
        {D3DFMT_L8, D3DFMT_A8, kFormatRejected},
        {D3DFMT_A8, D3DFMT_X8R8G8B8, kFormatRejected},
        {D3DFMT_D16, D3DFMT_D15S1, 256 + 1 * kLostBit},
        {D3DFMT_D15S1, D3DFMT_D16, kMissing + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << ", candidate " << c.candidate);
        // Both sides are full table rows, so each score depends only on the table's channel widths
        // and kinds.
        EXPECT_EQ(FormatDistance(GetPixelFormatInfo(c.wanted), GetPixelFormatInfo(c.candidate)), c.score);
    }
}

// One row per kind whose channels alone would let every pair through, so
// that only the kinds decide.
TEST(FormatDistance, KindsDecideWhatMayStandIn)
{
    // Each kind's row has channels that overlap the others', so a rejection here comes from the
    // kind and not from missing channels.
    const D3DFORMAT by_kind[5] = {D3DFMT_A8R8G8B8, D3DFMT_P8, D3DFMT_A8L8, D3DFMT_Q8W8V8U8, D3DFMT_D24S8};
    // Rows are the wanted kind, columns the candidate. Only the diagonal and the RGB column are
    // allowed: an RGB candidate may stand in for a palettized or luminance request, never the
    // reverse, while signed and depth-stencil accept only their own kind.
    const bool may_stand_in[5][5] = {
        // Rgb  Palettized Luminance Signed DepthStencil  (candidate)
        {true, false, false, false, false}, // Rgb wanted
        {true, true, false, false, false},  // Palettized
        {true, false, true, false, false},  // Luminance
        {false, false, false, true, false}, // Signed
        {false, false, false, false, true}, // DepthStencil
    };
    for (int w = 0; w < 5; ++w) {
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(testing::Message() << "wanted " << by_kind[w] << ", candidate " << by_kind[c]);
            const UINT score = FormatDistance(GetPixelFormatInfo(by_kind[w]), GetPixelFormatInfo(by_kind[c]));
            // Only whether a score is rejected matters here, not its value.
            EXPECT_EQ(score != kFormatRejected, may_stand_in[w][c]);
        }
    }
}

// [SECTION] ChooseDeviceFormat

// Without a device every row counts as supported: the table alone decides.
TEST(ChooseDeviceFormat, WithoutDeviceTheTableDecides)
{
    struct Case {
        const char* what;
        PixelFormatInfo wanted;
        D3DFORMAT expected;
    };
    // Starts from D16, then gives it an 8-bit alpha and clears its depth, which sits in the blue
    // column.
    PixelFormatInfo no_channels = unnamedRow(D3DFMT_D16, 8);
    no_channels.blueBits = 0; // a depth "format" with nothing but alpha
    // The tie cases show that among equal scores the row with fewer bits per pixel wins, and the
    // earlier row only among equal sizes: for L8 with 1-bit alpha, A8R8G8B8 scores 7 first but the
    // 16-bit A8L8 replaces it.
    const Case cases[] = {
        {"unknown: the 8888 fallback row", GetPixelFormatInfo(D3DFMT_UNKNOWN), D3DFMT_A8R8G8B8},
        {"an exact match is taken though never a substitute", GetPixelFormatInfo(D3DFMT_DXT1), D3DFMT_DXT1},
        {"likewise R8G8B8", GetPixelFormatInfo(D3DFMT_R8G8B8), D3DFMT_R8G8B8},
        // A2R10G10B10 and A8B8G8R8 score 7 as well, at 32 bits, later
        {"X8R8G8B8 with a 1-bit alpha", unnamedRow(D3DFMT_X8R8G8B8, 1), D3DFMT_A8R8G8B8},
        // A8R8G8B8 scores 7 first; A8L8 ties at 16 bits and wins
        {"L8 with a 1-bit alpha", unnamedRow(D3DFMT_L8, 1), D3DFMT_A8L8},
        {"nothing fits", no_channels, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null device makes every row count as supported, so usage 0 and the resource type have
        // no effect on the outcome.
        EXPECT_EQ(ChooseDeviceFormat(nullptr, 0, D3DRTYPE_TEXTURE, c.wanted), c.expected);
    }
}

TEST(ChooseDeviceFormat, PicksAmongWhatTheDeviceSupports)
{
    struct Case {
        const char* what;
        std::vector<D3DFORMAT> formats;
        D3DFORMAT wanted;
        D3DFORMAT expected;
    };
    // Scores for A1R5G5B5 wanted: A8R8G8B8 and A2R10G10B10 both 16, X8R8G8B8 2^24 + 9, so X8R8G8B8
    // is taken only when it is the sole candidate.
    const Case cases[] = {
        // both score 16; the earlier row wins, whatever order the device lists them in
        {"32-bit only", {D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8},
        {"gained bits before a lost alpha", {D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8}, D3DFMT_A1R5G5B5, D3DFMT_A2R10G10B10},
        {"a lost alpha as the last resort", {D3DFMT_X8R8G8B8}, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8},
        {"an unsupported exact match is not taken",
         {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8},
         D3DFMT_DXT1,
         D3DFMT_A8R8G8B8},
        {"a supported exact match is", {D3DFMT_A8R8G8B8, D3DFMT_DXT1}, D3DFMT_DXT1, D3DFMT_DXT1},
        {"never a substitute, even at score 0", {D3DFMT_R8G8B8, D3DFMT_DXT1}, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN},
        {"signed needs signed", {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, D3DFMT_V8U8, D3DFMT_UNKNOWN},
        {"none of the wanted channels", {D3DFMT_A8}, D3DFMT_L8, D3DFMT_UNKNOWN},
        {"nothing supported", {}, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh adapter per case, listing only that case's formats; everything else stays at the
        // constructor's defaults.
        FakeAdapter adapter;
        adapter.formats = c.formats;
        FakeDevice device(adapter);
        EXPECT_EQ(ChooseDeviceFormat(&device, 0, D3DRTYPE_TEXTURE, GetPixelFormatInfo(c.wanted)), c.expected);
    }
}

// The fake answers only probes that name its adapter, device type and display
// format, so a wrong argument shows up as "nothing fits".
TEST(ChooseDeviceFormat, ProbesEveryRowOnceWithTheDevicesModeAndType)
{
    FakeAdapter adapter;
    adapter.everyFormat = true;
    FakeDevice device(adapter);

    // D3DFMT_UNKNOWN maps to the 8888 fallback row, and the walk still goes through the whole
    // table, as the probe count shows.
    EXPECT_EQ(ChooseDeviceFormat(&device, D3DUSAGE_DYNAMIC, D3DRTYPE_CUBETEXTURE, GetPixelFormatInfo(D3DFMT_UNKNOWN)),
              D3DFMT_A8R8G8B8);
    // One probe per table row, no more: each row is asked about once, never retried.
    ASSERT_EQ(adapter.probes.size(), pixelFormatTable().size());
    for (const FakeAdapter::Probe& probe : adapter.probes) {
        // Each probe passes the caller's usage and resource type through unchanged.
        EXPECT_EQ(probe.usage, D3DUSAGE_DYNAMIC);
        EXPECT_EQ(probe.type, D3DRTYPE_CUBETEXTURE);
    }

    // An exact match ends the walk at its row, the table's fifth.
    adapter.probes.clear();
    EXPECT_EQ(ChooseDeviceFormat(&device, 0, D3DRTYPE_TEXTURE, GetPixelFormatInfo(D3DFMT_X1R5G5B5)), D3DFMT_X1R5G5B5);
    EXPECT_EQ(adapter.probes.size(), 5u);
}

TEST(ChooseDeviceFormat, VertexTextureQueriesOnSoftwareDevicesAskForSoftwareProcessing)
{
    struct Case {
        DWORD behavior;
        DWORD usage;
        DWORD probed;
    };
    // Only software vertex processing combined with the vertex-texture query adds
    // D3DUSAGE_SOFTWAREPROCESSING; mixed processing and other query bits are passed as given.
    const Case cases[] = {
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DUSAGE_QUERY_VERTEXTEXTURE,
         D3DUSAGE_QUERY_VERTEXTEXTURE | D3DUSAGE_SOFTWAREPROCESSING},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DCREATE_MIXED_VERTEXPROCESSING, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DUSAGE_QUERY_FILTER, D3DUSAGE_QUERY_FILTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behavior << ", usage " << c.usage);
        FakeAdapter adapter;
        adapter.everyFormat = true;
        adapter.behavior = c.behavior;
        FakeDevice device(adapter);
        EXPECT_EQ(ChooseDeviceFormat(&device, c.usage, D3DRTYPE_TEXTURE, GetPixelFormatInfo(D3DFMT_A8R8G8B8)),
                  D3DFMT_A8R8G8B8);
        ASSERT_FALSE(adapter.probes.empty());
        // Only the first probe is checked; with every format supported and an exact match wanted,
        // it is the one that decides.
        EXPECT_EQ(adapter.probes.front().usage, c.probed);
    }
}

// A recording stand-in for the debug runtime shows when the probes run muted.
class ChooseDeviceFormatMute : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset both before and after each test, so mute state set in this fixture does not reach
        // other tests.
        resetDebugMuteForTesting();
        g_mute_calls.clear();
        // Publishes a module of that name whose DebugSetMute export is recordMute, so the mute
        // calls made by ChooseDeviceFormat land in g_mute_calls.
        win32::publishModule("d3d9d.dll", {{"DebugSetMute", reinterpret_cast<FARPROC>(&recordMute)}});
    }
    void TearDown() override
    {
        win32::withdrawModule("d3d9d.dll");
        resetDebugMuteForTesting();
        g_mute_calls.clear();
    }
    quillon::ScopedRegistry registry_;
};

TEST_F(ChooseDeviceFormatMute, ProbesRunMutedAndTheDirect3DObjectIsReleased)
{
    FakeAdapter adapter;
    adapter.formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    FakeDevice device(adapter);

    // Both ways out: a search through the whole table and an exact match.
    for (D3DFORMAT wanted : {D3DFMT_V8U8, D3DFMT_A8R8G8B8}) {
        SCOPED_TRACE(wanted);
        g_mute_calls.clear();
        adapter.probes.clear();
        ChooseDeviceFormat(&device, 0, D3DRTYPE_TEXTURE, GetPixelFormatInfo(wanted));
        ASSERT_FALSE(adapter.probes.empty());
        for (const FakeAdapter::Probe& probe : adapter.probes)
            EXPECT_TRUE(probe.muted);
        // Exactly one mute before the probes and one unmute after, in that order, on both paths.
        EXPECT_EQ(g_mute_calls, (std::vector<BOOL>{TRUE, FALSE}));
        EXPECT_EQ(adapter.direct3dRefs, 0) << "the Direct3D object is released";
    }
}

TEST(ChooseDeviceFormat, ADeviceWithoutItsDirect3DObjectConfirmsNothing)
{
    FakeAdapter adapter;
    adapter.everyFormat = true;
    // Every format would be supported, so a D3DFMT_UNKNOWN result can only come from the failed
    // GetDirect3D.
    adapter.failGetDirect3d = true;
    FakeDevice device(adapter);
    EXPECT_EQ(ChooseDeviceFormat(&device, 0, D3DRTYPE_TEXTURE, GetPixelFormatInfo(D3DFMT_A8R8G8B8)), D3DFMT_UNKNOWN);
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    // Core turns that into D3DERR_NOTAVAILABLE for a non-scratch pool even though the format is
    // one the adapter would accept.
    EXPECT_EQ(CheckTextureRequirementsCore(&device, nullptr, nullptr, nullptr, nullptr, 0, &format, D3DPOOL_MANAGED,
                                           D3DRTYPE_TEXTURE),
              D3DERR_NOTAVAILABLE);
}

// [SECTION] CheckTextureRequirementsCore

constexpr UINT kDef = D3DX_DEFAULT;

// One requested texture: D3DX_DEFAULT may appear in any size or level field.
struct Request {
    D3DRESOURCETYPE type;
    UINT width, height, depth, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

struct Outcome {
    UINT width, height, depth, levels;
    D3DFORMAT format;
};

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.levels == b.levels &&
           a.format == b.format;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << o.width << " x " << o.height << " x " << o.depth << ", " << o.levels << " levels, format "
               << o.format;
}

// The outcome starts as a copy of the request, so the pointers Core updates in place start at the
// requested values; any failure fails the EXPECT and returns the values as they stand.
Outcome check(IDirect3DDevice9* device, const Request& r)
{
    Outcome o{r.width, r.height, r.depth, r.levels, r.format};
    EXPECT_EQ(CheckTextureRequirementsCore(device, &o.width, &o.height, &o.depth, &o.levels, r.usage, &o.format, r.pool,
                                           r.type),
              S_OK);
    return o;
}

// Profiles are taken when the Direct3D object is made; later changes do not
// reach an existing device.
ComRef<IDirect3DDevice9> deviceWithProfile(const char* name)
{
    // The profile applies only to devices made while it is set; it is cleared right after so later
    // devices use none.
    EXPECT_TRUE(setDeviceProfile(name));
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    setDeviceProfile("");
    return device;
}

TEST(CheckTextureRequirements, OnTheRuntimesProfiles)
{
    constexpr D3DRESOURCETYPE kTex = D3DRTYPE_TEXTURE;
    constexpr D3DRESOURCETYPE kCube = D3DRTYPE_CUBETEXTURE;
    constexpr D3DRESOURCETYPE kVol = D3DRTYPE_VOLUMETEXTURE;
    constexpr D3DPOOL kManaged = D3DPOOL_MANAGED;
    constexpr D3DPOOL kScratch = D3DPOOL_SCRATCH;
    constexpr DWORD kAutogen = D3DUSAGE_AUTOGENMIPMAP;
    struct Case {
        const char* what;
        const char* profile;
        Request request;
        Outcome expected;
    };
    // Traces: all defaults gives 256 x 256 with a nine-level chain, since log2(256) + 1 = 9; 300 x
    // 200 rounds up to 512 x 256 with 10 levels from the 512 side; 8000 clamps to 4096 for 13
    // levels; a cube uses the larger of its two sides, so 100 x 60 becomes 128 with 8 levels;
    // volume depth 100 becomes 128 and sets the 8 levels.
    const Case cases[] = {
        // formats
        {"all defaults",
         "classic",
         {kTex, kDef, kDef, kDef, kDef, 0, D3DFMT_UNKNOWN, kManaged},
         {256, 256, 1, 9, D3DFMT_A8R8G8B8}},
        {"supported format kept",
         "classic",
         {kTex, 64, 64, kDef, kDef, 0, D3DFMT_X8R8G8B8, kManaged},
         {64, 64, 1, 7, D3DFMT_X8R8G8B8}},
        {"R8G8B8 unsupported",
         "classic",
         {kTex, 64, 64, kDef, kDef, 0, D3DFMT_R8G8B8, kManaged},
         {64, 64, 1, 7, D3DFMT_X8R8G8B8}},
        {"L8 with luminance", "classic", {kTex, 64, 64, kDef, kDef, 0, D3DFMT_L8, kManaged}, {64, 64, 1, 7, D3DFMT_L8}},
        {"L8 without luminance",
         "nonpow2",
         {kTex, 64, 64, kDef, kDef, 0, D3DFMT_L8, kManaged},
         {64, 64, 1, 7, D3DFMT_X8R8G8B8}},
        // A1R5G5B5 and A4R4G4B4 both lose 16 bits at 16 bits per pixel
        {"16-bit colour: tie to the earlier row",
         "colour16",
         {kTex, 64, 64, kDef, kDef, 0, D3DFMT_UNKNOWN, kManaged},
         {64, 64, 1, 7, D3DFMT_A1R5G5B5}},
        // sizes and their defaults
        {"width only",
         "classic",
         {kTex, 64, kDef, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 7, D3DFMT_A8R8G8B8}},
        {"height only",
         "classic",
         {kTex, kDef, 32, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {32, 32, 1, 6, D3DFMT_A8R8G8B8}},
        {"zero sizes", "classic", {kTex, 0, 0, 0, kDef, 0, D3DFMT_A8R8G8B8, kManaged}, {1, 1, 1, 1, D3DFMT_A8R8G8B8}},
        {"zero width",
         "classic",
         {kTex, 0, 16, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {1, 16, 1, 5, D3DFMT_A8R8G8B8}},
        // limits and powers of two
        {"300 x 200 on a power-of-two device",
         "classic",
         {kTex, 300, 200, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {512, 256, 1, 10, D3DFMT_A8R8G8B8}},
        {"one level does not escape without NONPOW2CONDITIONAL",
         "classic",
         {kTex, 300, 200, kDef, 1, 0, D3DFMT_A8R8G8B8, kManaged},
         {512, 256, 1, 1, D3DFMT_A8R8G8B8}},
        {"NONPOW2CONDITIONAL, one level",
         "nonpow2",
         {kTex, 300, 200, kDef, 1, 0, D3DFMT_A8R8G8B8, kManaged},
         {300, 200, 1, 1, D3DFMT_A8R8G8B8}},
        {"NONPOW2CONDITIONAL, default levels",
         "nonpow2",
         {kTex, 300, 200, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {512, 256, 1, 10, D3DFMT_A8R8G8B8}},
        {"NONPOW2CONDITIONAL, levels 0",
         "nonpow2",
         {kTex, 300, 200, kDef, 0, 0, D3DFMT_A8R8G8B8, kManaged},
         {512, 256, 1, 10, D3DFMT_A8R8G8B8}},
        {"clamped to the maximum",
         "classic",
         {kTex, 8000, 8000, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {4096, 4096, 1, 13, D3DFMT_A8R8G8B8}},
        {"aspect ratio 0 is no limit",
         "classic",
         {kTex, 4096, 1, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {4096, 1, 1, 13, D3DFMT_A8R8G8B8}},
        // block-compressed sizes, after the power of two
        {"1 x 1 DXT1", "classic", {kTex, 1, 1, kDef, kDef, 0, D3DFMT_DXT1, kManaged}, {4, 4, 1, 3, D3DFMT_DXT1}},
        {"5 x 3 DXT5, one level, no power of two",
         "nonpow2",
         {kTex, 5, 3, kDef, 1, 0, D3DFMT_DXT5, kManaged},
         {8, 4, 1, 1, D3DFMT_DXT5}},
        // cube maps
        {"cube 100",
         "classic",
         {kCube, 100, 100, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {128, 128, 1, 8, D3DFMT_A8R8G8B8}},
        {"cube 100 x 60 takes the larger side",
         "classic",
         {kCube, 100, 60, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {128, 128, 1, 8, D3DFMT_A8R8G8B8}},
        {"cube 60 x 100 too",
         "classic",
         {kCube, 60, 100, kDef, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {128, 128, 1, 8, D3DFMT_A8R8G8B8}},
        // volumes
        {"volume clamped to its extent",
         "classic",
         {kVol, 300, 300, 300, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {256, 256, 256, 9, D3DFMT_A8R8G8B8}},
        {"volume depth counts for levels",
         "classic",
         {kVol, 4, 4, 100, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {4, 4, 128, 8, D3DFMT_A8R8G8B8}},
        {"volume depth 0",
         "classic",
         {kVol, 8, 8, 0, kDef, 0, D3DFMT_A8R8G8B8, kManaged},
         {8, 8, 1, 4, D3DFMT_A8R8G8B8}},
        // level counts
        {"a count within the chain is kept",
         "classic",
         {kTex, 64, 64, kDef, 3, 0, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 3, D3DFMT_A8R8G8B8}},
        {"a count beyond the chain",
         "classic",
         {kTex, 64, 64, kDef, 20, 0, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 7, D3DFMT_A8R8G8B8}},
        {"autogen, default count",
         "classic",
         {kTex, 64, 64, kDef, kDef, kAutogen, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 0, D3DFMT_A8R8G8B8}},
        {"autogen, count 3",
         "classic",
         {kTex, 64, 64, kDef, 3, kAutogen, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 0, D3DFMT_A8R8G8B8}},
        {"autogen, one level",
         "classic",
         {kTex, 64, 64, kDef, 1, kAutogen, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 1, D3DFMT_A8R8G8B8}},
        {"usage D3DX_DEFAULT is no usage",
         "classic",
         {kTex, 64, 64, kDef, kDef, kDef, D3DFMT_A8R8G8B8, kManaged},
         {64, 64, 1, 7, D3DFMT_A8R8G8B8}},
        // scratch: no format check, no limits, no power of two
        {"scratch ignores the limits",
         "classic",
         {kTex, 8000, 3, kDef, kDef, 0, D3DFMT_UNKNOWN, kScratch},
         {8000, 3, 1, 13, D3DFMT_A8R8G8B8}},
        {"scratch keeps any format",
         "colour16",
         {kTex, 300, 200, kDef, kDef, 0, D3DFMT_V8U8, kScratch},
         {300, 200, 1, 9, D3DFMT_V8U8}},
        {"scratch still aligns blocks",
         "classic",
         {kTex, 5, 3, kDef, kDef, 0, D3DFMT_DXT1, kScratch},
         {8, 4, 1, 4, D3DFMT_DXT1}},
        {"scratch ignores the mip caps",
         "nonpow2",
         {kTex, 300, 200, kDef, kDef, 0, D3DFMT_A8R8G8B8, kScratch},
         {300, 200, 1, 9, D3DFMT_A8R8G8B8}},
    };
    // A device per case, since a profile reaches only devices made after it is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComRef<IDirect3DDevice9> device = deviceWithProfile(c.profile);
        ASSERT_TRUE(device);
        EXPECT_EQ(check(device.get(), c.request), c.expected);
    }
}

// Caps no profile has, from the table-driven device. Every format is
// supported, so only the caps shape the outcome.
TEST(CheckTextureRequirements, FollowsTheDeviceCaps)
{
    constexpr D3DRESOURCETYPE kTex = D3DRTYPE_TEXTURE;
    constexpr D3DRESOURCETYPE kCube = D3DRTYPE_CUBETEXTURE;
    constexpr D3DRESOURCETYPE kVol = D3DRTYPE_VOLUMETEXTURE;
    // All three mip bits; cases that test a missing mip bit build their caps without this.
    constexpr DWORD kMips = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    struct Case {
        const char* what;
        DWORD textureCaps;
        UINT max_width, max_height, maxAspect;
        D3DRESOURCETYPE type;
        UINT width, height, depth, levels;
        UINT out_width, out_height, out_depth, outLevels;
    };
    // Traces: square-only shrinks 64 x 16 to 16 x 16 with 5 levels; ratio 4 shrinks 256 x 16 to 64
    // x 16 with 7 levels; volume powers of two take 3, 5, 7 to 4, 8, 8 with 4 levels from the 8;
    // NONPOW2CONDITIONAL alone with an odd size keeps 300 x 200 but allows one level.
    const Case cases[] = {
        {"square only, wide", kMips | D3DPTEXTURECAPS_SQUAREONLY, 4096, 4096, 0, kTex, 64, 16, 1, kDef, 16, 16, 1, 5},
        {"square only, tall", kMips | D3DPTEXTURECAPS_SQUAREONLY, 4096, 4096, 0, kTex, 16, 64, 1, kDef, 16, 16, 1, 5},
        {"square only wins over the ratio", kMips | D3DPTEXTURECAPS_SQUAREONLY, 4096, 4096, 8, kTex, 64, 16, 1, kDef,
         16, 16, 1, 5},
        {"ratio 4, wide", kMips, 4096, 4096, 4, kTex, 256, 16, 1, kDef, 64, 16, 1, 7},
        {"ratio 4, tall", kMips, 4096, 4096, 4, kTex, 16, 256, 1, kDef, 16, 64, 1, 7},
        {"no aspect rule for volumes", kMips | D3DPTEXTURECAPS_SQUAREONLY, 4096, 4096, 1, kVol, 64, 16, 1, kDef, 64, 16,
         1, 7},
        {"width and height limits", kMips, 512, 128, 0, kTex, 1000, 1000, 1, kDef, 512, 128, 1, 10},
        // the ratio applies to the clamped sides: 512 x 128 becomes 256 x 128
        {"limits, then the ratio", kMips, 512, 128, 2, kTex, 1000, 1000, 1, kDef, 256, 128, 1, 9},
        {"no mip caps", 0, 4096, 4096, 0, kTex, 256, 256, 1, kDef, 256, 256, 1, 1},
        {"cube maps need their own mip bit", D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP, 4096, 4096, 0,
         kCube, 64, 64, 1, kDef, 64, 64, 1, 1},
        {"volumes need their own mip bit", D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP, 4096, 4096, 0, kVol, 64,
         64, 64, kDef, 64, 64, 64, 1},
        {"the texture power-of-two bit leaves cubes alone", kMips | D3DPTEXTURECAPS_POW2, 4096, 4096, 0, kCube, 100,
         100, 1, kDef, 100, 100, 1, 7},
        {"the cube and volume bits leave textures alone",
         kMips | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2, 4096, 4096, 0, kTex, 300, 200, 1, kDef,
         300, 200, 1, 9},
        {"volume powers of two", kMips | D3DPTEXTURECAPS_VOLUMEMAP_POW2, 4096, 4096, 0, kVol, 3, 5, 7, kDef, 4, 8, 8,
         4},
        {"NONPOW2CONDITIONAL alone, odd size", kMips | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 4096, 4096, 0, kTex, 300,
         200, 1, kDef, 300, 200, 1, 1},
        {"NONPOW2CONDITIONAL alone, power-of-two size", kMips | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 4096, 4096, 0, kTex,
         256, 64, 1, kDef, 256, 64, 1, 9},
        // no 32-bit power of two lies above 2^31
        {"beyond 2^31", kMips | D3DPTEXTURECAPS_POW2, 0xFFFFFFFF, 0xFFFFFFFF, 0, kTex, 0x80000001, 1, 1, kDef,
         0x80000000, 1, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdapter adapter;
        adapter.everyFormat = true;
        // Only the texture caps and size limits vary per case; MaxVolumeExtent stays 256 from the
        // constructor.
        adapter.caps.TextureCaps = c.textureCaps;
        adapter.caps.MaxTextureWidth = c.max_width;
        adapter.caps.MaxTextureHeight = c.max_height;
        adapter.caps.MaxTextureAspectRatio = c.maxAspect;
        FakeDevice device(adapter);
        // The format always comes back unchanged, since the adapter supports every format and
        // A8R8G8B8 is always the one requested.
        const Outcome expected{c.out_width, c.out_height, c.out_depth, c.outLevels, D3DFMT_A8R8G8B8};
        EXPECT_EQ(check(&device, {c.type, c.width, c.height, c.depth, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}),
                  expected);
    }
}

// Failures leave every output as it was.
TEST(CheckTextureRequirements, RefusalsWriteNothing)
{
    FakeAdapter adapter;
    adapter.everyFormat = true;
    FakeDevice permissive(adapter);
    ComRef<IDirect3DDevice9> colour16 = deviceWithProfile("colour16");
    ASSERT_TRUE(colour16);

    // The outputs start at sentinel values none of the calls would produce, so any write on a
    // failed call shows up as a changed value.
    const auto attempt = [](IDirect3DDevice9* device, DWORD usage, D3DPOOL pool, D3DFORMAT format) {
        UINT width = 77, height = 55, depth = 33, levels = 11;
        D3DFORMAT written = format;
        const HRESULT hr = CheckTextureRequirementsCore(device, &width, &height, &depth, &levels, usage, &written, pool,
                                                        D3DRTYPE_TEXTURE);
        // Successful calls may rewrite the values; only failures are held to leaving them
        // untouched.
        if (FAILED(hr)) {
            EXPECT_EQ(width, 77u);
            EXPECT_EQ(height, 55u);
            EXPECT_EQ(depth, 33u);
            EXPECT_EQ(levels, 11u);
            EXPECT_EQ(written, format);
        }
        return hr;
    };

    // Every usage bit alone, on a device that would support anything.
    for (int bit = 0; bit < 32; ++bit) {
        const DWORD usage = DWORD{1} << bit;
        SCOPED_TRACE(testing::Message() << "usage " << std::hex << usage);
        // A bit counts as known when it is outside this mask; unknown bits must be refused with
        // D3DERR_INVALIDCALL on a device that supports everything.
        const bool known = (usage & 0xFFE039EC) == 0;
        EXPECT_EQ(attempt(&permissive, usage, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8), known ? S_OK : D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(attempt(&permissive, 0x001FC613, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8), S_OK) << "all known bits at once";
    // A usage bit that passes for a managed pool is still refused with a scratch pool.
    EXPECT_EQ(attempt(&permissive, D3DUSAGE_WRITEONLY, D3DPOOL_SCRATCH, D3DFMT_A8R8G8B8), D3DERR_INVALIDCALL);

    // Past the last valid pool value, D3DPOOL_SCRATCH, up to the largest DWORD: each is an unknown
    // pool.
    for (DWORD pool : {4u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(pool);
        EXPECT_EQ(attempt(&permissive, 0, static_cast<D3DPOOL>(pool), D3DFMT_A8R8G8B8), D3DERR_INVALIDCALL);
    }
    for (D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DPOOL_SCRATCH}) {
        SCOPED_TRACE(pool);
        EXPECT_EQ(attempt(&permissive, 0, pool, D3DFMT_A8R8G8B8), S_OK);
    }

    // A null device is refused before the pool is looked at, so scratch does not escape the device
    // requirement.
    EXPECT_EQ(attempt(nullptr, 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8), D3DERR_INVALIDCALL);
    EXPECT_EQ(attempt(nullptr, 0, D3DPOOL_SCRATCH, D3DFMT_A8R8G8B8), D3DERR_INVALIDCALL);
    // No signed format on a 16-bit colour device; scratch does not ask.
    EXPECT_EQ(attempt(colour16.get(), 0, D3DPOOL_MANAGED, D3DFMT_V8U8), D3DERR_NOTAVAILABLE);
    // A scratch pool skips the format query entirely, so V8U8 comes back untouched.
    EXPECT_EQ(attempt(colour16.get(), 0, D3DPOOL_SCRATCH, D3DFMT_V8U8), S_OK);
}

// [SECTION] The public entries

TEST(CheckTextureRequirements, WhatNamesAFilesValuePassesThrough)
{
    // With no file at hand the check leaves D3DX_FROM_FILE and
    // D3DFMT_FROM_FILE for a creation from a file to resolve; the values
    // beside them are checked as ever.
    ComRef<IDirect3DDevice9> classic = deviceWithProfile("classic");
    ASSERT_TRUE(classic);
    {
        SCOPED_TRACE("width and format from a file, height given");
        // Height 100 still rounds to 128 on this device; the level count stays default because the
        // chain depends on the width that only a file can give.
        UINT width = D3DX_FROM_FILE, height = 100, levels = kDef;
        D3DFORMAT format = D3DFMT_FROM_FILE;
        EXPECT_EQ(D3DXCheckTextureRequirements(classic.get(), &width, &height, &levels, 0, &format, D3DPOOL_MANAGED),
                  S_OK);
        EXPECT_EQ(width, D3DX_FROM_FILE);
        EXPECT_EQ(height, 128u);
        EXPECT_EQ(levels, kDef) << "a chain over a file's size is the file's to say";
        EXPECT_EQ(format, D3DFMT_FROM_FILE);
    }
    {
        SCOPED_TRACE("a missing side copies a side from a file");
        // The default height takes the width's value, which here is D3DX_FROM_FILE itself, so it
        // passes through as well.
        UINT width = D3DX_FROM_FILE, height = kDef, levels = D3DX_FROM_FILE;
        EXPECT_EQ(D3DXCheckTextureRequirements(classic.get(), &width, &height, &levels, 0, nullptr, D3DPOOL_MANAGED),
                  S_OK);
        EXPECT_EQ(width, D3DX_FROM_FILE);
        EXPECT_EQ(height, D3DX_FROM_FILE);
        EXPECT_EQ(levels, D3DX_FROM_FILE);
    }
    {
        SCOPED_TRACE("cube edge and volume depth");
        UINT size = D3DX_FROM_FILE;
        EXPECT_EQ(D3DXCheckCubeTextureRequirements(classic.get(), &size, nullptr, 0, nullptr, D3DPOOL_MANAGED), S_OK);
        EXPECT_EQ(size, D3DX_FROM_FILE);
        // Width 30 still rounds to 32 while the depth from a file passes through; the level count
        // depends on that depth and so stays default.
        UINT width = 30, height = 30, depth = D3DX_FROM_FILE, levels = kDef;
        EXPECT_EQ(D3DXCheckVolumeTextureRequirements(classic.get(), &width, &height, &depth, &levels, 0, nullptr,
                                                     D3DPOOL_MANAGED),
                  S_OK);
        EXPECT_EQ(width, 32u);
        EXPECT_EQ(depth, D3DX_FROM_FILE);
        EXPECT_EQ(levels, kDef);
    }
}

TEST(CheckTextureRequirements, PublicEntriesAndMissingPointers)
{
    ComRef<IDirect3DDevice9> classic = deviceWithProfile("classic");
    ComRef<IDirect3DDevice9> nonpow2 = deviceWithProfile("nonpow2");
    ASSERT_TRUE(classic && nonpow2);

    // Nothing to read and nothing to write.
    EXPECT_EQ(D3DXCheckTextureRequirements(classic.get(), nullptr, nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED),
              S_OK);
    // Null pointers everywhere are a valid call: defaults are checked and nothing is written.
    EXPECT_EQ(D3DXCheckCubeTextureRequirements(classic.get(), nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(D3DXCheckVolumeTextureRequirements(classic.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                                 D3DPOOL_MANAGED),
              S_OK);

    {
        SCOPED_TRACE("a missing level count is the default, not 1");
        // With no level pointer the count is the default full chain, so NONPOW2CONDITIONAL cannot
        // keep 300 x 200 and both sides round up to powers of two.
        UINT width = 300, height = 200;
        EXPECT_EQ(D3DXCheckTextureRequirements(nonpow2.get(), &width, &height, nullptr, 0, nullptr, D3DPOOL_MANAGED),
                  S_OK);
        EXPECT_EQ(width, 512u);
        EXPECT_EQ(height, 256u);
    }
    {
        SCOPED_TRACE("a missing format is D3DFMT_UNKNOWN");
        // The missing sizes default to 256 x 256, giving 9 levels, and the unknown format resolves
        // to the 8888 fallback.
        UINT levels = kDef;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        EXPECT_EQ(D3DXCheckTextureRequirements(classic.get(), nullptr, nullptr, &levels, 0, &format, D3DPOOL_MANAGED),
                  S_OK);
        EXPECT_EQ(levels, 9u) << "256 x 256";
        EXPECT_EQ(format, D3DFMT_A8R8G8B8);
    }
    {
        SCOPED_TRACE("cube edge");
        // 100 rounds to 128, giving levels 128 down to 1, eight in all; X8R8G8B8 is supported on
        // this profile and kept.
        UINT size = 100, levels = kDef;
        D3DFORMAT format = D3DFMT_X8R8G8B8;
        EXPECT_EQ(D3DXCheckCubeTextureRequirements(classic.get(), &size, &levels, 0, &format, D3DPOOL_MANAGED), S_OK);
        EXPECT_EQ(size, 128u);
        EXPECT_EQ(levels, 8u);
        EXPECT_EQ(format, D3DFMT_X8R8G8B8);
    }
    {
        SCOPED_TRACE("volume");
        // Width 3 rounds to 4, the default height follows the width, depth 20 rounds to 32, and
        // level count 0 asks for the full chain: 32, 16, 8, 4, 2, 1, six levels.
        UINT width = 3, height = kDef, depth = 20, levels = 0;
        D3DFORMAT format = D3DFMT_A8R8G8B8;
        EXPECT_EQ(D3DXCheckVolumeTextureRequirements(classic.get(), &width, &height, &depth, &levels, 0, &format,
                                                     D3DPOOL_DEFAULT),
                  S_OK);
        EXPECT_EQ(width, 4u);
        EXPECT_EQ(height, 4u);
        EXPECT_EQ(depth, 32u);
        EXPECT_EQ(levels, 6u);
    }
}

} // namespace
