#pragma once

// The built-in shader of a render effect kind and the rule that uploads its constants
// only when they are stale: the shader is shared by every effect that uses it.
#include "engine/graphics/Shader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zj::graphics {

class CRenderer;

class CEffectShader {
public:
    CEffectShader() = default;
    // A copy loads the same program again (the factory hands out the same shader) and
    // starts dirty.
    CEffectShader(const CEffectShader& other);
    CEffectShader& operator=(const CEffectShader&) = delete;

    // The built-in program of the id from the shaders factory; empty without one.
    void Load(const char* id, bool usesTexScale);
    void Drop() { m_shader.reset(); }
    const std::shared_ptr<CShader>& Get() const { return m_shader; }
    explicit operator bool() const { return m_shader != nullptr; }
    // The effect's own parameters changed.
    void MarkDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }
    uint32_t GetSeenUpdates() const { return m_seenUpdates; }
    // Whether the next bind uploads the constants.
    bool IsStale() const;
    // Restores the shader's device objects, makes it current and, when stale, uploads
    // through upload; the marks change only when every setter succeeded.
    void Bind(CRenderer& renderer, const std::function<bool(CShader*)>& upload);

private:
    const char* m_id = nullptr;
    bool m_usesTexScale = false;
    std::shared_ptr<CShader> m_shader;
    uint32_t m_seenUpdates = 0;
    bool m_dirty = true;
};

// The n x n blur table: (x, y, weight) per entry, weights adding up to 1.
std::vector<float> MakeBlurWeights(float k, uint32_t n);
// The (2r + 1)^2 outline table; mode 1 weighs by distance, adding up to 4.
std::vector<float> MakeOutlineWeights(uint32_t radius, int32_t mode);
// "size" and "weights" of a table of count taps, or a zeroed 169-tap "weights" alone
// for a shader that takes no sample count.
bool UploadTaps(CShader* shader, const std::vector<float>& taps, uint32_t count);

} // namespace zj::graphics
