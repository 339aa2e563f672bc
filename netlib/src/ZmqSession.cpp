/*
 * Runs one ZeroMQ socket on a worker thread that Connect starts and Disconnect stops. Callers
 * leave messages in a locked queue; a pass of the worker receives at most one frame, sends what is
 * queued, queues a ping if one is due and checks for silence. Its findings go as events to the
 * event manager, which delivers them through RedirectEventToHandlers. m_LastReceived doubles as
 * the reachable flag: zero means that the peer does not count as reachable. Socket options are
 * refused while the worker runs.
 */
#include "netlib/src/ZmqSession.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/detail/ZmqSessionSeams.h"
#include "platform/os/WallClock.h"

#include <zmq.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace netlib {

namespace {

using gemk::log::Level;

constexpr char kPing[] = "ping";
constexpr size_t kPingSize = sizeof(kPing) - 1;
constexpr long kPollMilliseconds = 10;
constexpr size_t kIdentityCapacity = 256;

static_assert(zmq::kSubSocket == ZMQ_SUB && zmq::kPullSocket == ZMQ_PULL && zmq::kDealerSocket == ZMQ_DEALER
        && zmq::kRouterSocket == ZMQ_ROUTER && zmq::kXSubSocket == ZMQ_XSUB,
    "socket types are ZeroMQ's numbers");

int64_t Milliseconds(const Duration& duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Closes a received frame on every way out.
class CFrame {
public:
    CFrame() { zmq_msg_init(&m_Message); }
    ~CFrame() { zmq_msg_close(&m_Message); }
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;
    zmq_msg_t* Get() { return &m_Message; }

private:
    zmq_msg_t m_Message;
};

} // namespace

int detail::ZmqSessionSeams::SendFrame(void* socket, const void* data, size_t size, int flags)
{
    return zmq_send(socket, data, size, flags) < 0 ? zmq_errno() : 0;
}

ZmqSession::ZmqSession(std::shared_ptr<::zmq::context_t> context, std::unique_ptr<::zmq::socket_t> socket, std::string name)
    : m_Context(std::move(context))
    , m_Socket(std::move(socket))
    , m_Name(std::move(name))
    , m_Events(this, this, true)
    , m_Clock(&platform::os::WallClockTicks)
    , m_FrameSender(&detail::ZmqSessionSeams::SendFrame)
{
}

ZmqSession::~ZmqSession()
{
    // Stopped and joined first, because the worker uses the members and destroying a joinable
    // std::thread ends the program. No lost status is posted here.
    m_Stop = true;
    if (m_Worker.joinable())
        m_Worker.join();
    m_Events.RemoveHandler(this);
}

void ZmqSession::SetAddress(const std::string& address)
{
    // A worker that was handed a disconnect reads the address as it ends.
    std::lock_guard<std::mutex> lock(m_ExitMutex);
    m_Address = address;
}

void ZmqSession::SetThreadPriority(const gemk::common::ThreadPriority& priority)
{
    gemk::common::SetThreadPriority(m_Worker, priority);
}

gemk::common::ThreadPriority ZmqSession::GetThreadPriority()
{
    return gemk::common::GetThreadPriority(m_Worker);
}

bool ZmqSession::IsOnWorkerThread() const
{
    return m_WorkerId.load() == std::this_thread::get_id();
}

void ZmqSession::JoinEndingWorker()
{
    // A worker not told to stop is left alone, as it might run on without end. A delivering thread
    // holds the event lock that the worker may need to finish, so a join there could deadlock.
    if (!IsOnWorkerThread() && !m_Events.IsDeliveringOnThisThread() && m_Stop && m_Worker.joinable())
        m_Worker.join();
}

// A ZeroMQ socket must not be used by two threads at once, so m_WorkerRunning decides who may
// touch it. It is set before the thread starts and cleared after the worker's last use of the
// socket.
bool ZmqSession::IsSocketFree(const char* operation)
{
    JoinEndingWorker();
    std::lock_guard<std::mutex> lock(m_ExitMutex);
    if (!m_WorkerRunning)
        return true;
    GEMK_LOG(Level::Error) << "ZMQ" << m_Name << operation << "refused while the worker thread runs";
    return false;
}

// error_t takes its number from zmq_errno when constructed, so it is thrown right after the failed
// call. The value is passed with its length and may hold zero bytes.
bool ZmqSession::SetSocketOption(int option, const std::string& value, const char* what)
{
    try {
        if (zmq_setsockopt(m_Socket->handle(), option, value.data(), value.size()) != 0)
            throw ::zmq::error_t();
        return true;
    } catch (const ::zmq::error_t& error) {
        if (option == ZMQ_IDENTITY)
            GEMK_LOG(Level::Error) << "ZMQ" << m_Name << what << value << error.what();
        else
            GEMK_LOG(Level::Error) << "ZMQ" << m_Name << what << error.what();
        return false;
    }
}

bool ZmqSession::SetSocketId(const std::string& identity)
{
    return IsSocketFree("SetSocketId")
        && SetSocketOption(ZMQ_IDENTITY, identity, "::zmq::socket_t setsockopt ZMQ_IDENTITY");
}

// ZeroMQ replaces `size` with the identity's length, which keeps zero bytes inside a binary
// identity. An empty result can mean no identity, a running worker or an error.
std::string ZmqSession::GetSocketId()
{
    if (!IsSocketFree("GetSocketId"))
        return std::string();
    char buffer[kIdentityCapacity] = {};
    size_t size = sizeof(buffer);
    try {
        if (zmq_getsockopt(m_Socket->handle(), ZMQ_IDENTITY, buffer, &size) != 0)
            throw ::zmq::error_t();
        return std::string(buffer, size);
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "::zmq::socket_t::getsockopt ZMQ_IDENTITY" << error.what();
        return std::string();
    }
}

bool ZmqSession::SetSubscribeFilter(const std::string& filter)
{
    return IsSocketFree("SetSubscribeFilter") && SetSocketOption(ZMQ_SUBSCRIBE, filter, "::zmq::socket_t::send");
}

bool ZmqSession::UnsetSubscribeFilter(const std::string& filter)
{
    return IsSocketFree("UnsetSubscribeFilter") && SetSocketOption(ZMQ_UNSUBSCRIBE, filter, "::zmq::socket_t::send");
}

bool ZmqSession::Connect()
{
    if (!IsSocketFree("Connect"))
        return false;
    // A worker that ended after a disconnect from one of its handlers.
    if (m_Worker.joinable())
        m_Worker.join();
    try {
        // Succeeds without a peer, since ZeroMQ connects in the background; the reachable status,
        // posted with the first complete message, tells that one is there.
        if (zmq_connect(m_Socket->handle(), m_Address.c_str()) != 0)
            throw ::zmq::error_t();
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "::zmq::socket_t::connect" << m_Address << error.what();
        return false;
    }
    // Zero makes the next complete message post the reachable status, and makes the keep-alive
    // wait count as over, so the first ping need not sit it out.
    m_LastReceived = 0;
    m_LastSent = 0;
    return StartWorkerThread();
}

bool ZmqSession::StartWorkerThread()
{
    // Set before the thread exists: with m_Stop left true by an earlier Disconnect the loop would
    // end at once, and with m_WorkerRunning still false another thread could take the socket for
    // free.
    m_Stop = false;
    {
        std::lock_guard<std::mutex> lock(m_ExitMutex);
        m_WorkerRunning = true;
        m_DisconnectOnExit = false;
    }
    m_Worker = std::thread(&ZmqSession::WorkerThread, this);
    return m_Worker.joinable();
}

// The worker cannot join itself, so it disconnects the socket here and its loop ends after the
// delivery. Another thread that is delivering an event hands the disconnect to a running worker.
// Otherwise the worker is joined first, so that the socket has no second user.
void ZmqSession::Disconnect()
{
    const bool onWorker = IsOnWorkerThread();
    // A handler delivering on this thread holds the event lock that the worker may be
    // waiting for: the worker then disconnects the socket itself once it ends.
    bool handedToWorker = false;
    if (!onWorker && m_Events.IsDeliveringOnThisThread()) {
        std::lock_guard<std::mutex> lock(m_ExitMutex);
        // The exit lock settles who disconnects: a worker that has already cleared m_WorkerRunning
        // posts no more events, so this thread can join it and disconnect the socket itself.
        handedToWorker = m_WorkerRunning;
        m_DisconnectOnExit = handedToWorker;
    }
    m_Stop = true;
    if (!onWorker && !handedToWorker && m_Worker.joinable())
        m_Worker.join();
    // Cleared first, so that a handler that disconnects again posts nothing more.
    if (m_LastReceived.exchange(0) != 0)
        CreateZmqStatusEvent(kLostZmqStatus);
    m_LastSent = 0;
    if (!handedToWorker)
        DisconnectSocket();
}

void ZmqSession::DisconnectSocket()
{
    try {
        if (zmq_disconnect(m_Socket->handle(), m_Address.c_str()) != 0)
            throw ::zmq::error_t();
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "::zmq::disconnect" << error.what();
    }
}

// Messages stay queued across a Disconnect and wait for the next Connect. The worker posts its
// events without holding the queue lock, so a handler may call this.
void ZmqSession::SendMessage(const ZmqMessage& message)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_OutgoingQueue.push_back(message);
}

