#pragma once

// An HTTP or HTTPS server inside the test process, on 127.0.0.1 and an ephemeral
// port, with scriptable routes and a record of what arrived.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace netlib::testing {

using Clock = std::chrono::steady_clock;
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string version;
    httplib::Headers headers;
    std::string body;
    Clock::time_point arrived;
    Clock::time_point answered;

    bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
    size_t HeaderCount(const std::string& name) const { return headers.count(name); }
    std::string Header(const std::string& name) const;
};

// How a scripted route answers.
struct RouteScript {
    int status = 200;
    HeaderLines headers; // sent with the letter case given
    std::string body;
    // Binary, so that the server never packs the answer itself.
    std::string contentType = "application/octet-stream";
    std::chrono::milliseconds delay{0}; // before answering
    // A chunked drip of `dripChunks` pieces of `dripChunk`, `dripInterval` apart.
    size_t dripChunks = 0;
    std::string dripChunk = "x";
    std::chrono::milliseconds dripInterval{0};
    std::string redirectTo; // answered with status 302 and this Location
};

// A payload served as a file, for downloads.
struct FileRoute {
    std::string body;
    bool honourRanges = true; // else a Range is ignored: 200 and the whole body
    bool acceptRanges = true; // sends the header below
    std::string acceptRangesName = "Accept-Ranges";
    std::string acceptRangesValue = "bytes";
    size_t cutAfter = 0;      // with cutRequests: the connection closes after this many body bytes
    size_t cutRequests = 0;   // how many of the next requests are cut
    size_t bytesPerSecond = 0; // 0: as fast as it goes
    // Requests whose served bytes begin at a key are paced at its value instead.
    std::map<size_t, size_t> bytesPerSecondFrom{};
    int headStatus = 0;                     // of a HEAD's answer; 0: as a GET's
    // With shortRequests: the next ranged answers end cleanly, shortened to this many bytes.
    size_t shortAfter = 0;
    size_t shortRequests = 0;
    // Called on the server's thread before each piece of a body is sent, with the first
    // byte of the range served, the piece's offset in it and its size: a test holds,
    // watches or counts a transfer there.
    std::function<void(size_t first, size_t offset, size_t piece)> beforePiece{};
    // Called on the server's thread before a HEAD is answered.
    std::function<void()> beforeHead{};
};

enum class ServerIdentity { Plain, Trusted, Untrusted, OtherName };

class CLocalHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // An idle connection is closed after `keepAlive`, and at once when the server stops.
    explicit CLocalHttpServer(ServerIdentity identity = ServerIdentity::Plain,
        std::chrono::seconds keepAlive = std::chrono::seconds(1));
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    int Port() const { return m_Port; }
    // The address of a path, with the scheme this server speaks.
    std::string Url(const std::string& path) const;

    void Script(const std::string& path, const RouteScript& script);
    void Handle(const std::string& path, Handler handler);
    // Serves `route.body` at `path`, honouring or ignoring single byte ranges.
    void ServeFile(const std::string& path, const FileRoute& route);
    // Holds each request until `parties` have arrived, for at most `limit`; answers
    // 200 when they all came, 504 when the limit passed first.
    void AddBarrier(const std::string& path, size_t parties, std::chrono::milliseconds limit);

    // Requests in order of arrival; `answered` is set once the handler is done.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;

    // Waits until `count` requests have arrived; false when `limit` passed first.
    bool WaitForArrivals(size_t count, std::chrono::milliseconds limit);

    // Sleeps in a handler; ends early, with false, when the server stops.
    bool Pause(std::chrono::milliseconds duration);

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);
    void Answer(const RouteScript& script, httplib::Response& response);
    void Stop();

    std::unique_ptr<httplib::Server> m_Server;
    bool m_Tls = false;
    int m_Port = -1;
    std::thread m_Thread;
    std::atomic<bool> m_ListenEnded{false};

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Stopping = false;
    std::map<std::string, Handler> m_Routes;
    std::vector<RecordedRequest> m_Requests;
};

} // namespace netlib::testing
