// The client's commands against the stand-in: uploads, conflicts, restores, failures, the
// queue and its driving.

#include "profilelib/tests/ClientFixture.h"

#include "gemkplatform/tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace profilelib::test {
namespace {

using ::testing::ElementsAre;

using ProfileClient = ProfileClientTest;

// Follows one upload through its stages: queueing has no effect on service or disk, the first
// Update reports start and data and saves the raised counter with version 0, and a later Update
// takes the reply and saves version 1.
TEST_F(ProfileClient, AFreshSynchronizeRaisesTheCounterSavesAndSendsVersionZero)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener(R"({"coins":1})");
    m_service->SetControl(R"({"stallMs":400,"once":true})");
    client->Synchronize(kFarm, &listener, kLongLimit);
    EXPECT_FALSE(m_tree.Has("state/profile.json")); // queueing sends and saves nothing
    client->Update();
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1"));
    // Saved before the request went out.
    EXPECT_EQ(m_tree.Read("state/profile.json"),
        R"({"package_versions_app7_u42":{"farm":{"02:00:00:00:00:0A":1}},"version_app7_u42":0})"
        "\n");
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    EXPECT_EQ(listener.Calls()[2], "succeeded farm 0 1");
    ASSERT_EQ(m_service->Requests().size(), 1u);
    EXPECT_EQ(m_service->Requests()[0]["target"].asString(), UpdateTarget(kUserId, 0));
    // The accepted upload's "version_info" is saved.
    EXPECT_EQ(m_tree.Read("state/profile.json"),
        R"({"package_versions_app7_u42":{"farm":{"02:00:00:00:00:0A":1}},"version_app7_u42":1})"
        "\n");
}

// A version changes through version_info alone. Acceptance by itself leaves it at 0, while the
// device's counter still rises with the second upload, from 1 to 2.
TEST_F(ProfileClient, AnAcceptedUploadWithoutVersionInfoChangesNoVersion)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    m_service->SetControl(R"({"versionInfo":false})");
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Update();
    const std::string saved = m_tree.Read("state/profile.json");
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    EXPECT_EQ(listener.Calls()[2], "succeeded farm 0 1");
    EXPECT_EQ(m_tree.Read("state/profile.json"), saved);
    // The next upload still names version 0.
    client->Synchronize(kFarm, &listener, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 6));
    EXPECT_EQ(listener.Calls()[5], "succeeded farm 0 2");
    ASSERT_EQ(m_service->Requests().size(), 2u);
    EXPECT_EQ(m_service->Requests()[1]["target"].asString(), UpdateTarget(kUserId, 0));
}

TEST_F(ProfileClient, AConflictWithoutNewsIsSentAgainSilently)
{
    // This device uploaded from another state file: the service is at version 1.
    {
        // This client keeps its versions in first.json, which the second client does not read.
        // Both therefore raise their counter from 0 to 1 and name version 0.
        const auto first = MakeClient(m_tree / "state/first.json");
        CRecordingListener listener(R"({"coins":1})");
        first->Synchronize(kFarm, &listener, kLongLimit);
        ASSERT_TRUE(PumpUntil(*first, listener, 3));
    }
    // The service's table for farm now equals the one this client sends, the device at 1, so the
    // conflict brings no news and the upload can be repeated with the service's version.
    const auto client = MakeClient(StatePath());
    CRecordingListener listener(R"({"coins":2})");
    client->Synchronize(kFarm, &listener, kLongLimit);
    // Nothing is heard between the conflict and the reply to the resend.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Driven by hand and not by PumpUntil, so that the calls are looked at after each Update. The
    // deadline of 20 seconds bounds the loop when no outcome comes; the check after it then fails.
    while (listener.Calls().size() < 3 && std::chrono::steady_clock::now() < deadline) {
        client->Update();
        ASSERT_LE(listener.Calls().size(), 3u);
        if (listener.Calls().size() == 3)
            break;
        EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1", "succeeded farm 0 1"));
    // Request 0 is the first client's upload, 1 the refused one and 2 the resend. The resend names
    // version 1, learned from the conflict, with an unchanged body: the data is not asked for
    // again and the counter stays at 1.
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1]["target"].asString(), UpdateTarget(kUserId, 0));
    EXPECT_EQ(requests[2]["target"].asString(), UpdateTarget(kUserId, 1));
    EXPECT_EQ(requests[2]["body"].asString(), requests[1]["body"].asString());
    EXPECT_EQ(requests[2]["body"].asString(),
        R"({"$set":{"farm":{"coins":2},"package_versions":{"farm":{"02:00:00:00:00:0A":1}}}})"
        "\n");
}