void ZmqSession::SendMessage(const NetworkData& frame)
{
    SendMessage(ZmqMessage{frame});
}

void ZmqSession::AddHandler(IZmqCallbacksHandler* handler, bool queued)
{
    m_Events.AddHandler(handler, queued);
}

void ZmqSession::RemoveHandler(IZmqCallbacksHandler* handler)
{
    m_Events.RemoveHandler(handler);
}

ZmqEvent ZmqSession::ProcessNextEvent()
{
    return m_Events.ProcessNextEvent();
}

void ZmqSession::SetKeepAliveTime(const Duration& time)
{
    // Stored as a bare count and compared with clock differences, so Duration must count the
    // clock's 100-nanosecond ticks: 5 s is 50,000,000.
    m_KeepAliveTime = time.count();
    GEMK_LOG(Level::Info) << "ZMQ" << m_Name << "setting keep alive to" << Milliseconds(time) << "ms";
}

Duration ZmqSession::GetKeepAliveTime()
{
    return Duration(m_KeepAliveTime.load());
}

void ZmqSession::SetKeepAliveTimeout(const Duration& timeout)
{
    m_KeepAliveTimeout = timeout.count();
    GEMK_LOG(Level::Info) << "ZMQ" << m_Name << "setting keep alive timeout to" << Milliseconds(timeout) << "ms";
}

