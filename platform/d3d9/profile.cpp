// Device profiles and the format answers drawn from them.
//
// How checkProfileFormat reads a request (usage bits outside the ones named
// here, or a resource type other than those below, give D3DERR_NOTAVAILABLE):
//
//   D3DUSAGE_RENDERTARGET    surfaces, textures and cube textures in the
//                            render-target list; never volumes
//   D3DUSAGE_DEPTHSTENCIL    surfaces in the depth list; there are no depth
//                            textures, since the sampler cannot read depth
//   neither, a texture type  (plain, cube, volume texture or volume) the
//                            texture list, DXT formats included
//   neither, a surface       any colour format known to memory: offscreen
//                            plain surfaces are only locked and copied, so
//                            the profile does not narrow them; depth formats
//                            need D3DUSAGE_DEPTHSTENCIL
//   D3DUSAGE_DYNAMIC         textures of the three types, not render targets
//                            or depth, with D3DCAPS2_DYNAMICTEXTURES
//   D3DUSAGE_AUTOGENMIPMAP   plain and cube textures, not DXT or float
//                            formats, with D3DCAPS2_CANAUTOGENMIPMAP
//   D3DUSAGE_SOFTWAREPROCESSING  accepted and ignored: all processing is ours
//   D3DUSAGE_DMAP            never: there is no displacement mapping
//
// Cube and volume requests also need the profile's CUBEMAP or VOLUMEMAP
// texture cap. Query bits narrow the answer further, each one a property
// that must hold as well:
//
//   QUERY_FILTER, QUERY_WRAPANDMIP   a texture format; FILTER not for the
//                                    32-bit float formats
//   QUERY_SRGBREAD                   a texture format with 8-bit colour channels
//   QUERY_SRGBWRITE                  a render-target format with 8-bit colour channels
//   QUERY_POSTPIXELSHADER_BLENDING   a render-target format
//   QUERY_LEGACYBUMPMAP              V8U8 or Q8W8V8U8 as a texture format
//   QUERY_VERTEXTEXTURE              never: there are no vertex shaders
#include "platform/d3d9/profile.h"

#include "platform/d3d9/format_layout.h"
#include "platform/win32/debug_trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quillon {

