// Video objects over WebM files of the videos factory: starting, ending, looping and
// stopping, clones sharing the video, drawing in pixels and the hit test by frame size.
#include "engine/graphics/Video.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "qe/VideoObject.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test {
namespace {

using zj::test::SWebMSpec;

// Passed to NearColor: a drawn video pixel is compared with a colour computed from Y, U and V,
// which it need not match bit for bit.
constexpr int kTolerance = 10;
// The dark and the light part share U and V and differ in luma alone, 81 against 210.
constexpr uint8_t kLuma = 81, kU = 90, kV = 240;
constexpr uint8_t kBorderLuma = 210;

// ExpectedBgra fills the bytes in the order blue, green, red, alpha. They are packed as 0xAARRGGBB
// with the alpha forced to 0xFF, so bgra[3] is not used.
uint32_t Argb(uint8_t y, uint8_t u, uint8_t v)
{
    uint8_t bgra[4];
    zj::test::ExpectedBgra(y, u, v, bgra);
    return 0xFF000000u | uint32_t{bgra[2]} << 16 | uint32_t{bgra[1]} << 8 | bgra[0];
}

// 16 x 16, four frames of 40 ms; the top left quarter in the frame colour, the rest lighter.
SWebMSpec QuarterVideo()
{
    SWebMSpec spec;
    spec.width = spec.height = 16;
    spec.frames = zj::test::MakeFrames(4, 40, 0);
    // Every frame gets the same colours, so a pixel check holds whichever frame is showing, also
    // after looping.
    for (zj::test::SWebMFrameSpec& frame : spec.frames) {
        frame.y = kLuma;
        frame.u = kU;
        frame.v = kV;
    }
    // Four frames of 40 ms. The tests count Play steps against this length and GetLength must
    // return it.
    spec.duration = 160;
    // Half of the 16 pixels. Drawn at 32 x 32 the frame is doubled, so this edge falls on the
    // object's centre.
    spec.borderFrom = 8;
    spec.borderY = kBorderLuma;
    return spec;
}

class VideoObjectTest : public CSceneObjectTest {
protected:
    // gtest builds a new fixture for each test, so the video is registered anew before any test
    // body makes its level.
    VideoObjectTest() { AddVideo("quad", QuarterVideo()); }

    // The offset is the object's centre: 32 with a size of 32 covers 16 up to 48 on both axes, and
    // unturned the dark quarter covers 16 up to 32. The caller's attributes must not repeat those
    // written here.
    static std::string VideoElement(const std::string& attributes)
    {
        return std::string("<video id=\"v\" video_id=\"quad\" ") + kOpaque + " offset=\"32 32\" size=\"32 32\" " +
            attributes + "/>";
    }

    // Plays its video on: time steps of 40 ms, each followed by the object's update.
    void Play(CVideoObject& video, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Time moves first, so each Update sees a clock 40 ms further on. With the update
            // first, the step counts in the tests below would be off by one.
            m_time.Step(40);
            video.Update();
        }
    }

    // Whether the frame shows the video's colour at the point, and its lighter part.
    static bool Dark(const CImage& frame, uint32_t x, uint32_t y)
    {
        return zj::graphics::test::NearColor(frame.At(x, y), Argb(kLuma, kU, kV), kTolerance);
    }
    static bool Light(const CImage& frame, uint32_t x, uint32_t y)
    {
        return zj::graphics::test::NearColor(frame.At(x, y), Argb(kBorderLuma, kU, kV), kTolerance);
    }
};

