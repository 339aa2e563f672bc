/*
 * Sends window messages to the scripted window and checks what the application does with them:
 * pausing and resuming, passing input to the widgets, closing, and handing messages on to default
 * processing. Other tests call UpdateFrame and RenderFrame directly and check the order of steps,
 * the sleep while stopped, the cursor and the letterbox bars. The results are read from recorders
 * in the shell, the application, the audio manager and the back end. These gather over a whole
 * test, so a test that needs only the last step's effects clears them or notes a count first.
 */
#include "AppTestSupport.h"

#include "engine/fonts/FontsFactory.h"
#include "engine/fonts/VectorFont.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetManager.h"
#include "platform/d3d9/TestControls.h"

#include "BackBufferReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace apptest;
using namespace platform;

class ApplicationMessages : public CAppTest {
protected:
    // The base SetUp has to run first, because the window opens on the scripted back end it
    // prepares. Several tests compare the recorded calls, defaults, sleeps or trace whole without
    // clearing them, so they need OpenWindow to leave those lists empty.
    void SetUp() override
    {
        CAppTest::SetUp();
        OpenWindow();
    }

    UINT Presents() const { return backend.GetPresented().GetPresentCount(); }
};

TEST_F(ApplicationMessages, AMaximisedWindowIsPutBackAndNothingElseHappens)
{
    Send(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700));
    EXPECT_TRUE(shell->defaults.empty());
    EXPECT_TRUE(app->calls.empty());
    EXPECT_TRUE(app->IsRunning());
    MSG message{};
    // The restore command is found in the queue, so it was posted and not handled on the spot. The
    // filter takes WM_SYSCOMMAND alone, so other queued messages do not matter.
    ASSERT_TRUE(PeekMessageW(&message, Window(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, SC_RESTORE);
}

TEST_F(ApplicationMessages, MinimisingPausesOnceAndRestoringResumesOnceAndRedrawsOnce)
{
    // Both messages stop the application, but the pause belongs to the change from running to
    // stopped. The second message finds it stopped already, so it adds neither a pause nor another
    // OnActivate.
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(audio.pauses, 1);
    EXPECT_EQ(flashPauses, 1);
    EXPECT_EQ(app->calls, std::vector<std::string>{"OnActivate 0"});
    EXPECT_TRUE(app->IsMinimised());

    // Restoring resumes the sound although the window is still inactive, so the activation further
    // down must leave the count of resumes at 1.
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_EQ(audio.resumes, 1);
    EXPECT_EQ(flashResumes, 1);
    const UINT before = Presents();
    app->RenderFrame();
    app->RenderFrame();
    EXPECT_EQ(Presents(), before + 1); // still inactive: only the forced redraw
    Send(WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(audio.resumes, 1);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"OnActivate 0", "OnActivate 1"}));
}

TEST_F(ApplicationMessages, ActivationAnswersZeroWithoutDefaultProcessing)
{
    EXPECT_EQ(Send(WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_TRUE(shell->defaults.empty());
    EXPECT_FALSE(app->IsActive());
    EXPECT_EQ(audio.pauses, 1);
}

struct CSessionCase {
    WPARAM event;
    bool running;
};

class ApplicationSessions : public ApplicationMessages, public testing::WithParamInterface<CSessionCase> {};

TEST_P(ApplicationSessions, ALockStopsTheFramesAndAnyOtherEventLetsThemRun)
{
    // Each row starts from a lock, so its own event is judged on an application whose frames have
    // stopped.
    EXPECT_EQ(Send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0), 0);
    EXPECT_FALSE(app->IsRunning());
    // A stopped frame sleeps for 50 and returns before the game's Update, which leaves the update
    // count at 0.
    app->UpdateFrame();
    EXPECT_EQ(sleeps, std::vector<uint32_t>{50});
    EXPECT_EQ(app->updates, 0);
    Send(WM_WTSSESSION_CHANGE, GetParam().event, 0);
    EXPECT_EQ(app->IsRunning(), GetParam().running);
    EXPECT_TRUE(shell->defaults.empty());
}

// The row with 1 is an event other than lock and unlock, and it starts the frames again just as an
// unlock does; a second lock keeps them stopped.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationSessions,
    testing::Values(CSessionCase{WTS_SESSION_UNLOCK, true}, CSessionCase{1, true}, CSessionCase{WTS_SESSION_LOCK, false}));

