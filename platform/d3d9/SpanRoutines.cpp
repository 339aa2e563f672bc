/*
 * Computes the source colours of a span and blends them into 32-bit target pixels, rounded to the
 * precision of the target format. The Select functions turn run-time state into pointers to
 * template instances, so filter, address mode, blend factors and format are settled before the
 * pixel loops start. A shading routine writes span.count colours to its output, and a blending
 * routine then reads such colours as its source. Common blends work on two pixels at a time and
 * finish an odd one with the scalar code, while the generic routines read their stages or factors
 * for each pixel.
 */
#include "platform/d3d9/SpanRoutines.h"

#include "platform/d3d9/ColourMath.h"
#include "platform/d3d9/Lanes.h"

#include <algorithm>
#include <array>

namespace platform::d3d9 {
namespace {

// The texel of a stage without a texture: modulating by 255 in each channel returns the other
// argument unchanged.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// round(a x b / 255) for 8-bit a and b, without a division.
inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b)
{
    // For 200 x 100, t is 20128 and t >> 8 is 78, so the result is 20206 >> 8 = 78, the rounded
    // value of 78.43.
    const std::uint32_t t = a * b + 128u;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t Modulate(std::uint32_t a, std::uint32_t b)
{
    return MulDiv255(a & 0xFFu, b & 0xFFu) | (MulDiv255((a >> 8) & 0xFFu, (b >> 8) & 0xFFu) << 8) |
        (MulDiv255((a >> 16) & 0xFFu, (b >> 16) & 0xFFu) << 16) | (MulDiv255(a >> 24, b >> 24) << 24);
}

inline std::uint32_t FixedColour(const std::int32_t c[4])
{
    // Drops the 16 fractional bits, so 0x00808000 (128.5) gives 128. Nothing is clamped here:
    // interpolated channels have to stay between 0 and 255, as a negative one would turn into a
    // large unsigned value.
    return PackBgra(static_cast<std::uint32_t>(c[0]) >> 16, static_cast<std::uint32_t>(c[1]) >> 16,
        static_cast<std::uint32_t>(c[2]) >> 16, static_cast<std::uint32_t>(c[3]) >> 16);
}

inline void StepColour(std::int32_t c[4], const std::int32_t d[4])
{
    c[0] += d[0];
    c[1] += d[1];
    c[2] += d[2];
    c[3] += d[3];
}

// One subtraction is enough only while the coordinate and the step both lie between 0 and the
// period. With a period of 64 texels, 60 plus a step of 10 gives 70 and then 6. A negative step is
// not wrapped back, so leftward movement has to arrive as its positive equivalent. Clamped
// coordinates run on freely, and AddressIndex limits them at the fetch.
template <EAddress A>
inline void Advance(std::int64_t& coordinate, std::int64_t step, std::int64_t period)
{
    coordinate += step;
    if constexpr (A == EAddress::Wrap) {
        if (coordinate >= period)
            coordinate -= period;
    }
}

// The context is unused, but the signature has to match ShadeRoutine. The constant variant reads
// span.colour, the other span.c and span.dc.
template <bool Constant>
void ShadeDiffuse(const SShadeContext&, const SSpan& span, std::uint32_t* out)
{
    if constexpr (Constant) {
        std::fill_n(out, span.count, span.colour);
    } else {
        std::int32_t c[4] = {span.c[0], span.c[1], span.c[2], span.c[3]};
        for (std::int32_t i = 0; i < span.count; ++i, StepColour(c, span.dc))
            out[i] = FixedColour(c);
    }
}

// The texels of a span. A span along a texel row (no change of v) reads its row or rows once.
template <EFilter F, EAddress AU, EAddress AV>
void FetchSpan(const STextureView& t, const SSpan& span, std::uint32_t* out)
{
    std::int64_t u = span.u;
    // With v changing, each pixel may need other rows, so the full fetch runs for each one.
    if (span.dv != 0) {
        std::int64_t v = span.v;
        for (std::int32_t i = 0; i < span.count; ++i) {
            out[i] = FetchTexel<F, AU, AV>(t, u, v);
            Advance<AU>(u, span.du, span.uPeriod);
            Advance<AV>(v, span.dv, span.vPeriod);
        }
        return;
    }
    // v is fixed from here on, so the row address is computed once. Rows follow each other without
    // gaps: row 3 of a texture 256 wide starts at texel 768. The product is taken in 64 bits.
    const std::int64_t iv = span.v >> kTexelFractionBits;
    const std::uint32_t* row0 = t.texels + static_cast<std::int64_t>(AddressIndex<AV>(iv, t.height)) * t.width;
    if constexpr (F == EFilter::Point) {
        for (std::int32_t i = 0; i < span.count; ++i) {
            out[i] = row0[AddressIndex<AU>(u >> kTexelFractionBits, t.width)];
            Advance<AU>(u, span.du, span.uPeriod);
        }
    } else {
        // The lower neighbour goes through AddressIndex too, so that at the last row the address
        // mode decides which row is blended in.
        const std::uint32_t* row1 = t.texels + static_cast<std::int64_t>(AddressIndex<AV>(iv + 1, t.height)) * t.width;
        // The vertical weight is the same for the whole span; only the horizontal one changes with
        // u.
        const std::uint32_t fy = FractionWeight(span.v);
        for (std::int32_t i = 0; i < span.count; ++i) {
            const std::int64_t iu = u >> kTexelFractionBits;
            const std::int32_t x0 = AddressIndex<AU>(iu, t.width);
            const std::int32_t x1 = AddressIndex<AU>(iu + 1, t.width);
            out[i] = Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], FractionWeight(u), fy);
            Advance<AU>(u, span.du, span.uPeriod);
        }
    }
}

