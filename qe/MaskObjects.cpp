/*
 * Implements masking as a pair of scene objects that work through the scene's render effect stack:
 * drawing the first pushes an effect, drawing the second pops it. The scene compares the top of
 * the stack after each object and switches effects there. The mask effect exists from
 * FinishLoading until Unload, and changing the image in between retargets the existing effect.
 */
#include "qe/MaskObjects.h"

#include "engine/graphics/RenderEffects.h"
#include "qe/Scene.h"

namespace qe {

CMaskBeginObject::CMaskBeginObject(CScene& scene) : CImageObject(scene) {}

CMaskBeginObject::CMaskBeginObject(const CMaskBeginObject& other) : CImageObject(other)
{
    // The new effect is built over this object's own image, so that retargeting or unloading the
    // clone leaves the source's effect alone.
    if (other.m_mask != nullptr)
        m_mask = std::make_unique<zj::graphics::CRenderMaskEffect>(GetMaskImage());
}

CMaskBeginObject::~CMaskBeginObject() = default;

std::unique_ptr<CSceneObject> CMaskBeginObject::Clone() const
{
    return std::unique_ptr<CSceneObject>(new CMaskBeginObject(*this));
}

bool CMaskBeginObject::FinishLoading()
{
    CImageObject::FinishLoading();
    m_mask = std::make_unique<zj::graphics::CRenderMaskEffect>(GetMaskImage());
    return true;
}

void CMaskBeginObject::Unload()
{
    CImageObject::Unload();
    m_mask.reset();
}

// The stack gets a plain pointer; the effect stays owned by this object and has to live until the
// scene has finished rendering.
void CMaskBeginObject::Draw(zj::graphics::CRenderer&) { GetScene().PushRenderEffect(m_mask.get()); }

void CMaskBeginObject::RetargetMask()
{
    // Before loading and after Unload there is no effect to update; FinishLoading builds one from
    // the image set by then.
    if (m_mask == nullptr)
        return;
    m_mask->SetMaskTexture(GetMaskImage());
    m_mask->Refresh();
}

bool CMaskBeginObject::SetImageId(const zj::core::CKeyString& id)
{
    const bool done = ApplyImageId(id);
    RetargetMask();
    return done;
}

bool CMaskBeginObject::SetImage(std::shared_ptr<zj::graphics::CTexture> texture)
{
    const bool done = ApplyImage(std::move(texture));
    RetargetMask();
    return done;
}

CMaskEndObject::CMaskEndObject(CScene& scene) : CImageObject(scene) {}

CMaskEndObject::~CMaskEndObject() = default;

std::unique_ptr<CSceneObject> CMaskEndObject::Clone() const { return std::unique_ptr<CSceneObject>(new CMaskEndObject(*this)); }

void CMaskEndObject::Draw(zj::graphics::CRenderer&) { GetScene().PopRenderEffect(); }

} // namespace qe
