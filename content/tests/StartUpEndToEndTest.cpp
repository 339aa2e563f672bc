// The start-up screens in the real program: meadowmain under its own X server with the
// three stand-ins, clicked through with the mouse as a player would. Each milestone is
// awaited in the debug output, the command server's log or on the screen, where a probe
// must match the screen's golden picture.
#include "GoldenPicture.h"
#include "StartUpScreens.h"

#include "integration/program/tests/MeadowProgramFixture.h"

#include <cstdio>
#include <regex>
#include <sstream>

namespace content::test {
namespace {

namespace fs = std::filesystem;
namespace xtest = platform::window::test;
using integration::test::ReadText;
using integration::test::WaitFor;
using integration::test::WriteText;

// A sanitizer build draws its frames several times slower: the delay that outlasts the
// splash and the bounds of what frames must do in time grow with it.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowBuild = 4;
#else
constexpr int kSlowBuild = 1;
#endif

// Within this many of the golden picture on each channel a probe matches.
constexpr int kProbeTolerance = 24;
// The agreement closes in about 2 s of game time, and the buttons show; on an idle machine
// within 3 s. Slow frames stretch game time, so a loaded machine takes longer: the bound is
// one that it meets, not the idle figure.
constexpr auto kAcceptedToButtons = std::chrono::seconds(30 * kSlowBuild);
// A window growing in takes no input: a click it missed is made again, as a player would.
// Each click's effect is awaited long enough that a slow frame is not taken for a miss.
constexpr int kClickAttempts = 6;
constexpr auto kClickEffectBound = std::chrono::seconds(15 * kSlowBuild);
// The first dictionaries come this late, so that the game is still busy when the splash ends.
constexpr int kDictionariesDelayMs = 6000 * kSlowBuild;

constexpr char kTitle[] = "Meadow 1.1.0";
constexpr char kStepStartGame[] = "-=========================- StartWindow Start step: startGame";
// A window growing in passes through sizes above and below its own, some of which match
// the probes; these lines say that it has grown in and takes input.
constexpr char kAgreementShown[] = "CWindow::Shown user_agreement_window";
constexpr char kDialogShown[] = "CWindow::Shown common_dialog";

// A design point whose 5 x 5 block on the screen is compared with a golden picture, at
// the same point unless the probe names another.
struct CProbe {
    const char* picture;
    float x;
    float y;
    float goldenX = -1;
    float goldenY = -1;
};

// Points clear of the animated sky and of the pointer, which starts in the middle.
const CProbe kSplashCentre{"splash_company", 1365, 768};
const CProbe kSpinner{"load", 1365, 728};
// The parchment in the middle and near the corner, reached once the window has grown in.
const CProbe kAgreementProbes[] = {{"start_agreement", 1365, 1000}, {"start_agreement", 341, 205}};
const CProbe kAcceptedProbes[] = {{"agreement_accepted", 517, 1266}, {"agreement_accepted", 1517, 1266}};
const CProbe kMapProbe{"start_buttons", 1365, 1090};
// The "ok" button, and the parchment near the corner, reached once the dialog has grown in.
const CProbe kDialogProbes[] = {{"guest_warning", 1365, 998}, {"guest_warning", 930, 480}};
// Near the bar's far end, filled only once the progress has run out: the fill is
// stretched over what has run, so that point of the fill lay halfway at half time. The
// row runs above the percentage centred on the bar.
const CProbe kBarEnd{"start_progress", 1780, 1100, 1322, 1100};

class StartUpEndToEnd : public integration::test::MeadowProgram {
protected:
    void SetUp() override
    {
        MeadowProgram::SetUp();
        if (HasFatalFailure())
            return;
        // The content check's own shared data folder is not the program's.
        m_extraEnvironment = {{"ZJ_SHARED_DATA_HOME", std::nullopt}};
        const fs::path overrides = m_root / "overrides.json";
        WriteText(overrides, R"({"dicts": {"delay_ms": )" + std::to_string(kDictionariesDelayMs) + R"(, "first": 1}})");
        StartCommandServer(overrides.string());
        StartStatsCollector();
        StartSdkWrapper();
    }

