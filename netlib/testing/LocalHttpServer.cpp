#include "netlib/testing/LocalHttpServer.h"

#include "netlib/testing/TestCertificates.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>

namespace netlib::testing {

namespace {

std::unique_ptr<httplib::Server> MakeServer(ServerIdentity identity)
{
    const CTestCertificates& certificates = CTestCertificates::Get();
    const TlsIdentity* tls = nullptr;
    switch (identity) {
    case ServerIdentity::Plain:
        return std::make_unique<httplib::Server>();
    case ServerIdentity::Trusted:
        tls = &certificates.Server();
        break;
    case ServerIdentity::Untrusted:
        tls = &certificates.UntrustedServer();
        break;
    case ServerIdentity::OtherName:
        tls = &certificates.OtherNameServer();
        break;
    }
    auto server = std::make_unique<httplib::SSLServer>(tls->certificate.get(), tls->key.get());
    if (!server->is_valid())
        throw std::runtime_error("local server: TLS set-up failed");
    return server;
}

bool IsBoundTo(int fd, int port)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.sin_family == AF_INET
        && ntohs(address.sin_port) == port;
}

bool IsListening(int fd)
{
    int accepting = 0;
    socklen_t size = sizeof(accepting);
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting != 0;
}

// Calls `act` on each of this process's sockets bound to `port`: the server's own, and
// the connections it accepted. The library hands neither out. `act` gets a duplicate, checked
// again, so that a descriptor another thread closes and reuses meanwhile is never touched.
void ForEachSocketOn(int port, const std::function<void(int fd, bool listening)>& act)
{
    DIR* const open = opendir("/proc/self/fd");
    if (!open)
        return;
    while (const dirent* entry = readdir(open)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(open) || !IsBoundTo(fd, port))
            continue;
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            continue;
        if (IsBoundTo(copy, port))
            act(copy, IsListening(copy));
        close(copy);
    }
    closedir(open);
}

// The server library listens with a backlog of 5; dozens of block connections arriving at
// once would have their handshakes dropped and retried seconds later. listen() again on
// the bound socket raises the backlog.
void RaiseBacklog(int port)
{
    ForEachSocketOn(port, [](int fd, bool listening) {
        if (listening)
            listen(fd, 256);
    });
}

// The server's connection threads. A connection waits for no free thread, since downloads
// run dozens of ranges at once; threads are made as connections need them, as a server
// made for one small answer would otherwise start dozens first.
class CConnectionThreads final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        if (m_Idle < m_Tasks.size())
            m_Threads.emplace_back([this] { Work(); });
        else
            m_Changed.notify_one();
    }

    // Called once the accept loop has ended: no task comes, and so no thread, meanwhile.
    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
        }
        m_Changed.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            ++m_Idle;
            m_Changed.wait(lock, [this] { return !m_Tasks.empty() || m_Stopping; });
            --m_Idle;
            if (m_Tasks.empty())
                return;
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Tasks;
    std::vector<std::thread> m_Threads;
    size_t m_Idle = 0; // threads waiting for a task
    bool m_Stopping = false;
};

} // namespace

std::string RecordedRequest::Header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

CLocalHttpServer::CLocalHttpServer(ServerIdentity identity, std::chrono::seconds keepAlive)
    : m_Server(MakeServer(identity))
    , m_Tls(identity != ServerIdentity::Plain)
{
    m_Server->set_keep_alive_timeout(keepAlive.count());
    m_Server->new_task_queue = [this] { return new CConnectionThreads(); };
    // Without it an answer's second write waits for a delayed acknowledgement.
    m_Server->set_tcp_nodelay(true);
    const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    m_Server->Get(".*", dispatch);
    m_Server->Post(".*", dispatch);
    m_Server->Put(".*", dispatch);
    m_Port = m_Server->bind_to_any_port("127.0.0.1");
    if (m_Port <= 0)
        throw std::runtime_error("local server: cannot bind 127.0.0.1");
    RaiseBacklog(m_Port);
    m_Thread = std::thread([this] {
        m_Server->listen_after_bind();
        m_ListenEnded = true;
    });
    // A stop that came before the accept loop runs would be lost.
    while (!m_Server->is_running() && !m_ListenEnded)
        std::this_thread::yield();
}

CLocalHttpServer::~CLocalHttpServer()
{
    Stop();
}

void CLocalHttpServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    // The library's wait for a kept-alive connection's next request never looks at the
    // stop, so each idle connection would hold the stop up for the keep-alive time. Closed
    // for reading, a connection reads as ended at once; answers being sent still finish.
    // Done while the server still holds its port, so that every other socket on it is one
    // of its connections.
    ForEachSocketOn(m_Port, [](int fd, bool listening) {
        if (!listening)
            shutdown(fd, SHUT_RD);
    });
    m_Server->stop();
    if (m_Thread.joinable())
        m_Thread.join();
}

