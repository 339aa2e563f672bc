/*
 * Moves one byte range of an HTTP download into its place in the target file. CreateSession must
 * succeed before Start, since it makes the session and sizes the buffer. After that OnReceive
 * collects chunks, NeedsWrite tells when they should go out, and WriteBuffer stores them at
 * m_CurPos and advances it, which empties the buffer for the next chunks.
 */
#include "filedownloader/src/Block.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/File.h"
#include "netlib/src/ISessionManager.h"

#include <cstring>
#include <utility>

namespace filedownloader {

using gemk::log::Level;

Block::~Block()
{
    CancelOperation();
}

bool Block::CreateSession(int pool)
{
    if (m_Session)
        return true;
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<netlib::ISessionManager> netLib = entry ? entry->GetNetLib() : nullptr;
    if (!netLib) {
        GEMK_LOG(Level::Error).Message("No network library for the block's session");
        return false;
    }
    m_Session = netLib->CreateHttpSession("", pool);
    if (!m_Session)
        return false;
    // The extra chunk leaves room for one more full receive when the fill is just at the 65536
    // mark, 81920 bytes in all.
    m_Buffer.resize(kBufferSize + kMaxChunkSize);
    return true;
}

bool Block::Start(netlib::HttpRequest request, uint64_t start, uint64_t end, const netlib::HttpStateCallback& callback)
{
    // The HTTP layer's range is signed with an inclusive end; an end of 0 is none.
    if (start != kNoPosition)
        request.rangeBegin = static_cast<int64_t>(start);
    // The range [0, 1000) is requested as bytes 0 to 999.
    if (end != kNoPosition && end != 0)
        request.rangeEnd = static_cast<int64_t>(end - 1);
    m_State = kRunningState;
    m_StartPos = m_CurPos = start == kNoPosition ? 0 : start;
    m_EndPos = end == kNoPosition ? 0 : end;
    m_BufferFill = 0;
    if (!m_Session) {
        GEMK_LOG(Level::Error).Message("Block started without a session");
        m_Operation.reset();
        return false;
    }
    m_Operation = m_Session->CreateOperation(std::move(request), callback);
    return m_Operation != nullptr;
}

void Block::CancelOperation()
{
    // The local pointer keeps the operation alive until Cancel returns, even if m_Operation is
    // reset meanwhile.
    if (const std::shared_ptr<netlib::IHttpOperation> operation = m_Operation)
        operation->Cancel();
}

bool Block::OnReceive(const void* data, uint32_t size)
{
    // Added in 64 bits so that a huge size cannot wrap round and pass the check.
    const uint64_t needed = uint64_t{m_BufferFill} + size;
    GEMK_CHECK_LE(needed, kBufferSize + kMaxChunkSize, "WriteBuffer were not called, buffer overflow");
    if (needed > m_Buffer.size())
        return false;
    if (size != 0)
        std::memcpy(m_Buffer.data() + m_BufferFill, data, size);
    m_BufferFill = static_cast<uint32_t>(needed);
    return true;
}

bool Block::NeedsWrite(bool force) const
{
    // True from a fill of 49153 bytes, when another full chunk would go past 65536.
    if (m_BufferFill + kMaxChunkSize > kBufferSize)
        return true;
    if (m_EndPos != 0 && m_CurPos + m_BufferFill > m_EndPos)
        return true;
    return force && m_BufferFill != 0;
}

uint64_t Block::WriteBuffer(gemk::filesystem::File& file)
{
    if (!file.Seek(static_cast<int64_t>(m_CurPos), 0)) {
        m_State = kFileFailedState;
        GEMK_LOG(Level::Error).Message("Seek failed");
        return 0;
    }
    uint64_t count = m_BufferFill;
    // With m_CurPos 900, 200 bytes held and an end of 1000, 100 bytes are written and the rest is
    // dropped. Landing exactly on the end leaves m_State alone; IsComplete reports that case.
    if (m_EndPos != 0 && m_CurPos + m_BufferFill > m_EndPos) {
        m_State = kEndReachedState;
        count = m_EndPos > m_CurPos ? m_EndPos - m_CurPos : 0;
    }
    // A short write counts as a failure. Position and fill stay as they were, so m_CurPos covers
    // only bytes from writes that succeeded in full.
    if (count != 0 && file.Write(m_Buffer.data(), count) != static_cast<int64_t>(count)) {
        m_State = kFileFailedState;
        GEMK_LOG(Level::Error).Message("Write failed");
        return 0;
    }
    m_CurPos += count;
    m_BufferFill = 0;
    return count;
}

double Block::GetSpeed() const
{
    return m_Operation ? static_cast<double>(m_Operation->GetProgress().speed) : 0.0;
}

uint64_t Block::GetLatency() const
{
    if (!m_Operation)
        return 0;
    const int64_t ticks = m_Operation->GetResult().timeToFirstByte.count();
    return ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
}

} // namespace filedownloader