    // The game started, its window found on the screen.
    void StartAndFindWindow()
    {
        m_linesSeen = 0;
        StartGame();
        ASSERT_TRUE(WaitFor([&] { return xtest::HasWindow(m_display.GetName(), kTitle) || !Running(); }));
        ASSERT_TRUE(Running()) << Errors();
        ASSERT_TRUE(xtest::FindWindowOrigin(m_display.GetName(), kTitle, &m_originX, &m_originY));
    }

    // The screen point of a design point of the client area.
    int ScreenX(float x) const { return m_originX + static_cast<int>(x * kDesignToClient); }
    int ScreenY(float y) const { return m_originY + static_cast<int>(y * kDesignToClient); }

    void Click(const std::string& widget)
    {
        const CClickPoint& click = ClickOf(widget);
        ASSERT_EQ(click.widget, widget);
        ASSERT_TRUE(xtest::ClickAt(m_display.GetName(), ScreenX(click.x), ScreenY(click.y))) << widget;
    }

    // Clicks the widget until the effect shows; false when it never did.
    bool ClickUntil(const std::string& widget, const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < kClickAttempts && Running(); ++attempt) {
            Click(widget);
            if (WaitFor([&] { return effect() || !Running(); }, kClickEffectBound) && effect())
                return true;
        }
        return false;
    }

    // A line that is the text, or starts with it and goes on after a space.
    size_t FindLineAfterSeen(const std::string& line) const
    {
        const std::string errors = Errors();
        for (size_t at = errors.find(line, m_linesSeen); at != std::string::npos; at = errors.find(line, at + 1)) {
            const size_t end = at + line.size();
            const bool starts = at == 0 || errors[at - 1] == '\n';
            if (starts && end < errors.size() && (errors[end] == '\n' || errors[end] == ' '))
                return at;
        }
        return std::string::npos;
    }

    bool HasLineAfterSeen(const std::string& line) const { return FindLineAfterSeen(line) != std::string::npos; }

    // The probe's block of the screen against the golden picture there.
    bool Matches(const CProbe& probe, std::string* seen = nullptr)
    {
        const CPicture& golden = Golden(probe.picture);
        if (golden.pixels.empty())
            return false;
        const auto cell = [](float design) { return static_cast<int>(design * kDesignToClient) / kReduction; };
        const std::vector<uint32_t> block = xtest::ReadScreen(m_display.GetName(), m_originX + cell(probe.x) * kReduction,
            m_originY + cell(probe.y) * kReduction, kReduction, kReduction);
        if (block.size() != static_cast<size_t>(kReduction * kReduction))
            return false;
        const uint32_t shown = BlockMean(block, kReduction, 0, 0, kReduction);
        const uint32_t expected = probe.goldenX < 0 ? golden.At(cell(probe.x), cell(probe.y))
                                                    : golden.At(cell(probe.goldenX), cell(probe.goldenY));
        if (seen != nullptr) {
            char text[64];
            std::snprintf(text, sizeof(text), "#%06x on the screen, #%06x in the picture", shown, expected);
            *seen = text;
        }
        for (int shift : {16, 8, 0}) {
            if (std::abs(Channel(shown, shift) - Channel(expected, shift)) > kProbeTolerance)
                return false;
        }
        return true;
    }

    // Judged on the read that ended the wait: a later read may meet another frame.
    void AwaitProbe(const CProbe& probe, std::chrono::milliseconds bound = integration::test::kBound)
    {
        std::string seen;
        bool matched = false;
        EXPECT_TRUE(WaitFor([&] { return (matched = Matches(probe, &seen)) || !Running(); }, bound));
        if (matched)
            return;
        // What the window showed, for the person who reads the failure.
        const fs::path shot = m_root / ("screen_" + std::string(probe.picture) + ".png");
        const CPicture screen{kWindowWidth, kWindowHeight,
            xtest::ReadScreen(m_display.GetName(), m_originX, m_originY, kWindowWidth, kWindowHeight)};
        const bool written = screen.pixels.size() == static_cast<size_t>(kWindowWidth * kWindowHeight) &&
            WritePicture(screen, shot);
        ADD_FAILURE() << probe.picture << " at " << probe.x << "," << probe.y << ": " << seen << "; the window is in "
                      << (written ? shot.string() : "no picture") << "; the game wrote since the last awaited line:\n"
                      << Errors().substr(std::min(m_linesSeen, Errors().size()));
    }

