/*
 * Checks how a version manager reads the newest client version from the server's dictionaries and
 * tells its owner about it. The fixture gives the test application client version 1.1.0 and a
 * recording server whose dictionaries each test replaces. Replacing them notifies nobody: a
 * manager looks at them when it is built, when CheckVersion is called or when the
 * "server_dict_load" event is sent. The outcome is read from IsNewVersionKnown, from the count of
 * callback calls and from the lines the application logged.
 */
#include "integration/VersionManager.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Events.h"
#include "game/app/Value.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using game::Value;

// The test application with a recording server plug-in whose dictionaries the test sets.
class VersionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend is installed before the application is built and, in TearDown, removed only
        // after the application has gone.
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings"); // its profile file
        app->clientVersion = game::Version("1.1.0");
        app->server = &server;
    }

    void TearDown() override
    {
        // Reset by hand because the member would otherwise outlive this method, and with it the
        // backend's registration.
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    void SetDictionaries(const std::string& json) { server.SetDictionaries(Value::FromJson(json)); }
    void SetLatest(const std::string& version)
    {
        // Three entries show which one is picked: one with another key, the wanted one, and a
        // second with the wanted key and 9.9. With "1.1.0" as the argument, a manager that took
        // the last match or the highest value would wrongly report a newer version.
        SetDictionaries(R"({"constants": [{"key": "other", "value": "9.0"},
                                          {"key": "last_android_version", "value": ")"
                        + version + R"("}, {"key": "last_android_version", "value": "9.9"}]})");
    }
    int LogCount(const std::string& line) const
    {
        // Counts whole lines that are equal, so a different version in the text is not counted.
        return static_cast<int>(std::count(app->debugLines.begin(), app->debugLines.end(), line));
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    game::test::CRecordingServer server;
    std::unique_ptr<game::test::CTestGameApplication> app;
};

// One row: the dictionary's version, whether it beats 1.1.0, and the four-part form expected in
// the log.
struct NewerCase {
    const char* latest;
    bool newer;
    const char* logged;
};

class VersionManagerNewerTest : public VersionManagerTest, public ::testing::WithParamInterface<NewerCase> {};

// The first entry with the key counts; "newer" is "the client is not at least that".
TEST_P(VersionManagerNewerTest, ComparesTheFirstEntryWithTheClientVersion)
{
    // Built while the dictionaries are still empty, so the check at construction logs nothing and
    // the single log line expected below comes from the event.
    integration::CVersionManager manager;
    int calls = 0;
    manager.SetNewVersionCallback([&calls] { ++calls; });
    SetLatest(GetParam().latest);
    game::SendEvent(game::MakeEvent("server_dict_load"));
    EXPECT_EQ(manager.IsNewVersionKnown(), GetParam().newer);
    EXPECT_EQ(calls, GetParam().newer ? 1 : 0);
    EXPECT_EQ(LogCount(std::string("CVersionManagerBase Last version: ") + GetParam().logged
                       + " Cur version: 1.1.0.0"),
              1);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionManagerNewerTest,
    ::testing::Values(NewerCase{"1.1.0", false, "1.1.0.0"}, NewerCase{"1.1.0.0", false, "1.1.0.0"},
                      NewerCase{"1.1.1", true, "1.1.1.0"}, NewerCase{"1.0.9", false, "1.0.9.0"}));

class VersionManagerUnchangedTest : public VersionManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VersionManagerUnchangedTest, DictionariesWithoutTheEntryChangeNothing)
{
    integration::CVersionManager manager;
    int calls = 0;
    manager.SetNewVersionCallback([&calls] { ++calls; });
    SetDictionaries(GetParam());
    // Both ways to start a check are tried, the direct call and the event.
    manager.CheckVersion();
    game::SendEvent(game::MakeEvent("server_dict_load"));
    EXPECT_FALSE(manager.IsNewVersionKnown());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(std::none_of(app->debugLines.begin(), app->debugLines.end(),
                             [](const std::string& line) { return line.find("Last version") != std::string::npos; }));
}

// The rows are: no "constants" at all, "constants" as an object instead of an array, and an array
// that holds another key and an element that is not an object.
INSTANTIATE_TEST_SUITE_P(Dictionaries, VersionManagerUnchangedTest,
    ::testing::Values(R"({"other": 1})", R"({"constants": {"key": "last_android_version", "value": "2.0"}})",
                      R"({"constants": [{"key": "last_ios_version", "value": "2.0"}, 5]})"));

TEST_F(VersionManagerTest, ACallbackRegisteredLaterIsCalledAtOnceAndEveryLoadCallsItAgain)
{
    integration::CVersionManager manager;
    SetLatest("2.0");
    // The dictionaries already name 2.0, yet an unrelated event must not cause a check.
    game::SendEvent(game::MakeEvent("other_event"));
    EXPECT_FALSE(manager.IsNewVersionKnown());
    game::SendEvent(game::MakeEvent("server_dict_load"));
    ASSERT_TRUE(manager.IsNewVersionKnown());

    int calls = 0;
    // The version is already known here, so registering calls the callback before
    // SetNewVersionCallback returns.
    manager.SetNewVersionCallback([&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
    game::SendEvent(game::MakeEvent("server_dict_load"));
    EXPECT_EQ(calls, 2);
    // Only the callback is dropped; the manager goes on knowing the version, as the last line
    // checks.
    manager.ResetNewVersionCallback();
    game::SendEvent(game::MakeEvent("server_dict_load"));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(manager.IsNewVersionKnown());
}

TEST_F(VersionManagerTest, ConstructionChecksOnceAndDestructionLeavesTheReceivers)
{
    {
        integration::CVersionManager manager; // no dictionaries yet: nothing
        EXPECT_FALSE(manager.IsNewVersionKnown());
        EXPECT_EQ(manager.GetVersionKey(), "last_android_version");
    }
    // Gone from the receivers: the event reaches no manager.
    SetLatest("2.0");
    game::SendEvent(game::MakeEvent("server_dict_load"));
    // A manager still registered would have logged this line once.
    EXPECT_EQ(LogCount("CVersionManagerBase Last version: 2.0.0.0 Cur version: 1.1.0.0"), 0);

    // The dictionaries are in place now, so construction alone finds 2.0 and logs it, with no
    // event sent.
    integration::CVersionManager known;
    EXPECT_TRUE(known.IsNewVersionKnown());
    app->server = nullptr;
    game::SendEvent(game::MakeEvent("server_dict_load")); // no server plug-in: nothing
    // Still the one line from the construction: the event without a server added none.
    EXPECT_EQ(LogCount("CVersionManagerBase Last version: 2.0.0.0 Cur version: 1.1.0.0"), 1);
}

} // namespace
