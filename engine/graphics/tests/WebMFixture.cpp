/*
 * Turns a frame-by-frame spec into a playable file in memory and computes the colour a decoded
 * frame should have. EncodeVp8 paints flat or patterned pictures and compresses them with libvpx,
 * giving one entry per spec frame. BuildWebM wraps these in EBML elements, built from the inside
 * out because an element's size comes before its content, and BuildIvf writes the simpler IVF
 * layout. The spec can also ask for unusual files: missing tracks or duration, laced or empty
 * blocks, or pictures larger than the header says.
 */
#include "engine/graphics/tests/WebMFixture.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zj::test {

namespace {

using Bytes = std::vector<uint8_t>;

// EBML ids carry their own length in their leading bits, so they are written big-endian without
// leading zero bytes: 0x4286 gives 42 86 and 0xAE gives one byte. The test for shift 0 makes sure
// that at least one byte is written.
void PutId(Bytes& out, uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0 || shift == 0)
            out.push_back(static_cast<uint8_t>(id >> shift));
}

// Sizes always take eight bytes, which every EBML reader accepts.
void PutSize(Bytes& out, uint64_t size)
{
    // The first byte marks an eight-byte size and leaves 56 bits for the value: 300 becomes 01 00
    // 00 00 00 00 01 2C.
    out.push_back(0x01);
    for (int shift = 48; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(size >> shift));
}

// The payload must be complete when this is called, as its size is fixed here. Appending to the
// result afterwards adds a sibling, not a child.
Bytes Element(uint32_t id, const Bytes& payload)
{
    Bytes out;
    PutId(out, id);
    PutSize(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Writes eight bytes, highest first, whatever the value; EBML permits the leading zeros.
Bytes Uint(uint32_t id, uint64_t value)
{
    Bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8)
        payload.push_back(static_cast<uint8_t>(value >> shift));
    return Element(id, payload);
}

Bytes Float(uint32_t id, double value)
{
    uint64_t bits;
    // Copies the bit pattern without breaking aliasing rules. The shifts below then give
    // big-endian order on any host.
    std::memcpy(&bits, &value, sizeof bits);
    Bytes payload;
    for (int shift = 56; shift >= 0; shift -= 8)
        payload.push_back(static_cast<uint8_t>(bits >> shift));
    return Element(id, payload);
}

Bytes Text(uint32_t id, const std::string& text)
{
    return Element(id, Bytes(text.begin(), text.end()));
}

// The two arguments must be different vectors, since insert may not read from the vector it is
// growing.
void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Block header: track number (one-byte varint), 16-bit relative timecode, flags.
Bytes BlockPayload(uint8_t track, int16_t timecode, uint8_t flags, const Bytes& frame, bool laced)
{
    // The top bit marks a one-byte number, so this form suits small track numbers such as the 1
    // and 2 used here. The timecode goes through uint16_t so that a negative value is split as
    // plain bits.
    Bytes out{static_cast<uint8_t>(0x80 | track), static_cast<uint8_t>(static_cast<uint16_t>(timecode) >> 8),
              static_cast<uint8_t>(timecode), flags};
    if (laced) {
        out[3] |= 0x02; // Xiph lacing, two frames
        // The count is stored less one, so 1 means two frames. Just the first frame's size is
        // written; a reader takes the second from what is left of the block.
        out.push_back(1);
        size_t size = frame.size();
        // A size is a run of 255s closed by a smaller byte: 600 gives 255, 255, 90, and 255 gives
        // 255, 0. That is why the loop also runs when size equals 255.
        while (size >= 255) {
            out.push_back(255);
            size -= 255;
        }
        out.push_back(static_cast<uint8_t>(size));
        Append(out, frame);
    }
    Append(out, frame);
    return out;
}

// The video track has number 1 and the audio track 2, which must match the numbers passed to
// BlockPayload. The size written is spec.width by spec.height, not frameWidth by frameHeight, so
// the header can disagree with the pictures. With neither track the element is empty.
Bytes TrackEntries(const SWebMSpec& spec)
{
    Bytes tracks;
    if (spec.videoTrack) {
        Bytes video;
        Append(video, Uint(0xB0, spec.width));
        Append(video, Uint(0xBA, spec.height));
        Bytes entry;
        Append(entry, Uint(0xD7, 1));
        Append(entry, Uint(0x73C5, 1));
        Append(entry, Uint(0x83, 1));
        Append(entry, Text(0x86, "V_VP8"));
        Append(entry, Element(0xE0, video));
        Append(tracks, Element(0xAE, entry));
    }
    if (spec.audioTrack) {
        Bytes audio;
        Append(audio, Float(0xB5, 48000.0));
        Append(audio, Uint(0x9F, 1));
        Bytes entry;
        Append(entry, Uint(0xD7, 2));
        Append(entry, Uint(0x73C5, 2));
        Append(entry, Uint(0x83, 2));
        Append(entry, Text(0x86, "A_VORBIS"));
        Append(entry, Element(0xE1, audio));
        Append(tracks, Element(0xAE, entry));
    }
    return Element(0x1654AE6B, tracks);
}

// A simple block states a key frame in its flags. A block in a group has no such flag: there, the
// lack of a reference means key, so its flags stay 0.
Bytes VideoBlock(const SWebMSpec& spec, const SWebMFrameSpec& frame, const Bytes& data, int16_t timecode)
{
    if (frame.empty)
        return Element(0xA0, Uint(0x9B, 40)); // a group with a duration and no Block
    if (!spec.blockGroups)
        return Element(0xA3, BlockPayload(1, timecode, frame.key ? 0x80 : 0x00, data, spec.laced));
    Bytes group = Element(0xA1, BlockPayload(1, timecode, 0x00, data, spec.laced));
    if (!frame.key)
        Append(group, Uint(0xFB, 0xFF)); // any reference marks a non-key frame
    return Element(0xA0, group);
}

} // namespace

