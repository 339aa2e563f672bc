/*
 * Builds small WebM clips in memory, plays them through CreateVideo and compares the drawn pixels
 * or texture texels with colours computed from the same frame specs. Time stands still unless a
 * test steps the scoped clock, so the frame due at a given moment is plain arithmetic: time
 * divided by frame step. A usual round is Make, then Step, then Shown, which draws the video and
 * reads back one pixel. The tests go from refused input through pausing, seeking, looping and
 * dropped textures to oversized pictures and separate alpha masks.
 */
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/Video.h"
#include "engine/graphics/WebMTranslucentVideo.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/graphics/tests/WebMFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::graphics::test {
namespace {

using zj::test::BuildWebM;
using zj::test::SWebMFrameSpec;
using zj::test::SWebMSpec;

// VP8 is lossy, so decoded colours are compared within this margin and not exactly.
constexpr int kTolerance = 10;

// Packs the bytes of ExpectedBgra as 0xAARRGGBB, with alpha taking the place of the 255 in the
// fourth byte. For y 40, u 100, v 150, the first frame of MakeFrames, the bytes are B 0, G 21, R
// 63, which gives 0xFF3F1500.
uint32_t ExpectedArgb(const SWebMFrameSpec& frame, uint8_t alpha = 255)
{
    uint8_t bgra[4];
    zj::test::ExpectedBgra(frame.y, frame.u, frame.v, bgra);
    return uint32_t{alpha} << 24 | uint32_t{bgra[2]} << 16 | uint32_t{bgra[1]} << 8 | bgra[0];
}

using zj::test::VideoSpec;

zj::res::CAssetKey Name(const std::string& text)
{
    return zj::res::MakeKey(text);
}

class VideoPlayback : public CFactoryTest {
protected:
    // The window is as large as a default clip, so the centre pixel that Shown reads lies inside
    // the video.
    void SetUp() override { StartWindowed(32, 32, 32, 32); }

    // A video over its own copy of the file of spec (and of mask, when given).
    std::unique_ptr<CVideo> Make(const SWebMSpec& spec, const SWebMSpec* mask = nullptr)
    {
        // The fixture keeps the file bytes until the test ends, longer than the videos the tests
        // hold as locals. Each vector sits behind a unique_ptr, so the reference taken below stays
        // valid when adding the mask makes m_files reallocate.
        m_files.push_back(std::make_unique<std::vector<uint8_t>>(BuildWebM(spec)));
        const std::vector<uint8_t>& colour = *m_files.back();
        const uint8_t* alpha = nullptr;
        uint32_t alphaSize = 0;
        if (mask != nullptr) {
            m_files.push_back(std::make_unique<std::vector<uint8_t>>(BuildWebM(*mask)));
            alpha = m_files.back()->data();
            alphaSize = static_cast<uint32_t>(m_files.back()->size());
        }
        // Starts out false, so the check below proves that CreateVideo set it.
        bool success = false;
        auto video = CreateVideo(Name("clip.webm"), colour.data(), static_cast<uint32_t>(colour.size()), alpha,
                                 alphaSize, &success);
        EXPECT_TRUE(success);
        return video;
    }

    // One frame drawing the video at its own size; the centre pixel.
    uint32_t Shown(CVideo& video)
    {
        // Drawing is part of playback and not a passive look: a video that is not paused takes its
        // due frame here.
        const CImage image = DrawFrame([&] { video.DrawAt(m_renderer, 0, 0); });
        return image.At(image.width / 2, image.height / 2);
    }

    // Moves game time on and lets the video take it.
    void Step(CVideo& video, uint32_t ms)
    {
        // The clock moves first, since Update can only pick up time that has already passed.
        m_time.Step(ms);
        video.Update();
    }

