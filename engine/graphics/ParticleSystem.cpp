/*
 * Turns one parameter record into moving quads: Load copies and checks the record, Tick or Advance
 * steps the particles, and Render hands their quads to the renderer's batch. Live particles fill
 * the first m_count slots of m_particles; the slots behind them are spare. Each step runs Simulate
 * before Emit, so the dead free their slots before newborns take them, and a newborn is not moved
 * in its own step. SetPosition leaves the previous position and the motion angle for the births
 * that follow. All random values come from one shared generator, so the order and number of draws
 * decide what a given seed produces.
 */
#include "engine/graphics/ParticleSystem.h"

#include "engine/core/AppSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/graphics/Clipping.h"
#include "engine/graphics/FillStatistics.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zj::graphics {

using zj::misc::CMatrix3;

namespace {

// Birth points are 16-bit: far positions saturate instead of wrapping.
int16_t Saturate16(float value)
{
    // The test is negated so that NaN lands here too and becomes 0; converting NaN or an
    // out-of-range float to int16_t is undefined. For example, 40000 gives 32767 and -2.7 gives
    // -2.
    if (!(value > -32768.0f))
        return value != value ? 0 : -32768;
    if (value > 32767.0f)
        return 32767;
    return static_cast<int16_t>(value);
}

// Clamps to 0..255 and drops the fraction; NaN fails the comparison and gives 0.
uint8_t ColorByte(float value)
{
    return value > 0 ? static_cast<uint8_t>(std::min(value, 255.0f)) : 0;
}

// t is not limited to 0..1, so a caller that may pass more has to clamp the result, as Render
// does.
float Lerp(float from, float to, float t)
{
    return (to - from) * t + from;
}

CRenderVertex Vertex(float x, float y, float u, float v, uint32_t argb)
{
    return {x, y, 0, 1, argb, 0, u, v};
}

} // namespace

// The previous position is read from m_params, which works because m_params is declared before it
// in the class and so is initialised first.
CParticleSystem::CParticleSystem(zj::core::CTimer* timer)
    : m_params(SParticleParams::MakeDefault())
    , m_timer(timer)
    , m_previousX(m_params.posX)
    , m_previousY(m_params.posY)
{
}

CParticleSystem::~CParticleSystem()
{
    if (m_timer != nullptr)
        zj::core::CTimer::Destroy(m_timer);
}

// The timer is cloned because each system destroys its own in the destructor; a shared pointer
// value would be destroyed twice. The texture is reference counted and can be shared.
CParticleSystem::CParticleSystem(const CParticleSystem& other)
    : m_particles(other.m_particles)
    , m_params(other.m_params)
    , m_timer(other.m_timer != nullptr ? other.m_timer->Clone() : nullptr)
    , m_texture(other.m_texture)
    , m_motionAngle(other.m_motionAngle)
    , m_simulatedTime(other.m_simulatedTime)
    , m_previousX(other.m_previousX)
    , m_previousY(other.m_previousY)
    , m_estimate(other.m_estimate)
    , m_accumulator(other.m_accumulator)
    , m_emissionRotation(other.m_emissionRotation)
    , m_scaleX(other.m_scaleX)
    , m_scaleY(other.m_scaleY)
    , m_windX(other.m_windX)
    , m_windY(other.m_windY)
    , m_burstPending(other.m_burstPending)
    , m_automaticMaximum(other.m_automaticMaximum)
    , m_interpolateBirths(other.m_interpolateBirths)
    , m_positionKnown(other.m_positionKnown)
    , m_count(other.m_count)
{
}