// Colours follow from the index alone, so a test can tell which frame is on show. Neighbours are
// at least 16 luma steps apart, and the remainders keep y in 40..219, u in 100..159 and v in
// 91..150. Frame 3 has y 88, u 127, v 129.
std::vector<SWebMFrameSpec> MakeFrames(uint32_t n, int64_t stepMs, uint32_t keyEvery)
{
    std::vector<SWebMFrameSpec> frames(n);
    for (uint32_t i = 0; i < n; ++i) {
        frames[i].time = i * stepMs;
        // With keyEvery 0 no frame is marked here, and the test also avoids a division by zero.
        frames[i].key = keyEvery != 0 && i % keyEvery == 0;
        frames[i].y = static_cast<uint8_t>(40 + (16 * i) % 180);
        frames[i].u = static_cast<uint8_t>(100 + (9 * i) % 60);
        frames[i].v = static_cast<uint8_t>(150 - (7 * i) % 60);
    }
    // Decoding has to start on a key frame, so the first is one in any case; an empty list has
    // none to mark.
    if (n != 0)
        frames[0].key = true;
    return frames;
}

SWebMSpec VideoSpec(uint32_t frames, int64_t stepMs, uint32_t keyEvery, uint32_t size)
{
    SWebMSpec spec;
    spec.width = spec.height = size;
    spec.frames = MakeFrames(frames, stepMs, keyEvery);
    // The last frame gets a full step as well: 8 frames of 40 ms give 320.
    spec.duration = static_cast<double>(frames * stepMs);
    return spec;
}

