// The play-clip action over a real clip object of a level, and actions whose scene object
// the game removes while they run.
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "qe/ClipObject.h"
#include "qe/Scene.h"
#include "qe/actions/ActionList.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/PlayClipAction.h"
#include "qe/tests/ActionTestSupport.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using actions::test::CCallbackRecorder;
using zj::misc::CRefPtr;
using zj::res::MakeKey;

class PlayClipActionTest : public CSceneObjectTest {
protected:
    PlayClipActionTest()
    {
        AddImage("red", 8, 8, kRed);
        AddClip("moving", MovingClip());
        m_audio.types["s_a"].length = 10;
    }

    // The scene's clip "c" (still) beside an image "i", loaded.
    CClipObject* MakeClipLevel()
    {
        // The clip starts with animation flags 0, so any animation seen later was started by an
        // action. The image beside it gives the scene a second object that must survive when the
        // clip is removed.
        MakeLevel("<clip id=\"c\" clip_id=\"moving\" " + std::string(kOpaque) +
                  " offset=\"32 32\" size=\"16 16\" animation_flags=\"0\"/>"
                  "<image id=\"i\" image_id=\"red\" offset=\"8 8\" size=\"8 8\" " + kOpaque + "/>");
        // The scene owns the clip; the returned pointer is valid only until the scene removes it.
        // It is null if the clip was not found, which each test asserts against before use.
        CClipObject* clip = Scene().GetClipObject(MakeKey("c"));
        if (clip != nullptr)
            Finish(*clip);
        return clip;
    }

    // The time of the clip's moving image.
    static int32_t ClipTime(CClipObject& clip) { return clip.GetClip().GetObjects()[0]->GetCurrentTime(); }

    // Tests the animation bit alone, whatever other flags are set.
    bool Animating(const CClipObject& clip) const
    {
        return (clip.GetClipFlags() & CClipObject::kClipAnimation) != 0;
    }

    zj::misc::anim::test::CRecordingAudioManager m_audio;
    CCallbackRecorder m_recorder;
};

TEST_F(PlayClipActionTest, StartPlaysTheClipFromItsStartForItsOwnDuration)
{
    CClipObject* clip = MakeClipLevel();
    ASSERT_NE(clip, nullptr);
    const CRefPtr<actions::CPlayClipAction> play(new actions::CPlayClipAction(clip, false, -1));
    EXPECT_EQ(play->GetDuration(), 100u) << "a negative duration takes the clip's";
    EXPECT_EQ(play->GetClock(), m_level->GetActionClock());
    // A duration of zero or more would not be taken from the clip: 300 stays 300 although the clip
    // lasts 100.
    EXPECT_EQ(CRefPtr<actions::CPlayClipAction>(new actions::CPlayClipAction(clip, false, 300))->GetDuration(), 300u);
    EXPECT_FALSE(Animating(*clip));

    actions::CActionList list;
    list.Add(play.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    // Add starts the action at once; the clip animates before the list has been updated.
    EXPECT_TRUE(Animating(*clip));
    EXPECT_EQ(ClipTime(*clip), 0);
    m_time.Step(50);
    clip->Update();
    list.Update();
    EXPECT_EQ(ClipTime(*clip), 50);
    // 50 + 51 = 101 ms, just past the duration of 100; at exactly 100 ms an action still runs, as
    // the removal test below shows.
    m_time.Step(51);
    list.Update();
    EXPECT_TRUE(play->IsFinished());
    // A further update must not call back again, so one entry is expected in the recorder after
    // both.
    list.Update();
    EXPECT_EQ(m_recorder.done.size(), 1u);
    EXPECT_TRUE(Animating(*clip)) << "finishing leaves the clip as it is";
}

TEST_F(PlayClipActionTest, AbortRewindsTheClip)
{
    CClipObject* clip = MakeClipLevel();
    ASSERT_NE(clip, nullptr);
    actions::CActionList list;
    CRefPtr<actions::CPlayClipAction> play(new actions::CPlayClipAction(clip, false, -1));
    list.Add(play.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(50);
    clip->Update();
    list.Update();
    // The request takes effect at the list's next update, which stops the clip, sets its time back
    // to 0 and, unlike a normal finish, makes no callback.
    play->RequestStop();
    list.Update();
    EXPECT_FALSE(Animating(*clip));
    EXPECT_EQ(ClipTime(*clip), 0);
    EXPECT_TRUE(m_recorder.done.empty());
}

TEST_F(PlayClipActionTest, DestructionRemovesTheClipFromItsSceneWhenAsked)
{
    CClipObject* clip = MakeClipLevel();
    ASSERT_NE(clip, nullptr);
    const size_t objects = Scene().GetObjectCount();
    {
        const CRefPtr<actions::CPlayClipAction> keep(new actions::CPlayClipAction(clip, false, -1));
    }
    Scene().Update();
    EXPECT_EQ(Scene().GetObjectCount(), objects);
    {
        const CRefPtr<actions::CPlayClipAction> remove(new actions::CPlayClipAction(clip, true, -1));
    }
    // The scene is updated before counting, so that a removal asked for by the destructor has been
    // carried out.
    Scene().Update();
    EXPECT_EQ(Scene().GetObjectCount(), objects - 1);
    EXPECT_EQ(Scene().FindObject(MakeKey("c")), nullptr);
}

TEST_F(PlayClipActionTest, ActionsOnARemovedObjectRunTheirTimeAndLeaveItAlone)
{
    CClipObject* clip = MakeClipLevel();
    ASSERT_NE(clip, nullptr);
    const size_t objects = Scene().GetObjectCount();
    auto list = std::make_unique<actions::CActionList>();
    list->Add(new actions::CMoveAction(clip, zj::misc::CVector2{0, 0}, 100u), &CCallbackRecorder::Callback, &m_recorder,
              true);
    list->Add(new actions::CAlphaAction(clip, 1.0f, 0.0f, 100u), &CCallbackRecorder::Callback, &m_recorder, true);
    // This action would remove the clip on destruction, so it must notice that the clip has
    // already gone.
    list->Add(new actions::CPlayClipAction(clip, true, -1), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(30);
    list->Update();
    // 30 of 100 ms have passed on the way from 1 to 0, which leaves 0.7.
    EXPECT_FLOAT_EQ(clip->GetAlpha(), 0.7f);
    Scene().RemoveObject(clip);
    // From here on the clip is destroyed and the pointer must not be used; the three actions have
    // to see that for themselves.
    Scene().Update();
    ASSERT_EQ(Scene().GetObjectCount(), objects - 1) << "the clip is gone";
    // Seven steps of 10 ms bring the total from 30 to exactly 100 ms, where nothing has finished
    // yet; the single millisecond after the loop ends all three.
    for (int frame = 0; frame < 7; ++frame) {
        m_time.Step(10);
        list->Update();
    }
    EXPECT_TRUE(m_recorder.done.empty()) << "not over at 100 ms";
    m_time.Step(1);
    list->Update();
    list->Update();
    EXPECT_EQ(m_recorder.done.size(), 3u) << "all three finished on time and called back";
    EXPECT_TRUE(list->IsEmpty()) << "the play-clip action went without removing the freed clip again";
    Scene().Update();
    // The count stays the same, so the actions removed no other object in the clip's place.
    EXPECT_EQ(Scene().GetObjectCount(), objects - 1);
}

} // namespace
} // namespace qe::test
