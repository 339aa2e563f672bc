/*
 * Presents a nested clip through the interface shared by all clip objects. The inline overrides
 * mostly forward to that clip, which is the one holder of the state they touch, so nothing has to
 * be kept in step here. The only state added is the key the clip was loaded from.
 */
#pragma once

#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipObject.h"

namespace zj::misc::anim {

// The clip object that nests a whole clip: its position, size, angle, colour, flips,
// blending and playback are the nested clip's.
class CClipViewObject : public CClipObject {
public:
    static const char* const kTypeName;

    CClipViewObject();
    // Clone builds its result with this constructor, so a member added to the class must be copied
    // there too.
    CClipViewObject(const CClipViewObject& other);
    ~CClipViewObject() override;

    // Loads the nested clip at its native size.
    void SetClip(const zj::core::CKeyString& id);
    // Loading another clip through this reference leaves m_clipId unchanged, so GetAssetId and
    // GetDependencies would go on reporting the key last given to SetClip.
    CClip& GetClip() { return m_clip; }

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    // Visibility is tested in Draw and not here, so a hidden clip is still updated.
    void Tick() override { m_clip.Update(); }
    const zj::core::CKeyString& GetAssetId() override { return m_clipId; }
    zj::misc::CVector2 GetPosition() override { return m_clip.GetPosition(); }
    // The corners give the displayed size.
    void SetCorners(const ClipCorners& corners) override;
    ClipCorners GetCorners() override;
    void ResetCorners() override;
    void SetAngle(float radians) override { m_clip.SetAngle(radians); }
    float GetAngle() override { return m_clip.GetAngle(); }
    void SetColor(const zj::graphics::CColor& color) override { m_clip.SetColor(color); }
    zj::graphics::CColor GetColor() override { return m_clip.GetColor(); }
    void SetAdditive(bool additive) override { m_clip.SetAdditive(additive); }
    bool GetAdditive() override { return m_clip.IsAdditive(); }
    int32_t GetFlip() override { return m_clip.GetFlip(); }
    void SetFlip(int32_t bits) override { m_clip.SetFlip(bits); }
    // Flips are a bit set: with 1 set, adding 2 gives 3, and removing 1 then leaves 2.
    void AddFlip(int32_t bits) override { m_clip.SetFlip(m_clip.GetFlip() | bits); }
    void RemoveFlip(int32_t bits) override { m_clip.SetFlip(m_clip.GetFlip() & ~bits); }
    // Control flags are not kept for this kind of object: a write is dropped and a read gives 0.
    int32_t GetControlFlags() override { return 0; }
    void SetControlFlags(int32_t) override {}
    void ReloadAssets() override { m_clip.ReloadAssets(); }
    void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths) override;
    const char* GetTypeName() override { return kTypeName; }
    std::unique_ptr<CClipObject> Clone() override;
    void SetMuted(bool muted) override;
    void StopAllSounds() override;
    void SeekTime(int32_t ms, bool evaluate, ClipTransform transform) override;
    void SetTime(int32_t ms, bool evaluate, ClipTransform transform) override;
    void Resume() override;
    void Pause() override;
    void Rewind() override;
    bool PrepareResources() override { return true; }
    void SetPositionRaw(const zj::misc::CVector2& position) override { m_clip.SetPosition(position); }

private:
    zj::res::CAssetKey m_clipId;
    CClip m_clip;
};

} // namespace zj::misc::anim
