#pragma once

// A widget effect that draws its widget and the widget's children through a render mask
// over an image: where the image is transparent nothing is drawn.
#include "engine/core/KeyString.h"
#include "engine/gui/Effect.h"

#include <memory>

namespace zj::graphics {
class CRenderMaskEffect;
}

namespace zj::gui {

class CMaskEffect : public CEffect {
public:
    // The image is taken from the graphics factory now.
    explicit CMaskEffect(const zj::core::CKeyString& imageId);
    // The copy owns its own copy of the source's render mask.
    CMaskEffect(const CMaskEffect& source);
    CMaskEffect& operator=(const CMaskEffect&) = delete;
    ~CMaskEffect() override;

    void BeginRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override;
    void EndRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override;
    CEffect* Clone() const override { return new CMaskEffect(*this); }

    zj::graphics::CRenderMaskEffect* GetRenderMask() const { return m_renderMask.get(); }

private:
    std::unique_ptr<zj::graphics::CRenderMaskEffect> m_renderMask;
};

} // namespace zj::gui
