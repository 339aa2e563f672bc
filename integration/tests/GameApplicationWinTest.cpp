// The desktop game application: its slots, the order in which it makes and deletes its
// plug-ins, the close on "shutdown_app" and its debug output.
#include "integration/tests/HostApplicationFixture.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/GestureRecognizer.h"
#include "engine/gui/WidgetManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/Events.h"
#include "integration/DebugLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace integration::test {
namespace {

using CGameApplicationWinTest = HostApplicationFixture;

// The record of a successful Init. "downloads at once 16" stands before "download made" because
// CreateDownloadFile notes the count before it constructs the plug-in; the receiver comes last.
const CRecord kMadeInOrder = {"server made", "translate made", "downloads at once 16", "download made",
    "version made", "social made", "purchase made", "statistics made", "receiver made"};

TEST_F(CGameApplicationWinTest, SlotsAnswerForTheDesktop)
{
    // The id shows up in the user name checked below, "win_auto_42"; the fixture's TearDown sets
    // it back to 1 for the next test.
    SetCommandLineUserId(42);
    Make();
    ASSERT_TRUE(app->Init());
    EXPECT_EQ(app->GetConnectionType(), 3);
    EXPECT_NE(app->GetServer(), nullptr);
    EXPECT_NE(app->GetDownloadFile(), nullptr);
    EXPECT_NE(app->GetPurchase(), nullptr);
    EXPECT_NE(app->GetSocial(), nullptr);
    EXPECT_NE(app->GetTranslate(), nullptr);
    EXPECT_NE(app->GetVersionManager(), nullptr);
    EXPECT_NE(app->GetStatistics(), nullptr);
    // Asks through a const reference too: both ways must lead to the same object.
    EXPECT_EQ(app->GetStatistics(), static_cast<const CGameApplicationWin&>(*app).GetStatistics());
    EXPECT_EQ(app->GetProgressPlugin(), nullptr);
    EXPECT_EQ(app->GetPromoPlugin(), nullptr);
    EXPECT_EQ(app->GetCounterPlugin(), nullptr);
    EXPECT_EQ(app->GetLivesPlugin(), nullptr);
    std::string version;
    EXPECT_EQ(app->GetClientVersion().ToString(version), "1.1.0.0");
    EXPECT_EQ(app->GetUserName(), "win_auto_42");
    EXPECT_EQ(app->GetUserNamePrefix(), "win_auto");
    EXPECT_EQ(&AutoUserNamePrefix(), &AutoUserNamePrefix());
    EXPECT_EQ(app->GetLocale(), "de");
    EXPECT_EQ(app->GetPushToken(), "none_device_sendcode");
    app->SetPushNotifications(true);
    app->RateApp();
    // The folder is "data/Co/Farm" below the test's tree, put together from XDG_DATA_HOME and the
    // company and product in "game.xml".
    EXPECT_EQ(app->GetSettingsPath(), zj::core::Utf8ToWide(UserDataFolder()));
    EXPECT_EQ(app->GetCachePath(), app->GetSettingsPath());
    EXPECT_FALSE(app->IsRestrictedMode());
    EXPECT_TRUE(app->IsAntiCheatDialogSuppressed());
    EXPECT_EQ(app->GetPlatformText(), "");
    EXPECT_TRUE(app->CanOpenUrl("https://example.org/"));
    EXPECT_FALSE(app->CanOpenUrl("file:///etc/passwd"));
    // The profile lives in the folder the settings path names.
    app->Shutdown();
    EXPECT_TRUE(std::filesystem::exists(UserDataFolder() + "/profile.local"));
}

TEST_F(CGameApplicationWinTest, WithoutSettingsBothFoldersAreEmptyAndTheLocaleIsEnglish)
{
    // SetUp has already written the file, so it is removed here, and the settings are dropped
    // before Make so that values read earlier cannot answer.
    std::filesystem::remove(m_tree / "game.xml");
    zj::core::DestroyAppSettings();
    Make();
    EXPECT_EQ(app->GetSettingsPath(), u"");
    EXPECT_EQ(app->GetCachePath(), u"");
    EXPECT_EQ(app->GetLocale(), "en");
    EXPECT_EQ(app->GetUserName(), "win_auto_1");
}

TEST_F(CGameApplicationWinTest, InitAddsTheGesturesThenMakesThePluginsInOrder)
{
    Make();
    EXPECT_TRUE(record.empty()) << "nothing is made before Init";
    ASSERT_TRUE(app->Init());
    std::vector<int32_t> gestures;
    for (const auto& recognizer : app->GetWidgetManager().GetGestureRecognizers())
        gestures.push_back(recognizer->GetType());
    EXPECT_EQ(gestures, (std::vector<int32_t>{zj::gui::gestures::kGestureTap, zj::gui::gestures::kGestureDrag,
                                                zj::gui::gestures::kGestureSwipe}));
    EXPECT_EQ(record, kMadeInOrder);
    // The plug-ins' own first lines come before the game's initialisation.
    const int server = debug.Find("Base server: http://127.0.0.1:");
    // Find gives -1 for a line that never came, which would pass the less-than below; hence this
    // check first. The later lines need none: a missing one puts -1 on the right-hand side and
    // fails.
    ASSERT_GE(server, 0);
    EXPECT_LT(server, debug.Find("Client version: 1.1.0.0"));
    EXPECT_LT(debug.Find("Client version: 1.1.0.0"), debug.Find("CSceneManager::SwitchToScene SceneType 1\n"));
    EXPECT_NE(app->GetShell(), nullptr);
    EXPECT_EQ(app->GetSystemIntegration(), app->GetShell());
}

TEST_F(CGameApplicationWinTest, ShutdownDeletesThePluginsInItsOrderAndKeepsTheEventReceiver)
{
    Make();
    ASSERT_TRUE(app->Init());
    record.clear();
    app->Shutdown();
    // Not the order of making: the download plug-in goes first, ahead of translate and server. No
    // line ends in "after the entry", so the platform library's entry must still exist during
    // Shutdown, and the absent receiver line shows that it was kept.
    EXPECT_EQ(record, (CRecord{"download deleted", "translate deleted", "server deleted", "version deleted",
                          "social deleted", "purchase deleted", "statistics deleted"}));
    EXPECT_EQ(app->GetServer(), nullptr);
    EXPECT_EQ(app->GetDownloadFile(), nullptr);
    EXPECT_EQ(app->GetTranslate(), nullptr);
    EXPECT_EQ(app->GetVersionManager(), nullptr);
    EXPECT_EQ(app->GetSocial(), nullptr);
    EXPECT_EQ(app->GetPurchase(), nullptr);
    EXPECT_EQ(app->GetStatistics(), nullptr);
    EXPECT_NE(app->GetEventReceiver(), nullptr);
    EXPECT_EQ(app->GetSystemIntegration(), nullptr);
    EXPECT_EQ(app->GetShell(), nullptr);
    // The entry goes first in the destructor, then the receiver that survived.
    record.clear();
    app.reset();
    EXPECT_EQ(record, (CRecord{"receiver deleted after the entry"}));
    EXPECT_FALSE(gemk::GetGemk());
}

TEST_F(CGameApplicationWinTest, TheEntryLivesFromConstructionToDestruction)
{
    EXPECT_FALSE(gemk::GetGemk());
    Make();
    EXPECT_TRUE(gemk::GetGemk());
    app.reset();
    EXPECT_FALSE(gemk::GetGemk());
}

// Without Shutdown the destructor still lets everything go, the entry first.
TEST_F(CGameApplicationWinTest, TheDestructorAloneDeletesEveryPluginAfterTheEntry)
{
    Make();
    ASSERT_TRUE(app->Init());
    record.clear();
    app.reset();
    // The suffix comes from CRecorded's destructor, which asks gemk::GetGemk() at that moment. The
    // record belongs to the fixture and is declared before app, so it is still there when these
    // last lines are written.
    EXPECT_EQ(record, (CRecord{"purchase deleted after the entry", "receiver deleted after the entry",
                          "statistics deleted after the entry", "social deleted after the entry",
                          "version deleted after the entry", "download deleted after the entry",
                          "translate deleted after the entry", "server deleted after the entry"}));
}

TEST_F(CGameApplicationWinTest, ASecondInitReplacesEachPlugin)
{
    Make();
    ASSERT_TRUE(app->Init());
    record.clear();
    ASSERT_TRUE(app->Init());
    // Each old plug-in is deleted before its successor is constructed, slot by slot, so two of a
    // kind never exist together. The receiver is replaced as well, whereas Shutdown keeps it.
    EXPECT_EQ(record, (CRecord{"server deleted", "server made", "translate deleted", "translate made",
                          "download deleted", "downloads at once 16", "download made", "version deleted",
                          "version made", "social deleted", "social made", "purchase deleted", "purchase made",
                          "statistics deleted", "statistics made", "receiver deleted", "receiver made"}));
    EXPECT_NE(app->GetServer(), nullptr);
    // The new receiver has the handler: "exit" still closes.
    game::Value event = game::MakeEvent("shutdown_app");
    game::EventParam(event, "reason") = "exit";
    game::SendEvent(event);
    EXPECT_TRUE(app->GetShell()->IsQuitRequested());
}

// A receiver that sends "shutdown_app" with one reason per frame, and notes how many
// frames the loop ran.
class CReasonSender : public game::api::IEvent {
public:
    explicit CReasonSender(std::vector<std::string> reasons) : m_reasons(std::move(reasons))
    {
        game::CGameApplication::GetInstance()->AddEventReceiver(this);
    }
    // Needs the application still alive: a sender has to be gone before TearDown resets app, as a
    // local of the test is.
    ~CReasonSender() override { game::CGameApplication::GetInstance()->RemoveEventReceiver(this); }
    void Update() override
    {
        ++frames;
        if (m_next < m_reasons.size()) {
            game::Value event = game::MakeEvent("shutdown_app");
            // The index moves on before the event is sent: one reason per frame, so "exit" at
            // index 4 goes out in frame 5.
            game::EventParam(event, "reason") = m_reasons[m_next++];
            game::SendEvent(event);
        } else if (frames > 1000) {
            // A bound for a loop that does not end: the test fails, it does not hang.
            game::CGameApplication::GetInstance()->Close();
        }
    }
    void ReceiveEvent(const game::Value&) override {}

