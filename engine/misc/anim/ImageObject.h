#pragma once

#include "engine/misc/anim/ClipObject.h"

#include <memory>

namespace zj::graphics {
class CTexture;
}

namespace zj::misc::anim {

// The clip object that draws an image asset as a free quad: its corners may shear and
// stretch it. An animated image runs on the object's own time, which grows by every frame
// the clip updates and starts over whenever the object resumes.
class CImageObject : public CClipObject {
public:
    static const char* const kTypeName;

    // The image of id from the graphics factory, at its natural size.
    explicit CImageObject(const zj::core::CKeyString& imageId);
    CImageObject(const CImageObject& other) = default;
    ~CImageObject() override;

    // Changes the image only; the corners stay.
    void SetImage(const zj::core::CKeyString& imageId);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    void Tick() override;
    const zj::core::CKeyString& GetAssetId() override;
    zj::misc::CVector2 GetPosition() override { return m_geometry.position; }
    // Changes below 0.1 in every coordinate are ignored.
    void SetCorners(const ClipCorners& corners) override;
    ClipCorners GetCorners() override { return m_geometry.corners; }
    void ResetCorners() override;
    // Changes of 0.001 or less are ignored.
    void SetAngle(float radians) override;
    float GetAngle() override { return m_geometry.angle; }
    void SetColor(const zj::graphics::CColor& color) override { m_color = color; }
    zj::graphics::CColor GetColor() override { return m_color; }
    void SetAdditive(bool additive) override { m_additive = additive; }
    bool GetAdditive() override { return m_additive; }
    int32_t GetFlip() override { return m_flip; }
    void SetFlip(int32_t bits) override;
    int32_t GetControlFlags() override { return 0; }
    void SetControlFlags(int32_t) override {}
    ClipGeometry GetGeometry() override { return m_geometry; }
    void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths) override;
    const char* GetTypeName() override { return kTypeName; }
    std::unique_ptr<CClipObject> Clone() override;
    void Resume() override;
    bool PrepareResources() override;
    // Moves below 0.1 on both axes are ignored.
    void SetPositionRaw(const zj::misc::CVector2& position) override;

    const std::shared_ptr<zj::graphics::CTexture>& GetTexture() const { return m_texture; }
    int32_t GetAnimationTime() const { return m_animationTime; }
    // The quad must be rebuilt before it is drawn.
    bool IsDirty() const { return m_dirty; }
    // The quad last drawn, flips applied.
    const zj::misc::CVector2* GetWorldCorners() const { return m_world; }

private:
    void RebuildQuad();

    // Shared with the graphics factory, so the image stays while the object draws it.
    std::shared_ptr<zj::graphics::CTexture> m_texture;
    ClipGeometry m_geometry{{0, 0}, {}, 0};
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    int32_t m_animationTime = 0;
    zj::misc::CVector2 m_world[4] = {};
    int32_t m_flip = 0;
    bool m_additive = false;
    bool m_dirty = false;
};

} // namespace zj::misc::anim
