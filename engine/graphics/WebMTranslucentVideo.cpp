/*
 * Plays a colour stream and a mask stream in step, with one converted picture in m_pixels. Advance
 * leaves the picture alone while both shown intervals cover the time; otherwise it takes the
 * picture the pool task prepared in m_aheadPixels, or decodes both streams itself, then writes the
 * surface, records the shown intervals and starts the next look-ahead. The task decodes ahead of
 * the cursors, so its frame counts must be skipped on them before either stream is used again.
 */
#include "engine/graphics/WebMTranslucentVideo.h"

#include "engine/graphics/YuvConversion.h"

#include <cstdio>
#include <new>

namespace zj::graphics {

CWebMTranslucentVideo::CWebMTranslucentVideo()
{
    if (m_async) {
        // The task keeps the addresses of both streams, so it has to be idle whenever they are
        // closed or reopened. If the allocation fails, m_async is cleared and Advance does all the
        // decoding.
        m_task.reset(new (std::nothrow) CDecodeTaskTranslucent(this, &m_colour, &m_alpha));
        if (m_task == nullptr) {
            std::printf("Can't create decode task\n");
            std::fflush(stdout);
        }
        m_async = m_task != nullptr;
    }
}

CWebMTranslucentVideo::~CWebMTranslucentVideo()
{
    Unload();
    CloseStreams();
}

void CWebMTranslucentVideo::CloseStreams()
{
    m_colour.Close();
    m_alpha.Close();
}

bool CWebMTranslucentVideo::LoadWithMask(const uint8_t* colour, uint32_t colourSize, const uint8_t* alpha,
                                         uint32_t alphaSize)
{
    if (m_loaded)
        Unload();
    CancelAndWait();
    CloseStreams();
    if (!m_colour.Open(colour, colourSize) || !m_alpha.Open(alpha, alphaSize)) {
        CloseStreams();
        return false;
    }
    if (m_colour.GetWidth() != m_alpha.GetWidth() || m_colour.GetHeight() != m_alpha.GetHeight()) {
        std::printf("Video and alpha video has diffrent width or height\n");
        std::fflush(stdout);
        CloseStreams();
        return false;
    }
    if (!PrepareBuffers(m_colour.GetWidth(), m_colour.GetHeight())) {
        CloseStreams();
        return false;
    }
    m_loaded = m_colour.IsOpen() && m_alpha.IsOpen();
    m_time = 0;
    m_ended = false;
    ResetIntervals();
    // Counts left from an earlier load would otherwise be skipped on the new cursors.
    if (m_task != nullptr)
        m_task->colourCount = m_task->alphaCount = 0;
    if (m_loaded) {
        m_colour.DecodeNext();
        m_alpha.DecodeNext();
        ConvertYuvToBgraWithAlpha(m_pixels.data(), m_colour.CurrentImage(), m_alpha.CurrentImage(), m_width,
                                  m_height);
        WriteSurface();
        ReadShown();
        StartLookAhead();
    }
    return true;
}

void CWebMTranslucentVideo::Unload()
{
    if (m_loaded) {
        CancelAndWait();
        CloseStreams();
        ReleaseBuffers();
    }
    m_texture.reset();
    m_surface = nullptr;
    m_loaded = false;
}

void CWebMTranslucentVideo::ResetIntervals()
{
    m_shownColour.Reset();
    m_nextColour.Reset();
    m_shownAlpha.Reset();
    m_nextAlpha.Reset();
}

// If the task decoded two colour frames, the colour decoder is two frames past its cursor and
// Skip(2) brings them level. The counts are then zeroed so that the same frames are not skipped
// twice.
void CWebMTranslucentVideo::SettleTask()
{
    if (!CancelAndWait())
        return;
    m_colour.Skip(m_task->colourCount);
    m_alpha.Skip(m_task->alphaCount);
    m_task->colourCount = m_task->alphaCount = 0;
}

void CWebMTranslucentVideo::ReadShown()
{
    m_shownColour = {m_colour.GetCursor()->CurrentTime(), m_colour.GetCursor()->CurrentDuration()};
    m_shownAlpha = {m_alpha.GetCursor()->CurrentTime(), m_alpha.GetCursor()->CurrentDuration()};
}

// A stream that the task did not decode keeps its shown frame, so that interval is tested instead
// of the next one. With colour frames each 40 ms and mask frames each 80 ms, the task begun at 0
// decodes colour alone, and at 45 the next colour frame and the shown mask frame both fit.
bool CWebMTranslucentVideo::TaskHolds(int64_t t) const
{
    if (m_pending == zj::mt::CThreadPool::kNoTask)
        return false;
    const bool colourAhead = m_task->selector != CDecodeTaskTranslucent::DecodeAlpha;
    const bool alphaAhead = m_task->selector != CDecodeTaskTranslucent::DecodeColour;
    const bool colourFits = colourAhead ? m_nextColour.Covers(t) : m_shownColour.Covers(t);
    const bool alphaFits = alphaAhead ? m_nextAlpha.Covers(t) : m_shownAlpha.Covers(t);
    return colourFits && alphaFits;
}

void CWebMTranslucentVideo::StartLookAhead()
{
    if (!m_async) {
        m_colour.GetCursor()->Peek(&m_nextColour.time, &m_nextColour.duration);
        m_alpha.GetCursor()->Peek(&m_nextAlpha.time, &m_nextAlpha.duration);
        return;
    }
    m_colour.PeekNextInterval(&m_nextColour.time, &m_nextColour.duration);
    m_alpha.PeekNextInterval(&m_nextAlpha.time, &m_nextAlpha.duration);
    SettleTask();
    // Only the stream whose next frame comes first needs decoding ahead.
    if (m_nextColour.time == m_nextAlpha.time)
        m_task->selector = CDecodeTaskTranslucent::DecodeBoth;
    else if (m_nextColour.time > m_nextAlpha.time)
        m_task->selector = CDecodeTaskTranslucent::DecodeAlpha;
    else
        m_task->selector = CDecodeTaskTranslucent::DecodeColour;
    // The address is taken anew for each task, because Advance swaps the two pixel buffers.
    m_task->target = {m_aheadPixels.data(), m_width, m_height};
    Enqueue(m_task.get());
}

void CWebMTranslucentVideo::Advance(int64_t t)
{
    if (!m_loaded || m_ended)
        return;
    if (m_shownColour.Covers(t) && m_shownAlpha.Covers(t))
        return;
    // HandleEnd receives the address of t, so the time used from here on may differ from the
    // argument.
    if (!HandleEnd(&t))
        return;
    if (TaskHolds(t)) {
        // The task's picture is the wanted one, so it is waited for and not cancelled.
        WaitForPending();
        m_pending = zj::mt::CThreadPool::kNoTask;
        m_colour.Skip(m_task->colourCount);
        m_alpha.Skip(m_task->alphaCount);
        m_task->colourCount = m_task->alphaCount = 0;
        m_pixels.swap(m_aheadPixels);
    } else {
        SettleTask();
        BringStreamTo(m_colour, t);
        BringStreamTo(m_alpha, t);
        ConvertYuvToBgraWithAlpha(m_pixels.data(), m_colour.CurrentImage(), m_alpha.CurrentImage(), m_width,
                                  m_height);
    }
    WriteSurface();
    ReadShown();
    StartLookAhead();
}

} // namespace zj::graphics
