#pragma once

#include <curl/system.h>
#include <zmq.hpp>

#include <string>

namespace updater {

// The request socket on which the updater reports to its host. Every message waits
// for one reply before the next can go; an exchange whose reply did not come in time
// leaves the client awaiting that late reply.
class ZMQClient {
public:
    // Connects to "tcp://localhost:" + port; raises zmq::error_t when the library
    // refuses the context, the socket or the endpoint.
    explicit ZMQClient(int port);
    virtual ~ZMQClient();
    ZMQClient(const ZMQClient&) = delete;
    ZMQClient& operator=(const ZMQClient&) = delete;

    void SetSendTimeout(int milliseconds);
    void SetReceiveTimeout(int milliseconds);

    // Sends the text and its terminating zero as one frame and waits for the reply;
    // true when a non-empty reply came. A receive error other than the time-out raises
    // zmq::error_t.
    bool Exchange(const std::string& text);

    // True while the last exchange's reply has not come.
    bool IsAwaitingReply() const { return m_awaitingReply; }
    // Takes the late reply in when it has come, without waiting; true when the client
    // is free to exchange again.
    bool TakeLateReply();

    // For waiting on the socket (zmq::poll) without taking a message.
    zmq::socket_t& Socket() { return m_socket; }

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket;
    bool m_awaitingReply = false;
};

// libcurl's transfer information function (CURLOPT_XFERINFOFUNCTION); data is the
// ZMQClient. Reports "progress <received> <total>" to the host and on the log source
// "General". While the host owes a reply the message is only logged, unless the reply
// has come meanwhile. Never cancels the transfer.
int progress_cb_func(void* data, curl_off_t totalToDownload, curl_off_t received, curl_off_t totalToUpload,
                     curl_off_t sent);

} // namespace updater