// Texture times diffuse, colour and alpha: the engine's textured drawing.
template <EFilter F, EAddress AU, EAddress AV, bool Constant>
void ShadeModulate(const SShadeContext& context, const SSpan& span, std::uint32_t* out)
{
    // The texels land in the output buffer and are multiplied there in place, so no second buffer
    // is needed.
    FetchSpan<F, AU, AV>(context.texture, span, out);
    std::int32_t i = 0;
    if constexpr (Constant) {
        // Both pixels of a pair take the same colour. For a count of 5, pairs start at 0 and 2,
        // and pixel 4 goes through Modulate, so nothing past the span is written.
        const std::uint32_t pair[2] = {span.colour, span.colour};
        const Lanes colour = LoadPixels(pair);
        for (; i + 2 <= span.count; i += 2)
            StorePixels(out + i, Div255(LoadPixels(out + i) * colour));
        if (i < span.count)
            out[i] = Modulate(out[i], span.colour);
    } else {
        // The diffuse colour differs from pixel to pixel here, so the loop stays scalar.
        std::int32_t c[4] = {span.c[0], span.c[1], span.c[2], span.c[3]};
        for (; i < span.count; ++i, StepColour(c, span.dc))
            out[i] = Modulate(out[i], FixedColour(c));
    }
}

inline std::uint32_t SelectArgument(DWORD argument, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texel)
{
    // The mask leaves only the source selector, so modifier bits in the argument have no effect. A
    // selector other than diffuse or texture reads the running colour.
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        return diffuse;
    case D3DTA_TEXTURE:
        return texel;
    default:
        return current;
    }
}

inline std::uint32_t ApplyOperation(DWORD operation, std::uint32_t a1, std::uint32_t a2)
{
    // Anything but the two selections is treated as a modulation.
    switch (operation) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    default:
        return Modulate(a1, a2);
    }
}

std::uint32_t AddSpecular(std::uint32_t colour, std::uint32_t specular)
{
    // Each colour channel saturates, so 200 + 100 gives 255. Alpha comes from the colour alone, so
    // specular light does not change how the pixel is blended.
    const auto sum = [&](int shift) { return std::min<std::uint32_t>(255u, Channel(colour, shift) + Channel(specular, shift)); };
    return PackBgra(sum(0), sum(8), sum(16), Channel(colour, 24));
}

