/*
 * Exercises CProtocol against a recording server, from the JSON it sends to what its answers
 * change. A test sends or defers commands, reads the recorded JSON by index, then gives an answer
 * that the server's Update delivers. A recording section registered with the protocol logs the
 * answers and resets that reach it, so the tests see both what leaves and what comes back. Indices
 * count from the first command of the test, so tests that log in first take the sent count before
 * they send.
 */
#include "ProfileTestHost.h"
#include "game/app/Events.h"
#include "game/profile/ClientBase.h"
#include "game/profile/Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::profile {
namespace {

using test::CTestPurchase;

Value Parse(const std::string& json)
{
    return Value::FromJson(json);
}

// A section that records every call it gets, with the protocol's loaded flag at each answer.
class CRecordingSection : public CClientBase {
public:
    // Keeps only a reference to record, so the vector must outlive the section.
    CRecordingSection(CProtocol* protocol, std::vector<std::string>& record) : CClientBase(protocol), m_record(record)
    {
    }
    void Update() override { ++updates; }
    void ProcessResponse(int command, const Value& data, const Value& answer) override
    {
        m_record.push_back("response " + std::to_string(command) + " " + data.ToString() + " " + answer.ToString() +
                           (GetProtocol()->IsLoaded() ? " loaded" : ""));
    }
    void Reset() override { m_record.push_back("reset"); }

    int updates = 0;

private:
    std::vector<std::string>& m_record;
};

class ProtocolTest : public test::ProfileHostTest {
protected:
    void SetUp() override
    {
        ProfileHostTest::SetUp();
        protocol = std::make_unique<CProtocol>();
        // The section registers with the protocol through its base class, so the protocol has to
        // exist first.
        section = std::make_unique<CRecordingSection>(protocol.get(), record);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the section still points at the protocol, and both must go
        // before the base class destroys the application.
        section.reset();
        protocol.reset();
        ProfileHostTest::TearDown();
    }
    // Answers the command at index and delivers the answer.
    void AnswerAndDeliver(size_t index, const std::string& answer)
    {
        ASSERT_TRUE(server.Answer(index, Parse(answer)));
        server.Update();
    }
    void LogIn(int userId)
    {
        // Taken before the login is sent, because earlier commands stay recorded and the login is
        // then the entry at this index.
        const size_t index = server.GetSentCount();
        ASSERT_TRUE(protocol->Login("fb/1", "v", "t"));
        AnswerAndDeliver(index, "{\"user_id\":" + std::to_string(userId) + "}");
        // The login answer reaches the section as well; dropping it lets a test compare record
        // with only what follows.
        record.clear();
    }

