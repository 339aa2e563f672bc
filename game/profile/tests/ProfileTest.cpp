/*
 * Runs a CProfile in a test application and checks its settings file, its setters and its talk
 * with the server. ProfileTest points the application at a settings folder inside a fresh
 * temporary directory, and the tests plant or read profile.local there around Load, Save and
 * Update. Setters mark the document as modified, and Update writes it only in that case. Server
 * tests look at the requests sent, answer them by index and call server.Update() to deliver the
 * answers, which may send further requests. Volume changes go to a recording audio manager, which
 * is in place for the length of one test.
 */
#include "ProfileTestHost.h"
#include "engine/core/BaseAudioManager.h"
#include "game/app/EventReceiver.h"
#include "game/profile/ClientLeaderboards.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "platform/os/FileOperations.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace game {
namespace {

namespace fs = std::filesystem;

// The exact text of a document with nothing but defaults. It is compared as a string, so spacing
// and member order count, and a new default has to be added here too.
const char kDefaults[] = "{\"profile\":{\"user_data\":{},\"user_login\":\"\"},"
                         "\"settings\":{\"music_volume\":100,\"push_notifications\":true,\"sound_volume\":100}}";

// Notes each volume as "group volume" with the fraction cut off, so a test can compare the groups
// reached and their order.
class CRecordingAudio : public zj::sound::CBaseAudioManager {
public:
    void SetGroupVolume(const zj::core::CKeyString& group, float volume) override
    {
        calls.push_back(std::string(group.GetText()) + " " + std::to_string(static_cast<int>(volume)));
    }
    std::vector<std::string> calls;
};

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed comparison in the caller.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is written out
// before the caller goes on. It replaces an existing file but creates no folder, which is why
// callers make the folder first.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ProfileTest : public test::ProfileHostTest {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/profile-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // Only the path is set here. Tests that plant a file create the folder themselves; in the
        // others the first save has to create it.
        folder = root / "settings";
        ProfileHostTest::SetUp();
        // After the application, which installs its own audio manager.
        previousAudio = zj::sound::GetAudioManager();
        zj::sound::SetAudioManager(&audio);
        SetFolder(folder.string());
    }
    // Undoes the setup in reverse order. The directory goes last, so a file written while the host
    // shuts down is removed with it.
    void TearDown() override
    {
        zj::sound::SetAudioManager(previousAudio);
        ProfileHostTest::TearDown();
        fs::remove_all(root);
    }
    // Widens the path character by character, which is right for ASCII only; the temporary paths
    // used here are ASCII.
    void SetFolder(const std::string& path) { app->settingsPath = std::u16string(path.begin(), path.end()); }
    CProfile& Profile() { return *app->GetProfile(); }
    fs::path File() const { return folder / "profile.local"; }

    fs::path root;
    fs::path folder;
    CRecordingAudio audio;
    zj::sound::CBaseAudioManager* previousAudio = nullptr;
};

TEST_F(ProfileTest, WithoutAFileTheDocumentHoldsExactlyTheDefaults)
{
    EXPECT_EQ(Profile().GetLocalProfile().ToString(), kDefaults);
    // A missing file is no failure: Load returns true and still passes the default volumes and the
    // notification setting on to the application, but it writes no file.
    EXPECT_TRUE(Profile().Load());
    EXPECT_EQ(Profile().GetLocalProfile().ToString(), kDefaults);
    EXPECT_FALSE(Profile().IsModified());
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"sound 100", "music 100"}));
    EXPECT_EQ(app->pushNotifications, std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ProfileTest, UnnamedMembersSurviveLoadAndSave)
{
    fs::create_directories(folder);
    // The volume of 150 is over the limit and becomes 100 on load. "extra" and "mine" are not
    // among the defaults and must come back from the save unchanged.
    WriteText(File(), "{\"extra\":[1,2],\"settings\":{\"sound_volume\":150,\"mine\":\"x\"}}");
    Profile().Load();
    EXPECT_EQ(Profile().GetSoundVolume(), 100);
    Profile().Save();
    const Value saved = Value::FromJson(ReadText(File()));
    EXPECT_EQ(saved["extra"].ToString(), "[1,2]");
    EXPECT_EQ(saved["settings"]["mine"].AsString(), "x");
    EXPECT_EQ(saved["settings"]["sound_volume"].AsInt(), 100);
}

