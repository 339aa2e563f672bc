// "play_animation" and "stop_video" over real clips, animated images and WebM videos.
#include "engine/graphics/Video.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/VideoObject.h"
#include "qe/scripts/CommandRegistry.h"
#include "qe/tests/SceneObjectTestSupport.h"
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using qe::scripts::CCommandBase;
using zj::misc::anim::test::ClipXml;
using zj::misc::anim::test::Kp;

// 16 x 16, four frames of 40 ms.
zj::test::SWebMSpec ShortVideo()
{
    zj::test::SWebMSpec spec;
    spec.width = spec.height = 16;
    spec.frames = zj::test::MakeFrames(4, 40, 0);
    // Four frames of 40 ms make 160 ms, the length the video test expects to wait.
    spec.duration = 160;
    return spec;
}

class ScriptMediaCommandTest : public CSceneObjectTest {
protected:
    ScriptMediaCommandTest()
    {
        // The assets come first, because the level built below refers to them by id.
        AddImage("red", 8, 8, kRed);
        AddAnimatedImage(); // "walk": 200 ms
        AddClip("moving", ClipXml("<image id=\"m\" i_id=\"red\" vis=\"true\" at=\"0\">" + Kp(0, 4, 8, 8, 8) +
                                      Kp(100, 12, 8, 8, 8) + "</image>",
                                  0, 0, 16, 16));
        AddVideo("quad", ShortVideo());
        // The clip and the "once" video have animation_flags 0, so neither plays until a command
        // starts it. Both videos use the same file and differ only in their flags; the 2 makes
        // "loop" repeat.
        MakeLevel(std::string("<clip id=\"clip\" clip_id=\"moving\" animation_flags=\"0\" ") + kOpaque + "/>" +
                  "<image id=\"walk\" image_id=\"walk\" " + kOpaque + "/>" + "<image id=\"still\" image_id=\"red\" " +
                  kOpaque + "/>" + "<video id=\"once\" video_id=\"quad\" animation_flags=\"0\"/>" +
                  "<video id=\"loop\" video_id=\"quad\" animation_flags=\"2\"/>");
        Scene().Open();
    }

    std::unique_ptr<CCommandBase> Run(const std::string& name, const std::vector<std::pair<std::string, std::string>>& arguments)
    {
        // The record is kept in a member so that its bytes outlast this call. The next Run
        // overwrites it, which is why the tests let one command finish before they create another.
        m_record = NamedRecord(name, arguments);
        return qe::scripts::CCommandRegistry::GetInstance().Create(Data(m_record), &Scene(), 0);
    }

    template <class T>
    T& Get(const char* id) const
    {
        // The cast is unchecked: the id must name an object in the scene, and T must be its real
        // class.
        return *static_cast<T*>(Scene().FindObject(zj::res::MakeKey(id)));
    }

    // Frames of ms until the command finishes; how many it took (at most limit).
    int FramesUntilFinished(CCommandBase& command, uint32_t ms, int limit = 100)
    {
        int frames = 0;
        // The limit turns a command that does not end into a wrong count instead of a hang. A
        // command that is finished already gives 0.
        while (!command.IsFinished() && frames < limit) {
            m_time.Step(ms);
            command.Update();
            ++frames;
        }
        return frames;
    }

    std::string m_record;
};

TEST_F(ScriptMediaCommandTest, ClipPlaysFromItsStartForItsDuration)
{
    CClipObject& clip = Get<CClipObject>("clip");
    // The flag must be off at first, or finding it on after Run would not show that the command
    // set it.
    ASSERT_EQ(clip.GetClipFlags() & CClipObject::kClipAnimation, 0);
    const int32_t duration = clip.GetDuration();
    ASSERT_GT(duration, 0);
    std::unique_ptr<CCommandBase> command = Run("play_animation", {{"o", "clip"}});
    EXPECT_NE(clip.GetClipFlags() & CClipObject::kClipAnimation, 0);
    EXPECT_FALSE(command->IsFinished());
    // Rounds up to whole frames: a clip of 95 ms would need (95 + 9) / 10 = 10 frames of 10 ms,
    // and one of 100 ms also 10.
    EXPECT_EQ(FramesUntilFinished(*command, 10), (duration + 9) / 10);
    // A given time overrides the clip's.
    std::unique_ptr<CCommandBase> timed = Run("play_animation", {{"o", "clip"}, {"t", "30.7"}});
    // The fraction is dropped: 30.7 counts as 30 ms, which is three frames. Waiting for the full
    // 30.7 or for 31 would take a fourth.
    EXPECT_EQ(FramesUntilFinished(*timed, 10), 3);
}

TEST_F(ScriptMediaCommandTest, ImageAnimationRewindsAndWaitsItsLength)
{
    CImageObject& walk = Get<CImageObject>("walk");
    ASSERT_EQ(walk.GetAnimationLength(), 200);
    // Moves the animation off its start, so that the rewind can be seen.
    m_time.Step(50);
    walk.Update();
    ASSERT_GT(walk.GetAnimationTime(), 0);
    std::unique_ptr<CCommandBase> command = Run("play_animation", {{"o", "walk"}});
    // The rewind happens when the command is created, before its first update. The wait is then
    // the full 200 ms, four frames of 50.
    EXPECT_EQ(walk.GetAnimationTime(), 0);
    EXPECT_EQ(FramesUntilFinished(*command, 50), 4);
    // Without an animation the command ends at its first update.
    std::unique_ptr<CCommandBase> still = Run("play_animation", {{"o", "still"}});
    EXPECT_FALSE(still->IsFinished());
    // With steps of 0 ms no time passes, so it is the update itself that ends the command.
    EXPECT_EQ(FramesUntilFinished(*still, 0), 1);
}

TEST_F(ScriptMediaCommandTest, VideoStartsAndWaitsItsLengthUnlessItLoops)
{
    CVideoObject& once = Get<CVideoObject>("once");
    ASSERT_EQ(once.GetVideo(), nullptr);
    std::unique_ptr<CCommandBase> command = Run("play_animation", {{"o", "once"}});
    // The video is opened while the command is being created; no update has run yet.
    ASSERT_NE(once.GetVideo(), nullptr);
    EXPECT_EQ(once.GetLength(), 160u);
    EXPECT_EQ(FramesUntilFinished(*command, 40), 4);

    CVideoObject& loop = Get<CVideoObject>("loop");
    // A looping video has no end to wait for, so the command is finished at once, even with a time
    // of 1000 given.
    std::unique_ptr<CCommandBase> looping = Run("play_animation", {{"o", "loop"}, {"t", "1000"}});
    EXPECT_TRUE(looping->IsFinished());
    EXPECT_NE(loop.GetVideo(), nullptr);

    // stop_video names an object of its own scene by id, not by path.
    EXPECT_TRUE(Run("stop_video", {{"o", "s1/loop"}})->IsFinished());
    // A path matches no object here: the command still finishes, but the video is left alone.
    EXPECT_NE(loop.GetVideo(), nullptr);
    EXPECT_TRUE(Run("stop_video", {{"o", "loop"}})->IsFinished());
    EXPECT_EQ(loop.GetVideo(), nullptr);
    // Stopping both lets go of the video and clears its play flag.
    EXPECT_EQ(loop.GetVideoFlags() & CVideoObject::kVideoPlay, 0);
}

} // namespace
} // namespace qe::test
