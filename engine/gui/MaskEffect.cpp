/*
 * Runs a render mask around a widget's drawing: BeginRender starts it and EndRender finishes it,
 * so the two calls belong in pairs around everything that is to be masked.
 */
#include "engine/gui/MaskEffect.h"

#include "engine/graphics/RenderEffects.h"

namespace zj::gui {

namespace {

// The copy's own render mask: what the source mask's Clone makes, when that is a mask.
std::unique_ptr<zj::graphics::CRenderMaskEffect> CopyOf(const zj::graphics::CRenderMaskEffect* mask)
{
    if (!mask)
        return nullptr;
    std::unique_ptr<zj::graphics::CRenderPipelineControl> copy = mask->Clone();
    auto* asMask = dynamic_cast<zj::graphics::CRenderMaskEffect*>(copy.get());
    if (!asMask)
        return nullptr;
    // Ownership moves only once the cast has succeeded. If it fails, copy still owns the clone and
    // deletes it on return, and the new effect simply has no mask.
    copy.release();
    return std::unique_ptr<zj::graphics::CRenderMaskEffect>(asMask);
}

} // namespace

CMaskEffect::CMaskEffect(const zj::core::CKeyString& imageId)
    : m_renderMask(std::make_unique<zj::graphics::CRenderMaskEffect>(imageId))
{
}

CMaskEffect::CMaskEffect(const CMaskEffect& source) : CEffect(source), m_renderMask(CopyOf(source.m_renderMask.get()))
{
}

CMaskEffect::~CMaskEffect() = default;

void CMaskEffect::BeginRender(CBaseWidget&, zj::graphics::CRenderer& renderer)
{
    if (m_renderMask)
        m_renderMask->Begin(renderer);
}

void CMaskEffect::EndRender(CBaseWidget&, zj::graphics::CRenderer& renderer)
{
    if (m_renderMask)
        m_renderMask->End(renderer);
}

} // namespace zj::gui
