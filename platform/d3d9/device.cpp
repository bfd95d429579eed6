// The device: creation, state, resources, copies, scenes, draws and
// presentation.
//
// Index of this file:
// [SECTION] Creation and lifetime
// [SECTION] Queries
// [SECTION] Resource creation
// [SECTION] Copies between resources
// [SECTION] Targets
// [SECTION] Scenes, clears and draws
// [SECTION] State
// [SECTION] Presentation
#include "platform/d3d9/device.h"

#include "platform/d3d9/debug_output.h"
#include "platform/d3d9/device_testing.h"
#include "platform/d3d9/format_layout.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace quillon {

namespace {

// Zero is excluded on purpose, because 0 & (0 - 1) is also 0. For example, 8 & 7 = 0 passes, while
// 6 & 5 = 4 fails.
bool isPowerOfTwo(UINT value) { return value != 0 && (value & (value - 1)) == 0; }

// A linear search of a profile list. An empty list matches nothing, so every format is then
// refused.
bool listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Only the five DXT formats. checkTextureRequest uses this for its rule that sizes must be
// multiples of 4.
bool isDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Usage bits a resource may carry.
constexpr DWORD kResourceUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_WRITEONLY |
                                  D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                                  D3DUSAGE_DMAP;

} // namespace

// [SECTION] Creation and lifetime

namespace {

// Counts Device objects from constructor to destructor. It is atomic so devices on several threads
// count correctly, and d3d9LiveDevices reads it.
std::atomic<UINT> g_liveDevices{0};

} // namespace

// Keeps a reference on the Direct3D object, which the destructor releases. The caps are copied
// from its profile, then the device type and adapter are overwritten so that GetDeviceCaps
// describes this device and not the profile.
Device::Device(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation,
               const D3DPRESENT_PARAMETERS& parameters)
    : direct3d_(direct3d), creation_(creation), parameters_(parameters)
{
    ++g_liveDevices;
    direct3d_->AddRef();
    caps_ = direct3d_->profile().caps;
    caps_.DeviceType = creation.DeviceType;
    caps_.AdapterOrdinal = creation.AdapterOrdinal;
}

