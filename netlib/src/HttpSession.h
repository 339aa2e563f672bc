#pragma once

#include "netlib/src/IHttpSession.h"

#include <memory>
#include <string>

namespace netlib {

class CurlPool;

// Turns requests into operations queued in its pool. It only observes the pool: once
// the pool is gone its operations fail at once. Destroying it cancels its operations.
class HttpSession : public IHttpSession, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(std::string uniqueName, std::weak_ptr<CurlPool> pool);
    ~HttpSession() override;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    const std::string& GetName() const override;
    std::shared_ptr<IHttpOperation> CreateOperation(HttpRequest request, const HttpStateCallback& callback) override;

    // Completes the request: the query goes after "?" on the address, unescaped.
    static void SetRequestParameters(HttpRequest& request);

private:
    std::string m_Name;
    std::weak_ptr<CurlPool> m_Pool;
};

} // namespace netlib
