// Clip objects over real clip XML: priming at load, the preparation through the clip
// preparation iterator (and its removal on unload), the hit test, playing from the start
// and rewinding, in pixels.
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "qe/ClipObject.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qe::test {
namespace {

using zj::misc::anim::test::ClipXml;
using zj::misc::anim::test::Kp;
using zj::res::MakeKey;

// The same box with the red image held on its left half.
std::string StillClip()
{
    // The key point centres an 8 x 8 image at 4, 8 of the 16 x 16 box, so red covers x 0 to 7 and
    // y 4 to 11, and the rest of the box is clear.
    return ClipXml("<image id=\"s\" i_id=\"red\" vis=\"true\">" + Kp(0, 4, 8, 8, 8) + "</image>", 0, 0, 16, 16);
}

// Provides one clip that moves and plays a sound and one that stands still, with the audio calls
// recorded. Tests make a level of clip records, load them by index and usually run Finish before
// looking at pixels.
class ClipObjectTest : public CSceneObjectTest {
protected:
    ClipObjectTest()
    {
        AddImage("red", 8, 8, kRed);
        AddClip("moving", MovingClip());
        AddClip("still", StillClip());
        m_audio.types["s_a"].length = 10;
    }

    static std::string ClipElement(const std::string& clip, const std::string& attributes)
    {
        // The box is centred at 32, 32 and covers 24 to 39 both ways. The id is the same for every
        // record, so tests tell records apart by their index.
        return "<clip id=\"c\" clip_id=\"" + clip + "\" " + kOpaque + " offset=\"32 32\" size=\"16 16\" " + attributes +
            "/>";
    }

    // Where the moving image is drawn: 0 start, 1 middle, 2 end, -1 nowhere.
    int Place(CClipObject& clip)
    {
        // Asking for the place draws the clip, and the first drawing of a loaded clip that is not
        // primed yet primes it. The question can therefore change the clip's state.
        const CImage frame = DrawObject(clip);
        const bool left = frame.At(25, 32) == kRed;
        // The image is 8 wide and covers 24 to 31 at the start, 28 to 35 in the middle and 32 to
        // 39 at the end. Both 29 and 35 are needed for the middle, since the start covers 29 and
        // the end covers 35.
        const bool middle = frame.At(29, 32) == kRed && frame.At(35, 32) == kRed;
        const bool right = frame.At(39, 32) == kRed;
        if (left && !right)
            return middle ? -1 : 0;
        if (right && !left)
            return middle ? -1 : 2;
        return middle ? 1 : -1;
    }

    std::vector<std::string> Calls(const char* prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_audio.Take()) {
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        }
        return calls;
    }

    zj::misc::anim::test::CRecordingAudioManager m_audio;
};

TEST_F(ClipObjectTest, LoadingTakesThePayloadAndPrimesAtTheStartOrTheEnd)
{
    MakeLevel(ClipElement("moving", "animation_flags=\"0\" use_alpha=\"true\" angle=\"0.5\" flip_v=\"true\"") +
        ClipElement("moving", "animation_flags=\"1\""));
    std::unique_ptr<CClipObject> still = Load<CClipObject>(0);
    std::unique_ptr<CClipObject> animated = Load<CClipObject>(1);
    // The flags are read before Finish, which shows that they come from the record and don't wait
    // for the clip's content.
    EXPECT_EQ(still->GetClipFlags(), CClipObject::kClipUseAlpha);
    EXPECT_EQ(animated->GetClipFlags(), CClipObject::kClipAnimation);
    EXPECT_EQ(still->GetType(), CSceneObject::kTypeClip);
    Finish(*still);
    EXPECT_EQ(zj::res::KeyText(still->GetClip().GetId()), "moving");
    EXPECT_EQ(still->GetPosition().x, 32.0f);
    EXPECT_EQ(still->GetSize().y, 16.0f);
    EXPECT_EQ(still->GetAngle(), 0.5f);
    EXPECT_EQ(still->GetClip().GetFlip(), 2);
    EXPECT_EQ(still->GetClip().GetColor().ToArgb(), kWhite);
    // The tests below step the time against this length: 50 is the middle and anything past 100 is
    // the end.
    EXPECT_EQ(still->GetDuration(), 100);
    EXPECT_NE(still->GetClipFlags() & CClipObject::kClipPrimed, 0);

    Finish(*animated);
    EXPECT_EQ(Place(*animated), 2) << "primed to its end";
    // The extra time shows that the clip doesn't start over after priming has taken it to its end.
    m_time.Step(30);
    animated->Update();
    EXPECT_EQ(Place(*animated), 2) << "played once, it stays at its end";
}