std::uint32_t RunStages(const SShadeContext& context, const SStageCoords* coords, std::uint32_t diffuse)
{
    // The running colour starts as the diffuse one, so the first stage sees diffuse as its current
    // argument, and with no stages the diffuse colour is the result.
    std::uint32_t current = diffuse;
    for (UINT i = 0; i < context.stageCount; ++i) {
        const SFixedStage& stage = context.stages[i];
        const std::uint32_t texel = stage.usesTexture ? FetchTexel(*stage.sampler, coords[i].u, coords[i].v, kWhite) : kWhite;
        const std::uint32_t rgb = ApplyOperation(stage.colorOp, SelectArgument(stage.colorArg1, diffuse, current, texel),
            SelectArgument(stage.colorArg2, diffuse, current, texel));
        // A disabled alpha operation hands on the alpha of the stage before, while the colour
        // operation still applies.
        const std::uint32_t alpha = stage.alphaOp == D3DTOP_DISABLE
            ? current
            : ApplyOperation(stage.alphaOp, SelectArgument(stage.alphaArg1, diffuse, current, texel),
                  SelectArgument(stage.alphaArg2, diffuse, current, texel));
        // Both operations worked on all four channels; the masks take colour from one and alpha
        // from the other.
        current = (rgb & 0x00FFFFFFu) | (alpha & 0xFF000000u);
    }
    return current;
}

// Every stage operation and argument, any address mode and filter, and specular.
void ShadeGeneric(const SShadeContext& context, const SSpan& span, std::uint32_t* out)
{
    // Stepped copies, because the span is const. The stage count must not exceed kStageCount, the
    // size of this array.
    SStageCoords coords[kStageCount];
    std::copy(span.stage, span.stage + context.stageCount, coords);
    std::int32_t c[4] = {span.c[0], span.c[1], span.c[2], span.c[3]};
    std::int32_t s[4] = {span.s[0], span.s[1], span.s[2], span.s[3]};
    for (std::int32_t i = 0; i < span.count; ++i) {
        std::uint32_t colour = RunStages(context, coords, FixedColour(c));
        if (context.specular)
            colour = AddSpecular(colour, FixedColour(s));
        out[i] = colour;
        // Unlike Advance, this does not reduce the coordinates; the address mode is left to
        // FetchTexel.
        for (UINT j = 0; j < context.stageCount; ++j) {
            coords[j].u += coords[j].du;
            coords[j].v += coords[j].dv;
        }
        StepColour(c, span.dc);
        StepColour(s, span.ds);
    }
}

// Channel levels that the 16-bit targets keep, as 8-bit values.
struct SPrecisionTables {
    // Indexed by an 8-bit channel: the value is reduced to 4, 5 or 6 bits and expanded again,
    // giving what reading back such a pixel would show.
    std::array<std::uint8_t, 256> bits4{}, bits5{}, bits6{};

    SPrecisionTables()
    {
        for (std::uint32_t v = 0; v < 256; ++v) {
            bits4[v] = static_cast<std::uint8_t>(Expand4(Reduce(v, 15)));
            bits5[v] = static_cast<std::uint8_t>(Expand5(Reduce(v, 31)));
            bits6[v] = static_cast<std::uint8_t>(Expand6(Reduce(v, 63)));
        }
    }
};

// Filled during static initialisation, so 16-bit stores must not run from static constructors
// elsewhere, where the tables may still be zero.
const SPrecisionTables g_precision;

// Gives the colour as the target format would hold it, still in 32 bits. Formats without alpha
// store 255, so a later blend on target alpha sees an opaque pixel. One-bit alpha switches at the
// middle: 127 becomes 0 and 128 becomes 255.
template <D3DFORMAT T>
inline std::uint32_t Store(std::uint32_t c)
{
    const SPrecisionTables& p = g_precision;
    if constexpr (T == D3DFMT_A8R8G8B8)
        return c;
    else if constexpr (T == D3DFMT_X8R8G8B8)
        return c | 0xFF000000u;
    else if constexpr (T == D3DFMT_R5G6B5)
        return PackBgra(p.bits5[Channel(c, 0)], p.bits6[Channel(c, 8)], p.bits5[Channel(c, 16)], 255);
    else if constexpr (T == D3DFMT_A1R5G5B5)
        return PackBgra(p.bits5[Channel(c, 0)], p.bits5[Channel(c, 8)], p.bits5[Channel(c, 16)], Channel(c, 24) >= 128 ? 255 : 0);
    else
        return PackBgra(p.bits4[Channel(c, 0)], p.bits4[Channel(c, 8)], p.bits4[Channel(c, 16)], p.bits4[Channel(c, 24)]);
}