TEST(ClampIntSettingTest, LimitsOrReplacesTheValue)
{
    struct SCase {
        const char* json;
        int low;
        int high;
        int fallback;
        int expected;
    };
    // Integers are limited to the range, while a string, a fraction, null or a number too large
    // for an int is replaced by the fallback. Bounds given in reverse work as if swapped: -5 with
    // 100..0 gives 0. The fallback is limited as well, so null with 0..100 and a fallback of 300
    // gives 100.
    const SCase cases[] = {
        {"150", 0, 100, 100, 100}, {"-5", 0, 100, 100, 0},       {"\"50\"", 0, 100, 100, 100},
        {"2.5", 0, 100, 100, 100}, {"5000000000", 0, 100, 7, 7}, {"150", 100, 0, 100, 100},
        {"-5", 100, 0, 100, 0},    {"50", 100, 0, 100, 50},      {"null", 0, 100, 300, 100},
        {"null", 10, 100, -3, 10},
    };
    for (const SCase& c : cases) {
        Value value = Value::FromJson(c.json);
        ClampIntSetting(value, c.low, c.high, c.fallback);
        EXPECT_EQ(value.GetType(), Value::ValueTypeInt) << c.json;
        EXPECT_EQ(value.AsInt(), c.expected) << c.json << " " << c.low << ".." << c.high;
    }
}

TEST_F(ProfileTest, GettersReadTheStoredMembers)
{
    fs::create_directories(folder);
    WriteText(File(), "{\"settings\":{\"push_notifications\":0,\"auto_login\":1,\"fullscreen\":true,"
                      "\"last_version\":\"1.2\"},\"profile\":{\"user_login\":\"joe\",\"user_data\":{\"k\":3}}}");
    Profile().Load();
    // The stored number 0 does not count as false here: the getter gives true, which is also the
    // default. The number 1 in auto_login reads as true.
    EXPECT_TRUE(Profile().GetPushNotifications());
    EXPECT_TRUE(Profile().GetAutoLogin());
    EXPECT_TRUE(Profile().IsFullscreen());
    EXPECT_FALSE(Profile().GetUserAgreement());
    EXPECT_EQ(Profile().GetLastVersion(), "1.2");
    EXPECT_EQ(Profile().GetUserLogin(), "joe");
    EXPECT_EQ(Profile().GetUserData("k").AsInt(), 3);
    EXPECT_EQ(Profile().GetUserData("missing").GetType(), Value::ValueTypeNull);
    uint32_t width = 0;
    uint32_t height = 0;
    // The file names no window size, and the profile then reports 1600 by 900.
    Profile().GetWindowSize(width, height);
    EXPECT_EQ(width, 1600u);
    EXPECT_EQ(height, 900u);
    EXPECT_FALSE(Profile().GetUseSystemCursor());
    // This setter is expected to change nothing: the getter stays false and the profile is not
    // marked as modified, so the call causes no save.
    Profile().SetUseSystemCursor(true);
    EXPECT_FALSE(Profile().IsModified());
    EXPECT_FALSE(Profile().GetUseSystemCursor());
}

TEST_F(ProfileTest, SettersStoreLimitAndReachTheAudioGroupsAndScreen)
{
    Profile().SetSoundVolume(130);
    EXPECT_TRUE(Profile().IsModified());
    EXPECT_EQ(Profile().GetSoundVolume(), 100);
    Profile().SetMusicVolume(-4);
    EXPECT_EQ(Profile().GetMusicVolume(), 0);
    // The sound volume drives two groups, "sound" and "game", and the music volume one. The groups
    // receive the limited values, 100 for 130 and 0 for -4.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"sound 100", "game 100", "music 0"}));
    // The list may already hold modes from the setup, so the test counts from its present size and
    // expects exactly one more.
    const size_t modes = app->screenModes.size();
    Profile().SetFullscreen(true);
    EXPECT_TRUE(Profile().IsFullscreen());
    EXPECT_EQ(app->screenModes.size(), modes + 1);
    EXPECT_EQ(app->screenModes.back().substr(0, 1), "1");
    Profile().SetPushNotifications(false);
    // No Load runs in this test, so the list holds just the setter's own call.
    EXPECT_EQ(app->pushNotifications, std::vector<bool>{false});
    EXPECT_FALSE(Profile().GetPushNotifications());
    Profile().AcceptUserAgreement();
    EXPECT_TRUE(Profile().GetUserAgreement());
    Profile().RevokeUserAgreement();
    EXPECT_FALSE(Profile().GetUserAgreement());
    Profile().SetUserData("show", Value(true));
    // The setters above left the profile modified, so Update writes the file and creates the
    // folder that did not exist until now.
    Profile().Update();
    EXPECT_TRUE(Value::FromJson(ReadText(File()))["profile"]["user_data"]["show"].AsBool());
}

