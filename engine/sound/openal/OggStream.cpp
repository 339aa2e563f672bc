/*
 * Decodes an Ogg Vorbis block in memory to interleaved 16-bit samples, with seeking and length
 * measuring. Open stores the block and reads the three headers, which set rate and channels and
 * ready the synthesis; Decode then drains finished frames and feeds packets when there are none.
 * Seek bisects byte positions by the pages' granule positions, the running frame count Vorbis
 * stores in them, and decodes away the rest. The block is not copied, so it must outlive its use
 * here.
 */
#include "engine/sound/openal/OggStream.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace zj::sound {

namespace {

// Scaled, clamped, then truncated toward zero by the conversion; clamping first keeps
// the conversion defined for any float (a NaN becomes the lower bound's side).
inline int16_t ToSample(float value)
{
    // 1.0 scales to 32768, one past the range, and is cut to 32767; 0.5 gives 16384.
    const float scaled = value * 32768.0f;
    return static_cast<int16_t>(scaled >= 32767.0f ? 32767.0f : scaled > -32768.0f ? scaled : -32768.0f);
}

// One channel's run of frames into its slots of the interleaved output.
void Interleave(const float* samples, int frames, int16_t* out, int stride)
{
    // In stereo the stride is 2 and out starts at the channel's own slot: left fills 0, 2, 4 and
    // right 1, 3, 5.
    for (int frame = 0; frame < frames; ++frame)
        out[frame * stride] = ToSample(samples[frame]);
}

} // namespace

COggStream::COggStream() = default;

COggStream::~COggStream()
{
    Close();
}

bool COggStream::Open(const uint8_t* bytes, uint32_t size)
{
    Close();
    if (bytes == nullptr || size == 0)
        return false;
    m_data = bytes;
    m_size = size;
    return ReadHeaders();
}

void COggStream::Close()
{
    ClearVorbis();
    m_reader.Clear();
    m_data = nullptr;
    m_size = 0;
    m_end = false;
    m_rate = 0;
    m_stereo = false;
}

bool COggStream::Rewind()
{
    if (m_data == nullptr)
        return false;
    ClearVorbis();
    return ReadHeaders();
}

void COggStream::ClearVorbis()
{
    // Block and synthesis state refer to m_info, so they go before it. The flags make a second
    // call do nothing.
    if (m_synthesisReady) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        m_synthesisReady = false;
    }
    if (m_vorbisReady) {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        m_vorbisReady = false;
    }
}

bool COggStream::ReadHeaders()
{
    m_end = false;
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    // Set before parsing, so the failure path below frees both structures.
    m_vorbisReady = true;
    m_reader.Start(m_data, m_size);
    int taken = 0;
    ogg_packet packet;
    bool ok = true;
    while (ok && taken < 3) {
        if (!m_reader.NextPacket(packet)) {
            ok = false;
            break;
        }
        if (taken == 0) {
            if (vorbis_synthesis_idheader(&packet) != 1)
                continue; // a packet of some other codec before ours
            // The lock resets the stream's queue. Nothing is lost, as the Vorbis identification
            // header has a page to itself, and the packet's bytes stay readable in the stream's
            // buffer for the call below.
            m_reader.LockSerial(m_reader.Serial());
        }
        ok = vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0;
        ++taken;
    }
    ok = ok && (m_info.channels == 1 || m_info.channels == 2) && m_info.rate > 0;
    if (ok) {
        ok = vorbis_synthesis_init(&m_dsp, &m_info) == 0;
        if (ok) {
            m_synthesisReady = vorbis_block_init(&m_dsp, &m_block) == 0;
            // ClearVorbis skips the synthesis state while the flag is false, so it is freed here.
            if (!m_synthesisReady)
                vorbis_dsp_clear(&m_dsp);
            ok = m_synthesisReady;
        }
    }
    if (!ok) {
        ClearVorbis();
        m_reader.Clear();
        m_data = nullptr;
        m_size = 0;
        return false;
    }
    m_stereo = m_info.channels == 2;
    m_rate = static_cast<int32_t>(m_info.rate);
    return true;
}