// Factors are scaled so that 255 means one, which is also what ONE and unlisted values give. sc is
// the source value of the channel being blended; for the alpha channel the caller passes the
// source alpha there.
inline std::uint32_t FactorValue(DWORD factor, std::uint32_t sc, std::uint32_t sa, std::uint32_t da)
{
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_SRCCOLOR:
        return sc;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - sc;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    default:
        return 255;
    }
}

// source x fs + target x fd on 8-bit channels, rounded and saturated.
inline std::uint32_t BlendChannel(std::uint32_t s, std::uint32_t d, std::uint32_t fs, std::uint32_t fd)
{
    // The two products are added before the single division, so rounding happens once. With s =
    // 200, fs = 128, d = 100 and fd = 127, the sum is 38300 and the result 150. The sum can reach
    // 130050, which needs more than 16 bits.
    return std::min<std::uint32_t>(255u, Div255(s * fs + d * fd));
}

inline std::uint32_t BlendPixel(DWORD cs, DWORD cd, DWORD as, DWORD ad, std::uint32_t src, std::uint32_t dst)
{
    // Plain replacement needs no arithmetic, as the factors would be 255 and 0 throughout.
    if (cs == D3DBLEND_ONE && cd == D3DBLEND_ZERO && as == D3DBLEND_ONE && ad == D3DBLEND_ZERO)
        return src;
    const std::uint32_t sa = src >> 24;
    const std::uint32_t da = dst >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = Channel(src, shift);
        const std::uint32_t d = Channel(dst, shift);
        // The target's factor is also built from the source channel, since SRCCOLOR refers to the
        // source on either side.
        out |= BlendChannel(s, d, FactorValue(cs, s, sa, da), FactorValue(cd, s, sa, da)) << shift;
    }
    return out | (BlendChannel(sa, da, FactorValue(as, sa, sa, da), FactorValue(ad, sa, sa, da)) << 24);
}

// The source colour factors differ between channels, while MultiplierLanes spreads one value over
// all of a pixel's lanes.
template <DWORD F>
constexpr bool IsScalarFactor()
{
    return F != D3DBLEND_SRCCOLOR && F != D3DBLEND_INVSRCCOLOR;
}

// Whether source x FS + target x FD fits the lanes before the division: factors that
// add up to at most 1, or ONE, which is added instead of multiplied.
template <DWORD FS, DWORD FD>
constexpr bool FitsLanes()
{
    // Complementary factors keep the sum within 255 x 255 = 65025, which leaves room in 16 bits
    // for rounding. Two unrelated factors could reach 130050 and overflow.
    const auto complement = [](DWORD a, DWORD b) {
        return (a == D3DBLEND_SRCALPHA && b == D3DBLEND_INVSRCALPHA) || (a == D3DBLEND_INVSRCALPHA && b == D3DBLEND_SRCALPHA) ||
            (a == D3DBLEND_DESTALPHA && b == D3DBLEND_INVDESTALPHA) || (a == D3DBLEND_INVDESTALPHA && b == D3DBLEND_DESTALPHA);
    };
    return FS == D3DBLEND_ZERO || FD == D3DBLEND_ZERO || FS == D3DBLEND_ONE || FD == D3DBLEND_ONE || complement(FS, FD);
}

// A scalar factor in every lane of two pixels; ONE multiplies by 0 because it is added.
template <DWORD F>
inline Lanes MultiplierLanes(Lanes source, Lanes target)
{
    switch (F) {
    case D3DBLEND_SRCALPHA:
        return AlphaLanes(source);
    case D3DBLEND_INVSRCALPHA:
        return SplatLanes(255) - AlphaLanes(source);
    case D3DBLEND_DESTALPHA:
        return AlphaLanes(target);
    case D3DBLEND_INVDESTALPHA:
        return SplatLanes(255) - AlphaLanes(target);
    // Reached by ZERO and ONE; AddedLanes tells them apart.
    default:
        return SplatLanes(0);
    }
}

template <DWORD F>
inline Lanes AddedLanes()
{
    // A mask rather than a number: all bits set lets the whole term through, and zero removes it.
    return SplatLanes(F == D3DBLEND_ONE ? 0xFFFF : 0);
}

