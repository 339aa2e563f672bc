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
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/Gestures.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"
#include "engine/mt/ThreadPool.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Label.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/ScrollWidget.h"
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

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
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

// The design rectangle of a widget on the screen.
struct CRect {
    float x, y, width, height;
    bool Holds(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Which pixels of the reduced picture show a part of the regions.
std::vector<bool> RegionMask(const std::vector<CRect>& regions)
{
    std::vector<bool> mask(static_cast<size_t>(kGoldenWidth) * kGoldenHeight, false);
    for (int y = 0; y < kGoldenHeight; ++y) {
        for (int x = 0; x < kGoldenWidth; ++x) {
            // The block's corners in design units: any overlap counts.
            const float left = static_cast<float>(x * kReduction) / kDesignToClient;
            const float top = static_cast<float>(y * kReduction) / kDesignToClient;
            const float size = static_cast<float>(kReduction) / kDesignToClient;
            for (const CRect& region : regions) {
                if (left < region.x + region.width && region.x < left + size && top < region.y + region.height &&
                    region.y < top + size) {
                    mask[static_cast<size_t>(y) * kGoldenWidth + x] = true;
                    break;
                }
            }
        }
    }
    return mask;
}

// Compares the frame with the stored picture of that name: inside the regions of texts,
// buttons and icons no pixel more than 12 apart on any channel, so that a changed word
// shows; elsewhere at least 99.5 % of pixels within 12 and a mean absolute difference of
// at most 2. The answer is empty when they match, else what differs (with the frame and
// the difference written beside the test program). With ZJ_UPDATE_GOLDEN=1 the picture is
// written instead.
std::string CompareGolden(const apptest::CBackBufferReader& frame, const std::string& name, const std::vector<CRect>& regions)
{
    if (frame.width != static_cast<uint32_t>(kWindowWidth) || frame.height != static_cast<uint32_t>(kWindowHeight))
        return name + ": the frame is not of the window's size";
    const CPicture reduced = Reduce(frame.pixels, kWindowWidth, kWindowHeight, kReduction);
    const fs::path stored = GoldenFolder() / (name + ".png");
    if (UpdatingGolden()) {
        fs::create_directories(GoldenFolder());
        if (!WritePicture(reduced, stored))
            return "cannot write " + stored.string();
        return fs::file_size(stored) < 40u * 1024 ? std::string() : stored.string() + " is larger than 40 KiB";
    }
    const CPicture golden = ReadPicture(stored);
    if (golden.width != kGoldenWidth || golden.height != kGoldenHeight)
        return "no golden picture " + stored.string() + " (ZJ_UPDATE_GOLDEN=1 writes it)";
    const std::vector<bool> tight = RegionMask(regions);
    CPicture difference{kGoldenWidth, kGoldenHeight, {}};
    size_t within = 0;
    size_t regionMisses = 0;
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
        regionMisses += tight[i] && worst > 12;
        difference.pixels.push_back(shown);
    }
    const double share = static_cast<double>(within) / static_cast<double>(reduced.pixels.size());
    const double mean = total / static_cast<double>(reduced.pixels.size() * 3);
    if (regionMisses == 0 && share >= 0.995 && mean <= 2.0)
        return std::string();
    const fs::path shownPath = FailureFolder() / (name + ".png");
    const fs::path differencePath = FailureFolder() / (name + "_difference.png");
    WritePicture(reduced, shownPath);
    WritePicture(difference, differencePath);
    std::ostringstream message;
    message << name << ": " << regionMisses << " pixels of texts, buttons and icons more than 12 apart, " << share * 100
            << " % of pixels within 12, mean difference " << mean << "; the frame is in " << shownPath
            << " and the difference in " << differencePath;
    return message.str();
}

void ExpectGolden(const apptest::CBackBufferReader& frame, const std::string& name, const std::vector<CRect>& regions)
{
    const std::string failure = CompareGolden(frame, name, regions);
    if (!failure.empty())
        ADD_FAILURE() << failure;
}

// ---- the road ----

std::string Utf8(const std::u16string& text) { return zj::core::WideToUtf8(text); }

CRect ScreenRect(zj::gui::CBaseWidget& widget)
{
    const zj::misc::CVector2 at = widget.GetScreenPosition(true);
    const zj::misc::CVector2 size = widget.GetSize();
    return {at.x, at.y, size.x, size.y};
}

// The screen rectangles of the visible labels, buttons and icons below the widget.
void CollectTightRegions(const zj::gui::CBaseWidget& widget, std::vector<CRect>& regions)
{
    for (const zj::gui::CWidgetPtr& child : widget.GetChildIterator()) {
        if ((child->GetFlags() & zj::gui::CBaseWidget::kHidden) != 0)
            continue;
        const std::string name(zj::res::KeyText(child->GetName()));
        if (dynamic_cast<zj::gui::CLabelWidget*>(child.get()) != nullptr ||
            dynamic_cast<game::ui::CButton*>(child.get()) != nullptr ||
            dynamic_cast<zj::gui::CButtonWidget*>(child.get()) != nullptr || name.find("icon") != std::string::npos ||
            name == "badge")
            regions.push_back(ScreenRect(*child));
        CollectTightRegions(*child, regions);
    }
}

// What a visible label of a screen shows, by "<parent>/<label>": one of the strings of
// those ids (each shown once), or, with no ids, a text that the test checks on its own.
using CLabelTexts = std::map<std::string, std::vector<int32_t>>;

// The visible labels below the widget, by "<parent>/<label>", with their texts.
void CollectVisibleLabels(const zj::gui::CBaseWidget& widget, std::multimap<std::string, std::string>& labels)
{
    for (const zj::gui::CWidgetPtr& child : widget.GetChildIterator()) {
        if ((child->GetFlags() & zj::gui::CBaseWidget::kHidden) != 0)
            continue;
        if (auto* label = dynamic_cast<zj::gui::CLabelWidget*>(child.get()); label != nullptr && !label->GetText().empty())
            labels.emplace(std::string(zj::res::KeyText(widget.GetName())) + "/" + std::string(zj::res::KeyText(child->GetName())),
                zj::core::WideToUtf8(label->GetText()));
        CollectVisibleLabels(*child, labels);
    }
}

// Every visible label shows the string of its id: a label the table does not know, or a
// text of none of its ids, fails.
void ExpectLabelTexts(const std::multimap<std::string, std::string>& labels, const CLabelTexts& expected,
    const std::map<int32_t, std::string>& strings, const std::string& screen)
{
    std::set<int32_t> used;
    for (const auto& [key, text] : labels) {
        const auto found = expected.find(key);
        if (found == expected.end()) {
            ADD_FAILURE() << screen << ": the label " << key << " shows \"" << text << "\" with no string id to check";
            continue;
        }
        if (found->second.empty())
            continue;
        bool matched = false;
        for (int32_t id : found->second) {
            const auto string = strings.find(id);
            if (string != strings.end() && string->second == text && used.insert(id).second) {
                matched = true;
                break;
            }
        }
        EXPECT_TRUE(matched) << screen << ": the label " << key << " shows \"" << text << "\", no string of its ids";
    }
}

// The labels of each screen and their string ids; the money and the percentage are
// checked by the road itself.
const CLabelTexts kLoadTexts = {{"load_window/text_loading", {2010}}};
const CLabelTexts kStartTexts = {{"map/text_button", {1272}}, {"guest/text_button", {2004}}, {"map/count_money", {}}};

CLabelTexts With(CLabelTexts texts, const CLabelTexts& more)
{
    texts.insert(more.begin(), more.end());
    return texts;
}

const CLabelTexts kAgreementTexts = With(kStartTexts,
    {{"user_agreement_window/title_label", {2011}}, {"agreement_1/text_button", {2012}},
        {"agreement_2/text_button", {2013}}, {"text_left/text", {2020, 2021, 2022, 2023, 2024, 2025}},
        {"text_right/text", {2030, 2031, 2032, 2033, 2034, 2035}}});
const CLabelTexts kWarningTexts = With(kStartTexts,
    {{"common_dialog/title_label", {2040}}, {"common_dialog/description", {2041}}, {"ok/label", {2044}}});
const CLabelTexts kProgressTexts = {
    {"progress_download/progress_label", {}}, {"progress_download/text_download", {2000, 2001, 2002, 2003}}};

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
        // The messages, events and bonus actions sections' polls, answered as the stand-in does.
        server.SetStandingAnswer(5, Value::FromJson(R"({"list": []})"));
        server.SetStandingAnswer(13, Value::FromJson("{}"));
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