    std::vector<std::string> record;
    std::unique_ptr<CProtocol> protocol;
    std::unique_ptr<CRecordingSection> section;
};

TEST_F(ProtocolTest, ImmediateCommandCarriesThePurchasePluginsPlatformOrUnknown)
{
    // With no purchase plug-in set, the platform falls back to "unknown".
    ASSERT_TRUE(protocol->Send(5, Parse("{\"a\":1}")));
    EXPECT_EQ(SentJson(0), "{\"cmd\":5,\"data\":{\"a\":1},\"platform\":\"unknown\"}");
    CTestPurchase purchase("steam");
    app->purchase = &purchase;
    ASSERT_TRUE(protocol->Send(7, Value("x")));
    EXPECT_EQ(SentJson(1), "{\"cmd\":7,\"data\":\"x\",\"platform\":\"steam\"}");
    // The plug-in is a local that dies before TearDown destroys the application, so the pointer is
    // cleared here.
    app->purchase = nullptr;
}

TEST_F(ProtocolTest, DeferredCommandsLeaveAsOneBatchAheadOfTheImmediateCommand)
{
    server.SetServerTime(1000);
    protocol->Update();
    LogIn(42);
    // A creation time of 0 is replaced by the low 32 bits of the server time: 4294967301 becomes 5
    // in the batch below. The explicit 77 is kept.
    server.SetServerTime((int64_t{1} << 32) + 5);
    protocol->Update();
    EXPECT_TRUE(protocol->AddDeferred(103, Parse("{\"k\":1}"), 0));
    EXPECT_TRUE(section->SendDeferred(104, Value(2), 77));
    const size_t first = server.GetSentCount();
    ASSERT_TRUE(protocol->Send(16, Value(3)));
    // One Send yields two commands: the batch, cmd 3, with both deferred entries in the order they
    // were added, then the immediate command itself.
    ASSERT_EQ(server.GetSentCount(), first + 2);
    EXPECT_EQ(SentJson(first), "{\"cmd\":3,\"data\":{\"list\":["
                               "{\"cmd\":103,\"created\":5,\"data\":{\"k\":1},\"platform\":\"unknown\"},"
                               "{\"cmd\":104,\"created\":77,\"data\":2,\"platform\":\"unknown\"}],"
                               "\"user_id\":42},\"platform\":\"unknown\"}");
    EXPECT_EQ(SentJson(first + 1), "{\"cmd\":16,\"data\":3,\"platform\":\"unknown\"}");
    EXPECT_TRUE(HasDebugLine("Send request: 1-1\n{\"cmd\":3,"));
    EXPECT_TRUE(HasDebugLine("Send request: 2-1\n{\"cmd\":16,"));
}

TEST_F(ProtocolTest, UpdateFlushesOnlyWhileNothingIsInFlight)
{
    ASSERT_TRUE(protocol->Send(5, Value()));
    EXPECT_TRUE(protocol->IsBusy());
    protocol->AddDeferred(103, Value(), 0);
    protocol->Update();
    // Command 5 is still unanswered, so the deferred command stays queued.
    EXPECT_EQ(server.GetSentCount(), 1u);
    AnswerAndDeliver(0, "{}");
    EXPECT_FALSE(protocol->IsBusy());
    protocol->Update();
    ASSERT_EQ(server.GetSentCount(), 2u);
    EXPECT_EQ(server.GetSent(1).data["cmd"].AsInt(), 3);
    // Only a batch is unanswered.
    EXPECT_FALSE(protocol->IsBusy());
    // IsBusy ignores an unanswered batch, but the flush does not: 104 waits although the protocol
    // reports itself free.
    protocol->AddDeferred(104, Value(), 0);
    protocol->Update();
    EXPECT_EQ(server.GetSentCount(), 2u);
    // Sections are updated on each of the three protocol updates, including the two that sent
    // nothing.
    EXPECT_EQ(section->updates, 3);
}

TEST_F(ProtocolTest, LoginSplitsTheSocialIdAtTheFirstSlash)
{
    struct SCase {
        const char* socialId;
        const char* type;
        const char* socialValue;
    };
    // Only the first slash separates, so "a/b/c" gives type "a" and value "b/c". An id without a
    // slash is kept whole under the type "unknown".
    const SCase cases[] = {{"fb/123", "fb", "123"}, {"a/b/c", "a", "b/c"}, {"abc", "unknown", "abc"}};
    for (const SCase& c : cases) {
        const size_t index = server.GetSentCount();
        // Repeated logins are accepted here because none is answered, so no user id is set.
        ASSERT_TRUE(protocol->Login(c.socialId, "val", "tok")) << c.socialId;
        EXPECT_EQ(SentJson(index), std::string("{\"cmd\":0,\"data\":{\"socialvalue\":\"") + c.socialValue +
                                       "\",\"token\":\"tok\",\"type\":\"" + c.type +
                                       "\",\"value\":\"val\"},\"platform\":\"unknown\"}")
            << c.socialId;
    }
}

TEST_F(ProtocolTest, LoginAndLogoutFollowTheUserId)
{
    EXPECT_FALSE(protocol->Logout());
    EXPECT_EQ(section->GetUserId(), 0);
    EXPECT_FALSE(section->HasUserId());
    LogIn(42);
    EXPECT_EQ(section->GetUserId(), 42);
    EXPECT_TRUE(section->HasUserId());
    const size_t sent = server.GetSentCount();
    // With a user id set, a second login is refused and nothing is sent.
    EXPECT_FALSE(protocol->Login("fb/2", "v", "t"));
    EXPECT_EQ(server.GetSentCount(), sent);

    // The answer to command 2 is what sets the loaded flag; the login alone does not serve for it
    // here.
    ASSERT_TRUE(protocol->Send(2, Value()));
    AnswerAndDeliver(sent, "{}");
    EXPECT_TRUE(protocol->IsLoaded());
    ASSERT_TRUE(protocol->Logout());
    EXPECT_EQ(SentJson(sent + 1), "{\"cmd\":14,\"data\":{\"user_id\":42},\"platform\":\"unknown\"}");
    // Once the logout is answered, both the user id and the loaded flag are cleared.
    AnswerAndDeliver(sent + 1, "{}");
    EXPECT_EQ(protocol->GetUserId(), 0);
    EXPECT_FALSE(protocol->IsLoaded());
}

TEST_F(ProtocolTest, ErrorAnswerIsRecordedAndReachesNoSection)
{
    ASSERT_TRUE(protocol->Login("fb/1", "v", "t"));
    // The answer carries a user_id on purpose: an error must not log the user in, even when the id
    // is present.
    AnswerAndDeliver(0, "{\"error\":true,\"message\":\"bad\",\"code\":7,\"user_id\":5}");
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(protocol->GetUserId(), 0);
    EXPECT_TRUE(protocol->HasError());
    EXPECT_EQ(protocol->GetLastError(), "bad (7)");
    EXPECT_EQ(protocol->GetLastErrorCode(), 7);
    // An error still completes the command, so the protocol is free to flush again.
    EXPECT_FALSE(protocol->IsBusy());
    protocol->ClearError();
    EXPECT_FALSE(protocol->HasError());
    EXPECT_EQ(protocol->GetLastErrorCode(), 0);
}

TEST_F(ProtocolTest, BatchAnswerReachesNoSectionAndInfoAnswerLoadsAfterTheSections)
{
    protocol->AddDeferred(103, Value(), 0);
    protocol->Update();
    AnswerAndDeliver(0, "{}");
    EXPECT_TRUE(record.empty());
    ASSERT_TRUE(protocol->Send(2, Value(1)));
    AnswerAndDeliver(1, "{\"ok\":1}");
    // The entry lacks the " loaded" suffix, so the section saw the answer while the flag was still
    // unset; the flag is up only afterwards.
    EXPECT_EQ(record, std::vector<std::string>{"response 2 1 {\"ok\":1}"});
    EXPECT_TRUE(protocol->IsLoaded());
}

TEST_F(ProtocolTest, ServerErrorEventSetsTheErrorWithCodeZeroWhenMissing)
{
    Value event = MakeEvent("server_error");
    EventParam(event, "message") = "Network error";
    SendEvent(event);
    EXPECT_EQ(protocol->GetLastError(), "Network error");
    EXPECT_EQ(protocol->GetLastErrorCode(), 0);
    EventParam(event, "code") = 9;
    SendEvent(event);
    EXPECT_EQ(protocol->GetLastErrorCode(), 9);
    // An event with another id leaves the stored error as it was.
    SendEvent(MakeEvent("other"));
    EXPECT_EQ(protocol->GetLastError(), "Network error");
}

TEST_F(ProtocolTest, ResetAllResetsEverySection)
{
    std::vector<std::string> other;
    CRecordingSection second(protocol.get(), other);
    LogIn(3);
    // LogIn clears only the fixture's record, so the login answer noted by the second section is
    // removed by hand.
    other.clear();
    protocol->ResetAll();
    EXPECT_EQ(record, std::vector<std::string>{"reset"});
    EXPECT_EQ(other, std::vector<std::string>{"reset"});
    // Resetting also drops the user id, without a logout being answered.
    EXPECT_EQ(protocol->GetUserId(), 0);
}

TEST_F(ProtocolTest, RefusedBatchKeepsItsCommandsAheadOfNewerOnes)
{
    server.SetRefuseCommands(true);
    EXPECT_FALSE(protocol->Send(5, Value()));
    // A refused immediate command returns false and leaves nothing in flight, so later updates may
    // still try to flush.
    EXPECT_FALSE(protocol->IsBusy());
    protocol->AddDeferred(103, Value(1), 0);
    protocol->Update();
    // The batch with 103 was refused and its command went back to the queue; 104 must line up
    // behind it, not replace it.
    protocol->AddDeferred(104, Value(2), 0);
    protocol->Update();
    server.SetRefuseCommands(false);
    protocol->AddDeferred(105, Value(3), 0);
    protocol->Update();
    // Refused commands are not recorded, so the one entry is the batch that finally got through,
    // holding all three in the order they were added.
    ASSERT_EQ(server.GetSentCount(), 1u);
    const Value& list = server.GetSent(0).data["data"]["list"];
    ASSERT_EQ(list.Size(), 3);
    EXPECT_EQ(list[0]["cmd"].AsInt(), 103);
    EXPECT_EQ(list[1]["cmd"].AsInt(), 104);
    EXPECT_EQ(list[2]["cmd"].AsInt(), 105);
    EXPECT_FALSE(protocol->IsBusy());
}

TEST_F(ProtocolTest, SectionsRegisterForTheirLifetime)
{
    // Declared before the section that refers to it, so it is destroyed later.
    std::vector<std::string> other;
    auto second = std::make_unique<CRecordingSection>(protocol.get(), other);
    ASSERT_TRUE(protocol->Send(9, Value()));
    AnswerAndDeliver(0, "{}");
    EXPECT_EQ(other.size(), 1u);
    second.reset();
    ASSERT_TRUE(protocol->Send(9, Value()));
    AnswerAndDeliver(1, "{}");
    // The fixture's section heard both answers, while the second heard just the one delivered
    // during its lifetime.
    EXPECT_EQ(record.size(), 2u);
}

TEST_F(ProtocolTest, DebugOutputMasksSecrets)
{
    ASSERT_TRUE(protocol->Login("fb/1", "v", "secret-token"));
    ASSERT_TRUE(protocol->Send(4, Parse("{\"key\":\"k1\",\"purchase\":{\"response\":\"r1\",\"signature\":\"s1\"}}")));
    AnswerAndDeliver(0, "{\"user_id\":1}");
    // Masking applies to the debug text only; the server must receive the real values.
    EXPECT_EQ(server.GetSent(0).data["data"]["token"].AsString(), "secret-token");
    EXPECT_EQ(server.GetSent(1).data["data"]["key"].AsString(), "k1");
    EXPECT_TRUE(HasDebugLine("\"token\":\"***\""));
    for (const char* secret : {"secret-token", "k1", "r1", "s1"}) {
        EXPECT_FALSE(HasDebugLine(secret)) << secret;
    }
}

TEST_F(ProtocolTest, AnswerAfterTheProtocolIsGoneIsDropped)
{
    ASSERT_TRUE(protocol->Send(5, Value()));
    // The server still holds the request when its sender is destroyed. Delivering the answer must
    // not call into the protocol or section. TearDown then resets two pointers that are already
    // empty, which does nothing.
    section.reset();
    protocol.reset();
    ASSERT_TRUE(server.Answer(0, Value()));
    server.Update();
}

} // namespace
} // namespace game::profile