// source x fs + target x fd, rounded and saturated, for two pixels: exact, since a ONE
// factor adds its term unrounded.
template <DWORD CS, DWORD CD, DWORD AS, DWORD AD>
inline Lanes BlendLanes(Lanes s, Lanes d)
{
    // MergeAlpha joins the colour channels' factors with the separately chosen alpha factor, so
    // one multiplication serves all four channels.
    const Lanes ms = MergeAlpha(MultiplierLanes<CS>(s, d), MultiplierLanes<AS>(s, d));
    const Lanes md = MergeAlpha(MultiplierLanes<CD>(s, d), MultiplierLanes<AD>(s, d));
    const Lanes as = MergeAlpha(AddedLanes<CS>(), AddedLanes<AS>());
    const Lanes ad = MergeAlpha(AddedLanes<CD>(), AddedLanes<AD>());
    // In an additive blend with s = 200, source alpha 128 and d = 180, the product rounds to 100,
    // the target is added whole for 280, and the minimum brings it to 255.
    const Lanes sum = Div255(s * ms + d * md) + (s & as) + (d & ad);
    return MinLanes(sum, SplatLanes(255));
}

// The engine's factor pairs, two pixels at a time.
template <DWORD CS, DWORD CD, DWORD AS, DWORD AD, D3DFORMAT T>
void BlendFixed(const SBlendFactors&, const std::uint32_t* source, std::uint32_t* target, std::int32_t count)
{
    // These stop the build if a pair added to kBlendPairs needs per-channel factors or could
    // overflow the lanes; such a pair belongs to BlendGeneric.
    static_assert(IsScalarFactor<CS>() && IsScalarFactor<CD>() && IsScalarFactor<AS>() && IsScalarFactor<AD>());
    static_assert(FitsLanes<CS, CD>() && FitsLanes<AS, AD>());
    constexpr bool replace = CS == D3DBLEND_ONE && CD == D3DBLEND_ZERO && AS == D3DBLEND_ONE && AD == D3DBLEND_ZERO;
    std::int32_t i = 0;
    constexpr bool opaque = T == D3DFMT_X8R8G8B8;
    if constexpr (!replace) {
        // The pairs bypass Store, so the opaque alpha of X8R8G8B8 is merged in here. Other formats
        // get zero, which changes nothing.
        const Lanes alpha = MergeAlpha(SplatLanes(0), SplatLanes(opaque ? 255 : 0));
        for (; i + 2 <= count; i += 2)
            StorePixels(target + i, BlendLanes<CS, CD, AS, AD>(LoadPixels(source + i), LoadPixels(target + i)) | alpha);
    }
    // Handles every pixel of a replacement, since i is still 0 then, and otherwise only the odd
    // last one.
    for (; i < count; ++i) {
        if constexpr (replace)
            target[i] = Store<T>(source[i]);
        else
            target[i] = Store<T>(BlendPixel(CS, CD, AS, AD, source[i], target[i]));
    }
    // For a count of 5 this covers pixels 0 to 3, as Store has already been applied to pixel 4.
    // The two 32-bit formats have no colour precision to lose and skip the pass.
    if constexpr (!replace && !opaque && T != D3DFMT_A8R8G8B8) {
        // The pairs above still need the rounding to the target's precision.
        for (i = 0; i < (count & ~1); ++i)
            target[i] = Store<T>(target[i]);
    }
}

// Takes the factors from its argument at run time, where BlendFixed ignores that argument and uses
// its template parameters.
template <D3DFORMAT T>
void BlendGeneric(const SBlendFactors& f, const std::uint32_t* source, std::uint32_t* target, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        target[i] = Store<T>(BlendPixel(f.colourSource, f.colourDest, f.alphaSource, f.alphaDest, source[i], target[i]));
}

// C and A are indices into kBlendPairs, for the colour and the alpha channels.
template <int C, int A, D3DFORMAT T>
constexpr BlendRoutine Fixed()
{
    return &BlendFixed<kBlendPairs[C].source, kBlendPairs[C].dest, kBlendPairs[A].source, kBlendPairs[A].dest, T>;
}

