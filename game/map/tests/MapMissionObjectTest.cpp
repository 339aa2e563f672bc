/*
 * Drives a single map mission through profile answers, frames and touches, and checks which of its
 * parts are shown, playing or held at a clip time. The fixture takes the mission from the test
 * scene and gives it an area, a position and level 5. Tests then set the profile and refresh, in
 * that order, because the refresh turns the answer into state and visible parts. Star animations,
 * the unlock and the tap bounce move on only with RunFrame(), so the frame lengths in a test are
 * part of what it checks. The level start snapshot lies outside the mission and decides which
 * stars animate and whether an unlock is pending.
 */
#include "MapTestSupport.h"

#include "game/app/GameApplication.h"
#include "game/app/api/Event.h"
#include "engine/core/AppSettings.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/misc/anim/TextObject.h"
#include "game/map/MapMissionObject.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <fstream>
#include <iterator>
#include <string>

namespace game {
namespace {

using test::SMissionRecord;
using test::SRangeRecord;
using zj::res::MakeKey;

// Counts the application events of one name.
class CEventCounter : public api::IEvent {
public:
    explicit CEventCounter(std::string name) : m_name(std::move(name)) {}
    void Update() override {}
    // Events are told apart by their id field; those with another id leave the count alone.
    void ReceiveEvent(const Value& event) override { count += event["id"].AsString() == m_name ? 1 : 0; }
    int count = 0;

private:
    std::string m_name;
};

class MapMissionObjectTest : public test::CMapTest {
protected:
    static constexpr int kLevel = 5;

    void SetUp() override
    {
        test::CMapTest::SetUp();
        // An ASSERT that fails in the base SetUp() returns only from that function, so the failure
        // has to be checked before its results are used.
        ASSERT_FALSE(HasFatalFailure());
        app->AddEventReceiver(&starEvents);
        mission = Find<CMapMissionObject>("mission_state");
        ASSERT_NE(mission, nullptr);
        Place(*mission);
    }
    void TearDown() override
    {
        // The application keeps a pointer to a member of this fixture, so it is removed while both
        // still exist. app can be null when the setup failed early.
        if (app)
            app->RemoveEventReceiver(&starEvents);
        test::CMapTest::TearDown();
    }

    // Also used for the separately owned clone in the tap tests. The area matters most: without
    // one a tap starts nothing.
    void Place(CMapMissionObject& object)
    {
        object.SetSceneItem(&area);
        object.SetStoredPosition({100, 100});
        object.SetLevel(kLevel);
    }
    // The defaults describe a mission that is not behind a blocker, and no template is passed.
    void Refresh(bool behind = false, int avatarLevel = 0) { mission->Refresh(nullptr, behind, avatarLevel); }
    // The answer, then the refresh.
    void Show(const std::vector<SMissionRecord>& missions, const std::vector<SRangeRecord>& ranges = {})
    {
        AnswerProfile(missions, ranges);
        Refresh();
    }

    qe::CSceneObject* Part(const char* id) const { return Child(*mission, id); }
    // Gives null when the part is missing or is not a clip.
    qe::CClipObject* ClipPart(const char* id) const { return dynamic_cast<qe::CClipObject*>(Part(id)); }
    bool Shown(const char* id) const { return !IsHidden(Part(id)); }
    // Shown, held at time at.
    void ExpectHeldAt(const char* id, int32_t at) const
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Shown(id));
        // The clip must be at rest as well as at the right time, since a playing clip could just
        // happen to pass through it.
        EXPECT_FALSE(IsPlaying(ClipPart(id)));
        EXPECT_EQ(ClipTime(ClipPart(id)), at);
    }
    void ExpectStarsHidden(bool blue) const
    {
        for (int i = 1; i <= 3; ++i) {
            // The two sets differ only in the suffix: star_1 is the plain star and star_1_blue its
            // counterpart.
            const std::string id = "star_" + std::to_string(i) + (blue ? "_blue" : "");
            EXPECT_FALSE(Shown(id.c_str())) << id;
        }
    }
    qe::CImageObject* Path() const
    {
        // Paths are children of a separate scene object, one named by level. The 5 here is kLevel
        // and has to change with it.
        return dynamic_cast<qe::CImageObject*>(Child(*FindObject("level_path"), "path_5"));
    }

