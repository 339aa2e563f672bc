/*
 * Plays one stream, decoding ahead on a worker where it can. Load shows the first frame and starts
 * the look-ahead; Advance then takes the worker's picture or decodes on the calling thread, and
 * starts the next look-ahead. The task's count tells how far the decoder has run past the cursor,
 * and has to be skipped before the cursor is used again.
 */
#include "engine/graphics/WebMOpaqueVideo.h"

#include "engine/graphics/YuvConversion.h"

#include <new>

namespace zj::graphics {

CWebMOpaqueVideo::CWebMOpaqueVideo()
{
    if (m_async) {
        m_task.reset(new (std::nothrow) CDecodeTask(this, &m_stream));
        // Without a task, decoding stays on the calling thread.
        m_async = m_task != nullptr;
    }
}

CWebMOpaqueVideo::~CWebMOpaqueVideo()
{
    Unload();
}

bool CWebMOpaqueVideo::Load(const uint8_t* data, uint32_t size)
{
    if (m_loaded)
        Unload();
    CancelAndWait();
    m_stream.Close();
    if (!m_stream.Open(data, size))
        return false;
    if (!PrepareBuffers(m_stream.GetWidth(), m_stream.GetHeight())) {
        m_stream.Close();
        return false;
    }
    m_loaded = m_stream.IsOpen();
    m_time = 0;
    m_ended = false;
    ResetIntervals();
    // A count left from the previous stream must not move the new cursor.
    if (m_task != nullptr)
        m_task->count = 0;
    if (m_loaded) {
        m_stream.DecodeNext();
        ConvertYuvToBgra(m_pixels.data(), m_stream.CurrentImage(), m_width, m_height);
        WriteSurface();
        m_shown = {m_stream.GetCursor()->CurrentTime(), m_stream.GetCursor()->CurrentDuration()};
        StartLookAhead();
    }
    return true;
}

void CWebMOpaqueVideo::Unload()
{
    if (m_loaded) {
        // The task may still be using the stream and the ahead buffer, so it has to stop before
        // either goes.
        CancelAndWait();
        m_stream.Close();
        ReleaseBuffers();
    }
    m_texture.reset();
    m_surface = nullptr;
    m_loaded = false;
}

void CWebMOpaqueVideo::ResetIntervals()
{
    m_shown.Reset();
    m_next.Reset();
}

void CWebMOpaqueVideo::SettleTask()
{
    if (!CancelAndWait())
        return;
    m_stream.Skip(m_task->count);
    m_task->count = 0;
}

void CWebMOpaqueVideo::StartLookAhead()
{
    if (!m_async) {
        m_stream.GetCursor()->Peek(&m_next.time, &m_next.duration);
        return;
    }
    // Read before Enqueue, while no worker is using the cursor.
    m_stream.PeekNextInterval(&m_next.time, &m_next.duration);
    SettleTask();
    m_task->count = 0;
    // Set for each run, because the swap in Advance exchanges the two buffers.
    m_task->target = {m_aheadPixels.data(), m_width, m_height};
    Enqueue(m_task.get());
}

void CWebMOpaqueVideo::Advance(int64_t t)
{
    if (!m_loaded || m_ended || m_shown.Covers(t))
        return;
    if (!HandleEnd(&t))
        return;
    // With {40, 40} shown and {80, 40} next, t = 60 returned above, t = 85 takes the task's
    // picture, and t = 130 goes to the other branch.
    if (m_pending != zj::mt::CThreadPool::kNoTask && m_next.Covers(t)) {
        // The task has decoded and converted exactly this frame.
        WaitForPending();
        // WaitForPending keeps the id, so it is cleared here.
        m_pending = zj::mt::CThreadPool::kNoTask;
        m_stream.Skip(m_task->count);
        m_task->count = 0;
        m_pixels.swap(m_aheadPixels);
    } else {
        // The cursor must be level with the decoder before BringStreamTo judges what to decode.
        SettleTask();
        BringStreamTo(m_stream, t);
        ConvertYuvToBgra(m_pixels.data(), m_stream.CurrentImage(), m_width, m_height);
    }
    WriteSurface();
    m_shown = {m_stream.GetCursor()->CurrentTime(), m_stream.GetCursor()->CurrentDuration()};
    StartLookAhead();
}

} // namespace zj::graphics
