/*
 * Runs one scene of a level: it builds the objects from the scene's dump record, loads and unloads
 * their assets, and updates, draws and offers input to them. Each record becomes a prototype, kept
 * for cloning, and a live clone in m_objects. That array is ordered front to back, so input walks
 * it forwards and drawing walks it backwards. Additions to a filled scene and removals are queued,
 * and Update applies them at the start of the next frame, which lets objects and scripts request
 * changes while the array is being walked.
 */
#include "qe/Scene.h"

#include "engine/core/Log.h"
#include "engine/graphics/RenderPipelineControl.h"
#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/LevelDump.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/VideoObject.h"

#include <algorithm>
#include <cmath>

namespace qe {

namespace {

// Objects nearer the viewer (greater z) come first; nearly equal depths are ordered by
// descending guid, read as signed.
bool DepthBefore(const std::unique_ptr<CSceneObject>& a, const std::unique_ptr<CSceneObject>& b)
{
    const float difference = a->GetZ() - b->GetZ();
    // Within this margin the guid decides. Read as signed, a guid with the top bit set counts as
    // negative and so comes after the positive ones.
    if (static_cast<float>(std::fabs(static_cast<double>(difference))) < 1.1920929e-7f)
        return static_cast<int64_t>(a->GetGuid()) > static_cast<int64_t>(b->GetGuid());
    return a->GetZ() > b->GetZ();
}

bool IsHidden(const CSceneObject& object)
{
    return object.HasFlag(CSceneObject::kHiddenFlags);
}

void FinishObject(CSceneObject& object)
{
    // FinishLoading may need several calls before it reports completion. This loop waits for it in
    // one go, whereas LoadNextObjects spreads the calls over time.
    while (!object.FinishLoading()) {
    }
}

// The registered class of ctype when it is of the element's engine class T, else T: a
// class named on an element of another kind would be filled from a record of another
// layout. The refused object is deleted here.
template <class T>
std::unique_ptr<CSceneObject> CreateOfKind(CScene& scene, const char* kind, const zj::core::CKeyString& ctype)
{
    if (ctype.GetLength() == 0)
        return std::make_unique<T>(scene);
    std::unique_ptr<CSceneObject> object = scene.CreateObjectByType(ctype);
    if (object == nullptr) {
        zj::core::GetLog().Write("qe", 3, "object type is not registered: '%s', using base type", ctype.GetText());
    } else if (dynamic_cast<T*>(object.get()) == nullptr) {
        zj::core::GetLog().Write("qe", 3, "object type '%s' does not fit a %s element, using base type",
                                 ctype.GetText(), kind);
        object.reset();
    }
    return object != nullptr ? std::move(object) : std::make_unique<T>(scene);
}

// The object of a typed creation, which is always of the engine class T, loaded from record.
template <class T>
std::unique_ptr<CSceneObject> LoadAs(std::unique_ptr<CSceneObject> object, const uint8_t* record)
{
    // The unchecked cast relies on CreateOfKind, which either returns an object that passed the
    // dynamic_cast to T or makes a plain T.
    static_cast<T&>(*object).LoadFromRecord(record);
    return object;
}

} // namespace

CScene::CScene() = default;

// Queued additions are held by plain pointers and need an explicit delete. The pointers in
// m_removals refer to objects that m_objects still owns, so that list is just cleared.
CScene::~CScene()
{
    // Queued additions belong to the scene since AddObject.
    for (const CPendingAddition& addition : m_additions)
        delete addition.object;
    m_additions.clear();
    m_removals.clear();
    m_cancelled.clear();
    m_objects.clear();
    m_prototypes.clear();
}

// Fills the scene from its record: the fields first, then a prototype for each object record, and
// finally the live objects as clones. The record has to be validated beforehand, since the object
// count and the record sizes are followed as they stand. Without a level nothing is read.
void CScene::LoadFromRecord(const uint8_t* record, CLevel* level)
{
    if (level == nullptr)
        return;
    m_level = level;
    const dump::CSceneRecordView scene(record);
    zj::res::CopyKey(m_id, scene.Id());
    m_guid = scene.Guid();
    m_flags = scene.Flags();
    m_width = scene.Width();
    m_height = scene.Height();
    for (size_t i = 0; i < 4; ++i)
        m_workArea[i] = scene.WorkArea(i);
    SetPackageIds(zj::res::KeyText(scene.Packages()));

    const uint32_t count = scene.ObjectCount();
    // Room for twice the objects in the file lets a scene grow at run time for a while without
    // moving the array.
    m_objects.reserve(2 * size_t{count});
    m_prototypes.reserve(count);
    const uint8_t* cursor = scene.FirstObject();
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CSceneObject> prototype = CreateObjectFromRecord(cursor);
        // An unknown type ends the reading: the cursor was not moved past that record, so the
        // start of the next one is not known. The objects read so far are kept.
        if (prototype == nullptr)
            break;
        m_prototypes.push_back(std::move(prototype));
    }
    for (size_t i = 0; i < m_prototypes.size(); ++i) {
        m_objects.push_back(m_prototypes[i]->Clone());
        // Depths follow file order: the first object gets -1, the second -2 and so on. Greater z
        // sorts to the front, so the first object in the file is drawn last, on top of the others.
        m_objects.back()->SetZ(-static_cast<float>(i + 1));
    }
}