    // How often text stands in the log file the host opened.
    static size_t LogCount(const std::string& text)
    {
        // The file is read through a stream of its own, so lines still buffered by the log must be
        // written out first.
        zj::core::GetLog().Flush();
        const std::u16string path = zj::core::GetAppSettings()->GetUserDataFolder().Join(u"log.zjlog").GetText();
        std::ifstream file(zj::core::WideToUtf8(path), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    CEventCounter starEvents{"update_stars_count"};
    CMapMissionObject* mission = nullptr;
};

TEST_F(MapMissionObjectTest, AnOpenLevelWithoutStarsIsCurrentWithThreeEmptySlots)
{
    Show({{kLevel, 0, true}});
    EXPECT_EQ(mission->GetState(), CMapMissionObject::kCurrent);
    EXPECT_TRUE(Shown("current"));
    EXPECT_FALSE(Shown("close"));
    EXPECT_FALSE(Shown("new"));
    // Time 0 is the empty look of a star and 300 the earned one.
    for (const char* star : {"star_1", "star_2", "star_3"})
        ExpectHeldAt(star, 0);
    ExpectStarsHidden(true);
    // 600 ms is longer than the wait before an earned star starts in the next test, so a star that
    // wrongly animated would be playing by now.
    RunFrame(600);
    EXPECT_FALSE(IsPlaying(ClipPart("star_1")));
    EXPECT_EQ(starEvents.count, 0);
    EXPECT_FALSE(IsHidden(Path()));
}

TEST_F(MapMissionObjectTest, OnlyTheStarsEarnedSinceTheLevelStartedAnimate)
{
    // One star before and two now: star_1 is already full, star_2 waits at 0 for its animation,
    // and star_3 stays empty.
    GetLevelStartSnapshot().missionId = kLevel;
    GetLevelStartSnapshot().starsBefore = 1;
    Show({{kLevel, 2, true}});
    EXPECT_EQ(mission->GetState(), CMapMissionObject::kOpen);
    EXPECT_EQ(mission->GetStars(), 2);
    EXPECT_EQ(mission->GetStarsBefore(), 1);
    ExpectHeldAt("star_1", 300);
    ExpectHeldAt("star_2", 0);
    ExpectHeldAt("star_3", 0);
    RunFrame(480);
    EXPECT_FALSE(IsPlaying(ClipPart("star_2")));
    EXPECT_EQ(starEvents.count, 0);
    // After 480 ms nothing has started; three short frames bring the total to 528 ms, by which
    // time star_2 plays. The event is sent with that start, once for the one new star.
    for (int i = 0; i < 3; ++i)
        RunFrame(16);
    EXPECT_TRUE(IsPlaying(ClipPart("star_2")));
    EXPECT_FALSE(IsPlaying(ClipPart("star_1")));
    EXPECT_FALSE(IsPlaying(ClipPart("star_3")));
    EXPECT_EQ(starEvents.count, 1);
    RunFrame(1000);
    EXPECT_EQ(starEvents.count, 1);
}

TEST_F(MapMissionObjectTest, NegativeStarsOfAnOpenLevelShowAsNone)
{
    // A count of -1 is also what a fresh clone holds before its first refresh, so the refresh must
    // bring it up to 0.
    Show({{kLevel, -1, true}});
    EXPECT_EQ(mission->GetState(), CMapMissionObject::kCurrent);
    EXPECT_EQ(mission->GetStars(), 0);
}

TEST_F(MapMissionObjectTest, AClosedLevelWaitsForItsUnlockWhichPlaysOnce)
{
    // The three stars in the record are ignored while the level is closed, which is why GetStars()
    // is 0 below.
    Show({{kLevel, 3, false}});
    EXPECT_EQ(mission->GetState(), CMapMissionObject::kClosed);
    EXPECT_EQ(mission->GetStars(), 0);
    EXPECT_TRUE(Shown("close"));
    for (const char* id : {"current", "open", "new"})
        EXPECT_FALSE(Shown(id)) << id;
    ExpectStarsHidden(false);
    ExpectStarsHidden(true);
    EXPECT_TRUE(IsHidden(Path()));
    // The closed refresh leaves this mark in the snapshot. The next refresh that finds the level
    // open uses it up and plays the unlock instead of showing "current" at once.
    EXPECT_TRUE(GetLevelStartSnapshot().HasPendingUnlock(kLevel));

    Show({{kLevel, 0, true}});
    EXPECT_FALSE(GetLevelStartSnapshot().HasPendingUnlock(kLevel));
    ExpectHeldAt("new", 0);
    EXPECT_FALSE(Shown("current"));
    EXPECT_FALSE(Shown("close"));
    RunFrame(480);
    EXPECT_FALSE(IsPlaying(ClipPart("new")));
    for (int i = 0; i < 3; ++i)
        RunFrame(16);
    EXPECT_TRUE(IsPlaying(ClipPart("new")));
    EXPECT_FALSE(Shown("current"));
    // "new" lasts 300 ms; the list reports a finished action on its next frame.
    RunFrame(250);
    EXPECT_FALSE(Shown("current"));
    // "new" began after 480 ms and no later than 528 ms, so at most 298 ms of it had run at the
    // check above. These 96 ms take it past its end and leave frames for the finish to be
    // reported.
    for (int i = 0; i < 6; ++i)
        RunFrame(16);
    EXPECT_TRUE(Shown("current"));
    EXPECT_FALSE(Shown("new"));
    EXPECT_TRUE(IsPlaying(ClipPart("current")));

    // Shown current again: no second unlock.
    Refresh();
    EXPECT_TRUE(Shown("current"));
    EXPECT_FALSE(Shown("new"));
    // The pending mark was used up earlier, so this refresh starts no action.
    EXPECT_EQ(mission->GetRunningActionCount(), 0u);
}

TEST_F(MapMissionObjectTest, InsideTheLevelsBlockerRangeTheStarsAreBlue)
{
    // Level 6 stands behind the closed range 1..5: the player works through that range.
    std::vector<SMissionRecord> missions;
    for (int id = 1; id <= 6; ++id)
        missions.push_back({id, id == 6 ? 0 : 3, true});
    // Level 5 lies inside the range 1 to 5, so its three stars use the blue set, and they are held
    // at 300 because all of them count as earned earlier.
    Show(missions, {{1, 5, 20, 15, false}});
    EXPECT_TRUE(mission->IsInBlockerRange());
    EXPECT_EQ(mission->GetState(), CMapMissionObject::kOpen);
    EXPECT_TRUE(Shown("open_in_blocker"));
    EXPECT_FALSE(Shown("open"));
    for (const char* star : {"star_1_blue", "star_2_blue", "star_3_blue"})
        ExpectHeldAt(star, 300);
    ExpectStarsHidden(false);
    const zj::graphics::CColor& colour = ClipPart("number")->GetClip().GetColor();
    // In ARGB order this is opaque with full red and green and little blue, so the number turns
    // yellow.
    EXPECT_EQ(colour.ToArgb(), 0xFFFFFF15u);

    // Out of the range again: white, plain stars.
    Show(missions, {{1, 5, 20, 20, true}});
    EXPECT_FALSE(mission->IsInBlockerRange());
    EXPECT_TRUE(Shown("open"));
    EXPECT_FALSE(Shown("open_in_blocker"));
    ExpectStarsHidden(true);
    EXPECT_EQ(ClipPart("number")->GetClip().GetColor().ToArgb(), 0xFFFFFFFFu);
}

TEST_F(MapMissionObjectTest, TheFirstMissionOfAnAreaHasAPathOnlyWithMapBlockers)
{
    // Being listed as an area's first mission is what makes the path depend on the setting; other
    // tests see a path for the same open level without it.
    area.firstMissions = {kLevel};
    MiscSection("map_blocker_settings") = Value::FromJson(R"({"default": {"enabled": false}})");
    Show({{kLevel, 2, true}});
    EXPECT_TRUE(IsHidden(Path()));
    EXPECT_TRUE(Path()->HasFlag(qe::CSceneObject::kFlagNoTouch));
    MiscSection("map_blocker_settings") = Value::FromJson(R"({"default": {"enabled": true}})");
    // The refresh alone picks up the changed setting; the profile answer stays the same.
    Refresh();
    EXPECT_FALSE(IsHidden(Path()));
    EXPECT_FALSE(Path()->HasFlag(qe::CSceneObject::kFlagNoTouch));
}

TEST_F(MapMissionObjectTest, TheMissionUnderTheLevelsBlockerIsHiddenAndUntouchable)
{
    AnswerProfile({{kLevel, 1, true}});
    // Two things must hold at once: the mission is behind the blocker and the avatar's level
    // equals its own. The refreshes below break one condition each, with level 6 and then with
    // false, and both flag bits clear.
    Refresh(true, kLevel);
    EXPECT_EQ(mission->GetFlags(), 3u);
    Refresh(true, kLevel + 1);
    EXPECT_EQ(mission->GetFlags() & 3u, 0u);
    Refresh(false, kLevel);
    EXPECT_EQ(mission->GetFlags() & 3u, 0u);
}

TEST_F(MapMissionObjectTest, ThePromoShowsOnALevelBeyondTheLastUnlocked)
{
    // Level 4 is the last one unlocked, so the closed level 5 lies beyond it and may show its
    // promo, whose id doubles as the image key.
    Show({{kLevel - 1, 1, true}, {kLevel, 0, false, "promo_a"}});
    auto* promo = dynamic_cast<qe::CImageObject*>(Part("promo_image"));
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(zj::res::KeyText(promo->GetImageId()), "promo_a");
    EXPECT_TRUE(Shown("promo_image"));
    EXPECT_TRUE(Shown("promo_bubble"));
    EXPECT_TRUE(mission->IsPromoShown());

    // Reached: the promo goes, the flag stays.
    Show({{kLevel - 1, 1, true}, {kLevel, 0, true, "promo_a"}});
    EXPECT_FALSE(Shown("promo_image"));
    EXPECT_FALSE(Shown("promo_bubble"));
    EXPECT_TRUE(mission->IsPromoShown());
}

TEST_F(MapMissionObjectTest, APromoIdTooLongForAnImageKeyIsNoPromo)
{
    // 7 characters plus 100 give the 107 bytes named in the log line.
    const std::string longId = "promo_a" + std::string(100, 'x');
    const std::string refusal = "[map][2]: CMapMissionObject: promo id of 107 bytes refused";
    // The log may already hold the same line, so only the increase is checked: one refusal for one
    // refresh.
    const size_t before = LogCount(refusal);
    Show({{kLevel - 1, 1, true}, {kLevel, 0, false, longId}});
    EXPECT_EQ(LogCount(refusal), before + 1);
    EXPECT_FALSE(Shown("promo_image"));
    EXPECT_FALSE(Shown("promo_bubble"));
    EXPECT_FALSE(mission->IsPromoShown());
    // The longest id that fits is taken whole.
    const std::string fits(87, 'p');
    Show({{kLevel - 1, 1, true}, {kLevel, 0, false, fits}});
    EXPECT_TRUE(mission->IsPromoShown());
    EXPECT_EQ(zj::res::KeyText(dynamic_cast<qe::CImageObject*>(Part("promo_image"))->GetImageId()), fits);
}

TEST_F(MapMissionObjectTest, TheNumberShowsTheLevelAndClipsFollowTheTemplate)
{
    std::unique_ptr<qe::CSceneObject> templ = Clone("mission_state");
    ASSERT_NE(templ, nullptr);
    // The template's "current" 30 right of its "close"; this mission stands at (400, 200).
    Child(*templ, "current")->SetPosition(130, 100);
    mission->SetStoredPosition({400, 200});
    AnswerProfile({{kLevel, 0, true}});
    // Each part keeps its distance from the template's "close": "current" is 130 - 100 = 30 to the
    // right, so it lands on 430, while "open" has no offset and stays at 400.
    mission->Refresh(templ.get(), false, 0);
    EXPECT_EQ(mission->GetPosition().x, 400.0f);
    EXPECT_EQ(Part("current")->GetPosition().x, 430.0f);
    EXPECT_EQ(Part("current")->GetPosition().y, 200.0f);
    EXPECT_EQ(Part("open")->GetPosition().x, 400.0f);
    auto* text = dynamic_cast<zj::misc::anim::CTextObject*>(ClipPart("number")->GetClip().FindObject(MakeKey("text")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), u"5");
}

TEST_F(MapMissionObjectTest, ACloneStartsFreshOnItsOwnCloseImage)
{
    // The original gets stars, a state and a callback first, so anything the clone wrongly took
    // over would show in the checks below.
    Show({{kLevel, 2, true}});
    int calls = 0;
    mission->SetTapCallback([&calls](const CMapSceneItem*, const CMapMissionObject*) { ++calls; });
    std::unique_ptr<qe::CSceneObject> made = mission->Clone();
    auto* copy = dynamic_cast<CMapMissionObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStars(), -1);
    EXPECT_EQ(copy->GetStarsBefore(), -1);
    EXPECT_EQ(copy->GetState(), CMapMissionObject::kClosed);
    EXPECT_EQ(copy->GetLevel(), 0);
    EXPECT_FALSE(copy->IsPromoShown());
    EXPECT_EQ(copy->GetSceneItem(), nullptr);
    // Moving the clone must leave the original at 100, which shows that they do not share their
    // images.
    copy->SetPosition(400, 300);
    EXPECT_EQ(copy->GetPosition().x, 400.0f);
    EXPECT_EQ(copy->GetSize().x, 40.0f);
    EXPECT_EQ(mission->GetPosition().x, 100.0f);
    // Without an area nothing runs, so the tap calls nothing back.
    EXPECT_TRUE(copy->OnTouch({400, 300}));
    RunFrame(300);
    EXPECT_EQ(calls, 0);
}

class MapMissionTapTest : public MapMissionObjectTest {
protected:
    void SetUp() override
    {
        MapMissionObjectTest::SetUp();
        // The lambda below is set through mission, which is null if the inherited setup failed.
        ASSERT_FALSE(HasFatalFailure());
        mission->SetTapCallback([this](const CMapSceneItem* from, const CMapMissionObject* tapped) {
            ++taps;
            EXPECT_EQ(from, &area);
            EXPECT_EQ(tapped, mission);
        });
    }
    // The point is the middle of the mission, which Place() puts at (100, 100).
    bool Tap() { return mission->OnTouch({100, 100}); }