// Rows follow the colour pair and columns the alpha pair, in the order of kBlendPairs. Normal
// blending of colour with replaced alpha gives c = 1 and a = 0, hence kTable[1][0]. A new pair
// needs a new row and column here and a higher bound in BlendPairIndex.
template <D3DFORMAT T>
BlendRoutine SelectForTarget(const SBlendFactors& f)
{
    static constexpr BlendRoutine kTable[3][3] = {
        {Fixed<0, 0, T>(), Fixed<0, 1, T>(), Fixed<0, 2, T>()},
        {Fixed<1, 0, T>(), Fixed<1, 1, T>(), Fixed<1, 2, T>()},
        {Fixed<2, 0, T>(), Fixed<2, 1, T>(), Fixed<2, 2, T>()},
    };
    const int c = BlendPairIndex(f.colourSource, f.colourDest);
    const int a = BlendPairIndex(f.alphaSource, f.alphaDest);
    // One unlisted pair is enough to need the generic routine, even if the other is listed.
    if (c < 0 || a < 0)
        return &BlendGeneric<T>;
    return kTable[c][a];
}

template <EFilter F, bool Constant>
ShadeRoutine SelectModulateAddress(EAddress u, EAddress v)
{
    // Mixed modes have no variant, so the caller has to handle null, for instance with the generic
    // routine. Equal modes other than Wrap take the Clamp variant.
    if (u != v)
        return nullptr;
    if (u == EAddress::Wrap)
        return &ShadeModulate<F, EAddress::Wrap, EAddress::Wrap, Constant>;
    return &ShadeModulate<F, EAddress::Clamp, EAddress::Clamp, Constant>;
}

} // namespace

int BlendPairIndex(DWORD source, DWORD dest)
{
    for (int i = 0; i < 3; ++i) {
        if (kBlendPairs[i].source == source && kBlendPairs[i].dest == dest)
            return i;
    }
    return -1;
}

// The flag also settles which span fields must be filled: colour when true, c and dc when false.
ShadeRoutine SelectDiffuseRoutine(bool constantColour)
{
    return constantColour ? &ShadeDiffuse<true> : &ShadeDiffuse<false>;
}

// Turns the filter and the colour flag into template arguments. A filter other than Point takes
// the linear variant, and a null from the address selection is passed on.
ShadeRoutine SelectModulateRoutine(EFilter filter, EAddress addressU, EAddress addressV, bool constantColour)
{
    if (filter == EFilter::Point) {
        return constantColour ? SelectModulateAddress<EFilter::Point, true>(addressU, addressV)
                              : SelectModulateAddress<EFilter::Point, false>(addressU, addressV);
    }
    return constantColour ? SelectModulateAddress<EFilter::Linear, true>(addressU, addressV)
                          : SelectModulateAddress<EFilter::Linear, false>(addressU, addressV);
}

// This routine reads c and dc even when the diffuse colour is constant, and does not look at
// span.colour.
ShadeRoutine GetGenericShadeRoutine()
{
    return &ShadeGeneric;
}

BlendRoutine SelectBlendRoutine(const SBlendFactors& factors, D3DFORMAT targetFormat)
{
    switch (targetFormat) {
    case D3DFMT_X8R8G8B8:
        return SelectForTarget<D3DFMT_X8R8G8B8>(factors);
    case D3DFMT_R5G6B5:
        return SelectForTarget<D3DFMT_R5G6B5>(factors);
    case D3DFMT_A1R5G5B5:
        return SelectForTarget<D3DFMT_A1R5G5B5>(factors);
    case D3DFMT_A4R4G4B4:
        return SelectForTarget<D3DFMT_A4R4G4B4>(factors);
    // Also reached by formats not listed, whose pixels are then stored as full 32-bit values
    // without rounding.
    default:
        return SelectForTarget<D3DFMT_A8R8G8B8>(factors);
    }
}

// Needs no factors, because the routine returned reads them on each call. The format must still
// match the target, as it decides the rounding and the stored alpha.
BlendRoutine GetGenericBlendRoutine(D3DFORMAT targetFormat)
{
    switch (targetFormat) {
    case D3DFMT_X8R8G8B8:
        return &BlendGeneric<D3DFMT_X8R8G8B8>;
    case D3DFMT_R5G6B5:
        return &BlendGeneric<D3DFMT_R5G6B5>;
    case D3DFMT_A1R5G5B5:
        return &BlendGeneric<D3DFMT_A1R5G5B5>;
    case D3DFMT_A4R4G4B4:
        return &BlendGeneric<D3DFMT_A4R4G4B4>;
    default:
        return &BlendGeneric<D3DFMT_A8R8G8B8>;
    }
}

} // namespace platform::d3d9
