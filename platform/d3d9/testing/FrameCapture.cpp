/*
 * Turns the bytes of a capture into an SFrameCapture or refuses them with a message.
 * CCaptureParser makes a single pass: the header, then each record through ParseRecord to the
 * parser of its kind, all sharing the cursor m_in. Texture records enter their hash in
 * m_textureIndex, and later Target and Textures records turn hashes into indices through it, so
 * the order of records matters. Once the list of calls is complete, MarkRestores decides which
 * targets need their first content drawn; a failed parse leaves the capture empty.
 */
#include "platform/d3d9/testing/FrameCapture.h"

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/DeviceCaps.h"

#include <fstream>
#include <map>

namespace platform::d3d9test {
namespace {

using namespace d3d9::capture;

// The most bytes a capture can hold: its texels and a bound on everything else.
constexpr std::uint64_t kMaxFileBytes = kMaxTexelBytes + (std::uint64_t{kMaxVertices} * kVertexBytes) * 4 + (64u << 20);

SCaptureCall MakeCall(ERecord kind)
{
    SCaptureCall call;
    call.kind = kind;
    return call;
}

bool IsTargetFormat(std::uint32_t format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

// Writes straight into the caller's capture through a reference and reads the caller's bytes in
// place, so both must outlive the parser.
class CCaptureParser {
public:
    CCaptureParser(const std::vector<std::uint8_t>& bytes, SFrameCapture* capture)
        : m_in(bytes.data(), bytes.size()), m_capture(*capture)
    {
    }

    bool Parse(std::string* error)
    {
        if (!ParseAll()) {
            *error = m_error;
            // The records read before the fault are dropped, so a caller cannot replay half a
            // frame.
            m_capture = SFrameCapture{};
            return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& what)
    {
        m_error = "capture refused: " + what;
        return false;
    }

    // The index counts from 0 and the offset is that of the record's own header, not of the field
    // that failed.
    bool FailRecord(const std::string& what)
    {
        return Fail("record " + std::to_string(m_index) + " at byte " + std::to_string(m_recordOffset) + ": " + what);
    }

    bool ParseAll()
    {
        // This comes before the header's reads, whose answers are not tested one by one.
        if (m_in.Left() < kHeaderBytes)
            return Fail("truncated: " + std::to_string(m_in.Left()) + " bytes are shorter than the header");
        if (std::memcmp(m_in.Here(), kMagic, sizeof(kMagic)) != 0)
            return Fail("not a frame capture");
        m_in.Skip(sizeof(kMagic));
        std::uint32_t version = 0, records = 0;
        m_in.U32(&version);
        m_in.U32(&m_capture.width);
        m_in.U32(&m_capture.height);
        m_in.U32(&records);
        if (version != kVersion)
            return Fail("version " + std::to_string(version) + " is not " + std::to_string(kVersion));
        if (!SideFits(m_capture.width, kMaxTargetSide) || !SideFits(m_capture.height, kMaxTargetSide))
            return Fail("back buffer size too large or empty");
        if (records > kMaxRecords)
            return Fail(std::to_string(records) + " records, more than " + std::to_string(kMaxRecords));
        // The loop counter is a member so that FailRecord can name the record.
        for (m_index = 0; m_index < records; ++m_index) {
            if (!ParseRecord())
                return false;
        }
        if (m_in.Left() != 0)
            return Fail(std::to_string(m_in.Left()) + " bytes after the last record");
        // Runs last because the decision for a target depends on the calls after it.
        MarkRestores();
        return true;
    }

    // A target's first content matters unless the next call on it clears it whole.
    void MarkRestores()
    {
        std::vector<SCaptureCall>& calls = m_capture.calls;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // A content of -1 belongs to a target named before, which already holds what earlier
            // calls drew.
            if (calls[i].kind != ERecord::Target || calls[i].content < 0)
                continue;
            std::size_t next = i + 1;
            // States and Textures records change no pixels, so the search steps over them. Target,
            // States, Clear needs no restore; Target, States, Draw does, and so does a target that
            // ends the list.
            while (next < calls.size() && (calls[next].kind == ERecord::States || calls[next].kind == ERecord::Textures))
                ++next;
            // No rectangles means the whole target; a clear of some rectangles, or one without the
            // target flag, leaves old pixels visible.
            const bool cleared = next < calls.size() && calls[next].kind == ERecord::Clear && calls[next].rects.empty() &&
                (calls[next].flags & D3DCLEAR_TARGET);
            calls[i].restore = !cleared;
        }
    }

    // Refusing 0 also keeps width 0 free to mark a target id that was never named.
    static bool SideFits(std::uint32_t side, std::uint32_t limit) { return side >= 1 && side <= limit; }

    bool ParseRecord()
    {
        m_recordOffset = m_in.Offset();
        std::uint32_t kind = 0, size = 0;
        if (!m_in.U32(&kind) || !m_in.U32(&size))
            return FailRecord("truncated in its header");
        // Tested before the size is added to the offset, so end cannot lie beyond the data.
        if (size > m_in.Left())
            return FailRecord("truncated: declares " + std::to_string(size) + " bytes, " + std::to_string(m_in.Left()) +
                " are left");
        const std::size_t end = m_in.Offset() + size;
        m_size = size;
        bool parsed = false;
        switch (static_cast<ERecord>(kind)) {
        case ERecord::Texture:
            parsed = ParseTexture();
            break;
        case ERecord::Target:
            parsed = ParseTarget();
            break;
        case ERecord::Clear:
            parsed = ParseClear();
            break;
        case ERecord::States:
            parsed = ParseStates();
            break;
        case ERecord::Textures:
            parsed = ParseTextures();
            break;
        case ERecord::Draw:
            parsed = ParseDraw();
            break;
        default:
            return FailRecord("unknown call " + std::to_string(kind));
        }
        // Expect compares the declared size with the computed one; this compares it with what was
        // really read, so a parser whose reads and size formula disagree is caught here. A failed
        // parse has set its own message already.
        if (parsed && m_in.Offset() != end)
            return FailRecord("its size does not match its content");
        return parsed;
    }

    // The payload must be exactly bytes long.
    bool Expect(std::uint64_t bytes)
    {
        // FailRecord answers false, so the message is set and the result can be chained in a
        // condition.
        return bytes == m_size || FailRecord("size " + std::to_string(m_size) + ", its content needs " + std::to_string(bytes));
    }

    bool ParseTexture()
    {
        SCaptureTexture texture{};
        // The maximum turns Expect into a test for at least 16 bytes: a size of 80 is compared
        // with itself and passes, a size of 10 is compared with 16 and fails. The exact size is
        // tested once width and height are known.
        if (!Expect(std::max<std::uint64_t>(m_size, 16)) || !m_in.U64(&texture.hash) || !m_in.U32(&texture.width) ||
            !m_in.U32(&texture.height))
            return FailRecord("texture header too short");
        if (!SideFits(texture.width, kMaxTargetSide) || !SideFits(texture.height, kMaxTargetSide))
            return FailRecord("texture size too large or empty");
        // Computed in 64 bits, since the product of two sides and 4 could overflow 32. A 2 x 3
        // texture has 24 bytes of texels, so its record must declare 40.
        const std::uint64_t texelBytes = std::uint64_t{texture.width} * texture.height * 4;
        if (m_texelBytes + texelBytes > kMaxTexelBytes)
            return FailRecord("the textures' sizes add up to more than a capture holds");
        // ParseRecord has shown that the declared size is present in the data, so an exact match
        // here bounds the allocation below and lets the texel reads go untested.
        if (!Expect(16 + texelBytes))
            return false;
        m_texelBytes += texelBytes;
        texture.texels.resize(static_cast<std::size_t>(texelBytes / 4));
        for (std::uint32_t& texel : texture.texels)
            m_in.U32(&texel);
        // Later records name the texture by this hash, so it has to describe the texels really
        // stored.
        if (HashTexels(texture.width, texture.height, texture.texels.data()) != texture.hash)
            return FailRecord("texture content does not match its hash");
        // The index is the position the texture takes in the push below. A repeated hash keeps its
        // first index, as emplace does not overwrite.
        m_textureIndex.emplace(texture.hash, static_cast<int>(m_capture.textures.size()));
        m_capture.textures.push_back(std::move(texture));
        return true;
    }

    // The index of a texture stored before, -1 for hash 0; false for an unknown one.
    bool Lookup(std::uint64_t hash, int* index)
    {
        *index = -1;
        if (hash == 0)
            return true;
        const auto found = m_textureIndex.find(hash);
        if (found == m_textureIndex.end())
            return FailRecord("names a texture that no record before it holds");
        *index = found->second;
        return true;
    }

    bool ParseTarget()
    {
        SCaptureCall call = MakeCall(ERecord::Target);
        std::uint64_t content = 0;
        // Four 32-bit words and one 64-bit hash: 4 * 4 + 8 = 24.
        if (!Expect(24))
            return false;
        m_in.U32(&call.target);
        m_in.U32(&call.width);
        m_in.U32(&call.height);
        m_in.U32(&call.format);
        m_in.U64(&content);
        // The id sizes the targets table below, so it is bounded first.
        if (call.target >= kMaxTargets)
            return FailRecord("target id " + std::to_string(call.target) + " out of range");
        if (!SideFits(call.width, kMaxTargetSide) || !SideFits(call.height, kMaxTargetSide) || !IsTargetFormat(call.format))
            return FailRecord("target size or format not supported");
        // Target 0 is the back buffer, which the replayer creates from the header's size.
        if (call.target == 0 && (call.width != m_capture.width || call.height != m_capture.height))
            return FailRecord("the back buffer's size differs from the header's");
        if (!Lookup(content, &call.content))
            return false;
        auto& targets = m_capture.targets;
        const bool known = call.target < targets.size() && targets[call.target].width != 0;
        // Exactly one of the two must hold. Both true is content for a known target, both false is
        // a new target without any; a new target with content or a known one without it passes.
        if (known == (call.content >= 0))
            return FailRecord(known ? "content for a target named before" : "a new target without its content");
        if (known) {
            const SFrameCapture::STarget& target = targets[call.target];
            if (target.width != call.width || target.height != call.height || target.format != call.format)
                return FailRecord("a target's size or format changed");
        } else {
            const SCaptureTexture& texture = m_capture.textures[static_cast<std::size_t>(call.content)];
            if (texture.width != call.width || texture.height != call.height)
                return FailRecord("the target's content is not of its size");
            // Ids may arrive in any order: if the first one is 3, the table grows to 4 and ids 0
            // to 2 keep width 0, meaning not named yet.
            if (targets.size() <= call.target)
                targets.resize(call.target + 1, SFrameCapture::STarget{0, 0, 0});
            targets[call.target] = {call.width, call.height, call.format};
        }
        m_hasTarget = true;
        m_capture.calls.push_back(std::move(call));
        return true;
    }

    bool ParseClear()
    {
        SCaptureCall call = MakeCall(ERecord::Clear);
        std::uint32_t count = 0;
        // The same test for a minimum size as in ParseTexture, here for the 12 bytes up to the
        // count.
        if (!Expect(std::max<std::uint64_t>(m_size, 12)) || !m_in.U32(&call.flags) || !m_in.U32(&call.colour) ||
            !m_in.U32(&count))
            return FailRecord("clear too short");
        if (count > kMaxClearRects)
            return FailRecord(std::to_string(count) + " rectangles, more than " + std::to_string(kMaxClearRects));
        // Two rectangles of four words each need 12 + 32 = 44 bytes. The count was limited above,
        // before anything is allocated for it.
        if (!Expect(12 + std::uint64_t{count} * 16) || !NeedTarget())
            return false;
        call.rects.resize(count);
        for (auto& rect : call.rects) {
            for (std::int32_t& value : rect) {
                std::uint32_t word = 0;
                m_in.U32(&word);
                // Coordinates are signed but stored as plain words, so 0xFFFFFFFF comes back as
                // -1.
                value = static_cast<std::int32_t>(word);
            }
        }
        m_capture.calls.push_back(std::move(call));
        return true;
    }

    // A clear or draw needs a target to land on; m_hasTarget is set by the first accepted Target
    // record and not cleared again.
    bool NeedTarget() { return m_hasTarget || FailRecord("drawn before any target was named"); }

    bool ParseStates()
    {
        SCaptureCall call = MakeCall(ERecord::States);
        // The number of words is fixed, which lets the replayer walk them by position without a
        // bounds test.
        if (!Expect(std::uint64_t{kStateWords} * 4))
            return false;
        call.states.resize(kStateWords);
        for (std::uint32_t& word : call.states)
            m_in.U32(&word);
        m_capture.calls.push_back(std::move(call));
        return true;
    }

    bool ParseTextures()
    {
        SCaptureCall call = MakeCall(ERecord::Textures);
        if (!Expect(std::uint64_t{kStages} * 8))
            return false;
        for (int& index : call.textures) {
            std::uint64_t hash = 0;
            m_in.U64(&hash);
            // Hash 0 passes as -1, an empty stage; an unknown hash ends the parse, so each stored
            // index is -1 or valid.
            if (!Lookup(hash, &index))
                return false;
        }
        m_capture.calls.push_back(std::move(call));
        return true;
    }

    bool ParseDraw()
    {
        SCaptureCall call = MakeCall(ERecord::Draw);
        std::uint32_t count = 0;
        if (!Expect(std::max<std::uint64_t>(m_size, 12)) || !m_in.U32(&call.primitiveType) || !m_in.U32(&call.primitives) ||
            !m_in.U32(&count))
            return FailRecord("draw too short");
        if (call.primitiveType < D3DPT_POINTLIST || call.primitiveType > D3DPT_TRIANGLEFAN || call.primitives == 0)
            return FailRecord("primitive type or count not valid");
        // The vertex count has to be what the type and primitive count call for, because the
        // replay's draw passes only the latter two: 2 triangles take 6 vertices as a list, 4 as a
        // strip.
        if (count > kMaxVertices || d3d9::VertexTotal(call.primitiveType, call.primitives) != count)
            return FailRecord(std::to_string(count) + " vertices do not make " + std::to_string(call.primitives) +
                " primitives within the limit");
        if (!Expect(12 + std::uint64_t{count} * kVertexBytes) || !NeedTarget())
            return false;
        call.vertices.resize(count);
        for (SCaptureVertex& v : call.vertices) {
            for (float* f : {&v.x, &v.y, &v.z, &v.rhw})
                m_in.F32(f);
            m_in.U32(&v.diffuse);
            m_in.U32(&v.specular);
            m_in.F32(&v.u);
            m_in.F32(&v.v);
        }
        m_capture.calls.push_back(std::move(call));
        return true;
    }

    d3d9::capture::CByteReader m_in;
    SFrameCapture& m_capture;
    std::string m_error;
    std::uint32_t m_index = 0;
    std::size_t m_recordOffset = 0;
    // Payload bytes the current record declares, without the 8 bytes of its header.
    std::uint32_t m_size = 0;
    // Running sum over the accepted textures, so that many small ones meet the same limit as one
    // large one.
    std::uint64_t m_texelBytes = 0;
    bool m_hasTarget = false;
    // From a texture's hash to its position in m_capture.textures.
    std::map<std::uint64_t, int> m_textureIndex;
};

} // namespace

bool ReadFrameCapture(const std::vector<std::uint8_t>& bytes, SFrameCapture* capture, std::string* error)
{
    *capture = SFrameCapture{};
    return CCaptureParser(bytes, capture).Parse(error);
}

bool ReadFrameCaptureFile(const std::string& path, SFrameCapture* capture, std::string* error)
{
    // Opened at its end, so that tellg gives the file's size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *error = "capture refused: cannot open it";
        return false;
    }
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1, which the first test catches; the second keeps an oversized file
    // from being read into memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        *error = "capture refused: larger than a capture can be";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        *error = "capture refused: cannot read it";
        return false;
    }
    return ReadFrameCapture(bytes, capture, error);
}

} // namespace platform::d3d9test
