#pragma once

#include "netlib/src/EventManager.h"
#include "netlib/src/IZmqCallbacksHandler.h"
#include "netlib/src/IZmqSession.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zmq {
class context_t;
class error_t;
class socket_t;
} // namespace zmq

namespace netlib {

namespace detail {
struct ZmqSessionSeams;
}

// The session over one ZeroMQ socket. Its worker receives one frame per pass, sends the
// queued messages, queues a "ping" when the keep-alive time has passed since the last
// send (one at a time: not while anything is queued, nor while an earlier ping awaits its
// answer within the time-out), and reports the peer lost when nothing arrived for longer
// than the keep-alive time plus its time-out, or when ZeroMQ has no room for a message. Every event is also kept for ProcessNextEvent, since the
// session's own (empty) handler is always registered as queued.
class ZmqSession : public IZmqSession, public IZmqCallbacksHandler {
public:
    // The session keeps the context alive for as long as its socket lives.
    ZmqSession(std::shared_ptr<::zmq::context_t> context, std::unique_ptr<::zmq::socket_t> socket, std::string name);
    ~ZmqSession() override;
    ZmqSession(const ZmqSession&) = delete;
    ZmqSession& operator=(const ZmqSession&) = delete;

    void SetAddress(const std::string& address);

    void SetThreadPriority(const gemk::common::ThreadPriority& priority) override;
    gemk::common::ThreadPriority GetThreadPriority() override;
    bool SetSocketId(const std::string& identity) override;
    std::string GetSocketId() override;
    bool SetSubscribeFilter(const std::string& filter) override;
    bool UnsetSubscribeFilter(const std::string& filter) override;
    // False when the address is refused or a worker still runs.
    bool Connect() override;
    // From a handler that delivers on this thread the worker is not waited for: it stops
    // after the delivery and is joined by the next Connect, Disconnect or the destructor.
    void Disconnect() override;
    void SendMessage(const ZmqMessage& message) override;
    void SendMessage(const NetworkData& frame) override;
    void AddHandler(IZmqCallbacksHandler* handler, bool queued) override;
    void RemoveHandler(IZmqCallbacksHandler* handler) override;
    ZmqEvent ProcessNextEvent() override;
    void SetKeepAliveTime(const Duration& time) override;
    Duration GetKeepAliveTime() override;
    void SetKeepAliveTimeout(const Duration& timeout) override;
    Duration GetKeepAliveTimeout() override;

    void OnStatus(const ZmqStatus& status, IZmqSession* session) override;
    void OnReservedEvent(const int32_t& value, IZmqSession* session) override;
    void OnMessage(const ZmqMessage& message, IZmqSession* session) override;

    void CreateZmqStatusEvent(const ZmqStatus& status);
    void CreateZmqDataEvent(const ZmqMessage& message);
    // The event manager's delivery step.
    ZmqEvent RedirectEventToHandlers(const ZmqSessionEvent* event, std::list<IZmqCallbacksHandler*> handlers);

private:
    friend struct detail::ZmqSessionSeams;

    // 100-nanosecond ticks of the system clock.
    using Clock = std::function<int64_t()>;
    // Hands one frame to ZeroMQ: 0, or the error number.
    using FrameSender = std::function<int(void* socket, const void* data, size_t size, int flags)>;

    void WorkerThread();
    enum class SendOutcome { kSent, kRefused, kBroken };

    void RunPass(ZmqMessage& partial);
    void ReceiveNextPart(ZmqMessage& message);
    // False also where the socket's send pattern forbids a send now (a request socket
    // awaiting its reply, a reply socket before a request).
    bool IsSocketCanSend();
    bool IsPingDue(int64_t now) const;
    void QueuePing();
    // Posts the lost status when the peer counted as reachable.
    void LosePeer();
    // True when ZeroMQ had no room for the first message, which stays queued.
    bool SendQueuedMessages();
    // Refused: the first frame found no room, nothing went out. Broken: a later frame
    // failed after the first went out. Other failures of the first frame are thrown.
    SendOutcome SendFrames(const ZmqMessage& message);
    void NoteReceived(const ZmqMessage& message);
    void NoteSent(const ZmqMessage& message, bool ping);
    static bool IsPingMessage(const ZmqMessage& message);
    bool StartWorkerThread();
    bool IsOnWorkerThread() const;
    // Joins a worker told to stop, unless this thread is the worker or delivers its events.
    void JoinEndingWorker();
    // The options are for a stopped worker; false, with a record, while it runs.
    bool IsSocketFree(const char* operation);
    bool SetSocketOption(int option, const std::string& value, const char* what);
    void DisconnectSocket();
    void LogSendFailure(const ::zmq::error_t& error);

    // Destroyed after the socket, which it must outlive.
    std::shared_ptr<::zmq::context_t> m_Context;
    std::unique_ptr<::zmq::socket_t> m_Socket;
    std::string m_Name;
    std::string m_Address;
    std::atomic<int64_t> m_KeepAliveTime{0};
    std::atomic<int64_t> m_KeepAliveTimeout{0};
    std::atomic<int64_t> m_LastReceived{0}; // 0: nothing counts as received
    std::atomic<int64_t> m_LastSent{0};
    std::list<ZmqMessage> m_OutgoingQueue;
    std::mutex m_QueueMutex;
    bool m_PingQueued = false; // under the queue lock: the ping is then first in the queue
    // The worker's own: the socket's type, the last ping sent and the send pattern's state.
    int m_SocketType = 0;
    int64_t m_PingSentAt = 0;
    bool m_PingUnanswered = false;
    bool m_RequestSent = false;     // a request socket awaits its reply
    bool m_RequestToAnswer = false; // a reply socket holds a request
    bool m_PingToAnswer = false;    // ... and it was a ping
    helpers::EventManager<IZmqCallbacksHandler, ZmqSession, ZmqEvent> m_Events;
    std::thread m_Worker;
    std::atomic<std::thread::id> m_WorkerId{}; // while the worker runs
    std::atomic<bool> m_Stop{false};
    // Guards the worker's end against a disconnect handed to it, and the address it then
    // reads against SetAddress.
    std::mutex m_ExitMutex;
    bool m_WorkerRunning = false;
    bool m_DisconnectOnExit = false;
    Clock m_Clock;
    FrameSender m_FrameSender;
};

} // namespace netlib
