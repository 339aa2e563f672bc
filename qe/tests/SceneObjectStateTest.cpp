// Saved states of scene objects: the members of a state and its JSON, and SaveState and
// LoadState of images, clips, videos, areas and groups loaded from a level.
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/LevelDump.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/SceneObjectState.h"
#include "qe/VideoObject.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>
#include <json/writer.h>

namespace qe::test {
namespace {

using zj::res::EmptyKey;
using zj::res::MakeKey;

// A group whose state never loads, as a game object may refuse a state.
class CRefusingGroup : public CGroupObject {
public:
    explicit CRefusingGroup(CScene& scene) : CGroupObject(scene) {}
    // The clone has to be of this class too, or it would accept states like a plain group. The
    // copy constructor is private, so std::make_unique could not call it.
    std::unique_ptr<CSceneObject> Clone() const override { return std::unique_ptr<CSceneObject>(new CRefusingGroup(*this)); }
    bool LoadState(CSceneObjectState&) override { return false; }

private:
    CRefusingGroup(const CRefusingGroup& other) = default;
};

// One object of each kind, with single-letter guids that the cases below refer to. In the group,
// the refusing child lies between g1 and g2, so a load that stops there can be told from one that
// goes on. The fixture adds no video asset called none: the play bit is tested without content.
const char* const kObjects =
    "<image id=\"img\" guid=\"A\" image_id=\"red\" color=\"#255 255 255 255\" offset=\"8 8\" size=\"8 8\"/>"
    "<clip id=\"clp\" guid=\"B\" clip_id=\"moving\" color=\"#255 255 255 255\" offset=\"32 32\" size=\"16 16\""
    " animation_flags=\"0\"/>"
    "<video id=\"vid\" guid=\"C\" video_id=\"none\" color=\"#255 255 255 255\" offset=\"4 4\" size=\"8 8\""
    " animation_flags=\"0\"/>"
    "<area id=\"ar\" guid=\"D\"><point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/></area>"
    "<group id=\"grp\" guid=\"E\">"
    "<image id=\"g1\" guid=\"F\" image_id=\"red\" color=\"#255 255 255 255\"/>"
    "<group id=\"no\" guid=\"H\" ctype=\"refusing\"/>"
    "<image id=\"g2\" guid=\"G\" image_id=\"red\" color=\"#255 255 255 255\"/>"
    "</group>";

class SceneObjectStateTest : public CSceneObjectTest {
protected:
    SceneObjectStateTest()
    {
        // Assets are just added here. MakeLevel publishes them, so they must exist before a test
        // calls it.
        AddImage("red", 8, 8, kRed);
        AddClip("moving", MovingClip());
        m_audio.types["s_a"].length = 10;
        CSceneObjectRegistry& registry = SceneObjectRegistry();
        // The type must be registered before a level is made, since kObjects names it as a ctype.
        registry["refusing"] = [](CScene& scene) { return std::make_unique<CRefusingGroup>(scene); };
    }
    // The registry is shared beyond this fixture, so the entry is taken out again.
    ~SceneObjectStateTest() override { SceneObjectRegistry().erase("refusing"); }

    // A missing id is reported but does not stop the function, so the id must be that of a
    // top-level object. Children are reached through their group.
    CSceneObject& Object(const char* id)
    {
        CSceneObject* object = Scene().FindObject(MakeKey(id));
        EXPECT_NE(object, nullptr) << id;
        return *object;
    }

    // A state of the guid with the members given.
    static std::unique_ptr<CSceneObjectState> State(uint64_t guid, uint32_t flags, float z)
    {
        auto state = std::make_unique<CSceneObjectState>(nullptr, EmptyKey());
        // The state stores signed numbers. The casts keep the bits, and GetGuid gives them back as
        // unsigned.
        state->Id() = static_cast<int64_t>(guid);
        state->Flags() = static_cast<int32_t>(flags);
        state->Z() = z;
        return state;
    }