uint32_t COggStream::Decode(int16_t* out, uint32_t bytes)
{
    if (IsFinished())
        return 0;
    const int channels = m_info.channels;
    uint32_t capacity = bytes / 2; // samples
    uint32_t written = 0;
    // A partial frame is never written: 4098 bytes in stereo are 2049 samples, of which at most
    // 2048 are filled.
    while (capacity >= static_cast<uint32_t>(channels)) {
        float** pcm = nullptr;
        const int ready = vorbis_synthesis_pcmout(&m_dsp, &pcm);
        if (ready > 0) {
            const int frames = std::min<int>(ready, static_cast<int>(capacity / channels));
            if (out != nullptr) {
                for (int channel = 0; channel < channels; ++channel)
                    Interleave(pcm[channel], frames, out + written + channel, channels);
            }
            // Without this, the next pcmout would return the same frames again.
            vorbis_synthesis_read(&m_dsp, frames);
            written += static_cast<uint32_t>(frames * channels);
            capacity -= static_cast<uint32_t>(frames * channels);
            continue;
        }
        ogg_packet packet;
        if (!m_reader.NextPacket(packet))
            break;
        const int synthesis = vorbis_synthesis(&m_block, &packet);
        // A seek that lands on the first page meets the remaining headers here.
        if (synthesis == OV_ENOTAUDIO)
            continue;
        if (synthesis != 0) {
            zj::core::GetLog().Write("sound", 2, "vorbis_synthesis failed");
            continue;
        }
        if (vorbis_synthesis_blockin(&m_dsp, &m_block) != 0)
            zj::core::GetLog().Write("sound", 2, "vorbis_synthesis_blockin failed");
    }
    // A full output buffer can leave frames pending after the input has run out; the end waits
    // until a later call drains them.
    if (m_reader.IsExhausted() && vorbis_synthesis_pcmout(&m_dsp, nullptr) <= 0)
        m_end = true;
    return written * 2;
}

bool COggStream::Seek(double seconds)
{
    if (m_data == nullptr || !(seconds >= 0.001))
        return false;
    const double targetSamples = static_cast<double>(m_rate) * seconds;
    if (targetSamples > static_cast<double>(INT64_MAX / 2))
        return false;
    const int64_t target = static_cast<int64_t>(targetSamples);
    uint32_t lo = 0;
    uint32_t hi = m_size;
    bool found = false;
    uint32_t candidate = 0;
    int64_t candidateGranule = 0;
    // Bisects for a late byte position whose next page ends at or before the target. Each probe
    // reads the first stream page from mid on; a fit moves lo up, anything else moves hi down.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        m_reader.Reposition(mid);
        const bool read = m_reader.NextStreamPage();
        const int64_t granule = read ? ogg_page_granulepos(&m_reader.Page()) : -1;
        if (read && granule >= 0 && granule <= target) {
            if (!found || granule > candidateGranule) {
                found = true;
                candidate = mid;
                candidateGranule = granule;
            }
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (!found) {
        m_reader.Reposition(m_size); // no position fits: the stream is at its end
        m_end = true;
        return false;
    }
    m_end = false;
    m_reader.Reposition(candidate);
    // Reading past the candidate page makes decoding start with the page after it; the restart
    // drops overlap left from the old position.
    m_reader.NextStreamPage();
    vorbis_synthesis_restart(&m_dsp);
    // At 44100 Hz a 2 s target is frame 88200; a candidate at 80000 leaves 8200 frames, or 32800
    // bytes in stereo.
    uint64_t discard = static_cast<uint64_t>(target - candidateGranule) * static_cast<uint64_t>(m_info.channels) * 2;
    while (discard > 0) {
        const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(discard, 1u << 20));
        const uint32_t decoded = Decode(nullptr, step);
        if (decoded == 0)
            return false;
        discard -= decoded;
    }
    return true;
}

double COggStream::GetLength(uint64_t* scanned) const
{
    if (scanned != nullptr)
        *scanned = 0;
    if (m_data == nullptr || m_rate <= 0)
        return 0.0;
    // A reader of its own leaves the playback position alone.
    COggPageReader scan;
    scan.Start(m_data, m_size);
    scan.LockSerial(m_reader.Serial());
    uint32_t start = m_size > kLengthScanChunk ? m_size - kLengthScanChunk : 0;
    uint32_t end = m_size;
    double length = 0.0;
    for (;;) {
        scan.Reposition(start, end);
        bool found = false;
        int64_t granule = 0;
        while (scan.NextStreamPage()) {
            const int64_t position = ogg_page_granulepos(&scan.Page());
            if (position >= 0) {
                found = true;
                // Later pages overwrite earlier ones, so the last position in the window counts:
                // 88200 at 44100 Hz is 2 s.
                granule = position;
            }
            if (ogg_page_eos(&scan.Page()))
                break;
        }
        if (found) {
            length = static_cast<double>(granule) / m_rate;
            break;
        }
        // The search has reached the front of the block, so the length stays 0.
        if (start == 0)
            break;
        // Pages that begin before this step's start may run on past it by one page.
        end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + kMaxPageBytes, m_size));
        start = start > kLengthScanChunk ? start - kLengthScanChunk : 0;
    }
    if (scanned != nullptr)
        *scanned = scan.FedBytes();
    return length;
}

double COggStream::MeasureLength(const uint8_t* bytes, uint32_t size)
{
    COggStream stream;
    return stream.Open(bytes, size) ? stream.GetLength() : 0.0;
}

} // namespace zj::sound
