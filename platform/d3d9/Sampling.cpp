/*
 * Samples bound textures at floating-point coordinates, one at a time or for a group of lanes.
 * Coordinates are scaled to texels, limited and converted to 64-bit fixed point; the filter and
 * address modes then select a template instance that fetches the packed texel, which is split into
 * floats. Both sampling methods give opaque black for a sampler that is out of range or not bound.
 */
#include "platform/d3d9/Sampling.h"

#include "platform/d3d9/ShaderProgram.h"


namespace platform::d3d9 {
namespace {

// Far beyond any texture, and small enough that in 64-bit fixed point (2^62) neither the
// coordinate nor a span of steps overflows.
constexpr double kCoordinateLimit = 274877906944.0; // 2^38 texels
constexpr double kStepLimit = 262144.0;              // 2^18 texels per pixel

double Limit(double value, double limit)
{
    // The negated comparison also catches NaN, which becomes -limit rather than reaching the
    // integer conversion.
    if (!(value > -limit))
        return -limit;
    return value < limit ? value : limit;
}

template <EFilter F, EAddress AU>
std::uint32_t FetchWithV(const STextureView& view, EAddress addressV, std::int64_t u, std::int64_t v)
{
    // Wrapping is applied to the coordinate before the fetch; any other mode is handled as
    // clamping and passes v unchanged.
    if (addressV == EAddress::Wrap)
        return FetchTexel<F, AU, EAddress::Wrap>(view, u, WrapCoordinate(v, view.height));
    return FetchTexel<F, AU, EAddress::Clamp>(view, u, v);
}

template <EFilter F>
std::uint32_t FetchWithFilter(const SSamplerBinding& s, std::int64_t u, std::int64_t v)
{
    if (s.addressU == EAddress::Wrap)
        return FetchWithV<F, EAddress::Wrap>(s.view, s.addressV, WrapCoordinate(u, s.view.width), v);
    return FetchWithV<F, EAddress::Clamp>(s.view, s.addressV, u, v);
}

float ToUnit(std::uint32_t texel, int shift)
{
    // Shifts 0, 8, 16 and 24 select blue, green, red and alpha; 255 maps to exactly 1.
    return static_cast<float>((texel >> shift) & 0xFFu) / 255.0f;
}

} // namespace

std::uint32_t FetchTexel(const SSamplerBinding& sampler, std::int64_t u, std::int64_t v, std::uint32_t unbound)
{
    if (!sampler.bound)
        return unbound;
    if (sampler.filter == EFilter::Point)
        return FetchWithFilter<EFilter::Point>(sampler, u, v);
    return FetchWithFilter<EFilter::Linear>(sampler, u, v);
}

// Nearest integer of a value already limited to the 64-bit range, halves away from zero.
std::int64_t Nearest(double value)
{
    // The cast truncates toward zero, so the half is added away from zero: -2.5 becomes -3.
    return static_cast<std::int64_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

std::int64_t ToTexelCoordinate(double coordinate, std::int32_t size, EFilter filter)
{
    double texels = coordinate * size;
    // Texel centres lie at half positions, and this moves them onto whole numbers: with size 4,
    // coordinate 0.375 is 1.5 texels and becomes 1, the centre of texel 1.
    if (filter == EFilter::Linear)
        texels -= 0.5;
    // The limit must come before the scaling, or the conversion to 64 bits could overflow.
    return Nearest(Limit(texels, kCoordinateLimit) * static_cast<double>(kTexelOne));
}

std::int64_t ToTexelStep(double gradient, std::int32_t size)
{
    // A step is a difference of two coordinates, so the half-texel shift cancels out and no filter
    // is needed: gradient 0.25 at size 8 is 2 texels.
    return Nearest(Limit(gradient * size, kStepLimit) * static_cast<double>(kTexelOne));
}

} // namespace platform::d3d9

namespace platform {

SShaderVec4 CShaderSampler::Sample(UINT sampler, float u, float v) const
{
    // The index is checked first, so m_bindings is not read past m_count.
    if (sampler >= m_count || !m_bindings[sampler].bound)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const d3d9::SSamplerBinding& binding = m_bindings[sampler];
    const std::int64_t tu = d3d9::ToTexelCoordinate(u, binding.view.width, binding.filter);
    const std::int64_t tv = d3d9::ToTexelCoordinate(v, binding.view.height, binding.filter);
    // The last argument has no effect here, since unbound samplers have already returned.
    const std::uint32_t texel = d3d9::FetchTexel(binding, tu, tv, 0);
    return {d3d9::ToUnit(texel, 16), d3d9::ToUnit(texel, 8), d3d9::ToUnit(texel, 0), d3d9::ToUnit(texel, 24)};
}

namespace {

template <d3d9::EFilter F>
void SampleBound(const d3d9::SSamplerBinding& binding, UINT count, const float* u, const float* v,
    const std::int32_t* active, float* r, float* g, float* b, float* a)
{
    for (UINT i = 0; i < count; ++i) {
        // Outputs of inactive lanes are left as they were, so callers must not expect them to be
        // cleared.
        if (!active[i])
            continue;
        const std::int64_t tu = d3d9::ToTexelCoordinate(u[i], binding.view.width, F);
        const std::int64_t tv = d3d9::ToTexelCoordinate(v[i], binding.view.height, F);
        const std::uint32_t texel = d3d9::FetchWithFilter<F>(binding, tu, tv);
        r[i] = d3d9::ToUnit(texel, 16);
        g[i] = d3d9::ToUnit(texel, 8);
        b[i] = d3d9::ToUnit(texel, 0);
        a[i] = d3d9::ToUnit(texel, 24);
    }
}

} // namespace

// The binding, filter and addressing are chosen once for the lanes.
void CShaderSampler::SampleLanes(UINT sampler, UINT count, const float* u, const float* v, const std::int32_t* active,
    float* r, float* g, float* b, float* a) const
{
    // Gives active lanes the same fallback colour as Sample, keeping both paths in agreement.
    if (sampler >= m_count || !m_bindings[sampler].bound) {
        for (UINT i = 0; i < count; ++i) {
            if (!active[i])
                continue;
            r[i] = g[i] = b[i] = 0.0f;
            a[i] = 1.0f;
        }
        return;
    }
    const d3d9::SSamplerBinding& binding = m_bindings[sampler];
    // Choosing the instance here keeps the filter test out of the loop over lanes.
    if (binding.filter == d3d9::EFilter::Point)
        SampleBound<d3d9::EFilter::Point>(binding, count, u, v, active, r, g, b, a);
    else
        SampleBound<d3d9::EFilter::Linear>(binding, count, u, v, active, r, g, b, a);
}

} // namespace platform