// Types are looked up by their full text, and null means that the name is unregistered or its
// factory is empty. CreateOfKind then falls back to the element's base class.
std::unique_ptr<CSceneObject> CScene::CreateObjectByType(const zj::core::CKeyString& type)
{
    const CSceneObjectRegistry& registry = SceneObjectRegistry();
    const auto found = registry.find(std::string(type.GetText(), type.GetLength()));
    if (found == registry.end() || !found->second)
        return nullptr;
    return found->second(*this);
}

std::unique_ptr<CSceneObject> CScene::CreateGroupObject(const zj::core::CKeyString& ctype)
{
    return CreateOfKind<CGroupObject>(*this, "group", ctype);
}

std::unique_ptr<CSceneObject> CScene::CreateAreaObject(const zj::core::CKeyString& ctype)
{
    return CreateOfKind<CAreaObject>(*this, "area", ctype);
}

std::unique_ptr<CSceneObject> CScene::CreateImageObject(const zj::core::CKeyString& ctype)
{
    return CreateOfKind<CImageObject>(*this, "image", ctype);
}

std::unique_ptr<CSceneObject> CScene::CreateClipObject(const zj::core::CKeyString& ctype)
{
    return CreateOfKind<CClipObject>(*this, "clip", ctype);
}

std::unique_ptr<CSceneObject> CScene::CreateVideoObject(const zj::core::CKeyString& ctype)
{
    return CreateOfKind<CVideoObject>(*this, "video", ctype);
}

// The type number picks the engine class, and ctype may replace it by a registered class derived
// from it. The cursor moves to the next record only after a known type was loaded.
std::unique_ptr<CSceneObject> CScene::CreateObjectFromRecord(const uint8_t*& cursor)
{
    const uint8_t* record = cursor;
    const dump::CObjectRecordView view(record);
    const uint32_t type = view.Type();
    const zj::core::CKeyString& ctype = view.Ctype();
    std::unique_ptr<CSceneObject> object;
    switch (type) {
    case dump::kTypeGroup: object = LoadAs<CGroupObject>(CreateGroupObject(ctype), record); break;
    case dump::kTypeArea: object = LoadAs<CAreaObject>(CreateAreaObject(ctype), record); break;
    case dump::kTypeImage: object = LoadAs<CImageObject>(CreateImageObject(ctype), record); break;
    case dump::kTypeClip: object = LoadAs<CClipObject>(CreateClipObject(ctype), record); break;
    case dump::kTypeVideo: object = LoadAs<CVideoObject>(CreateVideoObject(ctype), record); break;
    default: return nullptr;
    }
    cursor = dump::NextObjectRecord(record);
    return object;
}