TEST_F(ApplicationMessages, ASessionEventDoesNotRunAnInactiveApplication)
{
    // Running needs the application to be both active and unlocked. The unlock lifts only the
    // second condition, so the earlier deactivation still holds the frames back.
    Send(WM_ACTIVATEAPP, 0, 0);
    Send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    Send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_FALSE(app->IsRunning());
}

TEST_F(ApplicationMessages, SetCursorAppliesTheCursorThenDefaultProcessing)
{
    // With the cursor removed first, an arrow seen afterwards can only come from handling the
    // message.
    SetCursor(nullptr);
    backend.ClearCalls();
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window()), MAKELPARAM(1, 0x200));
    EXPECT_EQ(backend.GetCursorId(), IDC_ARROW);
    EXPECT_EQ(shell->defaults, std::vector<UINT>{WM_SETCURSOR});
}

TEST_F(ApplicationMessages, TheMenuKeyCommandIsSwallowedAndOthersAreProcessed)
{
    Send(WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_TRUE(shell->defaults.empty());
    Send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_FALSE(shell->defaults.empty());
    // Only the first entry is compared, because default processing minimises the window and the
    // messages this sends land in the same list. The shell records a message before processing it,
    // so the command itself comes first.
    EXPECT_EQ(shell->defaults.front(), static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_TRUE(app->IsMinimised()); // the system minimised the window, which reported it
}

class ApplicationClosing : public ApplicationMessages, public testing::WithParamInterface<UINT> {};

TEST_P(ApplicationClosing, TellsTheGameThenTheShellThenDefaultProcessing)
{
    Send(GetParam(), 0, 0);
    EXPECT_EQ(app->calls, std::vector<std::string>{"OnClose"});
    EXPECT_TRUE(shell->IsQuitRequested());
    ASSERT_FALSE(shell->defaults.empty());
    EXPECT_EQ(shell->defaults.front(), GetParam());
    // Default processing destroys the window for WM_CLOSE alone; after the other two messages it
    // has to exist still.
    EXPECT_EQ(IsWindow(Window()), GetParam() == WM_CLOSE ? FALSE : TRUE);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplicationClosing, testing::Values(WM_CLOSE, WM_QUIT, WM_ENDSESSION));

TEST_F(ApplicationMessages, TheWidgetsGetMessagesOnlyWhileActiveAndNotMinimised)
{
    zj::misc::CRefPtr<CRecordingWindow> root(new CRecordingWindow);
    app->SetRootWindow(root);
    app->UpdateFrame();
    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_CHAR, 'a', 1);
    // The two conditions are tried one at a time: 'B' arrives while the application is inactive,
    // and 'C' while it is active again but minimised. Neither may reach the root window.
    Send(WM_ACTIVATEAPP, 0, 0);
    Send(WM_KEYDOWN, 'B', 1);
    Send(WM_ACTIVATEAPP, 1, 0);
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    Send(WM_KEYDOWN, 'C', 1);
    EXPECT_EQ(root->keysDown, std::vector<uint32_t>{'A'});
    EXPECT_EQ(root->characters, std::vector<uint32_t>{'a'});
    // Every one of them but the activations was processed by default as well.
    EXPECT_EQ(shell->defaults, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_SIZE, WM_KEYDOWN}));
}