    // The debug line, awaited; later lines are looked for from its start on.
    void AwaitLine(const std::string& line)
    {
        ASSERT_TRUE(WaitFor([&] { return HasLineAfterSeen(line) || !Running(); }))
            << "no \"" << line << "\" in:\n" << Errors().substr(m_linesSeen);
        const size_t at = FindLineAfterSeen(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << Errors();
        m_linesSeen = at + 1;
    }

    size_t CountLine(const std::string& line) const
    {
        const std::string errors = Errors();
        size_t count = 0;
        for (size_t at = errors.find(line + "\n"); at != std::string::npos; at = errors.find(line + "\n", at + 1))
            count += at == 0 || errors[at - 1] == '\n';
        return count;
    }

    // The command server's log lines of that command, "<command>\t<signature>\t<encoding>\t<body>".
    std::vector<std::string> Commands(int command) const
    {
        std::vector<std::string> found;
        const std::string column = "\t" + std::to_string(command) + "\t";
        for (const std::string& line : services::testing::ReadLines(CommandLog())) {
            const size_t at = line.find(column);
            if (at != std::string::npos)
                found.push_back(line.substr(at + 1));
        }
        return found;
    }

    // The id of the SDK wrapper's user, as its data give it.
    static std::string SdkUserId()
    {
        const std::string user = ReadText(fs::path(ZJ_SDK_WRAPPER_DATA) / "user.json");
        std::smatch id;
        return std::regex_search(user, id, std::regex(R"("userId":\s*(\d+))")) ? id[1].str() : "?";
    }

    // The index of the command server's first log line of that command at or after from;
    // -1 for none.
    int FindCommand(int command, int from) const
    {
        const std::vector<std::string> lines = services::testing::ReadLines(CommandLog());
        const std::string column = "\t" + std::to_string(command) + "\t";
        for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i) {
            if (lines[i].find(column) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }

    std::string LocalProfile() const { return ReadText(UserData() / "profile.local"); }

    // None of the faults the sample content must never cause, in either output.
    void ExpectNoContentFaults()
    {
        const std::string log = ReadText(UserData() / "log.zjlog");
        const std::string debug = Errors();
        for (const char* fault : {"][res][3]", "Can't load config: ", "is not registered"}) {
            EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
            EXPECT_EQ(debug.find(fault), std::string::npos) << fault << "\n" << debug;
        }
        for (const std::string* text : {&log, &debug}) {
            std::istringstream lines(*text);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_FALSE(line.find("widget '") != std::string::npos && line.find("' not found") != std::string::npos)
                    << line;
            }
        }
    }

    const CPicture& Golden(const std::string& name)
    {
        auto found = m_golden.find(name);
        if (found == m_golden.end())
            found = m_golden.emplace(name, ReadPicture(GoldenFolder() / (name + ".png"))).first;
        return found->second;
    }

    int m_originX = 0;
    int m_originY = 0;
    size_t m_linesSeen = 0;
    std::map<std::string, CPicture> m_golden;
};

TEST_F(StartUpEndToEnd, ANewGuestClicksThroughToTheFirstLevelAndTheStartButtonLogsInAfterwards)
{
    // Run 1: a new player on the guest road.
    StartAndFindWindow();
    AwaitLine("CSceneManager::SwitchToScene SceneType 1");
    AwaitProbe(kSplashCentre);
    // The load window is made while the game is busy or the start screen's packages load.
    AwaitLine("CSceneManager::Update CLoadWindow::IsLoading()");
    const std::string errors = Errors();
    const std::string loadLine = errors.substr(m_linesSeen - 1, errors.find('\n', m_linesSeen) - m_linesSeen + 1);
    EXPECT_NE(loadLine.find(" true"), std::string::npos) << loadLine;
    AwaitProbe(kSpinner);
    AwaitLine("CSceneManager::Update() SceneStart");
    AwaitLine(kAgreementShown);
    for (const CProbe& probe : kAgreementProbes)
        AwaitProbe(probe);

    EXPECT_TRUE(ClickUntil("agreement_1", [&] { return Matches(kAcceptedProbes[0]); }));
    EXPECT_TRUE(ClickUntil("agreement_2", [&] { return Matches(kAcceptedProbes[1]); }));
    for (const CProbe& probe : kAcceptedProbes)
        AwaitProbe(probe);
    AwaitProbe(kMapProbe, kAcceptedToButtons);

    EXPECT_TRUE(ClickUntil("guest", [&] { return HasLineAfterSeen(kDialogShown); }));
    AwaitLine(kDialogShown);
    for (const CProbe& probe : kDialogProbes)
        AwaitProbe(probe);
    EXPECT_TRUE(ClickUntil("ok", [&] { return HasLineAfterSeen(kStepStartGame); }));
    AwaitLine(kStepStartGame);

    // The guest's login, then the profile's request.
    ASSERT_TRUE(WaitFor([&] { return FindCommand(2, FindCommand(0, 0) + 1) >= 0 || !Running(); }))
        << ReadText(CommandLog());
    const std::vector<std::string> logins = Commands(0);
    ASSERT_EQ(logins.size(), 1u) << ReadText(CommandLog());
    EXPECT_NE(logins[0].find(R"("type":"unknown")"), std::string::npos) << logins[0];
    EXPECT_NE(logins[0].find(R"("socialvalue":"")"), std::string::npos) << logins[0];
    const int profileRequest = FindCommand(2, FindCommand(0, 0) + 1);

    AwaitLine("StartWindow ERROR! Downloader does not exist!");
    AwaitProbe(kBarEnd);
    AwaitLine("StartWindow  OpenTutorialLevel");
    AwaitLine("CSceneManager::SwitchToScene SceneType 5");
    AwaitLine("CSceneManager::Update no window for scene 5");
    // The first level's start goes out in the batch after the profile's request.
    ASSERT_TRUE(WaitFor([&] { return FindCommand(3, profileRequest + 1) >= 0 || !Running(); })) << ReadText(CommandLog());
    const std::string batch = services::testing::ReadLines(CommandLog()).at(FindCommand(3, profileRequest + 1));
    EXPECT_NE(batch.find(R"({"cmd":144,)"), std::string::npos) << batch;
    EXPECT_NE(batch.find(R"("data":{"mission_id":1})"), std::string::npos) << batch;
    EXPECT_EQ(CountLine("CSceneManager::SwitchToScene SceneType 5"), 1u) << Errors();
    EXPECT_EQ(CountLine("CSceneManager::Update no window for scene 5"), 1u) << Errors();
    ExpectClosesCleanly();
    EXPECT_NE(LocalProfile().find(R"("user_agreement":true)"), std::string::npos) << LocalProfile();
    ExpectNoContentFaults();

    // Run 2: the same folders; no agreement now, and the start button logs in through the
    // SDK wrapper's user.
    StartAndFindWindow();
    AwaitLine("CSceneManager::Update() SceneStart");
    // The agreement's parchment would cover the button.
    AwaitProbe(kMapProbe);
    const size_t loginsBefore = Commands(0).size();
    ASSERT_TRUE(ClickUntil("map", [&] { return Commands(0).size() > loginsBefore; })) << ReadText(CommandLog());
    const std::string login = Commands(0).back();
    EXPECT_NE(login.find(R"("type":"xj")"), std::string::npos) << login;
    EXPECT_NE(login.find(R"("socialvalue":"win_auto_)" + SdkUserId() + "\""), std::string::npos) << login;
    AwaitLine("StartWindow  OpenTutorialLevel");
    ExpectClosesCleanly();
    EXPECT_NE(LocalProfile().find(R"("auto_login":true)"), std::string::npos) << LocalProfile();
    ExpectNoContentFaults();
}

} // namespace
} // namespace content::test
