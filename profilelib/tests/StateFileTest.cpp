// The client's state file: per application and user, beside the members of the others,
// and never lost to a failed write.

#include "profilelib/tests/ClientFixture.h"

#include "platform/os/FileOperations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <vector>

namespace profilelib::test {
namespace {

using ::testing::ElementsAre;

// Two applications and two users, and a member of nobody's, in the writer's own form.
const std::string kShared =
    R"({"extra":[1,{"x":"\u00e9"}],)"
    R"("package_versions_app7_u1":{"farm":{"02:00:00:00:00:0A":2,"Z":1}},)"
    R"("package_versions_app7_u2":{"farm":{"02:00:00:00:00:0A":7}},)"
    R"("package_versions_app8_u1":{"barn":{"Q":4}},)"
    R"("version_app7_u1":3,"version_app7_u2":9,"version_app8_u1":2})"
    "\n";

// A folder that cannot be opened gives an empty list, so a check for exactly one name fails
// instead of passing by accident. The names come in readdir's order, which is unspecified; a check
// on several names would have to ignore the order.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

class ProfileStateFile : public ProfileClientTest {
protected:
    void SetUp() override
    {
        ProfileClientTest::SetUp();
        m_tree.Folder("state");
        m_tree.File("state/profile.json", kShared);
    }
};

TEST_F(ProfileStateFile, EachUserReadsItsOwnMembersAndSavingKeepsTheOthers)
{
    m_service->SetControl(R"({"stallMs":1500})"); // no reply changes the versions meanwhile
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    client->SetUserId("u1");
    client->Synchronize(kFarm, &listener, kLongLimit);
    client->Update();
    ASSERT_TRUE(RequestsReached(1));
    EXPECT_EQ(m_service->Requests()[0]["target"].asString(), UpdateTarget("u1", 3));
    client->SetUserId("u2");
    client->Synchronize(kFarm, &listener, kLongLimit);
    // u1's upload is still stalled at the front of the queue. Cancelling it by its own id,
    // although u2 is now the current user, lets the next Update start u2's command.
    client->CancelCommands("u1");
    client->Update();
    ASSERT_TRUE(RequestsReached(2));
    EXPECT_EQ(m_service->Requests()[1]["target"].asString(), UpdateTarget("u2", 9));
    // The counters heard are the stored ones raised by one: 2 becomes 3 for u1, 7 becomes 8 for
    // u2. The listener hears no outcome for u1's cancelled upload.
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 3", "started farm 0", "data farm 8"));
    // The two users' counters changed, everything else stayed byte for byte.
    EXPECT_EQ(m_tree.Read("state/profile.json"),
        R"({"extra":[1,{"x":"\u00e9"}],)"
        R"("package_versions_app7_u1":{"farm":{"02:00:00:00:00:0A":3,"Z":1}},)"
        R"("package_versions_app7_u2":{"farm":{"02:00:00:00:00:0A":8}},)"
        R"("package_versions_app8_u1":{"barn":{"Q":4}},)"
        R"("version_app7_u1":3,"version_app7_u2":9,"version_app8_u1":2})"
        "\n");
    EXPECT_THAT(FolderNames(m_tree / "state"), ElementsAre("profile.json"));
    // An empty id cancels for every user, here u2's stalled upload. The listener was declared
    // after the client and so is destroyed before it.
    client->CancelCommands("");
}

TEST_F(ProfileStateFile, AnotherApplicationHasItsOwnState)
{
    const auto client = MakeClient(StatePath());
    client->SetAppId("app8");
    client->SetUserId("u1");
    CRecordingListener listener;
    client->Synchronize({"barn", "", ""}, &listener, kLongLimit);
    client->Update();
    EXPECT_THAT(listener.Calls(), ElementsAre("started barn 0", "data barn 1"));
    ASSERT_TRUE(RequestsReached(1));
    // The signed text is the query's values joined without separators: update, app8, u1 and
    // version 2 give updateapp8u12.
    EXPECT_EQ(m_service->Requests()[0]["target"].asString(),
        SignedTarget("action=update&appid=app8&uid=u1&version=2", "updateapp8u12"));
    // app8's own table held Q at 4 and nothing from this device, so the device enters with 1 and Q
    // is carried along; app7's farm stays out.
    EXPECT_EQ(ParseJson(m_service->Requests()[0]["body"].asString())["$set"]["package_versions"],
        ParseJson(R"({"barn":{"02:00:00:00:00:0A":1,"Q":4}})"));
}

// Renames fail as on a full or read-only disk.
int FailingRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

// Swaps the rename call for one scope: the constructor keeps what SetRenameCall returned and the
// destructor hands it back, also when a failed ASSERT leaves the test early. Copying is off
// because a second object would put the old call back twice.
class CScopedRenameCall {
public:
    explicit CScopedRenameCall(platform::os::RenameCall call) : m_saved(platform::os::SetRenameCall(call)) {}
    ~CScopedRenameCall() { platform::os::SetRenameCall(m_saved); }
    CScopedRenameCall(const CScopedRenameCall&) = delete;
    CScopedRenameCall& operator=(const CScopedRenameCall&) = delete;

private:
    platform::os::RenameCall m_saved;
};

TEST_F(ProfileStateFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    const auto client = MakeClient(StatePath());
    client->SetUserId("u1");
    CRecordingListener listener;
    client->Synchronize(kFarm, &listener, kLongLimit);
    {
        // The inner scope ends right after this Update, so the rest of the upload runs with the
        // usual rename again.
        const CScopedRenameCall failing(&FailingRename);
        client->Update(); // saves after GetPackageData
    }
    EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 3"));
    EXPECT_EQ(m_tree.Read("state/profile.json"), kShared);
    EXPECT_THAT(FolderNames(m_tree / "state"), ElementsAre("profile.json")); // no temporary left
    // Nothing was reported, and the command goes on.
    ASSERT_FALSE(client->WaitForFrontCommand(kLongLimit));
    EXPECT_EQ(listener.Calls().size(), 3u);
}

TEST_F(ProfileStateFile, AFileThatIsNoJsonObjectCountsAsEmptyAndIsReplaced)
{
    size_t sent = 0;
    // The cut-off text names version 7 for this very user. Had the parser kept what it read before
    // the end, the target below would carry 7 and not 0.
    for (const char* text : {"{\"version_app7_u42\":7,", "[1,2]", "\"text\"", ""}) {
        SCOPED_TRACE(text);
        m_tree.File("state/profile.json", text);
        const auto client = MakeClient(StatePath());
        CRecordingListener listener;
        client->Synchronize(kFarm, &listener, kLongLimit);
        client->Update();
        EXPECT_THAT(listener.Calls(), ElementsAre("started farm 0", "data farm 1"));
        // The service keeps its requests across the rounds, so round n looks at index n - 1.
        ASSERT_TRUE(RequestsReached(++sent));
        EXPECT_EQ(m_service->Requests()[sent - 1]["target"].asString(), UpdateTarget(kUserId, 0));
        EXPECT_EQ(m_tree.Read("state/profile.json"),
            R"({"package_versions_app7_u42":{"farm":{"02:00:00:00:00:0A":1}},"version_app7_u42":0})"
            "\n");
        client->CancelCommands("");
    }
}

} // namespace
} // namespace profilelib::test
