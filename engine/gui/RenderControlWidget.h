#pragma once

// A container drawn, with its children, through one widget effect: a mask over an image
// when it names one, else a shader. It has no input and no drawing of its own.
#include "engine/core/KeyString.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CRenderControlWidget : public CWidget {
public:
    CRenderControlWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    CRenderControlWidget(const CRenderControlWidget& source) = default;

    // "shader" and "mask" from the template, then the node; then the base load, then
    // one more effect: the mask's when there is a mask, else the shader's.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Creates the shader's device objects and loads the mask's texture; always ready.
    bool PrepareResources() override;
    CBaseWidget* Clone() override { return new CRenderControlWidget(*this); }
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    const zj::core::CKeyString& GetShaderId() const { return m_shaderId; }
    const zj::core::CKeyString& GetMaskId() const { return m_maskId; }

private:
    zj::core::CKeyStringStorage<88> m_shaderId;
    zj::core::CKeyStringStorage<88> m_maskId;
};

} // namespace zj::gui
