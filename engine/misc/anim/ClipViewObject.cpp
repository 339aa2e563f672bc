/*
 * Lets one clip act as an object inside another by forwarding to a nested clip held by value. The
 * playback calls run the base class first and then pass the request on, so both follow the same
 * timeline. Size travels as a box of corners around the origin and is turned into plain width and
 * height for the nested clip.
 */
#include "engine/misc/anim/ClipViewObject.h"

#include <cmath>

namespace zj::misc::anim {

const char* const CClipViewObject::kTypeName = "clip";

namespace {

ClipCorners CentredBox(float w, float h)
{
    const float x = w / 2;
    const float y = h / 2;
    return ClipCorners{{{-x, -y}, {x, -y}, {x, y}, {-x, y}}};
}

} // namespace

CClipViewObject::CClipViewObject() : CClipObject(nullptr) {}

CClipViewObject::CClipViewObject(const CClipViewObject& other)
    : CClipObject(other), m_clipId(other.m_clipId), m_clip(other.m_clip)
{
}

CClipViewObject::~CClipViewObject() = default;

void CClipViewObject::SetClip(const zj::core::CKeyString& id)
{
    // The load below reads the stored copy of the key, so the copy has to come first.
    zj::res::CopyKey(m_clipId, id);
    m_clip.Load(m_clipId, true);
}

zj::core::Result CClipViewObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (list != nullptr) {
        list->emplace_back();
        list->back() = m_clipId;
    }
    // A failure here returns before the base class adds its share, and entries already put in the
    // list stay there.
    if (m_clip.GetDependencies(list, zj::res::EmptyKey()) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    return CClipObject::GetDependencies(list, id);
}

void CClipViewObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (IsVisible())
        m_clip.Draw(renderer);
}

void CClipViewObject::SetCorners(const ClipCorners& corners)
{
    // Only the diagonal from corner 0 to corner 2 counts, and a mirrored box still gives positive
    // sizes: (50, 20) to (-50, -20) becomes 100 by 40.
    m_clip.SetScale({std::fabs(corners.points[2].x - corners.points[0].x),
        std::fabs(corners.points[2].y - corners.points[0].y)});
}

ClipCorners CClipViewObject::GetCorners()
{
    return CentredBox(m_clip.GetSize().x, m_clip.GetSize().y);
}

void CClipViewObject::ResetCorners() { SetCorners(CentredBox(m_clip.GetBox()[2], m_clip.GetBox()[3])); }

void CClipViewObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    // The kind must be checked before the cast, since only this kind of record ends in a nested
    // clip key.
    if (record != nullptr && record->kind == kClipKindClip)
        SetClip(reinterpret_cast<const ClipNestedClipRecord*>(record)->clipId.View());
    CClipObject::LoadFromRecord(record, paths);
}

std::unique_ptr<CClipObject> CClipViewObject::Clone() { return std::make_unique<CClipViewObject>(*this); }

void CClipViewObject::SetMuted(bool muted)
{
    CClipObject::SetMuted(muted);
    m_clip.SetMuted(muted);
}

void CClipViewObject::StopAllSounds()
{
    CClipObject::StopAllSounds();
    m_clip.StopSounds();
}

void CClipViewObject::SeekTime(int32_t ms, bool evaluate, ClipTransform transform)
{
    CClipObject::SeekTime(ms, evaluate, transform);
    // The nested clip gets the time alone; the other two arguments stop at the base class.
    m_clip.SeekTime(ms);
}

void CClipViewObject::SetTime(int32_t ms, bool evaluate, ClipTransform transform)
{
    CClipObject::SetTime(ms, evaluate, transform);
    m_clip.SetTime(ms);
}

void CClipViewObject::Resume()
{
    CClipObject::Resume();
    m_clip.Resume();
}

void CClipViewObject::Pause()
{
    CClipObject::Pause();
    m_clip.Pause();
}

void CClipViewObject::Rewind()
{
    CClipObject::Rewind();
    m_clip.Rewind();
}

} // namespace zj::misc::anim