TEST_F(VideoObjectTest, LoadsThePayloadAndStartsFromTheFactory)
{
    // The first video writes its own colour, four decimal numbers with alpha first: "#40 10 20 30"
    // must read back as r 10, g 20, b 30, a 40. The second differs in its flags and flip, so that
    // neither object can pass with the other's payload.
    MakeLevel("<video id=\"v\" video_id=\"quad\" color=\"#40 10 20 30\" offset=\"32 32\" size=\"32 32\""
              " animation_flags=\"3\" flip_h=\"true\" angle=\"0.5\"/>" +
        VideoElement("animation_flags=\"0\" flip_v=\"true\""));
    std::unique_ptr<CVideoObject> looping = Load<CVideoObject>(0);
    std::unique_ptr<CVideoObject> once = Load<CVideoObject>(1);
    EXPECT_EQ(looping->GetType(), CSceneObject::kTypeVideo);
    // In animation_flags 1 is the play bit and 2 the loop bit, so 3 sets both. The loop bit does
    // not appear in GetVideoFlags, which holds play and the flips here; IsLooping reports it.
    EXPECT_EQ(looping->GetVideoFlags(), CVideoObject::kVideoPlay | CVideoObject::kVideoFlipH);
    EXPECT_EQ(once->GetVideoFlags(), CVideoObject::kVideoFlipV);
    EXPECT_TRUE(looping->IsLooping());
    EXPECT_FALSE(once->IsLooping());
    EXPECT_EQ(looping->GetAngle(), 0.5f);
    EXPECT_EQ(looping->GetPosition().x, 32.0f);
    EXPECT_EQ(looping->GetSize().y, 32.0f);
    const zj::graphics::CColor& color = looping->GetColor();
    EXPECT_EQ(std::vector<int>({color.r, color.g, color.b, color.a}), std::vector<int>({10, 20, 30, 40}));
    EXPECT_TRUE(looping->FinishLoading());
    EXPECT_EQ(looping->GetVideo(), nullptr) << "loading does not start it";
    EXPECT_EQ(looping->GetLength(), 0u);
    zj::res::CAssetIdList ids;
    EXPECT_EQ(looping->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(zj::res::KeyText(ids[0]), "quad");

    // PlayIfAuto obeys the play bit and does nothing without it, while Start plays the video
    // regardless.
    once->PlayIfAuto();
    EXPECT_EQ(once->GetVideo(), nullptr) << "no play bit";
    once->Start();
    ASSERT_NE(once->GetVideo(), nullptr);
    EXPECT_EQ(once->GetLength(), 160u);
    EXPECT_EQ(once->GetVideoFlags() & CVideoObject::kVideoPlay, 0) << "a video that does not loop gets no play bit";
    looping->PlayIfAuto();
    // The pointers are compared, not the contents: two objects with the same video_id must hold
    // the same video while both play.
    EXPECT_EQ(looping->GetVideo(), once->GetVideo()) << "the factory's one video";
}

TEST_F(VideoObjectTest, WithoutAPayloadItNeverLoopsNorPlays)
{
    MakeLevel("");
    // Built straight on the scene instead of through Load, so it has no record to name a video and
    // its colour falls back to white.
    CVideoObject video(Scene());
    EXPECT_FALSE(video.IsLooping());
    EXPECT_EQ(video.GetColor().ToArgb(), kWhite);
    // The play bit is set by hand, so that PlayIfAuto fails for want of a video and not for want
    // of the bit.
    video.SetVideoFlags(CVideoObject::kVideoPlay);
    video.PlayIfAuto();
    EXPECT_EQ(video.GetVideo(), nullptr);
    video.Start();
    EXPECT_EQ(video.GetVideo(), nullptr);
    EXPECT_FALSE(video.HitTest(Pt(0, 0)));
    zj::res::CAssetIdList ids;
    video.GetDependencies(&ids, zj::res::EmptyKey());
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(DrawObject(video).At(0, 0), kBlack);
}

// The video lasts 160 ms. Three steps reach 120 ms, the fourth reaches 160 ms with the video still
// held, and the fifth update drops it.
TEST_F(VideoObjectTest, PlaysOnceUntilItsEndThenStartsAgainWhenAsked)
{
    MakeLevel(VideoElement("animation_flags=\"1\""));
    std::unique_ptr<CVideoObject> video = Load<CVideoObject>(0);
    video->PlayIfAuto();
    ASSERT_NE(video->GetVideo(), nullptr);
    EXPECT_TRUE(Dark(DrawObject(*video), 24, 24));
    Play(*video, 3);
    EXPECT_NE(video->GetVideo(), nullptr) << "120 of 160 ms";
    Play(*video, 1);
    EXPECT_NE(video->GetVideo(), nullptr) << "the end is noticed at the next update";
    Play(*video, 1);
    EXPECT_EQ(video->GetVideo(), nullptr) << "dropped at its end";
    EXPECT_EQ(DrawObject(*video).At(24, 24), kBlack);
    // Running out leaves the play bit set, unlike Stop, which clears it for a video that does not
    // loop. That is why the PlayIfAuto below can start it again.
    EXPECT_NE(video->GetVideoFlags() & CVideoObject::kVideoPlay, 0) << "the play bit waits for the next opening";
    video->PlayIfAuto();
    ASSERT_NE(video->GetVideo(), nullptr);
    EXPECT_EQ(video->GetVideo()->GetTime(), 0u) << "from its start";
    EXPECT_TRUE(Dark(DrawObject(*video), 24, 24));
}

TEST_F(VideoObjectTest, LoopingVideoPlaysOnPastItsEnd)
{
    MakeLevel(VideoElement("animation_flags=\"2\""));
    std::unique_ptr<CVideoObject> video = Load<CVideoObject>(0);
    video->Start();
    EXPECT_NE(video->GetVideoFlags() & CVideoObject::kVideoPlay, 0) << "Start gives a looping video the play bit";
    // Ten steps are 400 ms, two and a half times the video's length, so it must have begun again
    // at least twice.
    Play(*video, 10);
    ASSERT_NE(video->GetVideo(), nullptr);
    EXPECT_TRUE(Dark(DrawObject(*video), 24, 24));
}

// Both videos are started first, so that Stop has something to drop. Afterwards the looping one
// can be resumed by PlayIfAuto and the other cannot; StopAndClear takes the bit from a looping one
// too.
TEST_F(VideoObjectTest, StoppingKeepsThePlayBitOfLoopingVideosOnly)
{
    MakeLevel(VideoElement("animation_flags=\"3\"") + VideoElement("animation_flags=\"1\""));
    std::unique_ptr<CVideoObject> looping = Load<CVideoObject>(0);
    std::unique_ptr<CVideoObject> once = Load<CVideoObject>(1);
    for (CVideoObject* video : {looping.get(), once.get()}) {
        video->PlayIfAuto();
        ASSERT_NE(video->GetVideo(), nullptr);
        video->Stop();
        EXPECT_EQ(video->GetVideo(), nullptr);
    }
    EXPECT_NE(looping->GetVideoFlags() & CVideoObject::kVideoPlay, 0);
    EXPECT_EQ(once->GetVideoFlags() & CVideoObject::kVideoPlay, 0);
    looping->PlayIfAuto();
    looping->StopAndClear();
    EXPECT_EQ(looping->GetVideo(), nullptr);
    EXPECT_EQ(looping->GetVideoFlags() & CVideoObject::kVideoPlay, 0);
}

TEST_F(VideoObjectTest, ClonesShareTheVideoAndStopOnTheirOwn)
{
    MakeLevel(VideoElement("animation_flags=\"3\""));
    std::unique_ptr<CVideoObject> video = Load<CVideoObject>(0);
    video->Start();
    std::unique_ptr<CSceneObject> copy = video->Clone();
    // Clone returns the base type. The reference is valid as long as copy, which owns the clone,
    // lives.
    auto& clone = static_cast<CVideoObject&>(*copy);
    EXPECT_EQ(clone.GetVideo(), video->GetVideo());
    EXPECT_EQ(clone.GetVideoFlags(), video->GetVideoFlags());
    EXPECT_EQ(clone.GetRecord(), video->GetRecord());
    // Stopping the original drops its own hold on the shared video; the clone must still have it
    // and draw it.
    video->Stop();
    ASSERT_NE(clone.GetVideo(), nullptr);
    EXPECT_TRUE(Dark(DrawObject(clone), 24, 24));
    EXPECT_EQ(DrawObject(*video).At(24, 24), kBlack);
}

struct CVideoDrawCase {
    const char* name;
    const char* attributes;
    // Which of (24, 24), (40, 24), (24, 40), (40, 40) shows the dark quarter.
    size_t dark;
};

class VideoDrawTest : public VideoObjectTest, public ::testing::WithParamInterface<CVideoDrawCase> {};

// The object covers 16 up to 48, so the four points are the centres of its quarters, numbered left
// to right and then down. One must be dark and the other three light, which also shows that the
// picture fills the whole object.
TEST_P(VideoDrawTest, DrawsTheDarkQuarterWhereThePlacementPutsIt)
{
    MakeLevel(VideoElement(GetParam().attributes));
    std::unique_ptr<CVideoObject> video = Load<CVideoObject>(0);
    video->Start();
    const CImage frame = DrawObject(*video);
    const uint32_t points[4][2] = {{24, 24}, {40, 24}, {24, 40}, {40, 40}};
    for (size_t i = 0; i < 4; ++i) {
        if (i == GetParam().dark)
            EXPECT_TRUE(Dark(frame, points[i][0], points[i][1])) << i << std::hex << " 0x" << frame.At(points[i][0], points[i][1]);
        else
            EXPECT_TRUE(Light(frame, points[i][0], points[i][1])) << i << std::hex << " 0x" << frame.At(points[i][0], points[i][1]);
    }
    // Outside the object, whose top left corner is at 16, the background stays black.
    EXPECT_EQ(frame.At(10, 10), kBlack);
}

// Angles are in radians and turn clockwise on the screen: a quarter turn takes the dark part from
// the top left, 0, to the top right, 1. A half turn ends where both flips do, at 3. The names
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Placements, VideoDrawTest,
    ::testing::Values(CVideoDrawCase{"plain", "", 0}, CVideoDrawCase{"slightTurn", "angle=\"0.0069813\"", 0},
        CVideoDrawCase{"flipH", "flip_h=\"true\"", 1}, CVideoDrawCase{"flipV", "flip_v=\"true\"", 2},
        CVideoDrawCase{"both", "flip_h=\"true\" flip_v=\"true\"", 3},
        CVideoDrawCase{"quarterTurn", "angle=\"1.5707964\"", 1}, CVideoDrawCase{"halfTurn", "angle=\"3.1415927\"", 3}),
    [](const ::testing::TestParamInfo<CVideoDrawCase>& info) { return std::string(info.param.name); });