TEST_F(ProfileClient, AConflictWithNewsGivesBothDataAndEnds)
{
    // The news is OTHER at 3, which this client's table lacks; its own counter of 1 is the same on
    // both sides. Status 500 here is the one inside the envelope, which marks the conflict.
    m_service->SetControl(R"({"once":true,"reply":{"status":500,"data":{"farm":{"coins":9},)"
                          R"("package_versions":{"farm":{"02:00:00:00:00:0A":1,"OTHER":3},"barn":{"OTHER":1}}},)"
                          R"("version_info":{"version":7}}})");
    const auto client = MakeClient(StatePath());
    CRecordingListener listener(R"({"coins":2})");
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Synchronize({"barn", "", ""}, &listener, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    // The call gives this device's data, then the service's, then the device's counter from the
    // reply. In the barn case below the reply's table has no entry for this device, hence 0
    // although 1 was sent.
    EXPECT_EQ(listener.Calls()[2], R"(new farm {"coins":2} {"coins":9} 1)");
    // The command ended: the next one is sent, with the server's version and table.
    m_service->SetControl(R"({"reply":{"status":500,"data":{"package_versions":{"barn":{"OTHER":5}}},)"
                          R"("version_info":{"version":8}}})");
    ASSERT_TRUE(PumpUntil(*client, listener, 6));
    EXPECT_EQ(listener.Calls()[5], R"(new barn {"coins":2} {} 0)"); // the package missing from "data"
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Version 7 came with the first conflict, as did OTHER's entries for farm and barn. This
    // upload adds the device's own barn counter, raised from 0 to 1. Version 8 from the second
    // conflict is not in the file read below.
    EXPECT_EQ(requests[1]["target"].asString(), UpdateTarget(kUserId, 7));
    EXPECT_EQ(ParseJson(requests[1]["body"].asString())["$set"]["package_versions"],
        ParseJson(R"({"barn":{"02:00:00:00:00:0A":1,"OTHER":1},"farm":{"02:00:00:00:00:0A":1,"OTHER":3}})"));
    // A conflict writes no state file; the new upload's raise did.
    EXPECT_EQ(ParseJson(m_tree.Read("state/profile.json"))["version_app7_u42"].asUInt64(), 7u);
}

// A client whose service holds "farm" uploaded by this device, version 1.
class ProfileRestore : public ProfileClientTest {
protected:
    // The upload makes three calls, so a test's own calls start at index 3 of the shared listener.
    void SetUp() override
    {
        ProfileClientTest::SetUp();
        m_client = MakeClient(StatePath());
        m_client->Synchronize(kFarm, &m_listener, kLongLimit);
        ASSERT_TRUE(PumpUntil(*m_client, m_listener, 3));
        ASSERT_EQ(m_listener.Calls()[2], "succeeded farm 0 1");
    }

    // Declared before the client, so it is destroyed after it and stays alive while the client may
    // still hold commands that were given its address.
    CRecordingListener m_listener{R"({"coins":3})"};
    std::shared_ptr<SyncServerClient> m_client;
};

// With equal tables an unforced restore has nothing to bring and succeeds; a forced one delivers
// the stored data all the same. A restore asks the listener for no data, so its own side of the
// report is {}.
TEST_F(ProfileRestore, WithoutNewsSucceedsUnlessForced)
{
    m_client->Restore(kFarm, &m_listener, false, kLongLimit);
    m_client->Restore(kFarm, &m_listener, true, kLongLimit);
    ASSERT_TRUE(PumpUntil(*m_client, m_listener, 7));
    EXPECT_THAT(std::vector<std::string>(m_listener.Calls().begin() + 3, m_listener.Calls().end()),
        ElementsAre("started farm 1", "succeeded farm 1 1", "started farm 1", R"(new farm {} {"coins":3} 1)"));
}

TEST_F(ProfileRestore, WithoutVersionInfoAlwaysGivesTheDataAndSavesNothing)
{
    const auto other = MakeClient(m_tree / "state/other.json");
    m_service->SetControl(R"({"versionInfo":false})");
    m_client->Restore(kFarm, &m_listener, false, kLongLimit);
    other->Restore(kFarm, &m_listener, false, kLongLimit);
    // One client is pumped to its end before the other, because both report to the same listener:
    // indexes 3 and 4 belong to the first, 5 and 6 to the second.
    ASSERT_TRUE(PumpUntil(*m_client, m_listener, 5));
    ASSERT_TRUE(PumpUntil(*other, m_listener, 7));
    EXPECT_EQ(m_listener.Calls()[4], R"(new farm {} {"coins":3} 1)");
    // A restore on a fresh state takes the server's counter for this device.
    EXPECT_EQ(m_listener.Calls()[6], R"(new farm {} {"coins":3} 1)");
    EXPECT_FALSE(m_tree.Has("state/other.json"));
}

TEST_F(ProfileRestore, APackageTheServiceLacksIsNotFound)
{
    const PackageKey barn{"barn", "", "d"};
    m_client->Restore(barn, &m_listener, false, kLongLimit); // status 0 without it
    // The barn restore queued above keeps the user it was queued with; the change reaches the
    // second one. Both ways of lacking the package end in the same code 5 and text.
    m_client->SetUserId("nobody");
    m_client->Restore(barn, &m_listener, false, kLongLimit); // status 501
    ASSERT_TRUE(PumpUntil(*m_client, m_listener, 7));
    EXPECT_EQ(m_listener.Calls()[4], "failed barn_device_d 1 5 Package not found: barn_device_d");
    EXPECT_EQ(m_listener.Calls()[6], "failed barn_device_d 1 5 Package not found: barn_device_d");
}

// One reply of the service and how the upload must end. control goes to SetControl as it stands,
// verify to SetVerifyResponses.
struct SReplyCase {
    // Also the test's name in the suite, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool verify;
    std::string control;
    std::string outcome; // the listener's last call
};

std::ostream& operator<<(std::ostream& out, const SReplyCase& row) { return out << row.name; }

class ProfileReply : public ProfileClientTest, public ::testing::WithParamInterface<SReplyCase> {};

TEST_P(ProfileReply, IsCheckedBeforeUse)
{
    const SReplyCase& row = GetParam();
    m_service->SetControl(row.control);
    const auto client = MakeClient(StatePath());
    client->SetVerifyResponses(row.verify);
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    EXPECT_EQ(listener.Calls()[2], row.outcome);
    // One report only, also for an empty "Response".
    client->Update();
    EXPECT_EQ(listener.Calls().size(), 3u);
    EXPECT_FALSE(client->WaitForFrontCommand(kLongLimit));
}

const char kAccepted[] = "succeeded farm 0 1";

// The first six cases cover the signature, the others the envelope. An envelope is read even at
// HTTP 500; without one, 200 gives the absent element, while 404 and 302 give the status and the
// content in the same wording. Code 1 stands for a reply that cannot be used, code 2 for a status
// the command does not know: 501 means not found for a restore but is unknown to an upload. A
// reply with no status passes as status 0.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileReply,
    ::testing::Values(SReplyCase{"VerifiedSignature", true, "{}", kAccepted},
        SReplyCase{"MissingHeader", true, R"({"signature":"omit"})", "failed farm 0 1 'X-Content-DSA' field not found"},
        SReplyCase{"UpperCaseDigest", true, R"({"signature":"upper"})", "failed farm 0 1 Response has invalid signature."},
        SReplyCase{"CorruptDigest", true, R"({"signature":"corrupt"})", "failed farm 0 1 Response has invalid signature."},
        SReplyCase{"VerificationOffIgnoresAMissingHeader", false, R"({"signature":"omit"})", kAccepted},
        SReplyCase{"VerificationOffIgnoresABadHeader", false, R"({"signature":"corrupt"})", kAccepted},
        SReplyCase{"NoEnvelopeAt200", false, R"({"body":"<html>hello</html>","status":200})",
            "failed farm 0 1 'Response' element not found"},
        SReplyCase{"NoEnvelopeAt404", false, R"({"body":"not here","status":404})",
            "failed farm 0 1 Response error code: 0. HTTP response code is >= 400. It is: 404. Content: not here"},
        SReplyCase{"NoEnvelopeAt302", false, R"({"body":"moved","status":302})",
            "failed farm 0 1 Response error code: 0. HTTP response code is >= 400. It is: 302. Content: moved"},
        SReplyCase{"ResponseNoObject", false, R"({"body":"{\"Response\":[1]}","status":200})",
            "failed farm 0 1 'Response' element not found"},
        SReplyCase{"EmptyResponse", false, R"({"reply":{}})", "failed farm 0 1 'Response' element not found"},
        SReplyCase{"EnvelopeAt500IsRead", false, R"({"body":"{\"Response\":{\"status\":0}}","status":500})",
            kAccepted},
        SReplyCase{"UnknownStatus", false, R"({"reply":{"status":42}})", "failed farm 0 2 42"},
        SReplyCase{"RestoreOnlyStatus", false, R"({"reply":{"status":501}})", "failed farm 0 2 501"},
        SReplyCase{"NoStatusCountsAsAccepted", false, R"({"reply":{"other":1}})", kAccepted}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileClient, TimeOutAndClosedPortHaveTheirCodes)
{
    m_service->SetControl(R"({"stallMs":60000})"); // ended by the service's stop
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, std::chrono::milliseconds(300));
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    EXPECT_EQ(listener.Calls()[2], "failed farm 0 0 Request timeout. Check connection.");

    const auto closed = std::make_shared<SyncServerClient>();
    // Init succeeds although nobody answers at the address, so a dead service shows up with the
    // first command, as code 3.
    ASSERT_TRUE(closed->Init("http://127.0.0.1:" + std::to_string(services::testing::FreePort()) + "/",
        gemk::filesystem::Path(StatePath())));
    closed->Restore(kFarm, &listener, false, kLongLimit);
    ASSERT_TRUE(PumpUntil(*closed, listener, 5));
    EXPECT_EQ(listener.Calls()[4], "failed farm 1 3 Network connection problem.");
}

