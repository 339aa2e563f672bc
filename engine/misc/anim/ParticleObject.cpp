/*
 * Runs a particle system on behalf of a clip. Loading takes the system's emission and emitter area
 * as base values, and the position, angle and corner setters push the object's placement into the
 * system relative to them. A fixed emitter is itself moved and turned; a free one is moved and
 * turned by the transform that Draw builds. The setters read the fixed-emitter and scale flags, so
 * they must run again after a flag changes, as LoadFromRecord does.
 */
#include "engine/misc/anim/ParticleObject.h"

#include "engine/core/Clock.h"
#include "engine/core/Matrix3.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cmath>

namespace zj::misc::anim {

using zj::misc::CMatrix3;
using zj::misc::CVector2;

const char* const CParticleObject::kTypeName = "particle";

namespace {

zj::core::CTimer* NewRootTimer()
{
    return zj::core::GetTimeManager().CreateTimer(nullptr);
}

} // namespace

CParticleObject::CParticleObject(const zj::core::CKeyString& particleId)
    : CClipObject(nullptr), m_system(NewRootTimer())
{
    SetPositionRaw(GetPosition());
    SetAngle(GetAngle());
    SetCorners(GetCorners());
    m_system.SetTimer(NewRootTimer());
    LoadSystem(particleId);
}

CParticleObject::CParticleObject(const CParticleObject& other) = default;

CParticleObject::~CParticleObject() = default;

void CParticleObject::LoadSystem(const zj::core::CKeyString& id)
{
    m_system.Reset();
    // The key may be the system's own record, which the load replaces.
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, id);
    m_particleId = key;
    m_loaded = key.GetLength() != 0 && m_system.Load(key);
    AdvanceSystem();
    // SetCorners multiplies these base values, not the system's current ones, so repeated scaling
    // does not compound. The current scale is not applied here; LoadFromRecord calls SetCorners
    // after loading for that.
    m_baseEmission = m_system.GetEmission();
    m_nativeWidth = m_system.GetEmitterWidth();
    m_nativeHeight = m_system.GetEmitterHeight();
}

zj::core::Result CParticleObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (list == nullptr)
        return zj::core::kErrorNull;
    // The object's own id goes in before the load is checked, so a failed load still reports which
    // asset it needs.
    list->emplace_back();
    list->back() = m_particleId;
    if (!m_loaded || m_system.GetDependencies(list, id) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    return CClipObject::GetDependencies(list, id);
}

void CParticleObject::SetPositionRaw(const CVector2& position)
{
    m_position = position;
    if (m_fixedEmitter)
        m_system.SetPosition(position.x, position.y);
}

void CParticleObject::SetCorners(const ClipCorners& corners)
{
    // The scale is the distance between opposite corners over the native side, where a side below
    // 50 counts as 50. With a native width of 20, corners 100 apart give a scale of 2 and, where
    // the emitter is resized, a width of 40.
    m_scaleX = std::fabs(corners.points[2].x - corners.points[0].x) / Width();
    m_scaleY = std::fabs(corners.points[2].y - corners.points[0].y) / Height();
    if (!m_scaleFlag) {
        // The amount of particles grows with the area.
        m_system.SetEmission(m_baseEmission * m_scaleX * m_scaleY);
        m_system.SetParticleScale(1, 1);
    } else if (m_fixedEmitter) {
        m_system.SetParticleScale(m_scaleX, m_scaleY);
    } else {
        // The drawing transform scales everything.
        m_system.SetEmission(m_baseEmission);
        m_system.SetParticleScale(1, 1);
        m_system.SetEmitterSize(m_nativeWidth, m_nativeHeight);
    }
    if (m_fixedEmitter || !m_scaleFlag)
        m_system.SetEmitterSize(m_scaleX * m_nativeWidth, m_scaleY * m_nativeHeight);
}

ClipCorners CParticleObject::GetCorners()
{
    // The inverse of SetCorners, centred on the position: feeding the result back reapplies the
    // current scale.
    const float hw = m_scaleX * Width() / 2;
    const float hh = m_scaleY * Height() / 2;
    return ClipCorners{{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}};
}

void CParticleObject::ResetCorners()
{
    m_scaleX = 1;
    m_scaleY = 1;
    SetCorners(GetCorners());
}

void CParticleObject::SetAngle(float radians)
{
    m_angle = radians;
    // A free emitter gets 0 because Draw already rotates the whole system; passing the angle too
    // would turn it twice.
    m_system.SetEmissionRotation(m_fixedEmitter ? radians : 0.0f);
}

void CParticleObject::SetControlFlags(int32_t bits)
{
    if (GetState() != kPlaying) {
        m_system.PauseTimer(false);
    } else {
        // The three tests run in this order and each reads the pause state afresh. Bits 1 and 4
        // together start a paused system, then reset and freeze it; bit 2 alone does nothing to a
        // paused one.
        if (m_system.IsPaused() && (bits & 1) != 0) {
            m_system.PauseTimer(false);
            AdvanceSystem();
        }
        if (!m_system.IsPaused() && (bits & 2) != 0) {
            m_system.Reset();
            AdvanceSystem();
        }
        if (!m_system.IsPaused() && (bits & 4) != 0) {
            m_system.Reset();
            m_system.PauseTimer(true);
        }
    }
    m_controlFlags = bits;
}

