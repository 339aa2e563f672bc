/*
 * Turns a shader id and a mask id from the settings into a single widget effect. Load must come
 * first, because PrepareResources and GetDependencies work from the ids it stores and add nothing
 * of their own while both are empty. When both ids are set only the mask becomes an effect, yet
 * both assets are still prepared and reported.
 */
#include "engine/gui/RenderControlWidget.h"

#include "engine/graphics/D3D9Shader.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/MaskEffect.h"
#include "engine/gui/ShaderEffect.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

namespace zj::gui {

CRenderControlWidget::CRenderControlWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
}

void CRenderControlWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    const zj::core::CSettingsGroup& renderTemplate = FindWidgetTemplate(node, templates, "render_control_template");
    m_shaderId = AttributeKey(renderTemplate, "shader");
    m_maskId = AttributeKey(renderTemplate, "mask");
    // Presence alone decides: an attribute on the node replaces the template's id whatever its
    // value, and a missing one leaves the template's id in place.
    if (FindWidgetAttribute(node, "shader"))
        m_shaderId = AttributeKey(node, "shader");
    if (FindWidgetAttribute(node, "mask"))
        m_maskId = AttributeKey(node, "mask");
    CWidget::Load(node, templates);

    // The effects are not running yet, so their save-state switch can still be set.
    if (m_maskId.GetLength() != 0) {
        zj::misc::CRefPtr<CMaskEffect> effect(new CMaskEffect(m_maskId));
        effect->GetRenderMask()->SetSaveState(false);
        AddEffect(effect);
    } else if (m_shaderId.GetLength() != 0) {
        zj::misc::CRefPtr<CShaderEffect> effect(new CShaderEffect(m_shaderId));
        effect->GetRenderEffect()->SetSaveState(false);
        AddEffect(effect);
    }
}

// A missing factory, shader, image or surface is skipped and does not hold the widget back.
bool CRenderControlWidget::PrepareResources()
{
    if (m_shaderId.GetLength() != 0) {
        if (zj::res::CShadersFactory* shaders = zj::res::GetShadersFactory()) {
            // The factory gives a weak reference; locking it keeps the shader alive during the
            // restore, and an expired one is passed over.
            if (const std::shared_ptr<zj::graphics::CD3D9Shader> shader = shaders->GetShader(m_shaderId).lock())
                shader->RestoreDeviceObjects();
        }
    }
    if (m_maskId.GetLength() != 0) {
        if (zj::res::CGraphicsFactory* graphics = zj::res::GetGraphicsFactory()) {
            const std::shared_ptr<zj::graphics::CTexture> image = graphics->GetImage(m_maskId);
            if (image && image->GetSurface())
                image->GetSurface()->GetTexture();
        }
    }
    return true;
}

zj::core::Result CRenderControlWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    for (const zj::core::CKeyString* asset : {static_cast<const zj::core::CKeyString*>(&m_shaderId),
             static_cast<const zj::core::CKeyString*>(&m_maskId)}) {
        // A null list skips the ids, but the base class is still asked.
        if (asset->GetLength() != 0 && list)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*asset)));
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