    zj::misc::anim::test::CRecordingAudioManager m_audio;
};

TEST_F(SceneObjectStateTest, AStateHasItsMembersInOrderAndRoundTripsThroughJson)
{
    // The root is declared first because the state is constructed with its address, and so it also
    // outlives the state.
    gamestate::CSavableGameState root(nullptr, MakeKey("root"));
    CSceneObjectState state(&root, MakeKey("obj"));
    ASSERT_EQ(state.GetChildren().size(), 3u);
    EXPECT_EQ(zj::res::KeyText(state.GetChildren()[0]->GetId()), "id");
    EXPECT_EQ(zj::res::KeyText(state.GetChildren()[1]->GetId()), "flags");
    EXPECT_EQ(zj::res::KeyText(state.GetChildren()[2]->GetId()), "z");
    EXPECT_EQ(state.Id().Get(), 0);
    EXPECT_EQ(state.Flags().Get(), 0);
    EXPECT_EQ(state.Z().Get(), 0.0f);
    // The id is 1099511627781, too large for 32 bits, so a cut to an int would show in the text
    // below. The flags 0x4000FFFF are 1073807359.
    state.Id() = (int64_t(1) << 40) + 5;
    state.Flags() = 0x4000FFFF;
    state.Z() = -2.5f;
    state.GetOrAddChildState(7).Z() = 3;

    Json::Value saved;
    root.Save(saved);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // JsonCpp writes the keys of an object sorted by name, so flags comes before id here although
    // id is the first member.
    EXPECT_EQ(Json::writeString(writer, saved), R"({"obj":{"flags":1073807359,"id":1099511627781,"z":-2.5}})")
        << "child states are not members";

    // A second tree with the same keys takes the values, so they can have come from nowhere but
    // the JSON.
    gamestate::CSavableGameState other(nullptr, MakeKey("root"));
    CSceneObjectState back(&other, MakeKey("obj"));
    EXPECT_TRUE(other.Load(saved));
    EXPECT_EQ(back.Id().Get(), (int64_t(1) << 40) + 5);
    EXPECT_EQ(back.Flags().Get(), 0x4000FFFF);
    EXPECT_EQ(back.Z().Get(), -2.5f);
}

TEST_F(SceneObjectStateTest, ChildStatesAreFoundOrMadeByGuid)
{
    CSceneObjectState state(nullptr, EmptyKey());
    EXPECT_EQ(state.FindChildState(3), nullptr);
    CSceneObjectState& three = state.GetOrAddChildState(3);
    EXPECT_EQ(three.GetGuid(), 3u);
    EXPECT_EQ(zj::res::KeyText(three.GetId()), "");
    // The addresses are compared: asking again for the same guid must find the state, not make a
    // second one.
    EXPECT_EQ(&state.GetOrAddChildState(3), &three);
    state.GetOrAddChildState(4);
    EXPECT_EQ(state.GetChildStates().size(), 2u);
    // The reference taken before guid 4 was added is still valid, so adding a state does not move
    // the others.
    EXPECT_EQ(state.FindChildState(3), &three);
    EXPECT_EQ(state.GetChildren().size(), 3u) << "child states are not members";
}

struct CObjectCase {
    const char* id;
    const char* guid;
    uint32_t type;
};

// GoogleTest finds this by the argument's type and shows the id in place of the raw bytes of the
// struct.
void PrintTo(const CObjectCase& object, std::ostream* out) { *out << object.id; }

class ObjectStateTest : public SceneObjectStateTest, public ::testing::WithParamInterface<CObjectCase> {
protected:
    void SetUp() override
    {
        // The base class is set up first. A fatal failure while making the level here keeps the
        // test body from running.
        SceneObjectStateTest::SetUp();
        MakeLevel(kObjects);
    }
    CSceneObject& Subject() { return Object(GetParam().id); }
};

TEST_P(ObjectStateTest, SavesTheLowSixteenFlagBitsAndTheDepth)
{
    CSceneObject& object = Subject();
    ASSERT_EQ(object.GetType(), GetParam().type);
    EXPECT_EQ(object.GetGuid(), GuidTextToBits(GetParam().guid));
    // Just 0x0002 lies in the low sixteen bits. The rest, including bit 30, must not reach the
    // state: bit 30 there belongs to the clip's animation bit and the video's play bit, which are
    // kept apart from these flags.
    object.SetFlags(0x40070002);
    object.SetZ(2.5f);
    const auto state = State(object.GetGuid(), 0, 0);
    object.SaveState(*state);
    EXPECT_EQ(state->Flags().Get(), 0x0002) << "no animation or play bit is set";
    EXPECT_EQ(state->Z().Get(), 2.5f);
    EXPECT_EQ(state->GetGuid(), object.GetGuid()) << "the id is the caller's";
}

TEST_P(ObjectStateTest, AStateOfAnotherGuidLoadsFalseAndChangesNothing)
{
    CSceneObject& object = Subject();
    object.SetFlags(0x00010000);
    object.SetZ(4);
    // The flags 6 and the depth 9 differ from the object's own values, so a partial load would be
    // seen.
    const auto state = State(object.GetGuid() + 1, 0x0006, 9);
    EXPECT_FALSE(object.LoadState(*state));
    EXPECT_EQ(object.GetFlags(), 0x00010000u);
    EXPECT_EQ(object.GetZ(), 4.0f);
}

TEST_P(ObjectStateTest, HighFlagBitsSurviveAndBitThirtyNeverReachesTheFlags)
{
    CSceneObject& object = Subject();
    object.SetFlags(0x00030000);
    // The low half 0xFFF1 replaces the object's low half, the object keeps its own high half
    // 0x0003, and bit 30 is dropped: the result is 0x0003FFF1.
    const auto state = State(object.GetGuid(), 0x4000FFF1, -1.5f);
    EXPECT_TRUE(object.LoadState(*state));
    EXPECT_EQ(object.GetFlags(), 0x0003FFF1u);
    EXPECT_EQ(object.GetZ(), -1.5f);
}

const CObjectCase kObjectCases[] = {
    {"img", "A", CSceneObject::kTypeImage}, {"clp", "B", CSceneObject::kTypeClip},
    {"vid", "C", CSceneObject::kTypeVideo}, {"ar", "D", CSceneObject::kTypeArea},
    {"grp", "E", CSceneObject::kTypeGroup},
};

// The ids become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Objects, ObjectStateTest, ::testing::ValuesIn(kObjectCases),
                         [](const auto& info) { return std::string(info.param.id); });

TEST_F(SceneObjectStateTest, AnObjectWithoutARecordUsesGuidZero)
{
    MakeLevel("");
    CImageObject image(Scene());
    image.SetZ(3);
    // Guid 5 does not match the object's 0. Saving does not look at the guid and writes the depth,
    // while loading compares it and refuses.
    const auto state = State(5, 0, 0);
    image.SaveState(*state);
    EXPECT_EQ(state->Z().Get(), 3.0f);
    EXPECT_FALSE(image.LoadState(*state));
    const auto zero = State(0, 1, 7);
    EXPECT_TRUE(image.LoadState(*zero));
    EXPECT_EQ(image.GetZ(), 7.0f);
    EXPECT_EQ(image.GetFlags(), 1u);
}

TEST_F(SceneObjectStateTest, TheClipKeepsItsAnimationBitAsBitThirtyAndPrimesOnLoad)
{
    MakeLevel(kObjects);
    auto& clip = static_cast<CClipObject&>(Object("clp"));
    // The clip has to be loaded before it can play.
    Finish(clip);
    clip.PlayFromStart();
    const auto state = State(clip.GetGuid(), 0, 0);
    clip.SaveState(*state);
    // The object's own low flags are 0, so the saved value is bit 30 alone.
    EXPECT_EQ(static_cast<uint32_t>(state->Flags().Get()), CSceneObject::kStateFlag);
    clip.RewindToStart();
    EXPECT_TRUE(clip.LoadState(*state));
    EXPECT_NE(clip.GetClipFlags() & CClipObject::kClipAnimation, 0);
    // The bit goes to the clip's flags and must not leak into the object's.
    EXPECT_EQ(clip.GetFlags() & CSceneObject::kStateFlag, 0u);
    // A state without the bit takes the animation bit away again, so loading sets and clears it.
    state->Flags() = 0;
    EXPECT_TRUE(clip.LoadState(*state));
    EXPECT_EQ(clip.GetClipFlags() & CClipObject::kClipAnimation, 0);

    // A clip loaded but not primed yet is primed by the load, at its end with the bit.
    const uint8_t* record = clip.GetRecord();
    CClipObject fresh(Scene());
    // The same record gives the same guid, without which the state would be refused.
    fresh.LoadFromRecord(record);
    // The clip is loaded directly and not through FinishLoading, which leaves it unprimed.
    ASSERT_TRUE(fresh.GetClip().Load(MakeKey("moving"), true));
    ASSERT_EQ(fresh.GetClipFlags() & CClipObject::kClipPrimed, 0);
    state->Flags() = static_cast<int32_t>(CSceneObject::kStateFlag);
    EXPECT_TRUE(fresh.LoadState(*state));
    EXPECT_NE(fresh.GetClipFlags() & CClipObject::kClipPrimed, 0);
    // The last key of the moving clip is at 100.
    EXPECT_EQ(fresh.GetClip().GetObjects()[0]->GetCurrentTime(), 100) << "primed to its end";
}

TEST_F(SceneObjectStateTest, TheVideoKeepsItsPlayBitAsBitThirty)
{
    MakeLevel(kObjects);
    auto& video = static_cast<CVideoObject&>(Object("vid"));
    video.SetVideoFlags(CVideoObject::kVideoPlay | CVideoObject::kVideoFlipH);
    const auto state = State(video.GetGuid(), 0, 0);
    video.SaveState(*state);
    // The flip bit is not part of the state; just the play bit is saved.
    EXPECT_EQ(static_cast<uint32_t>(state->Flags().Get()), CSceneObject::kStateFlag);
    video.SetVideoFlags(CVideoObject::kVideoFlipH);
    EXPECT_TRUE(video.LoadState(*state));
    // The load adds the play bit beside the flip bit that was there, and the state without it
    // below removes that one bit alone.
    EXPECT_EQ(video.GetVideoFlags(), CVideoObject::kVideoPlay | CVideoObject::kVideoFlipH);
    state->Flags() = 0;
    EXPECT_TRUE(video.LoadState(*state));
    EXPECT_EQ(video.GetVideoFlags(), CVideoObject::kVideoFlipH);
    EXPECT_EQ(video.GetFlags() & CSceneObject::kStateFlag, 0u);
}

TEST_F(SceneObjectStateTest, AGroupSavesAndLoadsAChildStatePerChildByGuid)
{
    MakeLevel(kObjects);
    auto& group = static_cast<CGroupObject&>(Object("grp"));
    ASSERT_EQ(group.GetChildCount(), 3u);
    CSceneObject& g1 = *group.GetChild(0);
    CSceneObject& g2 = *group.GetChild(2);
    g1.SetZ(1);
    g2.SetZ(2);
    g2.SetFlags(4);
    const auto state = State(group.GetGuid(), 0, 0);
    group.SaveState(*state);
    // The refusing child overrides loading but not saving, so it has a state as well.
    ASSERT_EQ(state->GetChildStates().size(), 3u);
    EXPECT_EQ(state->GetChildStates()[0]->GetGuid(), GuidTextToBits("F"));
    EXPECT_EQ(state->GetChildStates()[2]->GetGuid(), GuidTextToBits("G"));
    EXPECT_EQ(state->GetChildStates()[2]->Z().Get(), 2.0f);
    EXPECT_EQ(state->GetChildStates()[2]->Flags().Get(), 4);
    group.SaveState(*state);
    EXPECT_EQ(state->GetChildStates().size(), 3u) << "found again by guid";

    // The refusing child ends the load: g1 before it loads, g2 after it does not.
    g1.SetZ(10);
    g2.SetZ(20);
    EXPECT_FALSE(group.LoadState(*state));
    EXPECT_EQ(g1.GetZ(), 1.0f);
    EXPECT_EQ(g2.GetZ(), 20.0f);

    // Without the refusing child's state every child with a state loads.
    auto partial = State(group.GetGuid(), 0, 0);
    // Both lines reach the same child state, since the second call finds the one the first made.
    partial->GetOrAddChildState(GuidTextToBits("G")).Z() = 5;
    partial->GetOrAddChildState(GuidTextToBits("G")).Flags() = 2;
    g1.SetZ(10);
    EXPECT_TRUE(group.LoadState(*partial));
    EXPECT_EQ(g1.GetZ(), 10.0f) << "a child without a state keeps its own";
    EXPECT_EQ(g2.GetZ(), 5.0f);
    EXPECT_EQ(g2.GetFlags(), 2u);

    // A state of another guid ends it before the children.
    const auto other = State(group.GetGuid() + 1, 0, 0);
    // The child's guid matches and its depth would be taken, so g2 staying at 5 shows that the
    // group's own guid is checked first.
    other->GetOrAddChildState(GuidTextToBits("G")).Z() = 8;
    EXPECT_FALSE(group.LoadState(*other));
    EXPECT_EQ(g2.GetZ(), 5.0f);
}

} // namespace
} // namespace qe::test