    int taps = 0;
};

TEST_F(MapMissionTapTest, AClosedMissionClicksAndBouncesButDoesNotOpen)
{
    Show({{kLevel, 0, false}});
    // Sounds from before the tap are dropped, so the lists below hold only what the tap played.
    audio->calls.clear();
    EXPECT_TRUE(Tap());
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"snd_click_close"});
    RunFrame(70);
    // At 70 ms the image has grown from 40 to 52, a factor of 1.3. A tap during the bounce is
    // still taken, but plays no second sound.
    EXPECT_FLOAT_EQ(Part("close")->GetSize().x, 52.0f);
    EXPECT_TRUE(Tap());
    EXPECT_EQ(PlayedSounds().size(), 1u);
    // With these 128 ms the total is 198 ms, by which time the bounce is over and the size is back
    // to 40.
    for (int i = 0; i < 8; ++i)
        RunFrame(16);
    EXPECT_FLOAT_EQ(Part("close")->GetSize().x, 40.0f);
    EXPECT_FALSE(mission->IsTapBounceRunning());
    EXPECT_EQ(taps, 0);
}

TEST_F(MapMissionTapTest, AnOpenMissionCallsBackOnceTheBounceEnds)
{
    Show({{kLevel, 0, true}});
    audio->calls.clear();
    EXPECT_TRUE(Tap());
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"snd_start_mission"});
    EXPECT_EQ(audio->calls.front(), "Play(snd_start_mission, -2, -2, -2, -2, -2)");
    // After 130 ms the callback is still due; it comes within the next four short frames, by 194
    // ms, and the long frame after that must not repeat it.
    RunFrame(70);
    RunFrame(60);
    EXPECT_EQ(taps, 0);
    for (int i = 0; i < 4; ++i)
        RunFrame(16);
    EXPECT_EQ(taps, 1);
    RunFrame(500);
    EXPECT_EQ(taps, 1);
}

