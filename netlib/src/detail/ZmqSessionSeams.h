#pragma once

#include "netlib/src/ZmqSession.h"

#include <utility>

namespace netlib::detail {

// Test seams of a ZeroMQ session: its clock and its frame send. Set only while the
// worker is stopped.
struct ZmqSessionSeams {
    using Clock = ZmqSession::Clock;
    using FrameSender = ZmqSession::FrameSender;

    static void SetClock(ZmqSession& session, Clock clock) { session.m_Clock = std::move(clock); }
    static void SetFrameSender(ZmqSession& session, FrameSender sender) { session.m_FrameSender = std::move(sender); }
    // ZeroMQ's own send of one frame, as the session makes it.
    static int SendFrame(void* socket, const void* data, size_t size, int flags);
};

} // namespace netlib::detail
