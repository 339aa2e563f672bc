#pragma once

// The per-pixel work of a span, in two steps: a shading routine computes the source
// colours of the span, and a blending routine combines them with the target. Both are
// chosen once per draw call (the shading one per primitive for its filter) among
// template variants for the common cases, with a generic routine for the rest, so
// that the pixel loops make no indirect calls.
#include "platform/d3d9/DeviceStates.h"
#include "platform/d3d9/Sampling.h"

#include <cstdint>

namespace platform::d3d9 {

struct SStageCoords {
    std::int64_t u, v, du, dv;
};

// One fixed-function stage as the generic routine reads it.
struct SFixedStage {
    DWORD colorOp, colorArg1, colorArg2;
    DWORD alphaOp, alphaArg1, alphaArg2;
    const SSamplerBinding* sampler;
    bool usesTexture;
};

// Texels of one row the fast routines may keep for a span: enough for a row of the
// widest texture minified by half across the widest target.
constexpr std::int32_t kRowBufferSize = 8192;

struct SShadeContext {
    STextureView texture; // stage 0, for the fast routines
    std::uint32_t* rowBuffer = nullptr; // kRowBufferSize texels
    std::uint32_t* spanBuffer = nullptr; // a texel for each pixel of the widest span
    const SFixedStage* stages = nullptr;
    UINT stageCount = 0; // stages before the first disabled one
    bool specular = false;
};

// What a routine needs of a span; the pipeline fills only what the routine reads.
struct SSpan {
    std::int32_t count;
    std::int64_t u, v, du, dv;       // stage 0 texel coordinates, wrapped ones reduced
    std::int64_t uPeriod, vPeriod;   // texture size in texel coordinates
    std::uint32_t colour;            // constant diffuse
    std::int32_t c[4], dc[4];        // Gouraud diffuse b, g, r, a with 16 fractional bits
    std::int32_t s[4], ds[4];        // specular likewise
    SStageCoords stage[kStageCount]; // generic routine
};

using ShadeRoutine = void (*)(const SShadeContext& context, const SSpan& span, std::uint32_t* out);


// Blend factors as the blending routines take them (values of D3DBLEND ZERO..INVDESTALPHA).
struct SBlendFactors {
    DWORD colourSource, colourDest, alphaSource, alphaDest;
};

using BlendRoutine = void (*)(const SBlendFactors& factors, const std::uint32_t* source, std::uint32_t* target,
    std::int32_t count);

struct SFactorPair {
    DWORD source, dest;
};

// The pairs the engine's blend modes use: none, normal and additive.
inline constexpr SFactorPair kBlendPairs[3] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}};

// The index in kBlendPairs, or -1.
int BlendPairIndex(DWORD source, DWORD dest);

ShadeRoutine SelectDiffuseRoutine(bool constantColour);
// Null when no variant exists for the address modes.
ShadeRoutine SelectModulateRoutine(EFilter filter, EAddress addressU, EAddress addressV, bool constantColour);
ShadeRoutine GetGenericShadeRoutine();

// Factors outside the supported ones must have been replaced by the caller.
BlendRoutine SelectBlendRoutine(const SBlendFactors& factors, D3DFORMAT targetFormat);
BlendRoutine GetGenericBlendRoutine(D3DFORMAT targetFormat);

} // namespace platform::d3d9
