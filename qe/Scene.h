#pragma once

#include "engine/res/AssetDependencies.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/PackagesHolder.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace zj::graphics {
class CRenderPipelineControl;
}

namespace qe {

class CLevel;
class CSceneObject;

// One screen of a level, loaded from its scene record. The objects of the scene come
// with the scene-object classes; until then a scene holds its record's fields and its
// packages, and opens, closes and activates.
class CScene : public zj::res::IAssetDependencies, public zj::res::CPackagesHolder {
public:
    CScene() = default;
    ~CScene() override = default;

    // Reads the scene record at record (of a validated dump); a null level does nothing.
    void LoadFromRecord(const uint8_t* record, CLevel* level);

    const zj::core::CKeyString& GetId() const { return m_id; }
    uint64_t GetGuid() const { return m_guid; }
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Left, top, right, bottom as stored.
    const int32_t* GetWorkArea() const { return m_workArea; }
    CLevel* GetLevel() const { return m_level; }

    // Completes the packages and marks the scene open; nothing when already open.
    void Open();
    // Clears the open mark, deactivates the scene in its level and releases its
    // packages; nothing when not open.
    void Close(bool stopVideos);
    bool IsOpen() const { return m_open; }
    bool IsLoaded() const { return m_loaded; }
    // Forwards to the level's loading queue.
    void SetActive(bool active);
    // Whether the scene is in its level's loading queue.
    bool IsActive() const;
    // true loads the packages asynchronously, false releases them.
    void SetPackagesActive(bool active);
    // One step of the incremental loading of the objects.
    void LoadNextObjects() {}

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // The object of the object record at cursor, loaded from it; cursor moves past the
    // record (a group's children included). Null for an unknown type code.
    std::unique_ptr<CSceneObject> CreateObjectFromRecord(const uint8_t*& cursor);
    // When on, objects with flag bit 1 or 2 are not updated, here and inside groups.
    void SetSkipFlaggedObjects(bool skip) { m_skipFlaggedObjects = skip; }
    bool IsSkipFlaggedObjects() const { return m_skipFlaggedObjects; }
    // The mask objects' effects while the scene draws; popping an empty stack does nothing.
    void PushRenderEffect(zj::graphics::CRenderPipelineControl* effect) { m_renderEffects.push_back(effect); }
    void PopRenderEffect()
    {
        if (!m_renderEffects.empty())
            m_renderEffects.pop_back();
    }

private:
    CLevel* m_level = nullptr;
    zj::res::CAssetKey m_id;
    uint64_t m_guid = 0;
    uint32_t m_flags = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_workArea[4] = {};
    bool m_open = false;
    bool m_loaded = false;
    bool m_skipFlaggedObjects = false;
    std::deque<zj::graphics::CRenderPipelineControl*> m_renderEffects;
};

} // namespace qe