// Completes at once whatever LoadNextObjects has not finished, then starts the automatic videos,
// and tells the script last, when the scene already counts as open. A second call on an open scene
// does nothing.
void CScene::Open()
{
    if (m_open)
        return;
    FinishLoading();
    if (!m_loaded) {
        FinishAll();
        m_loaded = true;
    }
    // The step-by-step load is over, however far it had come, so its cursors must not point into
    // the arrays any more.
    m_objectCursor = kNoCursor;
    m_prototypeCursor = kNoCursor;
    ForEachVideo(&CVideoObject::PlayIfAuto);
    m_open = true;
    if (m_script != nullptr)
        m_script->OnSceneEvent(true);
}

void CScene::Close(bool stopVideos)
{
    if (!m_open)
        return;
    // Cleared before the steps below, so that a nested Close, for example from the level or the
    // script, returns at once.
    m_open = false;
    if (stopVideos)
        ForEachVideo(&CVideoObject::Stop);
    if (m_loaded) {
        // Objects let go of their assets before the packages are released further down.
        UnloadAll();
        m_loaded = false;
    }
    if (m_level != nullptr)
        m_level->SetSceneActive(this, false);
    if (HoldsPackages())
        ReleasePackages();
    if (m_script != nullptr)
        m_script->OnSceneEvent(false);
}

void CScene::SetActive(bool active)
{
    if (m_level != nullptr)
        m_level->SetSceneActive(this, active);
}

bool CScene::IsActive() const
{
    return m_level != nullptr && m_level->IsSceneQueued(this);
}

void CScene::SetPackagesActive(bool active)
{
    if (active)
        LoadPackages(true);
    else
        ReleasePackages();
}

// One step of loading in the background. The first call that finds the packages held and loaded
// just sets the cursors; later calls work on one live object and one prototype each. With 3
// objects and 2 prototypes that finish at the first try, the scene is loaded on the fourth call.
void CScene::LoadNextObjects()
{
    if (m_loaded)
        return;
    if (m_objectCursor == kNoCursor && m_prototypeCursor == kNoCursor) {
        if (!HoldsPackages() || !IsAllLoaded())
            return;
        if (!m_objects.empty())
            m_objectCursor = 0;
        if (!m_prototypes.empty())
            m_prototypeCursor = 0;
        return;
    }
    // Run-time changes may have shortened the arrays since the last step.
    const auto step = [](const ObjectList& list, size_t& cursor) {
        if (cursor == kNoCursor)
            return;
        // An object that is not done yet keeps the cursor in place and is asked again at the next
        // step.
        if (cursor < list.size() && list[cursor]->FinishLoading())
            ++cursor;
        if (cursor >= list.size())
            cursor = kNoCursor;
    };
    step(m_objects, m_objectCursor);
    step(m_prototypes, m_prototypeCursor);
    if (m_objectCursor == kNoCursor && m_prototypeCursor == kNoCursor)
        m_loaded = true;
}

void CScene::FinishAll()
{
    for (const std::unique_ptr<CSceneObject>& object : m_objects)
        FinishObject(*object);
    for (const std::unique_ptr<CSceneObject>& prototype : m_prototypes)
        FinishObject(*prototype);
}

void CScene::UnloadAll()
{
    for (const std::unique_ptr<CSceneObject>& object : m_objects)
        object->Unload();
    for (const std::unique_ptr<CSceneObject>& prototype : m_prototypes)
        prototype->Unload();
}

// Reaches videos in the live objects and those directly inside a group there. Groups within groups
// are not entered, and prototypes are left out, so that they do not play.
void CScene::ForEachVideo(void (CVideoObject::*call)())
{
    const auto visit = [call](CSceneObject& object) {
        if (object.GetType() != CSceneObject::kTypeVideo)
            return;
        if (auto* video = dynamic_cast<CVideoObject*>(&object))
            (video->*call)();
    };
    for (const std::unique_ptr<CSceneObject>& object : m_objects) {
        visit(*object);
        if (object->GetType() != CSceneObject::kTypeGroup)
            continue;
        if (const auto* group = dynamic_cast<const CGroupObject*>(object.get())) {
            for (size_t i = 0; i < group->GetChildCount(); ++i)
                visit(*group->GetChild(i));
        }
    }
}