// Checks and completes a copy of the presentation parameters, builds the device with its back
// buffer and optional automatic depth surface, and seeds pipeline and per-stage state. Only on
// success are the completed parameters written back to the caller.
HRESULT Device::Create(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out)
{
    // The work is done on a copy, so the caller's parameters are untouched on every failure path.
    D3DPRESENT_PARAMETERS p = *parameters;
    const DeviceProfile& profile = direct3d->profile();
    // Only a windowed device fills in an unknown format from the display mode. A full-screen
    // D3DFMT_UNKNOWN falls through to the refusal below.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN && p.Windowed)
        p.BackBufferFormat = profile.displayMode.Format;
    // Only the two 32-bit colour formats are accepted for the back buffer.
    if (p.BackBufferFormat != D3DFMT_A8R8G8B8 && p.BackBufferFormat != D3DFMT_X8R8G8B8) {
        d3d9Message("Back buffer format %u is not supported", static_cast<unsigned>(p.BackBufferFormat));
        return D3DERR_INVALIDCALL;
    }
    // Counts 0 and 1 both pass here. The swap-effect test relies on the enum running from DISCARD
    // to COPY.
    if (p.BackBufferCount > 1 || p.MultiSampleType != D3DMULTISAMPLE_NONE || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY) {
        d3d9Message("Presentation parameters this runtime does not offer");
        return D3DERR_INVALIDCALL;
    }
    // A count of 0 means one, and the device always keeps exactly one back buffer.
    p.BackBufferCount = 1;
    // With no device window, the focus window is used for sizing and for Present.
    if (p.hDeviceWindow == nullptr)
        p.hDeviceWindow = creation.hFocusWindow;
    // Only the zero dimension is replaced. For example, 640 x 0 with an 800 x 600 client area
    // gives 640 x 600.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        RECT client;
        // A client rectangle always starts at 0,0, so right and bottom are the width and height.
        if (p.hDeviceWindow == nullptr || !GetClientRect(p.hDeviceWindow, &client)) {
            d3d9Message("A back buffer of size 0 needs a window to take its size from");
            return D3DERR_INVALIDCALL;
        }
        // An empty client area still gets a back buffer of one pixel.
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right, 1));
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
    }
    // The depth format is checked against the profile before any memory is allocated.
    if (p.EnableAutoDepthStencil && !listed(profile.depthFormats, p.AutoDepthStencilFormat)) {
        d3d9Message("Automatic depth format %u is not supported", static_cast<unsigned>(p.AutoDepthStencilFormat));
        return D3DERR_INVALIDCALL;
    }

    // nothrow new turns an allocation failure into E_OUTOFMEMORY rather than an exception escaping
    // through the COM boundary.
    auto* device = new (std::nothrow) Device(direct3d, creation, p);
    if (device == nullptr)
        return E_OUTOFMEMORY;
    // The back buffer can be locked only when the program asked for
    // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
    ResourceRules back_rules{D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                             (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0};
    // The device owns the back buffer through a unique_ptr, not through reference counts.
    device->backBuffer_ = std::make_unique<Surface>(device, device, back_rules);
    bool ok = device->backBuffer_->memory.allocate(p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight, 1);
    if (ok && p.EnableAutoDepthStencil) {
        ResourceRules depth_rules{D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                  formatLayout(p.AutoDepthStencilFormat).lockableDepth};
        device->autoDepth_ = std::make_unique<Surface>(device, device, depth_rules);
        ok = device->autoDepth_->memory.allocate(p.AutoDepthStencilFormat, p.BackBufferWidth, p.BackBufferHeight, 1);
    }
    // Release drops the device's creation reference. The destructor copes with targets that were
    // never bound.
    if (!ok) {
        device->Release();
        d3d9Message("No memory for a %u x %u back buffer", p.BackBufferWidth, p.BackBufferHeight);
        // Any allocation failure, of colour or depth, is reported as video memory running out.
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // The target pointers borrow the owned surfaces without an AddRef. The destructor,
    // SetRenderTarget and SetDepthStencilSurface compare against backBuffer_ and autoDepth_ so
    // they never release these.
    device->renderTarget_ = device->backBuffer_.get();
    // When no automatic depth surface was made, autoDepth_ is empty, so the device starts with no
    // depth target.
    device->depthStencil_ = device->autoDepth_.get();
    const D3DVIEWPORT9 viewport{0, 0, p.BackBufferWidth, p.BackBufferHeight, 0.0f, 1.0f};
    // The starting viewport covers the whole back buffer, with a depth range of 0 to 1.
    setDefaultPipelineState(&device->pipeline_, p.EnableAutoDepthStencil != FALSE, viewport);
    // All eight stages start from the pipeline's stage and sampler defaults. Stages 1 to 7 then
    // have colour and alpha disabled and read texture coordinates of their own index. Only stage 0
    // is mirrored into pipeline_ later.
    for (DWORD stage = 0; stage < 8; ++stage) {
        std::memcpy(device->stage_states_[stage], device->pipeline_.stage, sizeof device->pipeline_.stage);
        std::memcpy(device->sampler_states_[stage], device->pipeline_.sampler, sizeof device->pipeline_.sampler);
        if (stage > 0) {
            device->stage_states_[stage][D3DTSS_COLOROP] = D3DTOP_DISABLE;
            device->stage_states_[stage][D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
            device->stage_states_[stage][D3DTSS_TEXCOORDINDEX] = stage;
        }
    }
    // This must come after renderTarget_ is set, because bindTargets dereferences it.
    device->bindTargets();
    *parameters = p;
    *out = device;
    return S_OK;
}

// The order matters. Bound textures and program-supplied targets are released first, then the
// owned surfaces are freed, then leftover children are orphaned. The Direct3D object goes last
// because profile() reads through it.
Device::~Device()
{
    --g_liveDevices;
    // Each slot is cleared after its release, so no stale pointer is left behind.
    for (IDirect3DBaseTexture9*& texture : textures_) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
    // A device whose creation failed part-way has no targets bound yet.
    if (renderTarget_ != nullptr && renderTarget_ != backBuffer_.get())
        renderTarget_->Release();
    // Only a depth surface the program bound holds a device reference. The automatic one is owned
    // through autoDepth_.
    if (depthStencil_ != nullptr && depthStencil_ != autoDepth_.get())
        depthStencil_->Release();
    // The owned surfaces are destroyed only after any external targets have been released.
    backBuffer_.reset();
    autoDepth_.reset();
    // Whatever the program still holds outlives the device without it.
    for (DeviceChild* child : std::set<DeviceChild*>(children_))
        child->orphan();
    // Balances the AddRef in the constructor.
    direct3d_->Release();
}

// Only IUnknown and IDirect3DDevice9 are answered. Any other interface leaves *ppv null.
HRESULT Device::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DDevice9)) {
        *ppv = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::Release()
{
    // The new count is returned. Once it reaches 0 the object is deleted, and the caller must not
    // touch it again.
    ULONG count = --references_;
    if (count == 0)
        delete this;
    return count;
}

// The profile belongs to the Direct3D object. It stays valid because the device holds a reference
// on that object for its whole life.
const DeviceProfile& Device::profile() const { return direct3d_->profile(); }

// [SECTION] Queries

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (ppD3D9 == nullptr)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    direct3d_->AddRef();
    *ppD3D9 = direct3d_;
    return S_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (pCaps == nullptr)
        return D3DERR_INVALIDCALL;
    *pCaps = caps_;
    return S_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    // Only swap chain 0 exists.
    if (iSwapChain != 0 || pMode == nullptr)
        return D3DERR_INVALIDCALL;
    *pMode = profile().displayMode;
    return S_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    if (pParameters == nullptr)
        return D3DERR_INVALIDCALL;
    *pParameters = creation_;
    return S_OK;
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9** ppBackBuffer)
{
    // Only swap chain 0, back buffer 0 and the mono type are accepted.
    if (iSwapChain != 0 || iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO || ppBackBuffer == nullptr)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference to release, while the device keeps owning the surface
    // through backBuffer_.
    backBuffer_->AddRef();
    *ppBackBuffer = backBuffer_.get();
    return S_OK;
}

// [SECTION] Resource creation

