/*
 * Walks a track's frame index and works out where decoding must start to reach a given time. The
 * state is an index plus a flag telling whether the frame there is still to be returned; kNone
 * means there is no current frame. The scans stop at a frame later than t, so they rely on times
 * that do not decrease along the index.
 */
#include "engine/graphics/WebMBlockCursor.h"

namespace zj::graphics {

CWebMBlockCursor::CWebMBlockCursor(const std::vector<SWebMFrame>* frames, uint64_t trackNumber, int64_t duration)
    : m_frames(frames), m_trackNumber(trackNumber), m_duration(duration),
      m_position(frames->empty() ? kNone : 0)
{
}

const SWebMFrame* CWebMBlockCursor::Next()
{
    if (m_position == kNone)
        return nullptr;
    if (m_atStart) {
        m_atStart = false;
        return &(*m_frames)[m_position];
    }
    // Stepping past the last frame drops the position, so further calls return null until Reset,
    // Pop or FindKeyFrameFor sets one again.
    if (m_position + 1 >= m_frames->size()) {
        m_position = kNone;
        return nullptr;
    }
    return &(*m_frames)[++m_position];
}

void CWebMBlockCursor::Reset()
{
    m_position = m_frames->empty() ? kNone : 0;
    m_atStart = true;
}

// The flag is saved too, since position 0 alone does not tell whether the first frame was already
// returned.
void CWebMBlockCursor::Push()
{
    m_saved.push_back({m_position, m_atStart});
}

void CWebMBlockCursor::Pop()
{
    if (m_saved.empty())
        return;
    m_position = m_saved.back().position;
    m_atStart = m_saved.back().atStart;
    m_saved.pop_back();
}

const SWebMFrame* CWebMBlockCursor::Current() const
{
    return m_position == kNone ? nullptr : &(*m_frames)[m_position];
}

int64_t CWebMBlockCursor::CurrentTime() const
{
    const SWebMFrame* frame = Current();
    return frame != nullptr ? frame->time : -1;
}

int64_t CWebMBlockCursor::CurrentDuration() const
{
    const SWebMFrame* frame = Current();
    return frame != nullptr ? frame->duration : 0;
}

bool CWebMBlockCursor::FrameCovers(size_t index, int64_t t) const
{
    const SWebMFrame& frame = (*m_frames)[index];
    // The end is exclusive: with frames at 0 and 40, t = 40 belongs to the second. A frame of
    // duration 0 covers nothing.
    return frame.time <= t && t < frame.time + frame.duration;
}

bool CWebMBlockCursor::Covers(int64_t t) const
{
    return m_position != kNone && FrameCovers(m_position, t);
}

void CWebMBlockCursor::Peek(int64_t* time, int64_t* duration) const
{
    size_t next = kNone;
    if (m_position != kNone)
        next = m_atStart ? m_position : m_position + 1;
    if (next == kNone || next >= m_frames->size()) {
        *time = 0;
        *duration = 0;
        return;
    }
    *time = (*m_frames)[next].time;
    *duration = (*m_frames)[next].duration;
}

size_t CWebMBlockCursor::ScanFromStart(int64_t t) const
{
    // Stays 0 when no key frame lies at or before t.
    size_t start = 0;
    for (size_t i = 0; i < m_frames->size(); ++i) {
        const SWebMFrame& frame = (*m_frames)[i];
        if (frame.time > t)
            break;
        if (frame.key)
            start = i;
    }
    return start;
}

size_t CWebMBlockCursor::ScanAhead(int64_t t) const
{
    // Staying put is the default, as decoding can go on from the cursor's frame; only a later key
    // frame at or before t saves work by jumping.
    size_t start = m_position;
    for (size_t i = m_position + 1; i < m_frames->size(); ++i) {
        const SWebMFrame& frame = (*m_frames)[i];
        if (!frame.key)
            continue;
        if (frame.time > t)
            break;
        start = i;
    }
    return start;
}

bool CWebMBlockCursor::FindKeyFrameFor(int64_t t, bool* decode, uint32_t* count, size_t decodedBefore)
{
    *decode = false;
    *count = 0;
    if (t >= m_duration || m_frames->empty())
        return false;
    if (Covers(t))
        return true;
    // At the start or past the end there is no returned frame to go on from, so those cases scan
    // from the first frame as well.
    const bool behind = m_atStart || m_position == kNone || t < (*m_frames)[m_position].time;
    size_t start = behind ? ScanFromStart(t) : ScanAhead(t);
    m_position = start;
    // The cursor's frame now counts as returned: the caller decodes it through Current, and Next
    // gives the one after it.
    m_atStart = false;
    if (FrameCovers(start, t))
        return true;
    // Count up to the frame that covers t; the frame the decoder already holds restarts
    // the count, since decoding can go on from it.
    uint32_t n = 0;
    // With 40 ms frames, no later key frame, frame 2 decoded and t = 170, this counts frames 2, 3
    // and 4 and gives 3; Seek then decodes only 3 and 4.
    for (size_t i = start; i < m_frames->size(); ++i) {
        // Ends the count when no frame covers t. The starting frame is exempt, so the count is at
        // least 1 even if the track begins after t.
        if (i > start && (*m_frames)[i].time > t)
            break;
        if (i == decodedBefore) {
            start = i;
            n = 0;
        }
        ++n;
        if (FrameCovers(i, t))
            break;
    }
    m_position = start;
    *decode = true;
    *count = n;
    return true;
}

} // namespace zj::graphics
