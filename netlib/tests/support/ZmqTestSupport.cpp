/*
 * Gives ZMQ tests a bound peer socket, a handler that records callbacks, a clock the test controls
 * and a log sink that counts matches. The handler, clock and sink share one pattern: state changes
 * under a mutex, a condition variable signals it, and the test waits for a count or condition for
 * at most kZmqHangGuard. The peer applies the same limit through socket timeouts, so a missing
 * message becomes a test failure rather than a hang.
 */
#include "netlib/tests/support/ZmqTestSupport.h"

#include <gtest/gtest.h>

namespace netlib::testing {

Frames ToFrames(const ZmqMessage& message)
{
    Frames frames;
    for (const NetworkData& frame : message)
        frames.push_back(NetworkData::ToString(frame));
    return frames;
}

ZmqMessage ToMessage(const Frames& frames)
{
    ZmqMessage message;
    for (const std::string& frame : frames)
        message.push_back(NetworkData(frame.data(), static_cast<uint32_t>(frame.size())));
    return message;
}

CZmqPeer::CZmqPeer(::zmq::context_t& context, int type, const std::string& endpoint) : m_Socket(context, type)
{
    // With no linger, unsent messages are dropped on close, so destroying the context does not
    // wait for them.
    m_Socket.set(::zmq::sockopt::linger, 0);
    m_Socket.set(::zmq::sockopt::rcvtimeo, static_cast<int>(std::chrono::milliseconds(kZmqHangGuard).count()));
    m_Socket.set(::zmq::sockopt::sndtimeo, static_cast<int>(std::chrono::milliseconds(kZmqHangGuard).count()));
    m_Socket.bind(endpoint);
    // Read back after bind, because an endpoint with a wildcard port gets its actual port only
    // then.
    m_Endpoint = m_Socket.get(::zmq::sockopt::last_endpoint);
}

CZmqPeer::~CZmqPeer() = default;

void CZmqPeer::Send(const Frames& frames)
{
    for (size_t index = 0; index < frames.size(); ++index) {
        // Three frames go out as sndmore, sndmore, none, which makes them one message; an empty
        // list sends nothing.
        const auto flags = index + 1 < frames.size() ? ::zmq::send_flags::sndmore : ::zmq::send_flags::none;
        if (!m_Socket.send(::zmq::buffer(frames[index]), flags))
            ADD_FAILURE() << "the peer could not send within the hang guard";
    }
}

Frames CZmqPeer::Receive()
{
    Frames frames;
    do {
        ::zmq::message_t frame;
        // An empty result means the receive timeout passed. Frames gathered so far are discarded,
        // so the caller sees an empty list.
        if (!m_Socket.recv(frame)) {
            ADD_FAILURE() << "nothing arrived within the hang guard";
            return Frames();
        }
        frames.push_back(frame.to_string());
    } while (m_Socket.get(::zmq::sockopt::rcvmore));
    return frames;
}

Frames CZmqPeer::ReceiveSkippingPings(bool routed)
{
    // A routed ping carries one frame ahead of the "ping" frame.
    const size_t pingSize = routed ? 2 : 1;
    // Pings that never stop count as a hang too.
    const auto deadline = std::chrono::steady_clock::now() + kZmqHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        Frames frames = Receive();
        // The size test comes first, so the empty list of a failed Receive is returned at once and
        // back() is not called on it.
        if (frames.size() != pingSize || frames.back() != "ping")
            return frames;
    }
    ADD_FAILURE() << "only pings arrived within the hang guard";
    return Frames();
}

bool CZmqPeer::HasMessage()
{
    ::zmq::pollitem_t item{m_Socket.handle(), 0, ZMQ_POLLIN, 0};
    return ::zmq::poll(&item, 1, std::chrono::milliseconds(0)) > 0;
}

void CRecordingZmqHandler::OnStatus(const ZmqStatus& status, IZmqSession* session)
{
    Record(SCallback{SCallback::Status, status, {}, std::this_thread::get_id()}, session);
}

