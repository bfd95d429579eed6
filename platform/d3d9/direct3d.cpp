// The Direct3D object, the runtime's entry point, the interface identifiers
// and the module the runtime publishes.
#include "platform/d3d9/debug_output.h"
#include "platform/d3d9/device.h"
#include "platform/win32/module.h"

// {81BDCBCA-64D4-426D-AE8D-AD0147F4275C}
const IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
// {D0223B96-BF7A-43FD-92BD-A43B0D82B9EB}
const IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
// {05EEC05D-8F7D-4362-B999-D1BAF357C704}
const IID IID_IDirect3DResource9 = {0x05EEC05D, 0x8F7D, 0x4362, {0xB9, 0x99, 0xD1, 0xBA, 0xF3, 0x57, 0xC7, 0x04}};
// {580CA87E-1D3C-4D54-991D-B7D3E3C298CE}
const IID IID_IDirect3DBaseTexture9 = {0x580CA87E, 0x1D3C, 0x4D54, {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
// {85C31227-3DE5-4F00-9B3A-F11AC38C18B5}
const IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
// {FFF32F81-D953-473A-9223-93D652ABA93F}
const IID IID_IDirect3DCubeTexture9 = {0xFFF32F81, 0xD953, 0x473A, {0x92, 0x23, 0x93, 0xD6, 0x52, 0xAB, 0xA9, 0x3F}};
// {2518526C-E789-4111-A7B9-47EF328D13E6}
const IID IID_IDirect3DVolumeTexture9 = {0x2518526C, 0xE789, 0x4111, {0xA7, 0xB9, 0x47, 0xEF, 0x32, 0x8D, 0x13, 0xE6}};
// {0CFBAF3A-9FF6-429A-99B3-A2796AF8B89B}
const IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};
// {24F416E6-1F67-4AA7-B88E-D33F6F3128A1}
const IID IID_IDirect3DVolume9 = {0x24F416E6, 0x1F67, 0x4AA7, {0xB8, 0x8E, 0xD3, 0x3F, 0x6F, 0x31, 0x28, 0xA1}};

namespace quillon {

namespace {

// The runtime is linked into the program, so it is loaded for the program's
// whole life: it publishes its module when the program starts.
const HMODULE g_module =
    win32::publishModule("d3d9.dll", {{"Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9)},
                                      {"DebugSetMute", reinterpret_cast<FARPROC>(&DebugSetMute)}});

// Accepts only the default adapter with a HAL or REF device type. Each refusal writes its own
// message through d3d9Message, so callers turn false into D3DERR_NOTAVAILABLE without logging
// again.
bool validAdapter(UINT adapter, D3DDEVTYPE type)
{
    if (adapter != D3DADAPTER_DEFAULT) {
        d3d9Message("Adapter %u does not exist", adapter);
        return false;
    }
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) {
        d3d9Message("Device type %u is not offered", static_cast<unsigned>(type));
        return false;
    }
    return true;
}

} // namespace

// profile_ is filled from currentDeviceProfile() once, here. The display mode, caps and format
// answers below all read profile_.
Direct3D::Direct3D() : profile_(currentDeviceProfile()) {}

// A null ppv returns E_POINTER before anything is written. IUnknown and IDirect3D9 both get the
// same pointer plus a reference the caller must release. Any other IID clears *ppv and returns
// E_NOINTERFACE.
HRESULT Direct3D::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3D9)) {
        *ppv = static_cast<IDirect3D9*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The count is returned from the local copy, because after delete this the member can no longer be
// read.
ULONG Direct3D::Release()
{
    ULONG count = --references_;
    if (count == 0)
        delete this;
    return count;
}

// Only the default adapter has a mode, and it is the profile's stored mode.
HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != D3DADAPTER_DEFAULT || pMode == nullptr)
        return D3DERR_INVALIDCALL;
    *pMode = profile_.displayMode;
    return S_OK;
}

// A non-default adapter is an invalid call, while an unoffered device type is merely not
// available. In windowed mode UNKNOWN is also allowed for either format. For example, windowed
// with UNKNOWN and A8R8G8B8 gives S_OK, but full-screen with UNKNOWN gives D3DERR_NOTAVAILABLE.
HRESULT Direct3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                                  BOOL bWindowed)
{
    if (Adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!validAdapter(Adapter, DevType))
        return D3DERR_NOTAVAILABLE;
    const bool display_ok = AdapterFormat == D3DFMT_X8R8G8B8 || (bWindowed && AdapterFormat == D3DFMT_UNKNOWN);
    const bool back_ok = BackBufferFormat == D3DFMT_A8R8G8B8 || BackBufferFormat == D3DFMT_X8R8G8B8 ||
                         (bWindowed && BackBufferFormat == D3DFMT_UNKNOWN);
    return display_ok && back_ok ? S_OK : D3DERR_NOTAVAILABLE;
}

// The adapter format parameter is unnamed and not read. The answer depends only on usage, resource
// type and the checked format against profile_.
HRESULT Direct3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, DWORD Usage, D3DRESOURCETYPE RType,
                                    D3DFORMAT CheckFormat)
{
    if (Adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!validAdapter(Adapter, DeviceType))
        return D3DERR_NOTAVAILABLE;
    return checkProfileFormat(profile_, Usage, RType, CheckFormat);
}

// The profile's caps are copied whole, and then DeviceType and AdapterOrdinal are set to the
// caller's values. HAL and REF therefore report the same caps apart from DeviceType.
HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    if (Adapter != D3DADAPTER_DEFAULT || pCaps == nullptr)
        return D3DERR_INVALIDCALL;
    if (!validAdapter(Adapter, DeviceType))
        return D3DERR_NOTAVAILABLE;
    *pCaps = profile_.caps;
    pCaps->DeviceType = DeviceType;
    pCaps->AdapterOrdinal = Adapter;
    return S_OK;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface)
{
    if (Adapter != D3DADAPTER_DEFAULT || pPresentationParameters == nullptr || ppReturnedDeviceInterface == nullptr) {
        d3d9Message("CreateDevice needs the default adapter, presentation parameters and an out pointer");
        return D3DERR_INVALIDCALL;
    }
    if (!validAdapter(Adapter, DeviceType))
        return D3DERR_NOTAVAILABLE;
    const DWORD processing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // processing & (processing - 1) clears the lowest set bit, so it is nonzero only when two or
    // more flags are set. HARDWARE alone gives 0 and is accepted, while SOFTWARE | HARDWARE is
    // refused.
    if (processing == 0 || (processing & (processing - 1)) != 0) {
        d3d9Message("CreateDevice needs exactly one vertex processing flag");
        return D3DERR_INVALIDCALL;
    }
    // The creation record keeps all of BehaviorFlags, not just the vertex processing bit, and
    // Device::Create fills the out pointer.
    const D3DDEVICE_CREATION_PARAMETERS creation{Adapter, DeviceType, hFocusWindow, BehaviorFlags};
    return Device::Create(this, creation, pPresentationParameters, ppReturnedDeviceInterface);
}

} // namespace quillon

// A null result means either a version mismatch, which is reported through d3d9Message, or a
// failed allocation, because nothrow new returns null instead of throwing.
IDirect3D9* Direct3DCreate9(UINT SDKVersion)
{
    (void)quillon::g_module;
    if (SDKVersion != D3D_SDK_VERSION) {
        quillon::d3d9Message("Direct3DCreate9 with SDK version %u; this runtime is version %u", SDKVersion,
                             D3D_SDK_VERSION);
        return nullptr;
    }
    return new (std::nothrow) quillon::Direct3D();
}