namespace {

// [SECTION] Capability bits d3d9.h leaves out (the platform's values)

constexpr DWORD kPresentIntervalOne = 0x00000001;
constexpr DWORD kPresentIntervalImmediate = 0x80000000;

constexpr DWORD kDevCapsExecuteSystemMemory = 0x00000010;
constexpr DWORD kDevCapsTlVertexSystemMemory = 0x00000040;
constexpr DWORD kDevCapsDrawPrimTlVertex = 0x00000400;
constexpr DWORD kDevCapsHwTransformAndLight = 0x00010000;
constexpr DWORD kDevCapsHwRasterization = 0x00080000;

constexpr DWORD kMiscCapsMaskZ = 0x00000002;
constexpr DWORD kMiscCapsCullNone = 0x00000010;
constexpr DWORD kMiscCapsCullCw = 0x00000020;
constexpr DWORD kMiscCapsCullCcw = 0x00000040;
constexpr DWORD kMiscCapsBlendOp = 0x00000800;

constexpr DWORD kRasterCapsDither = 0x00000001;
constexpr DWORD kRasterCapsZTest = 0x00000010;

constexpr DWORD kShadeCapsColorGouraudRgb = 0x00000008;
constexpr DWORD kShadeCapsSpecularGouraudRgb = 0x00000200;
constexpr DWORD kShadeCapsAlphaGouraudBlend = 0x00004000;

constexpr DWORD kFilterMinPoint = 0x00000100;
constexpr DWORD kFilterMinLinear = 0x00000200;
constexpr DWORD kFilterMipPoint = 0x00010000;
constexpr DWORD kFilterMipLinear = 0x00020000;
constexpr DWORD kFilterMagPoint = 0x01000000;
constexpr DWORD kFilterMagLinear = 0x02000000;

constexpr DWORD kAddressWrap = 0x00000001;
constexpr DWORD kAddressMirror = 0x00000002;
constexpr DWORD kAddressClamp = 0x00000004;
constexpr DWORD kAddressBorder = 0x00000008;
constexpr DWORD kAddressIndependentUv = 0x00000010;
constexpr DWORD kAddressMirrorOnce = 0x00000020;

constexpr DWORD kLineCapsTexture = 0x00000001;
constexpr DWORD kLineCapsZTest = 0x00000002;
constexpr DWORD kLineCapsBlend = 0x00000004;
constexpr DWORD kLineCapsAlphaCmp = 0x00000008;

constexpr DWORD kVertexCapsMaterialSource7 = 0x00000002;

// "Shader version 0.0": the fixed-function pipeline only.
constexpr DWORD kVertexShaderNone = 0xFFFE0000;
constexpr DWORD kPixelShaderNone = 0xFFFF0000;

// Compare, blend and texture-op caps have one bit per value of their state,
// at bit (value - 1), so "all of them" is a run of low bits.
constexpr DWORD lowBits(DWORD count) { return count >= 32 ? ~DWORD{0} : (DWORD{1} << count) - 1; }

// [SECTION] The profiles

D3DCAPS9 classicCaps()
{
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    caps.PresentationIntervals = kPresentIntervalOne | kPresentIntervalImmediate;
    caps.DevCaps = kDevCapsExecuteSystemMemory | kDevCapsTlVertexSystemMemory | kDevCapsDrawPrimTlVertex |
                   kDevCapsHwTransformAndLight | kDevCapsHwRasterization;
    caps.PrimitiveMiscCaps = kMiscCapsMaskZ | kMiscCapsCullNone | kMiscCapsCullCw | kMiscCapsCullCcw | kMiscCapsBlendOp;
    caps.RasterCaps = kRasterCapsDither | kRasterCapsZTest;
    caps.ZCmpCaps = lowBits(D3DCMP_ALWAYS);
    caps.AlphaCmpCaps = lowBits(D3DCMP_ALWAYS);
    caps.SrcBlendCaps = lowBits(D3DBLEND_SRCALPHASAT);
    // Saturated source alpha is a source factor only.
    caps.DestBlendCaps = lowBits(D3DBLEND_INVDESTCOLOR);
    caps.ShadeCaps = kShadeCapsColorGouraudRgb | kShadeCapsSpecularGouraudRgb | kShadeCapsAlphaGouraudBlend;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2 |
                       D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_VOLUMEMAP_POW2 |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP;
    caps.TextureFilterCaps =
        kFilterMinPoint | kFilterMinLinear | kFilterMagPoint | kFilterMagLinear | kFilterMipPoint | kFilterMipLinear;
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.VolumeTextureFilterCaps = caps.TextureFilterCaps;
    // U and V have address states of their own, hence INDEPENDENTUV.
    caps.TextureAddressCaps =
        kAddressWrap | kAddressMirror | kAddressClamp | kAddressBorder | kAddressIndependentUv | kAddressMirrorOnce;
    caps.VolumeTextureAddressCaps = caps.TextureAddressCaps;
    caps.LineCaps = kLineCapsTexture | kLineCapsZTest | kLineCapsBlend | kLineCapsAlphaCmp;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 0; // no limit
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1.0e10f;
    caps.GuardBandLeft = -8192.0f;
    caps.GuardBandTop = -8192.0f;
    caps.GuardBandRight = 8191.0f;
    caps.GuardBandBottom = 8191.0f;
    caps.ExtentsAdjust = 0.0f;
    caps.StencilCaps = 0; // no stencil states: the stencil is only cleared
    caps.FVFCaps = 8;     // texture coordinate sets per vertex, in the low 16 bits
    caps.TextureOpCaps = lowBits(D3DTOP_ADD);
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = kVertexCapsMaterialSource7;
    caps.MaxActiveLights = 0;
    caps.MaxUserClipPlanes = 0;
    caps.MaxVertexBlendMatrices = 0;
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPointSize = 1.0f;
    caps.MaxPrimitiveCount = 0x000FFFFF;
    caps.MaxVertexIndex = 0x00FFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = kVertexShaderNone;
    caps.MaxVertexShaderConst = 0;
    caps.PixelShaderVersion = kPixelShaderNone;
    caps.PixelShader1xMaxValue = 0.0f;
    caps.MasterAdapterOrdinal = 0;
    caps.AdapterOrdinalInGroup = 0;
    caps.NumberOfAdaptersInGroup = 1;
    caps.NumSimultaneousRTs = 1;
    caps.StretchRectFilterCaps = kFilterMinPoint | kFilterMinLinear | kFilterMagPoint | kFilterMagLinear;
    return caps;
}

DeviceProfile makeClassic()
{
    DeviceProfile profile;
    profile.name = "classic";
    profile.caps = classicCaps();
    profile.displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    profile.textureFormats = {
        D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,      D3DFMT_A8,       D3DFMT_L8,
        D3DFMT_A8L8,     D3DFMT_V8U8,          D3DFMT_Q8W8V8U8, D3DFMT_DXT1,
        D3DFMT_DXT2,     D3DFMT_DXT3,          D3DFMT_DXT4,     D3DFMT_DXT5,
        D3DFMT_R16F,     D3DFMT_A16B16G16R16F, D3DFMT_R32F,     D3DFMT_A32B32G32R32F,
    };
    profile.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    // The renderer's depth buffers are D16 and D24S8.
    profile.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
    return profile;
}

DeviceProfile makeNonPow2()
{
    DeviceProfile profile = makeClassic();
    profile.name = "nonpow2";
    profile.caps.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    std::erase_if(profile.textureFormats,
                  [](D3DFORMAT format) { return format == D3DFMT_L8 || format == D3DFMT_A8L8; });
    return profile;
}

DeviceProfile makeColour16()
{
    DeviceProfile profile = makeClassic();
    profile.name = "colour16";
    profile.textureFormats = {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    profile.depthFormats = {D3DFMT_D16};
    return profile;
}

// Built once, never destroyed before exit: callers keep references.
const std::array<DeviceProfile, 3>& profiles()
{
    static const std::array<DeviceProfile, 3> all = {makeClassic(), makeNonPow2(), makeColour16()};
    return all;
}

const DeviceProfile* findProfile(const char* name)
{
    for (const DeviceProfile& profile : profiles())
        if (profile.name == name)
            return &profile;
    return nullptr;
}

std::mutex g_mutex;
const DeviceProfile* g_override = nullptr; // set by setDeviceProfile
std::string g_reported_name;               // the unknown name traced last, so each is traced once

// [SECTION] Format properties

bool listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool isDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

bool isFloat32(D3DFORMAT format)
{
    return format == D3DFMT_R32F || format == D3DFMT_G32R32F || format == D3DFMT_A32B32G32R32F;
}

bool isFloat(D3DFORMAT format)
{
    return isFloat32(format) || format == D3DFMT_R16F || format == D3DFMT_G16R16F || format == D3DFMT_A16B16G16R16F;
}

bool hasByteColourChannels(D3DFORMAT format)
{
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ||
           format == D3DFMT_A8B8G8R8 || format == D3DFMT_X8B8G8R8;
}

constexpr DWORD kResourceUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_SOFTWAREPROCESSING |
                                  D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP;
constexpr DWORD kQueryUsages = D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_FILTER |
                               D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING |
                               D3DUSAGE_QUERY_VERTEXTEXTURE | D3DUSAGE_QUERY_WRAPANDMIP;

// The answer for the resource usages alone.
bool supportsResource(const DeviceProfile& profile, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    const DWORD texture_caps = profile.caps.TextureCaps;
    bool plain = false, cube = false, volume = false;
    switch (type) {
    case D3DRTYPE_SURFACE: break;
    case D3DRTYPE_TEXTURE: plain = true; break;
    case D3DRTYPE_CUBETEXTURE:
        if (!(texture_caps & D3DPTEXTURECAPS_CUBEMAP))
            return false;
        cube = true;
        break;
    case D3DRTYPE_VOLUME:
    case D3DRTYPE_VOLUMETEXTURE:
        if (!(texture_caps & D3DPTEXTURECAPS_VOLUMEMAP))
            return false;
        volume = true;
        break;
    default:
        // No vertex or index buffers: the device draws from user memory.
        return false;
    }
    const bool texture = plain || cube || volume;

    if (usage & D3DUSAGE_DMAP)
        return false;
    if ((usage & D3DUSAGE_RENDERTARGET) && (usage & D3DUSAGE_DEPTHSTENCIL))
        return false;
    if (usage & D3DUSAGE_DYNAMIC) {
        if (!texture || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
            !(profile.caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES))
            return false;
    }
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (!(plain || cube) || isDxt(format) || isFloat(format) || !(profile.caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP))
            return false;
    }

    if (usage & D3DUSAGE_RENDERTARGET)
        return !volume && listed(profile.renderTargetFormats, format);
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return type == D3DRTYPE_SURFACE && listed(profile.depthFormats, format);
    if (texture)
        return listed(profile.textureFormats, format);
    const FormatLayout layout = formatLayout(format);
    return layout.known && !layout.depth;
}

// Every query bit in usage must hold for the format.
bool answersQueries(const DeviceProfile& profile, DWORD usage, D3DFORMAT format)
{
    const bool texture = listed(profile.textureFormats, format);
    const bool target = listed(profile.renderTargetFormats, format);
    if ((usage & D3DUSAGE_QUERY_FILTER) && !(texture && !isFloat32(format)))
        return false;
    if ((usage & D3DUSAGE_QUERY_WRAPANDMIP) && !texture)
        return false;
    if ((usage & D3DUSAGE_QUERY_SRGBREAD) && !(texture && hasByteColourChannels(format)))
        return false;
    if ((usage & D3DUSAGE_QUERY_SRGBWRITE) && !(target && hasByteColourChannels(format)))
        return false;
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !target)
        return false;
    if ((usage & D3DUSAGE_QUERY_LEGACYBUMPMAP) && !(texture && (format == D3DFMT_V8U8 || format == D3DFMT_Q8W8V8U8)))
        return false;
    if (usage & D3DUSAGE_QUERY_VERTEXTEXTURE)
        return false;
    return true;
}

} // namespace

