/*
 * Drives the map's blockers, avatars and randomly started clips frame by frame and checks what
 * they show. Most fixtures let the common map fixture prepare an area, look an object up by its id
 * and attach it to that area before any tap or frame. Tests then change a state, tap or run frames
 * of chosen length, and read back child visibility, sizes, texts, clip times, sounds and callback
 * counts. Clones are checked for what they carry over and what they start without.
 */
#include "MapTestSupport.h"

#include "engine/misc/anim/TextObject.h"
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapLevelsBlockerObject.h"
#include "game/map/RandomPlayClipObject.h"
#include "game/social/AvatarCache.h"
#include "platform/crt/Rand.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <algorithm>
#include <string>

namespace game {
namespace {

using zj::res::MakeKey;

// Holds a blocker and the separate path object whose visibility follows the blocker's state. The
// tap callback counts into taps, so a test can tell an accepted tap from one that also reached the
// callback.
class MapBlockerObjectTest : public test::CMapTest {
protected:
    void SetUp() override
    {
        test::CMapTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so its failure
        // has to be checked again before the scene is searched.
        ASSERT_FALSE(HasFatalFailure());
        blocker = Find<CMapBlockerObject>("blocker");
        ASSERT_NE(blocker, nullptr);
        blocker->SetSceneItem(&area);
        blocker->SetTapCallback([this] { ++taps; });
        path = FindObject("path_to_blocker");
        ASSERT_NE(path, nullptr);
    }
    bool Shown(const char* id) const { return !IsHidden(Child(*blocker, id)); }
    float CloudAlpha() const { return Child(*blocker, "map_cloud")->GetAlpha(); }
    // The point is on the blocker, which stands at x 300; a tap at x 400 misses it.
    bool Tap() { return blocker->OnTouch({300, 100}); }
    // Frames of 16 ms up to about ms.
    void Frames(int ms)
    {
        // The length is rounded up to whole frames: 48 runs 3 frames, while 100 runs 7 and so
        // passes 112 ms.
        for (int spent = 0; spent < ms; spent += 16)
            RunFrame(16);
    }

