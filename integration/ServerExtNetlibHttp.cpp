/*
 * Sends requests over one HTTP session, one at a time and in the order they were queued.
 * SendRequest only appends a status; Update acts on the state of the head: a waiting one is
 * started, one in flight is left alone, an answered one is popped and given to its callback. The
 * completion handler touches nothing but the status and publishes its outcome through the atomic
 * state, so the queue needs no lock. A failing request stays at the head until it is answered and
 * holds back those behind it.
 */
#include "integration/ServerExtNetlibHttp.h"

#include "game/app/GameApplication.h"
#include "game/app/Events.h"
#include "gemkplatform/src/entry/Entry.h"
#include "netlib/src/Hash.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/IHttpSession.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/NetworkData.h"

#include <chrono>
#include <vector>

namespace game::api::extended {

namespace {

// An answer counts only when it is a 2xx with a JSON object or array: an error page or an
// empty body is a failed attempt, so it is asked again rather than taken as empty data.
bool ReadAnswer(const netlib::IHttpOperation& operation, Value* response)
{
    if (!operation.IsStateSucceeded())
        return false;
    const netlib::HttpResult result = operation.GetResult();
    if (result.statusCode < 200 || result.statusCode > 299)
        return false;
    Value parsed = Value::FromJson(netlib::NetworkData::ToString(result.body));
    // A bare JSON number or string is refused too; the caller's response stays untouched on a
    // refusal.
    if (parsed.GetType() != Value::ValueTypeObject && parsed.GetType() != Value::ValueTypeArray)
        return false;
    *response = std::move(parsed);
    return true;
}

} // namespace

std::string CommandSignatureSuffix(const std::string& json, const std::string& key)
{
    // For the text {} and a key K the bytes hashed are {}0K.
    std::vector<unsigned char> context(netlib::hash::Md5::ContextSize);
    uint8_t digest[netlib::hash::Md5::DigestSize];
    netlib::hash::Md5::Init(context.data());
    netlib::hash::Md5::Update(context.data(), json.data(), json.size());
    netlib::hash::Md5::Update(context.data(), "0", 1);
    netlib::hash::Md5::Update(context.data(), key.data(), key.size());
    netlib::hash::Md5::Final(digest, context.data());
    return "&sig=" + netlib::ToHexString(netlib::NetworkData(digest, sizeof(digest)));
}

// Without the platform entry or its network library the session stays null; requests still queue,
// and StartRequest fails each attempt.
CServerExtNetlibHttp::CServerExtNetlibHttp(std::string signKey, int totalTimeoutSeconds, int connectTimeoutSeconds,
                                           int attemptsPerSeries)
    : m_signKey(std::move(signKey)), m_totalTimeoutSeconds(totalTimeoutSeconds),
      m_connectTimeoutSeconds(connectTimeoutSeconds), m_attemptsPerSeries(attemptsPerSeries)
{
    if (const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk())
        m_sessionManager = entry->GetNetLib();
    if (m_sessionManager)
        m_session = m_sessionManager->CreateHttpSession("Command session", 0);
}

// The session goes first, which cancels what is queued or running on it.
CServerExtNetlibHttp::~CServerExtNetlibHttp()
{
    m_session.reset();
    m_sessionManager.reset();
    m_queue.clear();
}

std::shared_ptr<IServer::Status> CServerExtNetlibHttp::SendRequest(const std::string& url, bool post,
                                                                   const std::string& queryName, const Value& data,
                                                                   Callback callback)
{
    // Nothing is queued without an address: the null result is the only sign, and the callback
    // never runs.
    if (url.empty())
        return nullptr;
    auto status = std::make_shared<CStatus>(url, queryName, post, std::move(callback), data);
    m_queue.push_back(status);
    return status;
}

void CServerExtNetlibHttp::Update()
{
    while (!m_queue.empty()) {
        const std::shared_ptr<CStatus> head = m_queue.front();
        switch (head->state.load(std::memory_order_acquire)) {
        case Status::StateAnswered:
            // Out of the queue first: the callback may queue new requests.
            m_queue.pop_front();
            if (head->callback)
                head->callback(head);
            // Goes on in the same call, so the next request starts without waiting for another
            // Update.
            continue;
        case Status::StateFailed: {
            Value event = MakeEvent("server_error");
            EventParam(event, "message") = Value("Network error");
            if (CGameApplication* application = CGameApplication::GetInstance())
                application->Transmit(event);
            // Starts a new series in this same call. The game hears one error per series, not one
            // per attempt.
            head->attempts = 0;
            head->state.store(Status::StateWaiting, std::memory_order_release);
            continue;
        }
        case Status::StateWaiting:
            StartRequest(head);
            return;
        default:
            return;
        }
    }
}

void CServerExtNetlibHttp::StartRequest(const std::shared_ptr<CStatus>& status)
{
    netlib::HttpRequest request;
    request.timeout = std::chrono::seconds(m_totalTimeoutSeconds);
    request.connectTimeout = std::chrono::seconds(m_connectTimeoutSeconds);
    request.gzipBody = true;
    request.url = status->url;
    std::string queryText = status->queryName;
    std::string signature;
    if (status->request.GetType() != Value::ValueTypeNull) {
        // Serialised once, so that the signature covers exactly the text that is sent.
        const std::string json = status->request.ToString();
        queryText += "=" + json;
        signature = CommandSignatureSuffix(json, m_signKey);
    }
    // A POST carries the text in its body and leaves the name and signature in the query, as in
    // data&sig=...; a GET puts everything in the query. Without data there is no signature, so the
    // query is just the name, such as time.
    if (status->post) {
        request.method = netlib::kPostHttpMethod;
        request.query = netlib::NetworkData(status->queryName + signature);
        request.body.SetData(queryText.data(), static_cast<uint32_t>(queryText.size()));
    } else {
        request.method = netlib::kGetHttpMethod;
        request.query = netlib::NetworkData(queryText + signature);
    }
    // Set before the operation exists: it may complete on another thread at once, and a later
    // store would overwrite its outcome and stall the queue.
    status->state.store(Status::StateInFlight, std::memory_order_release);
    if (!m_session) {
        // No network library: every attempt fails, as a closed port would.
        OnHttpComplete(nullptr, status, m_attemptsPerSeries);
        return;
    }
    const int attemptsPerSeries = m_attemptsPerSeries;
    m_session->CreateOperation(std::move(request),
                               [status, attemptsPerSeries](const std::shared_ptr<netlib::IHttpOperation>& operation) {
                                   OnHttpComplete(operation, status, attemptsPerSeries);
                               });
}

void CServerExtNetlibHttp::OnHttpComplete(const std::shared_ptr<netlib::IHttpOperation>& operation,
                                          const std::shared_ptr<CStatus>& status, int attemptsPerSeries)
{
    // Reports made before the operation has finished are not counted as attempts.
    if (operation && !operation->IsStateFinished())
        return;
    ++status->attempts;
    Value response;
    if (operation && ReadAnswer(*operation, &response)) {
        status->response = std::move(response);
        status->state.store(Status::StateAnswered, std::memory_order_release);
        return;
    }
    // With a series of 5, failures 1 to 4 go back to waiting for the next Update and the fifth
    // ends the series. The state is stored last, because after it the main thread may read or
    // reset the other fields.
    status->state.store(status->attempts < attemptsPerSeries ? Status::StateWaiting : Status::StateFailed,
                        std::memory_order_release);
}

} // namespace game::api::extended
