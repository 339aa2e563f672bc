#pragma once

// A widget effect that draws its widget and the widget's children through a render
// effect of the plain kind with a given shader.
#include "engine/core/KeyString.h"
#include "engine/gui/Effect.h"

#include <memory>

namespace zj::graphics {
class CRenderPipelineControl;
}

namespace zj::gui {

class CShaderEffect : public CEffect {
public:
    // The shader is looked up by id in the shaders factory now.
    explicit CShaderEffect(const zj::core::CKeyString& shaderId);
    // The copy owns its own copy of the source's render effect.
    CShaderEffect(const CShaderEffect& source);
    CShaderEffect& operator=(const CShaderEffect&) = delete;
    ~CShaderEffect() override;

    void BeginRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override;
    void EndRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override;
    CEffect* Clone() const override { return new CShaderEffect(*this); }

    zj::graphics::CRenderPipelineControl* GetRenderEffect() const { return m_renderEffect.get(); }

private:
    std::unique_ptr<zj::graphics::CRenderPipelineControl> m_renderEffect;
};

} // namespace zj::gui
