#pragma once

#include "game/app/Value.h"
#include "game/app/api/Server.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>

namespace netlib {
class IHttpOperation;
class IHttpSession;
class ISessionManager;
} // namespace netlib

namespace game::api::extended {

// The command server transport: requests queued and sent one at a time over one netlib
// session, each signed, retried in series, and answered on the main thread from Update.
class CServerExtNetlibHttp : public IServer {
public:
    // One queued request. The worker thread writes the attempts, the response and last
    // the state (release); the main thread reads the state (acquire), then the response.
    class CStatus : public Status {
    public:
        CStatus(std::string url, std::string queryName, bool post, Callback callback, Value request)
            : url(std::move(url)), queryName(std::move(queryName)), post(post), callback(std::move(callback)),
              request(std::move(request))
        {
        }
        Value GetRequest() const override { return request; }
        Value GetResponse() const override { return response; }
        int32_t GetState() const override { return state.load(std::memory_order_acquire); }

        const std::string url;
        const std::string queryName;
        const bool post;
        const Callback callback;
        const Value request;
        Value response;
        std::atomic<int> state{StateWaiting};
        int attempts = 0;
    };

    CServerExtNetlibHttp(std::string signKey, int totalTimeoutSeconds, int connectTimeoutSeconds,
                         int attemptsPerSeries);
    ~CServerExtNetlibHttp() override;
    CServerExtNetlibHttp(const CServerExtNetlibHttp&) = delete;
    CServerExtNetlibHttp& operator=(const CServerExtNetlibHttp&) = delete;

    // Answers, restarts and starts the head of the queue.
    void Update() override;
    std::shared_ptr<Status> SendRequest(const std::string& url, bool post, const std::string& queryName,
                                        const Value& data, Callback callback) override;

protected:
    // The queued requests, oldest first; for tests and the derived conversation.
    size_t GetQueueSize() const { return m_queue.size(); }

private:
    void StartRequest(const std::shared_ptr<CStatus>& status);
    // On the worker thread; reaches nothing but the status, so it is harmless after the
    // plug-in has gone.
    static void OnHttpComplete(const std::shared_ptr<netlib::IHttpOperation>& operation,
                               const std::shared_ptr<CStatus>& status, int attemptsPerSeries);

    std::shared_ptr<netlib::ISessionManager> m_sessionManager;
    std::shared_ptr<netlib::IHttpSession> m_session;
    std::string m_signKey;
    int m_totalTimeoutSeconds;
    int m_connectTimeoutSeconds;
    int m_attemptsPerSeries;
    std::list<std::shared_ptr<CStatus>> m_queue;
};

// The query suffix that signs the JSON text: "&sig=" and the hexadecimal MD5 of the text,
// "0" and the key.
std::string CommandSignatureSuffix(const std::string& json, const std::string& key);

} // namespace game::api::extended