TEST_F(ProfileTest, UpdateSavesOnlyWhenModifiedAndOnceForTwoSetters)
{
    Profile().Update();
    EXPECT_FALSE(fs::exists(File()));
    Profile().SetTryLogin(true);
    Profile().SetAutoLogin(true);
    Profile().Update();
    ASSERT_TRUE(fs::exists(File()));
    // Removing the file makes a second write visible: if Update saved again without a new change,
    // the file would be back.
    fs::remove(File());
    Profile().Update();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(Profile().IsModified());
}

TEST_F(ProfileTest, AFolderEndingInASeparatorGetsNoSecondOne)
{
    // On a POSIX system a backslash is an ordinary character in a name. Unless the profile treats
    // it as a separator, the file would land in a different folder, whose name ends in the
    // backslash.
    for (const char* separator : {"/", "\\"}) {
        // Clears the first round's file so that the second round cannot pass because of it.
        fs::remove_all(folder);
        SetFolder(folder.string() + separator);
        Profile().SetTryLogin(true);
        Profile().Save();
        EXPECT_TRUE(fs::exists(File())) << separator;
        EXPECT_EQ(Profile().ReadLocalFile("profile").Size(), static_cast<int>(fs::file_size(File())));
    }
}

TEST_F(ProfileTest, AFileAtTheOldPathMovesToTheFirstPath)
{
    fs::create_directories(folder);
    // The old path is the folder and the file name joined without a separator, so "settings" and
    // "profile.local" become "settingsprofile.local" beside the folder.
    const fs::path old = root / "settingsprofile.local";
    WriteText(old, "{\"settings\":{\"auto_login\":true}}");
    Profile().Load();
    EXPECT_TRUE(Profile().GetAutoLogin());
    EXPECT_FALSE(fs::exists(old));
    // The moved file keeps its text as it was; the defaults that Load adds in memory are not
    // written into it.
    EXPECT_EQ(ReadText(File()), "{\"settings\":{\"auto_login\":true}}");
    Profile().Load();
    EXPECT_TRUE(Profile().GetAutoLogin());

    // When the first path cannot take the file, the old one stays.
    fs::remove(File());
    // A directory that is not empty now holds the file's name, so neither a rename nor a write can
    // put a file there. The old file is then the only copy of the settings and must not be
    // deleted.
    fs::create_directories(File() / "blocker");
    WriteText(old, "{\"settings\":{\"auto_login\":true}}");
    Profile().Load();
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(ProfileTest, TextThatIsNotJsonGivesTheDefaultsAndIsReplaced)
{
    fs::create_directories(folder);
    WriteText(File(), "{not json");
    Profile().Load();
    EXPECT_EQ(Profile().GetLocalProfile().ToString(), kDefaults);
    // Save writes even though no setter ran, which replaces the unreadable text with the defaults.
    Profile().Save();
    EXPECT_EQ(ReadText(File()), kDefaults);
}

TEST_F(ProfileTest, AnEmptySettingsFolderReadsAndWritesNothing)
{
    SetFolder("");
    const fs::path workingFile = fs::current_path() / "profile.local";
    // The working directory may hold such a file already, so the test compares its presence before
    // and after instead of expecting none. The working directory and the root are where a path
    // built from an empty folder would end up.
    const bool existed = fs::exists(workingFile);
    EXPECT_EQ(Profile().ReadLocalFile("profile").Size(), 0);
    EXPECT_FALSE(Profile().WriteLocalFile("profile", ByteBuffer(std::string("{}"))));
    Profile().SetTryLogin(true);
    Profile().Update();
    // The setting is still held in memory although it could not be written.
    EXPECT_TRUE(Profile().GetTryLogin());
    EXPECT_EQ(fs::exists(workingFile), existed);
    EXPECT_FALSE(fs::exists("/profile.local"));
}

TEST_F(ProfileTest, FolderAndFileStayPrivate)
{
    Profile().SetTryLogin(true);
    Profile().Save();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The folder is open to its owner alone. For the file, only the bits of group and others must
    // be clear; the owner's bits are left open.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

// Fails like a disk error and touches neither path, so a save gets as far as its last step and no
// further.
int FailingRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

TEST_F(ProfileTest, AFailedRenameLeavesTheFileAsItWas)
{
    Profile().SetTryLogin(true);
    Profile().Save();
    const std::string before = ReadText(File());
    // A link left at the name of an earlier writer's temporary is never written through.
    const fs::path target = root / "target";
    WriteText(target, "keep");
    // A save that opened this fixed name for its temporary would follow the link and overwrite
    // "keep" in the target.
    fs::create_symlink(target, folder / "profile.local.tmp");
    const platform::os::RenameCall previous = platform::os::SetRenameCall(&FailingRename);
    Profile().SetAutoLogin(true);
    Profile().Save();
    // Puts the real call back before the checks, so that later saves in this process can rename
    // again.
    platform::os::SetRenameCall(previous);
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "profile.local.tmp")));
    EXPECT_EQ(ReadText(target), "keep");
    // Nothing but the file, the planted link and the link's target is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A save must replace the file in one step, so that a reader finds either the old or the new