// Takes ownership of the object. An empty scene holds it at once; otherwise it is queued to go
// before the object that is first now. Two objects A and B added in one frame before X end up as
// A, B, X, since both are anchored to X.
void CScene::AddObject(CSceneObject* object)
{
    if (object == nullptr)
        return;
    if (m_objects.empty()) {
        if (m_objects.capacity() == 0)
            m_objects.reserve(1);
        m_objects.emplace_back(object);
        return;
    }
    Queue(object, m_objects.front().get(), false);
}

void CScene::AddObjectBefore(CSceneObject* object, CSceneObject* anchor)
{
    if (object != nullptr)
        Queue(object, anchor, false);
}

void CScene::AddObjectAfter(CSceneObject* object, CSceneObject* anchor)
{
    if (object != nullptr)
        Queue(object, anchor, true);
}

void CScene::Queue(CSceneObject* object, CSceneObject* anchor, bool after)
{
    m_additions.push_back({object, anchor, after});
}

// The object stays alive until the next ApplyPendingChanges, so a caller may still be running
// inside it. A held object is marked once, however often it is removed; one still waiting to be
// added moves to m_cancelled and does not enter the scene.
void CScene::RemoveObject(CSceneObject* object)
{
    const auto held = std::find_if(m_objects.begin(), m_objects.end(),
                                   [object](const std::unique_ptr<CSceneObject>& o) { return o.get() == object; });
    if (held != m_objects.end()) {
        if (std::find(m_removals.begin(), m_removals.end(), object) == m_removals.end())
            m_removals.push_back(object);
        return;
    }
    const auto queued = std::find_if(m_additions.begin(), m_additions.end(),
                                     [object](const CPendingAddition& a) { return a.object == object; });
    if (queued != m_additions.end()) {
        m_cancelled.emplace_back(queued->object);
        m_additions.erase(queued);
    }
    // Anything else is not the scene's: remembering its address could later match
    // another object allocated there, so nothing is queued.
}

// The caller owns the clone, which is not part of the scene until it is passed to one of the Add
// functions. Among prototypes with equal ids the first in file order is taken.
std::unique_ptr<CSceneObject> CScene::ClonePrototype(const zj::core::CKeyString& id) const
{
    for (const std::unique_ptr<CSceneObject>& prototype : m_prototypes) {
        if (prototype->GetId().Equals(zj::core::CKeyString::kNarrow, id))
            return prototype->Clone();
    }
    return nullptr;
}

CSceneObject* CScene::FindObject(const zj::core::CKeyString& id) const
{
    for (const std::unique_ptr<CSceneObject>& object : m_objects) {
        if (object->GetId().Equals(zj::core::CKeyString::kNarrow, id))
            return object.get();
    }
    return nullptr;
}

template <class T>
T* CScene::FindTyped(const zj::core::CKeyString& id, uint32_t type) const
{
    CSceneObject* object = FindObject(id);
    // The type number is compared first, and the cast then guards against an object that reports
    // the type without being of the class.
    return object != nullptr && object->GetType() == type ? dynamic_cast<T*>(object) : nullptr;
}

template <class T>
T* CScene::Placeholder() const
{
    CLevel::PlaceholderSlot slot = CLevel::kPlaceholderGroup;
    if constexpr (std::is_same_v<T, CAreaObject>)
        slot = CLevel::kPlaceholderArea;
    else if constexpr (std::is_same_v<T, CClipObject>)
        slot = CLevel::kPlaceholderClip;
    else if constexpr (std::is_same_v<T, CImageObject>)
        slot = CLevel::kPlaceholderImage;
    return m_level != nullptr ? static_cast<T*>(m_level->GetPlaceholder(slot)) : nullptr;
}

// A missing object or one of another type is reported, and the caller gets the level's
// placeholder, so scripts can go on using the result. It is null only when there is no placeholder
// to give.
template <class T>
T* CScene::GetTyped(const zj::core::CKeyString& id, uint32_t type, const char* name) const
{
    if (T* object = FindTyped<T>(id, type))
        return object;
    ReportMissingObject(id, name, m_id);
    return Placeholder<T>();
}

CAreaObject* CScene::GetAreaObject(const zj::core::CKeyString& id) const
{
    return GetTyped<CAreaObject>(id, CSceneObject::kTypeArea, "Area");
}