// Returns one entry per input frame, in order, with an empty vector for an empty frame. The
// callers rely on this when they pair the entries with spec.frames by index. Failures of the
// encoder are thrown as runtime_error.
std::vector<std::vector<uint8_t>> EncodeVp8(uint32_t width, uint32_t height,
                                            const std::vector<SWebMFrameSpec>& frames, uint32_t borderFrom,
                                            uint8_t borderY, bool textured)
{
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        throw std::runtime_error("vp8 encoder config");
    config.g_w = width;
    config.g_h = height;
    config.g_timebase.num = 1;
    // One tick per picture is enough for the encoder; the times a player sees are written by the
    // container code.
    config.g_timebase.den = 30;
    // Without lookahead each picture comes out of the call that put it in, which the one-packet
    // check below depends on.
    config.g_lag_in_frames = 0;
    // The encoder inserts no key frames on its own after the first picture, so the key marks in
    // the file agree with the stream.
    config.kf_mode = VPX_KF_DISABLED;
    config.rc_end_usage = VPX_CBR;
    config.rc_target_bitrate = 4000;
    config.rc_min_quantizer = 0;
    // A low ceiling on the quantizer keeps decoded colours close to the requested ones, within the
    // small margins the tests allow.
    config.rc_max_quantizer = 8;
    config.g_threads = 1;
    vpx_codec_ctx_t encoder;
    if (vpx_codec_enc_init(&encoder, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        throw std::runtime_error("vp8 encoder init");
    vpx_codec_control(&encoder, VP8E_SET_CPUUSED, 8);
    vpx_image_t image;
    if (vpx_img_alloc(&image, VPX_IMG_FMT_I420, width, height, 1) == nullptr)
        throw std::runtime_error("vp8 image");
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        const SWebMFrameSpec& frame = frames[i];
        if (frame.empty) { // not in the stream, so no other frame refers to it
            out.emplace_back();
            continue;
        }
        for (uint32_t row = 0; row < height; ++row) {
            uint8_t* luma = image.planes[0] + row * image.stride[0];
            // Rows from borderFrom on are painted over completely, earlier rows from that column
            // on. With width 80 and borderFrom 64 that is the last 16 columns. Testing borderFrom
            // against width keeps the unsigned subtraction from wrapping; 0 means no border.
            std::memset(luma, frame.y, width);
            if (borderFrom != 0 && row >= borderFrom)
                std::memset(luma, borderY, width);
            else if (borderFrom != 0 && borderFrom < width)
                std::memset(luma + borderFrom, borderY, width - borderFrom);
            // Replaces the flat luma and any border with a ramp that moves by 4 from frame to
            // frame. The largest value is 127 + 127 = 254, so it fits a byte.
            for (uint32_t x = 0; textured && x < width; ++x)
                luma[x] = static_cast<uint8_t>(frame.y / 2 + ((x + row + 4 * i) & 127));
        }
        // I420 chroma planes have half the size, rounded up so that an odd last row or column is
        // covered.
        for (uint32_t row = 0; row < (height + 1) / 2; ++row) {
            std::memset(image.planes[1] + row * image.stride[1], frame.u, (width + 1) / 2);
            std::memset(image.planes[2] + row * image.stride[2], frame.v, (width + 1) / 2);
        }
        const vpx_enc_frame_flags_t flags = frame.key ? VPX_EFLAG_FORCE_KF : 0;
        // Empty frames leave gaps in the timestamps, but the values still rise, as the encoder
        // requires.
        if (vpx_codec_encode(&encoder, &image, static_cast<vpx_codec_pts_t>(i), 1, flags, VPX_DL_REALTIME) !=
            VPX_CODEC_OK)
            throw std::runtime_error("vp8 encode");
        vpx_codec_iter_t iterator = nullptr;
        size_t before = out.size();
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&encoder, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            const uint8_t* data = static_cast<const uint8_t*>(packet->data.frame.buf);
            // Copied at once, because the packet's memory belongs to the encoder and is reused by
            // later calls.
            out.emplace_back(data, data + packet->data.frame.sz);
        }
        // No packet or more than one would shift the later entries against spec.frames.
        if (out.size() != before + 1)
            throw std::runtime_error("vp8 encoder gave no frame");
    }
    vpx_img_free(&image);
    vpx_codec_destroy(&encoder);
    return out;
}

