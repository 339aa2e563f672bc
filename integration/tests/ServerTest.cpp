#include "integration/ServerOrvane.h"
#include "integration/Translate.h"
#include "integration/tests/CommandServerFixture.h"
#include "integration/tests/EventLog.h"

#include "game/app/Value.h"
#include "services/command_server/CommandServer.h"
#include "services/common/HttpService.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using game::Value;
using game::api::IServer;
using game::api::extended::CServerExtNetlibHttp;
using game::api::extended::CServerOrvane;
using integration::test::CEventLog;
using State = IServer::Status::State;

// The key a plug-in signs with when its constructor gets none. The wire test computes the expected
// signature from it, so the two must stay the same.
const std::string kKey = integration::kDefaultCommandSignKey;

class ServerTest : public integration::test::CommandServerFixture {};

TEST_F(ServerTest, GoesFromServersThroughTimeAndDictionariesToReady)
{
    CEventLog events;
    CServerOrvane server(Base());
    app->server = &server;
    EXPECT_FALSE(server.IsReady());
    // Compares addresses, not contents: until dictionaries arrive, the getter hands out the one
    // shared null value.
    EXPECT_EQ(&server.GetDictionaries(), &Value::SharedNull());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    // Further frames after the plug-in is ready would bring out a repeated request or event, which
    // the exact counts below would then catch.
    for (int frame = 0; frame < 3; ++frame)
        server.Update();

    EXPECT_TRUE(HasDebugLine("Base server: " + Base()));
    EXPECT_TRUE(HasDebugLine("Use command server: \"" + CommandUrl() + "\" 0.0.0.0"));
    EXPECT_TRUE(HasDebugLine("Update dictionary \"local\", 1"));
    // The version is the answer's "time_update", a dash and its "server": "1" and "local" give
    // "1-local".
    EXPECT_EQ(server.GetDictionariesVersion(), "1-local");
    EXPECT_EQ(server.GetDictionariesTime(), "1");
    EXPECT_EQ(server.GetDictionaries()["constants"][0]["key"].AsString(), "last_android_version");
    EXPECT_EQ(events.Of("server_dict_load").size(), 1u);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET\t/?servers\tservers\t-\t-\tplain\t");
    EXPECT_EQ(lines[1], "GET\t/cmd?time\ttime\t-\t-\tplain\t");
    EXPECT_EQ(lines[2], "GET\t/cmd?dicts\tdicts\t-\t-\tplain\t");
    const int64_t serverTime = server.GetServerTime();
    EXPECT_GE(serverTime, 1000000);
    EXPECT_LE(serverTime, 1000011);
}

TEST_F(ServerTest, ACommandBeforeTheServersAnswerIsRefusedAndNotQueued)
{
    CServerOrvane server(Base());
    // No frame has run yet, so no command server is chosen. The null result means that the caller
    // has to send again: the log below holds only the three start-up requests.
    EXPECT_EQ(server.SendCommand(Value::FromJson(R"({"cmd": 4})"), [](const std::shared_ptr<IServer::Status>&) {}),
              nullptr);
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    for (int frame = 0; frame < 3; ++frame)
        server.Update();
    EXPECT_EQ(LogLines().size(), 3u); // servers, time, dicts
    CServerOrvane none("");
    // The empty address passed to this call is what is refused. A plug-in without a base address
    // still takes a request that names a full address, as the closed port test shows.
    EXPECT_EQ(none.SendRequest("", false, "servers", Value(), {}), nullptr);
}

struct WireCase {
    const char* name;
    const char* data; // a JSON text for "data" of the command
};

class ServerWireTest : public ServerTest, public ::testing::WithParamInterface<WireCase> {};

