/*
 * Creates named HTTP and ZeroMQ sessions and tracks them without owning them. Creation sweeps
 * expired entries, picks a unique name and records the session; an HTTP session gets the pool of
 * its number, a ZeroMQ session a socket from one context, and both pool and context are made on
 * first need. One recursive mutex guards the maps, counts, pools and context. Destruction raises a
 * flag under that mutex, then stops the pools and disconnects the remaining ZeroMQ sessions
 * without holding it.
 */
#include "netlib/src/SessionManager.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/CurlPool.h"
#include "netlib/src/HttpSession.h"
#include "netlib/src/ZmqSession.h"

#include <zmq.hpp>

#include <vector>

namespace netlib {

namespace {

using gemk::log::Level;

constexpr char kUnnamedHttpSession[] = "_unnamed_httpsession";
constexpr char kUnnamedZmqSession[] = "_unnamed_zmqsession";
constexpr char kNumberMark[] = "__n__";
// A subscription matches by prefix. The array has 5 bytes with its terminating zero, so the filter
// is set with 4, or it would match only messages that carry the zero too.
constexpr char kPingTopic[] = "ping";

std::string NumberedName(const std::string& base, int number)
{
    // For the base "a", 0 gives "a" and 2 gives "a__n__2".
    return number == 0 ? base : base + kNumberMark + std::to_string(number);
}

// Counts one more live session of the base name and gives it the first unique name from
// its count on that no session in the map holds.
template <class Map>
std::string CountUniqueName(const std::string& base, std::map<std::string, int>& counts, const Map& sessions)
{
    // The count is only a starting point, since sessions can go in any order. Two sessions named
    // "a" get "a" and "a__n__1" and bring the count to 2. When the first goes the count falls to
    // 1, so a third starts at "a__n__1", finds it held and gets "a__n__2".
    int number = counts[base]++;
    std::string name = NumberedName(base, number);
    while (sessions.count(name) != 0)
        name = NumberedName(base, ++number);
    return name;
}

// Forgets the sessions that have gone, and uncounts them under their base names.
template <class Map>
void RemoveExpired(Map& sessions, std::map<std::string, int>& counts)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (!it->second.session.expired()) {
            ++it;
            continue;
        }
        // Looked up by the base name, because the map's key may carry a number: "a__n__1" was
        // counted under "a". At 0 the count is erased, so numbering starts again from the plain
        // name.
        const auto count = counts.find(it->second.baseName);
        if (count != counts.end() && --count->second <= 0)
            counts.erase(count);
        it = sessions.erase(it);
    }
}

void SetOption(::zmq::socket_t& socket, int option, const void* value, size_t size)
{
    // The error_t constructor reads the library's current error number, so it is made right after
    // the failed call.
    if (zmq_setsockopt(socket.handle(), option, value, size) != 0)
        throw ::zmq::error_t();
}

std::string NotReleasedZmq(const std::string& name)
{
    return "ZmqSession: '" + name
        + "' is not released. You must disconnect and release all ZmqSessions before destroying netlib";
}

std::string NotReleasedHttp(const std::string& name)
{
    return "HttpSession: '" + name + "' is not released. You must release all HttpSessions before destroying netlib";
}

} // namespace

SessionManager::SessionManager() = default;

SessionManager::~SessionManager()
{
    // Pool workers and ZeroMQ handlers may call the manager while they end: nothing is
    // joined or disconnected under the lock, and their calls fail from here on.
    std::map<int, std::shared_ptr<CurlPool>> pools;
    std::vector<std::shared_ptr<ZmqSession>> heldZmq;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Destroying = true;
        RemoveExpiredSessions();
        pools = std::move(m_CurlPools);
        m_CurlPools.clear();
        for (const auto& [name, entry] : m_ZmqSessions) {
            std::shared_ptr<ZmqSession> session = entry.session.lock();
            if (!session)
                continue;
            // The entry holds the session weakly, so the local pointer is the one owner expected
            // here. A session that someone else still holds gives 2 or more and is reported.
            GEMK_CHECK_LE(session.use_count(), 1, NotReleasedZmq(name).c_str());
            // The vector keeps the session alive until it has been disconnected, after the lock is
            // released.
            heldZmq.push_back(std::move(session));
        }
    }
    // Each pool ends what it still runs and joins its worker, which may hold the pool a
    // moment longer than this manager does.
    for (const auto& [number, pool] : pools)
        pool->Stop();
    pools.clear();
    for (const auto& session : heldZmq)
        session->Disconnect();
    heldZmq.clear();
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (const auto& [name, entry] : m_HttpSessions) {
        // A session may have gone since the sweep above, as the lock was released in between; its
        // entry then gives null and is skipped.
        const std::shared_ptr<HttpSession> session = entry.session.lock();
        if (session)
            GEMK_CHECK_LE(session.use_count(), 1, NotReleasedHttp(name).c_str());
    }
}

