/*
 * Plays WebM clips whose next frames are decoded ahead on the thread pool and checks that they
 * show the same pictures as decoding on the main thread. A video made while a CScopedPool is alive
 * is asynchronous; one made without a pool is not. The VideoAsync fixture creates videos, moves a
 * stepped clock and reads back texels, while CAccessRecord watches for the main thread and a task
 * using one video at the same time. A pool has to exist before its asynchronous video is made and
 * is taken down after that video is gone.
 */
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/Video.h"
#include "engine/graphics/WebMOpaqueVideo.h"
#include "engine/graphics/WebMTranslucentVideo.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/graphics/tests/WebMFixture.h"
#include "engine/mt/ThreadPool.h"
#include "engine/mt/tests/Latches.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

namespace zj::graphics::test {
namespace {

using zj::mt::testing::CGate;
using zj::test::BuildWebM;
using zj::test::SWebMSpec;

using zj::test::VideoSpec;

// The process's thread pool, started, for the scope.
class CScopedPool {
public:
    CScopedPool()
    {
        zj::mt::CreateThreadPool();
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(zj::mt::CThreadPool::GetInstance()->Start());
    }
    ~CScopedPool() { zj::mt::DestroyThreadPool(); }
    // A copy would destroy the one process-wide pool a second time.
    CScopedPool(const CScopedPool&) = delete;
    CScopedPool& operator=(const CScopedPool&) = delete;
};

// Records whether the main thread touched a video's streams or buffers while its task
// was queued or running, and whether a task ran that the video did not queue.
class CAccessRecord : public IVideoAccessObserver {
public:
    // Observes from construction to destruction, so it is created before the video it watches, and
    // the video is destroyed first.
    CAccessRecord() { SetVideoAccessObserver(this); }
    ~CAccessRecord() override { SetVideoAccessObserver(nullptr); }

    void OnTaskQueued(const void* video) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending[video] = true;
        ++queued;
    }
    void OnTaskSettled(const void* video) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending[video] = false;
    }
    // Called with begins true or false, but only the first kind counts as a run. The pending check
    // applies to both, and a video never seen before reads as false in the map, so a task nobody
    // queued counts as an overlap.
    void OnTaskRun(const void* video, bool begins) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_pending[video])
            ++overlaps;
        runs += begins ? 1 : 0;
    }
    // The reverse check: while a task is pending the main thread must keep away from the video's
    // streams and buffers.
    void OnMainAccess(const void* video) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++accesses;
        if (m_pending[video])
            ++overlaps;
    }

    // The counters are read without the lock, so the tests look at them only after the video is
    // gone and no task of it can still report.
    int overlaps = 0;
    int queued = 0;
    int runs = 0;
    int accesses = 0;

private:
    std::mutex m_lock;
    // Keyed by the video's address, which is only compared and never followed. A later video may
    // get the same address, which works because settling has set the flag back to false.
    std::map<const void*, bool> m_pending;
};

class VideoAsync : public CFactoryTest {
protected:
    void SetUp() override { StartWindowed(32, 32, 32, 32); }

    std::unique_ptr<CVideo> Make(const std::vector<uint8_t>& colour, const std::vector<uint8_t>* mask)
    {
        // A null mask makes an opaque video, any other a translucent one. The result is checked
        // with EXPECT, since ASSERT cannot be used in a function that returns a value.
        bool success = false;
        auto video = CreateVideo(zj::res::MakeKey("clip.webm"), colour.data(), static_cast<uint32_t>(colour.size()),
                                 mask != nullptr ? mask->data() : nullptr,
                                 mask != nullptr ? static_cast<uint32_t>(mask->size()) : 0, &success);
        EXPECT_TRUE(success);
        return video;
    }

    std::vector<uint32_t> Texels(CVideo& video)
    {
        // The cast to a reference throws if the video is of another kind. PeekTexture reads what
        // the last draw left and triggers no restore.
        auto& playback = dynamic_cast<CVideoPlayback&>(video);
        return TextureTexels(playback.GetTexture()->GetSurface()->PeekTexture());
    }

