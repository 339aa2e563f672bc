#pragma once

// The SDK wrapper's side for the client's tests: a REP socket on 127.0.0.1 inside the
// test, answering through a handler that the test may change at any time.

#include "gemkplatform/tests/support/TempTree.h"
#include "integration/sdk/SproutClientSDK.h"
#include "services/common/ReplyService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

// An hour in milliseconds: a period or bound that no test waits out.
constexpr int kHour = 3600 * 1000;

// Waits until the condition holds, for at most ten seconds; the condition's last value.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CReplyPeer {
public:
    // The reply to one request (its bytes as sent), or nullopt for none.
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    // Binds to the port (0: one the system picks). A busy fixed port is tried again for a
    // while, since another test process may hold it for a moment.
    explicit CReplyPeer(Handler handler, int port = 0) : m_handler(std::move(handler))
    {
        for (int attempt = 0; attempt < 1000 && m_port <= 0; ++attempt) {
            m_port = m_service.Bind(port);
            if (m_port <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GT(m_port, 0) << "cannot bind a reply socket to 127.0.0.1:" << port;
        EXPECT_EQ(pipe2(m_stop, O_CLOEXEC), 0);
        m_thread = std::thread([this] {
            m_service.Serve(m_stop[0], [this](const std::vector<std::string>& frames) { return Answer(frames); });
        });
    }
    ~CReplyPeer()
    {
        const char stop = 1;
        EXPECT_EQ(write(m_stop[1], &stop, 1), 1);
        m_thread.join();
        close(m_stop[0]);
        close(m_stop[1]);
    }
    CReplyPeer(const CReplyPeer&) = delete;
    CReplyPeer& operator=(const CReplyPeer&) = delete;

    int Port() const { return m_port; }

    void SetHandler(Handler handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(handler);
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The requests that hold the method name (as the styled text writes it).
    size_t CountOf(const std::string& method) const
    {
        size_t count = 0;
        for (const std::string& request : Requests())
            count += request.find("\"method\" : \"" + method + "\"") != std::string::npos ? 1 : 0;
        return count;
    }

private:
    std::optional<std::string> Answer(const std::vector<std::string>& frames)
    {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(frames.front());
            handler = m_handler;
        }
        return handler(frames.front());
    }

    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<std::string> m_requests;
    services::CReplyService m_service;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// A reply of JSON text and its NUL, as the wrapper sends it.
inline std::optional<std::string> Reply(const std::string& json)
{
    return json + std::string(1, '\0');
}

// The method named in a request's text, or "".
inline std::string MethodOf(const std::string& request)
{
    const std::string marker = "\"method\" : \"";
    const size_t start = request.find(marker);
    if (start == std::string::npos)
        return std::string();
    const size_t end = request.find('"', start + marker.size());
    return request.substr(start + marker.size(), end - start - marker.size());
}

// A port file in a private folder of the test, and client options that read it.
class CPortFile {
public:
    std::string Path() const { return m_tree / "OrvaneSDKData.bin"; }
    void Write(const std::string& text) const { m_tree.File("OrvaneSDKData.bin", text); }
    void WritePort(int port) const { Write(std::to_string(port) + "\n"); }
    SproutClientSDK::Options Options(int timeoutMs = 300, int pollPeriodMs = 20) const
    {
        SproutClientSDK::Options options;
        options.portFile = Path();
        options.timeoutMs = timeoutMs;
        options.pollPeriodMs = pollPeriodMs;
        return options;
    }

private:
    gemk::testing::CTempTree m_tree;
};

} // namespace orvane::test
