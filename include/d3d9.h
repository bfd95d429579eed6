// The software Direct3D 9 runtime: the types, constants and interfaces of
// the subset of Direct3D 9 that the program and the library use.
//
// Index of this file:
// [SECTION] Formats, pools, usages and resource types
// [SECTION] Records
// [SECTION] Capabilities
// [SECTION] Pipeline states
// [SECTION] Interfaces
// [SECTION] Entry points
//
// Interfaces list their methods in the platform's slot order, leaving out
// those nothing here calls. Every method returns an HRESULT unless noted.
#pragma once

#include <d3d9/types.h>
#include <win32/unknown.h>

// [SECTION] Formats, pools, usages and resource types

enum D3DPOOL : DWORD {
    // Where a resource's memory lives. save_image_fuzz builds its textures in D3DPOOL_SYSTEMMEM.
    // D3DPOOL_DEFAULT is zero, so a zeroed descriptor or request reads as the default pool.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// Resource usages are distinct single bits and are OR'd together; for example,
// D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP is 0x401.
inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
inline constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x00000010;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;
inline constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x00000400;
inline constexpr DWORD D3DUSAGE_DMAP = 0x00004000;
// Asked of CheckDeviceFormat only, never given to a resource.
inline constexpr DWORD D3DUSAGE_QUERY_LEGACYBUMPMAP = 0x00008000;
// The query usages hold the seven bits from 0x8000 to 0x200000, all above the resource usages, so
// a Usage & 0x3F8000 that is non-zero names a query.
inline constexpr DWORD D3DUSAGE_QUERY_SRGBREAD = 0x00010000;
inline constexpr DWORD D3DUSAGE_QUERY_FILTER = 0x00020000;
inline constexpr DWORD D3DUSAGE_QUERY_SRGBWRITE = 0x00040000;
inline constexpr DWORD D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x00080000;
inline constexpr DWORD D3DUSAGE_QUERY_VERTEXTEXTURE = 0x00100000;
inline constexpr DWORD D3DUSAGE_QUERY_WRAPANDMIP = 0x00200000;

// GetType returns one of these. save_image_fuzz switches on it to view a base texture as a volume,
// a cube or, for any other value, a plain texture. It also compares it with the type a saved DDS
// file reports, so both must use these values. Zero names no type.
enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// The face values run 0 to 5 without a gap, so they can index an array of six faces directly. Cube
// LockRect, UnlockRect and GetCubeMapSurface each take one to pick the face.
enum D3DCUBEMAP_FACES : DWORD {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// Lock flags are distinct single bits for the Flags of LockRect and LockBox and may be combined;
// for example, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK is 0x810.
inline constexpr DWORD D3DLOCK_READONLY = 0x00000010;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x00000800;
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
inline constexpr DWORD D3DLOCK_DISCARD = 0x00002000;
inline constexpr DWORD D3DLOCK_DONOTWAIT = 0x00004000;
inline constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x00008000;

// Device types for CreateDevice, GetDeviceCaps, CheckDeviceType and CheckDeviceFormat. The values
// start at 1.
enum D3DDEVTYPE : DWORD {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// Only single sampling and the nonmaskable kind are named. Each use pairs the type with a quality
// DWORD: in D3DSURFACE_DESC, D3DPRESENT_PARAMETERS, CreateRenderTarget and
// CreateDepthStencilSurface.
enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
};

// The values start at 1, so zeroed present parameters name no swap effect until one is set.
enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

// GetBackBuffer's Type. Mono is the only kind.
enum D3DBACKBUFFER_TYPE : DWORD {
    D3DBACKBUFFER_TYPE_MONO = 0,
};

// The filters StretchRect takes, and the values of the D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER and
// D3DSAMP_MIPFILTER sampler states.
enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

// Callers pass this to Direct3DCreate9. D3DADAPTER_DEFAULT is adapter ordinal 0 for the IDirect3D9
// calls.
inline constexpr UINT D3D_SDK_VERSION = 31;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;
// Bits for CreateDevice's BehaviorFlags, read back through GetCreationParameters. The three
// vertex-processing choices are separate bits.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;
inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
inline constexpr DWORD D3DPRESENTFLAG_DEVICECLIP = 0x00000004;
// PresentationInterval zero is the default interval, so zero-initialized present parameters ask
// for it.
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;

// [SECTION] Records

struct D3DSURFACE_DESC {
    // Describes one surface or 2D level. save_image_fuzz reads Format, Width and Height of level 0
    // through GetLevelDesc and multiplies width by height in 64 bits before comparing the product
    // with the fuzzing pixel limit.
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DVOLUME_DESC {
    // Like D3DSURFACE_DESC without multisampling, plus Depth. describeTop counts Width x Height x
    // Depth, so a 64 x 64 x 32 volume is 131,072 pixels, twice the 65,536 the fuzz targets read
    // back.
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
    UINT Depth;
};

struct D3DLOCKED_RECT {
    // Pitch is the signed byte step from one row's start to the next and may exceed the row's own
    // bytes. Row y starts at pBits + y x Pitch, so with a Pitch of 1,024, row 3 starts 3,072 bytes
    // in.
    INT Pitch;
    void* pBits;
};

struct D3DLOCKED_BOX {
    // RowPitch steps between rows and SlicePitch between depth slices. In a 4-byte format, texel
    // (x, y, z) sits at pBits + z x SlicePitch + y x RowPitch + 4x.
    INT RowPitch;
    INT SlicePitch;
    void* pBits;
};

struct D3DRECT {
    // A rectangle given by two corners. Clear takes Count of these.
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct D3DDISPLAYMODE {
    // Filled by IDirect3D9::GetAdapterDisplayMode and by the device's GetDisplayMode.
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    // CreateDevice takes these through a non-const pointer.
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    // AutoDepthStencilFormat is the format of the depth buffer made when EnableAutoDepthStencil is
    // TRUE.
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DDEVICE_CREATION_PARAMETERS {
    // Filled by GetCreationParameters with the adapter, type, focus window and behavior flags
    // given to CreateDevice.
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};

struct D3DMATERIAL9 {
    // The fixed-function material set by SetMaterial. The D3DRS_*MATERIALSOURCE states choose,
    // color by color, whether the material or a vertex color is used.
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    // The specular exponent, used while D3DRS_SPECULARENABLE is on.
    float Power;
};

// Declared only: Present takes it through a pointer, and a pointer to an incomplete type is enough
// for that.
struct RGNDATA;

// [SECTION] Capabilities

inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
// Texture caps are single bits in D3DCAPS9::TextureCaps, tested with &. A TextureCaps of 0x4802
// has POW2, CUBEMAP and MIPMAP set.
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
inline constexpr DWORD D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE = 0x00000040;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080;
// Read together with D3DPTEXTURECAPS_POW2: with both set, 2D textures of sizes that are not powers
// of two are allowed under conditions.
inline constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;
inline constexpr DWORD D3DPTEXTURECAPS_PROJECTED = 0x00000400;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x00000800;
inline constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP = 0x00002000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x00004000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x00008000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPCUBEMAP = 0x00010000;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP_POW2 = 0x00020000;
inline constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP_POW2 = 0x00040000;
inline constexpr DWORD D3DPTEXTURECAPS_NOPROJECTEDBUMPENV = 0x00200000;

// Bits of D3DCAPS9::Caps2. CANAUTOGENMIPMAP goes with D3DUSAGE_AUTOGENMIPMAP.
inline constexpr DWORD D3DCAPS2_FULLSCREENGAMMA = 0x00020000;
inline constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000;
inline constexpr DWORD D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;

struct D3DCAPS9 {
    // Filled both by IDirect3D9::GetDeviceCaps and by the device's own GetDeviceCaps.
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    // Largest 2D texture width and height; MaxVolumeExtent bounds each side of a volume texture.
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
};

// [SECTION] Pipeline states

enum D3DTRANSFORMSTATETYPE : DWORD {
    // Transform states are not contiguous, so they cannot index a small array directly.
    // SetTransform and GetTransform pair one with a D3DMATRIX.
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

enum D3DRENDERSTATETYPE : DWORD {
    // Only some render states are named, with gaps between 7 and 171. Each takes a DWORD through
    // SetRenderState, often a value of an enum below; for example, D3DRS_CULLMODE takes a D3DCULL
    // and D3DRS_ZFUNC a D3DCMPFUNC.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    // Factors from D3DBLEND, joined by the operation in D3DRS_BLENDOP while D3DRS_ALPHABLENDENABLE
    // is on.
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // The reference compared by D3DRS_ALPHAFUNC with each pixel's alpha while
    // D3DRS_ALPHATESTENABLE is on.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_BLENDOP = 171,
};

// Values for D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE and D3DRS_CULLMODE. Apart from
// D3DZB_FALSE, each starts at 1, so zero is none of them.
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// Comparisons for D3DRS_ZFUNC and D3DRS_ALPHAFUNC, from NEVER at 1 to ALWAYS at 8.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
// With D3DBLENDOP_ADD, the result is source x SRCBLEND + destination x DESTBLEND. SRCALPHA and
// INVSRCALPHA with a source alpha of 0.25 give 0.25 source + 0.75 destination.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
// SUBTRACT is source minus destination and REVSUBTRACT destination minus source, each after its
// factor.
enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
// Values of the D3DRS_*MATERIALSOURCE states: the material, the diffuse vertex color (COLOR1) or
// the specular one (COLOR2).
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    // COLOROP and ALPHAOP take a D3DTEXTUREOP, the ARG states a D3DTA_* value, and TEXCOORDINDEX
    // the vertex's texture coordinate set for the stage.
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
};

enum D3DTEXTUREOP : DWORD {
    // MODULATE2X and MODULATE4X scale the product, so 0.5 x 0.6 under MODULATE2X gives 0.6. A
    // stage set to DISABLE ends the stages.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
};

// An argument is a source in the low four bits plus modifier bits. D3DTA_TEXTURE |
// D3DTA_COMPLEMENT is 0x12; masked with D3DTA_SELECTMASK it gives 2, the texture, and COMPLEMENT
// uses 1 minus it.
inline constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
inline constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
inline constexpr DWORD D3DTA_CURRENT = 0x00000001;
inline constexpr DWORD D3DTA_TEXTURE = 0x00000002;
inline constexpr DWORD D3DTA_TFACTOR = 0x00000003;
inline constexpr DWORD D3DTA_SPECULAR = 0x00000004;
inline constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

enum D3DSAMPLERSTATETYPE : DWORD {
    // The ADDRESS states take a D3DTEXTUREADDRESS, the filter states a D3DTEXTUREFILTERTYPE, and
    // BORDERCOLOR a D3DCOLOR used under D3DTADDRESS_BORDER.
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
};

enum D3DTEXTUREADDRESS : DWORD {
    // A coordinate of 1.25 samples at 0.25 under WRAP, 0.75 under MIRROR and 1.0 under CLAMP.
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

// An FVF ORs one position kind from D3DFVF_POSITION_MASK with component bits and a texture-set
// count. For D3DFVF_TEX2, (0x200 & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT is 2.
inline constexpr DWORD D3DFVF_XYZ = 0x002;
inline constexpr DWORD D3DFVF_XYZRHW = 0x004;
inline constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
inline constexpr DWORD D3DFVF_NORMAL = 0x010;
inline constexpr DWORD D3DFVF_PSIZE = 0x020;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x040;
inline constexpr DWORD D3DFVF_SPECULAR = 0x080;
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr DWORD D3DFVF_TEX0 = 0x000;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;

// DrawPrimitiveUP's PrimitiveCount gives the vertices it reads: n points, 2n for a line list, n +
// 1 for a strip, 3n for a triangle list, n + 2 for a strip or fan. Two strip triangles read 4
// vertices.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Clear flags combine. Color is written under TARGET, Z under ZBUFFER and Stencil under STENCIL.
inline constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

// [SECTION] Interfaces

struct IDirect3D9;
// Declared ahead so each interface can name the others before it is defined.
struct IDirect3DDevice9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DVolumeTexture9;
struct IDirect3DSurface9;
struct IDirect3DVolume9;

// The riid values for QueryInterface and GetContainer; for example, GetContainer on a texture
// level with IID_IDirect3DTexture9.
extern const IID IID_IDirect3D9;
extern const IID IID_IDirect3DDevice9;
extern const IID IID_IDirect3DResource9;
extern const IID IID_IDirect3DBaseTexture9;
extern const IID IID_IDirect3DTexture9;
extern const IID IID_IDirect3DCubeTexture9;
extern const IID IID_IDirect3DVolumeTexture9;
extern const IID IID_IDirect3DSurface9;
extern const IID IID_IDirect3DVolume9;

struct IDirect3D9 : public IUnknown {
    // Adapter ordinals run from 0, which is D3DADAPTER_DEFAULT, to GetAdapterCount() minus 1.
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
    // S_OK when CheckFormat is usable as RType with Usage; query usages
    // (D3DUSAGE_QUERY_*) are answered by the profile too.
    virtual HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                      D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    // On success, stores a referenced device in *ppReturnedDeviceInterface, which the caller
    // releases.
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile, and objects end
    // through IUnknown's Release. The same holds for the interfaces below.
    ~IDirect3D9() = default;
};

// The base of textures and surfaces. IDirect3DVolume9 does not derive from it.
struct IDirect3DResource9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    ~IDirect3DResource9() = default;
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
    // A texture made with D3DUSAGE_AUTOGENMIPMAP shows one level.
    virtual DWORD GetLevelCount() = 0;
    // Refills the lower levels of a D3DUSAGE_AUTOGENMIPMAP texture from level 0.
    virtual HRESULT GenerateMipSubLevels() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

// Each level is a surface half the size of the one above, rounded down but at least 1. 100 x 40
// runs 50 x 20, 25 x 10, 12 x 5, 6 x 2, 3 x 1, 1 x 1: seven levels.
struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    // LockRect is paired with UnlockRect on the same level. A null pRect locks the whole level.
    virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect(UINT Level) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

struct IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
    // All six faces share each level's size, so one GetLevelDesc describes every face. describeTop
    // counts one face.
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                             DWORD Flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) = 0;

protected:
    ~IDirect3DCubeTexture9() = default;
};

struct IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
    // Volume levels halve depth too, down to at least 1.
    virtual HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) = 0;
    virtual HRESULT GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) = 0;
    virtual HRESULT LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) = 0;
    virtual HRESULT UnlockBox(UINT Level) = 0;

protected:
    ~IDirect3DVolumeTexture9() = default;
};

