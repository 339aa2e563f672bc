/*
 * Turns the calls of a frame into a stream of records, each made of a kind, a byte length and a
 * payload. Begin writes a header with a record count of zero, OnClear and OnDraw append records,
 * OnPresent fills in the count and Take hands the bytes over. Texture hashes, target ids and the
 * last states and bindings are remembered between calls, so that repeats are left out; a reader
 * must therefore apply the records in order. A failure ends the capture and keeps its reason for
 * Take.
 */
#include "platform/d3d9/FrameCaptureWriter.h"

namespace platform::d3d9 {

using capture::ERecord;

static_assert(sizeof(SVertex) == capture::kVertexBytes, "a capture stores the pipeline's vertices as they are");
// OnDraw copies the state arrays by the capture's counts, so a differing count would read past an
// array or lose states; this stops the build instead.
static_assert(capture::kRenderStates == kMaxRenderState + 1 && capture::kStages == kStageCount &&
    capture::kStageStates == kMaxStageState + 1 && capture::kSamplerStates == kMaxSamplerState + 1);

void CFrameCaptureWriter::Begin(const CPixelStore& backBuffer)
{
    *this = CFrameCaptureWriter{};
    m_on = true;
    // The back buffer gets its id here but is not yet in m_named, so its content is still written
    // when a call first draws into or clears it.
    m_targets.emplace(&backBuffer, 0);
    m_out.Bytes(capture::kMagic, sizeof(capture::kMagic));
    m_out.U32(capture::kVersion);
    m_out.U32(backBuffer.GetWidth());
    m_out.U32(backBuffer.GetHeight());
    m_out.U32(0); // records, written at the end
}

void CFrameCaptureWriter::BeginRecord(ERecord kind)
{
    m_out.U32(static_cast<std::uint32_t>(kind));
    // Remembers where the length goes until EndRecord knows it. There is one such slot, so records
    // cannot nest, and a texture has to be written before the record that refers to it begins.
    m_recordStart = m_out.Size();
    m_out.U32(0);
}

void CFrameCaptureWriter::EndRecord()
{
    // The length leaves out its own four bytes: with a 12-byte payload the stream has grown by 16
    // since m_recordStart, and 12 is stored.
    m_out.PatchU32(m_recordStart, static_cast<std::uint32_t>(m_out.Size() - m_recordStart - 4));
    ++m_records;
}

// Marks the capture as done so that Take reports the reason, and discards the partial stream. A
// caller that goes on after a possible failure has to test m_on again.
void CFrameCaptureWriter::Fail(const std::string& reason)
{
    m_on = false;
    m_done = true;
    m_error = reason;
    m_out.Get().clear();
}

std::uint64_t CFrameCaptureWriter::AddTexture(const CPixelStore& store)
{
    // Hashed at each use, because the content may have changed since the last draw; changed texels
    // give a new hash and so a new record.
    const std::uint64_t hash = capture::HashTexels(store.GetWidth(), store.GetHeight(), store.GetTexels());
    if (!m_textures.insert(hash).second)
        return hash;
    BeginRecord(ERecord::Texture);
    m_out.U64(hash);
    m_out.U32(store.GetWidth());
    m_out.U32(store.GetHeight());
    const std::size_t count = static_cast<std::size_t>(store.GetWidth()) * store.GetHeight();
    for (std::size_t i = 0; i < count; ++i)
        m_out.U32(store.GetTexels()[i]);
    EndRecord();
    return hash;
}

// A target is named with its content the first time, so that a replay starts from the
// pixels the frame started from.
void CFrameCaptureWriter::NameTarget(const CPixelStore& target)
{
    if (m_target == &target)
        return;
    m_target = &target;
    const auto known = m_targets.find(&target);
    // Ids count up from the back buffer's 0, so the map's size is the next free one.
    const std::uint32_t id = known != m_targets.end() ? known->second : static_cast<std::uint32_t>(m_targets.size());
    if (known == m_targets.end() && id >= capture::kMaxTargets)
        return Fail("the frame drew into more targets than a capture holds");
    m_targets.emplace(&target, id);
    // The content is read at this moment, so the call has to come before the clear or draw changes
    // the pixels. Later namings of the same target carry 0 instead of a hash.
    const std::uint64_t content = m_named.insert(id).second ? AddTexture(target) : 0;
    BeginRecord(ERecord::Target);
    m_out.U32(id);
    m_out.U32(target.GetWidth());
    m_out.U32(target.GetHeight());
    m_out.U32(static_cast<std::uint32_t>(target.GetFormat()));
    m_out.U64(content);
    EndRecord();
}

void CFrameCaptureWriter::OnClear(const CPixelStore& target, DWORD count, const D3DRECT* rects, DWORD flags,
    D3DCOLOR colour)
{
    if (!m_on)
        return;
    NameTarget(target);
    // NameTarget may have failed and emptied the stream, and a record must not be added after
    // that.
    if (!m_on)
        return;
    BeginRecord(ERecord::Clear);
    m_out.U32(flags);
    m_out.U32(colour);
    m_out.U32(count);
    for (DWORD i = 0; i < count; ++i) {
        for (LONG value : {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2})
            m_out.U32(static_cast<std::uint32_t>(value));
    }
    EndRecord();
}

void CFrameCaptureWriter::OnDraw(const SDrawSetup& setup, bool program, D3DPRIMITIVETYPE type, UINT primitiveCount,
    const std::vector<SVertex>& vertices)
{
    if (!m_on)
        return;
    if (program)
        return Fail("a draw ran a pixel program, which a capture does not hold");
    NameTarget(*setup.target);
    if (!m_on)
        return;
    const SDeviceStates& s = *setup.states;
    // All states as one flat list: render states, then each stage's states, then each stage's
    // sampler states. m_states starts empty, so the first draw of a capture writes them in any
    // case.
    std::vector<std::uint32_t> states(s.render, s.render + capture::kRenderStates);
    for (UINT i = 0; i < kStageCount; ++i)
        states.insert(states.end(), s.stage[i], s.stage[i] + capture::kStageStates);
    for (UINT i = 0; i < kStageCount; ++i)
        states.insert(states.end(), s.sampler[i], s.sampler[i] + capture::kSamplerStates);
    if (states != m_states) {
        m_states = states;
        BeginRecord(ERecord::States);
        for (std::uint32_t word : states)
            m_out.U32(word);
        EndRecord();
    }
    // A stage without a texture keeps 0. The hashes are gathered before the record begins, since
    // AddTexture may write records of its own.
    std::vector<std::uint64_t> bound(kStageCount, 0);
    for (UINT i = 0; i < kStageCount; ++i) {
        if (setup.textures[i])
            bound[i] = AddTexture(*setup.textures[i]);
    }
    if (bound != m_bound) {
        m_bound = bound;
        BeginRecord(ERecord::Textures);
        for (std::uint64_t hash : bound)
            m_out.U64(hash);
        EndRecord();
    }
    BeginRecord(ERecord::Draw);
    m_out.U32(static_cast<std::uint32_t>(type));
    m_out.U32(primitiveCount);
    m_out.U32(static_cast<std::uint32_t>(vertices.size()));
    for (const SVertex& v : vertices) {
        for (float f : {v.x, v.y, v.z, v.rhw})
            m_out.F32(f);
        m_out.U32(v.diffuse);
        m_out.U32(v.specular);
        m_out.F32(v.u);
        m_out.F32(v.v);
    }
    EndRecord();
}

void CFrameCaptureWriter::OnPresent()
{
    if (!m_on)
        return;
    // The last four bytes of the header are the count that Begin left at zero.
    m_out.PatchU32(capture::kHeaderBytes - 4, m_records);
    m_on = false;
    m_done = true;
}

bool CFrameCaptureWriter::Take(std::vector<std::uint8_t>* bytes, std::string* error)
{
    // A failed capture is not reset here, so asking again gives the same reason until the next
    // Begin. After a success the writer is as new.
    if (!m_done || !m_error.empty()) {
        *error = m_done ? m_error : (m_on ? "the frame has not been presented yet" : "no capture was asked for");
        return false;
    }
    *bytes = std::move(m_out.Get());
    *this = CFrameCaptureWriter{};
    return true;
}

} // namespace platform::d3d9
