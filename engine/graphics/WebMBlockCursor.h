#pragma once

// A position in the frame index of one WebM video track, with a stack of saved
// positions for looking ahead. The index is built once when the stream opens; every
// entry is a block of the track that has frames, in file order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zj::graphics {

// One block of the video track: its time and duration in ms, whether it is a key frame,
// and where its frame 0 lies in the file.
struct SWebMFrame {
    int64_t time = 0;
    int64_t duration = 0;
    bool key = false;
    uint64_t offset = 0;
    uint64_t size = 0;
};

class CWebMBlockCursor {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // frames must outlive the cursor; duration is the stream's, in ms.
    CWebMBlockCursor(const std::vector<SWebMFrame>* frames, uint64_t trackNumber, int64_t duration);

    // The next frame: the current one when it has not been returned yet, else the one
    // after it; null at the end of the track.
    const SWebMFrame* Next();
    // Back to the first frame, not yet returned.
    void Reset();
    // Saves and restores (position, at start); a Pop without a Push does nothing.
    void Push();
    void Pop();
    // Time and duration of the frame at the cursor; -1 and 0 when there is none.
    int64_t CurrentTime() const;
    int64_t CurrentDuration() const;
    // True when the frame at the cursor covers t: time <= t < time + duration.
    bool Covers(int64_t t) const;
    // Time and duration of the frame Next would return; 0 and 0 when there is none.
    void Peek(int64_t* time, int64_t* duration) const;
    // Places the cursor where decoding for time t has to start. False when t is at or
    // past the duration (nothing moved). Otherwise decode tells whether frames have to
    // be decoded forward, count how many from the cursor's frame (that one included),
    // and decodedBefore is the index of the frame the decoder held before the call
    // (kNone for none), where counting restarts.
    bool FindKeyFrameFor(int64_t t, bool* decode, uint32_t* count, size_t decodedBefore);

    // Index of the frame at the cursor, kNone at the end; whether it was returned yet.
    size_t GetPosition() const { return m_position; }
    bool IsAtStart() const { return m_atStart; }
    // The frame at the cursor, or null.
    const SWebMFrame* Current() const;
    uint64_t GetTrackNumber() const { return m_trackNumber; }

private:
    struct SSaved {
        size_t position;
        bool atStart;
    };

    bool FrameCovers(size_t index, int64_t t) const;
    // The start point for t when t lies before the cursor's frame: the last key frame at
    // or before t, scanning from the first frame.
    size_t ScanFromStart(int64_t t) const;
    // The start point for t when t lies after the cursor's frame.
    size_t ScanAhead(int64_t t) const;

    const std::vector<SWebMFrame>* m_frames;
    uint64_t m_trackNumber;
    int64_t m_duration;
    size_t m_position;
    bool m_atStart = true;
    std::vector<SSaved> m_saved;
};

} // namespace zj::graphics