TEST_F(ApplicationMessages, AfterShutdownOnlyDefaultProcessingRunsAndNothingIsDrawn)
{
    // The handle is fetched before Shutdown, which takes the window down, and the message then
    // goes straight to WindowProc instead of being sent.
    const HWND window = Window();
    app->Shutdown();
    shell->defaults.clear();
    const UINT before = Presents();
    zj::core::CStandaloneApplicationWindows::WindowProc(window, WM_ACTIVATEAPP, 0, 0);
    // The message asks for deactivation, so a state that is still active shows that the
    // application did not handle it.
    EXPECT_TRUE(app->IsActive());
    EXPECT_EQ(shell->defaults, std::vector<UINT>{WM_ACTIVATEAPP});
    app->RenderFrame();
    EXPECT_EQ(Presents(), before);
    EXPECT_EQ(app->renders, 0);
}

TEST_F(ApplicationMessages, AMessageSentWhileAnotherIsHandledLeavesItsRecordIntact)
{
    constexpr UINT kOuter = 0x0401;
    std::vector<UINT> seenAfterSend;
    app->onMessage = [&] {
        // This callback runs for the nested messages too, so without the early return the sends
        // below would start it again without end.
        if (shell->GetCurrentMessage().message != kOuter)
            return;
        Send(WM_NULL, 0, 0);
        ShowWindow(Window(), SW_SHOW);
        SetWindowPos(Window(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER); // sends WM_SIZE
        // After the nested messages have been handled, the current record has to be the outer one
        // again, with its wParam of 7.
        seenAfterSend.push_back(shell->GetCurrentMessage().message);
        EXPECT_EQ(shell->GetCurrentMessage().wParam, 7u);
    };
    Send(kOuter, 7, 0);
    EXPECT_EQ(seenAfterSend, std::vector<UINT>{kOuter});
    EXPECT_EQ(shell->defaults.back(), kOuter); // the outer message itself got default processing
    EXPECT_FALSE(shell->GetCurrentMessage().inUse);
}

class ApplicationFrames : public ApplicationMessages {};

TEST_F(ApplicationFrames, AnInactiveFrameSleepsAndRunsNothingElse)
{
    Send(WM_ACTIVATEAPP, 0, 0);
    // Emptied after the deactivation, so whatever the trace holds later comes from the frame
    // itself.
    trace.clear();
    app->UpdateFrame();
    EXPECT_EQ(sleeps, std::vector<uint32_t>{50});
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(app->updates, 0);
    EXPECT_EQ(audio.updates, 0);
}

TEST_F(ApplicationFrames, UpdateStepsRunInOrder)
{
    app->UpdateFrame();
    // The list is compared whole: the game's update has to follow the time, audio and resource
    // managers, and the cursor step comes last.
    const std::vector<std::string> steps = {"wait for frame", "analogue inputs", "frame-rate meter", "widget manager",
        "time manager", "audio manager", "resource manager", "update", "cursor"};
    EXPECT_EQ(trace, steps);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(audio.updates, 1);
    EXPECT_EQ(app->updates, 1);
}

struct CCursorCase {
    int x;
    int y;
    bool applied;
};

class ApplicationCursor : public ApplicationFrames, public testing::WithParamInterface<CCursorCase> {};

TEST_P(ApplicationCursor, IsAppliedOnlyInsideTheClientArea)
{
    // The back end takes screen coordinates, so the row's client point is shifted by the client
    // area's origin.
    POINT origin{0, 0};
    ClientToScreen(Window(), &origin);
    backend.SetCursorPosition(POINT{origin.x + GetParam().x, origin.y + GetParam().y});
    SetCursor(nullptr);
    app->UpdateFrame();
    EXPECT_EQ(backend.GetCursorId(), GetParam().applied ? IDC_ARROW : 0);
}

// The client area is 640 x 480 with exclusive right and bottom edges: (639, 479) is the last point
// inside, while x 640 or y 480 is already outside, as is -1.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationCursor,
    testing::Values(CCursorCase{0, 0, true}, CCursorCase{639, 479, true}, CCursorCase{640, 10, false},
        CCursorCase{10, 480, false}, CCursorCase{-1, 10, false}, CCursorCase{10, -1, false}));

