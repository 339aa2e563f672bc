/*
 * Runs a poll loop around one ZeroMQ REP socket on loopback: the frames of a request are
 * collected, handed to the handler, and its string is sent back. Bind has to succeed before a
 * public Serve, since Rebind later reuses the port it stored. Both public Serve overloads end in
 * the private one and differ in whether standard input is watched too. A handler that gives no
 * reply costs the socket, and a socket left closed is what tells the loop to end.
 */
#include "services/common/ReplyService.h"

#include "services/common/StopSignal.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace services {

namespace {

// The port of an endpoint "tcp://127.0.0.1:PORT".
int EndpointPort(const std::string& endpoint)
{
    const size_t colon = endpoint.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(endpoint.c_str() + colon + 1);
}

zmq::socket_t NewSocket(zmq::context_t& context)
{
    zmq::socket_t socket(context, zmq::socket_type::rep);
    // Without linger, closing drops unsent replies at once, so neither Rebind nor the end of the
    // context waits for a peer that has gone.
    socket.set(zmq::sockopt::linger, 0);
    return socket;
}

} // namespace

CReplyService::CReplyService() : m_context(1), m_socket(NewSocket(m_context)) {}

int CReplyService::Bind(int port)
{
    try {
        m_socket.bind("tcp://127.0.0.1:" + (port == 0 ? std::string("*") : std::to_string(port)));
        m_port = EndpointPort(m_socket.get(zmq::sockopt::last_endpoint));
    } catch (const zmq::error_t&) {
        m_port = -1;
    }
    return m_port;
}

bool CReplyService::Rebind()
{
    // The old socket goes first because it holds the port that the new one needs.
    m_socket.close();
    m_socket = NewSocket(m_context);
    // The old listener is closed by the messaging library's own thread, a moment later.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // 500 tries with 10 ms between them give the port about five seconds to come free.
        try {
            m_socket.bind("tcp://127.0.0.1:" + std::to_string(m_port));
            return true;
        } catch (const zmq::error_t&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return false;
}

void CReplyService::Serve(const CStopSignal& stop, const Handler& handler)
{
    Serve(stop.SignalDescriptor(), true, handler);
}

void CReplyService::Serve(int endDescriptor, const Handler& handler)
{
    Serve(endDescriptor, false, handler);
}

void CReplyService::Serve(int signalDescriptor, bool watchInput, const Handler& handler)
{
    for (;;) {
        // Filled anew in each round, since Rebind may have replaced the socket and with it the
        // handle.
        zmq::pollitem_t items[] = {
            {m_socket.handle(), 0, ZMQ_POLLIN, 0},
            {nullptr, signalDescriptor, ZMQ_POLLIN, 0},
            {nullptr, CStopSignal::InputDescriptor(), ZMQ_POLLIN, 0},
        };
        if (zmq_poll(items, watchInput ? 3 : 2, -1) < 0) {
            if (zmq_errno() == EINTR)
                continue;
            return;
        }
        if (items[1].revents != 0)
            return;
        if (watchInput && items[2].revents != 0 && !CStopSignal::DrainInput())
            return;
        if (items[0].revents != 0)
            AnswerOne(handler);
        // AnswerOne leaves the socket closed when the port could not be bound again.
        if (m_socket.handle() == nullptr)
            return;
    }
}

void CReplyService::AnswerOne(const Handler& handler)
{
    // Only the first frame is read without waiting, so a wake-up without a request goes back to
    // the loop. ZeroMQ delivers a multipart message whole, so the later frames do not stall.
    std::vector<std::string> frames;
    for (bool more = true; more;) {
        zmq::message_t frame;
        if (!m_socket.recv(frame, frames.empty() ? zmq::recv_flags::dontwait : zmq::recv_flags::none))
            return;
        more = frame.more();
        frames.push_back(frame.to_string());
    }
    const std::optional<std::string> reply = handler(frames);
    if (reply)
        m_socket.send(zmq::buffer(*reply), zmq::send_flags::none);
    else if (!Rebind())
        m_socket.close();
}

} // namespace services
