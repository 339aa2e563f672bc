#pragma once

#include "engine/graphics/ParticleSystem.h"
#include "engine/misc/anim/ClipObject.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>

namespace zj::misc::anim {

// The clip object that runs a particle system. Keypoints move, turn, scale and colour it;
// it turns those into the system's emitter position, emission angle, emitter area,
// emission and particle scale, or into a drawing transform, as its record's "fix_emit"
// and "scale" say. The keypoints' control flags start, restart and freeze the emission.
class CParticleObject : public CClipObject {
public:
    static const char* const kTypeName;
    // The simulation runs ahead in steps of this many ms.
    static constexpr uint32_t kAdvanceStep = 20;
    // The smallest emitter area side the corners are measured against.
    static constexpr float kMinimumSide = 50;

    explicit CParticleObject(const zj::core::CKeyString& particleId);
    CParticleObject(const CParticleObject& other);
    ~CParticleObject() override;

    // Resets the system, loads it by id (an empty id loads nothing), runs it ahead by the
    // advance time and takes its emission and emitter area as the base ones.
    void LoadSystem(const zj::core::CKeyString& id);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    void Tick() override { m_system.Tick(); }
    const zj::core::CKeyString& GetAssetId() override { return m_system.GetAssetId(); }
    zj::misc::CVector2 GetPosition() override { return m_position; }
    void SetCorners(const ClipCorners& corners) override;
    ClipCorners GetCorners() override;
    void ResetCorners() override;
    void SetAngle(float radians) override;
    float GetAngle() override { return m_angle; }
    void SetColor(const zj::graphics::CColor& color) override { m_color = color; }
    zj::graphics::CColor GetColor() override { return m_color; }
    void SetAdditive(bool additive) override { m_system.SetAdditive(additive); }
    bool GetAdditive() override { return m_system.IsAdditive(); }
    int32_t GetFlip() override { return m_flip; }
    void SetFlip(int32_t bits) override { m_flip = bits; }
    int32_t GetControlFlags() override { return m_controlFlags; }
    void SetControlFlags(int32_t bits) override;
    void ReloadAssets() override;
    void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths) override;
    const char* GetTypeName() override { return kTypeName; }
    std::unique_ptr<CClipObject> Clone() override;
    void Resume() override;
    bool PrepareResources() override;
    void SetPositionRaw(const zj::misc::CVector2& position) override;

    zj::graphics::CParticleSystem& GetSystem() { return m_system; }
    uint32_t GetAdvanceTime() const { return m_advanceTime; }
    bool IsFixedEmitter() const { return m_fixedEmitter; }
    bool IsScaled() const { return m_scaleFlag; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetBaseEmission() const { return m_baseEmission; }

private:
    void AdvanceSystem() { m_system.Advance(m_advanceTime, kAdvanceStep); }
    float Width() const { return std::max(m_nativeWidth, kMinimumSide); }
    float Height() const { return std::max(m_nativeHeight, kMinimumSide); }
    bool HasStartKeypoint() const;

    zj::graphics::CParticleSystem m_system;
    // The id last loaded, kept for the dependencies when the load failed.
    zj::res::CAssetKey m_particleId;
    float m_angle = 0;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    uint32_t m_advanceTime = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_nativeWidth = 0;
    float m_nativeHeight = 0;
    float m_baseEmission = 0;
    int32_t m_flip = 0;
    int32_t m_controlFlags = 0;
    zj::misc::CVector2 m_position{0, 0};
    bool m_scaleFlag = false;
    bool m_fixedEmitter = true;
    bool m_loaded = false;
};

} // namespace zj::misc::anim