// The body is "data=" and the JSON text byte for byte; the stand-in finds the signature good.
TEST_P(ServerWireTest, ACommandIsSignedAndSentRaw)
{
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    Value request = Value::FromJson(R"({"cmd": 4, "platform": "linux"})");
    request["data"] = Value::FromJson(GetParam().data);
    // Taken before sending, because the signature covers this exact text. Any difference in
    // spacing or escaping between it and the body sent would change the digest.
    const std::string json = request.ToString();
    int calls = 0;
    const auto status = server.SendCommand(request, [&](const std::shared_ptr<IServer::Status>& answered) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_EQ(answered->GetResponse()["success"].AsInt(), 1);
        ++calls;
    });
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(Frames(server, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string signature = services::Md5Hex(json + "0" + kKey);
    // The body is the last field of the log line, so cutting at the last tab separates it from the
    // request, command and signature fields. The cases lie far from the limit of 1000 used here:
    // the large text has over 3000 bytes, the others well under 100.
    EXPECT_EQ(lines[3].substr(0, lines[3].rfind('\t')),
              "POST\t/cmd?data&sig=" + signature + "\tcmd:4\t4\tgood\t" + (json.size() > 1000 ? "gzip" : "plain"));
    EXPECT_EQ(lines[3].substr(lines[3].rfind('\t') + 1), services::EscapeForLog("data=" + json));
}

// Large enough that the body is sent gzipped.
const std::string kLargeText = "\"" + std::string(3000, 'x') + "\"";

// WireCase keeps bare pointers, so the large text has to be a string that lives as long as the
// program, not a temporary. "FormCharacters" holds characters that form encoding or decoding would
// alter, which shows that the body is sent without either.
INSTANTIATE_TEST_SUITE_P(Texts, ServerWireTest,
    ::testing::Values(WireCase{"Plain", R"({"a": 1})"}, WireCase{"Quote", R"("say \"hi\"")"},
                      WireCase{"Backslash", R"("C:\\dir\\")"},
                      WireCase{"Cyrillic", "\"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\""},
                      WireCase{"FormCharacters", R"("a+b&c=d%20e")"}, WireCase{"Gzipped", kLargeText.c_str()}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return info.param.name; });

struct ChoiceCase {
    const char* name;
    const char* servers; // "@" stands for the stand-in's base address
    const char* client;
    const char* url;     // likewise
    const char* version;
};

class ServerChoiceTest : public ServerTest, public ::testing::WithParamInterface<ChoiceCase> {
protected:
    // Puts the base address in place of each "@", so that "@b" becomes the base address followed
    // by "b". The search resumes where the text was inserted, so the loop ends only because the
    // base address has no "@" itself.
    std::string Resolve(std::string text) const
    {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, Base());
        return text;
    }
};

// The choice is logged; then "time" and "dicts" go, in that order, to the chosen server.
TEST_P(ServerChoiceTest, ChoosesTheHighestReachableVersion)
{
    // The server list is itself JSON but travels as the text of "body". Wrapping it in a Value and
    // printing that adds the quotes and escapes it needs inside the outer JSON.
    SetOverrides("{\"servers\": {\"body\": " + Value(Resolve(GetParam().servers)).ToString() + "}}");
    app->clientVersion = game::Version(GetParam().client);
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    const std::string url = Resolve(GetParam().url);
    EXPECT_EQ(server.GetCommandServerUrl(), url);
    EXPECT_TRUE(HasDebugLine("Use command server: \"" + url + "\" " + GetParam().version));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // The base address ends in a slash, and starting one character before its end keeps that
    // slash: "@b" gives "/b", and a bare "@" gives "/".
    const std::string path = url.substr(Base().size() - 1);
    // The search starts at 4 to pass over the tab after "GET" at index 3. It finds the tab behind
    // the path, which leaves for example "GET", a tab and "/b?time".
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t', 4)), "GET\t" + path + "?time");
    EXPECT_EQ(lines[2].substr(0, lines[2].find('\t', 4)), "GET\t" + path + "?dicts");
}

const char kThree[] = R"([{"platform": "other", "version": "1.0", "url": "@a"},
                          {"platform": "linux", "version": "1.0.5", "url": "@b"},
                          {"platform": "linux", "version": "*", "url": "@c"}])";

