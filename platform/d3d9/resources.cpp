// Surfaces, volumes and the three texture kinds: their memory, their locks
// and their reference counts.
#include "platform/d3d9/debug_output.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/format_layout.h"
#include "platform/d3d9/recycled_mappings.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quillon {

// [SECTION] Memory and locks

namespace {

// Mapped level memory is aligned to this size so that the system may back it with huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Only sizes at or above this come from the recycled mappings; smaller ones use the heap.
constexpr std::size_t kMapAtLeast = std::size_t{4} << 20;

} // namespace

// Frees whatever was held first, then takes zero-filled memory from one of two sources. Sizes of 4
// MiB or more ask for a mapping one huge page longer than the rounded size, so that an aligned
// start always lies inside it with the rounded span after it. If the size is smaller, or no
// mapping is given, calloc is used instead. For example, 5 MiB rounds to 6 MiB and maps 8 MiB.
bool ZeroedBytes::allocate(std::size_t size)
{
    release();
    // The upper bound keeps the rounding and the extra page from overflowing size_t.
    if (size >= kMapAtLeast && size <= SIZE_MAX - 2 * kHugePage) {
        // Rounded up to whole huge pages, plus one to find an aligned start.
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        const std::size_t length = rounded + kHugePage;
        // Because the length comes from the rounded size, every size in one 2 MiB band asks for
        // the same length. For example, 5 MiB and 6 MiB both map 8 MiB, so either can reuse a
        // mapping the other gave back.
        void* mapping = takeMapping(length).start;
        if (mapping != nullptr) {
            const auto start = reinterpret_cast<std::uintptr_t>(mapping);
            const std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
            madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE); // a hint; failure is harmless
            // The real start is kept for giving the mapping back, while callers only ever see the
            // aligned start.
            mapping_ = mapping;
            mappingSize_ = length;
            data_ = reinterpret_cast<BYTE*>(aligned);
            size_ = size;
            return true;
        }
    }
    // At least one byte is asked for, so that a zero size still yields a non-null pointer on
    // success.
    data_ = static_cast<BYTE*>(std::calloc(size != 0 ? size : 1, 1));
    size_ = data_ != nullptr ? size : 0;
    return data_ != nullptr;
}

// Mapped memory goes back to the recycler with data_ and size_ as the written span, so only the
// bytes callers could reach are zeroed again. Heap memory is freed. Resetting every field makes a
// second release do nothing.
void ZeroedBytes::release()
{
    if (mapping_ != nullptr)
        giveMapping(Mapping{mapping_, mappingSize_}, data_, size_);
    else
        std::free(data_);
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}

// Refuses a depth of zero and any format or size that surfaceSize rejects. The pitch and slice it
// reports decide the total size. The fields are assigned only after the bytes are allocated.
bool LevelMemory::allocate(D3DFORMAT level_format, UINT level_width, UINT level_height, UINT level_depth)
{
    std::size_t slice = 0;
    UINT pitch = 0;
    if (level_depth == 0 || !surfaceSize(level_format, level_width, level_height, &pitch, &slice))
        return false;
    // A volume's slice pitch is reported as an INT.
    if ((level_depth > 1 && slice > static_cast<std::size_t>(INT32_MAX)) || slice > SIZE_MAX / level_depth)
        return false;
    // Cannot overflow: the check above bounds slice by SIZE_MAX / level_depth.
    if (!bytes.allocate(slice * level_depth))
        return false;
    format = level_format;
    width = level_width;
    height = level_height;
    depth = level_depth;
    rowPitch = pitch;
    slicePitch = slice;
    return true;
}

// Rows only. A volume's slice pitch and depth are not carried in the buffer.
PixelBuffer LevelMemory::view() { return PixelBuffer{format, width, height, rowPitch, bytes.data()}; }