    int frames = 0;

private:
    std::vector<std::string> m_reasons;
    size_t m_next = 0;
};

TEST_F(CGameApplicationWinTest, OnlyTheReasonExitEndsTheLoop)
{
    Make();
    ASSERT_TRUE(app->Init());
    CReasonSender sender({"main_menu", "go_map", "", "EXIT", "exit"});
    app->RunSystemIntegration();
    // "exit" goes out in frame 5 and no further frame may follow. Fewer frames would mean that
    // another reason, such as "EXIT", closed the loop; 1001 or more, that only the bound did.
    EXPECT_EQ(sender.frames, 5);
}

TEST_F(CGameApplicationWinTest, AReasonThatIsNoTextIsIgnored)
{
    Make();
    ASSERT_TRUE(app->Init());
    game::Value event = game::MakeEvent("shutdown_app");
    // A number first, then below an event with no reason at all; neither may ask the shell to
    // quit.
    game::EventParam(event, "reason") = 1;
    game::SendEvent(event);
    game::SendEvent(game::MakeEvent("shutdown_app"));
    EXPECT_FALSE(app->GetShell()->IsQuitRequested());
    // The same event with a text does close, which proves that the handler was listening when the
    // two before were ignored.
    game::EventParam(event, "reason") = "exit";
    game::SendEvent(event);
    EXPECT_TRUE(app->GetShell()->IsQuitRequested());
}

TEST_F(CGameApplicationWinTest, DebugPrintWritesOneLineWithItsLineFeedPerCall)
{
    Make();
    game::DebugPrint("first %d", 1);
    game::DebugPrint("%s", "");
    game::DebugPrint("caf\xc3\xa9 %s", "au lait");
    const std::vector<std::string> writes = debug.Writes();
    ASSERT_GE(writes.size(), 3u);
    // Only the last three writes are compared, so lines written before do not matter. An empty
    // message still gives its line feed, and the two bytes of "\xc3\xa9" pass unchanged.
    EXPECT_EQ(std::vector<std::string>(writes.end() - 3, writes.end()),
        (std::vector<std::string>{"first 1\n", "\n", "caf\xc3\xa9 au lait\n"}));
}

// Worker threads print too (the downloads' completion runs on the HTTP worker).
TEST_F(CGameApplicationWinTest, EightThreadsPrintingAtOnceGiveWholeLines)
{
    Make();
    const size_t before = debug.Writes().size();
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread fills its lines with its own letter and length, 1002 times 'c' for
            // thread 2, so a line mixed from two threads cannot match.
            const std::string text(1000 + t, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                game::DebugPrint("%d %s %d", t, text.c_str(), i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> writes = debug.Writes();
    ASSERT_EQ(writes.size() - before, static_cast<size_t>(kThreads * kLines));
    // The next number awaited from each thread: threads may interleave freely, but the lines of
    // one thread must arrive in its own order without a gap.
    std::vector<int> next(kThreads, 0);
    for (size_t i = before; i < writes.size(); ++i) {
        const int t = writes[i][0] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << writes[i];
        EXPECT_EQ(writes[i], std::to_string(t) + " " + std::string(1000 + t, static_cast<char>('a' + t)) + " " +
                                 std::to_string(next[t]++) + "\n");
    }
}

TEST_F(CGameApplicationWinTest, ALongMessageIsCutAtACharacterWithinTheLine)
{
    Make();
    // 200,000 bytes of two-byte characters, one byte out of step so that the cut would
    // fall inside a character.
    std::string message = "x";
    while (message.size() < 200000)
        message += "\xc3\xa9";
    game::DebugPrint("%s", message.c_str());
    const std::string line = debug.Writes().back();
    // The capacity counts the line feed too. With the lower bound below, the line may fall short
    // of it by four bytes at most.
    ASSERT_LE(line.size(), kDebugLineCapacity);
    EXPECT_GE(line.size(), kDebugLineCapacity - 4);
    EXPECT_EQ(line.back(), '\n');
    const std::string text = line.substr(0, line.size() - 1);
    EXPECT_EQ(text, message.substr(0, text.size()));
    // "x" plus whole pairs is odd, for example 5 bytes for two characters; an even length would
    // end in half a character.
    EXPECT_EQ(text.size() % 2, 1u) << "the last character is whole";
}

// The expected value is the number of bytes to keep. The name becomes the last part of the test's
// name, so it is kept to letters and digits.
struct CutCase {
    const char* name;
    std::string text;
    size_t expected;
};

class CutAtCharacterTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtCharacterTest, KeepsOnlyWholeCharacters)
{
    EXPECT_EQ(CutAtCharacter(GetParam().text.data(), GetParam().text.size()), GetParam().expected);
}

// Lengths are in bytes. "TwoThirds" is 'a' and two bytes of a character that needs three, so 1
// stays; "WholeThree" has all three and keeps 4. Continuation bytes without a lead byte are not
// cut: "StrayContinuations" keeps its 5.
INSTANTIATE_TEST_SUITE_P(Table, CutAtCharacterTest,
    ::testing::Values(CutCase{"Ascii", "abc", 3}, CutCase{"Empty", "", 0}, CutCase{"WholeTwo", "a\xc3\xa9", 3},
        CutCase{"HalfTwo", "a\xc3", 1}, CutCase{"WholeThree", "a\xe2\x82\xac", 4},
        CutCase{"TwoThirds", "a\xe2\x82", 1}, CutCase{"OneThird", "ab\xe2", 2},
        CutCase{"WholeFour", "\xf0\x9f\x8c\xbe", 4}, CutCase{"ThreeQuarters", "a\xf0\x9f\x8c", 1},
        CutCase{"StrayContinuations", "a\x80\x80\x80\x80", 5}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace integration::test
