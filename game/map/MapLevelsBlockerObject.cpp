/*
 * Handles taps on the padlock and writes its progress text. OnTouch finds the child that was hit,
 * plays the sound and starts the bounce; m_tapAction holds that bounce and blocks further taps
 * until OnTapBounceEnd clears it and calls the tap callback. The text is built once from the
 * player's blocker figures and put into each clip that has a text object for it.
 */
#include "game/map/MapLevelsBlockerObject.h"

#include "engine/misc/anim/TextObject.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/profile/ClientLevels.h"
#include "qe/ClipObject.h"

namespace game {

namespace {

using zj::res::MakeKey;

constexpr int32_t kProgressString = 1625;

} // namespace

CMapLevelsBlockerObject::CMapLevelsBlockerObject(qe::CScene& scene) : CMapObject(scene)
{
}

CMapLevelsBlockerObject::CMapLevelsBlockerObject(const CMapLevelsBlockerObject& other) : CMapObject(other)
{
}

CMapLevelsBlockerObject::~CMapLevelsBlockerObject() = default;

std::unique_ptr<qe::CSceneObject> CMapLevelsBlockerObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CMapLevelsBlockerObject(*this));
}

qe::CSceneObject* CMapLevelsBlockerObject::TappedChild(const char* name, const platform::POINT& point) const
{
    qe::CSceneObject* child = FindChild(MakeKey(name));
    if (child == nullptr || !child->HitTest(point) || m_tapAction || child->HasFlag(kFlagNoTouch))
        return nullptr;
    return child;
}

bool CMapLevelsBlockerObject::OnTouch(const platform::POINT& point)
{
    qe::CSceneObject* target = TappedChild("close", point);
    if (target == nullptr)
        target = TappedChild("unlock", point);
    if (target == nullptr)
        return false;
    PlayMapSound(MakeKey("bear_active_sound"));
    m_tapAction = PlayTapBounce(target, [this] { OnTapBounceEnd(); });
    return true;
}

void CMapLevelsBlockerObject::OnTapBounceEnd()
{
    // Cleared before the callback, so that the callback already sees the bounce as over and a new
    // tap can be taken.
    m_tapAction = nullptr;
    if (m_tapCallback)
        m_tapCallback();
}

void CMapLevelsBlockerObject::UpdateProgressText(const int& level)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (levels == nullptr)
        return;
    // The figures are asked for the level just before the given one: for level 21 those of level
    // 20.
    const int32_t before = level - 1;
    const int32_t current = levels->GetBlockerCurrent(before);
    const int32_t requirement = levels->GetBlockerRequirement(before);
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    const char16_t* format = strings != nullptr ? strings->GetString(kProgressString) : nullptr;
    const std::u16string text = FormatBlockerProgress(format != nullptr ? format : u"", current, requirement);
    for (const char* name : {"close", "unlock", "disappearing"}) {
        qe::CClipObject* clip = GetClipChild(MakeKey(name));
        if (clip == nullptr)
            continue;
        // A clip without this object, or with one that is not a text, is passed over and the
        // others still get the text.
        auto* progress =
            dynamic_cast<zj::misc::anim::CTextObject*>(clip->GetClip().FindObject(MakeKey("blocker_progress")));
        if (progress != nullptr)
            progress->SetTextId(text);
    }
}

// The inner call uses up the first "%d", so the outer one meets the second: "%d/%d" with 12 and 20
// becomes "12/%d", then "12/20".
std::u16string FormatBlockerProgress(const std::u16string& format, int current, int requirement)
{
    // The template is translated text: never a printf format.
    return ReplaceNumber(ReplaceNumber(format, u"%d", current, 0), u"%d", requirement, 0);
}

} // namespace game