TEST_F(ProfileClient, CancellingEverythingDropsTheCommandInFlightUnheard)
{
    m_service->SetControl(R"({"stallMs":300})");
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Restore(kFarm, &listener, false, kLongLimit);
    client->Update();
    ASSERT_EQ(listener.Calls().size(), 2u);
    client->CancelCommands("");
    EXPECT_FALSE(client->WaitForFrontCommand(kLongLimit));
    // Cancelling does not call the request back: it still reaches the service, and what is dropped
    // is the reply.
    ASSERT_TRUE(RequestsReached(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the stalled reply has come
    client->Update();
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1"));
    EXPECT_EQ(m_service->Requests().size(), 1u);
}

TEST_F(ProfileClient, CancellingOneUserKeepsTheOthersInOrder)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    for (const char* user : {"u1", "u2", "u1", "u3", "u2"}) {
        client->SetUserId(user);
        // The package is named after its user, so the listener's calls show whose command ran.
        client->Restore({std::string("p_") + user, "", ""}, &listener, false, kLongLimit);
    }
    client->CancelCommands("u1");
    // Ids are compared whole: u is the beginning of every id in the queue and still removes
    // nothing.
    client->CancelCommands("u"); // no user has this id
    // The return value is true while commands remain, so the loop runs the three left, in the
    // order u2, u3, u2, and ends with the last.
    while (client->WaitForFrontCommand(kLongLimit)) {
    }
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["target"].asString(), RestoreTarget("u2"));
    EXPECT_EQ(requests[1]["target"].asString(), RestoreTarget("u3"));
    EXPECT_EQ(requests[2]["target"].asString(), RestoreTarget("u2"));
    EXPECT_EQ(listener.Calls()[0], "started p_u2 1");
    EXPECT_EQ(listener.Calls()[2], "started p_u3 1");
}

