#pragma once

// A render effect: begun before the drawing it affects and ended after it. Between the
// two calls it either sets render states (colour, blend modes, clip, transform, a pixel
// shader) or redirects the drawing into a render target of its own and, when ended,
// draws that target back through its states. The kinds of effect derive from it.
// Main thread only.
#include "engine/core/Color.h"
#include "engine/core/KeyString.h"
#include "engine/core/Matrix3.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zj::core {
class CSettingsGroup;
}

namespace zj::graphics {

class CRenderer;
class CShader;
class CSurface;
class CTexture;

// The surface pixel format code of a format name (exact case): the sixteen format names,
// "DEFAULT4" gives BGRA4 and any other text BGRA8.
int32_t ParsePixelFormatName(std::string_view name);

class CRenderPipelineControl {
public:
    enum EMode : int32_t {
        ModeNone = 0,
        ModeOnStart = 1,
        ModeOnStop = 2,
        ModeOnce = 3,
        ModeSnapshot = 4,
    };

    // The "basic" effect: states only, on-start.
    CRenderPipelineControl() : CRenderPipelineControl(ModeOnStart) {}
    explicit CRenderPipelineControl(int32_t mode);
    // Releases the render target, then the shader.
    virtual ~CRenderPipelineControl();
    CRenderPipelineControl& operator=(const CRenderPipelineControl&) = delete;

    // Setters and loading leave an active effect unchanged.
    virtual void SetMode(int32_t mode);
    // The shader of the id from the shaders factory, loaded on demand.
    virtual void SetShaderById(const zj::core::CKeyString& id);
    virtual void SetShader(std::weak_ptr<CShader> shader);
    // The same class with the same settings: inactive, dirty, without target and snapshot.
    virtual std::unique_ptr<CRenderPipelineControl> Clone() const;
    virtual void ResetSnapshot();
    virtual bool HasSnapshot() const { return m_snapshotTaken; }
    // The class's own attributes.
    virtual void LoadParameters(const zj::core::CSettingsGroup& node);
    // The class's shader and constants or extra passes, last while the states are applied.
    virtual void ApplyParameters(CRenderer& renderer);
    // After the effect's drawing, before the state is popped.
    virtual void AfterDraw(CRenderer& renderer);
    virtual void OnBegin(CRenderer& renderer);
    virtual void OnEnd(CRenderer& renderer);

    // Nothing while the renderer's drawing is disabled (outside a scene, or inside an
    // effect whose snapshot is taken).
    void Begin(CRenderer& renderer);
    // Nothing unless begun.
    void End(CRenderer& renderer);
    // The common attributes, then the class's own; the target is remade at the next Begin.
    void Load(const zj::core::CSettingsGroup& node);
    void SetTransformations(const zj::misc::CMatrix3& matrix);
    void SetSaveState(bool save);

    bool IsActive() const { return m_active; }
    int32_t GetMode() const { return m_mode; }
    bool IsSaveState() const { return m_saveState; }
    bool IsClearTarget() const { return m_clearTarget; }
    bool IsRelative() const { return m_relative; }
    bool IsDirty() const { return m_dirty != 0; }
    bool HasTransform() const { return m_hasTransform; }
    const zj::misc::CMatrix3& GetTransformations() const { return m_transform; }
    bool HasColor() const { return m_hasColor; }
    const CColor& GetColor() const { return m_color; }
    bool HasBlendMode() const { return m_hasBlendMode; }
    int32_t GetBlendMode() const { return m_blendMode; }
    bool HasAlphaBlendMode() const { return m_hasAlphaBlendMode; }
    int32_t GetAlphaBlendMode() const { return m_alphaBlendMode; }
    bool HasClip() const { return m_hasClip; }
    const float* GetClipCorners() const { return m_clip; }
    const CColor& GetTargetClearColor() const { return m_clearColor; }
    const CColor& GetSecondPassClearColor() const { return m_secondClearColor; }
    bool HasTargetSize() const { return m_hasTargetSize; }
    bool IsAdjustTargetSize() const { return m_adjustTargetSize; }
    uint32_t GetTargetWidth() const { return m_targetWidth; }
    uint32_t GetTargetHeight() const { return m_targetHeight; }
    int32_t GetTargetFormat() const { return m_targetFormat; }
    const std::shared_ptr<CShader>& GetShader() const { return m_shader; }
    CSurface* GetTargetSurface() const { return m_targetSurface; }
    const std::shared_ptr<CTexture>& GetTargetTexture() const { return m_targetTexture; }

    // Makes the target at Begin when dirty or lost (modes 2 to 4).
    void Prepare(CRenderer& renderer);
    // A render-target texture of GetRenderTargetSize; false (logged) when refused.
    bool CreateRenderTarget(CRenderer& renderer, CSurface*& surface, std::shared_ptr<CTexture>& texture) const;
    void ReleaseRenderTarget();
    // The stored size, through the view's linear part when it is adjusted.
    void GetRenderTargetSize(const CRenderer& renderer, int64_t& width, int64_t& height) const;
    // Where a target whose pixels are window pixels is drawn back with transform m.
    zj::misc::CMatrix3 GetDrawTransform(const CRenderer& renderer, const zj::misc::CMatrix3& m) const;
    void ApplyStates(CRenderer& renderer);
    // The target at (0, 0) under the draw transform of the own transform (when asked
    // and given) or the identity.
    void DrawResult(CRenderer& renderer, bool useOwnTransform);

protected:
    // Copies every setting; the copy is inactive, dirty, without target and snapshot.
    CRenderPipelineControl(const CRenderPipelineControl& other);
    void MarkDirty() { m_dirty = 1; }
    // The mode-dependent start and finish, for kinds that wrap them.
    void BaseBegin(CRenderer& renderer);
    void BaseEnd(CRenderer& renderer);

private:
    void ReadCommon(const zj::core::CSettingsGroup& node);
    // Whether the target holds its device texture.
    bool HasUsableTarget() const;
    void RestoreRedirection(CRenderer& renderer);
    void EndRedirected(CRenderer& renderer);
    void EndOnce(CRenderer& renderer);
    void PopIfSaved(CRenderer& renderer);

    CSurface* m_savedTarget = nullptr;
    bool m_active = false;
    bool m_clearTarget = true;
    bool m_saveState = true;
    bool m_hasTransform = false;
    bool m_hasColor = false;
    bool m_hasBlendMode = false;
    bool m_hasAlphaBlendMode = false;
    bool m_hasClip = false;
    bool m_hasTargetSize = false;
    bool m_adjustTargetSize = true;
    bool m_snapshotTaken = false;
    bool m_savedClipSuspension = false;
    uint32_t m_dirty = 1;
    int32_t m_mode;
    bool m_relative = false;
    std::shared_ptr<CShader> m_shader;
    zj::misc::CMatrix3 m_transform{};
    CColor m_color{0xFFFFFFFFu};
    int32_t m_blendMode = 0;
    int32_t m_alphaBlendMode = 0;
    float m_clip[8]{};
    CColor m_clearColor{0};
    CColor m_secondClearColor{0};
    uint32_t m_targetWidth = 0;
    uint32_t m_targetHeight = 0;
    int32_t m_targetFormat = 1;
    CSurface* m_targetSurface = nullptr;
    std::shared_ptr<CTexture> m_targetTexture;
    // The content of this Begin goes into the target.
    bool m_redirected = false;
};

} // namespace zj::graphics