CClipObject* CScene::GetClipObject(const zj::core::CKeyString& id) const
{
    return GetTyped<CClipObject>(id, CSceneObject::kTypeClip, "Clip");
}

CGroupObject* CScene::GetGroupObject(const zj::core::CKeyString& id) const
{
    return GetTyped<CGroupObject>(id, CSceneObject::kTypeGroup, "Group");
}

CImageObject* CScene::GetImageObject(const zj::core::CKeyString& id) const
{
    return GetTyped<CImageObject>(id, CSceneObject::kTypeImage, "Image");
}

// The quiet form of GetGroupObject: false tells the caller that it holds the placeholder, and
// nothing is reported.
bool CScene::TryGetGroupObject(const zj::core::CKeyString& id, CGroupObject** object) const
{
    *object = FindTyped<CGroupObject>(id, CSceneObject::kTypeGroup);
    if (*object != nullptr)
        return true;
    *object = Placeholder<CGroupObject>();
    return false;
}

bool CScene::TryGetImageObject(const zj::core::CKeyString& id, CImageObject** object) const
{
    *object = FindTyped<CImageObject>(id, CSceneObject::kTypeImage);
    if (*object != nullptr)
        return true;
    *object = Placeholder<CImageObject>();
    return false;
}

void CScene::PushRenderEffect(zj::graphics::CRenderPipelineControl* effect)
{
    m_effects.push_back(effect);
}

void CScene::PopRenderEffect()
{
    // Render empties the stack before and after its pass, and a mask end without a begin may take
    // the bottom entry, so popping an empty stack has to be harmless.
    if (!m_effects.empty())
        m_effects.pop_back();
}

// One frame: queued changes first, then the objects, then the optional sort, so that depths
// changed by the updates count for the next drawing.
void CScene::Update()
{
    ApplyPendingChanges();
    // Objects may queue changes from their updates; those wait for the next frame.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        CSceneObject& object = *m_objects[i];
        if (m_skipFlagged && IsHidden(object))
            continue;
        object.Update();
    }
    if (m_sort)
        SortObjects();
}

void CScene::ApplyPendingChanges()
{
    // Taken out first: a destructor that removes or adds objects queues them anew.
    std::vector<std::unique_ptr<CSceneObject>> cancelled;
    cancelled.swap(m_cancelled);
    cancelled.clear();
    // Additions go before removals, so that an object about to be removed can still serve as the
    // anchor of a new one. Adding B before A and removing A in one frame leaves B in A's place.
    const bool added = ApplyAdditions();
    const bool removed = ApplyRemovals();
    if (m_sortAfterChanges && (added || removed))
        SortObjects();
}

bool CScene::ApplyAdditions()
{
    if (m_additions.empty())
        return false;
    const size_t needed = m_objects.size() + m_additions.size();
    // Grows by doubling: with a capacity of 10, 9 objects and 5 additions need 14 places and get
    // 20. The insertions below then do not move the array one by one.
    if (m_objects.capacity() < needed) {
        size_t capacity = m_objects.capacity() == 0 ? needed : m_objects.capacity();
        while (capacity < needed)
            capacity *= 2;
        m_objects.reserve(capacity);
    }
    // Taken out first: an object's destructor never runs while it sits in the queue.
    std::vector<CPendingAddition> additions;
    additions.swap(m_additions);
    for (const CPendingAddition& addition : additions) {
        // Searched anew for each addition, because an insertion shifts positions and the anchor
        // may be an object added just before. When the anchor is not in the scene, the object goes
        // to the end, behind all others.
        const auto anchor = std::find_if(m_objects.begin(), m_objects.end(), [&](const std::unique_ptr<CSceneObject>& o) {
            return o.get() == addition.anchor;
        });
        auto at = anchor;
        if (anchor != m_objects.end() && addition.after)
            ++at;
        m_objects.emplace(at, addition.object);
    }
    return true;
}

