#pragma once

#include "gemkplatform/src/common/ThreadPriority.h"
#include "netlib/src/IHttpSession.h"
#include "netlib/src/IZmqSession.h"

#include <memory>
#include <string>

namespace netlib {

// The root of the network library: named HTTP sessions that share one worker thread per
// pool number, and named ZeroMQ sessions. Every operation may be called from any thread.
class ISessionManager {
public:
    virtual ~ISessionManager() = default;
    // A name already held by a live session gets "__n__" and a number appended.
    virtual std::shared_ptr<IHttpSession> CreateHttpSession(const std::string& name, int pool) = 0;
    // Empty when the address is empty or no socket can be made.
    virtual std::shared_ptr<IZmqSession> CreateZmqSession(const std::string& name, const std::string& address,
        zmq::SocketType type) = 0;
    virtual std::shared_ptr<IHttpSession> GetActiveHttpSession(const std::string& uniqueName) = 0;
    virtual std::shared_ptr<IZmqSession> GetActiveZmqSession(const std::string& uniqueName) = 0;
    // Both make the pool first when the number has none.
    virtual gemk::common::ThreadPriority GetThreadPriority(int pool) = 0;
    virtual void SetThreadPriority(const gemk::common::ThreadPriority& priority, int pool) = 0;
    // Delivers at most one queued event of every live ZeroMQ session; true when any did.
    virtual bool PollZmqSessions() = 0;
};

} // namespace netlib
