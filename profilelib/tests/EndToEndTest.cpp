// Two devices sharing one player's profile through the stand-in, and one client over HTTPS.

#include "profilelib/tests/ClientFixture.h"

#include "netlib/testing/TestCertificates.h"
#include "netlib/testing/TrustTestCa.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace profilelib::test {
namespace {

using ::testing::ElementsAre;

using ProfileDevices = ProfileClientTest;

TEST_F(ProfileDevices, AnotherDevicesUploadIsNewsAndIsRestored)
{
    // The machine is swapped before each client is made, and from then on both clients run under
    // B's. A's upload is still counted under 0A in the state file compared at the end, so a client
    // takes its device address while it is being made.
    m_entryHolder->SetEnvInfo(MachineWithAdapter(0x0A));
    const auto deviceA = MakeClient(m_tree / "a/state.json");
    m_entryHolder->SetEnvInfo(MachineWithAdapter(0x0B));
    const auto deviceB = MakeClient(m_tree / "b/state.json");

    CRecordingListener listenerA(R"({"coins":10,"from":"A"})");
    deviceA->Synchronize(kFarm, &listenerA, kLongLimit);
    EXPECT_FALSE(deviceA->WaitForFrontCommand(kLongLimit));
    EXPECT_THAT(listenerA.Calls(), ElementsAre("started farm 0", "data farm 1", "succeeded farm 0 1"));

    CRecordingListener listenerB(R"({"coins":3,"from":"B"})");
    // B's table has no counter for 0A while the server's has 1, so the reply is news: the command
    // ends in OnNewVersion, not in OnCommandSucceeded.
    deviceB->Synchronize(kFarm, &listenerB, kLongLimit);
    EXPECT_FALSE(deviceB->WaitForFrontCommand(kLongLimit));
    // B's own counter is not the server's: after the merge it holds A's counter alone.
    EXPECT_THAT(listenerB.Calls(), ElementsAre("started farm 0", "data farm 1",
        R"(new farm {"coins":3,"from":"B"} {"coins":10,"from":"A"} 0)"));

    deviceB->Restore(kFarm, &listenerB, false, kLongLimit);
    EXPECT_FALSE(deviceB->WaitForFrontCommand(kLongLimit));
    // Only the last call is compared, as this listener still holds those of the synchronisation.
    // The local object is now {} instead of B's coins.
    EXPECT_EQ(listenerB.Calls().back(), R"(new farm {} {"coins":10,"from":"A"} 0)");

    const std::vector<Json::Value> requests = m_service->Requests();
    // One request each for A's upload, B's upload and B's restore: news ends a synchronisation
    // without a second send. Index 1 left before the merge, so it carries B's counter.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(ParseJson(requests[1]["body"].asString())["$set"]["package_versions"],
        ParseJson(R"({"farm":{"02:00:00:00:00:0B":1}})"));
    // B saved the server's version and table with its restore.
    EXPECT_EQ(ParseJson(m_tree.Read("b/state.json")),
        ParseJson(R"({"package_versions_app7_u42":{"farm":{"02:00:00:00:00:0A":1}},"version_app7_u42":1})"));
}

class ProfileTls : public ProfileClientTest {
protected:
    void SetUp() override
    {
        m_entryHolder->SetEnvInfo(MachineWithAdapter(0x0A));
        const netlib::testing::TlsIdentity& server = netlib::testing::CTestCertificates::Get().Server();
        ASSERT_TRUE(netlib::testing::WritePemFiles(server, m_tree / "server.pem", m_tree / "server.key"));
        StartService({kKey, m_tree / "server.pem", m_tree / "server.key"});
    }

    netlib::testing::CTrustTestCa m_trust;
};

TEST_F(ProfileTls, SynchronizesAndRestoresOverHttps)
{
    const auto client = MakeClient(StatePath());
    client->SetVerifyResponses(true);
    client->SetCompressRequests(true);
    client->SetCompressData(true);
    CRecordingListener listener(R"({"coins":4})");
    client->Synchronize(kFarm, &listener, kLongLimit);
    // The only counter on the server is this device's own, so the table holds no news; with force
    // set the saved data is delivered all the same.
    client->Restore(kFarm, &listener, true, kLongLimit);
    while (client->WaitForFrontCommand(kLongLimit)) {
    }
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1", "succeeded farm 0 1", "started farm 1",
        R"(new farm {} {"coins":4} 1)"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(m_service->Address().rfind("https://", 0), 0u);
}

} // namespace
} // namespace profilelib::test