    zj::test::CScopedTimeManager m_time;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_files;
};

TEST_F(VideoPlayback, RefusesOgvAndMismatchedMasks)
{
    // The bytes are a valid WebM file each time, so the name alone causes the refusal.
    // "a.ogv.webm" shows that ".ogv" counts anywhere in the name, not just at its end.
    for (const char* name : {"clip.ogv", "a.ogv.webm", "x/clip.ogv"}) {
        const auto file = BuildWebM(VideoSpec(2, 40, 0));
        // Starts out true, the reverse of Make, to prove that a refusal clears it.
        bool success = true;
        testing::internal::CaptureStderr();
        auto video = CreateVideo(Name(name), file.data(), static_cast<uint32_t>(file.size()), nullptr, 0, &success);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(video, nullptr) << name;
        EXPECT_FALSE(success);
        EXPECT_NE(error.find(std::string("Video format is not supported: ") + name), std::string::npos) << error;
    }
    // The colour video is 32 pixels wide and the mask 16. Unlike a refused name, which gives null,
    // a failed load returns an object that can be drawn without effect, so callers must look at
    // success.
    const auto colour = BuildWebM(VideoSpec(2, 40, 0, 32));
    const auto mask = BuildWebM(VideoSpec(2, 40, 0, 16));
    bool success = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto video = CreateVideo(Name("masked.webm"), colour.data(), static_cast<uint32_t>(colour.size()), mask.data(),
                             static_cast<uint32_t>(mask.size()), &success);
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(success);
    // The whole output is compared, so the spelling here has to stay the same as in the printed
    // message.
    EXPECT_EQ(output, "Video and alpha video has diffrent width or height\n");
    EXPECT_NE(error.find("Can't load translucent video: masked.webm"), std::string::npos) << error;
    EXPECT_EQ(Shown(*video), 0xFF000000u) << "an unloaded video draws nothing";

    success = true;
    testing::internal::CaptureStderr();
    // Four bytes that do not start an EBML file: the opaque path also returns an object and
    // reports the failure through success.
    const uint8_t junk[4] = {1, 2, 3, 4};
    video = CreateVideo(Name("junk.webm"), junk, 4, nullptr, 0, &success);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't load opaque video: junk.webm"), std::string::npos);
    EXPECT_NE(video, nullptr);
    EXPECT_FALSE(success);
}

TEST_F(VideoPlayback, PlaysPausesEndsAndRestarts)
{
    // Eight frames of 40 ms last 320 ms; frames 0 and 4 are key frames.
    const SWebMSpec spec = VideoSpec(8, 40, 4);
    auto video = Make(spec);
    EXPECT_EQ(video->GetDuration(), 320u);
    EXPECT_EQ(video->GetWidth(), 32u);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[0]), kTolerance)) << "first frame at time 0";

    Step(*video, 40);
    EXPECT_EQ(video->GetTime(), 40u);
    // Pauses are counted. After one Resume the second pause still holds, so the two 40 ms steps
    // made meanwhile do not add to the video's time.
    video->Pause();
    video->Pause();
    Step(*video, 40);
    video->Resume();
    Step(*video, 40);
    EXPECT_EQ(video->GetTime(), 40u) << "two pauses need two resumes";
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[0]), kTolerance)) << "paused: no advance";
    // The time has been 40 since before the pause, yet frame 0 was still on show. This Resume lets
    // the next draw fetch frame 1 without another Update.
    video->Resume();
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[1]), kTolerance)) << "Draw advances";
    // 40 + 85 = 125, inside frame 3, which runs from 120 to 160.
    Step(*video, 85);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[3]), kTolerance));

    // 525 is past the duration of 320. The picture drawn last, frame 3, stays; playback does not
    // jump to frame 7.
    Step(*video, 400);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[3]), kTolerance)) << "past the end: kept";
    auto* playback = dynamic_cast<CVideoPlayback*>(video.get());
    EXPECT_TRUE(playback->IsEnded());
    video->Seek(320);
    EXPECT_TRUE(playback->IsEnded()) << "a seek to the duration does nothing";
    // Seeking inside the duration clears the ended state, which the seek to 320 above left alone.
    video->Seek(0);
    EXPECT_FALSE(playback->IsEnded());
    EXPECT_EQ(video->GetTime(), 0u);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[0]), kTolerance));
    // 250 / 40 gives frame 6. It is not a key frame, so decoding has to run up to it from key
    // frame 4.
    video->Seek(250);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[6]), kTolerance));
}

