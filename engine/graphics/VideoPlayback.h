#pragma once

// What both WebM video kinds share: the clock, the pause count, the pixel buffers, the
// playback surface and its texture, and the discipline around the decode task (the main
// thread touches the streams and buffers only after cancelling or waiting for it).
#include "engine/graphics/Video.h"
#include "engine/graphics/WebMStream.h"
#include "engine/mt/ThreadPool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::graphics {

class CSurface;
class CTexture;

// Observes the main thread's and the decode tasks' use of a video's streams and
// buffers (tests).
class IVideoAccessObserver {
public:
    virtual ~IVideoAccessObserver() = default;
    virtual void OnTaskQueued(const void* video) = 0;
    // The task is neither queued nor running any more.
    virtual void OnTaskSettled(const void* video) = 0;
    // Runs on a worker.
    virtual void OnTaskRun(const void* video, bool begins) = 0;
    virtual void OnMainAccess(const void* video) = 0;
};
// Null removes it. Set it while no video task runs.
void SetVideoAccessObserver(IVideoAccessObserver* observer);
IVideoAccessObserver* GetVideoAccessObserver();

// A frame covers [time, time + duration); the reset interval covers nothing.
struct SFrameInterval {
    int64_t time = -1;
    int64_t duration = 0;

    bool Covers(int64_t t) const { return time >= 0 && time <= t && t < time + duration; }
    void Reset() { *this = SFrameInterval{}; }
};

class CVideoPlayback : public CVideo {
public:
    ~CVideoPlayback() override;

    void Pause() override { ++m_pauseCount; }
    void Resume() override { --m_pauseCount; }
    void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) override;
    void DrawSized(CRenderer& renderer, float x, float y, float width, float height) override;
    void DrawAt(CRenderer& renderer, float x, float y) override;
    void Update() override;
    uint32_t GetTime() const override { return m_time; }
    uint32_t GetDuration() const override;
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }
    void SetLooping(bool looping) override { m_looping = looping; }
    void Seek(uint32_t ms) override;

    bool IsLoaded() const { return m_loaded; }
    bool IsEnded() const { return m_ended; }
    bool IsAsynchronous() const { return m_async; }
    const std::shared_ptr<CTexture>& GetTexture() const { return m_texture; }

protected:
    CVideoPlayback();

    // Brings the picture to time t.
    virtual void Advance(int64_t t) = 0;
    // Resets the shown and next intervals of every stream.
    virtual void ResetIntervals() = 0;
    // Duration of the (colour) stream in ms.
    virtual int64_t StreamDuration() const = 0;

    // Buffers and the surface for a width x height video; false when the size cannot be
    // played or the memory cannot be had.
    bool PrepareBuffers(int64_t width, int64_t height);
    void ReleaseBuffers();
    // The playback surface and the texture over it.
    bool MakeSurface(uint16_t width, uint16_t height);
    // Writes the shown picture into the surface.
    void WriteSurface();
    // Duration handling at time t: false when nothing more is to be done (ended); t may
    // wrap for a looping video.
    bool HandleEnd(int64_t* t);
    // Cancels the pending task and waits for it; true when one was pending.
    bool CancelAndWait();
    // Waits for the pending task to finish its run, keeping its id (its counts are not
    // taken yet); true when one was pending.
    bool WaitForPending();
    // Queues task; a full queue leaves no pending task, so the next frame is decoded here.
    void Enqueue(zj::mt::CThreadPool::CTask* task);
    void NoteMainAccess() const;
    // Brings one stream to t: nothing when its frame covers t, the next frame when that
    // covers t, else a seek.
    void BringStreamTo(CWebMStream& stream, int64_t t);

    zj::mt::CThreadPool* m_pool = nullptr;
    bool m_async = false;
    int32_t m_pending = zj::mt::CThreadPool::kNoTask;
    bool m_looping = false;
    bool m_ended = false;
    int32_t m_pauseCount = 0;
    uint32_t m_time = 0;
    bool m_loaded = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // The shown picture, and the one a decode task converts ahead; swapped when the
    // task's picture is taken, so the shown one can always be written again.
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_aheadPixels;
    CSurface* m_surface = nullptr;
    std::shared_ptr<CTexture> m_texture;
};

} // namespace zj::graphics
