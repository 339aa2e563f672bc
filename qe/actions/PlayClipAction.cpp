/*
 * Starts a clip object, waits until its time is over and can take the object out of its scene on
 * destruction. The clip is held through a handle, so the action copes with a clip that has gone.
 */
#include "qe/actions/PlayClipAction.h"

#include "qe/ClipObject.h"
#include "qe/Scene.h"
#include "qe/actions/ActionClock.h"

namespace qe::actions {

CPlayClipAction::CPlayClipAction(CClipObject* clip, bool removeWhenDestroyed, int32_t ms)
    : m_clip(clip), m_remove(removeWhenDestroyed)
{
    SetClock(&GetObjectClock(clip));
    int32_t duration = ms;
    // With ms = -1 the clip's own duration is used; 0 stays 0.
    if (duration < 0)
        duration = clip != nullptr ? clip->GetDuration() : 0;
    // Cast directly, a duration of -1 would become 4294967295 ms.
    SetDuration(duration > 0 ? static_cast<uint32_t>(duration) : 0);
}

CPlayClipAction::~CPlayClipAction()
{
    if (!m_remove)
        return;
    if (CClipObject* clip = GetClip())
        clip->GetScene().RemoveObject(clip);
}

// Callers look the clip up each time they need it and must test the result for null.
CClipObject* CPlayClipAction::GetClip() const { return m_clip.GetAs<CClipObject>(); }

void CPlayClipAction::Start(uint32_t time)
{
    CAction::Start(time);
    if (CClipObject* clip = GetClip())
        clip->PlayFromStart();
}

void CPlayClipAction::Update()
{
    CAction::Update();
    if (!IsFinished() && IsOver())
        Finish();
}

void CPlayClipAction::Abort()
{
    if (CClipObject* clip = GetClip())
        clip->RewindToStart();
}

} // namespace qe::actions
