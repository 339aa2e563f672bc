/*
 * Waits in Update until the clip has objects, then moves it once to a random time with its sound
 * muted; a clone makes its own jump, because the copy constructor leaves m_started at false.
 */
#include "game/map/RandomPlayClipObject.h"

#include "game/level/WidgetAnimations.h"
#include "platform/crt/Rand.h"

namespace game {

CRandomPlayClipObject::CRandomPlayClipObject(qe::CScene& scene) : qe::CClipObject(scene)
{
}

CRandomPlayClipObject::CRandomPlayClipObject(const CRandomPlayClipObject& other) : qe::CClipObject(other)
{
}

std::unique_ptr<qe::CSceneObject> CRandomPlayClipObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CRandomPlayClipObject(*this));
}

void CRandomPlayClipObject::Update()
{
    qe::CClipObject::Update();
    if (!m_started && !GetClip().GetObjects().empty())
        StartAtRandomTime();
}

void CRandomPlayClipObject::StartAtRandomTime()
{
    m_started = true;
    zj::misc::anim::CClip& clip = GetClip();
    const bool muted = clip.IsMuted();
    clip.SetMuted(true);
    const int32_t duration = GetAnimDuration(clip);
    // The check keeps a zero duration out of the remainder below; a duration of 2000 gives times
    // from 0 to 1999.
    if (duration > 0) {
        clip.Rewind();
        clip.SeekTime(0);
        clip.SetTime(platform::crt::rand() % duration);
        clip.Resume();
    }
    // The jump passes sound points on the way.
    clip.StopSounds();
    clip.SetMuted(muted);
}

} // namespace game
