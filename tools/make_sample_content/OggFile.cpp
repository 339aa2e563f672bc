#include "tools/make_sample_content/OggFile.h"

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace zj::tools::sample {

namespace {

// The libvorbis and libogg states of one encoding, cleared in reverse order.
class CEncoder {
public:
    CEncoder(int rate, float quality, int serial)
    {
        vorbis_info_init(&m_info);
        if (vorbis_encode_init_vbr(&m_info, 1, rate, quality) != 0) {
            vorbis_info_clear(&m_info);
            throw std::runtime_error("libvorbisenc refuses the rate or the quality");
        }
        vorbis_comment_init(&m_comment);
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, serial);
    }
    ~CEncoder()
    {
        ogg_stream_clear(&m_stream);
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    void WriteHeaders()
    {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&m_stream, &identification);
        ogg_stream_packetin(&m_stream, &comments);
        ogg_stream_packetin(&m_stream, &codebooks);
        // The audio starts on a page of its own, as the format asks.
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0)
            Append(page);
    }

    void WriteSamples(const std::vector<float>& values)
    {
        constexpr size_t kChunk = 1024;
        for (size_t at = 0; at < values.size(); at += kChunk) {
            const size_t count = std::min(kChunk, values.size() - at);
            float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                buffer[0][i] = values[at + i];
            vorbis_analysis_wrote(&m_dsp, static_cast<int>(count));
            Drain();
        }
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain();
    }

    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    void Drain()
    {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&m_stream, &page) != 0)
                    Append(page);
            }
        }
    }

    void Append(const ogg_page& page)
    {
        m_bytes.insert(m_bytes.end(), page.header, page.header + page.header_len);
        m_bytes.insert(m_bytes.end(), page.body, page.body + page.body_len);
    }

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
    std::vector<uint8_t> m_bytes;
};

} // namespace

std::vector<uint8_t> EncodeOgg(const CSamples& samples, float quality, int serial)
{
    if (samples.values.empty())
        throw std::runtime_error("a sound without samples");
    CEncoder encoder(samples.rate, quality, serial);
    encoder.WriteHeaders();
    encoder.WriteSamples(samples.values);
    return encoder.Take();
}

} // namespace zj::tools::sample
