#pragma once

#include "engine/core/Color.h"
#include "engine/res/KeyStringValue.h"
#include "qe/SceneObject.h"

#include <memory>

namespace zj::graphics {
class CTexture;
}

namespace qe {

// An image of the graphics factory, placed by its centre, sized, turned, mirrored and
// tinted; an animated image plays on its level's action clock.
class CImageObject : public CSceneObject {
public:
    static constexpr uint32_t kFlipH = 1;
    static constexpr uint32_t kFlipV = 2;

    explicit CImageObject(CScene& scene);
    ~CImageObject() override;

    // The common step, then position, size, angle, colour, image id and flips of the payload.
    void LoadFromRecord(const uint8_t* record);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Update() override;
    bool HitTest(const platform::POINT& point) override;
    uint32_t GetType() const override { return kTypeImage; }
    std::unique_ptr<CSceneObject> Clone() const override;
    void SetPosition(float x, float y) override { m_position = {x, y}; }
    zj::misc::CVector2 GetPosition() const override { return m_position; }
    zj::misc::CVector2 GetSize() const override { return m_size; }
    void SetSize(float x, float y) override { m_size = {x, y}; }
    float GetAngle() const override { return m_angle; }
    void SetAngle(float radians) override { m_angle = radians; }
    // Takes the texture of the image id; a hidden image does not prepare its device texture.
    bool FinishLoading() override;
    void Unload() override;
    void Draw(zj::graphics::CRenderer& renderer) override;

    // Added slots.
    virtual std::shared_ptr<zj::graphics::CTexture> GetImage() const { return m_texture; }
    virtual std::shared_ptr<zj::graphics::CTexture> GetMaskImage() const { return m_texture; }
    // Stores the id and, on an open scene, loads it at once; true.
    virtual bool SetImageId(const zj::core::CKeyString& id);
    // False on a scene that is not open; else takes the texture and its id.
    virtual bool SetImage(std::shared_ptr<zj::graphics::CTexture> texture);

    // Animation: the time of frame n's start, time 0, hold, speed factor, and the length
    // in ms divided by the speed (0 without an animated texture).
    void SetFrame(uint32_t n);
    void RewindAnimation() { m_animationTime = 0; }
    void SetAnimationHold(bool hold) { m_hold = hold; }
    // The game's name for the hold.
    void SetPaused(bool paused) { SetAnimationHold(paused); }
    bool IsAnimationHeld() const { return m_hold; }
    void SetAnimationSpeed(float speed) { m_animationSpeed = speed; }
    float GetAnimationSpeed() const { return m_animationSpeed; }
    int32_t GetAnimationLength() const;
    int32_t GetAnimationTime() const { return m_animationTime; }

    const zj::graphics::CColor& GetColor() const { return m_color; }
    void SetColor(const zj::graphics::CColor& color) { m_color = color; }
    const zj::core::CKeyString& GetImageId() const { return m_imageId; }
    uint32_t GetFlipBits() const { return m_flip; }
    void SetFlipBits(uint32_t bits) { m_flip = bits; }

protected:
    // Every field; the texture is shared.
    CImageObject(const CImageObject& other);

    // The image's work of SetImageId and SetImage, without a derived class's additions.
    bool ApplyImageId(const zj::core::CKeyString& id);
    bool ApplyImage(std::shared_ptr<zj::graphics::CTexture> texture);

private:
    // The frame drawn now: -1 for a still texture.
    uint32_t CurrentFrame() const;
    // Whether the texture's pixel at (x, y) of the current frame is not transparent.
    bool PixelHit(int32_t x, int32_t y) const;

    std::shared_ptr<zj::graphics::CTexture> m_texture;
    zj::misc::CVector2 m_position{0, 0};
    zj::misc::CVector2 m_size{0, 0};
    float m_angle = 0;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    uint32_t m_flip = 0;
    int32_t m_animationTime = 0;
    float m_animationSpeed = 1.0f;
    bool m_hold = false;
    zj::res::CAssetKey m_imageId;
};

} // namespace qe
