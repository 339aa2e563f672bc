/*
 * Runs the world map as a list of areas over one shared level and carries events between the
 * profile, package downloads, areas and window. An unlock event goes through the package step,
 * clears the upper area's closed mark and opens the lower area's blocker, whose completion moves
 * the avatar. A started download cuts that path short, and its completion replays the same event,
 * with two download flags telling the passes apart. Showing an area also decides which others are
 * closed, while hiding one just marks it.
 */
#include "game/map/MapScene.h"

#include "engine/core/Log.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/ScenePackages.h"
#include "game/app/Value.h"
#include "game/app/WaitingHandler.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapMissionObject.h"
#include "game/profile/ClientLevels.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"

#include <algorithm>

namespace game {

namespace {

constexpr int32_t kBlockerFadeMs = 1500;
constexpr int32_t kHopMs = 1000;
// The package unlocked with the blocker of area i is the entry i + 2.
constexpr size_t kPackageAreasAhead = 2;

// Falls back to mission 1 without a profile or an unlocked level, so callers get a number they can
// look up in the areas.
int32_t LastUnlockedMission()
{
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels != nullptr ? levels->GetLastUnlockedLevel() : nullptr;
    return last != nullptr ? last->missionId : 1;
}

} // namespace

CMapScene::CMapScene(IMapSceneHost* window)
    : m_window(window), m_packages(std::make_shared<zj::res::CHeldPackages>()),
      m_self(std::make_shared<CMapScene*>(this))
{
    const Value& config = GetProjectConfig("map.config")["config"];
    m_level = qe::GetLevelRegistry().CreateLevel(config["level"].AsString().c_str(), 0, this);
    const Value& scenes = config["scenes"];
    // Without an array the map stays empty, and the index checks in ShowScene, HideScene and
    // RefreshArea turn those calls into no-ops.
    if (scenes.GetType() != Value::ValueTypeArray)
        return;
    // Read once before the loop, so all areas set up their blocker and avatar from the same
    // mission.
    const int32_t lastUnlocked = LastUnlockedMission();
    for (int i = 0; i < scenes.Size(); ++i) {
        m_areas.push_back(std::make_unique<CMapSceneItem>(
            m_window, this, m_level, zj::res::MakeKey(scenes[i].AsString()), i, lastUnlocked));
    }
}

CMapScene::~CMapScene()
{
    // The token goes first: a download completion holds a weak pointer to it and finds it expired
    // during the rest of the teardown.
    m_self.reset();
    m_packages.reset();
    m_level.reset();
    m_areas.clear();
}

void CMapScene::Update()
{
    if (m_level)
        m_level->Update();
}

// Keeps one unbroken run of areas open, from the lowest shown to the highest shown. With areas 2
// and 4 shown, 3 stays open although it is not shown itself, while 0, 1 and 5 are closed if they
// are open.
void CMapScene::ShowScene(unsigned index)
{
    if (index >= m_areas.size())
        return;
    CMapSceneItem& area = *m_areas[index];
    if (!area.IsShown()) {
        area.SetShown(true);
        area.Show();
    }
    const auto shown = [](const std::unique_ptr<CMapSceneItem>& item) { return item->IsShown(); };
    const auto lowest = std::find_if(m_areas.begin(), m_areas.end(), shown);
    if (lowest == m_areas.end())
        return;
    const auto highest = std::find_if(m_areas.rbegin(), m_areas.rend(), shown);
    const size_t low = static_cast<size_t>(lowest - m_areas.begin());
    // Turns the reverse distance into an index: of five areas with area 3 the highest shown, the
    // distance is 1 and 5 - 1 - 1 gives 3.
    const size_t high = m_areas.size() - 1 - static_cast<size_t>(highest - m_areas.rbegin());
    for (size_t i = 0; i < m_areas.size(); ++i) {
        qe::CScene* scene = m_areas[i]->GetScene();
        if ((i >= low && i <= high) || scene == nullptr || !scene->IsOpen() || m_areas[i]->IsShown())
            continue;
        scene->Close(true);
        DebugPrint("CMapScene::ShowScene Unload resources for scene %d", static_cast<int>(i));
    }
}

// Leaves the scene open. A later ShowScene closes it once it lies outside the shown run, so
// scrolling back before that needs no reload.
void CMapScene::HideScene(unsigned index)
{
    if (index < m_areas.size())
        m_areas[index]->SetShown(false);
}

void CMapScene::OnSceneUnlocked(const Value& event)
{
    if (!event.HasKey("scene_id"))
        return;
    const int index = event["scene_id"].AsInt();
    // Tested before the casts to size_t, where a negative index would wrap to a huge one.
    if (index < 0)
        return;
    if (api::IProgressPlugin* progress = GetProgressPlugin()) {
        // False means that a download is under way and its completion will call this method again
        // with the same event, so this pass must not open the blocker as well.
        if (!PrepareAreaPackage(*progress, event, index))
            return;
    }
    const size_t next = static_cast<size_t>(index) + 1;
    if (next >= m_areas.size())
        return;
    // The closed mark belongs to the upper area and the blocker to the lower one: scene_id 2
    // clears the mark of area 3 and opens the blocker of area 2.
    m_areas[next]->SetClosed(false);
    CMapBlockerObject* blocker = m_areas[next - 1]->GetBlocker();
    if (blocker == nullptr) {
        OnBlockerOpened(index);
        return;
    }
    blocker->SetState(CMapBlockerObject::Open, kBlockerFadeMs, [this, index] { OnBlockerOpened(index); });
}

bool CMapScene::PrepareAreaPackage(api::IProgressPlugin& progress, const Value& event, int index)
{
    // The completion's pass arrives with the flag still set, so the waiting state ends here before
    // the package is looked at again.
    if (m_downloadInProgress)
        StopWaiting();
    const std::vector<zj::res::CAssetKey>& packages = GetSeasonMapPackages();
    // With six packages, index 3 asks for entry 5, while index 4 would need entry 6, which does
    // not exist, and the unlock goes on at once.
    const size_t at = static_cast<size_t>(index) + kPackageAreasAhead;
    if (at >= packages.size())
        return true;
    const zj::res::CAssetKey& id = packages[at];
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    const bool known = IsPackageKnown(id);
    if (!known || resources == nullptr) {
        // Second pass with the package still missing. Giving up here keeps a failing download from
        // being started over and over.
        if (m_downloadRetried) {
            GiveUpPackage(id.GetText());
            return true;
        }
        DebugPrint("ContentDownload download package: %s", id.GetText());
        // Both flags are set before the request, so a completion that runs at once already finds
        // them.
        m_downloadInProgress = true;
        m_downloadRetried = true;
        if (CGameApplication* app = GetGameApplication()) {
            if (const std::shared_ptr<CWaitingHandler> waiting = app->GetWaitingHandler())
                waiting->OnStart(nullptr);
        }
        CPackageIdSet wanted;
        wanted.insert(id);
        const std::weak_ptr<CMapScene*> self = m_self;
        // The event is captured by copy because the caller's reference may be gone when the
        // completion runs.
        const bool started = progress.DownloadPackages(wanted, [self, event] {
            if (const std::shared_ptr<CMapScene*> scene = self.lock())
                (*scene)->OnSceneUnlocked(event);
        });
        if (started)
            return false;
        StopWaiting();
        GiveUpPackage(id.GetText());
        return true;
    }
    m_downloadRetried = false;
    // The result is dereferenced without a test, which relies on the branch above having turned
    // away unknown packages and a null manager.
    const auto found = resources->FindPackage(id, false);
    if ((*found)->GetState() != zj::res::CPackage::kStateLoaded) {
        DebugPrint("ContentDownload load package: %s", id.GetText());
        resources->LoadPackage(id, m_packages.get());
        zj::res::CompleteHeldPackages(*m_packages);
    }
    return true;
}

void CMapScene::GiveUpPackage(const char* id)
{
    // Cleared so that the next unlock gets a download attempt of its own.
    m_downloadRetried = false;
    zj::core::GetLog().Write("map", 2, "ContentDownload package %s still missing", id);
}

void CMapScene::StopWaiting()
{
    if (CGameApplication* app = GetGameApplication()) {
        if (const std::shared_ptr<CWaitingHandler> waiting = app->GetWaitingHandler())
            waiting->OnCancel(nullptr);
    }
    m_downloadInProgress = false;
}

void CMapScene::OnBlockerOpened(int index)
{
    const int32_t level = LastUnlockedMission();
    const size_t next = static_cast<size_t>(index) + 1;
    // Index -1 would give next the value 0 and pick the bottom area, hence the separate test of
    // index.
    CMapMissionObject* mission = index >= 0 && next < m_areas.size() ? m_areas[next]->FindMission(level) : nullptr;
    MoveAvatarToLevel(level);
    if (mission != nullptr)
        mission->UpdateFromProfile();
}

CMapSceneItem* CMapScene::FindAreaOf(int level) const
{
    for (const std::unique_ptr<CMapSceneItem>& area : m_areas) {
        if (area->HasMission(level))
            return area.get();
    }
    return nullptr;
}

// Within one area its own avatar jumps. Across two, say from level 15 in area 0 to level 16 in
// area 1, the lower area's avatar makes the hop and the placements at its end hand over to the
// upper area's avatar.
void CMapScene::MoveAvatarToLevel(int level)
{
    CMapSceneItem* target = FindAreaOf(level);
    if (target == nullptr)
        return;
    CMapSceneItem* from = FindAreaOf(level - 1);
    if (from == nullptr || from == target) {
        target->JumpAvatarToLevel(level, kHopMs);
        return;
    }
    // The area above lies right on top of this one: its point in this area's coordinates.
    zj::misc::CVector2 at = target->GetMissionPosition(level);
    // Shifts by the upper area's height: y 900 in an area 1000 high becomes -100, above this
    // area's top edge.
    if (const qe::CScene* scene = target->GetScene())
        at.y -= static_cast<float>(scene->GetSize().second);
    from->ShowFriendsAtLevel(level - 1);
    MoveWithHop(from->GetPlayerAvatar(), at, kHopMs,
        [target, from, level] {
            target->PlacePlayerAvatar(level);
            from->PlacePlayerAvatar(level);
        },
        {0, 0});
}

void CMapScene::OnMissionTapped(const CMapSceneItem* area, const CMapMissionObject* mission)
{
    if (m_window != nullptr && area != nullptr && mission != nullptr)
        m_window->OnMissionSelected(mission->GetLevel(), area->GetAreaIndex() + 1);
}

void CMapScene::OnBlockerTapped(const CMapSceneItem* area)
{
    if (m_window == nullptr || area == nullptr)
        return;
    const int32_t index = area->GetAreaIndex();
    m_window->OpenBlocker(static_cast<size_t>(index) + 1 == m_areas.size(), index);
}

// Goes by the last unlocked mission, not by the tapped area. The blocker is keyed by the mission
// before it, as in the areas' own display of its state.
void CMapScene::OnLevelsBlockerTapped(const CMapSceneItem* /*area*/)
{
    profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels != nullptr ? levels->GetLastUnlockedLevel() : nullptr;
    if (last == nullptr)
        return;
    const int32_t level = last->missionId;
    for (size_t i = 0; i < m_areas.size(); ++i) {
        if (!m_areas[i]->HasMission(level))
            continue;
        if (levels->GetBlockerCurrent(level - 1) < levels->GetBlockerRequirement(level - 1)) {
            zj::core::GetLog().Write("map", 2, "CMapScene: no levels blocker popup");
            continue;
        }
        // Bought before the refresh, which reads the blocker's state from the profile again.
        levels->BuyBlockerUnlock(level - 1, false, 0);
        RefreshArea(static_cast<int>(i), true);
    }
}

void CMapScene::RefreshArea(int index, bool animate)
{
    if (index < 0 || static_cast<size_t>(index) >= m_areas.size())
        return;
    CMapSceneItem& area = *m_areas[static_cast<size_t>(index)];
    area.RefreshMissions(animate);
    if (index == 0)
        return;
    CMapSceneItem& below = *m_areas[static_cast<size_t>(index) - 1];
    const profile::CClientLevels* levels = GetLevelsClient();
    const int32_t start = levels != nullptr ? levels->GetBlockerRangeStart(LastUnlockedMission() - 1) : 0;
    const CMapMissionObject* mission = below.FindMission(start);
    // The blocker's range may start in the area below, whose missions then need a refresh too.
    // Without a profile start is 0, a level no mission has.
    if (mission != nullptr && &mission->GetScene() != area.GetScene())
        below.RefreshMissions(false);
}

} // namespace game