HRESULT Device::checkTextureRequest(D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT* levels,
                                    DWORD usage, D3DFORMAT format, D3DPOOL pool) const
{
    // Sizes, usage bits and pool are checked first. Any bit outside kResourceUsages, or a pool
    // beyond SCRATCH, is refused.
    if (width == 0 || height == 0 || depth == 0 || (usage & ~kResourceUsages) != 0 || pool > D3DPOOL_SCRATCH) {
        d3d9Message("Texture with a zero size, an unknown usage or an unknown pool");
        return D3DERR_INVALIDCALL;
    }
    // The requested count is checked against the full chain before 0 is replaced by it, so 0
    // always passes this test.
    const UINT chain = fullChainLength(width, height, depth);
    if (*levels > chain) {
        d3d9Message("%u levels asked of a texture whose chain has %u", *levels, chain);
        return D3DERR_INVALIDCALL;
    }
    // AUTOGENMIPMAP accepts 0 or 1 levels in a video-memory pool, and the texture then exposes a
    // single level.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (*levels > 1 || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) {
            d3d9Message("D3DUSAGE_AUTOGENMIPMAP needs 0 or 1 levels and a video-memory pool");
            return D3DERR_INVALIDCALL;
        }
        *levels = 1; // the runtime keeps the generated levels to itself
    }
    // 0 means the full chain.
    if (*levels == 0)
        *levels = chain;
    const FormatLayout layout = formatLayout(format);
    if (!layout.known) {
        d3d9Message("Format %u cannot be held in memory", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }
    // Formats stored as two-pixel blocks need an even width. For example, a width of 3 is refused
    // and a width of 4 passes.
    if (layout.blockWidth == 2 && layout.blockHeight == 1 && width % 2 != 0) {
        d3d9Message("Pair formats need an even width");
        return D3DERR_INVALIDCALL;
    }
    // A scratch texture returns early and skips the profile and caps checks. Only render-target,
    // depth or dynamic usage is refused, and with no message.
    if (pool == D3DPOOL_SCRATCH)
        return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)) ? D3DERR_INVALIDCALL : S_OK;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) {
        d3d9Message("Render-target and depth textures live in D3DPOOL_DEFAULT");
        return D3DERR_INVALIDCALL;
    }
    // Dynamic textures need the caps bit and any pool except MANAGED.
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || !(caps_.Caps2 & D3DCAPS2_DYNAMICTEXTURES))) {
        d3d9Message("Dynamic textures are not available in this pool or on this device");
        return D3DERR_INVALIDCALL;
    }
    // Only these usage bits take part in the profile's format query. The dynamic and write-only
    // bits do not.
    const DWORD query_usage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP);
    if (FAILED(checkProfileFormat(profile(), query_usage, type, format))) {
        d3d9Message("Format %u is not supported for this resource", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }
    // The caps limits depend on the texture type. max_extent starts at MaxTextureWidth, which cube
    // textures keep, and is replaced for volumes.
    const DWORD texture_caps = caps_.TextureCaps;
    bool need_pow2 = false;
    UINT max_extent = caps_.MaxTextureWidth;
    if (type == D3DRTYPE_TEXTURE) {
        if (!(texture_caps & D3DPTEXTURECAPS_MIPMAP) && *levels > 1)
            return D3DERR_INVALIDCALL;
        // Power-of-two sizes are required when the POW2 cap is set, unless NONPOW2CONDITIONAL is
        // also set and the texture has a single level. For example, with both caps a 100 x 60
        // texture passes with 1 level and fails with 2.
        need_pow2 = (texture_caps & D3DPTEXTURECAPS_POW2) &&
                    (!(texture_caps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || *levels > 1);
        if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
            d3d9Message("Texture of %u x %u is larger than the device allows", width, height);
            return D3DERR_INVALIDCALL;
        }
        // An aspect ratio of 0 means no limit. The ratio uses integer division, so with a limit of
        // 3, 1024 x 300 gives 3 and passes while 1024 x 256 gives 4 and fails.
        if (caps_.MaxTextureAspectRatio != 0 &&
            std::max(width, height) / std::min(width, height) > caps_.MaxTextureAspectRatio)
            return D3DERR_INVALIDCALL;
    } else if (type == D3DRTYPE_CUBETEXTURE) {
        if (!(texture_caps & D3DPTEXTURECAPS_CUBEMAP) || (!(texture_caps & D3DPTEXTURECAPS_MIPCUBEMAP) && *levels > 1))
            return D3DERR_INVALIDCALL;
        // Cube textures need the cube cap, and the mip-cube cap for more than one level.
        need_pow2 = (texture_caps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0;
    } else {
        if (!(texture_caps & D3DPTEXTURECAPS_VOLUMEMAP) ||
            (!(texture_caps & D3DPTEXTURECAPS_MIPVOLUMEMAP) && *levels > 1))
            return D3DERR_INVALIDCALL;
        // Volumes are measured against MaxVolumeExtent in all three dimensions.
        need_pow2 = (texture_caps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) != 0;
        max_extent = caps_.MaxVolumeExtent;
    }
    // Plain textures were already checked against their width and height limits above. For a cube,
    // width equals height and depth is 1.
    if (type != D3DRTYPE_TEXTURE && std::max({width, height, depth}) > max_extent) {
        d3d9Message("Texture extent is larger than the device allows");
        return D3DERR_INVALIDCALL;
    }
    // Depth is 1 for plain and cube textures, and 1 counts as a power of two, so only width and
    // height decide for them.
    if (need_pow2 && !(isPowerOfTwo(width) && isPowerOfTwo(height) && isPowerOfTwo(depth))) {
        d3d9Message("This device needs power-of-two texture sizes; asked %u x %u x %u", width, height, depth);
        return D3DERR_INVALIDCALL;
    }
    // DXT sizes are checked on the top level only.
    if (isDxt(format) && (width % 4 != 0 || height % 4 != 0)) {
        d3d9Message("DXT textures need sizes that are multiples of 4");
        return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    // Shared handles are not offered.
    if (ppTexture == nullptr || pSharedHandle != nullptr)
        return D3DERR_INVALIDCALL;
    // Levels is passed by address, so a request of 0, or an AUTOGENMIPMAP request, reaches the
    // constructor already resolved.
    HRESULT hr = checkTextureRequest(D3DRTYPE_TEXTURE, Width, Height, 1, &Levels, Usage, Format, Pool);
    if (FAILED(hr))
        return hr;
    auto* texture = new (std::nothrow) Texture(this, {Usage, Pool, false}, Levels);
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    // On allocation failure, Release drops the only reference. The error depends on the pool:
    // video memory for DEFAULT, otherwise E_OUTOFMEMORY.
    if (!texture->allocate(Format, Width, Height)) {
        texture->Release();
        return Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    *ppTexture = texture;
    return S_OK;
}

HRESULT Device::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                    D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle)
{
    // Volume textures can be neither render targets nor depth buffers.
    if (ppVolumeTexture == nullptr || pSharedHandle != nullptr ||
        (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    HRESULT hr = checkTextureRequest(D3DRTYPE_VOLUMETEXTURE, Width, Height, Depth, &Levels, Usage, Format, Pool);
    if (FAILED(hr))
        return hr;
    auto* texture = new (std::nothrow) VolumeTexture(this, {Usage, Pool, false}, Levels);
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    if (!texture->allocate(Format, Width, Height, Depth)) {
        texture->Release();
        return Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    *ppVolumeTexture = texture;
    return S_OK;
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    if (ppCubeTexture == nullptr || pSharedHandle != nullptr)
        return D3DERR_INVALIDCALL;
    // A cube is checked as a square of its edge length with a depth of 1.
    HRESULT hr = checkTextureRequest(D3DRTYPE_CUBETEXTURE, EdgeLength, EdgeLength, 1, &Levels, Usage, Format, Pool);
    if (FAILED(hr))
        return hr;
    auto* texture = new (std::nothrow) CubeTexture(this, {Usage, Pool, false}, Levels);
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    if (!texture->allocate(Format, EdgeLength)) {
        texture->Release();
        return Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    *ppCubeTexture = texture;
    return S_OK;
}

// Checks only the size and the even width for pair formats. Whether the format is supported is
// left to each caller. The surface is created with no container.
HRESULT Device::newSurface(UINT width, UINT height, D3DFORMAT format, const ResourceRules& rules, Surface** out)
{
    const FormatLayout layout = formatLayout(format);
    if (width == 0 || height == 0 || (layout.blockWidth == 2 && layout.blockHeight == 1 && width % 2 != 0)) {
        d3d9Message("Surface of size 0, or a pair format of odd width");
        return D3DERR_INVALIDCALL;
    }
    auto* surface = new (std::nothrow) Surface(this, nullptr, rules);
    if (surface == nullptr)
        return E_OUTOFMEMORY;
    // Allocation failure is reported by pool, as for textures.
    if (!surface->memory.allocate(format, width, height, 1)) {
        surface->Release();
        return rules.pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    *out = surface;
    return S_OK;
}

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD,
                                   BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    // No multisampling. The format must be in the profile's render-target list, and the quality
    // argument is ignored.
    if (ppSurface == nullptr || pSharedHandle != nullptr || MultiSample != D3DMULTISAMPLE_NONE ||
        !listed(profile().renderTargetFormats, Format)) {
        d3d9Message("Render target of an unsupported format or sampling");
        return D3DERR_INVALIDCALL;
    }
    Surface* surface = nullptr;
    HRESULT hr =
        newSurface(Width, Height, Format, {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, Lockable != FALSE}, &surface);
    if (SUCCEEDED(hr))
        *ppSurface = surface;
    return hr;
}

// The discard flag is ignored. Whether the surface can be locked comes from its format's layout,
// not from the caller.
HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD, BOOL, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    if (ppSurface == nullptr || pSharedHandle != nullptr || MultiSample != D3DMULTISAMPLE_NONE ||
        !listed(profile().depthFormats, Format)) {
        d3d9Message("Depth surface of an unsupported format or sampling");
        return D3DERR_INVALIDCALL;
    }
    Surface* surface = nullptr;
    HRESULT hr = newSurface(Width, Height, Format,
                            {D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, formatLayout(Format).lockableDepth}, &surface);
    if (SUCCEEDED(hr))
        *ppSurface = surface;
    return hr;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    // MANAGED and unknown pools are refused.
    if (ppSurface == nullptr || pSharedHandle != nullptr || Pool == D3DPOOL_MANAGED || Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // Scratch surfaces skip the profile query but still need a format whose memory layout is
    // known.
    if (!formatLayout(Format).known ||
        (Pool != D3DPOOL_SCRATCH && FAILED(checkProfileFormat(profile(), 0, D3DRTYPE_SURFACE, Format)))) {
        d3d9Message("Offscreen surface of an unsupported format");
        return D3DERR_INVALIDCALL;
    }
    // Plain surfaces may be locked in every pool.
    Surface* surface = nullptr;
    HRESULT hr = newSurface(Width, Height, Format, {0, Pool, true}, &surface);
    if (SUCCEEDED(hr))
        *ppSurface = surface;
    return hr;
}

// [SECTION] Copies between resources

namespace {

// Copies a rectangle of whole blocks between two levels of one format.
void copyBlocks(const LevelMemory& source, const RECT& rect, LevelMemory& destination, POINT at)
{
    // Rows and row widths round partial blocks up, and the origins divide down to block units. For
    // a layout of 4 x 4 blocks of 8 bytes, a 6 x 6 rectangle gives 2 block rows of 16 bytes each.
    // Callers make sure both levels share one format.
    const FormatLayout layout = formatLayout(source.format);
    const UINT rows = (static_cast<UINT>(rect.bottom - rect.top) + layout.blockHeight - 1) / layout.blockHeight;
    const std::size_t row_bytes =
        static_cast<std::size_t>((static_cast<UINT>(rect.right - rect.left) + layout.blockWidth - 1) /
                                 layout.blockWidth) *
        layout.blockBytes;
    const BYTE* from = source.bytes.data() +
                       static_cast<std::size_t>(rect.top / static_cast<LONG>(layout.blockHeight)) * source.rowPitch +
                       static_cast<std::size_t>(rect.left / static_cast<LONG>(layout.blockWidth)) * layout.blockBytes;
    BYTE* to = destination.bytes.data() +
               static_cast<std::size_t>(at.y / static_cast<LONG>(layout.blockHeight)) * destination.rowPitch +
               static_cast<std::size_t>(at.x / static_cast<LONG>(layout.blockWidth)) * layout.blockBytes;
    // Each row is offset by its own level's pitch, so the two levels may have different pitches.
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(to + row * destination.rowPitch, from + row * source.rowPitch, row_bytes);
}

// A rectangle inside a level whose edges sit on block boundaries (or on the
// level's far edges).
bool validBlockRect(const LevelMemory& memory, const RECT& rect)
{
    // Empty, inverted or out-of-level rectangles fail before blockAligned is asked about the block
    // edges.
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        static_cast<UINT>(rect.right) > memory.width || static_cast<UINT>(rect.bottom) > memory.height)
        return false;
    return blockAligned(memory.format, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top),
                        static_cast<UINT>(rect.right), static_cast<UINT>(rect.bottom), memory.width, memory.height);
}

RECT wholeOf(const LevelMemory& memory)
{
    return RECT{0, 0, static_cast<LONG>(memory.width), static_cast<LONG>(memory.height)};
}

// The colour of a pixel of a 32-bit target, as bytes B, G, R, A.
std::uint32_t pixelAt(const LevelMemory& memory, UINT x, UINT y)
{
    // memcpy avoids an unaligned read. The x * 4 offset assumes 4-byte pixels, so this is only for
    // the 32-bit colour formats.
    std::uint32_t value;
    std::memcpy(&value, memory.bytes.data() + static_cast<std::size_t>(y) * memory.rowPitch + x * 4, 4);
    return value;
}

} // namespace

HRESULT Device::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                              IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint)
{
    Surface* source = asSurface(pSourceSurface);
    Surface* destination = asSurface(pDestinationSurface);
    // Requires a system-memory source and a default-pool destination of one format, neither
    // locked. Depth formats are refused.
    if (source == nullptr || destination == nullptr || source->rules.pool != D3DPOOL_SYSTEMMEM ||
        destination->rules.pool != D3DPOOL_DEFAULT || source->memory.format != destination->memory.format ||
        formatLayout(source->memory.format).depth || source->memory.locked || destination->memory.locked) {
        d3d9Message("UpdateSurface copies from a system-memory surface to a default-pool surface of one format");
        return D3DERR_INVALIDCALL;
    }
    // Without a rectangle the whole source is copied, and without a point the copy goes to the
    // destination's origin.
    const RECT rect = pSourceRect != nullptr ? *pSourceRect : wholeOf(source->memory);
    const POINT at = pDestPoint != nullptr ? *pDestPoint : POINT{0, 0};
    // The source rectangle is checked first, so its size is small and
    // positive; the target's corner is computed wide before it is checked.
    const bool source_ok = validBlockRect(source->memory, rect);
    // When the source rectangle is invalid, the size counts as 0 and the result is rejected below
    // anyway. 64-bit sums keep a far corner from wrapping. For example, x 2147483000 plus width
    // 1000 gives 2147484000, which is over INT32_MAX and rejected.
    const std::int64_t right = static_cast<std::int64_t>(at.x) + (source_ok ? rect.right - rect.left : 0);
    const std::int64_t bottom = static_cast<std::int64_t>(at.y) + (source_ok ? rect.bottom - rect.top : 0);
    const bool fits = right <= INT32_MAX && bottom <= INT32_MAX;
    const RECT target{at.x, at.y, static_cast<LONG>(fits ? right : 0), static_cast<LONG>(fits ? bottom : 0)};
    // Both rectangles must lie on block boundaries, so copyBlocks never splits a block.
    if (!source_ok || !fits || !validBlockRect(destination->memory, target)) {
        d3d9Message("UpdateSurface rectangle outside a surface or not on block boundaries");
        return D3DERR_INVALIDCALL;
    }
    // The copy runs only after every check has passed.
    copyBlocks(source->memory, rect, destination->memory, at);
    return S_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture)
{
    // Both textures must be of the same resource type before any casting is done.
    if (pSourceTexture == nullptr || pDestinationTexture == nullptr ||
        pSourceTexture->GetType() != pDestinationTexture->GetType()) {
        d3d9Message("UpdateTexture between textures of different kinds");
        return D3DERR_INVALIDCALL;
    }
    // The levels to copy as (source, destination) pairs of memory; a source
    // with more levels gives its lower ones, matched by size.
    std::vector<std::pair<LevelMemory*, LevelMemory*>> pairs;
    D3DPOOL source_pool, destination_pool;
    // skip finds the first source level whose width equals the destination's top level. For
    // example, a 256 source chain against a 64 destination gives skip 2. If no width matches, skip
    // reaches the end and the first pair is refused.
    if (Texture* source = asTexture(pSourceTexture); source != nullptr) {
        Texture* destination = asTexture(pDestinationTexture);
        if (destination == nullptr)
            return D3DERR_INVALIDCALL;
        source_pool = source->rules().pool;
        destination_pool = destination->rules().pool;
        size_t skip = 0;
        while (skip < source->levels.size() &&
               source->levels[skip]->memory.width != destination->levels[0]->memory.width)
            ++skip;
        // Every destination level needs a matching source level, counting on from skip.
        for (size_t i = 0; i < destination->levels.size(); ++i) {
            if (skip + i >= source->levels.size())
                return D3DERR_INVALIDCALL;
            pairs.emplace_back(&source->levels[skip + i]->memory, &destination->levels[i]->memory);
        }
    } else if (CubeTexture* cube_source = asCubeTexture(pSourceTexture); cube_source != nullptr) {
        CubeTexture* cube_destination = asCubeTexture(pDestinationTexture);
        if (cube_destination == nullptr)
            return D3DERR_INVALIDCALL;
        source_pool = cube_source->rules().pool;
        destination_pool = cube_destination->rules().pool;
        const UINT source_levels = cube_source->GetLevelCount();
        const UINT destination_levels = cube_destination->GetLevelCount();
        UINT skip = 0;
        // Face 0 sets skip for all six faces, and face count and level count decide the pairs.
        while (skip < source_levels &&
               cube_source->face(0, skip)->memory.width != cube_destination->face(0, 0)->memory.width)
            ++skip;
        if (skip + destination_levels > source_levels)
            return D3DERR_INVALIDCALL;
        // Each face contributes destination_levels pairs, so a cube copies six times as many
        // levels.
        for (DWORD f = 0; f < 6; ++f)
            for (UINT i = 0; i < destination_levels; ++i)
                pairs.emplace_back(&cube_source->face(f, skip + i)->memory, &cube_destination->face(f, i)->memory);
    } else {
        VolumeTexture* volume_source = asVolumeTexture(pSourceTexture);
        VolumeTexture* volume_destination = asVolumeTexture(pDestinationTexture);
        if (volume_source == nullptr || volume_destination == nullptr)
            return D3DERR_INVALIDCALL;
        source_pool = volume_source->rules().pool;
        destination_pool = volume_destination->rules().pool;
        size_t skip = 0;
        while (skip < volume_source->levels.size() &&
               volume_source->levels[skip]->memory.width != volume_destination->levels[0]->memory.width)
            ++skip;
        for (size_t i = 0; i < volume_destination->levels.size(); ++i) {
            if (skip + i >= volume_source->levels.size())
                return D3DERR_INVALIDCALL;
            pairs.emplace_back(&volume_source->levels[skip + i]->memory, &volume_destination->levels[i]->memory);
        }
    }
    // The pools are checked only after the type branches have read them from the concrete
    // textures.
    if (source_pool != D3DPOOL_SYSTEMMEM || destination_pool != D3DPOOL_DEFAULT) {
        d3d9Message("UpdateTexture copies from system memory to the default pool");
        return D3DERR_INVALIDCALL;
    }
    // All pairs are checked before any copy, so a mismatch anywhere leaves the destination
    // untouched.
    for (const auto& [from, to] : pairs) {
        if (from->format != to->format || from->width != to->width || from->height != to->height ||
            from->depth != to->depth || from->locked || to->locked) {
            d3d9Message("UpdateTexture between levels that do not match");
            return D3DERR_INVALIDCALL;
        }
    }
    // Matching format and dimensions are taken to mean equal byte sizes, so the destination's size
    // is used for every copy.
    for (const auto& [from, to] : pairs)
        std::memcpy(to->bytes.data(), from->bytes.data(), to->bytes.size());
    return S_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    Surface* source = asSurface(pRenderTarget);
    Surface* destination = asSurface(pDestSurface);
    // Requires a render-target source and an unlocked system-memory destination of exactly its
    // format and size.
    if (source == nullptr || destination == nullptr || !(source->rules.usage & D3DUSAGE_RENDERTARGET) ||
        destination->rules.pool != D3DPOOL_SYSTEMMEM || source->memory.format != destination->memory.format ||
        source->memory.width != destination->memory.width || source->memory.height != destination->memory.height ||
        destination->memory.locked) {
        d3d9Message("GetRenderTargetData needs a render target and a system-memory surface of its size and format");
        return D3DERR_INVALIDCALL;
    }
    // Always a whole-surface copy. There is no rectangle form.
    copyBlocks(source->memory, wholeOf(source->memory), destination->memory, POINT{0, 0});
    return S_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                            const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter)
{
    Surface* source = asSurface(pSourceSurface);
    Surface* destination = asSurface(pDestSurface);
    // Copying a surface onto itself is refused. Only point and linear filtering are accepted,
    // since NONE, POINT and LINEAR are the three values at or below LINEAR.
    if (source == nullptr || destination == nullptr || source == destination || source->rules.pool != D3DPOOL_DEFAULT ||
        destination->rules.pool != D3DPOOL_DEFAULT || !(destination->rules.usage & D3DUSAGE_RENDERTARGET) ||
        Filter > D3DTEXF_LINEAR || source->memory.locked || destination->memory.locked) {
        d3d9Message("StretchRect copies between default-pool surfaces into a render target");
        return D3DERR_INVALIDCALL;
    }
    const RECT from = pSourceRect != nullptr ? *pSourceRect : wholeOf(source->memory);
    const RECT to = pDestRect != nullptr ? *pDestRect : wholeOf(destination->memory);
    // Both rectangles must be valid and on block boundaries, even for the scaling path.
    if (!validBlockRect(source->memory, from) || !validBlockRect(destination->memory, to))
        return D3DERR_INVALIDCALL;
    const D3DFORMAT in = source->memory.format, out = destination->memory.format;
    const bool same_size = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    // With one format and one size the copy is block for block, and the filter is ignored.
    if (in == out && same_size) {
        copyBlocks(source->memory, from, destination->memory, POINT{to.left, to.top});
        return S_OK;
    }
    // Scaling and conversion between the 32-bit colour formats only.
    const bool colour32 =
        (in == D3DFMT_A8R8G8B8 || in == D3DFMT_X8R8G8B8) && (out == D3DFMT_A8R8G8B8 || out == D3DFMT_X8R8G8B8);
    if (!colour32) {
        d3d9Message("StretchRect cannot scale or convert format %u to %u", static_cast<unsigned>(in),
                    static_cast<unsigned>(out));
        return D3DERR_INVALIDCALL;
    }
    // An X8 source has its alpha byte forced to 255 in every written pixel. An A8 source keeps its
    // alpha.
    const std::uint32_t opaque = in == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    // Source pixels per destination pixel. For example, 4 source pixels over 8 destination pixels
    // gives 0.5.
    const double scale_x = static_cast<double>(from.right - from.left) / (to.right - to.left);
    const double scale_y = static_cast<double>(from.bottom - from.top) / (to.bottom - to.top);
    for (LONG y = to.top; y < to.bottom; ++y) {
        BYTE* row = destination->memory.bytes.data() + static_cast<std::size_t>(y) * destination->memory.rowPitch;
        // Sample positions at pixel centres, mapped back into the source.
        const double sy = from.top + ((y - to.top) + 0.5) * scale_y - 0.5;
        for (LONG x = to.left; x < to.right; ++x) {
            // With a scale of 0.5, the first destination column maps to from.left - 0.25. With a
            // scale of 2, it maps to from.left + 0.5.
            const double sx = from.left + ((x - to.left) + 0.5) * scale_x - 0.5;
            std::uint32_t value;
            if (Filter == D3DTEXF_LINEAR) {
                // The neighbours are clamped into the source rectangle, and x1 and y1 repeat the
                // edge pixel at the far side. With sx = -0.25 and from.left = 0, x0 is 0 and fx
                // clamps to 0, giving the edge pixel.
                const LONG x0 = std::clamp(static_cast<LONG>(std::floor(sx)), from.left, from.right - 1);
                const LONG y0 = std::clamp(static_cast<LONG>(std::floor(sy)), from.top, from.bottom - 1);
                const LONG x1 = std::min(x0 + 1, from.right - 1), y1 = std::min(y0 + 1, from.bottom - 1);
                const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
                const std::uint32_t p00 = pixelAt(source->memory, x0, y0), p10 = pixelAt(source->memory, x1, y0);
                const std::uint32_t p01 = pixelAt(source->memory, x0, y1), p11 = pixelAt(source->memory, x1, y1);
                value = 0;
                // Each byte channel (B, G, R, A) is blended separately, and the + 0.5 rounds to
                // nearest.
                for (int shift = 0; shift < 32; shift += 8) {
                    auto c = [&](std::uint32_t p) { return static_cast<double>((p >> shift) & 0xFF); };
                    const double top = c(p00) + (c(p10) - c(p00)) * fx;
                    const double bottom = c(p01) + (c(p11) - c(p01)) * fx;
                    value |= static_cast<std::uint32_t>(top + (bottom - top) * fy + 0.5) << shift;
                }
            } else {
                // Point filtering rounds to the nearest source pixel. With a scale of 2,
                // destination column 0 gives sx = 0.5, so source pixel 1 is used.
                const LONG px = std::clamp(static_cast<LONG>(std::floor(sx + 0.5)), from.left, from.right - 1);
                const LONG py = std::clamp(static_cast<LONG>(std::floor(sy + 0.5)), from.top, from.bottom - 1);
                value = pixelAt(source->memory, px, py);
            }
            value |= opaque;
            // The destination is written as 4 bytes per pixel into the row.
            std::memcpy(row + x * 4, &value, 4);
        }
    }
    return S_OK;
}

// [SECTION] Targets

void Device::bindTargets()
{
    // Captures views of the current targets for clears and draws. It must run again after every
    // change of target.
    colorTarget_ = renderTarget_->memory.view();
    if (depthStencil_ != nullptr)
        depthTarget_ = depthStencil_->memory.view();
}

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    Surface* surface = asSurface(pRenderTarget);
    // Only slot 0, and only a render-target surface from this device.
    if (RenderTargetIndex != 0 || surface == nullptr || !(surface->rules.usage & D3DUSAGE_RENDERTARGET) ||
        surface->device() != this) {
        d3d9Message("SetRenderTarget needs a render-target surface of this device in slot 0");
        return D3DERR_INVALIDCALL;
    }
    // The new surface is AddRef'd before the old one is released, so setting the current target
    // again never drops it to zero. The back buffer is never counted here.
    if (surface != backBuffer_.get())
        surface->AddRef();
    if (renderTarget_ != backBuffer_.get())
        renderTarget_->Release();
    renderTarget_ = surface;
    // A new target resets the viewport to its whole area.
    pipeline_.viewport = D3DVIEWPORT9{0, 0, surface->memory.width, surface->memory.height, 0.0f, 1.0f};
    // The views are refreshed after the viewport has been reset to the new target's size.
    bindTargets();
    return S_OK;
}

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    if (RenderTargetIndex != 0 || ppRenderTarget == nullptr)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference to release.
    renderTarget_->AddRef();
    *ppRenderTarget = renderTarget_;
    return S_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    Surface* surface = nullptr;
    // A null surface unbinds depth. Clears of depth or stencil are then refused, and draws get no
    // depth target.
    if (pNewZStencil != nullptr) {
        surface = asSurface(pNewZStencil);
        if (surface == nullptr || !(surface->rules.usage & D3DUSAGE_DEPTHSTENCIL) || surface->device() != this) {
            d3d9Message("SetDepthStencilSurface needs a depth-stencil surface of this device");
            return D3DERR_INVALIDCALL;
        }
        // Here too the new reference is taken before the old one is dropped. The automatic depth
        // surface is never counted.
        if (surface != autoDepth_.get())
            surface->AddRef();
    }
    if (depthStencil_ != nullptr && depthStencil_ != autoDepth_.get())
        depthStencil_->Release();
    depthStencil_ = surface;
    // With no depth surface bound, depthTarget_ keeps its old view. Clear and DrawPrimitiveUP pass
    // null instead of using it.
    bindTargets();
    return S_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    if (ppZStencilSurface == nullptr)
        return D3DERR_INVALIDCALL;
    // With no depth surface bound, the result is D3DERR_NOTAVAILABLE rather than a null pointer.
    if (depthStencil_ == nullptr)
        return D3DERR_NOTAVAILABLE;
    depthStencil_->AddRef();
    *ppZStencilSurface = depthStencil_;
    return S_OK;
}

// [SECTION] Scenes, clears and draws

HRESULT Device::BeginScene()
{
    // Scenes do not nest. Only draws require one, and Clear works outside a scene.
    if (inScene_) {
        d3d9Message("BeginScene inside a scene");
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return S_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_) {
        d3d9Message("EndScene without BeginScene");
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return S_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    // A nonzero Count needs a rectangle array, and only the target, z-buffer and stencil flags are
    // known.
    if ((Count != 0 && pRects == nullptr) || (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
        d3d9Message("Clear with rectangles missing or unknown flags");
        return D3DERR_INVALIDCALL;
    }
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr) {
        d3d9Message("Clear of a depth buffer the device does not have");
        return D3DERR_INVALIDCALL;
    }
    // depthStencil_ is non-null here because of the check above. Stencil exists only in D24S8.
    if ((Flags & D3DCLEAR_STENCIL) && depthStencil_->memory.format != D3DFMT_D24S8) {
        d3d9Message("Clear of a stencil the depth format does not have");
        return D3DERR_INVALIDCALL;
    }
    // Clears go through the views, with the current viewport passed along.
    clearBuffers(colorTarget_, depthStencil_ != nullptr ? &depthTarget_ : nullptr, pipeline_.viewport, Count, pRects,
                 Flags, Color, Z, Stencil);
    return S_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                                UINT VertexStreamZeroStride)
{
    if (!inScene_) {
        d3d9Message("DrawPrimitiveUP outside BeginScene and EndScene");
        return D3DERR_INVALIDCALL;
    }
    // A null vertex pointer or a zero stride is refused even when no primitives are asked for.
    if (pVertexStreamZeroData == nullptr || VertexStreamZeroStride == 0) {
        d3d9Message("DrawPrimitiveUP without vertices");
        return D3DERR_INVALIDCALL;
    }
    // Zero primitives succeed without drawing.
    if (PrimitiveCount == 0)
        return S_OK;
    // Drawing uses pipeline_, which holds stage 0's texture, stage and sampler state.
    return drawPrimitiveUP(pipeline_, colorTarget_, depthStencil_ != nullptr ? &depthTarget_ : nullptr, PrimitiveType,
                           PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride);
}

// [SECTION] State

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr)
        return D3DERR_INVALIDCALL;
    // Only the world, view and projection transforms are kept, and any other transform type is
    // refused.
    switch (State) {
    case D3DTS_WORLD: pipeline_.world = *pMatrix; return S_OK;
    case D3DTS_VIEW: pipeline_.view = *pMatrix; return S_OK;
    case D3DTS_PROJECTION: pipeline_.projection = *pMatrix; return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr)
        return D3DERR_INVALIDCALL;
    switch (State) {
    case D3DTS_WORLD: *pMatrix = pipeline_.world; return S_OK;
    case D3DTS_VIEW: *pMatrix = pipeline_.view; return S_OK;
    case D3DTS_PROJECTION: *pMatrix = pipeline_.projection; return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    // 64-bit sums keep X + Width from wrapping. For example, X = 0xFFFFFFFF with Width 2 would
    // wrap to 1 in 32 bits. MinZ and MaxZ are not checked.
    if (pViewport == nullptr || pViewport->Width == 0 || pViewport->Height == 0 ||
        static_cast<std::uint64_t>(pViewport->X) + pViewport->Width > renderTarget_->memory.width ||
        static_cast<std::uint64_t>(pViewport->Y) + pViewport->Height > renderTarget_->memory.height) {
        d3d9Message("Viewport empty or outside the render target");
        return D3DERR_INVALIDCALL;
    }
    pipeline_.viewport = *pViewport;
    return S_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (pViewport == nullptr)
        return D3DERR_INVALIDCALL;
    *pViewport = pipeline_.viewport;
    return S_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    if (pMaterial == nullptr)
        return D3DERR_INVALIDCALL;
    pipeline_.material = *pMaterial;
    return S_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial)
{
    if (pMaterial == nullptr)
        return D3DERR_INVALIDCALL;
    *pMaterial = pipeline_.material;
    return S_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // The state number must fall inside the render[] table. Any value is stored without checking.
    if (State >= kD3DRenderStateCount)
        return D3DERR_INVALIDCALL;
    pipeline_.render[State] = Value;
    return S_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (State >= kD3DRenderStateCount || pValue == nullptr)
        return D3DERR_INVALIDCALL;
    *pValue = pipeline_.render[State];
    return S_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    // An empty slot gives null and S_OK.
    if (Stage >= 8 || ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = textures_[Stage];
    if (*ppTexture != nullptr)
        (*ppTexture)->AddRef();
    return S_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    if (Stage >= 8)
        return D3DERR_INVALIDCALL;
    if (pTexture != nullptr) {
        auto* child = dynamic_cast<DeviceChild*>(pTexture);
        // Non-texture resources keep SCRATCH as their pool and so fail the pool test below.
        D3DPOOL pool = D3DPOOL_SCRATCH;
        if (Texture* t = asTexture(pTexture))
            pool = t->rules().pool;
        else if (CubeTexture* c = asCubeTexture(pTexture))
            pool = c->rules().pool;
        else if (VolumeTexture* v = asVolumeTexture(pTexture))
            pool = v->rules().pool;
        // The texture must belong to this device and live in the DEFAULT or MANAGED pool.
        if (child == nullptr || child->device() != this || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)) {
            d3d9Message("SetTexture with a texture of another device or outside video memory");
            return D3DERR_INVALIDCALL;
        }
        // The new reference is taken before the old one is released, so rebinding the same texture
        // keeps it alive.
        pTexture->AddRef();
    }
    if (textures_[Stage] != nullptr)
        textures_[Stage]->Release();
    textures_[Stage] = pTexture;
    if (Stage == 0) {
        // Only a plain texture at stage 0 takes part in drawing.
        Texture* plain = asTexture(pTexture);
        // The pipeline points into the texture's own sampled data, which stays valid while
        // textures_ holds the reference.
        pipeline_.texture = plain != nullptr ? &plain->sampled : nullptr;
    }
    return S_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (Stage >= 8 || Type >= kD3DTextureStageStateCount || pValue == nullptr)
        return D3DERR_INVALIDCALL;
    *pValue = stage_states_[Stage][Type];
    return S_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= 8 || Type >= kD3DTextureStageStateCount)
        return D3DERR_INVALIDCALL;
    // All eight stages are stored, but only stage 0 reaches the pipeline that draws.
    stage_states_[Stage][Type] = Value;
    if (Stage == 0)
        pipeline_.stage[Type] = Value;
    return S_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    if (Sampler >= 8 || Type >= kD3DSamplerStateCount || pValue == nullptr)
        return D3DERR_INVALIDCALL;
    *pValue = sampler_states_[Sampler][Type];
    return S_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (Sampler >= 8 || Type >= kD3DSamplerStateCount)
        return D3DERR_INVALIDCALL;
    // As with the stages, only sampler 0 is mirrored into pipeline_.
    sampler_states_[Sampler][Type] = Value;
    if (Sampler == 0)
        pipeline_.sampler[Type] = Value;
    return S_OK;
}