void CParticleObject::ReloadAssets()
{
    if (m_system.GetTextureId().GetLength() == 0)
        return;
    zj::res::CAssetKey texture;
    zj::res::CopyKey(texture, m_system.GetTextureId());
    m_system.SetTexture(texture);
}

void CParticleObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    if (record != nullptr && record->kind == kClipKindParticle) {
        const auto* particle = reinterpret_cast<const ClipParticleRecord*>(record);
        LoadSystem(particle->particleId.View());
        m_advanceTime = static_cast<uint32_t>(std::max(particle->advanceTime, 0));
        m_fixedEmitter = particle->fixedEmitter != 0;
        SetPositionRaw(GetPosition());
        SetAngle(GetAngle());
        SetCorners(GetCorners());
        m_scaleFlag = particle->scale != 0;
        // Repeated because SetCorners branches on the scale flag. With a fixed emitter and the
        // flag now set, this call leaves the emission alone.
        SetCorners(GetCorners());
    }
    CClipObject::LoadFromRecord(record, paths);
}

std::unique_ptr<CClipObject> CParticleObject::Clone()
{
    return std::make_unique<CParticleObject>(*this);
}

bool CParticleObject::HasStartKeypoint() const
{
    const ClipKeypoint* keypoints = GetKeypoints();
    const int count = GetKeypointCount();
    for (int i = 0; keypoints != nullptr && i < count; ++i) {
        if ((keypoints[i].controlFlags & 1) != 0)
            return true;
    }
    return false;
}

void CParticleObject::Resume()
{
    // Only a rewound object starts its emission over here. The test precedes the base call so that
    // it sees the state from before the resume.
    if (GetState() == kRewound) {
        m_system.Reset();
        if (HasStartKeypoint()) {
            // The emission waits for that keypoint.
            m_system.PauseTimer(true);
        } else {
            m_system.PauseTimer(false);
            AdvanceSystem();
        }
    }
    CClipObject::Resume();
}

bool CParticleObject::PrepareResources()
{
    if (const std::shared_ptr<zj::graphics::CTexture>& texture = m_system.GetTexture()) {
        if (zj::graphics::CSurface* surface = texture->GetSurface())
            surface->GetTexture();
    }
    return true;
}

void CParticleObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (!IsVisible() || m_color.a <= 0)
        return;
    const bool tinted = m_color.r < 255 || m_color.g < 255 || m_color.b < 255 || m_color.a < 255;
    // White at full alpha would change nothing, so the push is skipped; the pop at the end tests
    // the same flag to keep the stack balanced.
    if (tinted) {
        renderer.PushColor();
        const zj::graphics::CColor& current = renderer.GetColor();
        zj::graphics::CColor mixed(0);
        const auto mix = [](int16_t a, int16_t b) {
            // Scales one channel by the other out of 255: 200 and 128 give 100.39, cut to 100.
            return static_cast<int16_t>(std::clamp(std::trunc(a * static_cast<float>(b) / 255.0f), 0.0f, 255.0f));
        };
        mixed.r = mix(current.r, m_color.r);
        mixed.g = mix(current.g, m_color.g);
        mixed.b = mix(current.b, m_color.b);
        mixed.a = mix(current.a, m_color.a);
        renderer.SetColor(mixed);
    }
    const bool transformed = !m_fixedEmitter || m_flip != 0;
    if (transformed) {
        CMatrix3 transform;
        CMatrix3 step;
        // Moves the system's position to the origin first, so that turning, scaling and flipping
        // happen about it; the last step moves it to the object's position. With both at x 100 and
        // a horizontal flip, a particle at 110 goes to 10, -10 and then 90.
        transform.MakeTranslation(-m_system.GetPositionX(), -m_system.GetPositionY());
        const float flipX = (m_flip & 1) != 0 ? -1.0f : 1.0f;
        const float flipY = (m_flip & 2) != 0 ? -1.0f : 1.0f;
        if (m_fixedEmitter) {
            // Mirrored about the object's position.
            step.MakeScale(flipX, flipY);
            transform.MultiplyInPlace(step);
        } else {
            CMatrix3::MakeRotation(step, m_angle);
            transform.MultiplyInPlace(step);
            if (m_scaleFlag) {
                step.MakeScale(m_scaleX * flipX, m_scaleY * flipY);
                transform.MultiplyInPlace(step);
            }
        }
        step.MakeTranslation(m_position.x, m_position.y);
        transform.MultiplyInPlace(step);
        renderer.PushTransform();
        renderer.MultiplyTransform(transform);
    }
    m_system.Render(renderer);
    if (tinted)
        renderer.PopColor();
    if (transformed)
        renderer.PopTransform();
}

} // namespace zj::misc::anim