Duration ZmqSession::GetKeepAliveTimeout()
{
    return Duration(m_KeepAliveTimeout.load());
}

void ZmqSession::OnStatus(const ZmqStatus&, IZmqSession*) {}

void ZmqSession::OnReservedEvent(const int32_t&, IZmqSession*) {}

void ZmqSession::OnMessage(const ZmqMessage&, IZmqSession*) {}

void ZmqSession::CreateZmqStatusEvent(const ZmqStatus& status)
{
    GEMK_LOG(Level::Info) << "ZMQ" << m_Name << "status event" << static_cast<int32_t>(status);
    m_Events.PostEvent(std::make_unique<ZmqSessionStatusEvent>(status));
}

void ZmqSession::CreateZmqDataEvent(const ZmqMessage& message)
{
    m_Events.PostEvent(std::make_unique<ZmqSessionDataEvent>(message));
}

// An event is delivered when its type and class agree; otherwise it is recorded and the result
// stays kNoZmqEvent. The list is this call's own copy, so handlers added or removed meanwhile do
// not disturb the loops.
ZmqEvent ZmqSession::RedirectEventToHandlers(const ZmqSessionEvent* event, std::list<IZmqCallbacksHandler*> handlers)
{
    ZmqEvent result;
    const auto* status = dynamic_cast<const ZmqSessionStatusEvent*>(event);
    const auto* data = dynamic_cast<const ZmqSessionDataEvent*>(event);
    if (event->type == kStatusZmqSessionEvent && status) {
        for (IZmqCallbacksHandler* handler : handlers)
            handler->OnStatus(status->status, this);
        result.kind = kStatusZmqEvent;
        result.statusCode = status->status;
    } else if (event->type == kReservedZmqSessionEvent && status) {
        const int32_t value = status->status;
        for (IZmqCallbacksHandler* handler : handlers)
            handler->OnReservedEvent(value, this);
        result.kind = kReservedZmqEvent;
        result.reservedValue = value;
    } else if (event->type == kDataZmqSessionEvent && data) {
        for (IZmqCallbacksHandler* handler : handlers)
            handler->OnMessage(data->message, this);
        result.kind = kMessageZmqEvent;
        result.message = data->message;
    } else {
        GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "unknown _event type" << event->type;
    }
    return result;
}

