#include "texture/texture_requirements.h"

#include "base/refusal.h"
#include "platform/win32/com_ref.h"
#include "texture/debug_mute.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace quillon {

namespace {

constexpr std::uint32_t kMissingChannelCost = 1u << 24;
constexpr std::uint32_t kLostBitCost = 65536;
constexpr std::uint32_t kUnwantedChannelCost = 256;

// Everything but RENDERTARGET, DEPTHSTENCIL, SOFTWAREPROCESSING, DYNAMIC,
// AUTOGENMIPMAP, DMAP and the query bits LEGACYBUMPMAP to VERTEXTEXTURE.
constexpr DWORD kUnknownUsageBits = 0xFFE039EC;

// [wanted kind][candidate kind]: colour stands in for palettes and
// luminance, never the other way round; signed and depth only for their own.
constexpr bool kKindsMix[5][5] = {
    // Rgb   Palettized Luminance Signed DepthStencil
    {true, false, false, false, false}, // Rgb
    {true, true, false, false, false},  // Palettized
    {true, false, true, false, false},  // Luminance
    {false, false, false, true, false}, // Signed
    {false, false, false, false, true}, // DepthStencil
};

bool kindsMix(FormatKind wanted, FormatKind candidate)
{
    const auto w = static_cast<std::uint32_t>(wanted);
    const auto c = static_cast<std::uint32_t>(candidate);
    return w < 5 && c < 5 && kKindsMix[w][c];
}

// The smallest power of two not below value (1 for 0); sizes above 2^31 have
// none in 32 bits and stop at 2^31.
UINT raiseToPowerOfTwo(UINT value) { return value > (1u << 31) ? (1u << 31) : std::bit_ceil(std::max(value, 1u)); }

// Up to a multiple of 4, the block size; the largest such value for sizes
// that would wrap.
UINT roundUpToBlock(UINT value) { return value > 0xFFFFFFFCu ? 0xFFFFFFFCu : (value + 3) & ~3u; }

struct TypeCaps {
    DWORD pow2;
    DWORD mipmap;
};

TypeCaps capsBitsFor(D3DRESOURCETYPE type)
{
    switch (type) {
    case D3DRTYPE_VOLUMETEXTURE: return {D3DPTEXTURECAPS_VOLUMEMAP_POW2, D3DPTEXTURECAPS_MIPVOLUMEMAP};
    case D3DRTYPE_CUBETEXTURE: return {D3DPTEXTURECAPS_CUBEMAP_POW2, D3DPTEXTURECAPS_MIPCUBEMAP};
    default: return {D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_MIPMAP};
    }
}

} // namespace

UINT FormatDistance(const PixelFormatInfo& wanted, const PixelFormatInfo& candidate)
{
    if (!kindsMix(wanted.kind, candidate.kind))
        return kFormatRejected;

    const std::uint32_t wanted_bits[5] = {wanted.extraBits, wanted.alphaBits, wanted.redBits, wanted.greenBits,
                                          wanted.blueBits};
    const std::uint32_t candidate_bits[5] = {candidate.extraBits, candidate.alphaBits, candidate.redBits,
                                             candidate.greenBits, candidate.blueBits};
    // At most 5 x 2^24 for missing channels plus 5 x 32 x 65536 for lost
    // bits: the missing channels stay countable in the top byte.
    std::uint32_t score = 0;
    std::uint32_t wanted_channels = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t a = wanted_bits[i];
        const std::uint32_t b = candidate_bits[i];
        if (a > 0)
            ++wanted_channels;
        if (a < b)
            score += a == 0 ? kUnwantedChannelCost : b - a;
        else if (a > b)
            score += b == 0 ? kMissingChannelCost : (a - b) * kLostBitCost;
    }
    // A candidate with none of the wanted channels is no substitute at all.
    if (wanted_channels == score / kMissingChannelCost)
        return kFormatRejected;
    return score;
}