std::vector<uint8_t> BuildWebM(const SWebMSpec& spec)
{
    // Zero means that the pictures have the size given in the header.
    const uint32_t frameWidth = spec.frameWidth != 0 ? spec.frameWidth : spec.width;
    const uint32_t frameHeight = spec.frameHeight != 0 ? spec.frameHeight : spec.height;
    // Without a video track the entries are empty but their count stays right, and the cluster
    // loop below still runs for the audio blocks.
    const auto encoded = spec.videoTrack ? EncodeVp8(frameWidth, frameHeight, spec.frames, spec.borderFrom, spec.borderY,
                                                     spec.textured)
                                         : std::vector<std::vector<uint8_t>>(spec.frames.size());

    Bytes header;
    Append(header, Uint(0x4286, 1));
    Append(header, Uint(0x42F7, 1));
    Append(header, Uint(0x42F2, 4));
    Append(header, Uint(0x42F3, 8));
    Append(header, Text(0x4282, "webm"));
    Append(header, Uint(0x4287, 2));
    Append(header, Uint(0x4285, 2));
    Bytes file = Element(0x1A45DFA3, header);

    Bytes segment;
    Bytes info;
    Append(info, Uint(0x2AD7B1, spec.timecodeScale));
    // A negative duration leaves the element out; zero is written as a real value.
    if (spec.duration >= 0)
        Append(info, Float(0x4489, spec.duration));
    Append(info, Text(0x4D80, "fixture"));
    Append(info, Text(0x5741, "fixture"));
    Append(segment, Element(0x1549A966, info));
    Append(segment, TrackEntries(spec));

    // At least 1, because a step of 0 would keep the cluster loop from ending.
    const uint32_t perCluster = std::max<uint32_t>(1, spec.framesPerCluster);
    for (size_t first = 0; first < spec.frames.size(); first += perCluster) {
        const int64_t clusterTime = spec.frames[first].time;
        Bytes cluster = Uint(0xE7, static_cast<uint64_t>(clusterTime));
        // The audio payload is 16 filler bytes, not encoded sound; it stands at the cluster's own
        // time, ahead of the video blocks.
        if (spec.audioTrack)
            Append(cluster, Element(0xA3, BlockPayload(2, 0, 0x80, Bytes(16, 0x55), false)));
        for (size_t i = first; i < std::min(spec.frames.size(), first + perCluster); ++i) {
            // Block times are relative to the cluster: with clusters of 4 and a 40 ms step, frame
            // 6 has 240 - 160 = 80. A cluster may span at most 32767 units, the range of int16_t.
            const auto timecode = static_cast<int16_t>(spec.frames[i].time - clusterTime);
            if (spec.videoTrack)
                Append(cluster, VideoBlock(spec, spec.frames[i], encoded[i], timecode));
        }
        Append(segment, Element(0x1F43B675, cluster));
    }
    Append(file, Element(0x18538067, segment));
    return file;
}

// Uses just the size and the frames of the spec; borders, texture and the separate picture size
// have no effect here.
std::vector<uint8_t> BuildIvf(const SWebMSpec& spec)
{
    const auto encoded = EncodeVp8(spec.width, spec.height, spec.frames);
    Bytes out;
    // IVF is little-endian, unlike the EBML writers above.
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    out.insert(out.end(), {'D', 'K', 'I', 'F'});
    put16(0);
    // The header's own length, which the fields up to the loop add up to: 4 + 2 + 2 + 4 + 2 + 2 +
    // 4 * 4 = 32.
    put16(32);
    out.insert(out.end(), {'V', 'P', '8', '0'});
    put16(spec.width);
    put16(spec.height);
    put32(1000); // rate
    put32(1);    // scale: pts in ms
    put32(static_cast<uint32_t>(encoded.size()));
    put32(0);
    for (size_t i = 0; i < encoded.size(); ++i) {
        // Each frame has a 12-byte header: its size, then a 64-bit time written low half first.
        // Empty frames are written too, with size 0, in line with the frame count above.
        put32(static_cast<uint32_t>(encoded[i].size()));
        const uint64_t pts = static_cast<uint64_t>(spec.frames[i].time);
        put32(static_cast<uint32_t>(pts));
        put32(static_cast<uint32_t>(pts >> 32));
        Append(out, encoded[i]);
    }
    return out;
}

// Converts limited-range YUV in fixed point: the factors are scaled by 256, and 128 is added to
// round before the shift. With neutral chroma, y 16 gives 0 and y 235 gives 65390 >> 8 = 255.
// Strong chroma can leave the range, so results are clamped: y 40 with u 100 gives blue -28, which
// becomes 0.
void ExpectedBgra(uint8_t y, uint8_t u, uint8_t v, uint8_t out[4])
{
    const int c = 298 * (y - 16), du = u - 128, dv = v - 128;
    out[0] = static_cast<uint8_t>(std::clamp((c + 516 * du + 128) >> 8, 0, 255));
    out[1] = static_cast<uint8_t>(std::clamp((c - 100 * du - 208 * dv + 128) >> 8, 0, 255));
    out[2] = static_cast<uint8_t>(std::clamp((c + 409 * dv + 128) >> 8, 0, 255));
    out[3] = 255;
}

} // namespace zj::test
