#pragma once

#include "engine/core/Color.h"
#include "engine/misc/anim/Clip.h"
#include "qe/SceneObject.h"

#include <memory>

namespace zj::gui {
class CClipPrepareIterator;
}

namespace qe {

// An animation clip of the clips factory placed in a scene. Its preparation runs over
// several FinishLoading calls and is always dropped before the clip is cleared or reloaded.
class CClipObject : public CSceneObject {
public:
    // Clip flag bits.
    static constexpr uint8_t kClipUseAlpha = 1;
    static constexpr uint8_t kClipAnimation = 2;
    static constexpr uint8_t kClipPrimed = 4;

    explicit CClipObject(CScene& scene);
    ~CClipObject() override;

    // The common step, then use_alpha and the animation bit of the payload.
    void LoadFromRecord(const uint8_t* record);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Update() override;
    bool HitTest(const platform::POINT& point) override;
    uint32_t GetType() const override { return kTypeClip; }
    // The clip, its flags and payload, without a preparation.
    std::unique_ptr<CSceneObject> Clone() const override;
    void SetPosition(float x, float y) override;
    zj::misc::CVector2 GetPosition() const override;
    zj::misc::CVector2 GetSize() const override;
    void SetSize(float x, float y) override;
    float GetAngle() const override;
    void SetAngle(float radians) override;
    // Loads the clip and starts its preparation; the following calls step it.
    bool FinishLoading() override;
    void Unload() override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    // The saved flags carry the animation bit as bit 30; loading primes the clip.
    void SaveState(CSceneObjectState& state) override;
    bool LoadState(CSceneObjectState& state) override;

    // Plays from time 0 with the animation bit set.
    void PlayFromStart();
    // Back to time 0, held there, with the animation bit clear.
    void RewindToStart();
    int32_t GetDuration() const;
    void SetColor(const zj::graphics::CColor& color);
    zj::misc::anim::CClip& GetClip() { return m_clip; }
    const zj::misc::anim::CClip& GetClip() const { return m_clip; }
    uint8_t GetClipFlags() const { return m_clipFlags; }
    bool IsPreparing() const { return m_preparation != nullptr; }

protected:
    CClipObject(const CClipObject& other);

private:
    // Once per load of the payload's clip: muted, at time 0 (or its end with the
    // animation bit), its sounds stopped, the mute flag as it was.
    void Prime();
    // Drops the preparation, whose pointers are into the clip's objects.
    void DropPreparation();

    zj::misc::anim::CClip m_clip;
    uint8_t m_clipFlags = 0;
    const uint8_t* m_payload = nullptr;
    std::unique_ptr<zj::gui::CClipPrepareIterator> m_preparation;
};

} // namespace qe