bool CParticleSystem::Load(const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return false;
    zj::res::CParticlesFactory* factory = zj::res::GetParticlesFactory();
    const void* record = factory != nullptr ? factory->GetResource(id) : nullptr;
    if (record == nullptr) {
        zj::core::GetLog().Write("particle", 3, "cannot load particle: %s", id.GetText());
        return false;
    }
    // Checked in a local copy first, so that a Load that returns false leaves the current
    // parameters, texture and particles as they were.
    SParticleParams params;
    std::memcpy(&params, record, sizeof params);
    // The copy may come from a package: its key strings are checked and hashed here.
    if (!params.assetId.IsValid() || !params.texId.IsValid()) {
        zj::core::GetLog().Write("particle", 3, "cannot load particle: %s", id.GetText());
        return false;
    }
    params.assetId.Normalise();
    params.texId.Normalise();
    m_params = params;
    // The next SetPosition then takes its point as the previous one too, so first births are not
    // spread along a line from the record's own position.
    m_positionKnown = false;
    // Angle 0 blows towards +x here, while a start direction of 0 in Birth points towards -y.
    m_windX = std::cos(m_params.windDirection);
    m_windY = std::sin(m_params.windDirection);
    // Dropped before the lookup: if the new texture is missing, Load still succeeds and the
    // particles are simulated, but Render draws nothing instead of using the old image.
    m_texture.reset();
    if (!m_params.texId.IsEmpty()) {
        // SetTexture assigns m_params.texId, so it gets a separate copy of the key and not a view
        // of the field it writes.
        zj::res::CAssetKey texture;
        zj::res::CopyKey(texture, m_params.texId.View());
        if (!SetTexture(texture))
            zj::core::GetLog().Write("particle", 2, "texture not found: %s", texture.GetText());
    }

    // m_estimate is the number of slots needed per unit of emission. It is 1 for a burst, where
    // emission is itself the count; otherwise it is the longest life in seconds with half as much
    // again in reserve. A value of -1 tells SetEmission to leave the maximum alone.
    m_estimate = 1;
    if (m_automaticMaximum) {
        const bool burst = (m_params.flags & kParticleBurst) != 0;
        if (!burst) {
            float life = m_params.lifeTimeMax;
            if ((m_params.flags & kParticleEndless) == 0)
                life = std::min(life, m_params.systemLifeTime);
            m_estimate = life / 1000.0f * 1.5f;
        }
        // With 20 particles per second and a longest life of 2000 ms in an endless system, the
        // estimate is 2000 / 1000 * 1.5 = 3 and n is 60. A record maximum of 50 is smaller, so it
        // stays and the estimate is switched off; a maximum of 200 is lowered to 60.
        const int32_t n = zj::core::TruncateMilliseconds(static_cast<double>(m_params.emission) * m_estimate);
        if (m_params.maxParticles < n)
            m_estimate = -1;
        else
            m_params.maxParticles = n;
    } else {
        m_estimate = -1;
    }
    // Compared unsigned, so a negative maximum is the largest too.
    m_params.maxParticles = static_cast<int32_t>(std::min(static_cast<uint32_t>(m_params.maxParticles), kMaxParticles));
    return true;
}

void CParticleSystem::Reset()
{
    if (m_timer != nullptr)
        m_timer->total = 0;
    m_simulatedTime = 0;
    // Lets a burst system fire once more; BirthCount clears this after the one burst.
    m_burstPending = true;
    m_count = 0;
    m_particles.clear();
}

void CParticleSystem::Advance(uint32_t time, uint32_t step)
{
    if (time == 0 || step == 0)
        return;
    const int32_t t0 = m_timer != nullptr ? m_timer->total : 0;
    uint32_t done = 0;
    // Whole steps run while they end before time, and the rest follows after the loop. For time
    // 100 and step 30 the steps are 30, 30, 30 and 10; when time is not above step, the loop is
    // skipped and one step of the full time runs.
    for (uint32_t d = step; d < time; d += step) {
        if (m_timer != nullptr)
            m_timer->total = t0 + static_cast<int32_t>(d);
        Simulate(step);
        Emit(step);
        done = d;
    }
    if (m_timer != nullptr)
        m_timer->total = t0 + static_cast<int32_t>(time);
    Simulate(time - done);
    Emit(time - done);
}

void CParticleSystem::Tick()
{
    // A negative delta counts as 0, since the cast to unsigned would otherwise turn it into a huge
    // step. A pending burst is still released when the delta is 0.
    const int32_t delta = m_timer != nullptr ? std::max(m_timer->lastDelta, 0) : 0;
    Simulate(static_cast<uint32_t>(delta));
    Emit(static_cast<uint32_t>(delta));
}

bool CParticleSystem::PauseTimer(bool pause)
{
    // False means that there is no timer to pause; IsPaused likewise reports false without one.
    if (m_timer == nullptr)
        return false;
    m_timer->Pause(pause);
    return true;
}

bool CParticleSystem::IsPaused() const
{
    return m_timer != nullptr && m_timer->IsPaused();
}

