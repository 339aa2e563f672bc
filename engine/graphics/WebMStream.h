#pragma once

// One VP8 video track of a WebM file that lies whole in memory: the container is parsed
// once at Open into a frame index, frames are decoded with libvpx in time order, seeks
// decode forward from the nearest key frame, and decoding ahead keeps the cursor's
// place. Used by one thread at a time.
#include "engine/graphics/MkvReader.h"
#include "engine/graphics/WebMBlockCursor.h"

#include <vpx/vpx_decoder.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::graphics {

class CWebMStream {
public:
    // The largest key frame side decoded beyond the track's own size.
    static constexpr int64_t kMaxFrameSide = 4096;

    CWebMStream() = default;
    ~CWebMStream();
    CWebMStream(const CWebMStream&) = delete;
    CWebMStream& operator=(const CWebMStream&) = delete;

    // Parses the file and prepares the decoder; false (and closed) for null or empty
    // data, a parse error, no video track or a decoder that cannot start. data must
    // stay valid while the stream is open.
    bool Open(const uint8_t* data, uint32_t size);
    void Close();

    // Steps the cursor to the next frame and decodes it.
    void DecodeNext();
    // Decodes the frame at the cursor.
    void DecodeCurrent();
    // The decoder's latest picture, or null.
    const vpx_image_t* CurrentImage() const { return m_image; }
    // Shows the frame at time t (ms), decoding from the nearest key frame when needed.
    void Seek(int64_t t);
    // Decodes frames after the cursor up to one that lasts, leaving the cursor in place;
    // the count of frames decoded.
    uint32_t DecodeAhead();
    // Steps the cursor count frames without decoding.
    void Skip(uint32_t count);
    // Time and duration of the frame after the cursor, looking past one frame of no
    // duration; 0 and 0 when there is none.
    void PeekNextInterval(int64_t* time, int64_t* duration);

    bool IsOpen() const { return m_open; }
    int64_t GetDuration() const { return m_duration; }
    int64_t GetWidth() const { return m_width; }
    int64_t GetHeight() const { return m_height; }
    uint64_t GetTrackNumber() const { return m_trackNumber; }
    CWebMBlockCursor* GetCursor() { return m_cursor.get(); }
    const CWebMBlockCursor* GetCursor() const { return m_cursor.get(); }
    const std::vector<SWebMFrame>& GetFrames() const { return m_frames; }
    size_t GetFrameBufferSize() const { return m_frameBuffer.size(); }
    // How many frames were handed to the decoder since Open.
    uint64_t GetDecodeCount() const { return m_decodeCount; }

private:
    void Decode(const SWebMFrame& frame);
    // The index of the frame the decoder holds, or kNone.
    size_t DecodedIndex() const;

    ZJMkvReader m_reader;
    std::vector<SWebMFrame> m_frames;
    std::unique_ptr<CWebMBlockCursor> m_cursor;
    vpx_codec_ctx_t m_decoder{};
    bool m_decoderReady = false;
    const vpx_image_t* m_image = nullptr;
    std::vector<uint8_t> m_frameBuffer;
    uint64_t m_trackNumber = 0;
    int64_t m_duration = 0;
    int64_t m_width = 0;
    int64_t m_height = 0;
    bool m_open = false;
    uint64_t m_decodeCount = 0;
};

} // namespace zj::graphics
