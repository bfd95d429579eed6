// The device: its swap chain of one back buffer, the state a draw reads, the
// resources it creates and the copies between them.
#pragma once

#include "platform/d3d9/objects.h"

namespace quillon {

// The reference count starts at 1. Construction and destruction are private, so only Create makes
// a device and only members or friends can delete one.
class Device final : public IDirect3DDevice9 {
public:
    // Made by Direct3D::CreateDevice once the parameters are checked.
    static HRESULT Create(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    // Returns the count after the increment, so the first AddRef on a fresh device returns 2.
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override;

    // Only lost_ decides the answer. While it is set, Present also fails with D3DERR_DEVICELOST
    // and does not count a frame.
    HRESULT TestCooperativeLevel() override { return lost_ ? D3DERR_DEVICELOST : S_OK; }
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    // Each successful Present adds one to presented_. A window that has been unregistered does not
    // make it fail.
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;
    // Whether sizes such as 6×6 are accepted depends on the active profile's caps.
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    // A surface made by another device is refused, and the current target stays bound.
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    // BeginScene and EndScene toggle inScene_. A second BeginScene, or an EndScene with no scene
    // open, is refused.
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    // A viewport that reaches past the current target is refused, for example width 65 on a
    // 64-wide target.
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    // Refused outside a scene and when the vertex data pointer is null.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;

    // Resources register while they live, so that they can be told when the
    // device goes.
    void adopt(DeviceChild* child) { children_.insert(child); }
    void forget(DeviceChild* child) { children_.erase(child); }
    const D3DCAPS9& caps() const { return caps_; }
    const DeviceProfile& profile() const;

    // Test hooks: frames presented so far, and a lost device on demand.
    UINT presentedFrames() const { return presented_; }
    // setLost is the test hook behind d3d9SetDeviceLost; clearing it restores S_OK without a
    // Reset.
    void setLost(bool lost) { lost_ = lost; }

private:
    Device(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DPRESENT_PARAMETERS& parameters);
    ~Device();

    // Declared const, so it can only check the request against the device's state and return an
    // HRESULT.
    HRESULT checkTextureRequest(D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT* levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool) const;
    HRESULT newSurface(UINT width, UINT height, D3DFORMAT format, const ResourceRules& rules, Surface** out);
    // The render target's and depth buffer's memory as the renderer sees it.
    void bindTargets();

    // GetDirect3D hands back this same object, as the tests compare by pointer.
    Direct3D* direct3d_;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    D3DPRESENT_PARAMETERS parameters_;
    D3DCAPS9 caps_;
    ULONG references_ = 1;
    bool lost_ = false;
    bool inScene_ = false;
    // Incremented only by a Present that succeeds.
    UINT presented_ = 0;

    // The implicit surfaces share the device's count and die with it.
    std::unique_ptr<Surface> backBuffer_;
    std::unique_ptr<Surface> autoDepth_;
    // Swapped only for surfaces of this device, since a foreign target is refused.
    Surface* renderTarget_ = nullptr;         // referenced
    Surface* depthStencil_ = nullptr;         // referenced, or null
    // Indexed by stage 0 to 7. A bound texture holds a reference that the device drops when it is
    // destroyed.
    IDirect3DBaseTexture9* textures_[8] = {}; // referenced
    // The zero fill is not what callers see: stage 0 reads D3DTOP_MODULATE and stage 1 reads
    // D3DTOP_DISABLE, so defaults are written before the device is handed out.
    DWORD stage_states_[8][kD3DTextureStageStateCount] = {};
    DWORD sampler_states_[8][kD3DSamplerStateCount] = {};
    PipelineState pipeline_;
    PixelBuffer colorTarget_;
    PixelBuffer depthTarget_;
    // Raw pointers, not references. A child stays usable after the device goes, but GetDevice then
    // fails.
    std::set<DeviceChild*> children_;
};

} // namespace quillon
