#pragma once

// A 2D sprite particle emitter: a parameter record says where particles are born, how
// they leave, what acts on them and how they change over their life; the system spawns
// them at a rate, moves them with Euler steps in milliseconds on its own game-time
// timer and draws each one as a textured, turned, coloured quad. Main thread only.
#include "engine/graphics/ParticleParams.h"
#include "engine/res/AssetDependencies.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::core {
class CTimer;
}

namespace zj::graphics {

class CRenderer;
class CTexture;

struct SParticleColor8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

struct SParticle {
    float angle;
    float angleRateFirst; // per ms, first half of life
    float angleRateSecond;
    float size;
    float sizeRateFirst;
    float sizeRateSecond;
    float gravity;
    float wind;
    float radialAcc;
    float tangentialAcc;
    uint16_t lifeTime; // ms
    uint16_t age;      // ms, saturating
    SParticleColor8 startColor;
    SParticleColor8 midColor;
    SParticleColor8 endColor;
    float x;
    float y;
    float vx; // units per second
    float vy;
    int16_t birthX;
    int16_t birthY;
};

class CParticleSystem : public zj::res::IAssetDependencies {
public:
    static constexpr uint32_t kMaxParticles = 512;
    static constexpr uint16_t kMaxLifeTime = 65500;

    // Takes ownership of timer (destroyed with CTimer::Destroy); it may be null.
    explicit CParticleSystem(zj::core::CTimer* timer);
    ~CParticleSystem() override;
    // A copy has the particles and parameters of other and a clone of its timer.
    CParticleSystem(const CParticleSystem& other);
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // Copies the record of id from the particles factory (loading it on demand), resolves
    // its texture and sizes the particle vector's maximum.
    bool Load(const zj::core::CKeyString& id);
    void Reset();
    // Runs time ms in steps of step ms (step must not be 0), moving the timer with them.
    void Advance(uint32_t time, uint32_t step);
    // One frame: the timer's last delta.
    void Tick();
    bool PauseTimer(bool pause);
    bool IsPaused() const;
    void SetTimer(zj::core::CTimer* timer);
    zj::core::CTimer* GetTimer() const { return m_timer; }
    void SetPosition(float x, float y);
    void SetEmission(float rate);
    void SetEmitterSize(float width, float height);
    bool SetTexture(const zj::core::CKeyString& id);
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Render(CRenderer& renderer);

    // What the owner reads and writes directly.
    float GetEmissionRotation() const { return m_emissionRotation; }
    void SetEmissionRotation(float angle) { m_emissionRotation = angle; }
    float GetParticleScaleX() const { return m_scaleX; }
    float GetParticleScaleY() const { return m_scaleY; }
    void SetParticleScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    uint32_t GetFlags() const { return m_params.flags; }
    void SetFlags(uint32_t flags) { m_params.flags = flags; }
    bool IsAdditive() const { return (m_params.flags & kParticleAdditive) != 0; }
    void SetAdditive(bool additive);
    float GetEmission() const { return m_params.emission; }
    float GetEmitterWidth() const { return m_params.emitterWidth; }
    float GetEmitterHeight() const { return m_params.emitterHeight; }
    float GetPositionX() const { return m_params.posX; }
    float GetPositionY() const { return m_params.posY; }
    const zj::core::CKeyString& GetTextureId() const { return m_params.texId.View(); }
    const zj::core::CKeyString& GetAssetId() const { return m_params.assetId.View(); }
    const std::shared_ptr<CTexture>& GetTexture() const { return m_texture; }

    // State for tests and tools.
    const SParticleParams& GetParams() const { return m_params; }
    int32_t GetMaxParticles() const { return m_params.maxParticles; }
    uint32_t GetParticleCount() const { return m_count; }
    const SParticle& GetParticle(uint32_t index) const { return m_particles[index]; }
    uint32_t GetSimulatedTime() const { return m_simulatedTime; }
    float GetMotionAngle() const { return m_motionAngle; }

private:
    void Emit(uint32_t dt);
    void Simulate(uint32_t dt);
    uint32_t BirthCount(uint32_t dt);
    void Birth(SParticle& particle, float f, float dt);
    void BirthOffset(float& ox, float& oy) const;
    void BirthColors(SParticle& particle) const;
    void BirthSizeAndSpin(SParticle& particle) const;
    void Move(SParticle& particle, float dt, float s) const;

    std::vector<SParticle> m_particles;
    SParticleParams m_params;
    zj::core::CTimer* m_timer;
    // Shared with the graphics factory, which may release the image while we draw.
    std::shared_ptr<CTexture> m_texture;
    float m_motionAngle = 0;
    uint32_t m_simulatedTime = 0;
    float m_previousX;
    float m_previousY;
    float m_estimate = -1;
    float m_accumulator = 0;
    float m_emissionRotation = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_windX = 1;
    float m_windY = 0;
    bool m_burstPending = true;
    bool m_automaticMaximum = true;
    bool m_interpolateBirths = true;
    bool m_positionKnown = false;
    uint16_t m_count = 0;
};

} // namespace zj::graphics