struct IDirect3DSurface9 : public IDirect3DResource9 {
    // The texture the surface is a level of, or the device for a standalone
    // surface, queried for riid and referenced.
    virtual HRESULT GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

// Derives from IUnknown alone, so it has no GetType and declares GetDevice itself.
struct IDirect3DVolume9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT GetDesc(D3DVOLUME_DESC* pDesc) = 0;
    virtual HRESULT LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) = 0;
    virtual HRESULT UnlockBox() = 0;

protected:
    ~IDirect3DVolume9() = default;
};

struct IDirect3DDevice9 : public IUnknown {
    // S_OK, or D3DERR_DEVICELOST while the device is lost.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                            const RGNDATA* pDirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;
    // Levels 0 asks for the full chain down to 1 x 1; 256 x 64 gives 9 levels.
    virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                        D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                        HANDLE* pSharedHandle) = 0;
    // EdgeLength is both the width and the height of each face.
    virtual HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                       DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                       HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
    virtual HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                  IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) = 0;
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                  IDirect3DBaseTexture9* pDestinationTexture) = 0;
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) = 0;
    // Null rectangles mean the whole source or destination.
    virtual HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE Filter) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
    virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
    virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
    // BeginScene and EndScene bracket drawing. Present comes after EndScene.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Count 0 with null pRects clears the whole viewport.
    virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
    virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
    // A null pTexture unbinds the stage.
    virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    // Vertices are read during the call only.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                    const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
    // Gives DrawPrimitiveUP the vertex layout. The stride passed must match it: D3DFVF_XYZ |
    // D3DFVF_DIFFUSE | D3DFVF_TEX1 with two-float coordinates is 12 + 4 + 8 = 24 bytes.
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual HRESULT GetFVF(DWORD* pFVF) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

using LPDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;
using LPDIRECT3DBASETEXTURE9 = IDirect3DBaseTexture9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using LPDIRECT3DCUBETEXTURE9 = IDirect3DCubeTexture9*;
using LPDIRECT3DVOLUMETEXTURE9 = IDirect3DVolumeTexture9*;
using LPDIRECT3DSURFACE9 = IDirect3DSurface9*;
using LPDIRECT3DVOLUME9 = IDirect3DVolume9*;

// [SECTION] Entry points

// Null unless SDKVersion is D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
