/*
 * Treats a list of owned child objects as one scene object by passing each operation on to them.
 * Drawing runs from last to first and hit testing from first to last, so the child drawn on top is
 * also the first one asked. Loading spreads over many calls, with m_loadingIndex remembering the
 * current child. Lookups by id can fall back on the level's placeholder objects.
 */
#include "qe/GroupObject.h"

#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/Scene.h"
#include "qe/SceneObjectState.h"

namespace qe {

namespace {

// The level's placeholder of the slot (image, clip, video, area, group), or null.
CSceneObject* Placeholder(const CScene& scene, size_t slot)
{
    // A scene without a level has no placeholders, so callers may get null.
    const CLevel* level = scene.GetLevel();
    return level != nullptr ? level->GetPlaceholders()[slot] : nullptr;
}

// These indices must match the order of the level's placeholder array, because the lookups below
// cast the result to the slot's class without a check.
constexpr size_t kImageSlot = 0;
constexpr size_t kClipSlot = 1;
constexpr size_t kAreaSlot = 3;

} // namespace

CGroupObject::CGroupObject(CScene& scene) : CSceneObject(scene) {}

// The copy owns separate children, so a pointer to a child of the original does not lead into the
// copy. The loading index is not copied and starts at -1.
CGroupObject::CGroupObject(const CGroupObject& other) : CSceneObject(other)
{
    m_children.reserve(other.m_children.size());
    for (const std::unique_ptr<CSceneObject>& child : other.m_children)
        m_children.push_back(child->Clone());
}

CGroupObject::~CGroupObject() = default;

std::unique_ptr<CSceneObject> CGroupObject::Clone() const { return std::unique_ptr<CSceneObject>(new CGroupObject(*this)); }

void CGroupObject::AddChild(std::unique_ptr<CSceneObject> child)
{
    // Null is dropped here, which lets the loops over the children call them without a check.
    if (child != nullptr)
        m_children.push_back(std::move(child));
}

zj::core::Result CGroupObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    for (const std::unique_ptr<CSceneObject>& child : m_children) {
        // Whatever error a child returns becomes the general one, and ids that earlier children
        // added stay in the list.
        if (child->GetDependencies(list, zj::res::EmptyKey()) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return zj::core::kResultOk;
}

void CGroupObject::Update()
{
    const bool skip = GetScene().IsSkipFlaggedObjects();
    for (const std::unique_ptr<CSceneObject>& child : m_children) {
        // Hidden children are still updated unless the scene asks to skip them; Draw leaves them
        // out in either case.
        if (!skip || !child->HasFlag(kHiddenFlags))
            child->Update();
    }
}

bool CGroupObject::HitTest(const platform::POINT& point)
{
    for (const std::unique_ptr<CSceneObject>& child : m_children) {
        // Untouchable children are passed over, so they do not block the ones behind them.
        if (!child->HasFlag(kUntouchableFlags) && child->HitTest(point))
            return true;
    }
    return false;
}

void CGroupObject::SetPosition(float x, float y)
{
    // Every child gets the same absolute point, so distances between children are not kept: clips
    // at (10,0) and (30,0) both end at (5,5) after SetPosition(5,5).
    for (const std::unique_ptr<CSceneObject>& child : m_children)
        child->SetPosition(x, y);
}

zj::misc::CVector2 CGroupObject::GetPosition() const
{
    // The first child speaks for the group, so the order of the children matters here and in
    // GetSize and GetAngle.
    return m_children.empty() ? zj::misc::CVector2{0, 0} : m_children.front()->GetPosition();
}

zj::misc::CVector2 CGroupObject::GetSize() const
{
    return m_children.empty() ? zj::misc::CVector2{0, 0} : m_children.front()->GetSize();
}

void CGroupObject::SetSize(float x, float y)
{
    for (const std::unique_ptr<CSceneObject>& child : m_children)
        child->SetSize(x, y);
}

float CGroupObject::GetAngle() const { return m_children.empty() ? 0.0f : m_children.front()->GetAngle(); }

void CGroupObject::SetAngle(float radians)
{
    for (const std::unique_ptr<CSceneObject>& child : m_children)
        child->SetAngle(radians);
}

bool CGroupObject::FinishLoading()
{
    if (m_children.empty())
        return true;
    const auto count = static_cast<int32_t>(m_children.size());
    // This call only sets the index and loads nothing. With two children that finish at once, the
    // first call returns false, the second finishes child 0, and the third finishes child 1 and
    // returns true. A fourth call finds the index at 2 and begins again.
    if (m_loadingIndex < 0 || m_loadingIndex >= count) {
        m_loadingIndex = 0;
        return false;
    }
    // A child that is not done keeps the index, so the next call returns to it and later children
    // wait.
    if (m_children[static_cast<size_t>(m_loadingIndex)]->FinishLoading())
        ++m_loadingIndex;
    return m_loadingIndex == count;
}

void CGroupObject::Unload()
{
    for (const std::unique_ptr<CSceneObject>& child : m_children)
        child->Unload();
}

void CGroupObject::Draw(zj::graphics::CRenderer& renderer)
{
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        // Children are drawn through Render rather than by calling their Draw directly.
        if (!(*child)->HasFlag(kHiddenFlags))
            (*child)->Render(renderer);
    }
}

void CGroupObject::SaveState(CSceneObjectState& state)
{
    CSceneObject::SaveState(state);
    // States are matched by guid and not by place in the list, so children need distinct guids,
    // while their order may change between saving and loading.
    for (const std::unique_ptr<CSceneObject>& child : m_children)
        child->SaveState(state.GetOrAddChildState(child->GetGuid()));
}

bool CGroupObject::LoadState(CSceneObjectState& state)
{
    if (!CSceneObject::LoadState(state))
        return false;
    for (const std::unique_ptr<CSceneObject>& child : m_children) {
        CSceneObjectState* childState = state.FindChildState(child->GetGuid());
        // A child without a saved state keeps its current values and is no failure. When a child
        // does fail, the ones before it have already taken their saved values.
        if (childState != nullptr && !child->LoadState(*childState))
            return false;
    }
    return true;
}

CSceneObject* CGroupObject::FindChild(const zj::core::CKeyString& id) const
{
    // Only direct children are compared; the contents of a nested group are not searched.
    for (const std::unique_ptr<CSceneObject>& child : m_children) {
        if (child->GetId().Equals(zj::core::CKeyString::kNarrow, id))
            return child.get();
    }
    return nullptr;
}

CSceneObject* CGroupObject::FindChildOfType(const zj::core::CKeyString& id, uint32_t type) const
{
    // Only the first child with the id is checked for its type: if an image and a later clip share
    // an id, asking for the clip gives null. The type code is what makes the casts in the callers
    // valid.
    CSceneObject* child = FindChild(id);
    return child != nullptr && child->GetType() == type ? child : nullptr;
}

CClipObject* CGroupObject::GetClipChild(const zj::core::CKeyString& id) const
{
    if (CSceneObject* child = FindChildOfType(id, kTypeClip))
        return static_cast<CClipObject*>(child);
    // The caller gets the placeholder after the report, so a non-null result does not prove that
    // the child exists.
    ReportMissingObject(id, "Clip", GetId());
    return static_cast<CClipObject*>(Placeholder(GetScene(), kClipSlot));
}

CImageObject* CGroupObject::GetImageChild(const zj::core::CKeyString& id) const
{
    if (CSceneObject* child = FindChildOfType(id, kTypeImage))
        return static_cast<CImageObject*>(child);
    ReportMissingObject(id, "Image", GetId());
    return static_cast<CImageObject*>(Placeholder(GetScene(), kImageSlot));
}

bool CGroupObject::TryGetAreaChild(const zj::core::CKeyString& id, CAreaObject** out) const
{
    // Unlike GetClipChild and GetImageChild, the Try functions report nothing. They write out in
    // both cases, so test the return value and not the pointer, which may be the placeholder.
    CSceneObject* child = FindChildOfType(id, kTypeArea);
    *out = static_cast<CAreaObject*>(child != nullptr ? child : Placeholder(GetScene(), kAreaSlot));
    return child != nullptr;
}

bool CGroupObject::TryGetClipChild(const zj::core::CKeyString& id, CClipObject** out) const
{
    CSceneObject* child = FindChildOfType(id, kTypeClip);
    *out = static_cast<CClipObject*>(child != nullptr ? child : Placeholder(GetScene(), kClipSlot));
    return child != nullptr;
}

bool CGroupObject::TryGetImageChild(const zj::core::CKeyString& id, CImageObject** out) const
{
    CSceneObject* child = FindChildOfType(id, kTypeImage);
    *out = static_cast<CImageObject*>(child != nullptr ? child : Placeholder(GetScene(), kImageSlot));
    return child != nullptr;
}

} // namespace qe