std::string CLocalHttpServer::Url(const std::string& path) const
{
    return std::string(m_Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

void CLocalHttpServer::Script(const std::string& path, const RouteScript& script)
{
    Handle(path, [this, script](const httplib::Request&, httplib::Response& response) { Answer(script, response); });
}

void CLocalHttpServer::Handle(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(handler);
}

void CLocalHttpServer::AddBarrier(const std::string& path, size_t parties, std::chrono::milliseconds limit)
{
    auto arrivals = std::make_shared<size_t>(0);
    Handle(path, [this, arrivals, parties, limit](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++*arrivals;
        m_Changed.notify_all();
        const bool met = m_Changed.wait_for(lock, limit, [&] { return *arrivals >= parties || m_Stopping; })
            && *arrivals >= parties;
        response.status = met ? 200 : 504;
        response.set_content(met ? "met" : "alone", "application/octet-stream");
    });
}

void CLocalHttpServer::ServeFile(const std::string& path, const FileRoute& route)
{
    auto cutsLeft = std::make_shared<std::atomic<size_t>>(route.cutRequests);
    auto shortsLeft = std::make_shared<std::atomic<size_t>>(route.shortRequests);
    // One of the next `left` requests takes its turn; false when none is left.
    const auto takeTurn = [](std::atomic<size_t>& left) {
        size_t count = left.load();
        while (count != 0 && !left.compare_exchange_weak(count, count - 1)) {
        }
        return count != 0;
    };
    // Shared, not copied: each request copies the handler, and a copy of a large body per
    // request slows every answer of a many-block download.
    const auto served = std::make_shared<const FileRoute>(route);
    Handle(path, [this, served, cutsLeft, shortsLeft, takeTurn](const httplib::Request& request, httplib::Response& response) {
        const FileRoute& route = *served;
        if (request.method == "HEAD") {
            if (route.beforeHead)
                route.beforeHead();
            if (route.headStatus != 0) {
                response.status = route.headStatus;
                const_cast<httplib::Request&>(request).ranges.clear();
                return;
            }
        }
        const size_t size = route.body.size();
        size_t first = 0;
        size_t last = size == 0 ? 0 : size - 1;
        bool ranged = false;
        if (route.honourRanges && request.ranges.size() == 1 && size != 0) {
            const auto [from, to] = request.ranges[0];
            if (from < 0) { // a suffix
                first = static_cast<size_t>(to) >= size ? 0 : size - static_cast<size_t>(to);
            } else {
                first = static_cast<size_t>(from);
                if (to >= 0 && static_cast<size_t>(to) < last)
                    last = static_cast<size_t>(to);
            }
            if (first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                const_cast<httplib::Request&>(request).ranges.clear();
                return;
            }
            ranged = true;
            if (route.shortRequests != 0 && takeTurn(*shortsLeft))
                last = std::min(last, first + std::max<size_t>(route.shortAfter, 1) - 1);
        }
        // The server library would apply the range itself otherwise.
        const_cast<httplib::Request&>(request).ranges.clear();
        response.status = ranged ? 206 : 200;
        if (route.acceptRanges)
            response.set_header(route.acceptRangesName, route.acceptRangesValue);
        if (ranged)
            response.set_header("Content-Range",
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
        size_t limit = std::numeric_limits<size_t>::max();
        if (route.cutRequests != 0 && takeTurn(*cutsLeft))
            limit = route.cutAfter;
        const size_t length = size == 0 ? 0 : last - first + 1;
        const auto paced = route.bytesPerSecondFrom.find(first);
        const size_t pace = paced != route.bytesPerSecondFrom.end() ? paced->second : route.bytesPerSecond;
        response.set_content_provider(length, "application/octet-stream",
            [this, served, first, limit, pace](size_t offset, size_t count, httplib::DataSink& sink) {
                if (offset >= limit)
                    return false; // the connection closes
                size_t piece = std::min<size_t>({count, 16384, limit - offset});
                if (pace != 0) {
                    piece = std::min(piece, std::max<size_t>(pace / 10, 1));
                    if (!Pause(std::chrono::milliseconds(piece * 1000 / pace)))
                        return false;
                }
                if (served->beforePiece)
                    served->beforePiece(first, offset, piece);
                return sink.write(served->body.data() + first + offset, piece);
            });
    });
}

bool CLocalHttpServer::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return !m_Changed.wait_for(lock, duration, [this] { return m_Stopping; });
}

void CLocalHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response)
{
    RecordedRequest record;
    record.method = request.method;
    record.target = request.target;
    record.version = request.version;
    record.headers = request.headers;
    record.body = request.body;
    record.arrived = Clock::now();
    Handler handler;
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto route = m_Routes.find(request.path);
        if (route != m_Routes.end())
            handler = route->second;
        index = m_Requests.size();
        m_Requests.push_back(std::move(record));
    }
    m_Changed.notify_all();
    if (handler)
        handler(request, response);
    else
        response.status = 404;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests[index].answered = Clock::now();
}

bool CLocalHttpServer::WaitForArrivals(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, limit, [&] { return m_Requests.size() >= count; });
}

void CLocalHttpServer::Answer(const RouteScript& script, httplib::Response& response)
{
    if (script.delay.count() > 0 && !Pause(script.delay))
        return;
    response.status = script.redirectTo.empty() ? script.status : 302;
    if (!script.redirectTo.empty())
        response.set_header("Location", script.redirectTo);
    for (const auto& [name, value] : script.headers)
        response.set_header(name, value);
    if (script.dripChunks == 0) {
        response.set_content(script.body, script.contentType);
        return;
    }
    auto sent = std::make_shared<size_t>(0);
    response.set_chunked_content_provider(script.contentType,
        [this, script, sent](size_t, httplib::DataSink& sink) {
            if (*sent == script.dripChunks) {
                sink.done();
                return true;
            }
            if (!Pause(script.dripInterval))
                return false;
            ++*sent;
            return sink.write(script.dripChunk.data(), script.dripChunk.size());
        });
}

std::vector<RecordedRequest> CLocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

std::vector<RecordedRequest> CLocalHttpServer::RequestsTo(const std::string& path) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& record : Requests()) {
        if (record.target.compare(0, path.size(), path) == 0)
            found.push_back(record);
    }
    return found;
}

} // namespace netlib::testing