D3DFORMAT ChooseDeviceFormat(IDirect3DDevice9* device, DWORD Usage, D3DRESOURCETYPE ResourceType,
                             const PixelFormatInfo& wanted)
{
    ScopedDebugMute mute;

    ComRef<IDirect3D9> d3d;
    D3DCAPS9 caps{};
    D3DDISPLAYMODE mode{};
    DWORD usage = Usage;
    if (device != nullptr) {
        // A device that cannot say what it is cannot confirm any format.
        if (FAILED(device->GetDirect3D(d3d.put())) || !d3d || FAILED(device->GetDeviceCaps(&caps)) ||
            FAILED(device->GetDisplayMode(0, &mode)))
            return D3DFMT_UNKNOWN;
        // Vertex textures of a software-processing device are read by the
        // software pipeline, which supports its own set of formats.
        if (Usage & D3DUSAGE_QUERY_VERTEXTEXTURE) {
            D3DDEVICE_CREATION_PARAMETERS parameters{};
            if (SUCCEEDED(device->GetCreationParameters(&parameters)) &&
                (parameters.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
                usage |= D3DUSAGE_SOFTWAREPROCESSING;
        }
    }

    const PixelFormatInfo* best = &GetPixelFormatInfo(D3DFMT_UNKNOWN);
    UINT best_score = kFormatRejected;
    for (const PixelFormatInfo& row : pixelFormatTable()) {
        if (row.format == D3DFMT_UNKNOWN)
            continue;
        if (d3d && FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, mode.Format, usage, ResourceType,
                                                 row.format)))
            continue;
        // What was asked for wins outright, substitutable or not.
        if (row.format == wanted.format)
            return row.format;
        if (!row.substitutable)
            continue;
        const UINT score = FormatDistance(wanted, row);
        if (score == kFormatRejected || score > best_score)
            continue;
        // Equal scores go to the smaller format, then to the earlier row.
        if (score == best_score && row.bitsPerPixel >= best->bitsPerPixel)
            continue;
        best = &row;
        best_score = score;
    }
    return best->format;
}