TEST_F(ApplicationFrames, AFrameThatCannotBeginDrawsNothing)
{
    const UINT before = Presents();
    // Losing the device is what keeps the frame from beginning; the assertion makes sure it really
    // was lost.
    ASSERT_EQ(platform::d3d9test::LoseDevice(zj::graphics::GetD3D9Device().GetDevice()), D3D_OK);
    app->RenderFrame();
    EXPECT_EQ(app->renders, 0);
    EXPECT_EQ(Presents(), before);
}

struct CBarsCase {
    uint32_t width;
    uint32_t height;
    std::vector<std::pair<int, int>> black;
    std::vector<std::pair<int, int>> drawn;
};

class ApplicationLetterbox : public CAppTest, public testing::WithParamInterface<CBarsCase> {};

TEST_P(ApplicationLetterbox, BarsAreBlackExactlyOutsideTheDesign)
{
    // A window too large for the work area is shrunk, which would move the bars away from the
    // table's pixels, so the area is made larger than both test sizes.
    backend.SetWorkArea(RECT{0, 0, 2000, 2000});
    OpenWindow(GetParam().width, GetParam().height);
    app->fillEverything = true;
    app->RenderFrame();
    CBackBufferReader back;
    ASSERT_TRUE(back.Read());
    ASSERT_EQ(back.width, GetParam().width);
    // The points lie on both sides of each edge. At 1280 x 768 the 1024-wide design leaves 256
    // pixels, 128 a side, so x 127 is black, 128 and 1151 are drawn, and 1152 is black again.
    for (const auto& [x, y] : GetParam().black)
        EXPECT_EQ(back.At(x, y), 0x000000u) << x << "," << y;
    for (const auto& [x, y] : GetParam().drawn)
        EXPECT_EQ(back.At(x, y), 0xFFFFFFu) << x << "," << y;
}

// 1024 x 768 at scale 1: 128 pixels of bar on each side, or above and below.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationLetterbox,
    testing::Values(CBarsCase{1280, 768, {{0, 0}, {127, 767}, {1152, 0}, {1279, 767}}, {{128, 0}, {1151, 767}}},
        CBarsCase{1024, 1024, {{0, 0}, {1023, 127}, {0, 896}, {1023, 1023}}, {{0, 128}, {1023, 895}}}));

TEST_F(ApplicationMessages, BecomingActiveAgainStartsTheVectorFontsOver)
{
    std::ifstream file(ZJ_DEJAVU_SANS, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    zj::fonts::CVectorFontSettings settings;
    const std::string text = "<?xml version=\"1.0\"?><VectorFontSettings Id='vector' CharHeight='20' AtlasWidth='256' AtlasHeight='256'/>";
    ASSERT_TRUE(settings.Load(text.data(), text.size()));
    auto font = std::make_shared<zj::fonts::CVectorFont>();
    ASSERT_TRUE(font->Load(bytes.data(), bytes.size(), settings));
    ASSERT_NE(zj::res::GetFontsFactory(), nullptr);
    // The test hands the font to nothing but the factory, so this registration is what lets
    // activation reach it.
    ASSERT_TRUE(zj::res::GetFontsFactory()->RegisterFont(font));
    zj::fonts::CFont::GlyphRef glyph;
    ASSERT_TRUE(font->GetGlyph(glyph, 'A'));
    // Four glyphs are 'A' and three that the test never asked for. Deactivation keeps all four;
    // activation drops 'A' and leaves three.
    ASSERT_EQ(font->GetCachedGlyphs().size(), 4u);

    Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(font->GetCachedGlyphs().size(), 4u);
    Send(WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(font->GetCachedGlyphs().size(), 3u);
    EXPECT_EQ(font->GetCachedGlyphs().count('A'), 0u);
}

} // namespace
