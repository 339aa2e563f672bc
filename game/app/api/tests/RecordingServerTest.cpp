/*
 * Pins down how the recording server behaves, for the tests that rely on it. Requests and commands
 * share one list and are addressed by their index in it; Answer and Fail settle an entry, but its
 * state and callback change only at the next Update. The tests cover what is recorded, what is
 * refused, the order of callbacks, work started inside a callback and the values a test can set.
 */
#include "game/app/api/testing/RecordingServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::Value;
using game::api::IServer;
using game::test::CRecordingServer;

// Builds a callback that writes its request's "n" and the final state into the log.
IServer::Callback Logging(std::vector<std::string>* log)
{
    // Only the pointer is captured, so the log must still exist when Update runs the callback. An
    // answered request numbered "first" is logged as "first:0", a failed one ends in ":1".
    return [log](const std::shared_ptr<IServer::Status>& status) {
        log->push_back(status->GetRequest()["n"].AsString() + ":" + std::to_string(status->GetState()));
    };
}

Value Numbered(const std::string& n)
{
    Value data(Value::ValueTypeObject);
    data["n"] = n;
    return data;
}

TEST(RecordingServer, RecordsEveryAcceptedRequestAndCommand)
{
    CRecordingServer server;
    std::vector<std::string> log;
    // The request is never settled in this test, so its state stays in flight and its callback
    // never writes to the log.
    auto request = server.SendRequest("https://127.0.0.1/a", true, "q", Numbered("r"), Logging(&log));
    auto command = server.SendCommand(Numbered("c"), nullptr);
    ASSERT_NE(request, nullptr);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(server.GetSentCount(), 2u);

    const CRecordingServer::SSent& first = server.GetSent(0);
    EXPECT_FALSE(first.isCommand);
    EXPECT_EQ(first.url, "https://127.0.0.1/a");
    EXPECT_TRUE(first.post);
    EXPECT_EQ(first.queryName, "q");
    EXPECT_EQ(first.data["n"].AsString(), "r");
    EXPECT_TRUE(static_cast<bool>(first.callback));
    EXPECT_EQ(first.status, request);
    EXPECT_EQ(request->GetState(), IServer::Status::StateInFlight);

    const CRecordingServer::SSent& second = server.GetSent(1);
    EXPECT_TRUE(second.isCommand);
    // A command has no URL of its own, so the field stays empty and isCommand tells the two kinds
    // apart.
    EXPECT_TRUE(second.url.empty());
    EXPECT_EQ(second.data["n"].AsString(), "c");
    EXPECT_FALSE(static_cast<bool>(second.callback));
    EXPECT_EQ(command->GetRequest()["n"].AsString(), "c");

    // A command without a callback is answered all the same.
    ASSERT_TRUE(server.Answer(1, Numbered("answer")));
    // Without this call the command would still be in flight, as Answer only prepares the result.
    server.Update();
    EXPECT_EQ(command->GetState(), IServer::Status::StateAnswered);
    EXPECT_EQ(command->GetResponse()["n"].AsString(), "answer");
    EXPECT_TRUE(log.empty());
}

TEST(RecordingServer, EmptyUrlAndRefusedCommandGiveAnEmptyStatusAndRecordNothing)
{
    CRecordingServer server;
    // An empty URL is refused whatever the settings; commands are refused only while the switch
    // below is on.
    EXPECT_EQ(server.SendRequest("", false, "q", Numbered("r"), nullptr), nullptr);
    server.SetRefuseCommands(true);
    EXPECT_EQ(server.SendCommand(Numbered("c"), nullptr), nullptr);
    EXPECT_EQ(server.GetSentCount(), 0u);

    server.SetRefuseCommands(false);
    EXPECT_NE(server.SendCommand(Numbered("c"), nullptr), nullptr);
    // Refused calls take no index, so this command is the first entry.
    EXPECT_EQ(server.GetSentCount(), 1u);
}

TEST(RecordingServer, AnswersDueOnOneFrameCallBackInQueueOrderOnlyFromUpdate)
{
    CRecordingServer server;
    std::vector<std::string> log;
    server.SendRequest("u", false, "", Numbered("first"), Logging(&log));
    server.SendCommand(Numbered("second"), Logging(&log));
    server.SendRequest("u", false, "", Numbered("third"), Logging(&log));

    // Settled in the opposite order; nothing runs until the frame.
    ASSERT_TRUE(server.Answer(2, Value()));
    ASSERT_TRUE(server.Fail(1));
    ASSERT_TRUE(server.Answer(0, Value()));
    EXPECT_TRUE(log.empty());
    // An accepted Answer does not show in the status before Update.
    EXPECT_EQ(server.GetSent(0).status->GetState(), IServer::Status::StateInFlight);

    server.Update();
    // Settled as 2, 1, 0 but called back as 0, 1, 2: the order of sending decides. The middle
    // entry ends in 1 because it was failed.
    EXPECT_EQ(log, (std::vector<std::string>{"first:0", "second:1", "third:0"}));

    // Each answer is given once.
    EXPECT_FALSE(server.Answer(0, Value()));
    // Three entries were sent, with indexes 0 to 2, so 3 names none and is refused.
    EXPECT_FALSE(server.Fail(3));
    server.Update();
    EXPECT_EQ(log.size(), 3u);
}

TEST(RecordingServer, WorkStartedByACallbackWaitsForTheNextFrame)
{
    CRecordingServer server;
    std::vector<std::string> log;
    server.SendRequest("u", false, "", Numbered("outer"), [&](const std::shared_ptr<IServer::Status>& status) {
        Logging(&log)(status);
        // "later" was sent before the first Update and holds index 1, so this request gets index
        // 2.
        server.SendRequest("u", false, "", Numbered("inner"), Logging(&log));
        EXPECT_TRUE(server.Answer(2, Value()));
        // Both are settled during the running Update, the newer one first. They must wait for the
        // next frame, and then still come in order of sending: "later" before "inner".
        EXPECT_TRUE(server.Answer(1, Value()));
    });
    server.SendRequest("u", false, "", Numbered("later"), Logging(&log));
    ASSERT_TRUE(server.Answer(0, Value()));

    server.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"outer:0"}));
    server.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"outer:0", "later:0", "inner:0"}));
}

TEST(RecordingServer, ReportsWhatTheTestSets)
{
    CRecordingServer server;
    EXPECT_FALSE(server.IsReady());
    // Until a test sets them, the dictionaries are null, not an empty object.
    EXPECT_EQ(server.GetDictionaries().GetType(), Value::ValueTypeNull);

    server.SetReady(true);
    server.SetDictionariesVersion("tag-7");
    server.SetDictionariesTime("2026-12-17 06:00");
    server.SetDictionaries(Value::FromJson(R"({"constants":[{"key":"k","value":"1.2.3.4"}]})"));
    // 8589934592, too large for 32 bits, so a narrowed time would not come back equal.
    server.SetServerTime(int64_t{1} << 33);

    // Reading through a const interface reference shows that the values set on the concrete class
    // reach code that knows only IServer.
    const IServer& api = server;
    EXPECT_TRUE(api.IsReady());
    EXPECT_EQ(api.GetDictionariesVersion(), "tag-7");
    EXPECT_EQ(api.GetDictionariesTime(), "2026-12-17 06:00");
    EXPECT_EQ(api.GetDictionaries()["constants"][0]["value"].AsString(), "1.2.3.4");
    EXPECT_EQ(api.GetServerTime(), int64_t{1} << 33);
}

} // namespace