    // 60 frames of 17 ms with pauses and seeks at fixed points; the texture after each.
    std::vector<std::vector<uint32_t>> Play(CVideo& video)
    {
        std::vector<std::vector<uint32_t>> shown;
        video.SetLooping(true);
        // Steps of 17 ms do not divide 40, so frame changes fall at shifting points: 40 is passed
        // at 51 and 80 at 85. The seeks to 100, 390 and 20 land inside frames, not on their
        // starts.
        for (int frame = 0; frame < 60; ++frame) {
            if (frame == 10 || frame == 12)
                video.Pause();
            if (frame == 16 || frame == 18)
                video.Resume();
            if (frame == 25)
                video.Seek(100);
            if (frame == 33)
                video.Seek(390);
            if (frame == 44)
                video.Seek(20);
            // The clock moves first, then Update sees the new time, and the texels are read only
            // after the draw.
            m_time.Step(17);
            video.Update();
            DrawFrame([&] { video.DrawAt(m_renderer, 0, 0); });
            shown.push_back(Texels(video));
        }
        return shown;
    }

    zj::test::CScopedTimeManager m_time;
};

TEST_F(VideoAsync, LookAheadGivesTheSamePicturesAsDecodingOnTheMainThread)
{
    const auto colour = BuildWebM(VideoSpec(16, 40, 5));
    SWebMSpec maskSpec = VideoSpec(8, 80, 3);
    // Makes each mask frame clearly different. With 8 frames the last value is 30 + 25 * 7 = 205,
    // which still fits into a byte.
    for (size_t i = 0; i < maskSpec.frames.size(); ++i)
        maskSpec.frames[i].y = static_cast<uint8_t>(30 + 25 * i);
    const auto mask = BuildWebM(maskSpec);
    for (bool translucent : {false, true}) {
        const std::vector<uint8_t>* alpha = translucent ? &mask : nullptr;
        // Made before any pool exists in this pass, so it decodes on the main thread and gives the
        // reference pictures.
        auto sync = Make(colour, alpha);
        ASSERT_FALSE(dynamic_cast<CVideoPlayback&>(*sync).IsAsynchronous());
        const auto expected = Play(*sync);
        sync.reset();

        CScopedPool pool;
        CAccessRecord record;
        auto async = Make(colour, alpha);
        ASSERT_TRUE(dynamic_cast<CVideoPlayback&>(*async).IsAsynchronous());
        const auto actual = Play(*async);
        // Destroyed before the counters are read, and while both the record and the pool are still
        // alive.
        async.reset();
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "frame " << i << (translucent ? " translucent" : " opaque");
        EXPECT_EQ(record.overlaps, 0);
        // Zero overlaps would also result if the observer were never called. These minimums show
        // that tasks were really queued and run and that accesses were reported.
        EXPECT_GT(record.queued, 10);
        EXPECT_GT(record.runs, 10);
        EXPECT_GT(record.accesses, 10);
    }
}

// A task that holds its worker at the gate.
class CBlocker : public zj::mt::CThreadPool::CTask {
public:
    explicit CBlocker(CGate& gate) : m_gate(gate) {}
    bool Run(const zj::mt::CThreadPool::CWorker&) override
    {
        m_gate.Pass();
        return false;
    }

private:
    CGate& m_gate;
};