// Without an override the variable is read on every call, so a test or tool
// may change it between devices; a lookup costs one getenv and three string
// compares under the lock.
const DeviceProfile& currentDeviceProfile()
{
    std::lock_guard lock(g_mutex);
    if (g_override != nullptr)
        return *g_override;

    const char* name = std::getenv("QUILLON_D3D9_PROFILE");
    if (name == nullptr || *name == '\0')
        return profiles()[0];
    if (const DeviceProfile* found = findProfile(name))
        return *found;
    if (g_reported_name != name) {
        g_reported_name = name;
        const std::string message =
            "d3d9: unknown device profile \"" + g_reported_name + "\" in QUILLON_D3D9_PROFILE; using \"classic\"\n";
        // A misspelt name would otherwise go unnoticed: say it where the
        // user looks, not only in the debug trace.
        std::fputs(message.c_str(), stderr);
        win32::debugTrace("%s", message.c_str());
    }
    return profiles()[0];
}

bool setDeviceProfile(const std::string& name)
{
    const DeviceProfile* found = nullptr;
    if (!name.empty()) {
        found = findProfile(name.c_str());
        if (found == nullptr)
            return false;
    }
    std::lock_guard lock(g_mutex);
    g_override = found;
    return true;
}

HRESULT checkProfileFormat(const DeviceProfile& profile, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    if (usage & ~(kResourceUsages | kQueryUsages))
        return D3DERR_NOTAVAILABLE;
    if (!supportsResource(profile, usage, type, format) || !answersQueries(profile, usage, format))
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

} // namespace quillon