HRESULT Device::SetFVF(DWORD FVF)
{
    // Any value is accepted without checking.
    pipeline_.fvf = FVF;
    return S_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF)
{
    if (pFVF == nullptr)
        return D3DERR_INVALIDCALL;
    *pFVF = pipeline_.fvf;
    return S_OK;
}

// [SECTION] Presentation

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA*)
{
    // A lost device refuses before anything else, and the frame is not counted.
    if (lost_)
        return D3DERR_DEVICELOST;
    if (pSourceRect != nullptr || pDestRect != nullptr) {
        d3d9Message("Present of part of the back buffer is not offered");
        return D3DERR_INVALIDCALL;
    }
    // The count comes before the window check, so a headless device still counts frames.
    ++presented_;
    // The back buffer is always what gets presented, even while another surface is the render
    // target.
    HWND window = hDestWindowOverride != nullptr ? hDestWindowOverride : parameters_.hDeviceWindow;
    if (window == nullptr)
        return S_OK; // headless: the frame is only counted
    const LevelMemory& frame = backBuffer_->memory;
    // The window scales the frame to its client area.
    if (!win32::presentToWindow(window, frame.bytes.data(), static_cast<int>(frame.width),
                                static_cast<int>(frame.height), static_cast<int>(frame.rowPitch)))
        d3d9Message("Present to a window that no longer exists");
    // A failed window update is only logged, and Present still reports success.
    return S_OK;
}

bool d3d9SetDeviceLost(IDirect3DDevice9* device, bool lost)
{
    // Devices of any other implementation are left alone and reported as false.
    auto* ours = dynamic_cast<Device*>(device);
    if (ours == nullptr)
        return false;
    ours->setLost(lost);
    return true;
}

UINT d3d9LiveDevices() { return g_liveDevices.load(); }

UINT d3d9PresentedFrames(IDirect3DDevice9* device)
{
    auto* ours = dynamic_cast<Device*>(device);
    // A device of another implementation reports 0 frames.
    return ours != nullptr ? ours->presentedFrames() : 0;
}

} // namespace quillon