TEST_F(ProfileClient, AUserChangeKeepsTheQueuedUserButSendsTheNewUsersState)
{
    m_tree.Folder("state");
    m_tree.File("state/profile.json",
        R"({"package_versions_app7_u2":{"farm":{"02:00:00:00:00:0A":4,"X":2}},"version_app7_u2":5})");
    const auto client = MakeClient(StatePath());
    client->SetUserId("u1");
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->SetUserId("u2");
    client->Update();
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 5"));
    ASSERT_TRUE(RequestsReached(1));
    const Json::Value request = m_service->Requests()[0];
    // The two fives differ in origin: the version is u2's stored 5, the counter in the body is
    // u2's stored 4 raised by one. The uid is fixed when the command is queued, while table and
    // version are looked up when it starts.
    EXPECT_EQ(request["target"].asString(), UpdateTarget("u1", 5));
    EXPECT_EQ(request["body"].asString(),
        R"({"$set":{"farm":{},"package_versions":{"farm":{"02:00:00:00:00:0A":5,"X":2}}}})"
        "\n");
}

TEST(PackageKey, NamesThePackage)
{
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. An empty part drops out with its label, and the platform comes before the device.
    EXPECT_EQ((PackageKey{"farm", "", ""}).ToString(), "farm");
    EXPECT_EQ((PackageKey{"farm", "", "tab"}).ToString(), "farm_device_tab");
    EXPECT_EQ((PackageKey{"farm", "win", ""}).ToString(), "farm_platform_win");
    EXPECT_EQ((PackageKey{"farm", "win", "tab"}).ToString(), "farm_platform_win_device_tab");
}

