/*
 * Turns a request into a shared operation and hands it to the pool for running. The request is
 * completed first, the callback and cancel handler are bound next, and queueing comes last,
 * because from then on the pool may start the operation. The pool is held weakly and locked for
 * each use, so a session can outlive it.
 */
#include "netlib/src/HttpSession.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/CurlPool.h"
#include "netlib/src/HttpOperation.h"

namespace netlib {

HttpSession::HttpSession(std::string uniqueName, std::weak_ptr<CurlPool> pool)
    : m_Name(std::move(uniqueName))
    , m_Pool(std::move(pool))
{
}

HttpSession::~HttpSession()
{
    if (const auto pool = m_Pool.lock())
        pool->CancelSessionOperations(this);
}

const std::string& HttpSession::GetName() const
{
    return m_Name;
}

void HttpSession::SetRequestParameters(HttpRequest& request)
{
    if (request.url.empty())
        GEMK_LOG(gemk::log::Level::Check).Message("Request url is empty");
    if (request.query.size != 0) {
        // A url of "/a" with the query "x=1" becomes "/a?x=1".
        request.url += '?';
        request.url += NetworkData::ToString(request.query);
    }
}

std::shared_ptr<IHttpOperation> HttpSession::CreateOperation(HttpRequest request, const HttpStateCallback& callback)
{
    SetRequestParameters(request);
    auto operation = std::make_shared<HttpOperation>();
    operation->SetRequest(request);
    operation->SetStateCallback(callback);
    const std::shared_ptr<CurlPool> pool = m_Pool.lock();
    if (!pool) {
        // No worker is left to run it or to tell of its end: it fails here, on the caller's thread.
        operation->SetError(kInternalHttpError);
        return operation;
    }
    operation->SetCancelHandler(pool);
    // weak_from_this gives an empty pointer unless a shared_ptr owns the session.
    pool->QueueOperation(weak_from_this(), operation);
    return operation;
}

} // namespace netlib
