#pragma once

#include <zmq.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

class CStopSignal;

// A ZeroMQ REP socket on 127.0.0.1 that answers each request through a handler: the
// frame of the ZeroMQ stand-ins and of the tests' own reply peers.
class CReplyService {
public:
    // The frames of one request in order; the reply, or nullopt for none at all. A
    // request left unanswered stays so: the socket is replaced by a fresh one on the same
    // port, since a REP socket only takes the next request once it has replied.
    using Handler = std::function<std::optional<std::string>(const std::vector<std::string>& frames)>;

    CReplyService();
    CReplyService(const CReplyService&) = delete;
    CReplyService& operator=(const CReplyService&) = delete;

    // Binds to the port, or to one the system picks for 0; the port, or -1.
    int Bind(int port = 0);
    int Port() const { return m_port; }

    // Answers requests until the stop signal comes or standard input closes.
    void Serve(const CStopSignal& stop, const Handler& handler);
    // Answers requests until endDescriptor becomes readable or closes.
    void Serve(int endDescriptor, const Handler& handler);

private:
    void Serve(int signalDescriptor, bool watchInput, const Handler& handler);
    void AnswerOne(const Handler& handler);
    bool Rebind();

    zmq::context_t m_context;
    zmq::socket_t m_socket;
    int m_port = -1;
};

} // namespace services
