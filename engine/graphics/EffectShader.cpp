/*
 * Binds a built-in effect shader and builds the sample tables that effects upload to it. Load
 * fetches the shared program, Bind makes it current and calls the upload function only when
 * IsStale says so. The weight builders return flat (x, y, weight) triples, which UploadTaps passes
 * on in the form the shader accepts.
 */
#include "engine/graphics/EffectShader.h"

#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cmath>

namespace zj::graphics {

namespace {
constexpr uint32_t kMaxTaps = 169;
}

CEffectShader::CEffectShader(const CEffectShader& other) : m_id(other.m_id), m_usesTexScale(other.m_usesTexScale)
{
    if (other.m_shader)
        Load(m_id, m_usesTexScale);
}

void CEffectShader::Load(const char* id, bool usesTexScale)
{
    // Only the pointer is kept, so the id must outlive this object and its copies, as a string
    // literal does.
    m_id = id;
    m_usesTexScale = usesTexScale;
    // Dropped before the lookup: if that fails, the object stays empty and Bind does nothing.
    m_shader.reset();
    m_dirty = true;
    zj::res::CShadersFactory* factory = zj::res::GetShadersFactory();
    const CShaderSource* source = FindBuiltinShaderSource(id);
    if (factory == nullptr || source == nullptr)
        return;
    m_shader = factory->LoadCustomShader(zj::res::MakeKey(id), *source).lock();
    if (m_shader && usesTexScale)
        m_shader->SetUsesTexScale(true);
}

// Needs a loaded shader. A count that differs from m_seenUpdates shows an upload made since this
// effect's own, for example by another effect on the same shader. A count of 0 also forces an
// upload, because it would equal a fresh m_seenUpdates.
bool CEffectShader::IsStale() const
{
    const uint32_t updates = m_shader->GetConstantUpdates();
    return !m_shader->IsPixelConstantsCurrent() || m_dirty || updates != m_seenUpdates || updates == 0;
}

void CEffectShader::Bind(CRenderer& renderer, const std::function<bool(CShader*)>& upload)
{
    if (!m_shader)
        return;
    m_shader->RestoreDeviceObjects();
    renderer.SetShader(m_shader);
    if (!IsStale())
        return;
    // A failed upload leaves the marks alone, so the next Bind tries again.
    if (!upload(m_shader.get()))
        return;
    // Read after the upload, which may itself move the count; an earlier value would look stale at
    // the next Bind.
    m_seenUpdates = m_shader->GetConstantUpdates();
    m_dirty = false;
    m_shader->SetPixelConstantsCurrent(true);
}

std::vector<float> MakeBlurWeights(float k, uint32_t n)
{
    std::vector<float> taps(static_cast<size_t>(n) * n * 3);
    std::vector<double> distances(static_cast<size_t>(n) * n);
    std::vector<double> weights(distances.size());
    // Offsets run from -n/2 in steps of 1: n = 4 gives -2, -1, 0, 1 and n = 3 gives -1.5, -0.5,
    // 0.5. n must be at least 1.
    const double half = n / 2.0;
    const double kk = static_cast<double>(k) * k;
    double sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const size_t e = static_cast<size_t>(i) * n + j;
            const double x = i - half;
            const double y = j - half;
            distances[e] = std::sqrt(x * x + y * y);
            weights[e] = kk > 0 ? std::exp(-distances[e] / (2 * kk)) / std::sqrt(2 * M_PI * kk) : 0;
            sum += weights[e];
            taps[3 * e] = static_cast<float>(x);
            taps[3 * e + 1] = static_cast<float>(y);
        }
    }
    // A tiny k can underflow every weight to 0, so the sum is tested too before dividing by it.
    if (kk > 0 && sum > 0) {
        for (size_t e = 0; e < weights.size(); ++e)
            taps[3 * e + 2] = static_cast<float>(weights[e] / sum);
        return taps;
    }
    // The formula's limit for k towards 0: the nearest taps share the whole weight.
    const double nearest = *std::min_element(distances.begin(), distances.end());
    // The tolerance counts equal distances as ties. For n = 3 four taps lie nearest and get 0.25
    // each; for n = 4 the one at (0, 0) gets 1.
    const auto count = std::count_if(distances.begin(), distances.end(), [&](double d) { return d <= nearest + 1e-9; });
    for (size_t e = 0; e < distances.size(); ++e)
        taps[3 * e + 2] = distances[e] <= nearest + 1e-9 ? static_cast<float>(1.0 / static_cast<double>(count)) : 0.0f;
    return taps;
}

std::vector<float> MakeOutlineWeights(uint32_t radius, int32_t mode)
{
    const uint32_t side = 2 * radius + 1;
    std::vector<float> taps(static_cast<size_t>(side) * side * 3);
    double sum = 0;
    for (uint32_t i = 0; i < side; ++i) {
        for (uint32_t j = 0; j < side; ++j) {
            const size_t e = static_cast<size_t>(i) * side + j;
            const float x = static_cast<float>(i) - static_cast<float>(radius);
            const float y = static_cast<float>(j) - static_cast<float>(radius);
            const float d = std::sqrt(x * x + y * y);
            // Taps outside the circle weigh 0. In mode 1 the centre does too, as its distance is
            // 0.
            const float w = d <= static_cast<float>(radius) ? (mode == 1 ? d : 1.0f) : 0.0f;
            taps[3 * e] = x;
            taps[3 * e + 1] = y;
            taps[3 * e + 2] = w;
            sum += w;
        }
    }
    // With radius 2 the distances add up to about 17.66, so a tap at distance 2 ends at about
    // 0.45. Radius 0 has sum 0 and is skipped.
    if (mode == 1 && sum > 0) {
        for (size_t e = 0; e < taps.size() / 3; ++e)
            taps[3 * e + 2] = static_cast<float>(taps[3 * e + 2] / (sum / 4));
    }
    return taps;
}

bool UploadTaps(CShader* shader, const std::vector<float>& taps, uint32_t count)
{
    if (shader->HasVariableSampleCount()) {
        const bool size = SetShaderInt(shader, "size", static_cast<int>(count));
        const bool weights = SetShaderFloat3Array(shader, "weights", taps.data(), count);
        // Both setters have run by now, so a failed "size" does not keep "weights" from being set.
        return size && weights;
    }
    std::vector<float> full(kMaxTaps * 3, 0.0f);
    // Entries past the table stay 0, and a table of more than 169 taps is cut.
    std::copy_n(taps.begin(), std::min<size_t>(taps.size(), full.size()), full.begin());
    return SetShaderFloat3Array(shader, "weights", full.data(), kMaxTaps);
}

} // namespace zj::graphics