void CParticleSystem::SetTimer(zj::core::CTimer* timer)
{
    // Setting the timer already held must not destroy it, hence the comparison. Any other previous
    // timer is destroyed here, so pointers to it obtained from GetTimer become invalid.
    if (m_timer != nullptr && m_timer != timer)
        zj::core::CTimer::Destroy(m_timer);
    m_timer = timer;
}

void CParticleSystem::SetPosition(float x, float y)
{
    const float dx = x - m_params.posX;
    const float dy = y - m_params.posY;
    const int16_t bx = Saturate16(dx);
    const int16_t by = Saturate16(dy);
    const bool carry = (m_params.flags & kParticleMoveWithEmitter) != 0;
    // Birth points shift with the emitter in every case, as they are the centres of the radial and
    // tangential acceleration in Move. The particles themselves are carried only with
    // kParticleMoveWithEmitter.
    for (uint32_t i = 0; i < m_count; ++i) {
        SParticle& p = m_particles[i];
        p.birthX = Saturate16(static_cast<float>(p.birthX) + bx);
        p.birthY = Saturate16(static_cast<float>(p.birthY) + by);
        if (carry) {
            p.x += dx;
            p.y += dy;
        }
    }
    m_motionAngle = 0;
    // A move this small has no usable direction and would divide by a length near 0, so the angle
    // stays 0.
    if ((m_params.flags & kParticleTurnWithMotion) != 0 && (std::fabs(dx) > 1e-4f || std::fabs(dy) > 1e-4f)) {
        const float length = std::sqrt(dx * dx + dy * dy);
        const float ux = dx / length;
        // Rounding can push the quotient slightly past 1, for which acos returns NaN.
        const float uy = std::clamp(dy / length, -1.0f, 1.0f);
        // The angle is 0 for a move towards +y and -pi/2 for one towards +x. Added to a direction
        // of 0 in Birth, it sends particles against the motion: moving towards +x gives sin(-pi/2)
        // = -1, a velocity towards -x.
        m_motionAngle = std::acos(uy);
        if (ux > 0)
            m_motionAngle = -m_motionAngle;
    }
    // The first call after Load has no earlier point, so both positions become the new one and
    // births are not interpolated over the jump.
    if (m_positionKnown) {
        m_previousX = m_params.posX;
        m_previousY = m_params.posY;
    } else {
        m_previousX = x;
        m_previousY = y;
        m_positionKnown = true;
    }
    m_params.posX = x;
    m_params.posY = y;
}

void CParticleSystem::SetEmission(float rate)
{
    // Zero, negative and NaN rates all stop the emission; the maximum is kept.
    if (!(rate > 0)) {
        m_params.emission = 0;
        return;
    }
    if (m_estimate > 0) {
        // The maximum is only ever raised here, up to kMaxParticles. With an estimate of 3, a rate
        // of 40 asks for 120 slots; going back to 20 leaves the 120 in place. Emit enlarges the
        // vector when it next has births.
        const int32_t wanted = zj::core::TruncateMilliseconds(static_cast<double>(m_estimate) * rate);
        if (wanted > m_params.maxParticles)
            m_params.maxParticles = std::min<int32_t>(wanted, kMaxParticles);
    }
    m_params.emission = rate;
}

void CParticleSystem::SetEmitterSize(float width, float height)
{
    m_params.emitterWidth = width;
    m_params.emitterHeight = height;
}

void CParticleSystem::SetAdditive(bool additive)
{
    if (additive)
        m_params.flags |= kParticleAdditive;
    else
        m_params.flags &= ~static_cast<uint32_t>(kParticleAdditive);
}

bool CParticleSystem::SetTexture(const zj::core::CKeyString& id)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    std::shared_ptr<CTexture> texture = factory != nullptr ? factory->GetImage(id) : nullptr;
    // On a miss both the current texture and its id stay unchanged.
    if (!texture)
        return false;
    m_texture = std::move(texture);
    m_params.texId.Assign(id);
    return true;
}

zj::core::Result CParticleSystem::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    // Appends to the list without clearing it. The id is reported even when Load could not find
    // the texture, because texId keeps the record's value then.
    if (list != nullptr && !m_params.texId.IsEmpty()) {
        list->emplace_back();
        zj::res::CopyKey(list->back(), m_params.texId.View());
    }
    return zj::core::kResultOk;
}

