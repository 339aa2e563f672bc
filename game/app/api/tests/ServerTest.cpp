/*
 * Checks the shape of the server interface: that it is a plug-in, that calls reach the
 * implementation and that deleting through IPlugin destroys all of it. The implementation gives
 * fixed answers, and its SendCommand runs the callback at once, so no Update is needed to see a
 * status arrive.
 */
#include "game/app/api/Server.h"

#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using game::Value;
using game::api::IServer;

static_assert(std::is_base_of_v<game::api::IPlugin, IServer>);
// Checked while compiling: a Status can be used only through an implementation, and deleting one
// through the base is well defined.
static_assert(std::is_abstract_v<IServer::Status> && std::has_virtual_destructor_v<IServer::Status>);

class CServerStatus final : public IServer::Status {
public:
    Value GetRequest() const override { return Value("request"); }
    Value GetResponse() const override { return Value("response"); }
    int32_t GetState() const override { return StateWaiting; }
};

class CServer final : public IServer {
public:
    explicit CServer(bool* destroyed) : m_flag(destroyed) {}
    void Update() override { ++updates; }
    bool IsReady() const override { return true; }
    std::string GetDictionariesVersion() const override { return "tag"; }
    std::string GetDictionariesTime() const override { return "time"; }
    // Returns the shared null itself, not a copy, which lets the test compare addresses.
    const Value& GetDictionaries() const override { return Value::SharedNull(); }
    int64_t GetServerTime() const override { return int64_t{1} << 40; }
    std::shared_ptr<Status> SendCommand(const Value&, Callback callback) override
    {
        auto status = std::make_shared<CServerStatus>();
        // Called without a check, so a caller of this implementation has to pass a real callback.
        callback(status);
        return status;
    }
    std::shared_ptr<Status> SendRequest(const std::string& url, bool, const std::string&, const Value&,
                                        Callback) override
    {
        // The callback is dropped, which is why the test may pass nullptr for it.
        return url.empty() ? nullptr : std::make_shared<CServerStatus>();
    }

    int updates = 0;

private:
    game::test::CDestroyedFlag m_flag;
};

TEST(ServerInterface, DispatchesToTheImplementationAndDeletesThroughThePluginBase)
{
    bool destroyed = false;
    auto* server = new CServer(&destroyed);
    game::api::IPlugin* plugin = server;
    plugin->Update();
    IServer* api = server;
    // The one Update was made through the IPlugin pointer, so a count of 1 shows that it reached
    // this class.
    EXPECT_EQ(server->updates, 1);
    EXPECT_EQ(api->GetServerTime(), int64_t{1} << 40);
    EXPECT_EQ(&api->GetDictionaries(), &Value::SharedNull());

    // Starts at a value the test does not expect, so a callback that never ran would be noticed.
    int32_t seenState = -1;
    std::shared_ptr<IServer::Status> status =
        api->SendCommand(Value(), [&](const std::shared_ptr<IServer::Status>& s) { seenState = s->GetState(); });
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(seenState, IServer::Status::StateWaiting);
    EXPECT_EQ(status->GetResponse().AsString(), "response");
    EXPECT_EQ(api->SendRequest("", false, "q", Value(), nullptr), nullptr);

    delete plugin;
    EXPECT_TRUE(destroyed);
}

} // namespace