// With client 1.1.0 the entry 1.0.5 fits and beats the star. With client 0.9 it is too new, so the
// star is taken, which counts as 0.0.0.0. When nothing fits, or the answer is empty or no array,
// the base address itself serves as command server. Versions 1.0 and 1.0.0 are equal, and the
// later entry wins.
INSTANTIATE_TEST_SUITE_P(Answers, ServerChoiceTest,
    ::testing::Values(ChoiceCase{"Highest", kThree, "1.1.0", "@b", "1.0.5.0"},
                      ChoiceCase{"Star", kThree, "0.9", "@c", "0.0.0.0"},
                      ChoiceCase{"NoneFits", R"([{"version": "2.0", "url": "@a"}])", "1.1.0", "@", "0.0.0.0"},
                      ChoiceCase{"LaterOfEquals", R"([{"version": "1.0", "url": "@a"}, {"version": "1.0.0", "url": "@b"}])",
                                 "1.1.0", "@b", "1.0.0.0"},
                      ChoiceCase{"LaterStar", R"([{"version": "*", "url": "@a"}, {"version": "*", "url": "@c"}])",
                                 "1.1.0", "@c", "0.0.0.0"},
                      ChoiceCase{"Empty", "[]", "1.1.0", "@", "0.0.0.0"},
                      ChoiceCase{"NotAnArray", R"({"version": "1.0", "url": "@a"})", "1.1.0", "@", "0.0.0.0"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(ServerTest, TranslationsArriveFromTheCommandServer)
{
    // The file has to be there before the request for "ko" is answered. Its text is UTF-8, while
    // GetText() returns UTF-16, so the check below also covers the conversion.
    std::ofstream(m_tree / "data/lang_ko.json", std::ios::binary)
        << "{\"ids\": [5], \"text\": [\"\xd0\xb4\xd0\xb0\"], \"locale\": \"ko\"}";
    CEventLog events;
    CServerOrvane server(Base());
    app->server = &server;
    integration::CTranslate translate;
    // The translation has its own Update(), so each round has to advance both it and the plug-in
    // that carries its request.
    ASSERT_TRUE(Frames(server, [&] {
        translate.Update();
        return !translate.IsLoading();
    }));
    EXPECT_EQ(translate.GetText(5), u"\u0434\u0430");
    EXPECT_EQ(LogLines().back(), "GET\t/cmd?lang=ko\tlang\t-\t-\tplain\t");
    const std::vector<Value> updates = events.Of("server_locale_update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["locale"].AsString(), "ko");
}

// A closed port: the five attempts of a series start in five frames, the frame after the
// fifth failure tells the game once and starts the sixth, and the request stays queued
// until the port opens; then it is answered once.
TEST_F(ServerTest, AFailedSeriesIsToldOnceAndTheRequestIsAnsweredWhenThePortOpens)
{
    CEventLog events;
    CServerOrvane server(""); // no base address: nothing of its own is queued
    services::testing::CClosedPort closed;
    const int port = closed.Port();
    ASSERT_GT(port, 0);
    int calls = 0;
    const auto status = server.SendRequest(
        "http://127.0.0.1:" + std::to_string(port) + "/cmd", false, "time", Value(),
        [&](const std::shared_ptr<IServer::Status>& answered) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_EQ(answered->GetResponse()["time"].AsInt(), 1000000);
            ++calls;
        });
    ASSERT_NE(status, nullptr);
    // Meaningful only after an Update() has started an attempt: a request still queued is not in
    // flight either, so the test would hold at once.
    const auto ended = [&] { return status->GetState() != State::StateInFlight; };
    // One Update() starts one attempt, and WaitFor() lets it end without starting another.
    // Attempts one to four put the request back to waiting; the fifth leaves it failed, with no
    // event sent yet.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(status->GetState(), State::StateWaiting) << attempt;
        server.Update();
        ASSERT_TRUE(WaitFor(ended)) << attempt;
    }
    EXPECT_EQ(status->GetState(), State::StateFailed);
    EXPECT_EQ(events.Size(), 0u);

    server.Update();
    const std::vector<Value> errors = events.Of("server_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["message"].AsString(), "Network error");
    // The sixth attempt ran without another frame.
    ASSERT_TRUE(WaitFor(ended));
    EXPECT_EQ(status->GetState(), State::StateWaiting);
    // The count began anew with the new series: the sixth attempt overall is the first failure of
    // the second series, so the request waits again instead of being failed.
    EXPECT_EQ(std::static_pointer_cast<CServerExtNetlibHttp::CStatus>(status)->attempts, 1);

    closed.Release();
    services::testing::CChildProgram reopened;
    ASSERT_EQ(StartStandIn(&reopened, port), port);
    ASSERT_TRUE(Frames(server, [&] { return calls > 0; }));
    for (int frame = 0; frame < 3; ++frame)
        server.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events.Of("server_error").size(), 1u);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"GET\t/cmd?time\ttime\t-\t-\tplain\t"});
    EXPECT_EQ(reopened.Terminate(), 0);
}