// document whenever the process dies. A child saves without pause, the parent kills it after about
// 1 to 21 milliseconds, and the file must still parse.
TEST_F(ProfileTest, AKilledSaverLeavesOneWholeDocument)
{
    // Makes sure that a whole document exists even if the first child is killed before it finishes
    // a save.
    Profile().Save();
    // The fixed seed gives the same series of delays in each run, though the point at which a save
    // is cut off still varies.
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        // A failed fork gives -1, and kill with -1 would signal every process this user may
        // signal, so the test has to stop here.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run on into the parent's checks or
            // the teardown. The payload changes its letter and its length, from 20000 to 24999
            // characters, so successive documents differ.
            for (int i = 0;; ++i) {
                Profile().SetUserData("payload", Value(std::string(20000 + i % 5000, static_cast<char>('a' + i % 26))));
                Profile().Save();
            }
        }
        ::usleep(1000 + random() % 20000);
        ::kill(child, SIGKILL);
        // Waiting for the child ensures that no saver is still running when the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const Value document = Value::FromJson(ReadText(File()));
        ASSERT_EQ(document.GetType(), Value::ValueTypeObject) << "round " << round;
        EXPECT_EQ(document["settings"]["sound_volume"].AsInt(), 100);
    }
}

TEST_F(ProfileTest, IsWaitingForServerFollowsThePluginAndTheProtocol)
{
    server.SetReady(false);
    EXPECT_TRUE(Profile().IsWaitingForServer());
    server.SetReady(true);
    EXPECT_FALSE(Profile().IsWaitingForServer());
    // The request stays unanswered, which alone keeps the profile waiting although the server is
    // ready. Once the application has no server, the answer is false despite that open request.
    ASSERT_TRUE(Profile().GetProtocol()->Send(5, Value()));
    EXPECT_TRUE(Profile().IsWaitingForServer());
    app->server = nullptr;
    EXPECT_FALSE(Profile().IsWaitingForServer());
}

TEST_F(ProfileTest, ForgetUserClearsTheLoginAndLogsOutOnlyWithAUserId)
{
    Profile().SetUserLogin("joe");
    // The save clears the modified mark set by SetUserLogin, so the mark checked below can only
    // come from ForgetUser.
    Profile().Save();
    // Without a user id there is nobody to log out: the call returns false and sends nothing, but
    // it still clears the stored login.
    EXPECT_FALSE(Profile().ForgetUser());
    EXPECT_EQ(Profile().GetUserLogin(), "");
    EXPECT_TRUE(Profile().IsModified());
    EXPECT_EQ(server.GetSentCount(), 0u);
    ASSERT_TRUE(Profile().SocialLogin("fb/1", "v", "t"));
    ASSERT_TRUE(server.Answer(0, Value::FromJson("{\"user_id\":8}")));
    // Delivers the answer to the login, request 0. Only then does the profile have the user id 8,
    // which the logout sends along.
    server.Update();
    EXPECT_TRUE(Profile().HasUserId());
    EXPECT_TRUE(Profile().ForgetUser());
    // Behind the batch with the info section's details of the login.
    ASSERT_EQ(server.GetSentCount(), 3u);
    EXPECT_EQ(server.GetSent(1).data["cmd"].AsInt(), 3);
    EXPECT_EQ(server.GetSent(2).data.ToString(), "{\"cmd\":14,\"data\":{\"user_id\":8},\"platform\":\"unknown\"}");
}

// Records the receivers that register, with the number of sections their protocol holds
// at that moment.
class CRegistrationRecorder : public test::CProfileTestApplication {
public:
    void AddEventReceiver(api::IEvent* receiver) override
    {
        if (auto* protocol = dynamic_cast<profile::CProtocol*>(receiver))
            registrations.push_back("protocol " + std::to_string(protocol->GetClientCount()));
        else if (dynamic_cast<profile::CClientPurchase*>(receiver))
            registrations.push_back("purchase");
        else if (auto* profile = dynamic_cast<CProfile*>(receiver))
            registrations.push_back("profile " + std::to_string(profile->GetProtocol()->GetClientCount()));
        // Passing the call on keeps the receiver registered with the application as usual; the
        // override only adds the record.
        CProfileTestApplication::AddEventReceiver(receiver);
    }
    std::vector<std::string> registrations;
};

