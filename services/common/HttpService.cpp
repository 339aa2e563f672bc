/*
 * Runs an HTTP or HTTPS server on the loopback address and holds the helpers its users share:
 * option parsing, request logging, file reading and MD5. Run binds, prints the port, serves on a
 * second thread and waits on the first until it is told to stop or the serving loop ends. Handlers
 * on the server's threads meet Run through m_stopped, guarded by m_stopLock, which lets Pause end
 * early at shutdown.
 */
#include "services/common/HttpService.h"

#include "services/common/StopSignal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace services {

CHttpService::CHttpService(const HttpServiceOptions& options)
    : m_requestLog(options.requestLog), m_logRange(options.logRange), m_port(options.port)
{
    // One path alone also selects the SSL server, so half a pair is not quietly served as plain
    // HTTP.
    if (!options.certificatePath.empty() || !options.keyPath.empty())
        m_server = std::make_unique<httplib::SSLServer>(options.certificatePath.c_str(), options.keyPath.c_str());
    else
        m_server = std::make_unique<httplib::Server>();
}

int CHttpService::Run(const CStopSignal& stop, const char* name)
{
    if (!IsValid()) {
        std::fprintf(stderr, "%s: cannot use the certificate or key\n", name);
        return 1;
    }
    // Both ways of binding give a negative port on failure.
    const int port = m_port > 0 ? (m_server->bind_to_port("127.0.0.1", m_port) ? m_port : -1)
                                : m_server->bind_to_any_port("127.0.0.1");
    if (port < 0) {
        std::fprintf(stderr, "%s: cannot bind to 127.0.0.1 port %d\n", name, m_port);
        return 1;
    }
    // The serving thread closes its end when its loop ends, which ends the wait too: a
    // loop that failed after the bind must not leave main waiting for ever.
    int loopEnded[2];
    // Close-on-exec keeps a child process from inheriting the writing end, which would hold the
    // pipe open after the serving thread closed its copy.
    if (pipe2(loopEnded, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: cannot make a pipe\n", name);
        return 1;
    }
    std::printf("%d\n", port);
    // Standard output is buffered in full when it is a pipe, so a parent waiting for the port
    // would see nothing without this.
    std::fflush(stdout);
    std::atomic<bool> loopDone{false};
    std::thread server([this, &loopDone, writer = loopEnded[1]] {
        m_server->listen_after_bind();
        loopDone = true;
        close(writer);
    });
    // A stop before the loop runs would not reach it.
    while (!m_server->is_running() && !loopDone)
        std::this_thread::yield();
    stop.Wait(loopEnded[0]);
    {
        // Set under the lock that Pause waits with, so no Pause can test the flag, miss the
        // notification and sleep on.
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stopped = true;
    }
    // Sleeping handlers are woken before the join, which waits for the serving thread and the
    // requests it still has in hand.
    m_stopping.notify_all();
    m_server->stop();
    server.join();
    close(loopEnded[0]);
    return 0;
}

void CHttpService::LogRequest(const httplib::Request& request)
{
    std::string line = request.method + " " + request.target;
    if (m_logRange && request.has_header("Range"))
        line += " Range: " + request.get_header_value("Range");
    LogLine(line);
}

void CHttpService::LogLine(const std::string& line)
{
    if (m_requestLog.empty())
        return;
    // Keeps lines from concurrent handlers whole. A log that cannot be opened loses the line but
    // does not fail the request.
    std::lock_guard<std::mutex> lock(m_logLock);
    std::FILE* log = std::fopen(m_requestLog.c_str(), "a");
    if (log == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

bool CHttpService::Pause(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    // wait_for returns the flag's value, so a spurious wake-up does not shorten the pause, and a
    // service already stopping gives false at once.
    return !m_stopping.wait_for(lock, pause, [this] { return m_stopped; });
}

namespace {

// 0 lets the system pick; a test that reopens a port names it.
bool ReadPort(const char* value, int* port)
{
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    // Refuses "", "80x", "-1" and "70000". A number too large for long comes back as LONG_MAX and
    // fails the upper bound; port is written only on success.
    if (*value == '\0' || *end != '\0' || number < 0 || number > 65535)
        return false;
    *port = static_cast<int>(number);
    return true;
}

} // namespace

// A bad port and an unknown name both give false, so the caller cannot tell them apart.
bool ReadHttpServiceOption(const char* name, const char* value, HttpServiceOptions* options)
{
    if (std::strcmp(name, "--log") == 0)
        options->requestLog = value;
    else if (std::strcmp(name, "--certificate") == 0)
        options->certificatePath = value;
    else if (std::strcmp(name, "--key") == 0)
        options->keyPath = value;
    else if (std::strcmp(name, "--port") == 0)
        return ReadPort(value, &options->port);
    else
        return false;
    return true;
}

bool HasCompleteTls(const HttpServiceOptions& options)
{
    return options.certificatePath.empty() == options.keyPath.empty();
}

bool ReadWholeFile(const std::string& path, std::string* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Md5Digest(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    // The length is passed because a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Md5Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : Md5Digest(bytes)) {
        // Where char is signed, a byte such as 0xe5 is negative and would index before kDigits. As
        // unsigned it gives 14 and 5, hence "e5".
        const auto value = static_cast<unsigned char>(byte);
        hex += kDigits[value >> 4];
        hex += kDigits[value & 15];
    }
    return hex;
}

} // namespace services