// The conversation's own first request fails alike: the game is told, nothing is ready.
TEST_F(ServerTest, AnUnreachableBaseAddressIsToldAndNothingIsReady)
{
    CEventLog events;
    const services::testing::CClosedPort closed;
    ASSERT_GT(closed.Port(), 0);
    CServerOrvane server("http://127.0.0.1:" + std::to_string(closed.Port()) + "/");
    ASSERT_TRUE(Frames(server, [&] { return events.Size() > 0; }));
    // Both counts being equal means that no other kind of event was sent.
    EXPECT_EQ(events.Of("server_error").size(), events.Size());
    EXPECT_FALSE(server.IsReady());
    // The base address serves as command server only once a "servers" answer has come; without one
    // the address stays empty.
    EXPECT_TRUE(server.GetCommandServerUrl().empty());
}

} // namespace

namespace {

struct BadAnswerCase {
    const char* name;
    const char* override;
};

class ServerBadAnswerTest : public ServerTest, public ::testing::WithParamInterface<BadAnswerCase> {};

// An error status, an HTML page or an empty body is a failed attempt, asked again.
TEST_P(ServerBadAnswerTest, IsAskedAgainUntilItIsAnswered)
{
    SetOverrides(std::string("{\"dicts\": ") + GetParam().override + "}");
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    const std::vector<std::string> lines = LogLines();
    // Two replaced answers and the good one make three requests, fewer than the five failures that
    // end a series.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET\t/cmd?dicts\tdicts\t-\t-\tplain\t"), 3);
    EXPECT_EQ(server.GetDictionariesVersion(), "1-local");
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerBadAnswerTest,
    ::testing::Values(BadAnswerCase{"ServerError", R"({"status": 500, "body": "{}", "first": 2})"},
                      BadAnswerCase{"HtmlPage", R"({"status": 200, "body": "<html>busy</html>", "first": 2})"},
                      BadAnswerCase{"EmptyBody", R"({"status": 200, "body": "", "first": 2})"}),
    [](const ::testing::TestParamInfo<BadAnswerCase>& info) { return info.param.name; });

// Five error answers in a row are a failed series like five refused connections: the
// game is told once, and the sixth attempt gets the dictionaries.
TEST_F(ServerTest, FiveErrorAnswersAreAFailedSeries)
{
    SetOverrides(R"({"dicts": {"status": 503, "body": "<html>busy</html>", "first": 5}})");
    CEventLog events;
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET\t/cmd?dicts\tdicts\t-\t-\tplain\t"), 6);
    const std::vector<Value> errors = events.Of("server_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["message"].AsString(), "Network error");
    EXPECT_EQ(events.Of("server_dict_load").size(), 1u);
}

// "server" and "time_update" that are no texts read as empty ones; the answer is kept
// whole and told once.
TEST_F(ServerTest, DictionaryMembersThatAreNoTextsReadAsEmpty)
{
    // The body is JSON within a JSON string, hence the escaped quotes. With both members read as
    // empty, only the dash of the version is left.
    SetOverrides(R"({"dicts": {"body": "{\"server\": 5, \"time_update\": [1], \"dicts\": {\"a\": 2}}"}})");
    CEventLog events;
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    for (int frame = 0; frame < 3; ++frame)
        server.Update();
    EXPECT_TRUE(HasDebugLine("Update dictionary \"\", "));
    EXPECT_EQ(server.GetDictionariesVersion(), "-");
    EXPECT_EQ(server.GetDictionariesTime(), "");
    EXPECT_EQ(server.GetDictionaries()["a"].AsInt(), 2);
    EXPECT_EQ(events.Of("server_dict_load").size(), 1u);
}

} // namespace

