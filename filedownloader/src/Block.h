#pragma once

#include "netlib/src/HttpRequest.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/IHttpSession.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace gemk::filesystem {
class File;
}

namespace filedownloader {

// One byte range of a download: its HTTP session and request, and the buffer through
// which its bytes reach the target file. Everything but OnReceive and CancelOperation
// runs under the downloader's mutex; OnReceive runs on the pool's worker thread, the only
// thread that touches the buffer.
class Block {
public:
    static constexpr uint32_t kBufferSize = 65536;
    static constexpr uint32_t kMaxChunkSize = 16384;
    // Start or end of a range that has none.
    static constexpr uint64_t kNoPosition = ~uint64_t{0};

    enum State : int {
        kRunningState = 0,
        kEndReachedState = 1, // bytes beyond the end were dropped
        kFileFailedState = 2, // a seek or write of the target file failed
    };

    Block() = default;
    // Cancels the running request: no callback of it reaches this block afterwards.
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Makes the block's own session in the pool, once; false when the platform has none.
    bool CreateSession(int pool);
    // Starts a new range, [start, end) with kNoPosition for an open side; false without
    // a session.
    bool Start(netlib::HttpRequest request, uint64_t start, uint64_t end, const netlib::HttpStateCallback& callback);
    void CancelOperation();

    // False, with nothing stored, when the chunk does not fit beside the bytes held.
    bool OnReceive(const void* data, uint32_t size);
    bool NeedsWrite(bool force) const;
    // Bytes written at m_CurPos; a failure leaves m_State at kFileFailedState.
    uint64_t WriteBuffer(gemk::filesystem::File& file);

    bool IsComplete() const { return m_EndPos != 0 && m_CurPos == m_EndPos; }
    double GetSpeed() const;    // bytes per second of the request, 0 without one
    uint64_t GetLatency() const; // ticks to the first byte, 0 without a request

    int m_State = kRunningState;
    uint64_t m_StartPos = 0;
    uint64_t m_CurPos = 0; // the file position of the buffer's first byte
    uint64_t m_EndPos = 0; // exclusive; 0 when not known
    std::shared_ptr<netlib::IHttpSession> m_Session;
    std::shared_ptr<netlib::IHttpOperation> m_Operation;
    std::vector<uint8_t> m_Buffer;
    uint32_t m_BufferFill = 0;
};

// The downloader's blocks by number.
using BlockTable = std::map<uint32_t, Block>;

} // namespace filedownloader