    CMapBlockerObject* blocker = nullptr;
    qe::CSceneObject* path = nullptr;
    int taps = 0;
};

TEST_F(MapBlockerObjectTest, EachStateShowsItsPartsAndThePath)
{
    const struct {
        int state;
        const char* shown;
        bool cloud;
        bool path;
    } cases[] = {{0, "close", true, false}, {1, "available", true, true}, {2, "open", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A fade time of 0 applies the state within the call, so no frame has to run before the
        // parts are checked.
        blocker->SetState(c.state, 0, {});
        EXPECT_EQ(blocker->GetBlockerState(), c.state);
        // The id is turned into a string so that the texts are compared, not the addresses of two
        // literals.
        for (const char* id : {"close", "available", "open"})
            EXPECT_EQ(Shown(id), std::string(id) == c.shown) << id;
        EXPECT_EQ(Shown("map_cloud"), c.cloud);
        EXPECT_EQ(!IsHidden(path), c.path);
    }
    // State 3 takes the whole blocker away: no part, no cloud, no path and no touch. State 7 below
    // must leave that flag as it is.
    blocker->SetState(3, 0, {});
    for (const char* id : {"close", "available", "open", "map_cloud"})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(IsHidden(path));
    EXPECT_TRUE(blocker->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_FALSE(Tap());
    // Another state stores the value and changes nothing else.
    blocker->SetState(7, 0, {});
    EXPECT_EQ(blocker->GetBlockerState(), 7);
    EXPECT_TRUE(blocker->HasFlag(qe::CSceneObject::kFlagNoTouch));
}

TEST_F(MapBlockerObjectTest, TheOpeningFadesTheCloudThenShowsTheWayOnce)
{
    blocker->SetState(0, 0, {});
    // Sounds from the setup and from the first state are dropped, so the fanfare has to come from
    // the opening itself.
    audio->calls.clear();
    int done = 0;
    blocker->SetState(2, 1500, [&done] { ++done; });
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"fanfares_sound"});
    // Until the fade ends the blocker keeps its closed look and the path stays hidden, although
    // the opening has already begun.
    EXPECT_TRUE(Shown("close"));
    EXPECT_TRUE(Shown("map_cloud"));
    EXPECT_FLOAT_EQ(CloudAlpha(), 1.0f);
    EXPECT_TRUE(IsHidden(path));
    RunFrame(750);
    // Half of the 1500 ms has passed, so the cloud's alpha has gone from 1 to about 0.5.
    EXPECT_NEAR(CloudAlpha(), 0.5f, 0.02f);
    EXPECT_TRUE(Shown("close"));
    EXPECT_EQ(done, 0);
    RunFrame(750);
    // The fade's time is used up by now; three more short frames let its end take effect and reach
    // the completion.
    Frames(48);
    EXPECT_FALSE(Shown("map_cloud"));
    EXPECT_FALSE(Shown("close"));
    EXPECT_TRUE(Shown("open"));
    EXPECT_FALSE(IsHidden(path));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(blocker->GetBlockerState(), 2);
    // Another half second shows that the completion is not called a second time.
    Frames(500);
    EXPECT_EQ(done, 1);
}

// The completion belongs to the fade. With a time of 0 the state changes at once, no action is
// left on the area and the function passed in is dropped, so a caller can't rely on it there.
TEST_F(MapBlockerObjectTest, OpeningWithoutAFadeNeverCallsTheCompletion)
{
    int done = 0;
    blocker->SetState(2, 0, [&done] { ++done; });
    EXPECT_TRUE(Shown("open"));
    Frames(500);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(area.GetRunningActionCount(), 0u);
}

TEST_F(MapBlockerObjectTest, TapsBounceThePadlockAndCallBackUnlessClosed)
{
    blocker->SetState(1, 0, {});
    EXPECT_FALSE(blocker->OnTouch({400, 100}));
    EXPECT_TRUE(Tap());
    RunFrame(70);
    // The bounce resizes the "close" child even in state 1, where "available" is the part on show.
    EXPECT_FLOAT_EQ(Child(*blocker, "close")->GetSize().x, 52.0f);
    // A tap during a running bounce is refused, which keeps one bounce from calling back twice.
    EXPECT_FALSE(Tap());
    // With the 70 ms before, this makes 182 ms, by which time the bounce has ended and the
    // callback has run.
    Frames(100);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(blocker->IsTapBounceRunning());

    // State 0 still accepts the tap and bounces, but the count stays at 1 because a closed blocker
    // doesn't call back.
    blocker->SetState(0, 0, {});
    EXPECT_TRUE(Tap());
    EXPECT_TRUE(blocker->IsTapBounceRunning());
    Frames(200);
    EXPECT_EQ(taps, 1);
}

// The copied callback still refers to this fixture, so a tap on the clone raises the same counter.
// The scene item is set on the clone anew before it is tapped. State 2 is used because state 0
// would hold the callback back.
TEST_F(MapBlockerObjectTest, AStateAndCallbackTravelWithAClone)
{
    blocker->SetState(2, 0, {});
    std::unique_ptr<qe::CSceneObject> made = blocker->Clone();
    auto* copy = dynamic_cast<CMapBlockerObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBlockerState(), 2);
    EXPECT_EQ(copy->GetPosition().x, 300.0f);
    copy->SetSceneItem(&area);
    EXPECT_TRUE(copy->OnTouch({300, 100}));
    Frames(200);
    EXPECT_EQ(taps, 1);
}

// A levels blocker has a "close" and an "unlock" padlock at the same point, and a progress text
// inside each of its three clips.
class MapLevelsBlockerObjectTest : public test::CMapTest {
protected:
    void SetUp() override
    {
        test::CMapTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        blocker = Find<CMapLevelsBlockerObject>("levels_blocker");
        ASSERT_NE(blocker, nullptr);
        blocker->SetSceneItem(&area);
        blocker->SetTapCallback([this] { ++taps; });
    }
    std::u16string ProgressOf(const char* clip) const
    {
        auto* object = dynamic_cast<qe::CClipObject*>(Child(*blocker, clip));
        auto* text = object != nullptr ? dynamic_cast<zj::misc::anim::CTextObject*>(
                                             object->GetClip().FindObject(MakeKey("blocker_progress")))
                                       : nullptr;
        // A missing clip or text gives "(none)", so the comparison fails with a readable value
        // where a null pointer would otherwise be read.
        return text != nullptr ? text->GetText() : u"(none)";
    }
    void ShowProgress()
    {
        // The range record needs 10 stars and holds 3, which is where the "3 of 10" in the tests
        // comes from.
        AnswerProfile({{1, 3, true}, {2, 0, true}, {3, 0, true}, {4, 0, true}}, {{1, 3, 10, 3, false}});
        blocker->UpdateProgressText(4);
    }

