#include "updater/ZmqClient.h"

#include "updater/LogManager.h"
#include "updater/TextConversion.h"


namespace updater {

namespace {

constexpr size_t kReplyBufferSize = 10240;
constexpr int kIoThreads = 2;

void LogProgress(const std::string& message, int severity)
{
    const SproutLogSource& general = SproutLogManager::Instance().GeneralSource();
    AddLog(SPROUT_LOG_LOCATION, message, general, severity, 1, "progress_cb_func");
}

} // namespace

ZMQClient::ZMQClient(int port) : m_context(kIoThreads), m_socket(m_context, zmq::socket_type::req)
{
    // Closing never waits for messages that the host did not take.
    m_socket.set(zmq::sockopt::linger, 0);
    m_socket.connect("tcp://localhost:" + std::to_string(port));
}

ZMQClient::~ZMQClient() = default;

void ZMQClient::SetSendTimeout(int milliseconds)
{
    m_socket.set(zmq::sockopt::sndtimeo, milliseconds);
}

void ZMQClient::SetReceiveTimeout(int milliseconds)
{
    m_socket.set(zmq::sockopt::rcvtimeo, milliseconds);
}

bool ZMQClient::Exchange(const std::string& text)
{
    // zmq_send reports a refused send (a reply still owed) as a result, never by throwing.
    const int sent = zmq_send(m_socket.handle(), text.c_str(), text.size() + 1, 0);
    if (sent == 0)
        return false;
    if (sent > 0)
        m_awaitingReply = true;
    char reply[kReplyBufferSize];
    const zmq::recv_buffer_result_t received = m_socket.recv(zmq::mutable_buffer(reply, sizeof(reply)));
    if (!received)
        return false; // time-out: the reply may still come
    m_awaitingReply = false;
    return received->untruncated_size > 0;
}

bool ZMQClient::TakeLateReply()
{
    if (!m_awaitingReply)
        return true;
    char reply[kReplyBufferSize];
    if (!m_socket.recv(zmq::mutable_buffer(reply, sizeof(reply)), zmq::recv_flags::dontwait))
        return false;
    m_awaitingReply = false;
    return true;
}

int progress_cb_func(void* data, curl_off_t totalToDownload, curl_off_t received, curl_off_t, curl_off_t)
{
    if (totalToDownload == 0 || received == 0)
        return 0;
    const std::string text = "progress " + DefaultFloatText(static_cast<double>(received)) + " "
                             + DefaultFloatText(static_cast<double>(totalToDownload));
    LogProgress(text, kSeverityInfo);
    auto* client = static_cast<ZMQClient*>(data);
    // An exception must not unwind through libcurl: a messaging error is logged and the
    // download goes on.
    try {
        if (client->TakeLateReply())
            client->Exchange(text);
    } catch (const zmq::error_t& error) {
        LogProgress(std::string("ZeroMQ error: ") + error.what(), kSeverityErr);
    }
    return 0;
}

} // namespace updater
