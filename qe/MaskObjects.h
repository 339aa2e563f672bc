#pragma once

#include "qe/ImageObject.h"

#include <memory>

namespace zj::graphics {
class CRenderMaskEffect;
}

namespace qe {

// Starts masking by its image: the objects its scene draws after it, up to the next mask
// end object, are drawn through its mask effect. The image itself is not drawn.
class CMaskBeginObject : public CImageObject {
public:
    explicit CMaskBeginObject(CScene& scene);
    ~CMaskBeginObject() override;

    std::unique_ptr<CSceneObject> Clone() const override;
    // The image's loading, then a new mask effect over its texture.
    bool FinishLoading() override;
    void Unload() override;
    // Pushes the mask effect onto the scene's render effect stack.
    void Draw(zj::graphics::CRenderer& renderer) override;
    // The image's work, then the mask points at the new texture.
    bool SetImageId(const zj::core::CKeyString& id) override;
    bool SetImage(std::shared_ptr<zj::graphics::CTexture> texture) override;

    zj::graphics::CRenderMaskEffect* GetMaskEffect() const { return m_mask.get(); }

protected:
    // The image part and, when the source has a mask effect, one of its own.
    CMaskBeginObject(const CMaskBeginObject& other);

private:
    void RetargetMask();

    std::unique_ptr<zj::graphics::CRenderMaskEffect> m_mask;
};

// Ends the masking of the last mask begin object: its drawing pops the scene's render
// effect stack.
class CMaskEndObject : public CImageObject {
public:
    explicit CMaskEndObject(CScene& scene);
    ~CMaskEndObject() override;

    std::unique_ptr<CSceneObject> Clone() const override;
    void Draw(zj::graphics::CRenderer& renderer) override;

protected:
    CMaskEndObject(const CMaskEndObject& other) = default;
};

} // namespace qe