// The result tells whether commands are left, not whether one succeeded: true after the upload
// because the restore still waits, false after the restore although it succeeded, and false at
// once on an empty queue.
TEST_F(ProfileClient, WaitForFrontCommandRunsOneCommandToItsEnd)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    EXPECT_FALSE(client->WaitForFrontCommand(kLongLimit)); // nothing queued
    EXPECT_TRUE(listener.Calls().empty());
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Restore(kFarm, &listener, false, kLongLimit);
    EXPECT_TRUE(client->WaitForFrontCommand(kNoLimit));
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1", "succeeded farm 0 1"));
    EXPECT_FALSE(client->WaitForFrontCommand(kNoLimit)); // the last one
    EXPECT_EQ(listener.Calls().back(), "succeeded farm 1 1");
}

TEST_F(ProfileClient, WaitForFrontCommandCancelsARequestThatTakesTooLong)
{
    m_service->SetControl(R"({"stallMs":60000})"); // ended by the service's stop
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    // The request's own limit is long, so what ends it is the 200 ms given to the wait below. That
    // is why the failure has code 4 and not the time-out's 0.
    client->Restore(kFarm, &listener, false, kLongLimit);
    // Whether the cancelled request has ended within the call is the pool's timing.
    client->WaitForFrontCommand(std::chrono::milliseconds(200));
    // Finishes the command when the wait returned before the cancelled request had ended; if the
    // failure was already reported, the two calls are there and nothing more is needed.
    ASSERT_TRUE(PumpUntil(*client, listener, 2));
    EXPECT_EQ(listener.Calls()[1], "failed farm 1 4 Internal session error.");
    EXPECT_FALSE(client->WaitForFrontCommand(kLongLimit));
}

TEST_F(ProfileClient, UpdateOnAnEmptyQueueDoesNothing)
{
    const auto client = MakeClient(StatePath());
    client->Update();
    client->Update();
    EXPECT_TRUE(m_service->Requests().empty());
    EXPECT_FALSE(m_tree.Has("state/profile.json"));
}