TEST_F(VideoAsync, AFullQueueDecodesOnTheMainThread)
{
    const SWebMSpec spec = VideoSpec(6, 40, 0);
    const auto colour = BuildWebM(spec);
    // Declared before the pool, so that the pool is stopped before they go.
    CGate gate;
    // The pool receives bare pointers, so the blockers are held one by one on the heap: growing
    // the vector moves the owners but not the tasks.
    std::vector<std::unique_ptr<CBlocker>> blockers;
    CScopedPool pool;
    // Declared after the pool and so destroyed before it. If an ASSERT leaves the test early, the
    // gate opens first and the held workers can finish when the pool is destroyed.
    const CGate::COpenAtExit release(gate);
    zj::mt::CThreadPool& threads = *zj::mt::CThreadPool::GetInstance();
    // One per worker, each taken before the next is queued: however many processors there
    // are, the queue never holds more than one of them.
    const int workers = static_cast<int>(std::max(1u, platform::os::GetProcessorCount()));
    for (int i = 0; i < workers; ++i) {
        blockers.push_back(std::make_unique<CBlocker>(gate));
        ASSERT_NE(threads.Enqueue(blockers.back().get()), zj::mt::CThreadPool::kNoTask) << "worker " << i;
        ASSERT_TRUE(gate.WaitForArrivals(i + 1)) << "worker " << i << " of " << workers << " never took its task";
    }
    // With every worker held at the gate nothing leaves the queue, so these tasks fill it to its
    // limit and the video's own look-ahead finds no room.
    for (size_t i = 0; i < zj::mt::CThreadPool::kMaxQueuedTasks; ++i) {
        blockers.push_back(std::make_unique<CBlocker>(gate));
        ASSERT_NE(threads.Enqueue(blockers.back().get()), zj::mt::CThreadPool::kNoTask) << "queued task " << i;
    }

    auto video = Make(colour, nullptr);
    ASSERT_TRUE(dynamic_cast<CVideoPlayback&>(*video).IsAsynchronous());
    // Frame 0 was decoded at creation. Each step of 40 ms then makes exactly one further frame
    // due, so frame 3 is due at 120 ms.
    for (size_t frame = 1; frame < spec.frames.size(); ++frame) {
        m_time.Step(40);
        video->Update();
        const CImage image = DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
        uint8_t bgra[4];
        zj::test::ExpectedBgra(spec.frames[frame].y, spec.frames[frame].u, spec.frames[frame].v, bgra);
        // The helper writes bytes in the order blue, green, red; they are put together as an
        // opaque ARGB value to compare with the drawn pixel.
        const uint32_t expected = 0xFF000000u | uint32_t{bgra[2]} << 16 | uint32_t{bgra[1]} << 8 | bgra[0];
        EXPECT_TRUE(NearColor(image.At(16, 16), expected, 10)) << frame;
        const auto& stream = dynamic_cast<CWebMOpaqueVideo&>(*video).GetStream();
        EXPECT_EQ(stream.GetCursor()->CurrentTime(), static_cast<int64_t>(frame * 40)) << "the picture moves";
        // One decode for each frame so far, the first included: a frame decoded twice or skipped
        // would change the count.
        EXPECT_EQ(stream.GetDecodeCount(), frame + 1);
    }
    gate.Open();
    video.reset();
}

TEST_F(VideoAsync, DestroyingAVideoWithATaskInFlightCancelsAndWaits)
{
    const auto colour = BuildWebM(VideoSpec(30, 40, 10));
    CScopedPool pool;
    CAccessRecord record;
    // Whether the task is still queued or already running at the reset depends on timing, so the
    // round is repeated to give both a chance.
    for (int round = 0; round < 20; ++round) {
        auto video = Make(colour, nullptr);
        m_time.Step(40);
        video->Update();
        DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
        video.reset(); // the look-ahead of the next frame is queued or running
    }
    EXPECT_EQ(record.overlaps, 0);
    // At least two tasks per round, over 20 rounds: one look-ahead from creation and one after the
    // new frame is taken.
    EXPECT_GE(record.queued, 40);
}

} // namespace
} // namespace zj::graphics::test

namespace zj::graphics::test {
namespace {

// The stream whose next frame starts earlier is decoded, and both when the starts are equal. With
// colour at 40 and mask at 80 only colour is due; after 40 ms its next frame starts at 80 as well,
// and the selector changes to both.
TEST_F(VideoAsync, TheSelectorFollowsTheNextFramesStartTimes)
{
    const auto fast = BuildWebM(VideoSpec(8, 40, 4));
    const auto slow = BuildWebM(VideoSpec(4, 80, 2));
    CScopedPool pool;
    struct SCase {
        const std::vector<uint8_t>* colour;
        const std::vector<uint8_t>* mask;
        int32_t atLoad;  // next frames at 40/80, 80/40 or 40/40
        int32_t after40; // both next frames at 80
    };
    const SCase cases[] = {
        {&fast, &slow, CDecodeTaskTranslucent::DecodeColour, CDecodeTaskTranslucent::DecodeBoth},
        {&slow, &fast, CDecodeTaskTranslucent::DecodeAlpha, CDecodeTaskTranslucent::DecodeBoth},
        {&fast, &fast, CDecodeTaskTranslucent::DecodeBoth, CDecodeTaskTranslucent::DecodeBoth},
    };
    for (const SCase& c : cases) {
        auto video = Make(*c.colour, c.mask);
        auto& translucent = dynamic_cast<CWebMTranslucentVideo&>(*video);
        EXPECT_EQ(translucent.GetSelector(), c.atLoad);
        m_time.Step(40);
        video->Update();
        // The selector is read again only after update and draw, once the frame due at 40 ms has
        // been taken and the following look-ahead chosen.
        DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
        EXPECT_EQ(translucent.GetSelector(), c.after40);
    }
}

} // namespace
} // namespace zj::graphics::test
