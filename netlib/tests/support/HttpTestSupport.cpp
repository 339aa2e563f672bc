/*
 * Sets up libcurl for the test process and gives HTTP tests their requests, operations and scratch
 * folders. CHttpTest starts operations on a shared session and pool, while RunAlone builds a new
 * pair for one request. Both paths wait at most kHangGuard and record a test failure when the wait
 * runs out, yet still return the operation.
 */
#include "netlib/tests/support/HttpTestSupport.h"

#include "netlib/src/CurlGlobalContext.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace netlib::testing {

namespace {

// libcurl's global state for the whole test process.
class CCurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Nothing between the tests and their own server.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        m_Context = std::make_unique<CurlGlobalContext>();
    }
    void TearDown() override { m_Context.reset(); }

private:
    std::unique_ptr<CurlGlobalContext> m_Context;
};

// Registered during static initialisation, so it is in place before the tests run; GoogleTest
// takes ownership of the pointer.
const auto* const kCurlEnvironment = ::testing::AddGlobalTestEnvironment(new CCurlEnvironment);

} // namespace

std::string ToText(const NetworkData& data)
{
    return NetworkData::ToString(data);
}

NetworkData ToData(const std::string& text)
{
    return NetworkData(text.data(), static_cast<uint32_t>(text.size()));
}

HttpRequest MakeRequest(HttpMethod method, const std::string& url)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    return request;
}

std::shared_ptr<IHttpOperation> RunAlone(const HttpRequest& request)
{
    auto pool = std::make_shared<CurlPool>();
    auto session = std::make_shared<HttpSession>("alone", pool);
    auto operation = session->CreateOperation(request, {});
    EXPECT_TRUE(operation->Wait(kHangGuard)) << "the operation did not end";
    return operation;
}

CHttpTest::CHttpTest()
    : m_Server(GetParam())
    , m_Pool(std::make_shared<CurlPool>())
    , m_Session(std::make_shared<HttpSession>("test", m_Pool))
{
}

CHttpTest::~CHttpTest()
{
    // The body of a destructor runs before members are destroyed, so the fixture lets go of the
    // session, then the pool, while m_Server still exists.
    m_Session.reset();
    m_Pool.reset();
}

std::shared_ptr<IHttpOperation> CHttpTest::Start(const HttpRequest& request, const HttpStateCallback& callback)
{
    return m_Session->CreateOperation(request, callback);
}

std::shared_ptr<IHttpOperation> CHttpTest::Run(const HttpRequest& request, const HttpStateCallback& callback)
{
    auto operation = Start(request, callback);
    EXPECT_TRUE(operation->Wait(kHangGuard)) << "the operation did not end";
    return operation;
}

std::shared_ptr<IHttpOperation> CHttpTest::Get(const std::string& path)
{
    return Run(MakeRequest(kGetHttpMethod, m_Server.Url(path)));
}

// The lambda holds its own references to the promise and the operation, so a detached thread can
// still use both after this object is gone. m_Thread is declared last, so the promise and its
// future exist before the thread starts.
CUnlimitedWaiter::CUnlimitedWaiter(std::shared_ptr<IHttpOperation> operation)
    : m_Thread([woken = m_Woken, operation] {
        operation->Wait(Duration(0));
        woken->set_value();
    })
{
}

CUnlimitedWaiter::~CUnlimitedWaiter()
{
    // A waiter that never woke is left behind rather than hanging the test.
    if (Woke())
        m_Thread.join();
    else
        m_Thread.detach();
}

bool CUnlimitedWaiter::Woke()
{
    // Waiting does not consume the future, so a test can call this and the destructor can call it
    // again.
    return m_Future.wait_for(kHangGuard) == std::future_status::ready;
}

std::string MakeTestFolder()
{
    const char* base = std::getenv("ZJ_TEST_BINARY_DIR");
    std::string root = std::string(base ? base : ".") + "/test-tmp";
    // The result is ignored because the folder may already exist; if it could not be made, mkdtemp
    // fails below.
    mkdir(root.c_str(), 0700);
    // mkdtemp replaces the six X characters in place, so this string becomes the folder's real
    // path.
    std::string pattern = root + "/netlib-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a test folder under " + root);
    return pattern;
}

} // namespace netlib::testing
