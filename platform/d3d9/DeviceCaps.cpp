/*
 * Fills the capability structure a software Direct3D 9 device reports. Texture size limits come
 * from the test settings, while stage, primitive and shader constant limits come from the
 * constants this backend also builds its state arrays on.
 */
#include "platform/d3d9/DeviceCaps.h"

#include "platform/d3d9/DeviceStates.h"
#include "platform/d3d9/TestSettings.h"

namespace platform::d3d9 {

void FillDeviceCaps(D3DCAPS9* caps)
{
    // These eight bits match the range ZERO to INVDESTALPHA that SupportedFactor in the draw
    // pipeline passes through unchanged; extending one without the other makes the report and the
    // drawing disagree.
    constexpr DWORD kBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
        D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
        D3DPBLENDCAPS_INVDESTALPHA;
    const STestSettings& settings = GetTestSettings();
    *caps = D3DCAPS9{};
    // The structure was zeroed just before, so a capability not assigned below is reported as 0.
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->PrimitiveMiscCaps =
        D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_SEPARATEALPHABLEND;
    caps->SrcBlendCaps = kBlendCaps;
    caps->DestBlendCaps = kBlendCaps;
    caps->TextureCaps = D3DPTEXTURECAPS_ALPHA; // no power-of-two rule of any kind
    caps->TextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    caps->MaxTextureWidth = settings.maxTextureWidth;
    caps->MaxTextureHeight = settings.maxTextureHeight;
    // The same constant sizes the stage and sampler arrays of SDeviceStates.
    caps->MaxTextureBlendStages = kStageCount;
    caps->MaxSimultaneousTextures = kStageCount;
    caps->MaxPrimitiveCount = kMaxPrimitiveCount;
    caps->NumSimultaneousRTs = 1;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->MaxVertexShaderConst = kVertexShaderFloatConstants;
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
}

} // namespace platform::d3d9