TEST_F(VideoPlayback, DurationZeroAndLooping)
{
    SWebMSpec none = VideoSpec(4, 40, 0);
    // A negative duration makes BuildWebM leave the element out, and the video then reports 0.
    // Such a clip stays on its first frame and counts as ended whether or not it loops, although
    // 50 ms would otherwise reach frame 1.
    none.duration = -1;
    for (bool looping : {false, true}) {
        auto video = Make(none);
        video->SetLooping(looping);
        EXPECT_EQ(video->GetDuration(), 0u);
        Step(*video, 50);
        EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(none.frames[0]), kTolerance));
        EXPECT_TRUE(dynamic_cast<CVideoPlayback&>(*video).IsEnded()) << looping;
    }
    const SWebMSpec spec = VideoSpec(8, 40, 4);
    auto video = Make(spec);
    video->SetLooping(true);
    // 300 / 40 gives frame 7, the last one, so the next step has to cross the end.
    Step(*video, 300);
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[7]), kTolerance));
    Step(*video, 110); // 410 wraps to 90
    // 90 / 40 gives frame 2. The time is reduced by the duration and not reset to 0, so a late
    // update does not lose the remainder.
    EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[2]), kTolerance));
    EXPECT_EQ(video->GetTime(), 90u);
    EXPECT_FALSE(dynamic_cast<CVideoPlayback&>(*video).IsEnded());
}

TEST_F(VideoPlayback, DrawSizesAndUnload)
{
    // A 16 x 16 clip in the 32 x 32 window leaves room to check where the drawn area ends.
    const SWebMSpec spec = VideoSpec(2, 40, 0, 16);
    auto video = Make(spec);
    const uint32_t colour = ExpectedArgb(spec.frames[0]);
    CImage own = DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
    EXPECT_TRUE(NearColor(own.At(15, 15), colour, kTolerance));
    EXPECT_EQ(own.At(17, 17), 0xFF000000u);
    // A size of -1 keeps the video's own extent in that direction. Height stays 16 while width
    // doubles, so (30, 10) is covered and (10, 20) is not.
    CImage sized = DrawFrame([&] { video->DrawSized(m_renderer, 0, 0, 32, -1); });
    EXPECT_TRUE(NearColor(sized.At(30, 10), colour, kTolerance));
    EXPECT_EQ(sized.At(10, 20), 0xFF000000u);
    // The black tint takes the frame's colour away, so (12, 12), inside the drawn square, reads
    // the same as (4, 4) outside it.
    CImage tinted = DrawFrame([&] { video->Draw(m_renderer, 8, 8, -1, -1, Rgba(0, 0, 0, 255)); });
    EXPECT_EQ(tinted.At(12, 12), 0xFF000000u);
    EXPECT_EQ(tinted.At(4, 4), 0xFF000000u);
    video->Unload();
    CImage gone = DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
    EXPECT_EQ(gone.At(8, 8), 0xFF000000u);
}

TEST_F(VideoPlayback, RefillsADroppedTextureWhilePausedOrStill)
{
    const SWebMSpec spec = VideoSpec(4, 40, 0);
    for (bool byBudget : {false, true}) {
        for (bool paused : {false, true}) {
            auto video = Make(spec);
            // 45 ms lies inside frame 1, which is not a key frame because VideoSpec makes just
            // frame 0 one here.
            Step(*video, 45);
            EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[1]), kTolerance));
            if (paused)
                video->Pause();
            const auto& playback = dynamic_cast<CVideoPlayback&>(*video);
            // Declared outside the branch so that the second video is still alive during the
            // checks below.
            std::unique_ptr<CVideo> other;
            if (byBudget) {
                // One 32 x 32 texture fits; a second one pushes the least recently drawn out.
                m_factory->SetTextureMemoryLimits(4096, 6000);
                // A 32 x 32 texture takes 32 * 32 * 4 = 4096 bytes. Two need 8192, above the hard
                // limit of 6000.
                other = Make(spec);
            } else {
                m_factory->ReleaseAllTextures();
            }
            // Proves that the texture really went; without this the next check could pass with no
            // refill. No time passes before that draw, so frame 1 has to come back although no new
            // frame is due.
            EXPECT_EQ(playback.GetTexture()->GetSurface()->PeekTexture(), nullptr);
            EXPECT_TRUE(NearColor(Shown(*video), ExpectedArgb(spec.frames[1]), kTolerance)) << paused << byBudget;
            // The next round uses the same factory, so the small limits must not carry over.
            m_factory->SetTextureMemoryLimits(zj::res::CGraphicsFactory::kDefaultSoftLimit,
                                              zj::res::CGraphicsFactory::kDefaultHardLimit);
        }
    }
}

