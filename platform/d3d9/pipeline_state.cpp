/*
 * Resets a PipelineState to the values a device starts with. The world, view and projection
 * matrices become identity and the viewport is the one passed in. The render, texture-stage and
 * sampler arrays are each zeroed in full and then given their non-zero defaults. Depth testing
 * starts on only when the device has a depth buffer. No vertex format, material or texture is set.
 */
#include "platform/d3d9/render.h"

#include <algorithm>
#include <bit>

namespace quillon {

namespace {

// Value-initialising m makes every off-diagonal element 0, so only the diagonal needs setting.
D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

} // namespace

void setDefaultPipelineState(PipelineState* state, bool has_depth_buffer, const D3DVIEWPORT9& viewport)
{
    state->world = identity();
    state->view = identity();
    state->projection = identity();
    state->viewport = viewport;

    DWORD* rs = state->render;
    // Zeroing the whole array first means every render state not named below starts at 0; the
    // explicit zero assignments restate that for the states that matter.
    std::fill_n(rs, kD3DRenderStateCount, 0u);
    // With no depth buffer the default leaves depth testing off, so there is nothing for the pixel
    // pipeline to test against.
    rs[D3DRS_ZENABLE] = has_depth_buffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    DWORD* ts = state->stage;
    // One array of stage values: the defaults modulate the texture by the current colour for
    // colour, and take the texture's alpha for alpha.
    std::fill_n(ts, kD3DTextureStageStateCount, 0u);
    ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = 0;

    DWORD* ss = state->sampler;
    std::fill_n(ss, kD3DSamplerStateCount, 0u);
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_BORDERCOLOR] = 0;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    // MIPMAPLODBIAS carries a float in its DWORD, so the bit pattern of 0.0f is stored rather than
    // a converted integer.
    ss[D3DSAMP_MIPMAPLODBIAS] = std::bit_cast<DWORD>(0.0f);
    ss[D3DSAMP_MAXMIPLEVEL] = 0;
    ss[D3DSAMP_MAXANISOTROPY] = 1;

    state->fvf = 0;
    state->material = {};
    state->texture = nullptr;
}

} // namespace quillon