namespace {

// The plug-in goes with a request in flight: no callback runs, and a late completion
// reaches only the request's own status, which the test still holds.
TEST_F(ServerTest, DestroyedWithARequestInFlightCallsNothing)
{
    SetOverrides(R"({"cmd:4": {"delay_ms": 300}})");
    // The flag and the status are declared outside the block, since both must outlive the first
    // plug-in: its callback refers to the flag.
    bool called = false;
    std::shared_ptr<IServer::Status> status;
    {
        CServerOrvane server(Base());
        ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
        status = server.SendCommand(Value::FromJson(R"({"cmd": 4, "data": null})"),
                                    [&](const std::shared_ptr<IServer::Status>&) { called = true; });
        ASSERT_NE(status, nullptr);
        server.Update();
        ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 4; }));
    }
    // A second plug-in on the same network pool: its own delayed command is answered
    // after the stand-in answered the first one.
    CServerOrvane next(Base());
    ASSERT_TRUE(Frames(next, [&] { return next.IsReady(); }));
    bool answered = false;
    ASSERT_NE(next.SendCommand(Value::FromJson(R"({"cmd": 4, "data": null})"),
                               [&](const std::shared_ptr<IServer::Status>&) { answered = true; }),
              nullptr);
    ASSERT_TRUE(Frames(next, [&] { return answered; }));
    EXPECT_FALSE(called);
}

// The answer of 1,000,000 comes 4 s after the request: half the trip is added.
TEST_F(ServerTest, TheServerTimeIsCorrectedByHalfTheTrip)
{
    SetOverrides(R"({"time": {"delay_ms": 200}})");
    CEventLog events;
    // In milliseconds this is 4,300,000,000, above 4,294,967,296, so a 32-bit count would wrap.
    // The plug-in's clock reads this variable by reference, which lets the test move time by hand.
    int64_t seconds = 4300000; // past 2^32 ms of uptime
    CServerOrvane server(Base(), kKey, [&seconds] { return seconds; });
    ASSERT_TRUE(Frames(server, [&] { return LogLines().size() >= 2; })); // "time" is on its way
    // The answer is delayed by 200 ms so that the clock can be moved while the request is out. The
    // trip runs from 4300000 to 4300004, half of it is 2, and the server time on arrival is
    // 1000002.
    seconds += 4;
    ASSERT_TRUE(Frames(server, [&] { return !events.Of("server_time_update").empty(); }));
    EXPECT_EQ(server.GetServerTime(), 1000002);
    seconds += 10;
    EXPECT_EQ(server.GetServerTime(), 1000012);
    // Server time less local time on arrival, here -3300002. Later readings add it to the clock,
    // so ten more seconds give 1000012.
    const int delta = 1000002 - 4300004;
    EXPECT_TRUE(HasDebugLine("Correct server time " + std::to_string(delta) + " sec"));
    const std::vector<Value> updates = events.Of("server_time_update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["delta_time"].GetType(), Value::ValueTypeInt);
    EXPECT_EQ(updates[0]["delta_time"].AsInt(), delta);
}

// Two commands of one frame: the second starts in the frame in which the first's
// callback runs, and only then.
TEST_F(ServerTest, CommandsGoOneAtATimeInTheirOrder)
{
    SetOverrides(R"({"cmd:4": {"delay_ms": 100}})");
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    std::vector<std::string> order;
    std::vector<std::shared_ptr<IServer::Status>> statuses;
    size_t linesAtFirstAnswer = 0;
    int secondStateAtFirstAnswer = -1;
    for (const char* name : {"first", "second"}) {
        Value request = Value::FromJson(R"({"cmd": 4})");
        request["data"] = Value(name);
        // The name is captured by value because the loop variable changes. The callback may read
        // statuses[1] because it runs in a later frame, when both commands have been added.
        statuses.push_back(server.SendCommand(request, [&, name](const std::shared_ptr<IServer::Status>& status) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_EQ(status->GetRequest()["data"].AsString(), name);
            if (order.empty()) {
                linesAtFirstAnswer = LogLines().size();
                secondStateAtFirstAnswer = statuses[1]->GetState();
            }
            order.push_back(name);
        }));
    }
    ASSERT_TRUE(Frames(server, [&] { return order.size() == 1; }));
    EXPECT_EQ(secondStateAtFirstAnswer, State::StateWaiting);
    EXPECT_NE(statuses[1]->GetState(), State::StateWaiting); // started in that frame
    ASSERT_TRUE(Frames(server, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // Three start-up requests and the first command: the second had not been sent when the first
    // was answered.
    EXPECT_EQ(linesAtFirstAnswer, 4u);
    EXPECT_EQ(LogLines().size(), 5u);
}

} // namespace
