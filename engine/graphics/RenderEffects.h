/*
 * Specialises the render pipeline control for blur, shadow, colour, outline, mask and composite
 * effects. Loading reads the common attributes first and then calls the LoadParameters override.
 * When drawing, the base applies its own states and then calls ApplyParameters, so what an effect
 * does there comes after the common colour, blending and shader. The base calls AfterDraw once the
 * affected content is drawn and before the saved state is popped. The composite replaces OnBegin
 * and OnEnd instead. Copy constructors are protected, so outside callers duplicate an effect
 * through Clone.
 */
#pragma once

// The effect kinds beside the plain "basic" one: each reads its own attributes and
// binds one of the built-in pixel programs with its constants, or draws an extra pass;
// the composite combines other effects.
#include "engine/graphics/EffectShader.h"
#include "engine/graphics/RenderPipelineControl.h"

#include <memory>
#include <vector>

namespace zj::graphics {

class CGaussianBlurEffect : public CRenderPipelineControl {
public:
    static constexpr float kDefaultK = 0.5f;
    static constexpr uint32_t kDefaultSize = 3;

    CGaussianBlurEffect();
    ~CGaussianBlurEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;

    float GetK() const { return m_k; }
    uint32_t GetSize() const { return m_size; }
    // The table, rebuilt when stale.
    const std::vector<float>& GetWeights();
    const CEffectShader& GetEffectShader() const { return m_shader; }

protected:
    CGaussianBlurEffect(const CGaussianBlurEffect& other);

private:
    // Not the base class's m_shader, which holds the program named by the "shader" attribute. This
    // member hides that name inside the class, and both can be set at once.
    CEffectShader m_shader;
    float m_k = kDefaultK;
    uint32_t m_size = kDefaultSize;
    std::vector<float> m_weights;
    // Starts true so that the first GetWeights call builds the table, which is empty until then.
    bool m_weightsStale = true;
};

// The "mode" attribute also arrives through SetMode, because the base's loading calls it
// virtually. The rule on modes below therefore holds for loaded settings as well as for direct
// calls.
class CShadowEffect : public CRenderPipelineControl {
public:
    CShadowEffect();
    ~CShadowEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    // On-start becomes on-stop: the shadow needs a target.
    void SetMode(int32_t mode) override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;

    const float* GetScale() const { return m_scale; }
    const float* GetOffset() const { return m_offset; }
    const float* GetReferencePoint() const { return m_refPoint; }
    const zj::misc::CMatrix3& GetShadowMatrix() const { return m_shadowMatrix; }
    const CColor& GetBlendColor() const { return m_blendColor; }

protected:
    // Copying member by member is enough here: the matrix travels with the values beside it, so a
    // clone needs no rebuild.
    CShadowEffect(const CShadowEffect& other) = default;

private:
    void RebuildMatrix();

    float m_scale[2] = {1.1f, 1.1f};
    float m_offset[2] = {0, 0};
    float m_refPoint[2] = {0, 0};
    zj::misc::CMatrix3 m_shadowMatrix{};
    CColor m_blendColor{0x96000000u};
};

class CBlurredShadowEffect : public CShadowEffect {
public:
    CBlurredShadowEffect();
    ~CBlurredShadowEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;

    // Dereferences without a check, so every constructor has to leave m_blur set.
    const CGaussianBlurEffect& GetBlur() const { return *m_blur; }

protected:
    // Not defaulted: a defaulted copy would copy the shared_ptr and leave both effects with one
    // blur object, so that settings loaded into one would show in the other.
    CBlurredShadowEffect(const CBlurredShadowEffect& other);

private:
    std::shared_ptr<CGaussianBlurEffect> m_blur;
};

// Colorize, grayscale and saturation: a program with a blend colour.
class CBlendColorEffect : public CRenderPipelineControl {
public:
    ~CBlendColorEffect() override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;

    const CColor& GetBlendColor() const { return m_blendColor; }
    const CEffectShader& GetEffectShader() const { return m_shader; }

protected:
    // Protected because the class serves only as a base; each subclass supplies the id of its
    // program.
    explicit CBlendColorEffect(const char* shaderId);
    CBlendColorEffect(const CBlendColorEffect& other);
    // Constants beside "blend_color".
    virtual bool UploadMore(CShader*) { return true; }

