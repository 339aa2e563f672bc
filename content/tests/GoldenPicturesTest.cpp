// The start-up screens as the player sees them, frame by frame on the test host over the
// built program folder: the real windows, engine and content, with the recording command
// server and the scripted social plug-in answering on frames the test picks, the time
// stepped 16 ms a frame and the mouse pressed at widget centres through the scripted back
// end. Each screen, reduced to a small picture, is compared with its stored golden one.
#include "ContentTestSupport.h"
#include "GoldenPicture.h"
#include "StartUpScreens.h"

#include "engine/app/tests/BackBufferReader.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Widget.h"
#include "engine/mt/ThreadPool.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Label.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/SplashWindow.h"
#include "game/ui/StartComicsWindow.h"
#include "game/ui/StartWindow.h"
#include "game/ui/UserAgreementWindow.h"
#include "game/ui/tests/WidgetRegistryGuard.h"
#include "engine/graphics/D3D9BandExecutor.h"
#include "engine/graphics/D3D9Device.h"
#include "platform/crt/Rand.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/testing/FrameCapture.h"
#include "platform/d3d9/testing/FrameReplayer.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace content::test {
namespace {

namespace fs = std::filesystem;
using game::Value;
using zj::res::MakeKey;

constexpr uint32_t kFrameMs = 16;
// More frames than any screen takes to come: a bound for a hang, not a measure.
constexpr int kFrameBound = 2000;
// Frames after a window's show animation ends, so that the dimming behind it has settled.
constexpr int kSettleFrames = 30;

// Mission 2 follows mission 1; no client version above this one.
const char* const kDictionaries =
    R"({"missions": [{"mission_id": 1, "parent_mission_id": 0}, {"mission_id": 2, "parent_mission_id": 1}]})";

// The output folder of pictures that do not match: beside this test program.
fs::path FailureFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = (error ? fs::current_path() : program.parent_path()) / "golden-failures";
    fs::create_directories(folder);
    return folder;
}