void CRecordingZmqHandler::OnReservedEvent(const int32_t& value, IZmqSession* session)
{
    Record(SCallback{SCallback::Reserved, value, {}, std::this_thread::get_id()}, session);
}

void CRecordingZmqHandler::OnMessage(const ZmqMessage& message, IZmqSession* session)
{
    Record(SCallback{SCallback::Message, 0, ToFrames(message), std::this_thread::get_id()}, session);
}

void CRecordingZmqHandler::Record(SCallback callback, IZmqSession* session)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Callbacks.push_back(callback);
    }
    m_Changed.notify_all();
    // Called with the mutex released, so a reaction may call Callbacks(). Waiters are notified
    // beforehand and can wake before the reaction has finished.
    if (reaction)
        reaction(callback, session);
}

bool CRecordingZmqHandler::WaitFor(size_t count)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, kZmqHangGuard, [&] { return m_Callbacks.size() >= count; });
}

bool CRecordingZmqHandler::WaitUntil(const std::function<bool(const std::vector<SCallback>&)>& done)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate runs with m_Mutex held, so it must use the list it is given; calling
    // Callbacks() from it would deadlock. It is not asked about an empty list.
    return m_Changed.wait_for(lock, kZmqHangGuard, [&] { return !m_Callbacks.empty() && done(m_Callbacks); });
}

std::vector<SCallback> CRecordingZmqHandler::Callbacks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Callbacks;
}

int64_t CTestClock::Read()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The request is counted before any blocking, so WaitForRequests can tell that a reader has
    // arrived even while the clock is held.
    const uint64_t request = ++m_Requests;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return !m_Held || m_Granted >= request; });
    // Read after the wait, so a blocked reader gets the time set most recently before it resumes.
    return m_Now;
}

void CTestClock::Set(int64_t now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Now = now;
}

uint64_t CTestClock::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

bool CTestClock::WaitForRequests(uint64_t count)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, kZmqHangGuard, [&] { return m_Requests >= count; });
}

bool CTestClock::WaitForReads(uint64_t passes)
{
    // Every read counted after this call sees the value set before it; each read after
    // the first of them starts a later pass, so the pass that made that one has finished.
    std::unique_lock<std::mutex> lock(m_Mutex);
    // With 5 requests so far and passes = 1, the target is 7: read 6 belongs to the awaited pass,
    // and read 7 shows that it has ended.
    const uint64_t target = m_Requests + passes + 1;
    return m_Changed.wait_for(lock, kZmqHangGuard, [&] { return m_Requests >= target; });
}

void CTestClock::Hold()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held = true;
    // Reads already counted stay granted and later ones block. After a hold at 5 requests, read 6
    // waits until Grant(1) raises the limit to 6.
    m_Granted = m_Requests;
}

void CTestClock::Grant(uint64_t reads)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Granted += reads;
    }
    m_Changed.notify_all();
}

void CTestClock::Open()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // m_Granted is left alone, since reads ignore it while the clock is not held and the next
        // Hold sets it anew.
        m_Held = false;
    }
    m_Changed.notify_all();
}

void CWaitingSink::Write(const gemk::log::Record&, const std::string& text)
{
    // Only records containing the awaited text are counted, so WaitFor and Count ignore unrelated
    // logging.
    if (text.find(m_Text) == std::string::npos)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Count;
    }
    m_Changed.notify_all();
}

bool CWaitingSink::WaitFor(size_t count)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, kZmqHangGuard, [&] { return m_Count >= count; });
}

size_t CWaitingSink::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
}

CWaitingCapture::CWaitingCapture(uint32_t mask, std::string text)
    : m_Sink(std::make_shared<CWaitingSink>(std::move(text)))
{
    gemk::log::Logger::Instance().AddSink(m_Sink, mask);
}

CWaitingCapture::~CWaitingCapture()
{
    gemk::log::Logger::Instance().RemoveSink(m_Sink);
}

} // namespace netlib::testing
