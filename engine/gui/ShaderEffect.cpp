/*
 * Brackets the drawing of a widget between Begin and End of a render effect it owns, with the
 * shader set once at construction. Without a render effect both calls do nothing.
 */
#include "engine/gui/ShaderEffect.h"

#include "engine/graphics/RenderPipelineControl.h"

namespace zj::gui {

CShaderEffect::CShaderEffect(const zj::core::CKeyString& shaderId)
    : m_renderEffect(std::make_unique<zj::graphics::CRenderPipelineControl>())
{
    m_renderEffect->SetShaderById(shaderId);
}

CShaderEffect::CShaderEffect(const CShaderEffect& source)
    : CEffect(source), m_renderEffect(source.m_renderEffect ? source.m_renderEffect->Clone() : nullptr)
{
}

// Defined here, where CRenderPipelineControl is complete, because unique_ptr cannot delete a type
// that is only forward-declared.
CShaderEffect::~CShaderEffect() = default;

void CShaderEffect::BeginRender(CBaseWidget&, zj::graphics::CRenderer& renderer)
{
    if (m_renderEffect)
        m_renderEffect->Begin(renderer);
}

void CShaderEffect::EndRender(CBaseWidget&, zj::graphics::CRenderer& renderer)
{
    if (m_renderEffect)
        m_renderEffect->End(renderer);
}

} // namespace zj::gui
