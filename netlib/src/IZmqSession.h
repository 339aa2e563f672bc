#pragma once

#include "gemkplatform/src/common/ThreadPriority.h"
#include "netlib/src/Duration.h"
#include "netlib/src/ZmqEvents.h"

#include <string>

namespace netlib {

class IZmqCallbacksHandler;

// A message channel: one ZeroMQ socket connected to one address, driven by a worker
// thread of its own, with "ping" keep-alive and events for its handlers.
class IZmqSession {
public:
    virtual ~IZmqSession() = default;
    virtual void SetThreadPriority(const gemk::common::ThreadPriority& priority) = 0;
    virtual gemk::common::ThreadPriority GetThreadPriority() = 0;
    // The socket options serve a session whose worker is stopped.
    virtual bool SetSocketId(const std::string& identity) = 0;
    virtual std::string GetSocketId() = 0;
    virtual bool SetSubscribeFilter(const std::string& filter) = 0;
    virtual bool UnsetSubscribeFilter(const std::string& filter) = 0;
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // Queued; the worker sends it.
    virtual void SendMessage(const ZmqMessage& message) = 0;
    virtual void SendMessage(const NetworkData& frame) = 0;
    virtual void AddHandler(IZmqCallbacksHandler* handler, bool queued) = 0;
    virtual void RemoveHandler(IZmqCallbacksHandler* handler) = 0;
    // Delivers the oldest queued event to the queued handlers; kind 0 when none waits.
    virtual ZmqEvent ProcessNextEvent() = 0;
    virtual void SetKeepAliveTime(const Duration& time) = 0;
    virtual Duration GetKeepAliveTime() = 0;
    virtual void SetKeepAliveTimeout(const Duration& timeout) = 0;
    virtual Duration GetKeepAliveTimeout() = 0;
};

} // namespace netlib