HRESULT CheckTextureRequirementsCore(IDirect3DDevice9* device, UINT* pWidth, UINT* pHeight, UINT* pDepth,
                                     UINT* pMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool,
                                     D3DRESOURCETYPE ResourceType, DWORD keep)
{
    if (device == nullptr)
        return refuse(D3DERR_INVALIDCALL, "no device");
    const DWORD usage = Usage == D3DX_DEFAULT ? 0 : Usage;
    if (usage & kUnknownUsageBits)
        return refuse(D3DERR_INVALIDCALL, "usage 0x%lX has bits no texture takes", static_cast<unsigned long>(usage));
    if (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_SYSTEMMEM && Pool != D3DPOOL_SCRATCH)
        return refuse(D3DERR_INVALIDCALL, "pool %u is not a pool", static_cast<unsigned>(Pool));
    const bool scratch = Pool == D3DPOOL_SCRATCH;

    // What names a file's value passes through untouched.
    UINT width = pWidth != nullptr ? *pWidth : D3DX_DEFAULT;
    UINT height = pHeight != nullptr ? *pHeight : D3DX_DEFAULT;
    UINT depth = pDepth != nullptr ? *pDepth : D3DX_DEFAULT;
    D3DFORMAT format = pFormat != nullptr ? *pFormat : D3DFMT_UNKNOWN;
    const UINT requested_levels = pMipLevels != nullptr ? *pMipLevels : D3DX_DEFAULT;
    if (depth == D3DX_FROM_FILE)
        keep |= kKeepDepth;
    if (requested_levels == D3DX_FROM_FILE)
        keep |= kKeepLevels;
    if (format == D3DFMT_FROM_FILE)
        keep |= kKeepFormat;

    // Format. Scratch resources never reach the device, so any format goes.
    if (keep & kKeepFormat) {
        if (!scratch && format != D3DFMT_FROM_FILE &&
            ChooseDeviceFormat(device, usage, ResourceType, GetPixelFormatInfo(format)) != format)
            return refuse(D3DERR_NOTAVAILABLE, "the device does not take format %u, which is to be kept",
                          static_cast<unsigned>(format));
    } else if (!scratch) {
        const D3DFORMAT asked = format;
        format = ChooseDeviceFormat(device, usage, ResourceType, GetPixelFormatInfo(format));
        if (format == D3DFMT_UNKNOWN)
            return refuse(D3DERR_NOTAVAILABLE, "the device offers no format that can stand in for format %u",
                          static_cast<unsigned>(asked));
    } else if (format == D3DFMT_UNKNOWN) {
        format = D3DFMT_A8R8G8B8;
    }

    // Sizes with their defaults: a missing side copies the given one, and a
    // cube's sides are one; a side copied from a file's stays the file's.
    if (width == D3DX_DEFAULT && height == D3DX_FROM_FILE)
        width = D3DX_FROM_FILE;
    if (height == D3DX_DEFAULT && width == D3DX_FROM_FILE)
        height = D3DX_FROM_FILE;
    if (ResourceType == D3DRTYPE_CUBETEXTURE && (width == D3DX_FROM_FILE || height == D3DX_FROM_FILE))
        width = height = D3DX_FROM_FILE;
    if (width == D3DX_FROM_FILE)
        keep |= kKeepWidth;
    if (height == D3DX_FROM_FILE)
        keep |= kKeepHeight;
    const UINT given_width = width, given_height = height, given_depth = depth;
    if (width == D3DX_DEFAULT && height == D3DX_DEFAULT) {
        width = 256;
        height = 256;
    } else {
        if (width == D3DX_DEFAULT)
            width = height;
        else if (height == D3DX_DEFAULT)
            height = width;
        width = std::max(width, 1u);
        height = std::max(height, 1u);
    }
    if (ResourceType == D3DRTYPE_CUBETEXTURE) {
        width = std::max(width, height);
        height = width;
    }
    if (depth == D3DX_DEFAULT || depth == 0)
        depth = 1;

    const TypeCaps type_caps = capsBitsFor(ResourceType);
    D3DCAPS9 caps{};
    if (!scratch) {
        const HRESULT hr = device->GetDeviceCaps(&caps);
        if (FAILED(hr))
            return hr;

        if (ResourceType == D3DRTYPE_VOLUMETEXTURE) {
            width = std::min(width, caps.MaxVolumeExtent);
            height = std::min(height, caps.MaxVolumeExtent);
            depth = std::min(depth, caps.MaxVolumeExtent);
        } else {
            width = std::min(width, caps.MaxTextureWidth);
            height = std::min(height, caps.MaxTextureHeight);
            if (ResourceType == D3DRTYPE_TEXTURE) {
                // Aspect limit 0 means none; height is clamped against the
                // width already clamped. 64-bit products: sides and ratio
                // are both 32-bit.
                const std::uint64_t aspect =
                    (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : caps.MaxTextureAspectRatio;
                if (aspect != 0) {
                    width = static_cast<UINT>(std::min<std::uint64_t>(width, height * aspect));
                    height = static_cast<UINT>(std::min<std::uint64_t>(height, width * aspect));
                }
            }
        }

        // A single-level texture escapes the power-of-two rule on devices
        // that allow other sizes under conditions.
        const bool conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
        if ((caps.TextureCaps & type_caps.pow2) && !(requested_levels == 1 && conditional)) {
            width = raiseToPowerOfTwo(width);
            height = raiseToPowerOfTwo(height);
            depth = raiseToPowerOfTwo(depth);
        }
    }

    if (isBlockCompressed(format)) {
        width = roundUpToBlock(width);
        height = roundUpToBlock(height);
    }
    // Kept sizes are what they were given as; a cube's two sides stay one.
    if (keep & kKeepWidth)
        width = given_width;
    if (keep & kKeepHeight)
        height = given_height;
    if (keep & kKeepDepth)
        depth = given_depth;

    UINT levels = 0;
    const bool size_from_file = width == D3DX_FROM_FILE || height == D3DX_FROM_FILE || depth == D3DX_FROM_FILE;
    if ((keep & kKeepLevels) || size_from_file) {
        levels = requested_levels;
    } else {
        const bool any_non_pow2 =
            !std::has_single_bit(width) || !std::has_single_bit(height) || !std::has_single_bit(depth);
        if (!scratch && (!(caps.TextureCaps & type_caps.mipmap) ||
                         ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && any_non_pow2))) {
            levels = 1;
        } else {
            UINT full_chain = static_cast<UINT>(std::bit_width(std::max(width, height)));
            if (ResourceType == D3DRTYPE_VOLUMETEXTURE)
                full_chain = std::max(full_chain, static_cast<UINT>(std::bit_width(depth)));
            levels = requested_levels == 0 || requested_levels > full_chain ? full_chain : requested_levels;
        }
        // The runtime builds the chain of an auto-generated texture itself.
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels != 1)
            levels = 0;
    }

    if (pWidth != nullptr)
        *pWidth = width;
    if (pHeight != nullptr)
        *pHeight = height;
    if (pDepth != nullptr)
        *pDepth = depth;
    if (pMipLevels != nullptr)
        *pMipLevels = levels;
    if (pFormat != nullptr)
        *pFormat = format;
    return S_OK;
}

} // namespace quillon

using namespace quillon;

HRESULT D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                     DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool)
{
    return CheckTextureRequirementsCore(pDevice, pWidth, pHeight, nullptr, pNumMipLevels, Usage, pFormat, Pool,
                                        D3DRTYPE_TEXTURE);
}

HRESULT D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pSize, UINT* pNumMipLevels, DWORD Usage,
                                         D3DFORMAT* pFormat, D3DPOOL Pool)
{
    return CheckTextureRequirementsCore(pDevice, pSize, pSize, nullptr, pNumMipLevels, Usage, pFormat, Pool,
                                        D3DRTYPE_CUBETEXTURE);
}

HRESULT D3DXCheckVolumeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pDepth,
                                           UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool)
{
    return CheckTextureRequirementsCore(pDevice, pWidth, pHeight, pDepth, pNumMipLevels, Usage, pFormat, Pool,
                                        D3DRTYPE_VOLUMETEXTURE);
}
