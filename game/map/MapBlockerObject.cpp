/*
 * Switches a blocker between its states by showing and hiding named children, and handles taps on
 * its padlock. SetState is the one way in; an opening with a fade goes through StartOpening, which
 * comes back to SetState with no fade once the cloud is gone. Taps run a bounce first and reach
 * the callback only when it ends.
 */
#include "game/map/MapBlockerObject.h"

#include "engine/res/KeyStringValue.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/AlphaAction.h"

namespace game {

namespace {

using zj::res::MakeKey;

} // namespace

CMapBlockerObject::CMapBlockerObject(qe::CScene& scene) : CMapObject(scene)
{
}

CMapBlockerObject::CMapBlockerObject(const CMapBlockerObject& other)
    : CMapObject(other), m_tapCallback(other.m_tapCallback), m_tapAction(other.m_tapAction), m_state(other.m_state)
{
}

CMapBlockerObject::~CMapBlockerObject() = default;

std::unique_ptr<qe::CSceneObject> CMapBlockerObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CMapBlockerObject(*this));
}

zj::misc::CVector2 CMapBlockerObject::GetPosition() const
{
    const qe::CSceneObject* close = FindChild(MakeKey("close"));
    return close != nullptr ? close->GetPosition() : zj::misc::CVector2{0, 0};
}

void CMapBlockerObject::HideStateChildren()
{
    for (const char* name : {"close", "available", "open"})
        HideChild(MakeKey(name));
}

void CMapBlockerObject::ShowPath(bool shown)
{
    qe::CImageObject* path = nullptr;
    if (!GetScene().TryGetImageObject(MakeKey("path_to_blocker"), &path) || path == nullptr)
        return;
    if (shown)
        path->ClearFlags(kFlagHidden);
    else
        path->AddFlags(kFlagHidden);
}

void CMapBlockerObject::SetState(int32_t state, int32_t fadeMs, std::function<void()> done)
{
    // Stored before any fade starts, so GetBlockerState already reports Open while the cloud is
    // still fading and the former state's children are still shown.
    m_state = state;
    switch (state) {
    case Close:
        HideStateChildren();
        ShowChild(MakeKey("map_cloud"));
        ShowChild(MakeKey("close"));
        ShowPath(false);
        break;
    case Available:
        HideStateChildren();
        ShowChild(MakeKey("map_cloud"));
        ShowChild(MakeKey("available"));
        ShowPath(true);
        break;
    case Open:
        // Any non-zero fade, even a negative one, takes the animated route; done is called on that
        // route only.
        if (fadeMs != 0) {
            StartOpening(fadeMs, std::move(done));
            break;
        }
        HideStateChildren();
        HideChild(MakeKey("map_cloud"));
        ShowPath(true);
        ShowChild(MakeKey("open"));
        break;
    case Disabled:
        HideStateChildren();
        HideChild(MakeKey("map_cloud"));
        AddFlags(kFlagNoTouch);
        ShowPath(false);
        break;
    default: break;
    }
}

void CMapBlockerObject::StartOpening(int32_t fadeMs, std::function<void()> done)
{
    PlayMapSound(MakeKey("fanfares_sound"));
    qe::CImageObject* cloud = nullptr;
    TryGetImageChild(MakeKey("map_cloud"), &cloud);
    // A negative fade is no time at all.
    const uint32_t ms = fadeMs > 0 ? static_cast<uint32_t>(fadeMs) : 0;
    // The zero fade makes SetState take its immediate branch; passing fadeMs again would start
    // another opening. done runs last, so it finds the open state already shown.
    RunAction(new qe::actions::CAlphaAction(cloud, 1.0f, 0.0f, ms), [this, done = std::move(done)] {
        SetState(Open, 0, {});
        if (done)
            done();
    });
}

bool CMapBlockerObject::OnTouch(const platform::POINT& point)
{
    if (m_state == Disabled)
        return false;
    qe::CImageObject* close = GetImageChild(MakeKey("close"));
    if (close == nullptr || !close->HitTest(point))
        return false;
    // A held action means a bounce is still running, so quick repeated taps give one callback.
    if (m_tapAction)
        return false;
    m_tapAction = PlayTapBounce(close, [this] { OnTapBounceEnd(); });
    return true;
}

void CMapBlockerObject::OnTapBounceEnd()
{
    // Cleared before the callback, so code called from it sees no bounce running. The state is
    // tested here, not at the tap, so a change during the bounce decides.
    m_tapAction = nullptr;
    if (m_state != Close && m_tapCallback)
        m_tapCallback();
}

} // namespace game