void ZmqSession::WorkerThread()
{
    // Set here, since the thread may run before the starting thread has stored its handle.
    m_WorkerId = std::this_thread::get_id();
    ZmqMessage partial; // dropped when the worker stops
    while (!m_Stop)
        RunPass(partial);
    // Held until the function returns, so a Disconnect on another thread either gets its request
    // in before the check or finds m_WorkerRunning false.
    std::lock_guard<std::mutex> lock(m_ExitMutex);
    if (m_DisconnectOnExit)
        DisconnectSocket();
    m_DisconnectOnExit = false;
    m_WorkerRunning = false;
    m_WorkerId = std::thread::id();
}

// Receiving comes first, so that an answer counts before the ping and silence checks. A ZeroMQ
// error skips the rest of the pass, but the worker goes on and keeps the frames gathered in
// `partial`.
void ZmqSession::RunPass(ZmqMessage& partial)
{
    try {
        ReceiveNextPart(partial);
        // A handler may have disconnected the session: the queue waits for the next Connect.
        if (m_Stop)
            return;
        // The lost status is posted after SendQueuedMessages has released the queue lock, as its
        // handler may call SendMessage.
        if (SendQueuedMessages())
            LosePeer();
        // IsSocketCanSend must come first: it refreshes m_SocketType, which IsPingDue reads.
        if (IsSocketCanSend() && IsPingDue(m_Clock()))
            QueuePing(); // sent by the next pass
        // With a keep-alive of 5 s and a time-out of 2 s, the peer is lost after more than
        // 70,000,000 ticks of silence. A peer not yet heard from has 0 here and is not reported.
        if (m_LastReceived != 0 && m_Clock() - m_LastReceived > m_KeepAliveTime + m_KeepAliveTimeout)
            LosePeer();
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "zmq error inside worker thread" << error.what();
    }
}

// With a keep-alive of 3 s and a time-out of 10 s, an unanswered ping sent at 0 s holds the next
// one back until past 10 s; once answered, the next is due at 3 s if nothing else was sent.
bool ZmqSession::IsPingDue(int64_t now) const
{
    // A reply socket answers the peer's pings; its other requests are its user's to answer.
    if (m_SocketType == ZMQ_REP && !m_PingToAnswer)
        return false;
    if (now - m_LastSent < m_KeepAliveTime)
        return false;
    // One ping at a time while the peer may still answer it.
    return !m_PingUnanswered || now - m_PingSentAt > m_KeepAliveTimeout;
}

void ZmqSession::QueuePing()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    // Anything waiting refreshes the link as well, and a ping must not pile up behind it.
    if (!m_OutgoingQueue.empty())
        return;
    m_OutgoingQueue.push_back(ZmqMessage{NetworkData(kPing, kPingSize)});
    m_PingQueued = true;
}

void ZmqSession::LosePeer()
{
    // The exchange lets one caller see the nonzero value, so a loss noticed by the worker and by
    // Disconnect together is posted once.
    if (m_LastReceived.exchange(0) != 0)
        CreateZmqStatusEvent(kLostZmqStatus);
}

// Gathers a message over several passes: one of three frames returns early twice, at `more`, and
// is handled on the third. Until then m_LastReceived is not refreshed.
void ZmqSession::ReceiveNextPart(ZmqMessage& message)
{
    zmq_pollitem_t item{m_Socket->handle(), 0, ZMQ_POLLIN, 0};
    const int ready = zmq_poll(&item, 1, kPollMilliseconds);
    if (ready < 0)
        throw ::zmq::error_t();
    if (ready == 0)
        return;
    CFrame frame;
    if (zmq_msg_recv(frame.Get(), m_Socket->handle(), 0) < 0)
        throw ::zmq::error_t();
    message.push_back(NetworkData(zmq_msg_data(frame.Get()), static_cast<uint32_t>(zmq_msg_size(frame.Get()))));
    int more = 0;
    size_t moreSize = sizeof(more);
    if (zmq_getsockopt(m_Socket->handle(), ZMQ_RCVMORE, &more, &moreSize) != 0)
        throw ::zmq::error_t();
    if (more == 1)
        return;
    // Reachable is posted ahead of the data, so handlers learn of the peer before its first
    // message. A ping refreshes the link but is not passed on as data.
    NoteReceived(message);
    if (m_LastReceived == 0)
        CreateZmqStatusEvent(kReachableZmqStatus);
    m_LastReceived = m_Clock();
    if (!IsPingMessage(message))
        CreateZmqDataEvent(message);
    message.clear();
}