// Callers hold the mutex under which the destructor sets the flag, so a call either finishes its
// work before destruction begins or is refused.
bool SessionManager::IsDestroying(const char* operation)
{
    if (!m_Destroying)
        return false;
    GEMK_LOG(Level::Error) << operation << "refused: the session manager is being destroyed";
    return true;
}

const std::shared_ptr<CurlPool>& SessionManager::GetPool(int pool)
{
    // Indexing adds an empty entry for a new number, which is then filled. The returned reference
    // points into the map: use it only under the lock. Adding other pools doesn't move it.
    std::shared_ptr<CurlPool>& entry = m_CurlPools[pool];
    if (!entry)
        entry = std::make_shared<CurlPool>();
    return entry;
}

std::shared_ptr<IHttpSession> SessionManager::CreateHttpSession(const std::string& name, int pool)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("CreateHttpSession"))
        return nullptr;
    const std::shared_ptr<CurlPool>& curlPool = GetPool(pool);
    // Swept before naming, so that the name of a session that has gone can be given out again.
    RemoveExpiredSessions();
    const std::string base = name.empty() ? kUnnamedHttpSession : name;
    const std::string uniqueName = CountUniqueName(base, m_HttpNameCounts, m_HttpSessions);
    auto session = std::make_shared<HttpSession>(uniqueName, curlPool);
    // The map gets only a weak reference, so the returned pointer is the session's owner and
    // releasing it ends the session.
    m_HttpSessions[uniqueName] = SessionEntry<HttpSession>{session, base};
    return session;
}

bool SessionManager::CreateZmqContext()
{
    // Creating a ZeroMQ session locks this mutex three times on one thread, here and in the two
    // callers above, so it has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("CreateZmqContext"))
        return false;
    if (m_ZmqContext)
        return true;
    int major = 0;
    int minor = 0;
    int patch = 0;
    zmq_version(&major, &minor, &patch);
    GEMK_LOG(Level::Info) << "::zmq::version" << major << minor << patch;
    try {
        // The argument is the number of I/O threads, which all sockets of this context share.
        m_ZmqContext = std::make_shared<::zmq::context_t>(1);
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "::zmq::context_t creation failed" << error.what();
        return false;
    }
    GEMK_LOG(Level::Info) << "::zmq::context_t created";
    return true;
}

std::unique_ptr<::zmq::socket_t> SessionManager::CreateZmqSocket(zmq::SocketType type)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!CreateZmqContext()) {
        GEMK_LOG(Level::Error) << "can't create zmq socket because ::zmq::context not available";
        return nullptr;
    }
    std::unique_ptr<::zmq::socket_t> socket;
    try {
        socket = std::make_unique<::zmq::socket_t>(*m_ZmqContext, static_cast<int>(type));
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "::zmq::socket_t()" << error.what();
        return nullptr;
    }
    try {
        // So that the peer's pings reach a subscriber.
        if (type == zmq::kSubSocket)
            SetOption(*socket, ZMQ_SUBSCRIBE, kPingTopic, sizeof(kPingTopic) - 1);
        // Closing never waits for unsent messages.
        const int linger = 0;
        SetOption(*socket, ZMQ_LINGER, &linger, sizeof(linger));
    } catch (const ::zmq::error_t& error) {
        GEMK_LOG(Level::Error) << "::zmq::socket_t setsockopt ZMQ_LINGER" << error.what();
        // Returning drops the unique pointer, which closes the half-configured socket.
        return nullptr;
    }
    return socket;
}