TEST(ProfileConstructionTest, TheProtocolRegistersFirstAndTheProfileAfterItsSections)
{
    // The clock and the window backend are declared outside the inner block, so they outlive the
    // recorder and the profile. The backend is taken out only after both are gone.
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    platform::window::SetWindowBackend(&backend);
    {
        // The application's own profile is made before the recorder is in place.
        CRegistrationRecorder recorder;
        // Without a settings folder nothing is written when the application goes.
        recorder.settingsPath.clear();
        CProfile profile;
        // The purchase section registers itself while the fourteen sections are made.
        EXPECT_EQ(recorder.registrations, (std::vector<std::string>{"protocol 0", "purchase", "profile 14"}));
        EXPECT_EQ(profile.GetLocalProfile().ToString(), kDefaults);
    }
    platform::window::SetWindowBackend(nullptr);
}

// No load and no login runs in this test, so the sections must exist as soon as the application is
// set up.
TEST_F(ProfileTest, HoldsTheSectionsOfThisBuild)
{
    EXPECT_NE(Profile().GetShopClient(), nullptr);
    EXPECT_NE(Profile().GetSocialClient(), nullptr);
    EXPECT_NE(Profile().GetMessagesClient(), nullptr);
    EXPECT_NE(Profile().GetTournamentClient(), nullptr);
    EXPECT_NE(Profile().GetLeaderboardsClient(), nullptr);
    EXPECT_NE(Profile().GetInfoClient(), nullptr);
    EXPECT_NE(Profile().GetLevelsClient(), nullptr);
    EXPECT_NE(Profile().GetPurchaseClient(), nullptr);
    EXPECT_NE(Profile().GetQuestsClient(), nullptr);
    EXPECT_NE(Profile().GetStickersClient(), nullptr);
}

// Collects the text of each announcement that a level result is complete. The receiver is made
// after the host's setup and released before its teardown, and its handler writes into this
// fixture's list.
class LeaderboardsTest : public test::ProfileHostTest {
protected:
    void SetUp() override
    {
        ProfileHostTest::SetUp();
        receiver = std::make_unique<CEventReceiver>();
        receiver->AddEventHandler(
            "client_leaderboards_complete_level_result", [this](const Value& event) { events.push_back(event.ToString()); },
            false);
    }
    void TearDown() override
    {
        receiver.reset();
        ProfileHostTest::TearDown();
    }
    profile::CClientLeaderboards& Client() { return *app->GetProfile()->GetLeaderboardsClient(); }

    std::vector<std::string> events;
    std::unique_ptr<CEventReceiver> receiver;
};

// Follows the chain that one score starts: the score request, its answer, the progress request,
// its answer, then the event. Each step waits for the answer before it.
TEST_F(LeaderboardsTest, AResultSubmitsTheScoreThenTheProgressThenAnnounces)
{
    // Level 0 is refused without a request; the progress entry further down uses that id itself.
    Client().SubmitScore(0, 50);
    EXPECT_EQ(server.GetSentCount(), 0u);
    Client().SubmitScore(12, 3400);
    ASSERT_EQ(server.GetSentCount(), 1u);
    EXPECT_EQ(server.GetSent(0).data["data"].ToString(), "{\"level_id\":12,\"score\":3400,\"user_id\":0}");
    ASSERT_TRUE(server.Answer(0, Value(Value::ValueTypeObject)));
    server.Update();
    ASSERT_EQ(server.GetSentCount(), 2u);
    // The progress goes out as a score on level 0, with the finished level's number, 12, as the
    // score.
    EXPECT_EQ(server.GetSent(1).data["data"].ToString(), "{\"level_id\":0,\"score\":12,\"user_id\":0}");
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(server.Answer(1, Value(Value::ValueTypeObject)));
    server.Update();
    EXPECT_EQ(events, std::vector<std::string>{
                          "{\"id\":\"client_leaderboards_complete_level_result\",\"level_id\":12,\"success\":true}"});
    // The answer to the progress request ends the chain; it must not start another submission.
    EXPECT_EQ(server.GetSentCount(), 2u);
}

TEST_F(LeaderboardsTest, AnErrorAnswerSendsNothingMore)
{
    Client().SubmitScore(3, 10);
    // An error answer to the score stops the chain at its first step: no progress request follows,
    // and no event is announced.
    ASSERT_TRUE(server.Answer(0, Value::FromJson("{\"error\":true,\"message\":\"no\",\"code\":1}")));
    server.Update();
    EXPECT_EQ(server.GetSentCount(), 1u);
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace game