    // The frame against its golden picture, tight over the texts, buttons and icons of the
    // root and its modal windows.
    void Golden(const std::string& name, const CLabelTexts& texts)
    {
        ExpectGolden(Capture(), name, TightRegions());
        ExpectScreenTexts(name, texts, m_language.c_str());
    }

    // The visible labels of the root and its modal windows show their strings.
    void ExpectScreenTexts(const std::string& screen, const CLabelTexts& expected, const char* language = "en") const
    {
        std::multimap<std::string, std::string> labels;
        for (zj::gui::CBaseWindow* window = app->GetRootWidget().get(); window != nullptr;
             window = window->GetModalWindow().get())
            CollectVisibleLabels(*window, labels);
        ExpectLabelTexts(labels, expected, ReadStringTable(language), screen);
    }

    std::vector<CRect> TightRegions() const
    {
        std::vector<CRect> regions;
        for (zj::gui::CBaseWindow* window = app->GetRootWidget().get(); window != nullptr;
             window = window->GetModalWindow().get())
            CollectTightRegions(*window, regions);
        return regions;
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

    // The mouse pressed at the design point, moved by (dx, dy) in steps a frame apart and
    // released there, as the player's would.
    void DragAt(float x, float y, float dx, float dy)
    {
        using platform::window::CWindowEvent;
        using platform::window::EWindowEventKind;
        constexpr int kSteps = 10;
        const auto queue = [&](EWindowEventKind kind, float at) {
            CWindowEvent event;
            event.kind = kind;
            event.x = static_cast<int>((x + dx * at) * kDesignToClient);
            event.y = static_cast<int>((y + dy * at) * kDesignToClient);
            event.time = m_clickTime += 16;
            m_backend.QueueEvent(event);
        };
        queue(EWindowEventKind::MouseMove, 0);
        queue(EWindowEventKind::ButtonDown, 0);
        Frame();
        for (int step = 1; step <= kSteps; ++step) {
            queue(EWindowEventKind::MouseMove, static_cast<float>(step) / kSteps);
            Frame();
        }
        queue(EWindowEventKind::ButtonUp, 1);
        Frames(kSettleFrames);
    }

    // One word changed on the button's caption ("Play" to "Quit") fails the comparison
    // with the screen's golden picture, though it changes few of its pixels. The frames
    // are the same when the pictures are being written, which leaves the check out.
    void ExpectChangedWordFails(zj::gui::CBaseWidget& window, const char* button, const char* labelName,
        const std::u16string& word, const std::string& picture)
    {
        zj::misc::CRefPtr<zj::gui::CBaseWidget> found = window.FindChild(MakeKey(button), true);
        auto* label = found ? dynamic_cast<game::ui::CLabel*>(found->FindChild(MakeKey(labelName), true).get()) : nullptr;
        ASSERT_NE(label, nullptr) << button;
        const std::u16string shown = label->GetText();
        label->SetText(word);
        Frame();
        if (!UpdatingGolden()) {
            EXPECT_NE(CompareGolden(Capture(), picture, TightRegions()), "") << button;
        }
        label->SetText(shown);
        Frame();
    }

    // Drags in an agreement pane scroll the pane and a drag on the title moves nothing:
    // the dialog stays where it was shown. Scrolled to its end, a pane shows its last
    // paragraph whole.
    void DragTheAgreement(game::CUserAgreementWindow& agreement)
    {
        // The program's own recognisers, which turn the presses and moves into pans.
        app->GetWidgetManager().AddGestureRecognizer(std::make_shared<zj::gui::gestures::CTapGestureRecognizer>());
        app->GetWidgetManager().AddGestureRecognizer(std::make_shared<zj::gui::gestures::CDragGestureRecognizer>());
        const zj::misc::CVector2 shownAt = agreement.GetScreenPosition(true);
        zj::misc::CRefPtr<zj::gui::CBaseWidget> pane = agreement.FindChild(MakeKey("left_container"), true);
        auto* scroll = dynamic_cast<game::CScrollWidget*>(agreement.FindChild(MakeKey("left_scroll"), true).get());
        zj::misc::CRefPtr<zj::gui::CBaseWidget> title = agreement.FindChild(MakeKey("title_label"), true);
        ASSERT_TRUE(pane && scroll && title);
        const CRect paneRect = ScreenRect(*pane);
        const float top = scroll->GetPosition(false).y;
        const auto stayed = [&] {
            EXPECT_EQ(agreement.GetScreenPosition(true).x, shownAt.x);
            EXPECT_EQ(agreement.GetScreenPosition(true).y, shownAt.y);
        };

        // 200 pixels of the window up.
        DragAt(paneRect.x + paneRect.width / 2, paneRect.y + paneRect.height * 0.7f, 0, -200 / kDesignToClient);
        EXPECT_LT(scroll->GetPosition(false).y, top - 100);
        stayed();
        const CRect titleRect = ScreenRect(*title);
        DragAt(titleRect.x + titleRect.width / 2, titleRect.y + titleRect.height / 2, -titleRect.x, 400);
        stayed();

        // On to the end: the column's last paragraph lies wholly in the pane.
        for (int drag = 0; drag < 4; ++drag)
            DragAt(paneRect.x + paneRect.width / 2, paneRect.y + paneRect.height * 0.9f, 0, -paneRect.height * 0.8f);
        stayed();
        zj::misc::CRefPtr<zj::gui::CBaseWidget> column = agreement.FindChild(MakeKey("text_left"), true);
        ASSERT_NE(column, nullptr);
        zj::gui::CBaseWidget* last = nullptr;
        for (const zj::gui::CWidgetPtr& child : column->GetChildIterator()) {
            if (std::string(zj::res::KeyText(child->GetName())) == "text" &&
                (last == nullptr || child->GetPosition(false).y > last->GetPosition(false).y))
                last = child.get();
        }
        ASSERT_NE(last, nullptr);
        const CRect lastRect = ScreenRect(*last);
        EXPECT_EQ(last->GetFlags() & zj::gui::CBaseWidget::kHidden, 0u);
        EXPECT_GE(lastRect.y, paneRect.y);
        EXPECT_LE(lastRect.y + lastRect.height, paneRect.y + paneRect.height + 0.5f);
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
            Golden("splash_company", {});
        platform::crt::srand(2);
        Frames(100);
        if (pictures)
            Golden("splash_game", {});
        platform::crt::srand(3);
        game::CLoadWindow* load = Settled<game::CLoadWindow>(false);
        EXPECT_NE(load, nullptr);
        if (pictures && load != nullptr)
            Golden("load", kLoadTexts);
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
            Golden("agreement_accepted", kAgreementTexts);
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
    std::string m_language = "en";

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
    Golden("start_agreement", kAgreementTexts);
    ExpectAgreementTexts(*agreement, ReadStringTable("en"));

    game::CStartWindow* start = AcceptAgreement(*agreement, true);
    ASSERT_NE(start, nullptr);
    Golden("start_buttons", kStartTexts);
    ExpectChangedWordFails(*start, "map", "text_button", u"Quit", "start_buttons");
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
    Golden("guest_warning", kWarningTexts);
    ExpectChangedWordFails(*warning, "ok", "label", u"Cancel", "guest_warning");
    ASSERT_EQ(warning->GetButtons().size(), 1u);
    Click(*warning, "ok");

    AnswerGuestLogin();
    if (HasFatalFailure())
        return;
    // Half of the bar's two seconds.
    platform::crt::srand(7);
    Frames(1000 / static_cast<int>(kFrameMs));
    Golden("start_progress", kProgressTexts);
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
    Golden("comics_end", {});
}

// The label check sees a changed word and a label it has no string id for.
TEST(GoldenLabelTexts, AChangedWordOrAnUnknownLabelFails)
{
    const std::map<int32_t, std::string> strings = {{1272, "Play"}, {2004, "Play as guest"}};
    const CLabelTexts expected = {{"map/text_button", {1272}}, {"guest/text_button", {2004}}};
    const std::multimap<std::string, std::string> shown = {{"map/text_button", "Play"}, {"guest/text_button", "Play as guest"}};
    ExpectLabelTexts(shown, expected, strings, "shown");
    const std::multimap<std::string, std::string> changed = {{"map/text_button", "Quit"}};
    EXPECT_NONFATAL_FAILURE(ExpectLabelTexts(changed, expected, strings, "changed"), "no string of its ids");
    const std::multimap<std::string, std::string> twice = {{"map/text_button", "Play"}, {"map/text_button", "Play"}};
    EXPECT_NONFATAL_FAILURE(ExpectLabelTexts(twice, expected, strings, "twice"), "no string of its ids");
    const std::multimap<std::string, std::string> unknown = {{"map/badge_text", "Play"}};
    EXPECT_NONFATAL_FAILURE(ExpectLabelTexts(unknown, expected, strings, "unknown"), "no string id to check");
}

// The Russian edition in Russian: its own texts on the same screens. Its agreement is
// dragged on the way, which no picture of it then shows.
TEST_F(CGoldenRoad, TheRussianEditionShowsItsLoginPanelInRussian)
{
    CScopedLanguage russian("ru_RU.UTF-8");
    m_profile = "xj_ru";
    m_language = "ru";
    game::CUserAgreementWindow* agreement = ReachAgreement(false);
    ASSERT_NE(agreement, nullptr);
    ExpectAgreementTexts(*agreement, ReadStringTable("ru"));
    DragTheAgreement(*agreement);
    game::CStartWindow* start = AcceptAgreement(*agreement, false);
    ASSERT_NE(start, nullptr);
    Golden("start_buttons_ru", kStartTexts);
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

// The capture's replay with the pixel routines of the path, read back after the last of
// the plays (later plays blend the texels that the device kept from the earlier).
std::vector<uint32_t> Replay(
    const platform::d3d9test::SFrameCapture& capture, platform::d3d9test::ESpanPath path, int plays = 1)
{
    platform::d3d9test::ForceSpanPath(path);
    platform::d3d9test::CFrameReplayer replayer;
    std::string error;
    EXPECT_TRUE(replayer.Prepare(capture, &error)) << error;
    for (int play = 0; play < plays; ++play)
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
    // Played again as a still screen is, from kept texels, in one band and in four.
    for (int32_t bands : {1, 4}) {
        zj::graphics::UseThreadPoolForBands(bands);
        EXPECT_TRUE(Replay(capture, platform::d3d9test::ESpanPath::Auto, 3) == drawn.pixels)
            << name << ": the third play in " << bands << " bands differs";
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