TEST_F(MapMissionTapTest, AMissionDestroyedMidBounceNeverCallsBack)
{
    // The test owns this clone, so it can destroy it in mid bounce, which it could not do with the
    // scene's mission.
    std::unique_ptr<qe::CSceneObject> made = Clone("mission_state");
    auto* loose = dynamic_cast<CMapMissionObject*>(made.get());
    ASSERT_NE(loose, nullptr);
    Place(*loose);
    AnswerProfile({{kLevel, 0, true}});
    loose->Refresh(nullptr, false, 0);
    int calls = 0;
    loose->SetTapCallback([&calls](const CMapSceneItem*, const CMapMissionObject*) { ++calls; });
    EXPECT_TRUE(loose->OnTouch({100, 100}));
    RunFrame(70);
    made.reset();
    // These frames bring the time to 230 ms, well past the moment an open mission would call back.
    // The area outlives the mission, so it must be left with no running action.
    for (int i = 0; i < 10; ++i)
        RunFrame(16);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(area.GetRunningActionCount(), 0u);
}

TEST_F(MapMissionTapTest, TheTapOffsetWidensTheBoxHalfOpen)
{
    // The 40 wide box spans 80 to 120. Ten more on the left and right make it 70 to 130, with 70
    // inside and 130 outside.
    SetTapOffset(10, 0, 10, 0);
    const struct {
        int x;
        bool hit;
    } cases[] = {{69, false}, {70, true}, {100, true}, {129, true}, {130, false}};
    for (const auto& c : cases)
        EXPECT_EQ(mission->HitTest({c.x, 100}), c.hit) << c.x;
    // This replaces the first offset and widens only the height, to 75 up to but not including
    // 125.
    SetTapOffset(0, 5, 0, 5);
    EXPECT_TRUE(mission->HitTest({100, 75}));
    EXPECT_FALSE(mission->HitTest({100, 74}));
    EXPECT_TRUE(mission->HitTest({100, 124}));
    EXPECT_FALSE(mission->HitTest({100, 125}));
}

TEST_F(MapMissionObjectTest, AMissionDrawsOnlyWhileItsAreaIsShown)
{
    Show({{kLevel, 0, false}});
    // The closed mission's white "close" covers (80, 80) to (120, 120).
    EXPECT_EQ(DrawScene().At(90, 95), 0xFFFFFFu);
    // The mission's own flags stay as they are; hiding the area is enough to stop the drawing.
    area.SetShown(false);
    EXPECT_NE(DrawScene().At(90, 95), 0xFFFFFFu);
    area.SetShown(true);
    // The area is shown again, so it is now the missing link to it that keeps the mission from
    // being drawn.
    mission->SetSceneItem(nullptr);
    EXPECT_NE(DrawScene().At(90, 95), 0xFFFFFFu);
}

} // namespace
} // namespace game
