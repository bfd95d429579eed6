// The fixed-function renderer behind the device: clearing, and drawing
// primitives from user memory into a colour buffer and an optional depth
// buffer, with the state the device holds.
//
// Rules followed: pixel centres on integer coordinates; the top-left fill
// convention; clipping in homogeneous space against the near and far planes
// (and the side planes, or a guard band) before the divide; perspective-
// correct texture coordinates and colours; depth interpolated in screen space;
// flat shading takes the first vertex of each triangle.
#pragma once

#include <d3d9.h>

#include <vector>

namespace quillon {

// The state tables a device keeps, indexed by the state enumerations.
inline constexpr DWORD kD3DRenderStateCount = 256;
inline constexpr DWORD kD3DTextureStageStateCount = 33;
inline constexpr DWORD kD3DSamplerStateCount = 14;

// A surface's memory as the renderer sees it.
struct PixelBuffer {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT pitch = 0; // bytes from one row (of blocks) to the next
    BYTE* bits = nullptr;
};

// The levels of a bound 2-D texture, largest first.
struct TextureLevels {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<PixelBuffer> levels;
};

// Everything a draw reads. Only stage and sampler 0 take part.
struct PipelineState {
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVIEWPORT9 viewport;
    DWORD render[kD3DRenderStateCount];
    DWORD stage[kD3DTextureStageStateCount];
    DWORD sampler[kD3DSamplerStateCount];
    DWORD fvf;
    D3DMATERIAL9 material;
    const TextureLevels* texture; // null: nothing bound
};

// The device's state at creation: identity transforms, the documented
// render, stage and sampler defaults; depth testing on when the device has
// an automatic depth buffer.
void setDefaultPipelineState(PipelineState* state, bool has_depth_buffer, const D3DVIEWPORT9& viewport);

// Clears the colour (A8R8G8B8 or X8R8G8B8), depth (D16 or D24S8, depth and
// stencil) as flags ask, inside the viewport and the rectangles if any.
void clearBuffers(const PixelBuffer& color, const PixelBuffer* depth, const D3DVIEWPORT9& viewport, DWORD count,
                  const D3DRECT* rects, DWORD flags, D3DCOLOR clear_color, float z, DWORD stencil);

// Draws primitive_count primitives. D3DERR_INVALIDCALL for an FVF or
// primitive type it cannot draw, a stride smaller than the FVF's vertex, or
// no vertices; S_OK otherwise.
HRESULT drawPrimitiveUP(const PipelineState& state, const PixelBuffer& color, const PixelBuffer* depth,
                        D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride);

} // namespace quillon
