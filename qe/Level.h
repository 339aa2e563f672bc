#pragma once

#include "engine/core/Clock.h"
#include "qe/LevelClockPool.h"
#include "engine/res/AssetDependencies.h"
#include "engine/res/HeldPackages.h"
#include "engine/res/KeyStringValue.h"
#include "qe/Scene.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace qe {

class CLevelDumps;
class CSavableState;
class CSceneObject;
namespace scripts {
class CScriptSet;
}

// Orders key strings by CKeyString::Compare (width 1).
struct CKeyOrder {
    bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
    {
        return a.Compare(zj::core::CKeyString::kNarrow, b) < 0;
    }
};

// The asset ids of a level's scenes, one list per scene id.
using CDependencyLists = std::map<zj::res::CAssetKey, zj::res::CAssetIdList, CKeyOrder>;

// One running instance of a level: its scenes in dump order, its packages held while it
// lives, its own action clock and the queue of scenes whose packages are loading.
class CLevel {
public:
    static constexpr uint32_t kQueueLimit = 5;
    // The placeholder objects, one per engine class, in the order they are made.
    enum PlaceholderSlot : size_t {
        kPlaceholderImage,
        kPlaceholderClip,
        kPlaceholderVideo,
        kPlaceholderArea,
        kPlaceholderGroup,
        kPlaceholderCount,
    };

    // Builds the level from the level record of dumps' level dump (validated): the id and
    // packages texts, the package list (every package completed at once), the scenes and
    // the placeholders on the first scene whose flags have bit 0.
    // user is handed to the scripts.
    CLevel(std::shared_ptr<const CLevelDumps> dumps, uint32_t user, CSavableState* owner);
    // The action clock stays with the time manager, as actions made on it may outlive the
    // level; the next level of the same id takes it back (CLevelClockPool).
    virtual ~CLevel();
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    // Fills lists[scene id] for the scene of sceneId, or for every scene when it is empty
    // (stopping at the first that fails). 0, or 0x80000000 (also for an unknown scene id).
    virtual zj::core::Result GetDependencies(CDependencyLists* lists, const zj::core::CKeyString& sceneId);

    const zj::core::CKeyString& GetId() const { return m_id; }
    const zj::core::CKeyString& GetPackages() const { return m_packages; }
    CSavableState* GetOwner() const { return m_owner; }
    uint32_t GetUserValue() const { return m_user; }
    const zj::res::CHolderList& GetPackageList() const { return m_packageList; }
    // The level dump the scenes and objects read from; it lives as long as the level.
    const uint8_t* GetLevelDump() const;

    size_t GetSceneCount() const { return m_scenes.size(); }
    CScene* GetScene(size_t index) const { return m_scenes[index].get(); }
    CScene* FindScene(const zj::core::CKeyString& id) const;
    CScene* FindSceneByGuid(uint64_t guid) const;
    // The first scene whose flags have bit 0, which carries the placeholders.
    CScene* FindPlaceholderScene() const;
    // The level's object of the slot's class that failed lookups hand out instead; null
    // when no scene has bit 0.
    CSceneObject* GetPlaceholder(PlaceholderSlot slot) const { return m_placeholders[slot].get(); }
    using Placeholders = std::array<CSceneObject*, kPlaceholderCount>;
    // All of them by slot.
    Placeholders GetPlaceholders() const;

    zj::core::CClock* GetActionClock() const { return m_actionClock.clock; }
    // Pauses nest: each pause needs its own resume.
    void PauseActions(bool pause);

    // Whether the script set holds at least one scene script.
    bool HasScripts() const;
    // Starts the script set, when there is one.
    void StartScripts();
    // Null when the level has no script record.
    scripts::CScriptSet* GetScriptSet() const { return m_scriptSet.get(); }

    // Once per frame: updates the scripts, drops opened scenes from the loading queue and loads the others on.
    void Update();
    // Activation queues a scene whose packages start loading; the oldest beyond the
    // limit is dropped. Deactivation drops a queued scene. Unopened scenes that leave
    // the queue give their packages back.
    void SetSceneActive(CScene* scene, bool active);
    bool IsSceneQueued(const CScene* scene) const;
    // The owner may drop open scenes from it, as Update does.
    std::list<CScene*>& GetLoadingQueue() { return m_loadingQueue; }
    uint32_t GetQueueLimit() const { return m_queueLimit; }

    // Calls the owner's ReservedQuery; nothing without an owner.
    void NotifyOwner();

private:
    std::shared_ptr<const CLevelDumps> m_dumps;
    std::vector<std::unique_ptr<CScene>> m_scenes;
    zj::core::CKeyStringStorage<88> m_id;
    zj::core::CKeyStringStorage<248> m_packages;
    CSavableState* m_owner;
    uint32_t m_user;
    zj::res::CHolderList m_packageList;
    CLevelClockPool::CTaken m_actionClock;
    std::array<std::unique_ptr<CSceneObject>, kPlaceholderCount> m_placeholders;
    std::unique_ptr<scripts::CScriptSet> m_scriptSet;
    std::list<CScene*> m_loadingQueue;
    uint32_t m_queueLimit = kQueueLimit;
};

} // namespace qe
