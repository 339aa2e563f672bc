#pragma once

#include "netlib/src/ISessionManager.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zmq {
class context_t;
class socket_t;
} // namespace zmq

namespace netlib {

class CurlPool;
class HttpSession;
class ZmqSession;

// Makes the sessions, one curl pool per pool number, and the ZeroMQ context, and finds
// live sessions by name. Made after libcurl's global initialisation; sessions are to be
// released before it goes, and those still held are reported (ZeroMQ ones disconnected).
// While it is destroyed, calls that reach it (from a pool's ending operations or a ZeroMQ
// handler) fail with a record instead of waiting.
class SessionManager : public ISessionManager {
public:
    SessionManager();
    ~SessionManager() override;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    std::shared_ptr<IHttpSession> CreateHttpSession(const std::string& name, int pool) override;
    std::shared_ptr<IZmqSession> CreateZmqSession(const std::string& name, const std::string& address,
        zmq::SocketType type) override;
    std::shared_ptr<IHttpSession> GetActiveHttpSession(const std::string& uniqueName) override;
    std::shared_ptr<IZmqSession> GetActiveZmqSession(const std::string& uniqueName) override;
    gemk::common::ThreadPriority GetThreadPriority(int pool) override;
    void SetThreadPriority(const gemk::common::ThreadPriority& priority, int pool) override;
    bool PollZmqSessions() override;

    // Makes the context on first use, with one I/O thread.
    bool CreateZmqContext();
    // A socket on the context with linger 0; a subscriber also takes "ping". Empty on failure.
    std::unique_ptr<::zmq::socket_t> CreateZmqSocket(zmq::SocketType type);

private:
    // A session made, with the name it was counted under.
    template <class Session>
    struct SessionEntry {
        std::weak_ptr<Session> session;
        std::string baseName;
    };
    template <class Session>
    using SessionMap = std::map<std::string, SessionEntry<Session>>;
    using NameCounts = std::map<std::string, int>;

    // Caller holds m_Mutex.
    void RemoveExpiredSessions();
    // Caller holds m_Mutex: true, with a record, once the destructor has begun.
    bool IsDestroying(const char* operation);
    const std::shared_ptr<CurlPool>& GetPool(int pool);

    std::shared_ptr<::zmq::context_t> m_ZmqContext;
    std::map<int, std::shared_ptr<CurlPool>> m_CurlPools;
    SessionMap<HttpSession> m_HttpSessions;
    SessionMap<ZmqSession> m_ZmqSessions;
    NameCounts m_HttpNameCounts;
    NameCounts m_ZmqNameCounts;
    std::recursive_mutex m_Mutex;
    bool m_Destroying = false;
};

} // namespace netlib