uint32_t CParticleSystem::BirthCount(uint32_t dt)
{
    // A burst releases its whole count at once and ignores the accumulator, the system's life time
    // and kParticleEmissionStopped.
    if ((m_params.flags & kParticleBurst) != 0) {
        if (!m_burstPending)
            return 0;
        m_burstPending = false;
        return m_params.emission > 0 ? static_cast<uint32_t>(std::min(m_params.emission, 65535.0f)) : 0;
    }
    const bool endless = (m_params.flags & kParticleEndless) != 0;
    // Simulate has already added this step to m_simulatedTime, so the step that reaches
    // systemLifeTime emits nothing.
    if (!endless && !(m_params.systemLifeTime > static_cast<float>(m_simulatedTime)))
        return 0;
    m_accumulator += static_cast<float>(dt);
    // Clearing the accumulator keeps a stopped emitter from saving up time and releasing it all in
    // one flood when it starts again.
    if (!(m_params.emission > 0) || (m_params.flags & kParticleEmissionStopped) != 0) {
        m_accumulator = 0;
        return 0;
    }
    // The remainder carries over so that the rate holds at any frame length. At 20 per second the
    // period is 50 ms: 120 ms in the accumulator gives 2 births and leaves 20 ms for the next
    // step.
    const float period = 1000.0f / m_params.emission;
    const float n = std::floor(m_accumulator / period);
    if (!(n >= 1)) // also NaN
        return 0;
    m_accumulator -= n * period;
    return static_cast<uint32_t>(std::min(n, 65535.0f));
}

void CParticleSystem::Emit(uint32_t dt)
{
    if ((m_params.flags & kParticleTurnWithMotion) == 0)
        m_motionAngle = 0;
    const uint32_t n = BirthCount(dt);
    if (n == 0)
        return;
    // A negative maximum would become a huge unsigned number, so it counts as 0.
    const auto maximum = static_cast<uint32_t>(std::max(m_params.maxParticles, 0));
    if (m_particles.size() < maximum)
        m_particles.resize(maximum);
    for (uint32_t i = 0; i < n; ++i) {
        // f spreads the births back over the step: 0 is born now, values near 1 almost a full step
        // ago. With 4 births in 40 ms the ages are 0, 10, 20 and 30 ms.
        const float f = static_cast<float>(i) / static_cast<float>(n);
        // Such a particle would have outlived the longest possible life before the step ended, so
        // it takes no slot.
        if (f * static_cast<float>(dt) > m_params.lifeTimeMax)
            continue;
        // Births that find no slot are lost, not postponed, as BirthCount has already taken their
        // time. The youngest come first and so are the ones kept.
        if (m_count >= maximum)
            break;
        // The slot may still hold a dead particle, so Birth has to set every field of SParticle.
        Birth(m_particles[m_count++], f, static_cast<float>(dt));
    }
}

void CParticleSystem::BirthOffset(float& ox, float& oy) const
{
    const float w = m_params.emitterWidth;
    const float h = m_params.emitterHeight;
    const bool outline = (m_params.flags & kParticleOutline) != 0;
    // An emitter type that matches no branch gives births at the centre.
    ox = 0;
    oy = 0;
    if (m_params.emitterType == kEmitterRectangle && !outline) {
        oy = ParticleRandom() * h - h / 2;
        ox = ParticleRandom() * w - w / 2;
    } else if (m_params.emitterType == kEmitterRectangle) {
        // Along the outline from the top right corner: top, right, bottom, left edge.
        const float l = ParticleRandom() * (2 * h + 2 * w);
        // With w = 100 and h = 40 the outline is 280 long. A draw of l = 120 falls on the right
        // edge: ox = 50 and oy = -20 + (140 - 120) = 0, its middle.
        if (l < w) {
            ox = w / 2 - l;
            oy = -h / 2;
        } else if (l < w + h) {
            ox = w / 2;
            oy = -h / 2 + (w + h - l);
        } else if (l < 2 * w + h) {
            ox = w / 2 - (2 * w + h - l);
            oy = h / 2;
        } else {
            ox = -w / 2;
            oy = h / 2 - (2 * w + 2 * h - l);
        }
    } else if (m_params.emitterType == kEmitterEllipse && outline) {
        const float a = ParticleRandom() * 6.29f;
        ox = std::cos(a) * w / 2;
        oy = std::sin(a) * h / 2;
    } else if (m_params.emitterType == kEmitterEllipse) {
        // Takes points in the bounding rectangle until one lies inside the ellipse. About 79
        // percent do, so three tries fail about once in a hundred; the limit keeps the number of
        // draws bounded.
        for (int attempt = 0; attempt < 3; ++attempt) {
            oy = ParticleRandom() * h - h / 2;
            ox = ParticleRandom() * w - w / 2;
            // A flat emitter has no extent on this axis, so the term is 0 instead of 0 / 0.
            const float ry = h != 0 ? oy / (h / 2) : 0;
            const float rx = w != 0 ? ox / (w / 2) : 0;
            if (ry * ry + rx * rx <= 1)
                return;
        }
        const float m = ParticleRandom();
        const float o = ParticleRandom();
        // Picks a place along the width, then a height within the ellipse at that place, so this
        // point needs no test.
        const float a = m * 3.145f;
        ox = std::cos(a) * w / 2;
        oy = (1 - 2 * o) * std::fabs(std::sin(a) * h / 2);
    }
}