TEST_F(ProfileClient, CommandsWithoutASessionFailOneByOne)
{
    // A plain file where the state path needs a folder, so Init cannot make sub below it and
    // fails.
    m_tree.File("blocker");
    const auto notInitialised = std::make_shared<SyncServerClient>();
    const auto failedInit = std::make_shared<SyncServerClient>();
    EXPECT_FALSE(failedInit->Init(m_service->Address(), gemk::filesystem::Path(m_tree / "blocker/sub/state.json")));
    CRecordingListener listener;
    // Update and the wait together end both commands of each client. No start is reported, since
    // without a session a command fails before it begins.
    for (const auto& client : {notInitialised, failedInit}) {
        client->Synchronize(kFarm, &listener, kLongLimit);
        client->Restore(kFarm, &listener, false, kLongLimit);
        client->Update();
        EXPECT_TRUE(client->WaitForFrontCommand(kLongLimit) == false);
    }
    EXPECT_THAT(listener.Calls(), ElementsAre("failed farm 0 4 Internal session error.",
        "failed farm 1 4 Internal session error.", "failed farm 0 4 Internal session error.",
        "failed farm 1 4 Internal session error."));
    EXPECT_TRUE(m_service->Requests().empty());
}

TEST_F(ProfileClient, TheSigningKeyIsInNoRecordAndNoReport)
{
    const std::string key = "S3cret-Key-77";
    StartService({key, "", ""});
    const gemk::testing::CLogCapture capture(0xffffffffu);
    const auto client = MakeClient(StatePath(), key);
    client->SetVerifyResponses(true);
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, kLongLimit);
    ASSERT_FALSE(client->WaitForFrontCommand(kLongLimit));
    m_service->SetControl(R"({"signature":"corrupt","once":true})");
    client->Restore(kFarm, &listener, false, kLongLimit);
    ASSERT_FALSE(client->WaitForFrontCommand(kLongLimit));
    m_service->SetControl(R"({"body":"no envelope","status":403})");
    client->Restore(kFarm, &listener, false, kLongLimit);
    ASSERT_FALSE(client->WaitForFrontCommand(kLongLimit));
    // Asserted before the search, to be sure that the accepted, the wrongly signed and the refused
    // reply all took their paths; otherwise the absence of the key would prove little.
    ASSERT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1", "succeeded farm 0 1",
        "started farm 1", "failed farm 1 1 Response has invalid signature.", "started farm 1",
        "failed farm 1 1 Response error code: 0. HTTP response code is >= 400. It is: 403. Content: no envelope"));
    // Guards against an empty capture: the loop below would pass with no records at all, so the
    // upload's own record must be among them, with three parameters and the package first.
    bool sawUpload = false;
    for (const gemk::testing::SCapturedRecord& record : capture.Records()) {
        EXPECT_EQ(record.text.find(key), std::string::npos) << record.text;
        for (const auto& [name, value] : record.params)
            EXPECT_EQ(value.find(key), std::string::npos) << name;
        if (record.text == "Synchronize")
            sawUpload = record.params.size() == 3 && record.params[0].second == "farm";
    }
    EXPECT_TRUE(sawUpload);
    for (const std::string& call : listener.Calls())
        EXPECT_EQ(call.find(key), std::string::npos);
    for (const Json::Value& request : m_service->Requests())
        EXPECT_EQ(Compact(request).find(key), std::string::npos);
}

TEST_F(ProfileClient, AListenerMayCancelItsOwnCommand)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    // Runs inside the client's own Update, after the data call and before the request goes out.
    // The client must cope with the command leaving the queue there, and the upload must then stop
    // unsent.
    listener.OnData([&client] { client->CancelCommands(kUserId); });
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Update();
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1"));
    EXPECT_FALSE(client->WaitForFrontCommand(kLongLimit));
    EXPECT_TRUE(m_service->Requests().empty());
}

} // namespace
} // namespace profilelib::test