bool CScene::ApplyRemovals()
{
    if (m_removals.empty())
        return false;
    std::vector<CSceneObject*> removals;
    removals.swap(m_removals);
    bool changed = false;
    for (CSceneObject* object : removals) {
        const auto held = std::find_if(m_objects.begin(), m_objects.end(),
                                       [object](const std::unique_ptr<CSceneObject>& o) { return o.get() == object; });
        // The object may have left the array since it was queued, for instance through a change
        // made by an earlier destructor.
        if (held == m_objects.end())
            continue;
        // Out of the array before its destructor runs, which may look at the scene.
        std::unique_ptr<CSceneObject> gone = std::move(*held);
        m_objects.erase(held);
        gone.reset();
        changed = true;
    }
    return changed;
}

void CScene::SortObjects()
{
    // A stable sort keeps the present order of objects with equal depth and guid, so they do not
    // change places from frame to frame.
    std::stable_sort(m_objects.begin(), m_objects.end(), DepthBefore);
}

// Draws from back to front and switches effects between objects. With the array C, end, B, begin,
// A, the drawing order is A, begin, B, end, C, and just B falls between Begin and End. Only the
// top of the stack is in force: a nested mask ends the outer one, which begins again when the
// inner is popped.
void CScene::Render(zj::graphics::CRenderer& renderer)
{
    m_effects.clear();
    // The null entry at the bottom stands for drawing without an effect.
    m_effects.push_back(nullptr);
    m_currentEffect = nullptr;
    for (size_t i = m_objects.size(); i-- > 0;) {
        CSceneObject& object = *m_objects[i];
        if (!IsHidden(object))
            object.Render(renderer);
        zj::graphics::CRenderPipelineControl* top = m_effects.empty() ? nullptr : m_effects.back();
        if (top == m_currentEffect)
            continue;
        if (m_currentEffect != nullptr)
            m_currentEffect->End(renderer);
        m_currentEffect = top;
        if (m_currentEffect != nullptr)
            m_currentEffect->Begin(renderer);
    }
    if (m_script != nullptr)
        m_script->DrawDebugOverlay(renderer);
    // An effect still running (a mask begin without its end) stops with the scene, so
    // that nothing drawn after the scene is masked by it.
    if (m_currentEffect != nullptr)
        m_currentEffect->End(renderer);
    m_effects.clear();
    m_currentEffect = nullptr;
}

// Offers a point to the objects under it, from the nearest to the farthest, until one is handled.
// The object's own OnTouch comes first and the script second; when both decline, the object behind
// gets its turn. Without a script the scene takes no input at all.
bool CScene::OnInput(const platform::POINT& point, const zj::core::CKeyString& item)
{
    if (m_script == nullptr)
        return false;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        CSceneObject* object = m_objects[i].get();
        if (!object->HitTest(point))
            continue;
        // An untouchable object skips its own handler, but the script is still asked about it.
        if (!object->HasFlag(CSceneObject::kUntouchableFlags) && object->OnTouch(point))
            return true;
        if (m_script->OnInput(object, item))
            return true;
    }
    return false;
}

// Asks the live objects and the prototypes for the assets they use, loading the scene for the
// query if needed. An empty id asks everyone; otherwise the first match in each of the two lists
// answers. The first failure ends the query with kErrorGeneral, and the unloading below still
// takes place.
zj::core::Result CScene::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    // Only what the query loads itself is unloaded again: an open scene keeps its assets.
    const bool loadedHere = !m_loaded;
    if (loadedHere) {
        FinishAll();
        m_loaded = true;
    }
    const bool filtered = id.GetLength() != 0;
    zj::core::Result result = zj::core::kResultOk;
    const auto ask = [&](const ObjectList& objects) {
        for (const std::unique_ptr<CSceneObject>& object : objects) {
            if (result != zj::core::kResultOk)
                return;
            if (filtered && !object->GetId().Equals(zj::core::CKeyString::kNarrow, id))
                continue;
            if (object->GetDependencies(list, id) != zj::core::kResultOk)
                result = zj::core::kErrorGeneral;
            if (filtered)
                return;
        }
    };
    ask(m_objects);
    ask(m_prototypes);
    if (loadedHere) {
        UnloadAll();
        m_loaded = false;
        // An incremental load in progress starts over: the objects it finished are gone.
        m_objectCursor = kNoCursor;
        m_prototypeCursor = kNoCursor;
    }
    return result;
}

} // namespace qe
