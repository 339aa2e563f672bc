/*
 * Does a video's look-ahead work on a pool thread: decode ahead, then convert the current image
 * into the target buffer. Cancellation is polled between steps, so a cancelled run can report
 * decoded frames while the buffer keeps its old picture. A run note brackets each run for the
 * observer and reports the end on every return path.
 */
#include "engine/graphics/DecodeTask.h"

#include "engine/graphics/VideoPlayback.h"
#include "engine/graphics/YuvConversion.h"

namespace zj::graphics {

namespace {

using zj::mt::CThreadPool;

// Tells the test observer, when there is one, that a run begins or ends.
class CRunNote {
public:
    explicit CRunNote(const void* owner) : m_owner(owner)
    {
        if (IVideoAccessObserver* observer = GetVideoAccessObserver())
            observer->OnTaskRun(m_owner, true);
    }
    ~CRunNote()
    {
        if (IVideoAccessObserver* observer = GetVideoAccessObserver())
            observer->OnTaskRun(m_owner, false);
    }
    CRunNote(const CRunNote&) = delete;
    CRunNote& operator=(const CRunNote&) = delete;

private:
    const void* m_owner;
};

} // namespace

bool CDecodeTask::Run(const CThreadPool::CWorker& worker)
{
    CRunNote note(m_owner);
    count = m_stream->DecodeAhead();
    if (!CThreadPool::IsTaskCancelled(worker))
        ConvertYuvToBgra(target.pixels, m_stream->CurrentImage(), target.rowWidth, target.rows);
    return false;
}

bool CDecodeTaskTranslucent::Run(const CThreadPool::CWorker& worker)
{
    CRunNote note(m_owner);
    // Cleared first because a cancelled run or a selector can skip a stream, which must then
    // report 0.
    colourCount = 0;
    alphaCount = 0;
    if (selector != DecodeAlpha) {
        colourCount = m_colour->DecodeAhead();
        if (CThreadPool::IsTaskCancelled(worker))
            return false;
    }
    if (selector != DecodeColour) {
        alphaCount = m_alpha->DecodeAhead();
        if (CThreadPool::IsTaskCancelled(worker))
            return false;
    }
    // A stream the selector left out still supplies its current image.
    ConvertYuvToBgraWithAlpha(target.pixels, m_colour->CurrentImage(), m_alpha->CurrentImage(), target.rowWidth,
                              target.rows);
    return false;
}

} // namespace zj::graphics
