// The start window: the road from the start screen to the map or the first level.
#include "StartTestSupport.h"

#include "game/app/SceneManager.h"
#include "game/level/LevelModel.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/StartWindow.h"

#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using Strings = std::vector<std::string>;

TEST(LevelStartSnapshotTest, ARecordStartsWithNoLevelAndTheFlagOff)
{
    const LevelStartSnapshot fresh;
    EXPECT_EQ(fresh.missionId, -1);
    EXPECT_EQ(fresh.starsBefore, 0);
    EXPECT_EQ(fresh.profileCounter, -1);
    EXPECT_TRUE(fresh.levelIds.empty());
    EXPECT_FALSE(fresh.IsTutorialStartedFromStart());
    EXPECT_EQ(&GetLevelStartSnapshot(), &GetLevelStartSnapshot());
}

struct OpenCase {
    const char* name;
    // Dictionaries of the command server, and the profile's "levels" ("" for none).
    const char* dictionaries;
    const char* levels;
    bool map;
};

class OpenMapOrTutorialTest : public CStartRoadTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenMapOrTutorialTest, OpensTheMapAfterLevelOneAndTheFirstLevelBefore)
{
    const OpenCase& c = GetParam();
    server.SetDictionaries(Value::FromJson(c.dictionaries));
    LoadProfile(c.levels);
    Queued();
    TakeLines();
    ASSERT_TRUE(CStartWindow::OpenMapOrTutorial());
    if (c.map) {
        EXPECT_EQ(TakeLines(), (Strings{"StartWindow  OpenMap", "CSceneManager::SwitchToScene SceneType 4"}));
        EXPECT_FALSE(GetLevelStartSnapshot().IsTutorialStartedFromStart());
        EXPECT_TRUE(Queued().empty());
    } else {
        EXPECT_TRUE(GetLevelStartSnapshot().IsTutorialStartedFromStart());
        EXPECT_EQ(TakeLines(), (Strings{"StartWindow  OpenTutorialLevel", "CSceneManager::SwitchToScene SceneType 5"}));
        EXPECT_EQ(Queued(), Strings{R"(144 {"mission_id":1})"});
    }
    RunFrame();
    ASSERT_EQ(madeScenes.size(), 1u);
    const CMadeScene& made = madeScenes[0];
    EXPECT_EQ(made.params.GetType(), Value::ValueTypeNull);
    if (c.map) {
        EXPECT_EQ(made.sceneType, CSceneManager::kSceneMap);
        return;
    }
    EXPECT_EQ(made.sceneType, CSceneManager::kSceneLevel);
    const auto* model = dynamic_cast<const CMissionLevelModel*>(made.model.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMissionId(), 1);
    EXPECT_FALSE(model->ShowsBriefing());
    EXPECT_TRUE(model->IsFirstLevel());
}

const char* const kTwoMissions =
    R"({"missions": [{"mission_id": 1, "parent_mission_id": 0}, {"mission_id": 2, "parent_mission_id": 1}]})";

INSTANTIATE_TEST_SUITE_P(Levels, OpenMapOrTutorialTest,
    testing::Values(OpenCase{"LevelOneWithTwoStars", kTwoMissions, R"({"ids": [1, 2], "stars": [2, 0]})", true},
        OpenCase{"LevelOneWithNoStars", kTwoMissions, R"({"ids": [1], "stars": [0]})", false},
        OpenCase{"NoLevelsPlayed", kTwoMissions, "", false},
        OpenCase{"NoRecordOfLevelOne", R"({"missions": [{"mission_id": 2, "parent_mission_id": 1}]})",
            R"({"ids": [2], "stars": [3]})", false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::ui::test
