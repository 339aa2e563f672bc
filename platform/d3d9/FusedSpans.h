#pragma once

// Textured, colour-modulated and blended spans in one pass over the target: each step
// fetches a few texels, modulates them and blends them straight into the target, with
// no colour buffer between the steps. Chosen for the engine's sprite states (a constant
// colour, one texture stage, any of the blend pairs of kBlendPairs for colour and for
// alpha, on a 32-bit target); every
// result equals that of the two-step routines. Built for SSE2 (two pixels a step) and
// AVX2 (four), the wider one used where the processor has it.
#include "platform/d3d9/SpanRoutines.h"

#include <cstdint>

namespace platform::d3d9 {

using FusedRoutine = void (*)(const SShadeContext& context, const SSpan& span, std::uint32_t* target);

bool HasAvx2();

// A fused routine in two steps, for texels kept from one draw to the next: the texels
// of a span (into out, with room for 8 more; whether all are opaque), and kept texels
// modulated by a colour and blended into the target, with the same pixels as the one
// routine.
using TexelFetchRoutine = bool (*)(const SShadeContext& context, const SSpan& span, std::uint32_t* out);
using TexelBlendRoutine = void (*)(const std::uint32_t* texels, std::uint32_t colour, std::int32_t count, bool opaqueTexels,
    std::uint32_t* target);

struct SFusedParts {
    TexelFetchRoutine fetch = nullptr;
    TexelBlendRoutine blend = nullptr;
};

// Both null when SelectFusedRoutine gives null for the states.
SFusedParts SelectFusedParts(EFilter filter, EAddress addressU, EAddress addressV, const SBlendFactors& factors,
    D3DFORMAT targetFormat, bool wide);

// A flat colour (no texture stage reads a texture) blended by the pairs of kBlendPairs
// into a 32-bit target; null for other states. Wide as below.
FusedRoutine SelectFlatFusedRoutine(const SBlendFactors& factors, D3DFORMAT targetFormat, bool wide);

// Null when no fused routine covers the states. Wide asks for the AVX2 one, which the
// processor must have.
FusedRoutine SelectFusedRoutine(EFilter filter, EAddress addressU, EAddress addressV, const SBlendFactors& factors,
    D3DFORMAT targetFormat, bool wide);

} // namespace platform::d3d9
