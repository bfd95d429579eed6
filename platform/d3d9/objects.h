// The runtime's objects: the Direct3D object, the device, and the resources
// with their memory and locks. Internal to platform/d3d9.
//
// Ownership: a level (surface or volume) of a texture shares its texture's
// reference count, so a held level keeps its texture alive. Resources point
// at their device without holding it; the device tells its live resources
// when it goes, after which GetDevice fails on them. What the device has
// bound (textures, render target, depth buffer) it holds by reference.
#pragma once

#include <d3d9.h>

#include "platform/d3d9/profile.h"
#include "platform/d3d9/render.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace quillon {

class Device;

// [SECTION] Memory

// The pixels of one surface, or of every slice of one volume, and its lock.
// Zero-filled pixel memory. Large levels are mapped straight from the
// system on 2 MiB boundaries and offered huge pages: a 4096 x 4096 level
// then takes a few dozen page faults to fill instead of thousands, which
// on a virtual machine is most of the cost of a new texture.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    ~ZeroedBytes() { release(); }
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;

    // False when the memory cannot be had; the old contents are gone either way.
    bool allocate(std::size_t size);
    BYTE* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release();

    BYTE* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr; // the whole mapping when mapped, else null
    std::size_t mappingSize_ = 0;
};

struct LevelMemory {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT rowPitch = 0;
    std::size_t slicePitch = 0;
    ZeroedBytes bytes;
    bool locked = false;

    // False when the size cannot be held (overflow or no memory).
    bool allocate(D3DFORMAT level_format, UINT level_width, UINT level_height, UINT level_depth);
    PixelBuffer view();
};

// Who may lock a resource and how, decided at creation.
struct ResourceRules {
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    bool lockable = false; // besides what the pool allows
};

// The lock rules, shared by surfaces and volumes: D3D_OK or the refusal.
// box is in pixels; null locks the whole level.
HRESULT lockLevel(LevelMemory& memory, const ResourceRules& rules, const D3DBOX* box, DWORD flags, void** bits);
HRESULT unlockLevel(LevelMemory& memory);

// [SECTION] Resources

// Every resource reports to its device while both live.
class DeviceChild {
public:
    explicit DeviceChild(Device* device);
    virtual ~DeviceChild();
    DeviceChild(const DeviceChild&) = delete;
    DeviceChild& operator=(const DeviceChild&) = delete;

    Device* device() const { return device_; }
    void orphan() { device_ = nullptr; }
    HRESULT getDevice(IDirect3DDevice9** out) const;

private:
    Device* device_;
};

class Surface final : public IDirect3DSurface9, public DeviceChild {
public:
    // container: the texture (or device) whose count this surface shares;
    // null for a standalone surface with a count of its own.
    Surface(Device* device, IUnknown* container, const ResourceRules& rules);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    LevelMemory memory;
    ResourceRules rules;

private:
    IUnknown* container_;
    ULONG references_ = 1;
};

class Volume final : public IDirect3DVolume9, public DeviceChild {
public:
    Volume(Device* device, IUnknown* container, const ResourceRules& rules);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox() override;

    LevelMemory memory;
    ResourceRules rules;

private:
    IUnknown* container_;
};

// Reference counting and identity shared by the three texture kinds.
template <typename Interface>
class TextureBase : public Interface, public DeviceChild {
public:
    TextureBase(Device* device, const ResourceRules& rules, DWORD levels)
        : DeviceChild(device), rules_(rules), levels_(levels)
    {}
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        ULONG count = --references_;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    DWORD GetLevelCount() override { return levels_; }
    // An autogenerated chain is made of its top level alone here, so there
    // is nothing below it to fill.
    HRESULT GenerateMipSubLevels() override { return S_OK; }

    const ResourceRules& rules() const { return rules_; }

protected:
    ResourceRules rules_;
    DWORD levels_;
    ULONG references_ = 1;
};

class Texture final : public TextureBase<IDirect3DTexture9> {
public:
    Texture(Device* device, const ResourceRules& rules, DWORD levels);
    bool allocate(D3DFORMAT format, UINT width, UINT height);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    Surface* level(UINT index) { return index < levels.size() ? levels[index].get() : nullptr; }
    std::vector<std::unique_ptr<Surface>> levels;
    TextureLevels sampled; // what the renderer reads when this texture is bound
};

class CubeTexture final : public TextureBase<IDirect3DCubeTexture9> {
public:
    CubeTexture(Device* device, const ResourceRules& rules, DWORD levels);
    bool allocate(D3DFORMAT format, UINT edge);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;

    // Level l of face f at index f * levels + l.
    Surface* face(DWORD face_index, UINT level);
    std::vector<std::unique_ptr<Surface>> surfaces;
};

class VolumeTexture final : public TextureBase<IDirect3DVolumeTexture9> {
public:
    VolumeTexture(Device* device, const ResourceRules& rules, DWORD levels);
    bool allocate(D3DFORMAT format, UINT width, UINT height, UINT depth);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox(UINT Level) override;

    Volume* level(UINT index) { return index < levels.size() ? levels[index].get() : nullptr; }
    std::vector<std::unique_ptr<Volume>> levels;
};

// The number of levels of a full chain down to 1 x 1 (x 1).
UINT fullChainLength(UINT width, UINT height, UINT depth);
UINT levelSize(UINT size, UINT level);

// Our objects behind the interfaces; null for anything another runtime made.
Surface* asSurface(IDirect3DSurface9* surface);
Texture* asTexture(IDirect3DBaseTexture9* texture);
CubeTexture* asCubeTexture(IDirect3DBaseTexture9* texture);
VolumeTexture* asVolumeTexture(IDirect3DBaseTexture9* texture);

// [SECTION] The Direct3D object

class Direct3D final : public IDirect3D9 {
public:
    Direct3D();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override;
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    const DeviceProfile& profile() const { return profile_; }

private:
    ~Direct3D() = default;
    DeviceProfile profile_; // fixed when the object is made
    ULONG references_ = 1;
};

} // namespace quillon
