/*
 * Chooses span routines for a set of draw states. The same kernel source is included twice, in
 * separate namespaces and with a different pixel step, so one body yields both the SSE2 and the
 * AVX2 routines. The selectors turn blend factors into pair indexes, give null for states they do
 * not cover, and pass the rest to the kernel of the width asked for. They do not check the
 * processor, so a caller must consult HasAvx2 before asking for the wide one.
 */
#include "platform/d3d9/FusedSpans.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace platform::d3d9 {
namespace {

namespace sse2 {
constexpr int kPixels = 2;
#include "platform/d3d9/FusedKernel.inc"
} // namespace sse2

// Only these functions use AVX2; the processor check chooses them at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
// The standard headers are included above the target region, so their inline functions are not
// built with AVX2 instructions.
constexpr int kPixels = 4;
#include "platform/d3d9/FusedKernel.inc"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace

FusedRoutine SelectFlatFusedRoutine(const SBlendFactors& factors, D3DFORMAT targetFormat, bool wide)
{
    const int colourPair = BlendPairIndex(factors.colourSource, factors.colourDest);
    const int alphaPair = BlendPairIndex(factors.alphaSource, factors.alphaDest);
    // The alpha pair has to be covered even for a target without alpha.
    if (colourPair < 0 || alphaPair < 0 || (targetFormat != D3DFMT_A8R8G8B8 && targetFormat != D3DFMT_X8R8G8B8))
        return nullptr;
    const bool opaque = targetFormat == D3DFMT_X8R8G8B8;
    return wide ? avx2::SelectFlatRoutine(colourPair, alphaPair, opaque) : sse2::SelectFlatRoutine(colourPair, alphaPair, opaque);
}

bool HasAvx2()
{
    // The processor is asked on the first call only; later calls return the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

SFusedParts SelectFusedParts(EFilter filter, EAddress addressU, EAddress addressV, const SBlendFactors& factors,
    D3DFORMAT targetFormat, bool wide)
{
    // This check also guarantees what the lines below rely on: both pair indexes are valid, and U
    // and V share one address mode, so passing addressU is enough.
    if (!SelectFusedRoutine(filter, addressU, addressV, factors, targetFormat, wide))
        return {};
    const int colourPair = BlendPairIndex(factors.colourSource, factors.colourDest);
    const int alphaPair = BlendPairIndex(factors.alphaSource, factors.alphaDest);
    const bool opaque = targetFormat == D3DFMT_X8R8G8B8;
    return wide ? avx2::SelectParts(filter, addressU, colourPair, alphaPair, opaque)
                : sse2::SelectParts(filter, addressU, colourPair, alphaPair, opaque);
}

FusedRoutine SelectFusedRoutine(EFilter filter, EAddress addressU, EAddress addressV, const SBlendFactors& factors,
    D3DFORMAT targetFormat, bool wide)
{
    const int colourPair = BlendPairIndex(factors.colourSource, factors.colourDest);
    const int alphaPair = BlendPairIndex(factors.alphaSource, factors.alphaDest);
    // The kernel takes a single address mode, so differing modes for U and V get no fused routine.
    if (addressU != addressV || colourPair < 0 || alphaPair < 0)
        return nullptr;
    if (targetFormat != D3DFMT_A8R8G8B8 && targetFormat != D3DFMT_X8R8G8B8)
        return nullptr;
    const bool opaque = targetFormat == D3DFMT_X8R8G8B8;
    return wide ? avx2::Select(filter, addressU, colourPair, alphaPair, opaque)
                : sse2::Select(filter, addressU, colourPair, alphaPair, opaque);
}

} // namespace platform::d3d9
