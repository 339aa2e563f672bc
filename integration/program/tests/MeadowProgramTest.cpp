// meadowmain as a user runs it: it starts, talks to the stand-ins, loads the sample
// content and closes cleanly, with and without each stand-in.
#include "MeadowProgramFixture.h"

namespace {

namespace fs = std::filesystem;
using integration::test::MeadowProgram;
using integration::test::ReadText;
using integration::test::WaitFor;
using integration::test::WriteText;

TEST_F(MeadowProgram, WithEveryStandInItTalksToTheServerReachesTheFirstSceneAndClosesCleanly)
{
    StartCommandServer();
    StartStatsCollector();
    StartSdkWrapper();
    StartGame();
    ExpectStarted();
    const std::vector<std::string> expected{"servers", "time", "dicts", "lang=en"};
    ASSERT_TRUE(WaitFor([&] { return CommandRoutes().size() >= expected.size() || !Running(); }));
    const std::vector<std::string> routes = CommandRoutes();
    ASSERT_GE(routes.size(), expected.size()) << ReadText(CommandLog());
    EXPECT_EQ(std::vector<std::string>(routes.begin(), routes.begin() + 4), expected) << ReadText(CommandLog());
    ExpectClosesCleanly();
}

TEST_F(MeadowProgram, WithoutTheSdkWrapperItStillStartsAndCloses)
{
    StartCommandServer();
    StartStatsCollector();
    NameClosedSdkPort();
    StartGame();
    ExpectStarted();
    ASSERT_TRUE(WaitFor([&] { return CommandRoutes().size() >= 4 || !Running(); })) << ReadText(CommandLog());
    ExpectClosesCleanly();
}

TEST_F(MeadowProgram, WithoutTheCommandServerItAnswersTheCloseWhileRetrying)
{
    StartStatsCollector();
    StartSdkWrapper();
    StartGame();
    ExpectStarted();
    // The plug-in has failed a series of attempts and goes on trying.
    ASSERT_TRUE(WaitFor([&] { return HasDebugLine("ReceiveEvent server_error\n") || !Running(); })) << Errors();
    ExpectClosesCleanly();
}

// What the sample content must never make the program say while it starts.
const char* const kContentFaults[] = {"is not registered", "Can't load config: ",
    "ContentDownloader: Unknown package state [splash]", "Can not find any level",
    "Abnormal usage of resources subsystem"};

TEST_F(MeadowProgram, TheSampleContentLoadsWithNoMissingPackageConfigOrLevel)
{
    StartCommandServer();
    StartStatsCollector();
    StartSdkWrapper();
    StartGame();
    ExpectStarted();
    // Frames go on after the first scene's request while the program talks to the server.
    ASSERT_TRUE(WaitFor([&] { return CommandRoutes().size() >= 4 || !Running(); })) << ReadText(CommandLog());
    ExpectClosesCleanly();
    const std::string log = ReadText(UserData() / "log.zjlog");
    const std::string debug = Errors();
    for (const char* fault : kContentFaults) {
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
        EXPECT_EQ(debug.find(fault), std::string::npos) << fault << "\n" << debug;
    }
    EXPECT_NE(log.find("Init resource system for profile 'xj'."), std::string::npos) << log;
}

// The Russian edition: its settings replace game.xml from the shared data folder, whose
// root the user alone may write to.
TEST_F(MeadowProgram, WithTheRussianSettingsInTheSharedFolderItTakesTheRussianProfile)
{
    StartCommandServer();
    StartStatsCollector();
    StartSdkWrapper();
    const fs::path shared = m_root / "shared";
    fs::create_directories(shared / "Orvane Tovarin" / "Meadow");
    fs::permissions(shared, fs::perms::owner_all);
    WriteText(shared / "Orvane Tovarin" / "Meadow" / "win.game.xml",
        WithStandInPorts(ReadText(fs::path(MEADOW_CONTENT_SOURCE) / "win.game.xml")));
    m_extraEnvironment = {{"ZJ_SHARED_DATA_HOME", shared.string()}, {"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", std::nullopt},
        {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}};
    StartGame();
    ExpectStarted();
    ASSERT_TRUE(WaitFor([&] { return CommandRoutes().size() >= 4 || !Running(); })) << ReadText(CommandLog());
    const std::vector<std::string> routes = CommandRoutes();
    EXPECT_NE(std::find(routes.begin(), routes.end(), "lang=ru"), routes.end()) << ReadText(CommandLog());
    ExpectClosesCleanly();
    const std::string log = ReadText(UserData() / "log.zjlog");
    // The locale "ru" of the replacing settings chose the profile.
    EXPECT_NE(log.find("Init resource system for profile 'xj_ru'."), std::string::npos) << log;
    for (const char* fault : kContentFaults)
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
}

} // namespace
