#include "engine/graphics/WebMStream.h"

#include <vpx/vp8dx.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <exception>
#include <limits>

namespace zj::graphics {

namespace {

// A block of any track, as the parser reports it.
struct SParsedBlock {
    uint64_t track = 0;
    int64_t timecode = 0; // cluster + block, in timecode-scale units
    bool key = false;
    bool hasFrame = false;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Collects the segment info, the first video track and every block's frame 0.
class CIndexCallback : public webm::Callback {
public:
    explicit CIndexCallback(const ZJMkvReader& reader) : m_reader(reader) {}

    // Parts the index does not use are skipped unread, and so is any element other than
    // the segment, a cluster or a block group that claims more bytes than the file holds
    // (the parser would otherwise allocate for the claim).
    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        const webm::Id id = metadata.id;
        const bool unused = id == webm::Id::kCues || id == webm::Id::kChapters || id == webm::Id::kTags ||
                            id == webm::Id::kCodecPrivate;
        const bool streamed = id == webm::Id::kSegment || id == webm::Id::kCluster || id == webm::Id::kBlockGroup;
        const bool oversized = metadata.size != webm::kUnknownElementSize &&
                               !m_reader.Contains(metadata.position + metadata.header_size, metadata.size);
        *action = unused || (oversized && !streamed) ? webm::Action::kSkip : webm::Action::kRead;
        return Ok();
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        m_scale = info.timecode_scale.value();
        m_duration = info.duration.is_present() ? info.duration.value() : 0.0;
        return Ok();
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& track) override
    {
        if (m_hasVideo || track.track_type.value() != webm::TrackType::kVideo)
            return Ok();
        m_hasVideo = true;
        m_track = track.track_number.value();
        m_width = track.video.value().pixel_width.value();
        m_height = track.video.value().pixel_height.value();
        return Ok();
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override
    {
        m_clusterTime = cluster.timecode.value();
        *action = webm::Action::kRead;
        return Ok();
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override
    {
        Begin(block);
        m_block.key = block.is_key_frame;
        *action = webm::Action::kRead;
        return Ok();
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        Finish();
        return Ok();
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        Begin(block);
        *action = webm::Action::kRead;
        return Ok();
    }

    // A Block's key flag is known only at the end of its group: a group without a
    // ReferenceBlock holds a key frame.
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        if (m_inBlock) {
            m_block.key = group.references.empty();
            Finish();
        }
        return Ok();
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, uint64_t* remaining) override
    {
        // Only frame 0 of a block is decoded, and only when its bytes are all there.
        if (m_inBlock && !m_block.hasFrame && m_reader.Contains(metadata.position, metadata.size)) {
            m_block.hasFrame = true;
            m_block.offset = metadata.position;
            m_block.size = metadata.size;
        }
        return webm::Callback::OnFrame(metadata, reader, remaining);
    }

    bool HasVideo() const { return m_hasVideo; }
    uint64_t GetTrack() const { return m_track; }
    uint64_t GetWidth() const { return m_width; }
    uint64_t GetHeight() const { return m_height; }
    uint64_t GetScale() const { return m_scale; }
    double GetDuration() const { return m_duration; }
    const std::vector<SParsedBlock>& GetBlocks() const { return m_blocks; }

    // A block that was begun but not finished (a file that ends inside it) is dropped.
    void Abandon() { m_inBlock = false; }

private:
    static webm::Status Ok() { return webm::Status(webm::Status::kOkCompleted); }

    void Begin(const webm::Block& block)
    {
        m_inBlock = true;
        m_block = SParsedBlock{};
        m_block.track = block.track_number;
        // A cluster time past any real length is held where adding the block's offset
        // cannot overflow; times that large come out as the longest anyway.
        const auto cluster = static_cast<int64_t>(std::min<uint64_t>(m_clusterTime, INT64_MAX / 2));
        m_block.timecode = cluster + block.timecode;
    }

    void Finish()
    {
        if (m_block.hasFrame)
            m_blocks.push_back(m_block);
        m_inBlock = false;
    }

    const ZJMkvReader& m_reader;
    uint64_t m_scale = 1000000;
    double m_duration = 0;
    bool m_hasVideo = false;
    uint64_t m_track = 0;
    uint64_t m_width = 0;
    uint64_t m_height = 0;
    uint64_t m_clusterTime = 0;
    bool m_inBlock = false;
    SParsedBlock m_block;
    std::vector<SParsedBlock> m_blocks;
};

// Timecode-scale units to ms, saturating instead of wrapping on hostile values.
int64_t ToMilliseconds(long double units, uint64_t scale)
{
    const long double ms = units * static_cast<long double>(scale) / 1000000.0L;
    if (!(ms > 0))
        return 0;
    if (ms >= static_cast<long double>(std::numeric_limits<int64_t>::max() / 2))
        return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(ms);
}

// Parsing ends well at the end of the data, also inside the last cluster.
bool ParsedWell(const webm::Status& status)
{
    return status.completed_ok() || status.code == webm::Status::kEndOfFile;
}

} // namespace

CWebMStream::~CWebMStream()
{
    Close();
}

bool CWebMStream::Open(const uint8_t* data, uint32_t size)
{
    Close();
    if (data == nullptr || size == 0 || m_reader.OpenMemory(data, size) != 0)
        return false;
    CIndexCallback index(m_reader);
    webm::Status status(webm::Status::kInvalidElementValue);
    try {
        webm::WebmParser parser;
        status = parser.Feed(&index, &m_reader);
    } catch (const std::exception&) {
        // Out of memory for what the file claims: not a playable file.
    }
    index.Abandon();
    if (!ParsedWell(status) || !index.HasVideo() || index.GetScale() == 0) {
        Close();
        return false;
    }
    m_trackNumber = index.GetTrack();
    m_width = static_cast<int64_t>(std::min<uint64_t>(index.GetWidth(), 0x7fffffff));
    m_height = static_cast<int64_t>(std::min<uint64_t>(index.GetHeight(), 0x7fffffff));
    m_duration = ToMilliseconds(index.GetDuration(), index.GetScale());

    uint64_t largest = 0;
    for (const SParsedBlock& block : index.GetBlocks()) {
        if (block.track != m_trackNumber)
            continue;
        SWebMFrame frame;
        frame.time = block.timecode < 0 ? 0 : ToMilliseconds(block.timecode, index.GetScale());
        frame.key = block.key;
        frame.offset = block.offset;
        frame.size = block.size;
        largest = std::max(largest, block.size);
        m_frames.push_back(frame);
    }
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int64_t end = i + 1 < m_frames.size() ? m_frames[i + 1].time : m_duration;
        m_frames[i].duration = std::max<int64_t>(0, end - m_frames[i].time);
    }
    m_cursor = std::make_unique<CWebMBlockCursor>(&m_frames, m_trackNumber, m_duration);
    m_frameBuffer.resize(static_cast<size_t>(largest));