bool UpdatingGolden()
{
    const char* update = std::getenv("ZJ_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

// Compares the frame with the stored picture of that name: at least 99.5 % of pixels
// within 12 on every channel, and a mean absolute difference of at most 2. With
// ZJ_UPDATE_GOLDEN=1 the picture is written instead.
void ExpectGolden(const apptest::CBackBufferReader& frame, const std::string& name)
{
    ASSERT_EQ(frame.width, static_cast<uint32_t>(kWindowWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(kWindowHeight));
    const CPicture reduced = Reduce(frame.pixels, kWindowWidth, kWindowHeight, kReduction);
    const fs::path stored = GoldenFolder() / (name + ".png");
    if (UpdatingGolden()) {
        fs::create_directories(GoldenFolder());
        ASSERT_TRUE(WritePicture(reduced, stored)) << stored;
        EXPECT_LT(fs::file_size(stored), 40u * 1024) << stored;
        return;
    }
    const CPicture golden = ReadPicture(stored);
    ASSERT_EQ(golden.width, kGoldenWidth) << "no golden picture " << stored << " (ZJ_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(golden.height, kGoldenHeight) << stored;
    CPicture difference{kGoldenWidth, kGoldenHeight, {}};
    size_t within = 0;
    double total = 0;
    for (size_t i = 0; i < reduced.pixels.size(); ++i) {
        int worst = 0;
        uint32_t shown = 0;
        for (int shift : {16, 8, 0}) {
            const int delta = std::abs(Channel(reduced.pixels[i], shift) - Channel(golden.pixels[i], shift));
            worst = std::max(worst, delta);
            total += delta;
            shown |= static_cast<uint32_t>(std::min(255, delta * 8)) << shift;
        }
        within += worst <= 12;
        difference.pixels.push_back(shown);
    }
    const double share = static_cast<double>(within) / static_cast<double>(reduced.pixels.size());
    const double mean = total / static_cast<double>(reduced.pixels.size() * 3);
    if (share >= 0.995 && mean <= 2.0)
        return;
    const fs::path shownPath = FailureFolder() / (name + ".png");
    const fs::path differencePath = FailureFolder() / (name + "_difference.png");
    WritePicture(reduced, shownPath);
    WritePicture(difference, differencePath);
    ADD_FAILURE() << name << ": " << share * 100 << " % of pixels within 12, mean difference " << mean
                  << "; the frame is in " << shownPath << " and the difference in " << differencePath;
}

// ---- the road ----

std::string Utf8(const std::u16string& text) { return zj::core::WideToUtf8(text); }

// The design rectangle of a widget on the screen.
struct CRect {
    float x, y, width, height;
    bool Holds(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

CRect ScreenRect(zj::gui::CBaseWidget& widget)
{
    const zj::misc::CVector2 at = widget.GetScreenPosition(true);
    const zj::misc::CVector2 size = widget.GetSize();
    return {at.x, at.y, size.x, size.y};
}

class CGoldenRoad : public testing::Test {
protected:
    void SetUp() override
    {
        m_backend.SetDesktopMode(platform::D3DDISPLAYMODE{1920, 1080, 60, platform::D3DFMT_X8R8G8B8});
        m_backend.SetWorkArea(platform::RECT{0, 0, 1920, 1080});
        platform::window::SetWindowBackend(&m_backend);
        m_savedHooks = game::GetGameHooks();
        m_savedSnapshot = game::GetLevelStartSnapshot();
        std::string folder = (ProgramFolder() / "golden-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_settings = folder;
        server.SetServerTime(2000);
        server.SetDictionaries(Value::FromJson(kDictionaries));
    }

    void TearDown() override
    {
        app.reset();
        platform::window::SetWindowBackend(nullptr);
        game::GetGameHooks() = m_savedHooks;
        game::GetLevelStartSnapshot() = m_savedSnapshot;
        game::g_splash_shown_flag = false;
        std::error_code ignored;
        fs::remove_all(m_settings, ignored);
    }

    // The host on the profile at the profile's window size, the splash requested.
    void Start(const char* profile)
    {
        zj::core::CKeyStringStorage<88> name;
        name.Assign(zj::core::CKeyString::kNarrow, profile);
        app = std::make_unique<game::test::CTestGameApplication>(name, false);
        app->server = &server;
        app->social = &social;
        app->settingsPath = zj::core::Utf8ToWide((m_settings / "settings").string());
        ASSERT_TRUE(app->Init());
        // The profile's size, which start-up may have given the window already.
        app->ChangeScreenMode(false, true, kWindowWidth, kWindowHeight);
        Pump();
        ASSERT_EQ(app->GetRenderer().GetWidth(), static_cast<uint32_t>(kWindowWidth));
        ASSERT_EQ(app->GetRenderer().GetHeight(), static_cast<uint32_t>(kWindowHeight));
        app->GetRenderer().SetSourceSize(static_cast<uint32_t>(kDesignWidth), static_cast<uint32_t>(kDesignHeight));
    }

    void Pump()
    {
        platform::MSG message{};
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&message);
    }

    void Frame()
    {
        m_time.Step(kFrameMs);
        Pump();
        app->UpdateFrame();
        app->RenderFrame();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // Frames until the condition holds; false when it did not within the bound.
    bool FramesUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < kFrameBound; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    apptest::CBackBufferReader Capture()
    {
        apptest::CBackBufferReader frame;
        EXPECT_TRUE(frame.Read());
        return frame;
    }

    template <typename T>
    T* Root() const
    {
        return dynamic_cast<T*>(app->GetRootWidget().get());
    }

    // The root's modal window, or that window's own, of the type.
    template <typename T>
    T* Modal() const
    {
        for (zj::gui::CBaseWindow* window = app->GetRootWidget().get(); window != nullptr;
             window = window->GetModalWindow().get()) {
            if (T* found = dynamic_cast<T*>(window))
                return found;
        }
        return nullptr;
    }

    // Frames until the window of the type shows and its show animation has settled.
    template <typename T>
    T* Settled(bool modal)
    {
        T* window = nullptr;
        EXPECT_TRUE(FramesUntil([&] {
            window = modal ? Modal<T>() : Root<T>();
            return window != nullptr && !window->IsAnimating();
        })) << typeid(T).name();
        Frames(kSettleFrames);
        return modal ? Modal<T>() : Root<T>();
    }

    // The mouse pressed and released at the design point, as the player's would.
    void ClickAt(float x, float y)
    {
        const int px = static_cast<int>(x * kDesignToClient);
        const int py = static_cast<int>(y * kDesignToClient);
        using platform::window::CWindowEvent;
        using platform::window::EWindowEventKind;
        for (EWindowEventKind kind : {EWindowEventKind::MouseMove, EWindowEventKind::ButtonDown, EWindowEventKind::ButtonUp}) {
            CWindowEvent event;
            event.kind = kind;
            event.x = px;
            event.y = py;
            event.time = m_clickTime += 100;
            m_backend.QueueEvent(event);
        }
        Frame();
    }

    // The end-to-end run's point for the widget lies inside it on the screen.
    static void ExpectClickInside(zj::gui::CBaseWidget& widget, const std::string& name)
    {
        const CRect rect = ScreenRect(widget);
        const CClickPoint& click = ClickOf(name);
        EXPECT_EQ(click.widget, name);
        EXPECT_TRUE(rect.Holds(click.x, click.y)) << name << " at " << rect.x << "," << rect.y << " size "
                                                  << rect.width << "x" << rect.height << " misses the click "
                                                  << click.x << "," << click.y;
    }

    // A click at the widget's centre, after checking the end-to-end run's point for it.
    void Click(zj::gui::CBaseWidget& window, const std::string& name)
    {
        zj::misc::CRefPtr<zj::gui::CBaseWidget> widget = window.FindChild(MakeKey(name), true);
        ASSERT_NE(widget, nullptr) << name;
        ExpectClickInside(*widget, name);
        const CRect rect = ScreenRect(*widget);
        ClickAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }

    bool HasLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    // The index of the last command of that number the server got; -1 for none.
    int LastCommand(int command) const
    {
        for (size_t i = server.GetSentCount(); i-- > 0;) {
            if (server.GetSent(i).data["cmd"].AsInt() == command)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The guest's server login, answered on the next frames: the user, then the profile,
    // until the start window has run its login.
    void AnswerGuestLogin()
    {
        ASSERT_TRUE(FramesUntil([&] { return LastCommand(0) >= 0; }));
        ASSERT_TRUE(server.Answer(static_cast<size_t>(LastCommand(0)), Value::FromJson(R"({"user_id": 8})")));
        ASSERT_TRUE(FramesUntil([&] { return LastCommand(2) >= 0; }));
        for (size_t index = 0; index < server.GetSentCount(); ++index) {
            const bool profileRequest = server.GetSent(index).data["cmd"].AsInt() == 2;
            server.Answer(index, profileRequest ? Value::FromJson(R"({"cash": {"life": 3, "max_life": 5, "real_game": 10}})")
                                                : Value::FromJson("{}"));
        }
        ASSERT_TRUE(FramesUntil([&] { return HasLine("StartWindow ERROR! Downloader does not exist!"); }));
    }

    // The splash's logos, the load window while the server is not ready, then the start
    // window with the user agreement over it.
    game::CUserAgreementWindow* ReachAgreement(bool pictures)
    {
        platform::crt::srand(1);
        Start(pictures ? "xj" : m_profile.c_str());
        // The company's logo holds from 300 ms to 1300 ms of the splash; the game's from
        // 1900 ms to 2900 ms.
        EXPECT_TRUE(FramesUntil([&] { return Root<game::CSplashWindow>() != nullptr; }));
        Frames(50);
        if (pictures)
            ExpectGolden(Capture(), "splash_company");
        platform::crt::srand(2);
        Frames(100);
        if (pictures)
            ExpectGolden(Capture(), "splash_game");
        platform::crt::srand(3);
        game::CLoadWindow* load = Settled<game::CLoadWindow>(false);
        EXPECT_NE(load, nullptr);
        if (pictures && load != nullptr)
            ExpectGolden(Capture(), "load");
        OnScreen("load");
        server.SetReady(true);
        platform::crt::srand(4);
        return Settled<game::CUserAgreementWindow>(true);
    }

    // Both agreements pressed, the frame before the close, then the login panel.
    game::CStartWindow* AcceptAgreement(game::CUserAgreementWindow& agreement, bool pictures)
    {
        Click(agreement, "agreement_1");
        Click(agreement, "agreement_2");
        Frames(2);
        if (pictures)
            ExpectGolden(Capture(), "agreement_accepted");
        EXPECT_TRUE(FramesUntil([&] { return Modal<game::CUserAgreementWindow>() == nullptr; }));
        platform::crt::srand(5);
        Frames(kSettleFrames);
        return Root<game::CStartWindow>();
    }

    // Told of each screen on the road that a test may want more of than its picture.
    void OnScreen(const std::string& name)
    {
        if (onScreen)
            onScreen(name);
    }

    std::function<void(const std::string&)> onScreen;
    zj::test::CScopedTimeManager m_time;
    platform::window::CScriptedWindowBackend m_backend;
    game::ui::test::CWidgetRegistryGuard m_registry;
    game::test::CRecordingServer server;
    game::test::CScriptedSocial social{"xj"};
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::string m_profile = "xj";

private:
    game::CGameHooks m_savedHooks;
    game::LevelStartSnapshot m_savedSnapshot;
    fs::path m_settings;
    uint32_t m_clickTime = 1000;
};

// The labels' own texts, which the reduced pictures cannot tell apart.
void ExpectAgreementTexts(game::CUserAgreementWindow& agreement, const std::map<int32_t, std::string>& strings)
{
    auto* title = dynamic_cast<game::ui::CLabel*>(agreement.FindChild(MakeKey("title_label"), true).get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Utf8(title->GetText()), strings.at(2011));
    zj::misc::CRefPtr<zj::gui::CBaseWidget> column = agreement.FindChild(MakeKey("text_left"), true);
    ASSERT_NE(column, nullptr);
    // The topmost paragraph of the column.
    game::ui::CLabel* first = nullptr;
    for (const zj::gui::CWidgetPtr& child : column->GetChildIterator()) {
        auto* label = dynamic_cast<game::ui::CLabel*>(child.get());
        if (label != nullptr && std::string(zj::res::KeyText(child->GetName())) == "text" &&
            (first == nullptr || label->GetPosition(false).y < first->GetPosition(false).y))
            first = label;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Utf8(first->GetText()), strings.at(2020));
}

void ExpectMoneyText(game::CStartWindow& start)
{
    auto* money = dynamic_cast<game::ui::CLabel*>(start.FindChild(MakeKey("count_money"), true).get());
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(Utf8(money->GetText()), "+50");
}

TEST_F(CGoldenRoad, TheGuestRoadShowsEveryStartUpScreenAsItsGoldenPicture)
{
    game::CUserAgreementWindow* agreement = ReachAgreement(true);
    ASSERT_NE(agreement, nullptr);
    ExpectGolden(Capture(), "start_agreement");
    ExpectAgreementTexts(*agreement, ReadStringTable("en"));

    game::CStartWindow* start = AcceptAgreement(*agreement, true);
    ASSERT_NE(start, nullptr);
    ExpectGolden(Capture(), "start_buttons");
    ExpectMoneyText(*start);
    {
        zj::misc::CRefPtr<zj::gui::CBaseWidget> map = start->FindChild(MakeKey("map"), true);
        ASSERT_NE(map, nullptr);
        ExpectClickInside(*map, "map");
    }

    Click(*start, "guest");
    platform::crt::srand(6);
    game::ui::CCommonDialog* warning = Settled<game::ui::CCommonDialog>(true);
    ASSERT_NE(warning, nullptr);
    ExpectGolden(Capture(), "guest_warning");
    ASSERT_EQ(warning->GetButtons().size(), 1u);
    Click(*warning, "ok");

    AnswerGuestLogin();
    if (HasFatalFailure())
        return;
    // Half of the bar's two seconds.
    platform::crt::srand(7);
    Frames(1000 / static_cast<int>(kFrameMs));
    ExpectGolden(Capture(), "start_progress");
    auto* percent = dynamic_cast<game::ui::CLabel*>(start->FindChild(MakeKey("progress_label"), true).get());
    ASSERT_NE(percent, nullptr);
    const std::string shown = Utf8(percent->GetText());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '%') << shown;
    const int value = std::atoi(shown.c_str());
    EXPECT_GT(value, 0) << shown;
    EXPECT_LT(value, 100) << shown;
    ASSERT_TRUE(FramesUntil([&] { return HasLine("StartWindow  OpenTutorialLevel"); }));

    // No road asks for the comics yet: the test does, and waits past the clip's end.
    app->GetSceneManager()->SwitchToScene(game::CSceneManager::kSceneStartComics, Value());
    ASSERT_TRUE(FramesUntil([&] { return Root<game::CStartComicsWindow>() != nullptr; }));
    platform::crt::srand(8);
    Frames(5200 / static_cast<int>(kFrameMs));
    ASSERT_NE(Root<game::CStartComicsWindow>(), nullptr);
    ExpectGolden(Capture(), "comics_end");
}

// The Russian edition in Russian: its own texts on the same screens.
TEST_F(CGoldenRoad, TheRussianEditionShowsItsLoginPanelInRussian)
{
    CScopedLanguage russian("ru_RU.UTF-8");
    m_profile = "xj_ru";
    game::CUserAgreementWindow* agreement = ReachAgreement(false);
    ASSERT_NE(agreement, nullptr);
    ExpectAgreementTexts(*agreement, ReadStringTable("ru"));
    game::CStartWindow* start = AcceptAgreement(*agreement, false);
    ASSERT_NE(start, nullptr);
    ExpectGolden(Capture(), "start_buttons_ru");
    ExpectMoneyText(*start);
}

// ---- frame captures ----

// The captures' folder beside this test program, which the frame benchmark reads.
fs::path CaptureFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = (error ? fs::current_path() : program.parent_path()) / "captures";
    fs::create_directories(folder);
    return folder;
}

// The capture's replay with the pixel routines of the path, read back.
std::vector<uint32_t> Replay(const platform::d3d9test::SFrameCapture& capture, platform::d3d9test::ESpanPath path)
{
    platform::d3d9test::ForceSpanPath(path);
    platform::d3d9test::CFrameReplayer replayer;
    std::string error;
    EXPECT_TRUE(replayer.Prepare(capture, &error)) << error;
    replayer.Play();
    std::vector<uint32_t> pixels = replayer.ReadBack();
    platform::d3d9test::ForceSpanPath(platform::d3d9test::ESpanPath::Auto);
    return pixels;
}

// The next frame of the screen captured: the file written for the frame benchmark, its
// replay the frame the game drew, with every set of pixel routines alike.
void CaptureScreen(const std::string& name, const std::function<void()>& frame)
{
    platform::IDirect3DDevice9* device = zj::graphics::GetD3D9Device().GetDevice();
    ASSERT_EQ(platform::d3d9test::CaptureNextFrame(device), platform::D3D_OK);
    frame();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(platform::d3d9test::TakeFrameCapture(device, &bytes, &error)) << name << ": " << error;
    apptest::CBackBufferReader drawn;
    ASSERT_TRUE(drawn.Read());
    const fs::path path = CaptureFolder() / (name + ".zjframe");
    const fs::path written = CaptureFolder() / (name + ".zjframe.new");
    {
        std::ofstream file(written, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good()) << written;
    }
    fs::rename(written, path);
    platform::d3d9test::SFrameCapture capture;
    ASSERT_TRUE(platform::d3d9test::ReadFrameCaptureFile(path.string(), &capture, &error)) << error;
    // The game drew its frame in a band per worker of its started pool; the replays in one.
    ASSERT_TRUE(zj::mt::CThreadPool::GetInstance() != nullptr && zj::mt::CThreadPool::GetInstance()->IsStarted());
    zj::graphics::UseThreadPoolForBands(1);
    EXPECT_TRUE(Replay(capture, platform::d3d9test::ESpanPath::Auto) == drawn.pixels) << name << ": the replay differs";
    const std::vector<uint32_t> generic = Replay(capture, platform::d3d9test::ESpanPath::Generic);
    for (platform::d3d9test::ESpanPath path : platform::d3d9test::ForceableSpanPaths()) {
        EXPECT_TRUE(Replay(capture, path) == generic) << name << ": path " << static_cast<int>(path)
                                                      << " differs from the generic routines";
    }
    // The same frame in bands on the engine's pool, as the game draws it.
    for (int32_t bands : {2, 4, 7}) {
        zj::graphics::UseThreadPoolForBands(bands);
        EXPECT_TRUE(Replay(capture, platform::d3d9test::ESpanPath::Auto) == drawn.pixels)
            << name << ": " << bands << " bands differ from one";
    }
    zj::graphics::UseThreadPoolForBands(0); // the game's setting again
}

// The start-up road's screens captured at 1600 x 900 for the frame benchmark, each replay
// checked against the game's own frame.
TEST_F(CGoldenRoad, TheStartUpScreensAreCapturedAndReplayToTheGamesFrames)
{
    std::vector<std::string> captured;
    onScreen = [&](const std::string& name) {
        CaptureScreen(name, [&] { Frame(); });
        captured.push_back(name);
    };
    game::CUserAgreementWindow* agreement = ReachAgreement(false);
    ASSERT_NE(agreement, nullptr);
    OnScreen("start_agreement");
    game::CStartWindow* start = AcceptAgreement(*agreement, false);
    ASSERT_NE(start, nullptr);
    OnScreen("start_screen");
    Click(*start, "guest");
    game::ui::CCommonDialog* warning = Settled<game::ui::CCommonDialog>(true);
    ASSERT_NE(warning, nullptr);
    Click(*warning, "ok");
    AnswerGuestLogin();
    if (HasFatalFailure())
        return;
    Frames(1000 / static_cast<int>(kFrameMs));
    OnScreen("login_progress");
    EXPECT_EQ(captured, (std::vector<std::string>{"load", "start_agreement", "start_screen", "login_progress"}));
}

} // namespace
} // namespace content::test
