/*
 * Makes Ogg Vorbis data in memory for tests and counts the pages in such data. EncodeVorbis
 * generates a sine in small chunks, runs them through libvorbis and passes the resulting packets
 * to a libogg stream, whose pages are appended to one byte vector. CountPages goes the other way
 * and lets libogg find the pages in a byte vector. Neither function keeps state between calls.
 */
#pragma once

// Ogg Vorbis streams encoded by the tests themselves with libvorbisenc.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zj::sound::test {

struct CVorbisSpec {
    int channels = 1;
    int rate = 44100;
    double seconds = 1.0;
    double frequency = 440.0;
    float amplitude = 0.5f;
    // Pages hold about this many bytes of audio; 0 puts all audio on one page.
    int pageFill = 4096;
    int serial = 1234;
};

// A sine of spec's frequency on every channel, encoded at quality 0.4.
inline std::vector<uint8_t> EncodeVorbis(const CVorbisSpec& spec)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Nothing but info has been set up at this point, so it is all there is to clear. The caller
    // sees a refused channel count or rate as an empty vector.
    if (vorbis_encode_init_vbr(&info, spec.channels, spec.rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, spec.serial);
    ogg_page page;
    // A page points into memory owned by the Ogg stream, which later calls on the stream may
    // reuse, so its bytes are copied out at once.
    const auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };

    ogg_packet id, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &id, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &id);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing forces the headers out now, so the first audio packet starts a new page, as the
    // Vorbis mapping for Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    const long frames = static_cast<long>(std::lround(spec.seconds * spec.rate));
    long done = 0;
    bool wroteEnd = false;
    bool ended = false;
    while (!ended) {
        // With 22050 frames this gives 21 chunks of 1024 and one of 546, then 0, which leads to
        // the end-of-input branch.
        const long chunk = std::min<long>(1024, frames - done);
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i) {
                const double t = static_cast<double>(done + i) / spec.rate;
                // The time comes from the absolute frame number, so the wave runs on without a
                // jump between chunks.
                const float value = spec.amplitude * static_cast<float>(std::sin(2.0 * M_PI * spec.frequency * t));
                for (int c = 0; c < spec.channels; ++c)
                    buffer[c][i] = value;
            }
            done += chunk;
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
        } else if (!wroteEnd) {
            // A count of 0 tells libvorbis that the input is over; it then marks its final packet
            // with e_o_s, which ends the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
            wroteEnd = true;
        } else {
            break; // everything was flushed
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here because the bitrate layer delivers them: blocks go in below
            // and packets come out of the flush call.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                const bool last = packet.e_o_s != 0;
                for (;;) {
                    // The last packet forces out whatever is still held. Before that, a pageFill
                    // of 0 leaves the packets queued in the stream.
                    const int got = last ? ogg_stream_flush(&stream, &page)
                                  : spec.pageFill > 0 ? ogg_stream_pageout_fill(&stream, &page, spec.pageFill)
                                                      : 0;
                    if (got == 0)
                        break;
                    append(page);
                }
                ended = ended || last;
            }
        }
    }
    // The info goes last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Number of Ogg pages ("OggS" capture patterns at page starts) in data.
inline int CountPages(const std::vector<uint8_t>& data)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(data.size()));
    std::copy(data.begin(), data.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(data.size()));
    ogg_page page;
    int pages = 0;
    int result;
    // A result of -1 means that bytes were skipped to find a page, so the loop goes on without
    // counting. A page cut short or with a wrong checksum is not counted.
    while ((result = ogg_sync_pageout(&sync, &page)) != 0)
        pages += result == 1 ? 1 : 0;
    ogg_sync_clear(&sync);
    return pages;
}

} // namespace zj::sound::test