void CParticleSystem::BirthColors(SParticle& particle) const
{
    const SParticleColor& base = m_params.baseColorRange;
    const SParticleColor& range = m_params.colorRange;
    const SParticleColor& start = m_params.startColor;
    const SParticleColor& mid = m_params.midColor;
    const SParticleColor& end = m_params.endColor;
    // One offset per channel is shared by all three colours, so a particle keeps its own shade
    // through life.
    const float va = ParticleRandom() * base.a;
    const float vr = ParticleRandom() * base.r;
    const float vg = ParticleRandom() * base.g;
    const float vb = ParticleRandom() * base.b;
    // The start colour also moves a random part of the way to the middle one, with a range of 255
    // meaning up to the whole way. For start 0, middle 200, range 51 and a draw of 0.5 the shift
    // is 0.5 * 200 * 51 / 255 = 20.
    const float sa = start.a + ParticleRandom() * (mid.a - start.a) * range.a / 255.0f + va;
    const float sr = start.r + ParticleRandom() * (mid.r - start.r) * range.r / 255.0f + vr;
    const float sg = start.g + ParticleRandom() * (mid.g - start.g) * range.g / 255.0f + vg;
    const float sb = start.b + ParticleRandom() * (mid.b - start.b) * range.b / 255.0f + vb;
    particle.startColor = {ColorByte(sr), ColorByte(sg), ColorByte(sb), ColorByte(sa)};
    particle.midColor = {ColorByte(mid.r + vr), ColorByte(mid.g + vg), ColorByte(mid.b + vb), ColorByte(mid.a + va)};
    particle.endColor = {ColorByte(end.r + vr), ColorByte(end.g + vg), ColorByte(end.b + vb), ColorByte(end.a + va)};
}

void CParticleSystem::BirthSizeAndSpin(SParticle& particle) const
{
    // A life of 0 has no halves: its rates stay 0 instead of dividing by 0.
    const float half = particle.lifeTime / 2.0f;
    const auto rate = [half](float change) { return half > 0 ? change / half : 0.0f; };

    const SParticleRamp& size = m_params.size;
    const float sizeBase = ParticleRandom() * size.baseRange;
    const float sizeStart = size.start + ParticleRandom() * (size.mid - size.start) * size.range + sizeBase;
    particle.size = sizeStart;
    // The rate makes size arrive at mid + sizeBase at half life, and the second rate takes it on
    // to end + sizeBase. From 1 through 2 to 0 in 1000 ms, without random parts, the rates are
    // 0.002 and -0.004 per ms.
    particle.sizeRateFirst = rate(size.mid + sizeBase - sizeStart);
    particle.sizeRateSecond = rate(size.end - size.mid);

    const SParticleRamp& spin = m_params.spin;
    const float turn = m_motionAngle + m_emissionRotation;
    const float spinBase = ParticleRandom() * spin.baseRange;
    const float spinStart = spin.start + turn + ParticleRandom() * (spin.mid - spin.start) * spin.range + spinBase;
    particle.angle = spinStart;
    // turn is in both the target and spinStart, so it rotates the particle without changing how
    // fast it spins.
    particle.angleRateFirst = rate(spinBase + spin.mid + turn - spinStart);
    particle.angleRateSecond = rate(spin.end - spin.mid);
    // The extra draw happens only with the flag set, so switching the flag shifts the random
    // sequence for everything after it.
    if ((m_params.flags & kParticleRandomSpin) != 0 && ParticleRandom() > 0.5f) {
        particle.angleRateFirst = -particle.angleRateFirst;
        particle.angleRateSecond = -particle.angleRateSecond;
    }
}

