#pragma once

// What the HTTP tests share: a pool with a session on it, a local server, and
// requests run to their end with a guard against hangs.

#include "netlib/src/CurlPool.h"
#include "netlib/src/HttpOperation.h"
#include "netlib/src/HttpSession.h"
#include "netlib/testing/LocalHttpServer.h"
#include "netlib/testing/TrustTestCa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <string>

namespace netlib::testing {

// Long enough for any test transfer; a test that reaches it has hung.
constexpr Duration kHangGuard = std::chrono::seconds(20);

std::string ToText(const NetworkData& data);
NetworkData ToData(const std::string& text);

HttpRequest MakeRequest(HttpMethod method, const std::string& url);

// Runs the request to its end on a pool and session of its own.
std::shared_ptr<IHttpOperation> RunAlone(const HttpRequest& request);

// A local server (plain or TLS, by the parameter of the test), then a pool and a
// session, which go before the server does.
class CHttpTest : public ::testing::TestWithParam<ServerIdentity> {
protected:
    CHttpTest();
    ~CHttpTest() override;

    std::shared_ptr<IHttpOperation> Start(const HttpRequest& request, const HttpStateCallback& callback = {});
    // Starts the request and waits for its end.
    std::shared_ptr<IHttpOperation> Run(const HttpRequest& request, const HttpStateCallback& callback = {});
    std::shared_ptr<IHttpOperation> Get(const std::string& path);

    CTrustTestCa m_Trust;
    CLocalHttpServer m_Server;
    std::shared_ptr<CurlPool> m_Pool;
    std::shared_ptr<HttpSession> m_Session;
};

// Waits on the operation without a limit, on a thread of its own: an operation
// serves one waiter at a time, so the test itself must not wait on it meanwhile.
class CUnlimitedWaiter {
public:
    explicit CUnlimitedWaiter(std::shared_ptr<IHttpOperation> operation);
    ~CUnlimitedWaiter();
    CUnlimitedWaiter(const CUnlimitedWaiter&) = delete;
    CUnlimitedWaiter& operator=(const CUnlimitedWaiter&) = delete;

    // True once the waiter has woken, within the hang guard.
    bool Woke();

private:
    // Shared with the thread, which may outlive a waiter that never woke.
    std::shared_ptr<std::promise<void>> m_Woken = std::make_shared<std::promise<void>>();
    std::future<void> m_Future = m_Woken->get_future();
    std::thread m_Thread;
};

// Where a test keeps its files: a fresh folder under the build's test folder.
std::string MakeTestFolder();

} // namespace netlib::testing
