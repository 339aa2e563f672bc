/*
 * Puts a device's whole state block into its initial condition. The block is cleared first, and
 * then the non-zero defaults are written over it: render states from a table, stage and sampler
 * states by two helpers run once per stage. Because the clearing covers everything, the table and
 * helpers need to name only values that differ from 0, or that are worth spelling out.
 */
#include "platform/d3d9/DeviceStates.h"

#include <cstring>

namespace platform::d3d9 {
namespace {

// One table row: an index into SDeviceStates::render and the DWORD stored there.
struct SStateDefault {
    DWORD state;
    DWORD value;
};

// Render states are DWORDs, so float states hold the bit pattern of the float, not a converted
// integer.
constexpr DWORD kOneFloat = 0x3F800000;       // 1.0f
constexpr DWORD kSixtyFourFloat = 0x42800000; // 64.0f

// The documented initial values of the render states that are not 0.
constexpr SStateDefault kRenderDefaults[] = {
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {37, kOneFloat},      // FOGEND
    {38, kOneFloat},      // FOGDENSITY
    {53, 1},              // STENCILFAIL: KEEP
    {54, 1},              // STENCILZFAIL: KEEP
    {55, 1},              // STENCILPASS: KEEP
    {56, D3DCMP_ALWAYS},  // STENCILFUNC
    {58, 0xFFFFFFFF},     // STENCILMASK
    {59, 0xFFFFFFFF},     // STENCILWRITEMASK
    {60, 0xFFFFFFFF},     // TEXTUREFACTOR
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {141, TRUE},          // COLORVERTEX
    {142, TRUE},          // LOCALVIEWER
    {145, 1},             // DIFFUSEMATERIALSOURCE: COLOR1
    {146, 2},             // SPECULARMATERIALSOURCE: COLOR2
    {154, kOneFloat},     // POINTSIZE
    {155, kOneFloat},     // POINTSIZE_MIN
    {158, kOneFloat},     // POINTSCALE_A
    {161, TRUE},          // MULTISAMPLEANTIALIAS
    {162, 0xFFFFFFFF},    // MULTISAMPLEMASK
    {166, kSixtyFourFloat}, // POINTSIZE_MAX
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {172, 3},             // POSITIONDEGREE: CUBIC
    {173, 1},             // NORMALDEGREE: LINEAR
    {178, kOneFloat},     // MINTESSELLATIONLEVEL
    {179, kOneFloat},     // MAXTESSELLATIONLEVEL
    {182, kOneFloat},     // ADAPTIVETESS_Z
    {186, 1},             // CCW_STENCILFAIL: KEEP
    {187, 1},             // CCW_STENCILZFAIL: KEEP
    {188, 1},             // CCW_STENCILPASS: KEEP
    {189, D3DCMP_ALWAYS}, // CCW_STENCILFUNC
    {190, 0xF},           // COLORWRITEENABLE1
    {191, 0xF},           // COLORWRITEENABLE2
    {192, 0xF},           // COLORWRITEENABLE3
    {193, 0xFFFFFFFF},    // BLENDFACTOR
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Stage 0 multiplies texture by current colour and takes alpha from the texture; later stages
// start disabled, which ends the cascade after stage 0.
void SetStageDefaults(DWORD* stage, UINT index)
{
    stage[D3DTSS_COLOROP] = index == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stage[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stage[D3DTSS_ALPHAOP] = index == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Stage n selects coordinate set n by default, so only stage 0 starts on set 0, the one set
    // the draw pipeline supplies.
    stage[D3DTSS_TEXCOORDINDEX] = index;
    stage[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    stage[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    stage[D3DTSS_RESULTARG] = D3DTA_CURRENT;
}

// The states not written here keep the 0 left by the clearing in SetDefaults.
void SetSamplerDefaults(DWORD* sampler)
{
    sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
}

} // namespace

void SDeviceStates::SetDefaults()
{
    // This must come first, since it would wipe the defaults written below. It also zeroes fvf and
    // the shader constants. The struct holds only plain arrays and numbers, so a byte-wise clear
    // is valid.
    std::memset(this, 0, sizeof(*this));
    // The highest state in the table is D3DRS_BLENDOPALPHA, 209, which is the last index of
    // render; a higher one needs a larger kMaxRenderState.
    for (const SStateDefault& entry : kRenderDefaults)
        render[entry.state] = entry.value;
    for (UINT i = 0; i < kStageCount; ++i) {
        SetStageDefaults(stage[i], i);
        SetSamplerDefaults(sampler[i]);
    }
}

} // namespace platform::d3d9