void CParticleSystem::Birth(SParticle& particle, float f, float dt)
{
    const SParticleParams& p = m_params;
    particle.age = static_cast<uint16_t>(std::min(f * dt, 65535.0f));

    float ox = 0;
    float oy = 0;
    BirthOffset(ox, oy);
    // The formulas below turn the offset by -a. Motion and emission rotation are subtracted here
    // so that the emitter's shape turns the same way as the start velocity, where they are added.
    const float a = p.emitterAngle - m_motionAngle - m_emissionRotation;
    const float bx = ox * std::cos(a) + oy * std::sin(a);
    const float by = oy * std::cos(a) - ox * std::sin(a);
    float ex = p.posX;
    float ey = p.posY;
    // Older births of the step lie closer to the previous position, which draws a trail instead of
    // clumps when the emitter moves fast.
    if (m_positionKnown && m_interpolateBirths) {
        ex += f * (m_previousX - ex);
        ey += f * (m_previousY - ey);
    }
    particle.x = ex + bx;
    particle.y = ey + by;
    particle.birthX = Saturate16(particle.x);
    particle.birthY = Saturate16(particle.y);

    particle.radialAcc = ParticleRandom() * (p.radialAccMax - p.radialAccMin) + p.radialAccMin;
    particle.gravity = ParticleRandom() * (p.gravityMax - p.gravityMin) + p.gravityMin;
    particle.wind = (p.flags & kParticleWind) != 0 ? ParticleRandom() * (p.windMax - p.windMin) + p.windMin : 0.0f;
    particle.tangentialAcc = ParticleRandom() * (p.tangentialAccMax - p.tangentialAccMin) + p.tangentialAccMin;

    // The spread is centred on the direction. An angle of 0 points towards -y, up on the screen,
    // and pi/2 towards +x.
    const float v = p.direction + m_motionAngle + m_emissionRotation - p.spread / 2 + ParticleRandom() * p.spread;
    const float speed = ParticleRandom() * (p.startSpeedMax - p.startSpeedMin) + p.startSpeedMin;
    particle.vx = std::sin(v) * speed;
    particle.vy = -std::cos(v) * speed;

    // A negative life is none; a longer one than 16 bits hold is cut.
    const float life = ParticleRandom() * (p.lifeTimeMax - p.lifeTimeMin) + p.lifeTimeMin;
    // kMaxLifeTime has to stay below 65535, where the age saturates. A life of 65535 could never
    // be exceeded by the age, and the particle would never die.
    particle.lifeTime = life > 0 ? static_cast<uint16_t>(std::min(life, static_cast<float>(kMaxLifeTime))) : 0;

    BirthColors(particle);
    BirthSizeAndSpin(particle);
}

