#pragma once

#include "engine/res/AssetDependencies.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/PackagesHolder.h"
#include "platform/os/WinTypes.h"
#include "qe/SceneObject.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace zj::graphics {
class CRenderer;
class CRenderPipelineControl;
} // namespace zj::graphics

namespace qe {

class CAreaObject;
class CClipObject;
class CGroupObject;
class CImageObject;
class CLevel;
class CVideoObject;

// What a scene asks of its script: the script set's scene scripts implement it.
class ISceneScript {
public:
    virtual ~ISceneScript() = default;
    // Offered each tapped object, topmost first, until one call answers true (taken).
    virtual bool OnInput(CSceneObject* object, const zj::core::CKeyString& item) = 0;
    // At the end of Open (true) and of Close (false).
    virtual void OnSceneEvent(bool opened) = 0;
    // After the scene's objects are drawn.
    virtual void DrawDebugOverlay(zj::graphics::CRenderer& renderer) = 0;
};

// One screen of a level: its objects (index 0 topmost, drawn last and tapped first),
// the prototypes they were cloned from, its packages, and the changes queued for the
// next Update. Main thread only.
class CScene : public zj::res::IAssetDependencies, public zj::res::CPackagesHolder {
public:
    CScene();
    ~CScene() override;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // Reads the scene record at record (of a validated dump) and creates its prototypes,
    // and a clone of each as the objects (z -1, -2, ... in record order). A null level
    // does nothing.
    void LoadFromRecord(const uint8_t* record, CLevel* level);

    // Object creation. A registered type name gives its creator's object, else null.
    std::unique_ptr<CSceneObject> CreateObjectByType(const zj::core::CKeyString& type);
    std::unique_ptr<CSceneObject> CreateObjectByClass(const zj::core::CKeyString& type)
    {
        return CreateObjectByType(type);
    }
    // The engine class for an empty ctype, else the registered class when it is of that
    // engine class; a ctype that no creator answers, or whose class is of another kind, is
    // logged and gets the engine class.
    std::unique_ptr<CSceneObject> CreateGroupObject(const zj::core::CKeyString& ctype);
    std::unique_ptr<CSceneObject> CreateAreaObject(const zj::core::CKeyString& ctype);
    std::unique_ptr<CSceneObject> CreateImageObject(const zj::core::CKeyString& ctype);
    std::unique_ptr<CSceneObject> CreateClipObject(const zj::core::CKeyString& ctype);
    std::unique_ptr<CSceneObject> CreateVideoObject(const zj::core::CKeyString& ctype);
    // Creates and loads the object of the record at cursor (of a validated dump) and moves
    // the cursor past the record, children of a group included. Null (cursor unmoved)
    // for a type code outside 1 to 5.
    std::unique_ptr<CSceneObject> CreateObjectFromRecord(const uint8_t*& cursor);

    const zj::core::CKeyString& GetId() const { return m_id; }
    uint64_t GetGuid() const { return m_guid; }
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Width and height.
    std::pair<int32_t, int32_t> GetSize() const { return {m_width, m_height}; }
    // Left, top, right, bottom as stored.
    const int32_t* GetWorkArea() const { return m_workArea; }
    CLevel* GetLevel() const { return m_level; }

    // Completes the packages, finishes every object and prototype when not loaded,
    // starts the videos that play on opening and tells the script; nothing when open.
    void Open();
    // Stops the videos (with stopVideos), unloads the objects, deactivates the scene in
    // its level, releases its packages and tells the script; nothing when not open.
    void Close(bool stopVideos);
    bool IsOpen() const { return m_open; }
    bool IsLoaded() const { return m_loaded; }
    // Forwards to the level's loading queue.
    void SetActive(bool active);
    // Whether the scene is in its level's loading queue.
    bool IsActive() const;
    // true loads the packages asynchronously, false releases them.
    void SetPackagesActive(bool active);
    // One step of the incremental loading: once the packages are in, one object and
    // one prototype finish loading per call.
    void LoadNextObjects();

    // Run-time objects. The scene owns an added object from the call on; it shows at once
    // in an empty scene, else after the next Update.
    void AddObject(CSceneObject* object);
    // Queued right above (before) or below (after) anchor; an anchor the scene does not
    // hold at Update puts the object at the bottom.
    void AddObjectBefore(CSceneObject* object, CSceneObject* anchor);
    void AddObjectAfter(CSceneObject* object, CSceneObject* anchor);
    // Destroyed at the next Update. An object still queued for addition is taken out of
    // the queue and destroyed at the next Update too, never shown: the scene owns it since
    // AddObject, so a caller that drops it leaks nothing.
    void RemoveObject(CSceneObject* object);
    // A new copy of the first prototype with the id (the empty id matches prototypes
    // without a record), owned by the caller; null when none has it.
    std::unique_ptr<CSceneObject> ClonePrototype(const zj::core::CKeyString& id) const;
    // The first object with the id (the empty id matches objects without a record).
    CSceneObject* FindObject(const zj::core::CKeyString& id) const;

