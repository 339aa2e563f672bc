#pragma once

// The resource packages each scene and each farm level needs, and loading one of them
// by id. Package ids are identifiers of capacity 88; the sets are ordered by their text.
#include "engine/res/HeldPackages.h"
#include "engine/res/KeyStringValue.h"

#include <list>
#include <set>
#include <vector>

namespace qe {
class CScene;
}

namespace game {

namespace profile {
struct LevelInfo;
}
class CLevelModel;

struct CPackageIdOrder {
    bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
    {
        return a.CompareText(zj::res::kNarrow, b.GetText()) < 0;
    }
};

using CPackageIdSet = std::set<zj::res::CAssetKey, CPackageIdOrder>;
using CPackageIdList = std::list<zj::res::CAssetKey>;

// The packages the scene manager prefetches for a scene type, in loading order.
CPackageIdList GetScenePackageIds(int sceneType);
// The map scene's packages as the start window and the level models preload them.
CPackageIdSet GetMapScenePackages();
// Every package and pet animation set any farm level may need.
void GetGameScenePackages(CPackageIdSet& packages, CPackageIdSet& animationSets);
// The packages of one mission, with the common game packages when asked.
void GetLevelPackages(CPackageIdSet& packages, int missionId, bool withCommonPackages);
// The packages and pet animation sets (scene object ids) of one level; nothing for null.
void CollectLevelPackages(const profile::LevelInfo* level, CPackageIdSet& packages, CPackageIdSet& animationSets);

void AddCommonGamePackages(CPackageIdSet& packages);
// The area's game pack for areas 1 to 4; every call is traced.
void AddAreaGamePackage(CPackageIdSet& packages, int area);
// "map_summer", "map_autumn", "winter_map", "candy_map".
const std::vector<zj::res::CAssetKey>& GetSeasonMapPackages();
// The first n + 1 season map packs (at most four).
void AddSeasonMapPackages(CPackageIdSet& packages, int n);

// Finishes the loading of the level's pet objects (the children of a group) named by the
// animation sets, then of the well's, the depot's and the model's transports' first level
// children, at once; objects hidden for loading are shown for the call.
void FinishLevelObjectsLoading(qe::CScene& scene, const CLevelModel& model, const CPackageIdSet& animationSets);

// Registered with the resource manager and not in the "no data" state.
bool IsPackageKnown(const zj::core::CKeyString& id);
// Loads a known package into packages; an unknown one is only traced.
void LoadResourcePack(const zj::core::CKeyString& id, zj::res::CHeldPackages* packages);

} // namespace game