bool ZmqSession::IsPingMessage(const ZmqMessage& message)
{
    return message.size() == 1 && message.front().size == kPingSize
        && std::memcmp(message.front().data.get(), kPing, kPingSize) == 0;
}

void ZmqSession::NoteReceived(const ZmqMessage& message)
{
    m_PingUnanswered = false;
    m_RequestSent = false;
    m_RequestToAnswer = true;
    m_PingToAnswer = IsPingMessage(message);
}

void ZmqSession::NoteSent(const ZmqMessage& message, bool ping)
{
    if (ping) {
        // Relies on SendQueuedMessages having set m_LastSent just before.
        m_PingSentAt = m_LastSent.load();
        m_PingUnanswered = true;
    }
    // A message without frames sent nothing, so a reply socket still owes its answer.
    if (message.empty())
        return;
    m_RequestSent = true;
    m_RequestToAnswer = false;
    m_PingToAnswer = false;
}

bool ZmqSession::IsSocketCanSend()
{
    size_t typeSize = sizeof(m_SocketType);
    try {
        if (zmq_getsockopt(m_Socket->handle(), ZMQ_TYPE, &m_SocketType, &typeSize) != 0)
            throw ::zmq::error_t();
    } catch (const ::zmq::error_t& error) {
        LogSendFailure(error);
        return false;
    }
    switch (m_SocketType) {
    case ZMQ_SUB:
    case ZMQ_PULL:
        return false;
    case ZMQ_REQ: // one request, then its reply
        return !m_RequestSent;
    case ZMQ_REP: // one reply to each request
        return m_RequestToAnswer;
    default:
        return true;
    }
}

bool ZmqSession::SendQueuedMessages()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    while (!m_OutgoingQueue.empty()) {
        // A handler may disconnect the session while messages go out.
        if (m_Stop)
            return false;
        const ZmqMessage& message = m_OutgoingQueue.front();
        SendOutcome outcome = SendOutcome::kSent;
        try {
            outcome = SendFrames(message);
        } catch (const ::zmq::error_t& error) {
            // Stays first, to be sent again from its first frame.
            LogSendFailure(error);
            return false;
        }
        // No room (the high-water mark, or no peer): it waits, whole, for the next pass.
        if (outcome == SendOutcome::kRefused)
            return true;
        const bool ping = m_PingQueued;
        m_PingQueued = false;
        m_LastSent = m_Clock();
        if (outcome == SendOutcome::kSent)
            NoteSent(message, ping);
        m_OutgoingQueue.pop_front();
    }
    return false;
}

// Three frames go out with ZMQ_DONTWAIT | ZMQ_SNDMORE, then ZMQ_SNDMORE, then 0; a single frame
// goes with ZMQ_DONTWAIT. A message without frames gives kSent with no call made.
ZmqSession::SendOutcome ZmqSession::SendFrames(const ZmqMessage& message)
{
    for (size_t index = 0; index < message.size(); ++index) {
        const NetworkData& frame = message[index];
        const bool first = index == 0;
        const bool last = index + 1 == message.size();
        // Once ZeroMQ takes the first frame it has room for the whole message, so the
        // rest may wait: a message goes out whole or not at all.
        const int flags = (first ? ZMQ_DONTWAIT : 0) | (last ? 0 : ZMQ_SNDMORE);
        int error = 0;
        // A later frame that is interrupted or finds no room is tried again, as the message has
        // begun. The first is tried once: an EINTR there is thrown, and the message stays queued
        // for the next pass.
        do {
            error = m_FrameSender(m_Socket->handle(), frame.data.get(), frame.size, flags);
        } while (!first && (error == EINTR || error == EAGAIN));
        if (error == 0)
            continue;
        if (first && error == EAGAIN)
            return SendOutcome::kRefused;
        if (first)
            throw ::zmq::error_t(error);
        // Part of it went out: sent again, it would arrive twice.
        LogSendFailure(::zmq::error_t(error));
        return SendOutcome::kBroken;
    }
    return SendOutcome::kSent;
}

void ZmqSession::LogSendFailure(const ::zmq::error_t& error)
{
    GEMK_LOG(Level::Error) << "ZMQ" << m_Name << "::zmq::socket_t::send" << error.what();
}

} // namespace netlib