// Checks the pool and usage rules first, then the discard flag, then the lock state, and finally
// the box. A null box locks from the first byte. Otherwise the offset counts whole slices, whole
// block rows and whole blocks. For example, with 4×4 blocks of 16 bytes and a row pitch of 256, a
// box at Left 8, Top 4, Front 0 gives 1·256 + 2·16 = 288.
HRESULT lockLevel(LevelMemory& memory, const ResourceRules& rules, const D3DBOX* box, DWORD flags, void** bits)
{
    const bool dynamic = (rules.usage & D3DUSAGE_DYNAMIC) != 0;
    if (rules.pool == D3DPOOL_DEFAULT && !dynamic && !rules.lockable) {
        d3d9Message("Lock of a D3DPOOL_DEFAULT resource that is neither dynamic nor lockable");
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DLOCK_DISCARD) && !dynamic) {
        d3d9Message("D3DLOCK_DISCARD on a resource without D3DUSAGE_DYNAMIC");
        return D3DERR_INVALIDCALL;
    }
    if (memory.locked) {
        d3d9Message("Lock of a level that is already locked");
        return D3DERR_INVALIDCALL;
    }
    std::size_t offset = 0;
    if (box != nullptr) {
        // The coordinates are unsigned, so this test covers emptiness and the far edges. Right,
        // Bottom and Back may equal the size but not exceed it.
        const bool inside = box->Left < box->Right && box->Top < box->Bottom && box->Front < box->Back &&
                            box->Right <= memory.width && box->Bottom <= memory.height && box->Back <= memory.depth;
        if (!inside) {
            d3d9Message("Lock region outside the level or empty");
            return D3DERR_INVALIDCALL;
        }
        // Blocks are locked whole.
        if (!blockAligned(memory.format, box->Left, box->Top, box->Right, box->Bottom, memory.width, memory.height)) {
            d3d9Message("Lock region not aligned to the format's blocks");
            return D3DERR_INVALIDCALL;
        }
        const FormatLayout layout = formatLayout(memory.format);
        offset = box->Front * memory.slicePitch +
                 static_cast<std::size_t>(box->Top / layout.blockHeight) * memory.rowPitch +
                 static_cast<std::size_t>(box->Left / layout.blockWidth) * layout.blockBytes;
    }
    // One lock per level: any second lock fails until unlockLevel clears this, whatever region it
    // asks for.
    memory.locked = true;
    *bits = memory.bytes.data() + offset;
    return S_OK;
}

// Unlocking a level that is not locked is reported and refused rather than ignored.
HRESULT unlockLevel(LevelMemory& memory)
{
    if (!memory.locked) {
        d3d9Message("Unlock of a level that is not locked");
        return D3DERR_INVALIDCALL;
    }
    memory.locked = false;
    return S_OK;
}

namespace {

// Turns a RECT into a one-slice box with Front 0 and Back 1, then defers to lockLevel. A null rect
// locks the whole surface.
HRESULT lockRect(LevelMemory& memory, const ResourceRules& rules, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr)
        return D3DERR_INVALIDCALL;
    D3DBOX box{};
    if (rect != nullptr) {
        // Negative values are refused here, because the casts to UINT below would turn them into
        // large values.
        if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0) {
            d3d9Message("Lock rectangle with negative coordinates");
            return D3DERR_INVALIDCALL;
        }
        box = {static_cast<UINT>(rect->left),
               static_cast<UINT>(rect->top),
               static_cast<UINT>(rect->right),
               static_cast<UINT>(rect->bottom),
               0,
               1};
    }
    void* bits = nullptr;
    HRESULT hr = lockLevel(memory, rules, rect != nullptr ? &box : nullptr, flags, &bits);
    if (FAILED(hr))
        return hr;
    // Reports the row pitch whether or not a rect was given, since the returned pointer already
    // carries the offset.
    locked->Pitch = static_cast<INT>(memory.rowPitch);
    locked->pBits = bits;
    return S_OK;
}

// Surfaces here are never multisampled, so the type is NONE and the quality is zero.
void describe(const LevelMemory& memory, const ResourceRules& rules, D3DSURFACE_DESC* desc)
{
    *desc = D3DSURFACE_DESC{memory.format, D3DRTYPE_SURFACE, rules.usage, rules.pool, D3DMULTISAMPLE_NONE, 0,
                            memory.width,  memory.height};
}

// Only the standalone ones answer to IDirect3DResource9 this way; the rest
// of the identity check is the caller's.
bool isUnknownOrResource(REFIID riid)
{
    return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource9);
}

// The AddRef goes through the object itself, so for a surface or volume inside a texture the count
// lands on the container.
template <typename T>
HRESULT answer(T* object, void** ppv)
{
    *ppv = object;
    // Counts the pointer written to ppv, as QueryInterface requires.
    object->AddRef();
    return S_OK;
}

} // namespace