    CMapLevelsBlockerObject* blocker = nullptr;
    int taps = 0;
};

TEST_F(MapLevelsBlockerObjectTest, AHiddenPadlockPassesTheTapToTheOpenOne)
{
    // With these flags the "close" padlock takes no tap, so the same point falls through to
    // "unlock".
    Child(*blocker, "close")->SetFlags(3);
    audio->calls.clear();
    EXPECT_TRUE(blocker->OnTouch({500, 100}));
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"bear_active_sound"});
    // The bounce from the first tap is still running, so the second is refused and adds no sound.
    EXPECT_FALSE(blocker->OnTouch({500, 100}));
    RunFrame(70);
    // At 70 ms the tapped padlock has grown from 40 to 52, a factor of 1.3, while the other keeps
    // its size.
    EXPECT_FLOAT_EQ(Child(*blocker, "unlock")->GetSize().x, 52.0f);
    EXPECT_FLOAT_EQ(Child(*blocker, "close")->GetSize().x, 40.0f);
    EXPECT_EQ(taps, 0);
    // Eight frames add 128 ms to the 70 before; the callback comes with the end of the bounce, not
    // with the tap.
    for (int i = 0; i < 8; ++i)
        RunFrame(16);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(PlayedSounds().size(), 1u);

    // Both untouchable, or off both: refused.
    Child(*blocker, "unlock")->SetFlags(qe::CSceneObject::kFlagNoTouch);
    EXPECT_FALSE(blocker->OnTouch({500, 100}));
    // The flags are restored so that the next refusal can come only from the point being off the
    // padlock.
    Child(*blocker, "unlock")->SetFlags(0);
    EXPECT_FALSE(blocker->OnTouch({900, 100}));
}

// Both padlocks lie under the point here and "close" is tried first, so only that one grows.
TEST_F(MapLevelsBlockerObjectTest, AShownPadlockTakesTheTapFirst)
{
    EXPECT_TRUE(blocker->OnTouch({500, 100}));
    RunFrame(70);
    EXPECT_FLOAT_EQ(Child(*blocker, "close")->GetSize().x, 52.0f);
    EXPECT_FLOAT_EQ(Child(*blocker, "unlock")->GetSize().x, 40.0f);
}

TEST_F(MapLevelsBlockerObjectTest, TheProgressFillsTheTranslatedTemplate)
{
    ShowProgress();
    for (const char* clip : {"close", "unlock", "disappearing"})
        EXPECT_EQ(ProgressOf(clip), u"3 of 10") << clip;
}

// A translation's text is shown as it is: never read as a format.
class MapLevelsBlockerHostileTextTest : public MapLevelsBlockerObjectTest {
protected:
    // The constructor runs before SetUp, so the template is already replaced when the base fixture
    // prepares the scene.
    MapLevelsBlockerHostileTextTest() { strings = {{1625, "%s%n %d/%d %x"}}; }
};

TEST_F(MapLevelsBlockerHostileTextTest, FormatDirectivesOtherThanTheTwoNumbersStayText)
{
    ShowProgress();
    EXPECT_EQ(ProgressOf("unlock"), u"%s%n 3/10 %x");
}