TEST_F(VideoPlayback, OversizedFramesStayInsideTheBuffer)
{
    // The encoded pictures are 80 x 80 while the video has to keep to the 64 x 64 of the header. A
    // wrong row length or a scaled picture would bring the border into the samples.
    SWebMSpec spec = VideoSpec(3, 40, 0, 64);
    spec.frameWidth = spec.frameHeight = 80; // the header says 64 x 64
    spec.borderFrom = 64;                    // outside the header's square: white
    auto video = Make(spec);
    ASSERT_EQ(video->GetWidth(), 64u);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        if (frame != 0)
            Step(*video, 40);
        DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
        const auto& playback = dynamic_cast<CVideoPlayback&>(*video);
        // Texels are in row order, 64 to a row. The samples are the four corners and the centre:
        // index 63 ends the first row and 63 * 64 starts the last.
        const std::vector<uint32_t> texels = TextureTexels(playback.GetTexture()->GetSurface()->PeekTexture());
        ASSERT_EQ(texels.size(), 64u * 64u);
        // The top-left 64 x 64 of each picture: the frame's colour up to its edges.
        for (uint32_t at : {0u, 63u, 63u * 64u, 64u * 64u - 1u, 32u * 64u + 32u})
            EXPECT_TRUE(NearColor(texels[at], ExpectedArgb(spec.frames[frame]), kTolerance)) << frame << " " << at;
    }
}

TEST_F(VideoPlayback, TranslucentColourAlphaAndHalfRateMask)
{
    SWebMSpec colour = VideoSpec(8, 40, 4);
    SWebMSpec mask = VideoSpec(4, 80, 2);
    // The expected alphas fit (luma - 16) * 298 >> 8, held to 0..255: 235 gives 254, 126 gives 128
    // and 236 gives 255. ExpectedBgra also adds 128 before the shift and would give 255 for 235.
    const uint8_t alphaLuma[4] = {16, 235, 126, 236};
    const uint8_t alphaValue[4] = {0, 254, 128, 255};
    for (size_t i = 0; i < 4; ++i) {
        mask.frames[i].y = alphaLuma[i];
        mask.frames[i].u = mask.frames[i].v = 128;
    }
    auto video = Make(colour, &mask);
    auto& translucent = dynamic_cast<CWebMTranslucentVideo&>(*video);
    for (uint32_t frame = 0; frame < 8; ++frame) {
        if (frame != 0)
            Step(*video, 40);
        DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
        const std::vector<uint32_t> texels = TextureTexels(translucent.GetTexture()->GetSurface()->PeekTexture());
        ASSERT_EQ(texels.size(), 32u * 32u);
        // The colour is expected at full strength even in frames 0 and 1, where alpha is 0, so
        // texels are not premultiplied.
        EXPECT_TRUE(NearColor(texels[16 * 32 + 16], ExpectedArgb(colour.frames[frame], alphaValue[frame / 2]), kTolerance))
            << frame;
        EXPECT_NEAR(static_cast<int>(texels[16 * 32 + 16] >> 24), alphaValue[frame / 2], 3) << frame;
        // One colour decode per 40 ms step, while a mask picture serves two steps: at frame 5 the
        // counts are 6 and 3.
        EXPECT_EQ(translucent.GetColourStream().GetDecodeCount(), frame + 1);
        EXPECT_EQ(translucent.GetAlphaStream().GetDecodeCount(), frame / 2 + 1) << "the mask every second frame";
    }
}

} // namespace
} // namespace zj::graphics::test