// Counts levels down to 1×1×1 by halving the largest dimension. For example, 256×128×1 halves 256
// eight times, giving 9 levels.
UINT fullChainLength(UINT width, UINT height, UINT depth)
{
    UINT largest = std::max({width, height, depth});
    UINT levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// Shifting a 32-bit value by 32 or more is undefined, so those levels give 0 before the clamp.
// Every dimension is at least 1: 100 at level 3 gives 12, and at level 7 gives 0, which becomes 1.
UINT levelSize(UINT size, UINT level) { return std::max(1u, level < 32 ? size >> level : 0u); }

// [SECTION] Device children

DeviceChild::DeviceChild(Device* device) : device_(device)
{
    // Registers with the device when there is one; the destructor removes it again.
    if (device_ != nullptr)
        device_->adopt(this);
}

DeviceChild::~DeviceChild()
{
    if (device_ != nullptr)
        device_->forget(this);
}

// The caller gets its own reference to the device.
HRESULT DeviceChild::getDevice(IDirect3DDevice9** out) const
{
    if (out == nullptr)
        return D3DERR_INVALIDCALL;
    if (device_ == nullptr) {
        d3d9Message("GetDevice on a resource whose device is gone");
        return D3DERR_INVALIDCALL;
    }
    device_->AddRef();
    *out = device_;
    return S_OK;
}

// [SECTION] Surfaces

Surface::Surface(Device* device, IUnknown* container, const ResourceRules& surface_rules)
    : DeviceChild(device), rules(surface_rules), container_(container)
{}

HRESULT Surface::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (isUnknownOrResource(riid) || IsEqualIID(riid, IID_IDirect3DSurface9))
        return answer(static_cast<IDirect3DSurface9*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A surface inside a texture shares its container's count, so it lives exactly as long as the
// texture. A standalone surface counts for itself.
ULONG Surface::AddRef()
{
    if (container_ != nullptr)
        return container_->AddRef();
    return ++references_;
}

// Only a standalone surface deletes itself; a contained one is owned by its container.
ULONG Surface::Release()
{
    if (container_ != nullptr)
        return container_->Release();
    ULONG count = --references_;
    if (count == 0)
        delete this;
    return count;
}

// Looks up the container through QueryInterface, so an interface it does not answer for fails
// there.
HRESULT Surface::GetContainer(REFIID riid, void** ppContainer)
{
    if (ppContainer == nullptr)
        return D3DERR_INVALIDCALL;
    // A standalone surface's container is its device.
    IUnknown* container = container_;
    if (container == nullptr)
        container = device();
    if (container == nullptr)
        return D3DERR_INVALIDCALL;
    return container->QueryInterface(riid, ppContainer);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    describe(memory, rules, pDesc);
    return S_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    return lockRect(memory, rules, pLockedRect, pRect, Flags);
}

HRESULT Surface::UnlockRect() { return unlockLevel(memory); }

// [SECTION] Volumes

Volume::Volume(Device* device, IUnknown* container, const ResourceRules& volume_rules)
    : DeviceChild(device), rules(volume_rules), container_(container)
{}

// Unlike the other resources, a volume answers only IUnknown and its own interface, not
// IDirect3DResource9.
HRESULT Volume::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DVolume9))
        return answer(static_cast<IDirect3DVolume9*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A volume always belongs to a volume texture: both calls forward to container_, and a volume
// never deletes itself.
ULONG Volume::AddRef() { return container_->AddRef(); }
ULONG Volume::Release() { return container_->Release(); }

HRESULT Volume::GetContainer(REFIID riid, void** ppContainer)
{
    if (ppContainer == nullptr)
        return D3DERR_INVALIDCALL;
    return container_->QueryInterface(riid, ppContainer);
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* pDesc)
{
    if (pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    *pDesc = D3DVOLUME_DESC{memory.format, D3DRTYPE_VOLUME, rules.usage, rules.pool,
                            memory.width,  memory.height,   memory.depth};
    return S_OK;
}

// pBox goes to lockLevel unchanged, so a null box locks the whole volume.
HRESULT Volume::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    if (pLockedVolume == nullptr)
        return D3DERR_INVALIDCALL;
    void* bits = nullptr;
    HRESULT hr = lockLevel(memory, rules, pBox, Flags, &bits);
    if (FAILED(hr))
        return hr;
    pLockedVolume->RowPitch = static_cast<INT>(memory.rowPitch);
    pLockedVolume->SlicePitch = static_cast<INT>(memory.slicePitch);
    pLockedVolume->pBits = bits;
    return S_OK;
}

HRESULT Volume::UnlockBox() { return unlockLevel(memory); }

// [SECTION] Textures

Texture::Texture(Device* device, const ResourceRules& rules, DWORD level_count)
    : TextureBase(device, rules, level_count)
{}

// Each level's surface names this texture as its container, so references taken on a level count
// on the texture. The sampled list gets one view per level, largest first, for the renderer.
bool Texture::allocate(D3DFORMAT format, UINT width, UINT height)
{
    sampled.format = format;
    for (UINT level = 0; level < levels_; ++level) {
        auto surface = std::make_unique<Surface>(device(), this, rules_);
        if (!surface->memory.allocate(format, levelSize(width, level), levelSize(height, level), 1))
            return false;
        // The view is taken after allocation so that it carries the level's final pointer and
        // pitch.
        sampled.levels.push_back(surface->memory.view());
        levels.push_back(std::move(surface));
    }
    return true;
}

HRESULT Texture::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (isUnknownOrResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualIID(riid, IID_IDirect3DTexture9))
        return answer(static_cast<IDirect3DTexture9*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    Surface* surface = level(Level);
    if (surface == nullptr || pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    return surface->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    Surface* surface = level(Level);
    if (surface == nullptr || ppSurfaceLevel == nullptr)
        return D3DERR_INVALIDCALL;
    surface->AddRef();
    *ppSurfaceLevel = surface;
    return S_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    Surface* surface = level(Level);
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    return surface->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level)
{
    Surface* surface = level(Level);
    return surface != nullptr ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

CubeTexture::CubeTexture(Device* device, const ResourceRules& rules, DWORD level_count)
    : TextureBase(device, rules, level_count)
{}

// Surfaces are stored face by face, each face holding its full chain of levels. Every face has the
// same square sizes.
bool CubeTexture::allocate(D3DFORMAT format, UINT edge)
{
    for (DWORD face_index = 0; face_index < 6; ++face_index) {
        for (UINT level = 0; level < levels_; ++level) {
            auto surface = std::make_unique<Surface>(device(), this, rules_);
            UINT size = levelSize(edge, level);
            if (!surface->memory.allocate(format, size, size, 1))
                return false;
            surfaces.push_back(std::move(surface));
        }
    }
    return true;
}

Surface* CubeTexture::face(DWORD face_index, UINT level)
{
    // For example, with 3 levels, face 2 at level 1 sits at index 2·3 + 1 = 7.
    if (face_index >= 6 || level >= levels_)
        return nullptr;
    return surfaces[face_index * levels_ + level].get();
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (isUnknownOrResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualIID(riid, IID_IDirect3DCubeTexture9))
        return answer(static_cast<IDirect3DCubeTexture9*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// All six faces have the same size at each level, so face 0 answers for all of them.
HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    Surface* surface = face(0, Level);
    if (surface == nullptr || pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    return surface->GetDesc(pDesc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface)
{
    Surface* surface = face(FaceType, Level);
    if (surface == nullptr || ppCubeMapSurface == nullptr)
        return D3DERR_INVALIDCALL;
    surface->AddRef();
    *ppCubeMapSurface = surface;
    return S_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags)
{
    Surface* surface = face(FaceType, Level);
    return surface != nullptr ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    Surface* surface = face(FaceType, Level);
    return surface != nullptr ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

VolumeTexture::VolumeTexture(Device* device, const ResourceRules& rules, DWORD level_count)
    : TextureBase(device, rules, level_count)
{}

// Width, height and depth halve independently, and each stops at 1. For example, 64×16×4 at level
// 3 gives 8×2×1.
bool VolumeTexture::allocate(D3DFORMAT format, UINT width, UINT height, UINT depth)
{
    for (UINT level = 0; level < levels_; ++level) {
        auto volume = std::make_unique<Volume>(device(), this, rules_);
        if (!volume->memory.allocate(format, levelSize(width, level), levelSize(height, level),
                                     levelSize(depth, level)))
            return false;
        levels.push_back(std::move(volume));
    }
    return true;
}

HRESULT VolumeTexture::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (isUnknownOrResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualIID(riid, IID_IDirect3DVolumeTexture9))
        return answer(static_cast<IDirect3DVolumeTexture9*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT VolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    Volume* volume = level(Level);
    if (volume == nullptr || pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    return volume->GetDesc(pDesc);
}

HRESULT VolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    Volume* volume = level(Level);
    if (volume == nullptr || ppVolumeLevel == nullptr)
        return D3DERR_INVALIDCALL;
    volume->AddRef();
    *ppVolumeLevel = volume;
    return S_OK;
}

HRESULT VolumeTexture::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    Volume* volume = level(Level);
    return volume != nullptr ? volume->LockBox(pLockedVolume, pBox, Flags) : D3DERR_INVALIDCALL;
}

HRESULT VolumeTexture::UnlockBox(UINT Level)
{
    Volume* volume = level(Level);
    return volume != nullptr ? volume->UnlockBox() : D3DERR_INVALIDCALL;
}

// [SECTION] Identity

Surface* asSurface(IDirect3DSurface9* surface) { return dynamic_cast<Surface*>(surface); }
// These return null for objects that are not this implementation's texture kind, including other
// texture kinds.
Texture* asTexture(IDirect3DBaseTexture9* texture) { return dynamic_cast<Texture*>(texture); }
CubeTexture* asCubeTexture(IDirect3DBaseTexture9* texture) { return dynamic_cast<CubeTexture*>(texture); }
VolumeTexture* asVolumeTexture(IDirect3DBaseTexture9* texture) { return dynamic_cast<VolumeTexture*>(texture); }

} // namespace quillon