struct CVideoHitCase {
    const char* name;
    const char* attributes;
    // The point given to HitTest; hit is the answer expected once the video is started.
    int32_t x, y;
    bool hit;
};

class VideoHitTest : public VideoObjectTest, public ::testing::WithParamInterface<CVideoHitCase> {};

TEST_P(VideoHitTest, HitsInsideTheFrameWithoutAPixelTest)
{
    // Written out instead of using VideoElement, which already sets a size; here each case brings
    // its own.
    MakeLevel(std::string("<video id=\"v\" video_id=\"quad\" ") + kOpaque + " offset=\"32 32\" " + GetParam().attributes +
        "/>");
    std::unique_ptr<CVideoObject> video = Load<CVideoObject>(0);
    EXPECT_FALSE(video->HitTest(Pt(GetParam().x, GetParam().y))) << "not playing";
    video->Start();
    EXPECT_EQ(video->HitTest(Pt(GetParam().x, GetParam().y)), GetParam().hit);
}

// Around the centre 32 a size of 32 takes in 16 but not 48: the left and top edges belong to the
// object, the right edge does not. The 40 x 8 box turned by a quarter covers x 28 to 36 and y 12
// to 52, so (32, 50) hits and (40, 32), inside the unturned box, misses. A zero width or height
// misses even at the centre.
INSTANTIATE_TEST_SUITE_P(Points, VideoHitTest,
    ::testing::Values(CVideoHitCase{"centre", "size=\"32 32\"", 32, 32, true},
        CVideoHitCase{"topLeft", "size=\"32 32\"", 16, 16, true}, CVideoHitCase{"pastRight", "size=\"32 32\"", 48, 32, false},
        CVideoHitCase{"beforeLeft", "size=\"32 32\"", 15, 32, false},
        CVideoHitCase{"frameSize", "size=\"16 16\"", 39, 32, true},
        CVideoHitCase{"frameSizeOutside", "size=\"16 16\"", 41, 32, false},
        CVideoHitCase{"wideAndTurned", "size=\"40 8\" angle=\"1.5707964\"", 32, 50, true},
        CVideoHitCase{"wideAndTurnedOutside", "size=\"40 8\" angle=\"1.5707964\"", 40, 32, false},
        CVideoHitCase{"zeroWidth", "size=\"0 32\"", 32, 32, false},
        CVideoHitCase{"zeroHeight", "size=\"32 0\"", 32, 32, false}),
    [](const ::testing::TestParamInfo<CVideoHitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qe::test