// Placeholders are filled from left to right with 3 and then 10. A third "%d" stays as text, so
// "%d %d %d" becomes "3 10 %d", and a template with one placeholder uses only the first number.
TEST(MapBlockerProgressText, OnlyTheFirstTwoNumberPlaceholdersAreFilled)
{
    const struct {
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {{u"%d of %d", u"3 of 10"}, {u"%d", u"3"}, {u"none", u"none"}, {u"%d %d %d", u"3 10 %d"},
        {u"%s %n", u"%s %n"}, {u"", u""}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatBlockerProgress(c.format, 3, 10), c.expected);
}

// Keeps the avatar and its "icon" child, the image that receives the downloaded picture.
class MapAvatarObjectTest : public test::CMapTest {
protected:
    void SetUp() override
    {
        test::CMapTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        avatar = Find<CMapAvatarObject>("avatar");
        ASSERT_NE(avatar, nullptr);
        avatar->SetSceneItem(&area);
        icon = dynamic_cast<qe::CImageObject*>(Child(*avatar, "icon"));
        ASSERT_NE(icon, nullptr);
    }
    bool Shown(const char* id) const { return !IsHidden(Child(*avatar, id)); }
    std::shared_ptr<zj::graphics::CTexture> CachedPicture(const std::string& url) const
    {
        // No entry gives null. Otherwise the shared pointer is copied, so the picture outlives a
        // clearing of the cache while a test holds it.
        const AvatarEntry* entry = AvatarCache::FindEntry(url);
        return entry != nullptr ? entry->texture : nullptr;
    }

    CMapAvatarObject* avatar = nullptr;
    qe::CImageObject* icon = nullptr;
};

// The side depends on the avatar's x when the stacked frame is switched on: from 600 up it is the
// right one, at 599 the left one. The position is therefore set before SetMultiFrame.
TEST_F(MapAvatarObjectTest, StackedFramesLeanTowardTheMiddleOfTheMap)
{
    const struct {
        float x;
        const char* shown;
        const char* hidden;
    } cases[] = {{700, "multiframe_right", "multiframe_left"}, {600, "multiframe_right", "multiframe_left"},
        {599, "multiframe_left", "multiframe_right"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        avatar->SetPosition(c.x, 100);
        avatar->SetMultiFrame(true);
        EXPECT_TRUE(Shown(c.shown));
        EXPECT_FALSE(Shown(c.hidden));
        EXPECT_FALSE(Shown("frame"));
    }
    avatar->SetMultiFrame(false);
    EXPECT_TRUE(Shown("frame"));
    EXPECT_FALSE(Shown("multiframe_left"));
    EXPECT_FALSE(Shown("multiframe_right"));
}

TEST_F(MapAvatarObjectTest, AnEmptyAddressAsksForNothing)
{
    const std::shared_ptr<zj::graphics::CTexture> before = icon->GetImage();
    avatar->Ini("");
    EXPECT_TRUE(avatar->IsInitialised());
    // With nothing to fetch the picture counts as applied from the start, so the frames below
    // start no request and make no cache entry.
    EXPECT_TRUE(avatar->IsPictureApplied());
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_TRUE(served.started.empty());
    EXPECT_EQ(AvatarCache::FindEntry(""), nullptr);
    EXPECT_EQ(icon->GetImage(), before);
    // Unloaded, it still asks for nothing.
    avatar->Unload();
    RunFrame();
    EXPECT_TRUE(served.started.empty());
}

TEST_F(MapAvatarObjectTest, ThePictureGoesOnTheIconOnceAndAgainAfterAnUnload)
{
    const std::string url = "http://pictures.test/ann.png";
    // The answer is put in place before Ini, so the request finds it whenever a frame starts it.
    served.served[url] = test::SocialTestPicture("pixel.png");
    avatar->Ini(url);
    EXPECT_NE(std::find(Host().debugLines.begin(), Host().debugLines.end(), "CMapAvatarObject::Ini url " + url),
        Host().debugLines.end());
    EXPECT_FALSE(avatar->IsPictureApplied());
    // Loading spreads over frames. The loop allows five and stops early, and the ASSERT after it
    // reports a picture that never came.
    for (int i = 0; i < 5 && !avatar->IsPictureApplied(); ++i)
        RunFrame();
    ASSERT_TRUE(avatar->IsPictureApplied());
    ASSERT_NE(CachedPicture(url), nullptr);
    // Both pointers must be the same texture: the icon shares the cached picture and has no copy
    // of its own.
    EXPECT_EQ(icon->GetImage(), CachedPicture(url));
    EXPECT_EQ(served.started, std::vector<std::string>{url});

    // Cleared from the cache, the icon keeps its picture; a new one is not asked for.
    const std::shared_ptr<zj::graphics::CTexture> shown = icon->GetImage();
    AvatarCache::Clear();
    RunFrame();
    EXPECT_EQ(icon->GetImage(), shown);
    EXPECT_EQ(served.started.size(), 1u);

    // Unloading clears the applied mark, which is what makes the avatar fetch its picture again;
    // clearing the cache alone didn't.
    avatar->Unload();
    EXPECT_FALSE(avatar->IsPictureApplied());
    for (int i = 0; i < 5 && !avatar->IsPictureApplied(); ++i)
        RunFrame();
    EXPECT_TRUE(avatar->IsPictureApplied());
    // Checked before the comparison, since a missing cache entry also gives null and two nulls
    // would compare equal.
    EXPECT_NE(icon->GetImage(), nullptr);
    EXPECT_EQ(icon->GetImage(), CachedPicture(url));
}

// A clone takes neither the address nor the initialised mark, so it needs its own Ini. Having no
// address, it reports its picture as applied.
TEST_F(MapAvatarObjectTest, AClonedAvatarStartsWithoutAnAddress)
{
    avatar->Ini("http://pictures.test/ann.png");
    std::unique_ptr<qe::CSceneObject> made = avatar->Clone();
    auto* copy = dynamic_cast<CMapAvatarObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUrl(), "");
    EXPECT_TRUE(copy->IsPictureApplied());
    EXPECT_FALSE(copy->IsInitialised());
}

class RandomPlayClipObjectTest : public test::CMapTest {
protected:
    void TearDown() override
    {
        // Seed 1 is what a C program starts with; restoring it keeps the fixed seed used below
        // from reaching later tests.
        platform::crt::srand(1);
        test::CMapTest::TearDown();
    }
    qe::CClipObject* Clip(const char* id) const { return Find<qe::CClipObject>(id); }
};

TEST_F(RandomPlayClipObjectTest, CopiesStartAtTheirOwnTimesAndAStillClipStays)
{
    auto* first = Find<CRandomPlayClipObject>("random_a");
    auto* second = Find<CRandomPlayClipObject>("random_b");
    auto* still = Find<CRandomPlayClipObject>("random_still");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(first->IsStarted());
    // A fixed seed makes the two start times repeatable, so the check that they differ can't fail
    // by chance.
    platform::crt::srand(12345);
    // A frame of 0 ms starts the clips without moving them on, so the times read next are the
    // random starts themselves.
    RunFrame(0);
    EXPECT_TRUE(first->IsStarted());
    EXPECT_TRUE(second->IsStarted());
    EXPECT_TRUE(still->IsStarted());
    const int32_t a = ClipTime(first);
    const int32_t b = ClipTime(second);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 2000);
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 2000);
    EXPECT_NE(a, b);
    EXPECT_EQ(ClipTime(still), 0);
    // Randomised once: the next frames only play on.
    RunFrame(100);
    // The clip wraps at 2000 ms: a start of 1950 would stand at 50 after this frame. A second
    // random start would break the sum.
    EXPECT_EQ(ClipTime(first), (a + 100) % 2000);

    std::unique_ptr<qe::CSceneObject> made = first->Clone();
    auto* copy = dynamic_cast<CRandomPlayClipObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsStarted());
}

} // namespace
} // namespace game