    if (vpx_codec_dec_init(&m_decoder, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
        Close();
        return false;
    }
    m_decoderReady = true;
    m_open = true;
    return true;
}

void CWebMStream::Close()
{
    m_cursor.reset();
    m_reader = ZJMkvReader();
    m_frameBuffer = std::vector<uint8_t>();
    m_frames = std::vector<SWebMFrame>();
    if (m_decoderReady)
        vpx_codec_destroy(&m_decoder);
    m_decoderReady = false;
    m_image = nullptr;
    m_open = false;
    m_trackNumber = 0;
    m_duration = m_width = m_height = 0;
    m_decodeCount = 0;
}

void CWebMStream::Decode(const SWebMFrame& frame)
{
    if (!m_decoderReady || frame.size > m_frameBuffer.size())
        return;
    if (m_reader.Read(static_cast<int64_t>(frame.offset), static_cast<int64_t>(frame.size), m_frameBuffer.data()) != 0)
        return;
    ++m_decodeCount;
    // The decoder's last picture lives only until this decode: a damaged frame may free it.
    m_image = nullptr;
    // The track's size is checked by whoever shows the video; a key frame may be larger
    // (the picture is cut to the track), but one past both that and kMaxFrameSide would
    // cost the decoder memory and time for a size nothing checked: it is not decoded.
    vpx_codec_stream_info_t info{};
    info.sz = sizeof(info);
    if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), m_frameBuffer.data(), static_cast<unsigned int>(frame.size),
                                   &info) == VPX_CODEC_OK &&
        info.is_kf &&
        (info.w > std::max<int64_t>(m_width, kMaxFrameSide) || info.h > std::max<int64_t>(m_height, kMaxFrameSide)))
        return;
    if (vpx_codec_decode(&m_decoder, m_frameBuffer.data(), static_cast<unsigned int>(frame.size), nullptr, 1) !=
        VPX_CODEC_OK)
        return;
    // The decoder hands each picture out once; it stays valid until the next decode.
    vpx_codec_iter_t iterator = nullptr;
    if (const vpx_image_t* image = vpx_codec_get_frame(&m_decoder, &iterator))
        m_image = image;
}

void CWebMStream::DecodeNext()
{
    if (!m_open)
        return;
    if (const SWebMFrame* frame = m_cursor->Next())
        Decode(*frame);
}

void CWebMStream::DecodeCurrent()
{
    if (!m_open)
        return;
    if (const SWebMFrame* frame = m_cursor->Current())
        Decode(*frame);
}

size_t CWebMStream::DecodedIndex() const
{
    return m_cursor->IsAtStart() ? CWebMBlockCursor::kNone : m_cursor->GetPosition();
}

void CWebMStream::Seek(int64_t t)
{
    if (!m_open || m_duration < t)
        return;
    const size_t before = DecodedIndex();
    bool decode = false;
    uint32_t count = 0;
    if (!m_cursor->FindKeyFrameFor(t, &decode, &count, before))
        return;
    if (!decode) {
        if (m_cursor->GetPosition() != before)
            DecodeCurrent();
        return;
    }
    // The count includes the starting frame, which the decoder may already hold.
    if (m_cursor->GetPosition() != before)
        DecodeCurrent();
    for (uint32_t i = 1; i < count; ++i)
        DecodeNext();
}

uint32_t CWebMStream::DecodeAhead()
{
    if (!m_open)
        return 0;
    m_cursor->Push();
    uint32_t count = 0;
    while (const SWebMFrame* frame = m_cursor->Next()) {
        Decode(*frame);
        ++count;
        if (frame->duration != 0)
            break;
    }
    m_cursor->Pop();
    return count;
}

void CWebMStream::Skip(uint32_t count)
{
    if (!m_open)
        return;
    for (uint32_t i = 0; i < count && m_cursor->Next() != nullptr; ++i) {
    }
}

void CWebMStream::PeekNextInterval(int64_t* time, int64_t* duration)
{
    *time = 0;
    *duration = 0;
    if (!m_open)
        return;
    m_cursor->Peek(time, duration);
    if (*duration != 0)
        return;
    m_cursor->Push();
    if (m_cursor->Next() != nullptr)
        m_cursor->Peek(time, duration);
    m_cursor->Pop();
}

} // namespace zj::graphics