std::shared_ptr<IZmqSession> SessionManager::CreateZmqSession(const std::string& name, const std::string& address,
    zmq::SocketType type)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("CreateZmqSession"))
        return nullptr;
    if (address.empty()) {
        GEMK_LOG(Level::Error) << "Address is empty";
        return nullptr;
    }
    // Made before the name is counted: a failure up to here leaves the counts as they were. A
    // count without a map entry would never be taken back, since the sweep uncounts only through
    // entries.
    std::unique_ptr<::zmq::socket_t> socket = CreateZmqSocket(type);
    if (!socket) {
        GEMK_LOG(Level::Error) << "CreateZmqSocket failed";
        return nullptr;
    }
    RemoveExpiredSessions();
    const std::string base = name.empty() ? kUnnamedZmqSession : name;
    const std::string uniqueName = CountUniqueName(base, m_ZmqNameCounts, m_ZmqSessions);
    auto session = std::make_shared<ZmqSession>(m_ZmqContext, std::move(socket), uniqueName);
    session->SetAddress(address);
    m_ZmqSessions[uniqueName] = SessionEntry<ZmqSession>{session, base};
    return session;
}

std::shared_ptr<IHttpSession> SessionManager::GetActiveHttpSession(const std::string& uniqueName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("GetActiveHttpSession"))
        return nullptr;
    const auto sessionIter = m_HttpSessions.find(uniqueName);
    if (sessionIter == m_HttpSessions.end()) {
        GEMK_CHECK(sessionIter != m_HttpSessions.end(), "Http session not found")
            .AddParam(gemk::log::Param("name", uniqueName));
        GEMK_LOG(Level::Error) << "HTTP session with name" << uniqueName << "not found. Returning nullptr";
        return nullptr;
    }
    // Lookups don't sweep, so an entry may outlive its session. In that case lock gives an empty
    // pointer, and the caller gets null without the report made for an unknown name.
    return sessionIter->second.session.lock();
}

std::shared_ptr<IZmqSession> SessionManager::GetActiveZmqSession(const std::string& uniqueName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("GetActiveZmqSession"))
        return nullptr;
    const auto sessionIter = m_ZmqSessions.find(uniqueName);
    if (sessionIter == m_ZmqSessions.end()) {
        GEMK_CHECK(sessionIter != m_ZmqSessions.end(), "Zmq session not found")
            .AddParam(gemk::log::Param("name", uniqueName));
        GEMK_LOG(Level::Error) << "ZMQ session with name" << uniqueName << "not found. Returning nullptr";
        return nullptr;
    }
    // Null here too when the session has gone but its entry has not yet been swept.
    return sessionIter->second.session.lock();
}

gemk::common::ThreadPriority SessionManager::GetThreadPriority(int pool)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("GetThreadPriority"))
        return gemk::common::ThreadPriority{};
    return gemk::common::GetThreadPriority(GetPool(pool)->GetThreadHandle());
}

void SessionManager::SetThreadPriority(const gemk::common::ThreadPriority& priority, int pool)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsDestroying("SetThreadPriority"))
        return;
    gemk::common::SetThreadPriority(GetPool(pool)->GetThreadHandle(), priority);
}

bool SessionManager::PollZmqSessions()
{
    // Delivered without the manager's lock: a session's worker holds its event lock while
    // its handlers run, and a handler may call the manager.
    std::vector<std::shared_ptr<ZmqSession>> live;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (IsDestroying("PollZmqSessions"))
            return false;
        RemoveExpiredSessions();
        live.reserve(m_ZmqSessions.size());
        for (const auto& entry : m_ZmqSessions) {
            // The strong reference keeps the session alive through its delivery. If its owner lets
            // go meanwhile, the session is destroyed on the polling thread when this list goes.
            if (std::shared_ptr<ZmqSession> session = entry.second.session.lock())
                live.push_back(std::move(session));
        }
    }
    bool delivered = false;
    for (const auto& session : live) {
        // Each session gets one turn per call, so a long queue doesn't hold up the others. With
        // three events waiting in one session and one in another, the first call delivers two, the
        // next two calls one each, and the fourth returns false if nothing new came.
        if (session->ProcessNextEvent().kind != kNoZmqEvent)
            delivered = true;
    }
    return delivered;
}

void SessionManager::RemoveExpiredSessions()
{
    // The caller holds the lock. Each map is swept against its own counts, so an HTTP session and
    // a ZeroMQ session can bear the same name without affecting each other's numbers.
    RemoveExpired(m_ZmqSessions, m_ZmqNameCounts);
    RemoveExpired(m_HttpSessions, m_HttpNameCounts);
}

} // namespace netlib
