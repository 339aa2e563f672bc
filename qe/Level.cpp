/*
 * Builds a running level from its dump, drives it once per frame and takes it apart again. The
 * constructor needs the id before it can take a clock, and makes the scenes before the scripts and
 * placeholders that work with them. SetSceneActive puts scenes with loading packages on a queue,
 * and Update loads them on until they are open. Queue entries are plain pointers to scenes the
 * level owns, so teardown clears the queue before the scenes.
 */
#include "qe/Level.h"

#include "engine/core/TimeManager.h"
#include "engine/res/ResourceManager.h"
#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/LevelDump.h"
#include "qe/LevelEntry.h"
#include "qe/SavableState.h"
#include "qe/VideoObject.h"
#include "qe/scripts/ScriptSet.h"

#include <algorithm>

namespace qe {

namespace {

void CopyText(zj::core::CKeyString& to, const zj::core::CKeyString& from)
{
    to.AssignN(zj::core::CKeyString::kNarrow, from.GetText(), from.GetLength());
}

} // namespace

CLevel::CLevel(std::shared_ptr<const CLevelDumps> dumps, uint32_t user, CSavableState* owner)
    : m_dumps(std::move(dumps))
    , m_owner(owner)
    , m_user(user)
{
    // Reads through m_dumps because the dumps parameter was moved from and is empty by now.
    const dump::CLevelRecordView level = dump::CLevelRecordView::OfDump(m_dumps->levelDump.data);
    CopyText(m_id, level.Id());
    // Comes after the id is copied, as the pool sorts its clocks by it; the destructor gives the
    // clock back under the same id.
    m_actionClock = CLevelClockPool::Get().Take(m_id);
    CopyText(m_packages, level.Packages());

    m_packageList = std::make_shared<zj::res::CHeldPackages>();
    // Without package text the list still exists, but stays empty.
    if (m_packages.GetLength() != 0) {
        zj::res::LoadPackageList(zj::res::KeyText(m_packages), m_packageList.get());
        zj::res::CompleteHeldPackages(*m_packageList);
    }

    const uint8_t* record = level.FirstScene();
    m_scenes.reserve(level.SceneCount());
    for (uint32_t i = 0; i < level.SceneCount(); ++i) {
        m_scenes.push_back(std::make_unique<CScene>());
        m_scenes.back()->LoadFromRecord(record, this);
        // Next uses the size stored in the scene record, so the scene's objects need not be walked
        // to find the following one.
        record = dump::CSceneRecordView(record).Next();
    }

    // The scenes are in place at this point, but the placeholder slots are still null.
    m_scriptSet = m_dumps->scriptDump.CreateScriptSet(this, m_user);

    if (CScene* scene = FindPlaceholderScene()) {
        m_placeholders[kPlaceholderImage] = std::make_unique<CImageObject>(*scene);
        m_placeholders[kPlaceholderClip] = std::make_unique<CClipObject>(*scene);
        m_placeholders[kPlaceholderVideo] = std::make_unique<CVideoObject>(*scene);
        m_placeholders[kPlaceholderArea] = std::make_unique<CAreaObject>(*scene);
        m_placeholders[kPlaceholderGroup] = std::make_unique<CGroupObject>(*scene);
    }
}

CLevel::~CLevel()
{
    m_loadingQueue.clear();
    // The placeholders belong to one of the scenes.
    for (std::unique_ptr<CSceneObject>& placeholder : m_placeholders)
        placeholder.reset();
    // The dump that the scenes point into is a member, so it is released only after this body has
    // run.
    m_scenes.clear();
    // After the scenes; its blocks and commands free only their own memory.
    m_scriptSet.reset();
    m_packageList.reset();
    // Last, once the scenes and scripts that could reach the clock through the level are gone.
    CLevelClockPool::Get().Give(m_id, m_actionClock);
}

CLevel::Placeholders CLevel::GetPlaceholders() const
{
    Placeholders placeholders{};
    for (size_t slot = 0; slot < kPlaceholderCount; ++slot)
        placeholders[slot] = m_placeholders[slot].get();
    return placeholders;
}

const uint8_t* CLevel::GetLevelDump() const
{
    return m_dumps->levelDump.data;
}

zj::core::Result CLevel::GetDependencies(CDependencyLists* lists, const zj::core::CKeyString& sceneId)
{
    const auto ask = [&](CScene& scene) {
        zj::res::CAssetKey id;
        zj::res::CopyKey(id, scene.GetId());
        // Creates an empty list the first time a scene is asked; asking again passes the same
        // list. The entry stays even if the scene then fails.
        zj::res::CAssetIdList& list = (*lists)[id];
        return scene.GetDependencies(&list, zj::res::EmptyKey());
    };
    if (sceneId.GetLength() != 0) {
        CScene* scene = FindScene(sceneId);
        return scene != nullptr ? ask(*scene) : zj::core::kErrorGeneral;
    }
    for (const std::unique_ptr<CScene>& scene : m_scenes) {
        // Lists filled before the failing scene are kept. A single scene's own result is passed on
        // above, while here any failure becomes kErrorGeneral.
        if (ask(*scene) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return zj::core::kResultOk;
}

CScene* CLevel::FindScene(const zj::core::CKeyString& id) const
{
    // Searches in dump order, so the first of several scenes with equal ids wins.
    for (const std::unique_ptr<CScene>& scene : m_scenes) {
        if (scene->GetId().Equals(zj::core::CKeyString::kNarrow, id))
            return scene.get();
    }
    return nullptr;
}

CScene* CLevel::FindSceneByGuid(uint64_t guid) const
{
    for (const std::unique_ptr<CScene>& scene : m_scenes) {
        if (scene->GetGuid() == guid)
            return scene.get();
    }
    return nullptr;
}

CScene* CLevel::FindPlaceholderScene() const
{
    for (const std::unique_ptr<CScene>& scene : m_scenes) {
        if (scene->HasFlag(1))
            return scene.get();
    }
    return nullptr;
}

void CLevel::PauseActions(bool pause)
{
    m_actionClock.clock->Pause(pause);
}

bool CLevel::HasScripts() const
{
    return m_scriptSet != nullptr && m_scriptSet->GetSceneScriptCount() > 0;
}

void CLevel::StartScripts()
{
    if (m_scriptSet != nullptr)
        m_scriptSet->Start();
}

void CLevel::Update()
{
    // Scripts run before the walk, so changes they make to the queue cannot disturb its iterator.
    if (m_scriptSet != nullptr)
        m_scriptSet->Update();
    for (auto entry = m_loadingQueue.begin(); entry != m_loadingQueue.end();) {
        // A scene that opens during LoadNextObjects stays queued until the next Update finds it
        // open.
        if ((*entry)->IsOpen()) {
            entry = m_loadingQueue.erase(entry);
        } else {
            (*entry)->LoadNextObjects();
            ++entry;
        }
    }
}

void CLevel::SetSceneActive(CScene* scene, bool active)
{
    if (active) {
        // A scene that is open or already holds packages is not queued again, and activating it
        // once more does not move it back in the queue.
        if (!scene->IsOpen() && !scene->HoldsPackages()) {
            scene->LoadPackages(true);
            m_loadingQueue.push_back(scene);
        }
        // New scenes join at the back, so with a limit of 5 the sixth pushes out the one queued
        // longest.
        while (m_loadingQueue.size() > m_queueLimit) {
            CScene* oldest = m_loadingQueue.front();
            m_loadingQueue.pop_front();
            // An open scene may still be waiting for Update to remove it; it loses its place but
            // keeps its packages.
            if (!oldest->IsOpen())
                oldest->ReleasePackages();
        }
        return;
    }
    if (!scene->HoldsPackages())
        return;
    const auto found = std::find(m_loadingQueue.begin(), m_loadingQueue.end(), scene);
    // A scene that holds packages but has left the queue keeps them when deactivated.
    if (found == m_loadingQueue.end())
        return;
    m_loadingQueue.erase(found);
    if (!scene->IsOpen())
        scene->ReleasePackages();
}

bool CLevel::IsSceneQueued(const CScene* scene) const
{
    return std::find(m_loadingQueue.begin(), m_loadingQueue.end(), scene) != m_loadingQueue.end();
}

void CLevel::NotifyOwner()
{
    if (m_owner != nullptr)
        m_owner->ReservedQuery();
}

} // namespace qe
