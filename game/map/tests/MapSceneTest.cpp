// The world map's scene and areas on a level of three area scenes: missions from the
// placeholders, blocker states, friends' avatars, the hop, showing and closing areas, the
// unlock sequence with and without a content plug-in, levels-blocker taps and loading.
#include "MapTestSupport.h"

#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/Events.h"
#include "game/app/GameApplication.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/app/tests/SceneHostSupport.h"
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapLevelsBlockerObject.h"
#include "game/map/MapMissionObject.h"
#include "game/map/MapScene.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "game/social/SocialManager.h"
#include "qe/ClipObject.h"
#include "qe/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using zj::misc::CVector2;
using test::MapGroupXml;
using test::MapImageXml;

// The map window as the map sees it.
class CRecordingMapHost : public IMapSceneHost {
public:
    // Calls are kept as text in the order they came, so a test compares the whole sequence at
    // once. The area number counts from 1: a mission in the area at index 1 is recorded with 2.
    void OnMissionSelected(int32_t missionId, int32_t areaNumber) override
    {
        calls.push_back("mission " + std::to_string(missionId) + " " + std::to_string(areaNumber));
    }
    void OpenBlocker(bool comingSoon, int32_t areaIndex) override
    {
        // Unlike the mission's area number, this is the index itself, so the area at index 2 is
        // recorded as 2.
        calls.push_back(std::string("blocker ") + (comingSoon ? "true " : "false ") + std::to_string(areaIndex));
    }
    void ShowBusy() override { calls.push_back("busy"); }
    void HideBusy() override { calls.push_back("idle"); }

    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    Strings calls;
};

// Mission placeholders "mission_<n>" in the area's "missions" group, the n-th at
// (100 + 150 k, 1800 - 300 k), and any other children named.
std::string MissionGroup(const Strings& ids)
{
    // The first placeholder is at (100, 1800) and the second at (250, 1500). Tests that check
    // positions rely on these numbers.
    std::string children;
    for (size_t k = 0; k < ids.size(); ++k)
        children += MapImageXml(ids[k], 100.0f + 150.0f * static_cast<float>(k), 1800.0f - 300.0f * static_cast<float>(k));
    return "<group id=\"missions\">" + children + "</group>";
}

Strings MissionIds(int first, int last)
{
    // Both ends are included, so 6 to 10 gives five names.
    Strings ids;
    for (int n = first; n <= last; ++n)
        ids.push_back("mission_" + std::to_string(n));
    return ids;
}

// One area's objects: the placeholders, the map objects' prototypes, the friend avatar
// and the path group.
std::string AreaObjects(const Strings& placeholders, const std::string& more = "")
{
    // The friend avatar has the icon, the plain frame and both stacked frames, the children that
    // the map switches between when friends share a level.
    const std::string friendAvatar = MapGroupXml("avatar_friend", "map_avatar_class",
        MapImageXml("icon", 700, 100) + MapImageXml("frame", 700, 100) + MapImageXml("multiframe_left", 700, 100) +
            MapImageXml("multiframe_right", 700, 100));
    return MissionGroup(placeholders) + test::MapPrototypesXml() + friendAvatar +
        "<group id=\"path_to_level\">" + MapImageXml("path_step", 10, 10) + "</group>" + more;
}

// A network leaderboard of (user id, value).
Value Leaderboard(const std::vector<std::pair<std::string, int>>& entries)
{
    // The user id doubles as the nickname and as the end of the picture's address, so one short
    // name describes a friend; the value is the level the friend has reached.
    Value list(Value::ValueTypeArray);
    int index = 0;
    for (const auto& entry : entries) {
        Value record(Value::ValueTypeObject);
        record["user_id"] = entry.first;
        record["nickname"] = entry.first;
        record["profile_image_url"] = "http://pictures/" + entry.first;
        record["value"] = entry.second;
        list[index++] = record;
    }
    return list;
}