void CParticleSystem::Move(SParticle& particle, float dt, float s) const
{
    const uint32_t flags = m_params.flags;
    // dt is in milliseconds, for the size and angle rates; s is the same step in seconds, for
    // velocities and accelerations.
    if (particle.age < particle.lifeTime / 2.0f) {
        particle.angle += particle.angleRateFirst * dt;
        particle.size += particle.sizeRateFirst * dt;
    } else {
        particle.angle += particle.angleRateSecond * dt;
        particle.size += particle.sizeRateSecond * dt;
    }

    const bool relativeToEmitter = (flags & kParticleRelativeToEmitter) != 0;
    float dx = particle.x - (relativeToEmitter ? m_params.posX : static_cast<float>(particle.birthX));
    float dy = particle.y - (relativeToEmitter ? m_params.posY : static_cast<float>(particle.birthY));
    // At the centre itself there is no direction to normalise; the near-zero vector is kept and
    // the acceleration practically vanishes.
    if (std::fabs(dx) > 1e-4f || std::fabs(dy) > 1e-4f) {
        const float length = std::sqrt(dx * dx + dy * dy);
        dx /= length;
        dy /= length;
    }
    // (dx, dy) points away from the centre, so a positive radial value pushes outwards; the
    // tangential part acts along (-dy, dx), at a right angle to it.
    float ax = particle.radialAcc * dx - particle.tangentialAcc * dy;
    float ay = particle.radialAcc * dy + particle.tangentialAcc * dx;

    if ((flags & kParticleWind) != 0) {
        float k = particle.wind;
        bool apply = true;
        if ((flags & kParticleWindBySize) != 0) {
            // For a size of 0 the division below gives no usable value, and apply keeps that
            // result out of the velocity.
            apply = particle.size > 1e-5f;
            k = (flags & kParticleWindDivided) != 0 ? k / particle.size : k * particle.size;
        }
        if (apply) {
            ax += m_windX * k;
            ay += m_windY * k;
        }
    }
    particle.vx += ax * s;
    particle.vy += ay * s;
    if ((flags & kParticleGravityBySize) == 0) {
        // Gravity acts along +y only. Scaled by size, a gravity of 100 on a particle of size 2
        // counts as 200, or as 50 with kParticleGravityDivided.
        particle.vy += particle.gravity * s;
    } else if (particle.size > 1e-5f) {
        particle.vy += (flags & kParticleGravityDivided) != 0 ? particle.gravity * s / particle.size
                                                              : particle.gravity * particle.size * s;
    }
    // The position uses the velocity just updated, so swapping these steps would change the paths.
    particle.x += particle.vx * s;
    particle.y += particle.vy * s;
}

void CParticleSystem::Simulate(uint32_t dt)
{
    const float step = static_cast<float>(dt);
    const float s = step / 1000.0f;
    uint32_t i = 0;
    while (i < m_count) {
        SParticle& particle = m_particles[i];
        // The age saturates: a long delta must not wrap a dead particle back to youth.
        particle.age = static_cast<uint16_t>(std::min<uint32_t>(particle.age + dt, 0xFFFF));
        if (particle.age > particle.lifeTime) {
            // The last live particle fills the gap, and i stays because that particle has not been
            // aged or moved yet. Removal therefore does not keep the particles, or the order they
            // are drawn in, sorted by age.
            particle = m_particles[m_count - 1];
            --m_count;
            continue;
        }
        Move(particle, step, s);
        ++i;
    }
    m_simulatedTime += dt;
    if (m_count == 0)
        m_particles.clear();
}

