#include "services/updater_host/UpdaterHost.h"

#include "services/common/StopSignal.h"

#include <cstdio>
#include <cstdlib>

namespace services {

namespace {

// The port of an endpoint "tcp://127.0.0.1:PORT".
int EndpointPort(const std::string& endpoint)
{
    const size_t colon = endpoint.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(endpoint.c_str() + colon + 1);
}

} // namespace

std::string DescribeMessage(const std::string& firstFrame, bool moreFrames)
{
    const size_t size = firstFrame.size();
    const bool oneZero = !moreFrames && size > 0 && firstFrame[size - 1] == '\0'
                         && (size == 1 || firstFrame[size - 2] != '\0');
    if (oneZero)
        return firstFrame.substr(0, size - 1) + "\tnul";
    return firstFrame + "\traw";
}

CUpdaterHost::CUpdaterHost(UpdaterHostOptions options)
    : m_options(std::move(options)), m_context(1), m_socket(m_context, zmq::socket_type::rep)
{
    m_socket.set(zmq::sockopt::linger, 0);
}

int CUpdaterHost::Bind()
{
    try {
        m_socket.bind("tcp://127.0.0.1:*");
        return EndpointPort(m_socket.get(zmq::sockopt::last_endpoint));
    } catch (const zmq::error_t&) {
        return -1;
    }
}

void CUpdaterHost::Serve(const CStopSignal& stop)
{
    zmq::pollitem_t items[] = {
        {m_socket.handle(), 0, ZMQ_POLLIN, 0},
        {nullptr, stop.SignalDescriptor(), ZMQ_POLLIN, 0},
        {nullptr, CStopSignal::InputDescriptor(), ZMQ_POLLIN, 0},
    };
    for (;;) {
        if (zmq_poll(items, 3, -1) < 0) {
            if (zmq_errno() == EINTR)
                continue;
            return;
        }
        if (items[1].revents != 0)
            return;
        if (items[2].revents != 0 && !CStopSignal::DrainInput())
            return;
        if (items[0].revents != 0)
            AnswerOne();
    }
}

void CUpdaterHost::AnswerOne()
{
    zmq::message_t first;
    if (!m_socket.recv(first, zmq::recv_flags::dontwait))
        return;
    const bool more = first.more();
    // The rest of a multi-frame message is read and dropped; the line says "raw".
    for (bool next = more; next;) {
        zmq::message_t frame;
        if (!m_socket.recv(frame))
            return;
        next = frame.more();
    }
    Record(DescribeMessage(first.to_string(), more));
    if (m_options.emptyReply)
        m_socket.send(zmq::message_t(), zmq::send_flags::none);
    else
        m_socket.send(zmq::buffer(std::string("ok")), zmq::send_flags::none);
}

void CUpdaterHost::Record(const std::string& line) const
{
    if (m_options.messageLog.empty()) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return;
    }
    std::FILE* log = std::fopen(m_options.messageLog.c_str(), "a");
    if (log == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

} // namespace services
