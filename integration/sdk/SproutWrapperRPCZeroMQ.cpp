/*
 * Carries one request and one reply at a time over a ZeroMQ REQ socket to a wrapper on localhost.
 * The constructor opens the socket; Exchange sends a copy of the request, waits for the answer and
 * hands back a heap copy of its bytes. When either step fails, Exchange closes the socket and
 * opens another at once, so that the next call starts from the send state. Callers must hold the
 * base class's lock around Exchange, because it replaces the socket pointer without any locking of
 * its own.
 */
#include "integration/sdk/SproutWrapperRPCZeroMQ.h"

#include <zmq.h>

#include <cstring>

namespace orvane {

SproutWrapperRPCZeroMQ::SproutWrapperRPCZeroMQ(int port, int timeoutMs)
    : m_context(zmq_ctx_new()), m_address("tcp://localhost:" + std::to_string(port)), m_timeoutMs(timeoutMs)
{
    OpenSocket();
}

SproutWrapperRPCZeroMQ::~SproutWrapperRPCZeroMQ()
{
    // An exchange of another thread ends within its bound; the lock waits for it.
    while (!Lock(std::chrono::milliseconds(m_timeoutMs))) {
    }
    // The socket goes first, since zmq_ctx_destroy blocks until the context's sockets are closed.
    CloseSocket();
    if (m_context != nullptr)
        zmq_ctx_destroy(m_context);
    Unlock();
}

void SproutWrapperRPCZeroMQ::OpenSocket()
{
    if (m_context == nullptr)
        return;
    m_socket = zmq_socket(m_context, ZMQ_REQ);
    if (m_socket == nullptr)
        return;
    // Without linger, closing drops an unsent request; otherwise zmq_ctx_destroy could wait for it
    // while no wrapper listens.
    const int linger = 0;
    zmq_setsockopt(m_socket, ZMQ_LINGER, &linger, sizeof(linger));
    zmq_setsockopt(m_socket, ZMQ_SNDTIMEO, &m_timeoutMs, sizeof(m_timeoutMs));
    zmq_setsockopt(m_socket, ZMQ_RCVTIMEO, &m_timeoutMs, sizeof(m_timeoutMs));
    // A larger reply drops the connection, so the receive times out instead.
    const int64_t maxReply = kMaxReplyBytes;
    zmq_setsockopt(m_socket, ZMQ_MAXMSGSIZE, &maxReply, sizeof(maxReply));
    // A port outside 1-65535 fails here; the unconnected socket then fails every send
    // within its bound.
    zmq_connect(m_socket, m_address.c_str());
}

void SproutWrapperRPCZeroMQ::CloseSocket()
{
    if (m_socket != nullptr)
        zmq_close(m_socket);
    m_socket = nullptr;
}

bool SproutWrapperRPCZeroMQ::Exchange(const char* request, uint32_t requestLength, std::unique_ptr<char[]>* reply,
                                      uint32_t* replyLength)
{
    if (m_socket == nullptr)
        return false;
    zmq_msg_t message;
    zmq_msg_init_size(&message, requestLength);
    if (requestLength != 0)
        std::memcpy(zmq_msg_data(&message), request, requestLength);
    const bool sent = zmq_msg_send(&message, m_socket, 0) >= 0;
    // After a successful send the message is already empty; after a failed one this frees the
    // request copy.
    zmq_msg_close(&message);

    bool received = false;
    if (sent) {
        zmq_msg_init(&message);
        received = zmq_msg_recv(&message, m_socket, 0) >= 0;
        if (received) {
            const size_t size = zmq_msg_size(&message);
            *replyLength = static_cast<uint32_t>(size);
            reply->reset(new char[size]);
            if (size != 0)
                std::memcpy(reply->get(), zmq_msg_data(&message), size);
        }
        zmq_msg_close(&message);
    }
    if (!received) {
        CloseSocket();
        OpenSocket();
    }
    return received;
}

} // namespace orvane