// The clip is loaded by hand and played, so that its sound runs when the first drawing
// primes it.
TEST_F(ClipObjectTest, PrimingMutesStopsTheSoundsAndRestoresTheMuteFlag)
{
    MakeLevel(ClipElement("moving", "animation_flags=\"1\""));
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    // Going to the inner clip directly bypasses the scene object's own loading, so the primed flag
    // is still clear and DrawObject below has to do the priming.
    ASSERT_TRUE(clip->GetClip().Load(MakeKey("moving"), true));
    clip->GetClip().Update();
    ASSERT_EQ(m_audio.playing.size(), 1u);
    const std::string handle = std::to_string(*m_audio.playing.begin());
    // Throws away the calls made by loading and playing, so that the next Take returns what
    // priming did.
    m_audio.Take();
    DrawObject(*clip);
    EXPECT_NE(clip->GetClipFlags() & CClipObject::kClipPrimed, 0);
    EXPECT_FALSE(clip->GetClip().IsMuted());
    const std::vector<std::string> calls = m_audio.Take();
    const auto has = [&](const std::string& prefix) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Stop(" + handle));
    EXPECT_TRUE(has("SetVolume(" + handle + ", 0")) << "muted while priming";
    // Ends the sound in the recorder too, so that the second drawing has nothing running to act on
    // and any call it makes would point to another priming.
    m_audio.End(std::stoi(handle));
    DrawObject(*clip);
    EXPECT_TRUE(m_audio.Take().empty()) << "primed once";

    // A muted clip stays muted.
    std::unique_ptr<CClipObject> quiet = Load<CClipObject>(0);
    ASSERT_TRUE(quiet->GetClip().Load(MakeKey("moving"), true));
    // Muting before the first drawing tells restoring the old state apart from simply unmuting
    // after priming.
    quiet->GetClip().SetMuted(true);
    DrawObject(*quiet);
    EXPECT_NE(quiet->GetClipFlags() & CClipObject::kClipPrimed, 0);
    EXPECT_TRUE(quiet->GetClip().IsMuted());
}

TEST_F(ClipObjectTest, PrimingHappensOncePerLoad)
{
    MakeLevel(ClipElement("moving", "animation_flags=\"0\""));
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    Finish(*clip);
    EXPECT_EQ(Place(*clip), 0) << "without the animation bit at time 0";
    // Sets the animation bit as well as the time. The bit outlives the Unload below, which is why
    // the second load is primed to the end (2) where the first stayed at the start (0).
    clip->PlayFromStart();
    m_time.Step(50);
    clip->Update();
    EXPECT_EQ(Place(*clip), 1) << "drawing does not prime again";
    // No time has passed since the last Update, so the clip must stay where it is.
    clip->Update();
    EXPECT_EQ(Place(*clip), 1);
    clip->Unload();
    EXPECT_EQ(clip->GetClipFlags() & CClipObject::kClipPrimed, 0);
    EXPECT_EQ(Place(*clip), -1) << "an unloaded clip draws nothing";
    Finish(*clip);
    EXPECT_EQ(Place(*clip), 2) << "the new load primes again, now with the animation bit";
}

TEST_F(ClipObjectTest, PlayFromStartAndRewindToStart)
{
    MakeLevel(ClipElement("moving", "animation_flags=\"1\""));
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    Finish(*clip);
    // Clears the animation bit and returns to time 0. Without the bit, Update no longer moves the
    // clip, however much time passes.
    clip->RewindToStart();
    EXPECT_EQ(clip->GetClipFlags() & CClipObject::kClipAnimation, 0);
    // This is the clip library's class of the same name, an object inside the clip, not the scene
    // object under test. The reference is good while the clip stays loaded.
    const zj::misc::anim::CClipObject& object = *clip->GetClip().GetObjects()[0];
    EXPECT_EQ(object.GetCurrentTime(), 0);
    m_time.Step(50);
    clip->Update();
    EXPECT_EQ(object.GetCurrentTime(), 0) << "rewound and held";
    clip->PlayFromStart();
    EXPECT_NE(clip->GetClipFlags() & CClipObject::kClipAnimation, 0);
    EXPECT_EQ(Place(*clip), 0);
    m_time.Step(50);
    clip->Update();
    EXPECT_EQ(Place(*clip), 1);
    // 50 + 60 = 110 is past the length of 100, and the clip stops at its end instead of wrapping
    // round.
    m_time.Step(60);
    clip->Update();
    EXPECT_EQ(Place(*clip), 2);
}

TEST_F(ClipObjectTest, LoadingPreparesStepByStepUnlessHidden)
{
    // The second record carries the hidden flag, and that is the one difference between the two.
    MakeLevel(ClipElement("moving", "") + ClipElement("moving", "object_flags=\"4\""));
    std::unique_ptr<CClipObject> shown = Load<CClipObject>(0);
    std::unique_ptr<CClipObject> hidden = Load<CClipObject>(1);
    // The first call loads the clip and starts its preparation. Further calls move it on,
    // returning false until it is done.
    EXPECT_FALSE(shown->FinishLoading());
    EXPECT_TRUE(shown->IsPreparing());
    int steps = 0;
    while (!shown->FinishLoading())
        ++steps;
    EXPECT_LT(steps, 10);
    EXPECT_FALSE(shown->IsPreparing());
    EXPECT_TRUE(hidden->FinishLoading()) << "hidden: no preparation";
    EXPECT_FALSE(hidden->IsPreparing());
    // Hidden skips the preparation, not the loading: the clip itself is there.
    EXPECT_EQ(zj::res::KeyText(hidden->GetClip().GetId()), "moving");
}

TEST_F(ClipObjectTest, UnloadOrCloneDuringAPreparationLeavesNothingDangling)
{
    MakeLevel(ClipElement("moving", ""));
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    // Stops after one call on purpose, so that cloning and unloading meet a preparation that is
    // still running.
    ASSERT_FALSE(clip->FinishLoading());
    ASSERT_TRUE(clip->IsPreparing());
    std::unique_ptr<CSceneObject> copy = clip->Clone();
    auto& clone = static_cast<CClipObject&>(*copy);
    EXPECT_FALSE(clone.IsPreparing()) << "a clone starts without a preparation";
    // The clone never went through Finish, so this drawing primes it. The record gives no
    // animation flags, and the clip is then animated.
    EXPECT_EQ(Place(clone), 2) << "animated, primed to its end";
    clip->Unload();
    EXPECT_FALSE(clip->IsPreparing());
    // The next load starts a new preparation over the new objects.
    Finish(*clip);
    EXPECT_FALSE(clip->IsPreparing());
    EXPECT_EQ(Place(*clip), 2);
    // Calling this on a clip that has finished starts another preparation, which gives the
    // destructor below one to remove.
    clip->FinishLoading();
    clip.reset(); // destroyed while preparing again
    // The clone has to keep drawing after the original is gone, so it can't depend on the
    // original's clip objects.
    EXPECT_EQ(Place(clone), 2);
}

// One point to test against one set of clip attributes. The name becomes part of the test's name,
// so it is limited to letters, digits and underscores.
struct CClipHitCase {
    const char* name;
    const char* attributes;
    int32_t x, y;
    bool hit;
};

class ClipHitTest : public ClipObjectTest, public ::testing::WithParamInterface<CClipHitCase> {};

// The still clip: opaque on the left half of its 16 x 16 box, drawn at (32, 32).
TEST_P(ClipHitTest, HitsTheBoxOrWithUseAlphaTheClipsPixels)
{
    // The element is written out here because ClipElement fixes the size at 16 x 16, while the
    // cases bring their own.
    MakeLevel(std::string("<clip id=\"c\" clip_id=\"still\" ") + kOpaque + " offset=\"32 32\" " +
        GetParam().attributes + "/>");
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    Finish(*clip);
    EXPECT_EQ(clip->HitTest(Pt(GetParam().x, GetParam().y)), GetParam().hit);
}

// At 16 x 16 the box covers x 24 to 40 with red up to 32, so 28 is opaque, 38 clear and 42
// outside. At 32 x 32 it covers 16 to 48, so 22 is opaque, 40 clear and 50 outside. Half a turn
// moves red to the right half, so 38 hits and 26 misses. A width of 0 can't be hit even at the
// centre.
INSTANTIATE_TEST_SUITE_P(Points, ClipHitTest,
    ::testing::Values(CClipHitCase{"boxOpaque", "size=\"16 16\"", 28, 32, true},
        CClipHitCase{"boxClear", "size=\"16 16\"", 38, 32, true},
        CClipHitCase{"boxOutside", "size=\"16 16\"", 42, 32, false},
        CClipHitCase{"alphaOpaque", "size=\"16 16\" use_alpha=\"true\"", 28, 32, true},
        CClipHitCase{"alphaClear", "size=\"16 16\" use_alpha=\"true\"", 38, 32, false},
        CClipHitCase{"scaledOpaque", "size=\"32 32\" use_alpha=\"true\"", 22, 32, true},
        CClipHitCase{"scaledClear", "size=\"32 32\" use_alpha=\"true\"", 40, 32, false},
        CClipHitCase{"scaledBox", "size=\"32 32\"", 46, 32, true},
        CClipHitCase{"scaledOutside", "size=\"32 32\"", 50, 32, false},
        CClipHitCase{"turnedOpaque", "size=\"16 16\" use_alpha=\"true\" angle=\"3.1415927\"", 38, 32, true},
        CClipHitCase{"turnedClear", "size=\"16 16\" use_alpha=\"true\" angle=\"3.1415927\"", 26, 32, false},
        CClipHitCase{"zeroScale", "size=\"0 16\"", 32, 32, false}),
    [](const ::testing::TestParamInfo<CClipHitCase>& info) { return std::string(info.param.name); });

TEST_F(ClipObjectTest, DependenciesAreTheClipAndWhatItNeeds)
{
    MakeLevel(ClipElement("still", ""));
    std::unique_ptr<CClipObject> clip = Load<CClipObject>(0);
    zj::res::CAssetIdList ids;
    // Asking before loading is no error: the call succeeds and adds nothing to the list.
    EXPECT_EQ(clip->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_TRUE(ids.empty()) << "nothing before loading";
    Finish(*clip);
    EXPECT_EQ(clip->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 2u);
    // The clip's own id comes first, followed by the image it uses.
    EXPECT_EQ(zj::res::KeyText(ids[0]), "still");
    EXPECT_EQ(zj::res::KeyText(ids[1]), "red");
}

TEST_F(ClipObjectTest, PlainClipHasNothingToShow)
{
    MakeLevel("");
    // Made without a record, so it has no clip id. Loading still has to finish, and hit tests and
    // drawing find nothing.
    CClipObject clip(Scene());
    EXPECT_FALSE(clip.HitTest(Pt(0, 0)));
    Finish(clip);
    EXPECT_EQ(clip.GetClip().GetId().GetLength(), 0u);
    EXPECT_EQ(Place(clip), -1);
    // The colour reaches the inner clip even though nothing is loaded in it.
    clip.SetColor(zj::graphics::CColor(0xFF102030u));
    EXPECT_EQ(clip.GetClip().GetColor().ToArgb(), 0xFF102030u);
}

} // namespace
} // namespace qe::test