    CEffectShader m_shader;

private:
    // A bare pointer that clones share, so the text must outlive the effect and all its copies, as
    // a string literal does.
    const char* m_shaderId;
    CColor m_blendColor{0xFFFFFFFFu};
};

class CColorizeEffect : public CBlendColorEffect {
public:
    CColorizeEffect();
    std::unique_ptr<CRenderPipelineControl> Clone() const override;

protected:
    CColorizeEffect(const CColorizeEffect& other) = default;
};

class CGrayscaleEffect : public CBlendColorEffect {
public:
    CGrayscaleEffect();
    std::unique_ptr<CRenderPipelineControl> Clone() const override;

protected:
    CGrayscaleEffect(const CGrayscaleEffect& other) = default;
};

class CSaturationEffect : public CBlendColorEffect {
public:
    CSaturationEffect();
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    // Runs in place of the CBlendColorEffect version, so the blend colour is read for this kind
    // only if this override passes the node on.
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    float GetSaturation() const { return m_saturation; }

protected:
    CSaturationEffect(const CSaturationEffect& other) = default;
    bool UploadMore(CShader* shader) override;

private:
    float m_saturation = -0.5f;
};

// The one kind here that overrides AfterDraw. Its work is split around the drawing:
// ApplyParameters comes before it and AfterDraw after it, both under the same applied states.
class COutlineEffect : public CRenderPipelineControl {
public:
    static constexpr uint32_t kLargestRadius = 6;
    enum EOutlineMode : int32_t { OutlineSolid = 0, OutlineGradient = 1, OutlineSolidLine = 2 };

    COutlineEffect();
    ~COutlineEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;
    void AfterDraw(CRenderer& renderer) override;

    int32_t GetOutlineMode() const { return m_outlineMode; }
    uint32_t GetRadius() const { return m_radius; }
    uint8_t GetThreshold() const { return m_threshold; }
    const CColor& GetOutlineColor() const { return m_outlineColor; }
    // Not const, unlike the getters around it, so that it can refill m_weights. The reference is
    // to the effect's own vector and must not be kept beyond the effect's life.
    const std::vector<float>& GetWeights();
    const CEffectShader& GetEffectShader() const { return m_shader; }

protected:
    COutlineEffect(const COutlineEffect& other);

private:
    CEffectShader m_shader;
    int32_t m_outlineMode = OutlineSolid;
    uint32_t m_radius = 1;
    uint8_t m_threshold = 0;
    CColor m_outlineColor{0xFFFFFFFFu};
    std::vector<float> m_weights;
    bool m_weightsStale = true;
    bool m_colorPushed = false;
};

class CRenderMaskEffect : public CRenderPipelineControl {
public:
    CRenderMaskEffect();
    // The mask of an image asset, or of a texture; the mask shader is loaded at once.
    explicit CRenderMaskEffect(const zj::core::CKeyString& imageId);
    explicit CRenderMaskEffect(std::shared_ptr<CTexture> mask);
    ~CRenderMaskEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void ApplyParameters(CRenderer& renderer) override;

    // While not active: the new mask, loading the shader with one and dropping it without.
    void SetMaskTexture(std::shared_ptr<CTexture> mask);
    // The mask constants are sent again at the next application.
    void Refresh();
    const std::shared_ptr<CTexture>& GetMaskTexture() const { return m_mask; }
    const CEffectShader& GetEffectShader() const { return m_shader; }

protected:
    CRenderMaskEffect(const CRenderMaskEffect& other);

private:
    // Null while no mask is set. Shared ownership keeps the texture alive as long as the effect
    // holds it, even if other owners let go.
    std::shared_ptr<CTexture> m_mask;
    CEffectShader m_shader;
    float m_seenTransform[9]{};
};

// Replaces what happens between the base's Begin and End, not those calls themselves: the drawing
// check, the flushes, the target preparation and the active flag still apply to the composite as a
// whole.
class CCompositeEffect : public CRenderPipelineControl {
public:
    enum ECompositionMode : int32_t { SerialFirst = 0, SerialLast = 1, Parallel = 2 };

    CCompositeEffect();
    ~CCompositeEffect() override;
    std::unique_ptr<CRenderPipelineControl> Clone() const override;
    void ResetSnapshot() override;
    bool HasSnapshot() const override;
    void LoadParameters(const zj::core::CSettingsGroup& node) override;
    void OnBegin(CRenderer& renderer) override;
    void OnEnd(CRenderer& renderer) override;

    int32_t GetCompositionMode() const { return m_compositionMode; }
    const std::vector<std::unique_ptr<CRenderPipelineControl>>& GetChildren() const { return m_children; }

protected:
    // Needs a body of its own: the children are unique_ptrs, so a defaulted copy would not
    // compile.
    CCompositeEffect(const CCompositeEffect& other);

private:
    std::vector<std::unique_ptr<CRenderPipelineControl>> m_children;
    int32_t m_compositionMode = SerialFirst;
};

} // namespace zj::graphics