bool Near(const CVector2& a, const CVector2& b, float tolerance = 1.0f)
{
    // The tolerance holds for each axis alone, not for the distance, and leaves room for rounding
    // in the animated positions.
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

std::string Text(const CVector2& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}

// Writes a map of three areas with missions 1 to 5, 6 to 10 and 11 to 12. A test first sets
// progress, blockers and friends, then calls Build, then shows areas and runs frames. The order
// matters because the map takes its missions and blocker states from that data while it is built.
class MapSceneTest : public test::CMapTest {
protected:
    static constexpr const char* kMapConfig =
        R"({"config": {"level": "map", "scenes": ["area_0", "area_1", "area_2"]}})";

    void SetUp() override
    {
        test::CMapTest::SetUp();
        WriteProjectFile("map.config", kMapConfig);
        MiscSection("map") = Value::FromJson(R"({"tap_offset": {"x": 0, "y": 0, "w": 0, "h": 0}})");
        // Blockers are off unless a test turns them on, and it has to do so before Build.
        EnableBlockers(false);
        WriteAreas({AreaObjects(MissionIds(1, 5)), AreaObjects(MissionIds(6, 10)), AreaObjects(MissionIds(11, 12))});
    }
    void TearDown() override
    {
        // The map goes first, while the host it was given and the services of the base fixture
        // still exist.
        map.reset();
        // A derived fixture may have put its own plug-in here, and that member is destroyed after
        // TearDown, so the pointer must not stay behind.
        Host().progress = nullptr;
        std::error_code ignored;
        // The overload with an error code doesn't throw when no test wrote a package and the
        // folder is absent.
        std::filesystem::remove_all(test::ProgramFolder() / "packages", ignored);
        test::CMapTest::TearDown();
    }

    void WriteAreas(const Strings& objects)
    {
        std::vector<test::SSceneFile> files;
        // The names must match the scene list in kMapConfig, so the position in the vector decides
        // the area.
        for (size_t i = 0; i < objects.size(); ++i)
            files.push_back({"area_" + std::to_string(i), "1024 2000", objects[i]});
        WriteLevelFiles("map", files);
    }
    void EnableBlockers(bool enabled)
    {
        MiscSection("map_blocker_settings") =
            Value::FromJson(std::string(R"({"default": {"enabled": )") + (enabled ? "true" : "false") + "}}");
    }
    // Missions 1..12 with those up to lastOpen open, each with stars.
    void Progress(int lastOpen, int stars = 3, const std::vector<test::SRangeRecord>& ranges = {})
    {
        std::vector<test::SMissionRecord> missions;
        // With lastOpen 7, missions 1 to 7 are open with the given stars and 8 to 12 are closed
        // with none.
        for (int id = 1; id <= 12; ++id)
            missions.push_back({id, id <= lastOpen ? stars : 0, id <= lastOpen});
        AnswerProfile(missions, ranges);
    }
    profile::CClientLevels& Levels() { return *Profile().GetLevelsClient(); }
    profile::CClientLevels::BlockerInfo& Blocker(int index)
    {
        // The record is changed in place, since the profile only hands out a const one. The index
        // must have a record, because the result is dereferenced without a check.
        return const_cast<profile::CClientLevels::BlockerInfo&>(*Levels().FindBlocker(index));
    }
    // While constructing is set, ShowScene opens an area within the call. Without it the area
    // loads over the following frames and the host is told to show and hide its busy sign.
    void Build(bool constructing = true)
    {
        map = std::make_unique<CMapScene>(&host);
        map->SetConstructing(constructing);
    }
    CMapSceneItem& Area(size_t index) { return *map->GetAreas().at(index); }
    // One frame as the view runs it: the application, the map scene, then every area.
    void Frame(uint32_t ms = 16)
    {
        test::CMapTest::RunFrame(ms);
        // The application frame's resource step, which finishes the areas' package loads.
        if (zj::res::CResourceManager* resources = zj::res::GetResourceManager())
            resources->Update();
        // A test may have destroyed the map on purpose and still run the application's part of the
        // frame.
        if (!map)
            return;
        map->Update();
        for (const auto& area : map->GetAreas())
            area->Update();
    }
    void Frames(uint32_t total, uint32_t step = 10)
    {
        // The last step is cut to fit, so the total is exact: 25 ms in steps of 10 runs 10, 10 and
        // 5. Time-based checks depend on that.
        for (uint32_t done = 0; done < total; done += step)
            Frame(std::min(step, total - done));
    }
    // Logged in, with that general leaderboard.
    void Friends(const std::vector<std::pair<std::string, int>>& entries)
    {
        // The leaderboard is set before the event, because the manager takes its friends from it
        // when the event arrives. The final check makes sure all of them were accepted.
        social.loggedIn = true;
        social.extraInfo = Leaderboard(entries);
        SendEvent(Value::FromJson(R"({"id": "social_leaderboard_updated", "level_leaderboard": false})"));
        ASSERT_EQ(GetSocialManager()->GetFriends().size(), entries.size());
    }
    bool HasDebugLine(const std::string& line)
    {
        const auto& lines = Host().debugLines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int CountDebugLines(const std::string& line)
    {
        const auto& lines = Host().debugLines;
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // The deferred commands queued since the last flush, as "<cmd> <data>".
    Strings Queued()
    {
        // The count before the flush tells an empty queue from a sent batch; without it an older
        // message would be read as the answer. Calling this and ignoring the result empties the
        // queue before the step under test.
        const size_t before = server.GetSentCount();
        Profile().GetProtocol()->FlushDeferred();
        Strings commands;
        if (server.GetSentCount() == before)
            return commands;
        const Value& batch = server.GetSent(server.GetSentCount() - 1).data;
        for (const Value& entry : batch["data"]["list"].AsList())
            commands.push_back(std::to_string(entry["cmd"].AsInt()) + " " + entry["data"].ToString());
        return commands;
    }
    static CVector2 AvatarAt(const CVector2& mission)
    {
        // The offset puts the avatar above its mission, about 6 to the left and 173 up, so the two
        // never share a position.
        return {mission.x + CMapSceneItem::kAvatarOffset.x, mission.y + CMapSceneItem::kAvatarOffset.y};
    }
    static bool InOverlay(const CMapSceneItem& area, const qe::CSceneObject* object)
    {
        // Looks for the pointer itself, so a clone of the same object doesn't count.
        const auto& overlay = area.GetOverlay();
        return std::find(overlay.begin(), overlay.end(), object) != overlay.end();
    }

    CRecordingMapHost host;
    std::unique_ptr<CMapScene> map;
};

// ---- Areas -----------------------------------------------------------------------------

struct MissionCase {
    const char* name;
    Strings placeholders;
    // The levels expected in the area, in ascending order whatever the order of the placeholders.
    std::vector<int32_t> levels;
    // (level, expected level or 0 for none)
    std::vector<std::pair<int32_t, int32_t>> lookups;
};

class MapAreaMissionsTest : public MapSceneTest, public ::testing::WithParamInterface<MissionCase> {};

// Builds one area from the given placeholders, then checks the list of levels and single lookups.
// A failed lookup is written as 0, which can't be mistaken for a mission because 0 isn't accepted
// as a mission number.
TEST_P(MapAreaMissionsTest, MissionsComeFromNumberedPlaceholdersOnly)
{
    const MissionCase& c = GetParam();
    WriteAreas({AreaObjects(c.placeholders)});
    Progress(1);
    Build();
    std::vector<int32_t> levels;
    for (const CMapMissionObject* mission : Area(0).GetMissions())
        levels.push_back(mission->GetLevel());
    EXPECT_EQ(levels, c.levels);
    for (const auto& lookup : c.lookups) {
        const CMapMissionObject* found = Area(0).FindMission(lookup.first);
        EXPECT_EQ(found != nullptr ? found->GetLevel() : 0, lookup.second) << "FindMission(" << lookup.first << ")";
    }
    ASSERT_FALSE(Area(0).GetMissions().empty());
    EXPECT_TRUE(Area(0).IsFirstMission(c.levels.front()));
    // The level after the last one isn't in the area, so it can't be its first mission either.
    EXPECT_FALSE(Area(0).IsFirstMission(c.levels.back() + 1));
}

// Digits are read up to the first other character, so "mission_12x" counts as 12, while
// "mission_abc", zero, negative numbers and one too large for 32 bits are skipped. In the case
// with a gap, counting from the first level would look for 6 at place 6 - 5 = 1 and hit 7, so a
// lookup has to compare the level it finds. The extreme values check that a lookup far outside the
// list ends with none.
INSTANTIATE_TEST_SUITE_P(Placeholders, MapAreaMissionsTest,
    ::testing::Values(
        MissionCase{"OtherNamesAreSkipped", {"mission_5", "mission_6", "mission_7", "other", "mission_abc"}, {5, 6, 7},
            {{6, 6}, {8, 0}, {5, 5}}},
        MissionCase{"AGapIsSearched", {"mission_5", "mission_7", "mission_8"}, {5, 7, 8},
            {{7, 7}, {6, 0}, {8, 8}, {-100, 0}, {9, 0}, {2147483647, 0}}},
        MissionCase{"OutOfRangeNumbersAreSkipped",
            {"mission_-3", "mission_0", "mission_99999999999", "mission_12x", "mission_3"}, {3, 12}, {{12, 12}, {3, 3}}},
        MissionCase{"UnsortedPlaceholdersAreSorted", {"mission_9", "mission_8", "mission_10"}, {8, 9, 10},
            {{9, 9}, {10, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mission object takes over the placeholder's position, here (100 + 150, 1800 - 300), and the
// placeholder is hidden so that the two aren't drawn on top of each other. A level the area
// doesn't have gives (0, 0).
TEST_F(MapSceneTest, MissionsStandAtTheirPlaceholdersAndTheirPlaceholdersHide)
{
    Progress(3);
    Build();
    Area(0).Show();
    const CMapMissionObject* second = Area(0).FindMission(2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Near(Area(0).GetMissionPosition(2), {250, 1500})) << Text(Area(0).GetMissionPosition(2));
    EXPECT_TRUE(Near(Area(0).GetMissionPosition(99), {0, 0}));
    const qe::CSceneObject* placeholder = Child(*Area(0).GetScene()->FindObject(zj::res::MakeKey("missions")), "mission_2");
    EXPECT_TRUE(IsHidden(placeholder));
    EXPECT_TRUE(IsHidden(Area(0).GetScene()->FindObject(zj::res::MakeKey("path_to_level"))));
}

// One set of records and the outcome for each of the three areas. States are 0 closed, 1
// available, 2 open and 3 no blocker at all.
struct BlockerCase {
    const char* name;
    bool enabled;
    int lastOpen;
    int stars;
    // Blocker records not opened; the others are.
    std::vector<int> closedRecords;
    int ownMission; // area 1's blocker level, 0 to keep it
    std::vector<int32_t> states;
    // Whether the area itself is closed. That follows from the blocker before it, so area 1 can
    // hold a closed blocker and still be open itself.
    std::vector<bool> closed;
};

class MapBlockerStateTest : public MapSceneTest, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(MapBlockerStateTest, TheAreaSetsItsBlockerFromTheRecords)
{
    const BlockerCase& c = GetParam();
    EnableBlockers(c.enabled);
    Progress(c.lastOpen, c.stars);
    // The records are only changed with blockers on; the disabled case has to pass without
    // touching them.
    if (c.enabled) {
        for (int i = 0; i < 4; ++i)
            Blocker(i).opened = std::find(c.closedRecords.begin(), c.closedRecords.end(), i) == c.closedRecords.end();
        if (c.ownMission != 0)
            Blocker(1).missionId = c.ownMission;
    }
    // Checked before Build, because the areas take their blocker state while they are built and a
    // wrong setting would only show as a wrong state.
    ASSERT_EQ(profile::IsMapBlockerEnabled(), c.enabled);
    Build();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(Area(i).GetBlocker(), nullptr);
        EXPECT_EQ(Area(i).GetBlocker()->GetBlockerState(), c.states[i]) << "area " << i;
        EXPECT_EQ(Area(i).IsClosed(), c.closed[i]) << "area " << i;
    }
}

// With blocker 1 closed, area 2 is closed and its blocker shows 0 although its own record is
// opened. Blocker 1 becomes available only when its level is open and has stars: level 10 with 2
// stars gives 1, the same level with 0 stars gives 0, and progress that ends at 9 gives 0.
INSTANTIATE_TEST_SUITE_P(States, MapBlockerStateTest,
    ::testing::Values(BlockerCase{"Disabled", false, 5, 3, {}, 0, {3, 3, 3}, {false, false, false}},
        BlockerCase{"BehindAClosedBlocker", true, 5, 3, {1}, 0, {2, 0, 0}, {false, false, true}},
        BlockerCase{"AvailableAtItsLevelWithStars", true, 10, 2, {1}, 10, {2, 1, 0}, {false, false, true}},
        BlockerCase{"ClosedWithoutStars", true, 10, 0, {1}, 10, {2, 0, 0}, {false, false, true}},
        BlockerCase{"ClosedBeforeItsLevel", true, 9, 3, {1}, 10, {2, 0, 0}, {false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Level 7 lies in the second area, so only that area places the avatar and draws it. The first
// area keeps its avatar object but reports level 0 and leaves it out of the overlay.
TEST_F(MapSceneTest, ThePlayerAvatarStandsOnTheLastUnlockedLevelOfItsArea)
{
    Progress(7);
    Build();
    EXPECT_EQ(Area(1).GetAvatarLevel(), 7);
    ASSERT_NE(Area(1).GetPlayerAvatar(), nullptr);
    EXPECT_TRUE(Near(Area(1).GetPlayerAvatar()->GetPosition(), AvatarAt(Area(1).GetMissionPosition(7))));
    EXPECT_TRUE(InOverlay(Area(1), Area(1).GetPlayerAvatar()));
    EXPECT_EQ(Area(0).GetAvatarLevel(), 0);
    EXPECT_FALSE(InOverlay(Area(0), Area(0).GetPlayerAvatar()));
}

TEST_F(MapSceneTest, RefreshingAgainLeavesTheOverlayAsItWas)
{
    Progress(7);
    Build();
    map->ShowScene(1);
    // This is a copy, so the refreshes below can't change the value they are compared with.
    const auto overlay = Area(1).GetOverlay();
    // The blocker, the four top missions, the avatar and the levels blocker.
    EXPECT_EQ(overlay.size(), 7u);
    for (int i = 0; i < 10; ++i)
        Area(1).RefreshMissions(false);
    EXPECT_EQ(Area(1).GetOverlay().size(), overlay.size());
    // The size alone could hide one object added twice and another one lost, so each is counted
    // too.
    for (const qe::CSceneObject* object : Area(1).GetOverlay())
        EXPECT_EQ(std::count(Area(1).GetOverlay().begin(), Area(1).GetOverlay().end(), object), 1);
}

// Adding an object that is already in the overlay moves it: with false it goes to the back, with
// true to the front, and it is still there just once. Removing it takes out that single entry.
TEST_F(MapSceneTest, AnObjectPutAtTheFrontMovesThere)
{
    Progress(3);
    Build();
    CMapSceneItem& area = Area(0);
    qe::CSceneObject* blocker = area.GetBlocker();
    ASSERT_FALSE(area.GetOverlay().empty());
    area.AddToOverlay(area.GetPlayerAvatar(), false);
    area.AddToOverlay(blocker, false);
    EXPECT_EQ(area.GetOverlay().back(), blocker);
    area.AddToOverlay(blocker, true);
    EXPECT_EQ(area.GetOverlay().front(), blocker);
    EXPECT_EQ(std::count(area.GetOverlay().begin(), area.GetOverlay().end(), blocker), 1);
    // The flags are compared whole, so being hidden in the scene is the only one left on an object
    // in the overlay.
    EXPECT_EQ(blocker->GetFlags(), qe::CSceneObject::kFlagHidden);
    area.RemoveFromOverlay(blocker);
    EXPECT_FALSE(InOverlay(area, blocker));
}

// ---- Friends ---------------------------------------------------------------------------

TEST_F(MapSceneTest, TwoFriendsOnOneLevelShareOneAvatarWithTheStackedFrame)
{
    Progress(5);
    // Two friends stand on level 3, inside area 0, and the third on level 9, outside its levels 1
    // to 5. One avatar is therefore expected for three entries.
    Friends({{"f1", 3}, {"f2", 3}, {"f3", 9}});
    Build();
    map->ShowScene(0);
    CMapSceneItem& area = Area(0);
    ASSERT_EQ(area.GetFriendAvatars().size(), 1u);
    const auto& entry = area.GetFriendAvatars().front();
    EXPECT_EQ(entry.first, 3);
    EXPECT_TRUE(Near(entry.second->GetPosition(), AvatarAt(area.GetMissionPosition(3))));
    EXPECT_TRUE(IsHidden(Child(*entry.second, "frame")));
    // Which side is shown depends on the avatar's x; the check only asks that one of the two is
    // visible.
    EXPECT_FALSE(IsHidden(Child(*entry.second, "multiframe_left")) && IsHidden(Child(*entry.second, "multiframe_right")));
    EXPECT_TRUE(InOverlay(area, entry.second));
    EXPECT_EQ(area.GetOverlay().front(), area.GetBlocker()) << "the blocker is drawn below the avatars";
    EXPECT_TRUE(HasDebugLine("CMapSceneItem::AddFriendsAvatars Avatar was created"));
    EXPECT_TRUE(HasDebugLine("CMapSceneItem::AddFriendsAvatars Leaderboard size: 3"));
    // The line records the comparison itself, so it appears for the friend on level 9 even though
    // the second half is false.
    EXPECT_TRUE(HasDebugLine("CMapSceneItem::AddFriendsAvatars: 9 >= 1 && 9 <= 5"));
}

// A friend on level 5, where the player stands, gets no avatar of its own; the player's avatar
// changes to the stacked frame to show that others are there.
TEST_F(MapSceneTest, AFriendOnThePlayersLevelStacksThePlayersFrame)
{
    Progress(5);
    Friends({{"f1", 5}});
    Build();
    map->ShowScene(0);
    EXPECT_TRUE(Area(0).GetFriendAvatars().empty());
    EXPECT_TRUE(IsHidden(Child(*Area(0).GetPlayerAvatar(), "frame")));
}

// A value of 0 names no mission, so the friend is put on level 1.
TEST_F(MapSceneTest, AFriendWithoutAValueStandsOnTheFirstLevel)
{
    Progress(5);
    Friends({{"f1", 0}});
    Build();
    map->ShowScene(0);
    ASSERT_EQ(Area(0).GetFriendAvatars().size(), 1u);
    EXPECT_EQ(Area(0).GetFriendAvatars().front().first, 1);
    EXPECT_TRUE(Near(Area(0).GetFriendAvatars().front().second->GetPosition(), AvatarAt(Area(0).GetMissionPosition(1))));
}

// Friends' avatars are reused. When f1 moves on to level 8, its entry stays in the list with level
// -1 and the object leaves the overlay. When f2 appears on level 4, the same object is taken
// again, which keeps the list from growing each time the leaderboard changes.
TEST_F(MapSceneTest, AFriendWhoLeftTheAreaFreesItsAvatarForTheNext)
{
    Progress(5);
    Friends({{"f1", 3}});
    Build();
    map->ShowScene(0);
    CMapSceneItem& area = Area(0);
    ASSERT_EQ(area.GetFriendAvatars().size(), 1u);
    CMapAvatarObject* avatar = area.GetFriendAvatars().front().second;

    Friends({{"f1", 8}});
    EXPECT_TRUE(area.AddFriendsAvatars(false, 0u));
    ASSERT_EQ(area.GetFriendAvatars().size(), 1u);
    EXPECT_EQ(area.GetFriendAvatars().front().first, -1);
    EXPECT_EQ(avatar->GetFlags(), 3u);
    EXPECT_FALSE(InOverlay(area, avatar));

    Friends({{"f1", 8}, {"f2", 4}});
    EXPECT_TRUE(area.AddFriendsAvatars(false, 0u));
    ASSERT_EQ(area.GetFriendAvatars().size(), 1u) << "the free avatar is taken again";
    EXPECT_EQ(area.GetFriendAvatars().front().first, 4);
    // The same pointer as before proves that the object was reused and no second one created.
    EXPECT_EQ(area.GetFriendAvatars().front().second, avatar);
    EXPECT_TRUE(InOverlay(area, avatar));
}

// With a closed scene there is nothing to place, so the call reports that it is done. The map is
// then destroyed after an update of the friends, and the frame that follows would fail if a
// listener of its areas were still registered.
TEST_F(MapSceneTest, TheListenerWaitsForTheOpenSceneAndGoesWithItsArea)
{
    Progress(5);
    Build(false);
    EXPECT_TRUE(Area(0).AddFriendsAvatars(false, 0u)) << "a closed scene is done at once";
    Friends({{"f1", 3}});
    map.reset();
    Frame();
    SUCCEED() << "the manager no longer reaches the destroyed areas";
}

TEST_F(MapSceneTest, ThePlayersAvatarTakesThePlayersPictureOnce)
{
    social.userInfo = Value::FromJson(R"({"user_id": "u1", "profile_image_url": "http://h/ann", "game_install": true})");
    ASSERT_TRUE(GetSocialManager()->Login(false));
    // The login isn't finished when the call returns; these updates deliver its results, and the
    // ASSERT below confirms that the player's details arrived.
    for (int result = 0; result < 3; ++result)
        social.Update();
    ASSERT_TRUE(GetSocialManager()->GetPlayerInfo()->IsGameInstalled());
    Progress(3);
    Build();
    map->ShowScene(0);
    Frame();
    Frame();
    ASSERT_NE(Area(0).GetPlayerAvatar(), nullptr);
    EXPECT_TRUE(Area(0).GetPlayerAvatar()->IsInitialised());
    EXPECT_EQ(Area(0).GetPlayerAvatar()->GetUrl(), "http://h/ann");
    // Two frames have run, so a count of one shows that the avatar isn't set up again on every
    // frame.
    EXPECT_EQ(CountDebugLines("Player avatar was created http://h/ann"), 1);
}

// ---- The hop ----------------------------------------------------------------------------

TEST_F(MapSceneTest, TheHopRisesOverTheHigherEndAndLandsOnTheTarget)
{
    std::unique_ptr<qe::CSceneObject> clone = Clone("avatar");
    auto* avatar = dynamic_cast<CMapAvatarObject*>(clone.get());
    ASSERT_NE(avatar, nullptr);
    avatar->SetSceneItem(&area);
    // The scene takes over the object here; the raw pointer is used from now on and the unique
    // pointer is left empty.
    scene->AddObject(clone.release());
    avatar->SetPosition(100, 500);
    int completions = 0;
    MoveWithHop(avatar, {300, 400}, 1000, [&completions] { ++completions; }, CMapSceneItem::kAvatarOffset);
    // In the first tenth of the time the avatar sinks by 40, from 500 to 540, before it rises.
    Frames(100);
    EXPECT_TRUE(Near(avatar->GetPosition(), {100, 540})) << Text(avatar->GetPosition());
    // The target with its offset is about (294, 227). Halfway through, x is the middle of 100 and
    // 294, which is 197, and y is 100 above the higher end, 227 - 100 = 127.
    Frames(400);
    EXPECT_TRUE(Near(avatar->GetPosition(), {197, 127})) << Text(avatar->GetPosition());
    Frames(500);
    EXPECT_TRUE(Near(avatar->GetPosition(), {294, 227})) << Text(avatar->GetPosition());
    // Each finished part reports to its parent on the next frame.
    Frames(100);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Near(avatar->GetPosition(), {294, 227})) << Text(avatar->GetPosition());
    Frames(500);
    EXPECT_EQ(completions, 1);
}

// With a time of 0 the object is set to the target plus the offset, (10 + 1, 20 + 2), and the
// completion runs before the call returns. With no object nothing happens and the completion is
// dropped, so the count stays at 1.
TEST_F(MapSceneTest, AHopOfNoTimeIsAPlacementAndANullObjectDropsTheCompletion)
{
    std::unique_ptr<qe::CSceneObject> clone = Clone("avatar");
    auto* avatar = dynamic_cast<CMapAvatarObject*>(clone.get());
    ASSERT_NE(avatar, nullptr);
    int completions = 0;
    MoveWithHop(avatar, {10, 20}, 0, [&completions] { ++completions; }, {1, 2});
    EXPECT_TRUE(Near(avatar->GetPosition(), {11, 22}));
    EXPECT_EQ(completions, 1);
    MoveWithHop(nullptr, {10, 20}, 1000, [&completions] { ++completions; }, {0, 0});
    EXPECT_EQ(completions, 1);
}

// ---- Showing and closing areas ------------------------------------------------------------

TEST_F(MapSceneTest, AreasOutsideTheShownRunAreClosed)
{
    Progress(5);
    Build();
    map->ShowScene(0);
    map->ShowScene(1);
    ASSERT_TRUE(Area(0).GetScene()->IsOpen());
    ASSERT_TRUE(Area(1).GetScene()->IsOpen());
    // Hiding area 0 alone takes it out of the shown run; the log lines below show that its
    // resources are unloaded during the next ShowScene, and that area 1, still shown, keeps its
    // own.
    map->HideScene(0);
    map->ShowScene(2);
    EXPECT_FALSE(Area(0).GetScene()->IsOpen());
    EXPECT_TRUE(Area(1).GetScene()->IsOpen());
    EXPECT_TRUE(Area(2).GetScene()->IsOpen());
    EXPECT_EQ(CountDebugLines("CMapScene::ShowScene Unload resources for scene 0"), 1);
    EXPECT_FALSE(HasDebugLine("CMapScene::ShowScene Unload resources for scene 1"));

    // An area already shown is not made ready again.
    Area(2).GetScene()->Close(true);
    map->ShowScene(2);
    EXPECT_FALSE(Area(2).GetScene()->IsOpen());
    // An index past the last area is ignored by both calls.
    map->ShowScene(7);
    map->HideScene(7);
}

TEST_F(MapSceneTest, AnAreaLoadsOverFramesUnlessTheMapIsBeingBuilt)
{
    // 120 plain objects, each finished in one step.
    std::string fillers;
    for (int i = 0; i < 120; ++i)
        fillers += MapImageXml("filler_" + std::to_string(i), 10, 10);
    WriteAreas({fillers, AreaObjects(MissionIds(6, 10)), AreaObjects(MissionIds(11, 12))});
    Progress(5);
    Build(false);
    // The exact count matters, because the number of frames below is worked out from it.
    ASSERT_EQ(Area(0).GetScene()->GetObjectCount(), 120u);
    map->ShowScene(0);
    EXPECT_EQ(host.calls, Strings{"busy"});
    // One step starts the walk, then one object a step: 51 steps a frame.
    Frame();
    EXPECT_FALSE(Area(0).GetScene()->IsOpen());
    Frame();
    EXPECT_FALSE(Area(0).GetScene()->IsOpen());
    EXPECT_EQ(host.calls, Strings{"busy"});
    // One step to start and 120 for the objects make 121. Two frames cover 102 of them, so the
    // area opens in the third and the busy sign goes off with it.
    Frame();
    EXPECT_TRUE(Area(0).GetScene()->IsOpen());
    EXPECT_EQ(host.calls, (Strings{"busy", "idle"}));
    Frame();
    EXPECT_EQ(host.calls, (Strings{"busy", "idle"}));

    // While the map is being built the area opens within the call, so the host hears of no further
    // busy period.
    map->SetConstructing(true);
    map->ShowScene(1);
    EXPECT_TRUE(Area(1).GetScene()->IsOpen());
    EXPECT_EQ(host.Count("busy"), 1);
}

// ---- Taps ---------------------------------------------------------------------------------

TEST_F(MapSceneTest, TapsReachTheWindow)
{
    EnableBlockers(true);
    Progress(8);
    for (int i = 0; i < 4; ++i)
        Blocker(i).opened = true;
    Build();
    map->ShowScene(1);
    map->ShowScene(2);
    const CVector2 at = Area(1).GetMissionPosition(7);
    EXPECT_TRUE(Area(1).OverlayTouch({static_cast<platform::LONG>(at.x), static_cast<platform::LONG>(at.y)}));
    // The mission reports its tap only after its reaction to the touch has played, so time has to
    // pass before the host is checked.
    Frames(300);
    EXPECT_EQ(host.calls, Strings{"mission 7 2"});

    const CVector2 padlock = Area(2).GetBlocker()->GetPosition();
    EXPECT_TRUE(Area(2).OverlayTouch({static_cast<platform::LONG>(padlock.x), static_cast<platform::LONG>(padlock.y)}));
    Frames(300);
    // Area 2 is the last one, so its blocker was reported as coming soon. Area 0 has an area after
    // it, so the same path gives false.
    map->OnBlockerTapped(&Area(0));
    EXPECT_EQ(host.calls, (Strings{"mission 7 2", "blocker true 2", "blocker false 0"}));
}

TEST_F(MapSceneTest, ALevelsBlockerWithItsStarsOpensWithoutAPopup)
{
    // The range needs 10 stars and holds 12, so the "unlock" padlock is the visible one.
    Progress(6, 3, {{1, 5, 10, 12, false}});
    Build();
    map->ShowScene(1);
    CMapLevelsBlockerObject* blocker = Area(1).GetLevelsBlocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(IsHidden(Child(*blocker, "unlock")));
    Queued();
    map->OnLevelsBlockerTapped(&Area(1));
    // The stars are enough, so the command carries a price of 0 and is queued by the tap itself.
    EXPECT_EQ(Queued(), Strings{R"(164 {"id":1,"price":0})"});
    const auto* disappearing = dynamic_cast<qe::CClipObject*>(Child(*blocker, "disappearing"));
    // The padlocks give way to the clip that plays the blocker's disappearance; all three are
    // checked so that they never show together.
    EXPECT_FALSE(IsHidden(disappearing));
    EXPECT_TRUE(IsPlaying(disappearing));
    EXPECT_TRUE(IsHidden(Child(*blocker, "close")));
    EXPECT_TRUE(IsHidden(Child(*blocker, "unlock")));
}

TEST_F(MapSceneTest, ALevelsBlockerShortOfStarsQueuesNothingYet)
{
    Progress(6, 3, {{1, 5, 10, 3, false}});
    Build();
    map->ShowScene(1);
    ASSERT_NE(Area(1).GetLevelsBlocker(), nullptr);
    EXPECT_FALSE(IsHidden(Child(*Area(1).GetLevelsBlocker(), "close")));
    Queued();
    test::CLogTail log;
    // With 3 of 10 stars the tap asks for a popup. None is opened here, so a log line is the only
    // trace and no command may be queued.
    map->OnLevelsBlockerTapped(&Area(1));
    EXPECT_TRUE(log.Contains("[map][2]: CMapScene: no levels blocker popup"));
    EXPECT_EQ(Queued(), Strings{});
    EXPECT_TRUE(GetWindowsManager()->IsEmpty());
}

// ---- Unlocking an area --------------------------------------------------------------------

class MapUnlockTest : public MapSceneTest {
protected:
    // The player at level 5 with area 1 behind blocker 0; then blocker 0 is paid and
    // level 6 opens, as the profile does before it raises the event.
    void SetUp() override
    {
        MapSceneTest::SetUp();
        EnableBlockers(true);
        Progress(5);
        for (int i = 0; i < 4; ++i)
            Blocker(i).opened = i != 0;
        Build();
        // The areas are shown while the map is still constructing, so they open at once; the mode
        // is switched off afterwards so that the tests run like a map in use.
        map->ShowScene(0);
        map->ShowScene(1);
        map->SetConstructing(false);
        ASSERT_TRUE(Area(1).IsClosed());
        // Changed only after Build, so the map still shows the old state and has to react to the
        // event. The event comes after the records have changed, and the tests keep that order.
        Blocker(0).opened = true;
        const_cast<profile::LevelInfo*>(Levels().FindLevel(6))->open = true;
    }
    static Value Unlock(int sceneId)
    {
        return Value::FromJson(R"({"id": "unlock_map_scene", "scene_id": )" + std::to_string(sceneId) + "}");
    }
};

TEST_F(MapUnlockTest, TheBlockerFadesThenTheAvatarHopsIntoTheNextArea)
{
    CMapAvatarObject* leaving = Area(0).GetPlayerAvatar();
    ASSERT_NE(leaving, nullptr);
    const CVector2 start = leaving->GetPosition();
    map->OnSceneUnlocked(Unlock(0));
    // The area counts as open as soon as the event is handled; the animation that follows only
    // shows it.
    EXPECT_FALSE(Area(1).IsClosed());
    // The cloud is still fading at 1400 ms and gone at 1600 ms. The hop starts only after it, so
    // the avatar must not have moved yet.
    Frames(1400);
    EXPECT_TRUE(Near(leaving->GetPosition(), start)) << "the avatar waits for the cloud";
    EXPECT_FALSE(IsHidden(Child(*Area(0).GetBlocker(), "map_cloud")));
    Frames(200);
    EXPECT_TRUE(IsHidden(Child(*Area(0).GetBlocker(), "map_cloud")));
    Frames(500);
    // A smaller y is higher on the map.
    EXPECT_LT(leaving->GetPosition().y, start.y) << "in the air";
    Frames(600);
    Frame();
    // Area 0 has given its avatar up and area 1 now shows one on level 6. The old pointer is only
    // compared below, not read.
    EXPECT_EQ(Area(0).GetPlayerAvatar(), nullptr);
    EXPECT_FALSE(InOverlay(Area(0), leaving));
    ASSERT_NE(Area(1).GetPlayerAvatar(), nullptr);
    EXPECT_EQ(Area(1).GetAvatarLevel(), 6);
    EXPECT_TRUE(InOverlay(Area(1), Area(1).GetPlayerAvatar()));
    EXPECT_TRUE(Near(Area(1).GetPlayerAvatar()->GetPosition(), AvatarAt(Area(1).GetMissionPosition(6))));
}

// Calls the move directly, without the blocker's fade before it. The target lies in another area,
// so its position has to be turned into the coordinates of the area the avatar leaves.
TEST_F(MapUnlockTest, TheCrossingHopAimsAboveTheAreasTopEdge)
{
    CMapAvatarObject* leaving = Area(0).GetPlayerAvatar();
    ASSERT_NE(leaving, nullptr);
    map->MoveAvatarToLevel(6);
    float highest = leaving->GetPosition().y;
    // These frames add up to 950 ms, which stays within the hop. The highest point is the smallest
    // y, and the check for null ends the sampling once the avatar has been handed over.
    for (int i = 0; i < 19; ++i) {
        Frame(50);
        if (Area(0).GetPlayerAvatar() != nullptr)
            highest = std::min(highest, leaving->GetPosition().y);
    }
    // Level 6 is the first placeholder of its area, at y 1800, so the bound below is 1800 - 2000 =
    // -200.
    const CVector2 target = Area(1).GetMissionPosition(6);
    // Level 6 lies 2000 above in area 0's coordinates; the apex is 100 higher still.
    EXPECT_LT(highest, target.y - 2000.0f);
    Frames(200);
    EXPECT_EQ(Area(0).GetPlayerAvatar(), nullptr);
    EXPECT_EQ(Area(1).GetAvatarLevel(), 6);
}

// None of the three events names an area that has another one after it: the first has no id, the
// second a negative one and the third is the last area. Area 1 stays closed although the record of
// blocker 0 is already open, so the event is what opens it.
TEST_F(MapUnlockTest, AnUnlockWithoutAFollowingAreaOrIdDoesNothing)
{
    map->OnSceneUnlocked(Value::FromJson(R"({"id": "unlock_map_scene"})"));
    map->OnSceneUnlocked(Unlock(-1));
    map->OnSceneUnlocked(Unlock(2));
    EXPECT_TRUE(Area(1).IsClosed());
    EXPECT_EQ(Area(2).GetBlocker()->GetRunningActionCount(), 0u);
}

class MapDownloadTest : public MapUnlockTest {
protected:
    void SetUp() override
    {
        MapUnlockTest::SetUp();
        // The fake is installed after the map was built, so the map has to look the plug-in up
        // when an unlock needs it. Its calls go into record, where the tests count them.
        Host().progress = &progress;
        progress.record = &record;
        // Area 2 waits behind blocker 1, whose unlock these tests run.
        Area(2).SetClosed(true);
    }
    // The package written and registered from its file, not loaded.
    static void RegisterPackage(const std::string& id)
    {
        // The file is written first, because registering reads it. The package ends up known to
        // the manager but not loaded, so a later loaded state must come from the unlock.
        test::WriteTestPackage(id);
        const std::filesystem::path path = test::ProgramFolder() / "packages" / (id + ".pkg");
        zj::core::CKeyStringStorage<88> registered;
        ASSERT_EQ(zj::res::GetResourceManager()->LoadPackageFromFile(
                      zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &registered, false, nullptr),
            zj::core::kResultOk);
    }
    static int StateOf(const char* id)
    {
        zj::res::CResourceManager* resources = zj::res::GetResourceManager();
        const auto found = resources->FindPackage(zj::res::MakeKey(id), false);
        // The value -2 is a marker for a package that isn't registered, so the comparison fails
        // without reading past the end of the list.
        return found != resources->GetPackages().end() ? (*found)->GetState() : -2;
    }

    // Declared before the plug-in that keeps a pointer to it, so it is destroyed after it.
    Strings record;
    test::CFakeProgressPlugin progress;
};

// The first attempt finds no package, asks for a download and leaves the area closed. The package
// is registered before the completion runs, so the repeated attempt finds it, loads it and opens
// the area without asking for a second download.
TEST_F(MapDownloadTest, AMissingPackageIsDownloadedThenLoadedAndTheUnlockRunsAgain)
{
    test::CLogTail log;
    map->OnSceneUnlocked(Unlock(1));
    EXPECT_EQ(record, Strings{"DownloadPackages"});
    ASSERT_EQ(progress.requested.size(), 1u);
    EXPECT_STREQ(progress.requested.begin()->GetText(), "candy_map");
    EXPECT_TRUE(HasDebugLine("ContentDownload download package: candy_map"));
    EXPECT_TRUE(HasDebugLine("CWaitingHandler::OnStart Start"));
    EXPECT_TRUE(Area(2).IsClosed()) << "the unlock waits for the download";

    RegisterPackage("candy_map");
    // The function is moved out before it is called, so a new request made during the call can't
    // replace the one being run.
    const auto done = std::move(progress.downloadDone);
    ASSERT_TRUE(done);
    done();
    EXPECT_EQ(record, Strings{"DownloadPackages"});
    EXPECT_TRUE(log.Contains("CWaitingHandler::OnCancel"));
    EXPECT_TRUE(HasDebugLine("ContentDownload load package: candy_map"));
    EXPECT_EQ(StateOf("candy_map"), zj::res::CPackage::kStateLoaded);
    EXPECT_FALSE(Area(2).IsClosed());
}

TEST_F(MapDownloadTest, AHeldPackageThatWasDeletedIsReportedOnTheNextLoad)
{
    RegisterPackage("candy_map");
    map->OnSceneUnlocked(Unlock(1));
    ASSERT_EQ(StateOf("candy_map"), zj::res::CPackage::kStateLoaded);
    EXPECT_TRUE(record.empty()) << "a registered package is loaded, not downloaded";
    // The package is removed while the map still holds on to it from the first unlock, then
    // registered again under the same id. The second unlock must notice the outdated link, report
    // it and load the new package.
    ASSERT_EQ(zj::res::GetResourceManager()->UnregisterPackage(zj::res::MakeKey("candy_map"), true), zj::core::kResultOk);
    RegisterPackage("candy_map");
    test::CLogTail log;
    map->OnSceneUnlocked(Unlock(1));
    EXPECT_EQ(StateOf("candy_map"), zj::res::CPackage::kStateLoaded);
    EXPECT_TRUE(log.Contains("[res][3]: Abnormal usage of resources subsystem. One of your objects has link to the "
                             "package which had been deleted"));
}

// The completion comes but no package was registered. Asking again could go on without end, so the
// missing package is logged and the area opens without it.
TEST_F(MapDownloadTest, ADownloadThatBringsNoPackageIsNotRepeated)
{
    test::CLogTail log;
    map->OnSceneUnlocked(Unlock(1));
    const auto done = std::move(progress.downloadDone);
    ASSERT_TRUE(done);
    done();
    EXPECT_EQ(record, Strings{"DownloadPackages"});
    EXPECT_TRUE(log.Contains("[map][2]: ContentDownload package candy_map still missing"));
    EXPECT_FALSE(Area(2).IsClosed()) << "the unlock goes on without the package";
}

TEST_F(MapDownloadTest, ARefusedDownloadGoesOnWithoutThePackage)
{
    // A refusal never leads to a completion, so the unlock itself has to end the waiting and go
    // on; otherwise the area would stay closed.
    progress.acceptDownload = false;
    test::CLogTail log;
    map->OnSceneUnlocked(Unlock(1));
    EXPECT_TRUE(log.Contains("CWaitingHandler::OnCancel"));
    EXPECT_TRUE(log.Contains("still missing"));
    EXPECT_FALSE(Area(2).IsClosed());
}

TEST_F(MapDownloadTest, ACompletionAfterTheMapHasGoneDoesNothing)
{
    map->OnSceneUnlocked(Unlock(1));
    const auto done = std::move(progress.downloadDone);
    ASSERT_TRUE(done);
    // The plug-in can hold the completion longer than the map lives. Calling it after the map is
    // destroyed must not reach the old object.
    map.reset();
    done();
    SUCCEED();
}

TEST_F(MapDownloadTest, AnAreaWithoutAPackageTwoAheadNeedsNoDownload)
{
    // Area 2 is the last one, so there is no area ahead whose package could be asked for.
    map->OnSceneUnlocked(Unlock(2));
    EXPECT_TRUE(record.empty());
}

} // namespace
} // namespace game