    // The object of the id when it has the type; else a report and the level's
    // placeholder of the type (null without a placeholder scene).
    CAreaObject* GetAreaObject(const zj::core::CKeyString& id) const;
    CClipObject* GetClipObject(const zj::core::CKeyString& id) const;
    CGroupObject* GetGroupObject(const zj::core::CKeyString& id) const;
    CImageObject* GetImageObject(const zj::core::CKeyString& id) const;
    // As above without the report: false with the placeholder when not found.
    bool TryGetGroupObject(const zj::core::CKeyString& id, CGroupObject** object) const;
    bool TryGetImageObject(const zj::core::CKeyString& id, CImageObject** object) const;

    size_t GetObjectCount() const { return m_objects.size(); }
    size_t GetObjectCapacity() const { return m_objects.capacity(); }
    // Index 0 is the topmost.
    CSceneObject* GetObject(size_t index) const { return m_objects[index].get(); }
    size_t GetPrototypeCount() const { return m_prototypes.size(); }
    CSceneObject* GetPrototype(size_t index) const { return m_prototypes[index].get(); }

    void SetSkipFlaggedObjects(bool skip) { m_skipFlagged = skip; }
    bool IsSkipFlaggedObjects() const { return m_skipFlagged; }
    // Re-sorts the objects by depth at every Update.
    void SetSortObjects(bool sort) { m_sort = sort; }
    // Re-sorts the objects by depth after each Update whose pending changes changed them.
    void SetSortAfterChanges(bool sort) { m_sortAfterChanges = sort; }
    void SetScript(ISceneScript* script) { m_script = script; }
    ISceneScript* GetScript() const { return m_script; }

    // The mask objects' effects while the scene draws; popping an empty stack does nothing.
    void PushRenderEffect(zj::graphics::CRenderPipelineControl* effect);
    void PopRenderEffect();

    // Once per frame: ApplyPendingChanges, then every object's update, then the sort.
    void Update();
    // The queued additions, then the queued removals.
    void ApplyPendingChanges();
    void Render(zj::graphics::CRenderer& renderer);
    // A tap; true when an object's OnTouch or the script took it.
    bool OnInput(const platform::POINT& point, const zj::core::CKeyString& item);

    // The asset ids of the objects and prototypes (only the first of each with the id
    // for a non-empty id). 0, or 0x80000000 when an object fails.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

private:
    struct CPendingAddition {
        CSceneObject* object; // owned by the scene while queued
        CSceneObject* anchor;
        bool after;
    };

    using ObjectList = std::vector<std::unique_ptr<CSceneObject>>;

    void Queue(CSceneObject* object, CSceneObject* anchor, bool after);
    bool ApplyAdditions();
    bool ApplyRemovals();
    void SortObjects();
    void FinishAll();
    void UnloadAll();
    void ForEachVideo(void (CVideoObject::*call)());
    template <class T>
    T* FindTyped(const zj::core::CKeyString& id, uint32_t type) const;
    template <class T>
    T* GetTyped(const zj::core::CKeyString& id, uint32_t type, const char* name) const;
    template <class T>
    T* Placeholder() const;

    CLevel* m_level = nullptr;
    zj::res::CAssetKey m_id;
    uint64_t m_guid = 0;
    uint32_t m_flags = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_workArea[4] = {};
    ObjectList m_objects;
    ObjectList m_prototypes;
    ISceneScript* m_script = nullptr;
    bool m_sort = false;
    bool m_sortAfterChanges = false;
    std::vector<CPendingAddition> m_additions;
    std::vector<CSceneObject*> m_removals;
    // Additions taken back before they were shown, destroyed with the next changes.
    std::vector<std::unique_ptr<CSceneObject>> m_cancelled;
    bool m_open = false;
    bool m_loaded = false;
    bool m_skipFlagged = false;
    // Incremental loading; SIZE_MAX when clear.
    size_t m_objectCursor = kNoCursor;
    size_t m_prototypeCursor = kNoCursor;
    std::deque<zj::graphics::CRenderPipelineControl*> m_effects;
    zj::graphics::CRenderPipelineControl* m_currentEffect = nullptr;

    static constexpr size_t kNoCursor = static_cast<size_t>(-1);
};

} // namespace qe