void CParticleSystem::Render(CRenderer& renderer)
{
    const CColor& tint = renderer.GetColor();
    // A tint without alpha would make every quad invisible, so nothing is set up or sent.
    if (!m_texture || m_count == 0 || tint.a <= 0)
        return;
    CSurface* surface = m_texture->GetSurface();
    if (surface == nullptr)
        return;
    CRenderStateStack& stack = renderer.GetStateStack();
    CRenderBatch& batch = renderer.GetBatch();
    batch.SetWantedShader(stack.GetShader());
    batch.SetWantedBlendMode(IsAdditive() ? BlendAdditive : BlendNormal);
    batch.SetWantedAlphaBlendMode(stack.GetAlphaBlendMode());
    if (batch.IsDrawingEnabled()) {
        platform::IDirect3DTexture9* deviceTexture = surface->GetTexture();
        if (deviceTexture == nullptr)
            return;
        CSurface* mask = stack.GetTextureSlots().slot1;
        batch.SetWantedTexture(0, deviceTexture);
        batch.SetWantedTexture(1, mask != nullptr ? mask->GetTexture() : nullptr);
    }

    const CMatrix3& transform = stack.GetTransform();
    const CMatrix3& view = stack.GetViewMatrix();
    const CClipRegion* clip = stack.GetClip();
    const bool skipClip = renderer.IsClipSuspended();
    const float textureWidth = m_texture->GetWidth();
    const float textureHeight = m_texture->GetHeight();
    const float baseWidth = textureWidth * m_scaleX;
    const float baseHeight = textureHeight * m_scaleY;
    const bool animated = m_texture->IsAnimated();
    const zj::res::CTexRect full = m_texture->GetFullRect();
    const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
    const bool statistics = settings != nullptr && settings->GetDebug() > 1;
    const float tr = tint.r / 255.0f;
    const float tg = tint.g / 255.0f;
    const float tb = tint.b / 255.0f;
    // Alpha is limited to 1, whereas red, green and blue may exceed 255 and brighten the
    // particles: a red of 510 doubles that channel before the clamp below.
    const float ta = std::min<int>(tint.a, 255) / 255.0f;

    for (uint32_t i = 0; i < m_count; ++i) {
        const SParticle& p = m_particles[i];
        // Written negated so that a NaN size is skipped together with tiny and negative ones.
        if (!(p.size >= 0.1f))
            continue;
        const float hw = p.size * baseWidth / 2;
        const float hh = p.size * baseHeight / 2;
        // The frame follows the particle's own age, so each one plays the animation from its
        // birth. A negative index becomes 0 before the cast to unsigned.
        const zj::res::CTexRect uv =
            animated ? m_texture->GetFrameRect(static_cast<uint32_t>(std::max(m_texture->GetFrameIndex(p.age), 0))) : full;

        const float half = p.lifeTime / 2.0f;
        const bool first = p.age < half;
        const SParticleColor8& from = first ? p.startColor : p.midColor;
        const SParticleColor8& to = first ? p.midColor : p.endColor;
        const float t = half > 0 ? (first ? p.age / half : (p.age - half) / half) : 0.0f;
        const auto channel = [t](uint8_t a, uint8_t b, float k) {
            // A newborn may be older than its own short life: with a life of 20 and an age of 30,
            // t is (30 - 10) / 10 = 2. The clamp keeps such a colour from spilling into the
            // neighbouring channels of argb.
            return static_cast<uint32_t>(std::clamp(Lerp(a, b, t) * k, 0.0f, 255.0f));
        };
        const uint32_t argb = channel(from.a, to.a, ta) << 24 | channel(from.r, to.r, tr) << 16 |
            channel(from.g, to.g, tg) << 8 | channel(from.b, to.b, tb);

        const float left = p.x - hw;
        const float right = p.x + hw;
        const float top = p.y - hh;
        const float bottom = p.y + hh;
        // Six vertices go in as two triangles sharing the diagonal from top right to bottom left;
        // the rest of the array is room for the vertices that clipping adds.
        CRenderVertex vertices[kMaxClippedVertices];
        vertices[0] = Vertex(left, top, uv.left, uv.top, argb);
        vertices[1] = Vertex(right, top, uv.right, uv.top, argb);
        vertices[2] = Vertex(left, bottom, uv.left, uv.bottom, argb);
        vertices[3] = vertices[2];
        vertices[4] = vertices[1];
        vertices[5] = Vertex(right, bottom, uv.right, uv.bottom, argb);
        int32_t count = 6;
        // Angles are in radians, so a turn below about half a degree is dropped to save the matrix
        // work.
        if (std::fabs(p.angle) > 0.01f) {
            CMatrix3 turn;
            CMatrix3 step;
            // Moves the particle's centre to the origin, turns, and moves it back before the
            // stack's transform applies; without the first move the quad would swing around the
            // origin.
            turn.MakeTranslation(-p.x, -p.y);
            CMatrix3::MakeRotation(step, p.angle);
            turn.MultiplyInPlace(step);
            step.MakeTranslation(p.x, p.y);
            turn.MultiplyInPlace(step);
            turn.MultiplyInPlace(transform);
            TransformAndClip(turn, view, clip, skipClip, vertices, count, kMaxClippedVertices);
        } else {
            TransformAndClip(transform, view, clip, skipClip, vertices, count, kMaxClippedVertices);
        }
        // Fewer than three vertices cannot form a triangle, as when the quad is clipped away.
        if (count >= 3)
            batch.AddPrimitives(PrimitiveTriangleList, vertices, static_cast<uint32_t>(count), kRenderVertexFvf,
                kRenderVertexStride);
        if (statistics) {
            // The area is that of the full quad before clipping, so it also counts particles that
            // are partly or wholly cut off.
            GetFillStatistics().AddDrawnArea(GetAssetId(), p.size * p.size * baseWidth * baseHeight, 1);
            GetFillStatistics().AddTextureArea(GetAssetId(), textureWidth * textureHeight, 1);
        }
    }
}

} // namespace zj::graphics
