#pragma once

#include "engine/sound/openal/OggPageReader.h"

#include <vorbis/codec.h>

#include <cstdint>

namespace zj::sound {

// An Ogg Vorbis stream decoded from an encoded block in memory (not owned) into 16-bit
// interleaved PCM, one or two channels.
class COggStream {
public:
    static constexpr uint32_t kLengthScanChunk = 8192;
    // The largest Ogg page: its header, 255 lacing values and 255 segments of 255.
    static constexpr uint32_t kMaxPageBytes = 27 + 255 + 255 * 255;

    COggStream();
    ~COggStream();
    COggStream(const COggStream&) = delete;
    COggStream& operator=(const COggStream&) = delete;

    // Closes the current stream, then reads the headers of the new one; on failure the
    // decoder has no stream.
    bool Open(const uint8_t* bytes, uint32_t size);
    void Close();
    // Back to the first sample of the same data.
    bool Rewind();
    // Up to bytes of PCM into out (null: decoded and dropped); the bytes written, even.
    uint32_t Decode(int16_t* out, uint32_t bytes);
    // Decoding goes on at seconds; false below 0.001 s, past the end or when no page fits.
    bool Seek(double seconds);
    // Seconds of the whole stream, from the granule position of its last page. The scan
    // goes back from the end a chunk at a time, each step reading up to where the one
    // before began plus one largest page, so it reads each byte a bounded number of
    // times; scanned (when given) receives the bytes it read.
    double GetLength(uint64_t* scanned = nullptr) const;
    // The length of the data as a stream of its own (0 when it does not open), for a
    // caller that holds no lock the decoding side takes.
    static double MeasureLength(const uint8_t* bytes, uint32_t size);

    bool HasStream() const { return m_data != nullptr; }
    bool IsFinished() const { return m_data == nullptr || m_end; }
    bool IsStereo() const { return m_stereo; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetChannels() const { return m_stereo ? 2 : 1; }

private:
    bool ReadHeaders();
    // Drops every libvorbis state.
    void ClearVorbis();

    COggPageReader m_reader;
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    bool m_end = false;
    bool m_vorbisReady = false; // info and comment initialised
    bool m_synthesisReady = false; // DSP state and block initialised
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    int32_t m_rate = 0;
    bool m_stereo = false;
};

} // namespace zj::sound
