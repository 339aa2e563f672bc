// The tap, drag and swipe recognisers fed by the widget manager from scripted window
// messages carrying their own time stamps; a root window records what comes back.
#include "engine/gui/CursorManager.h"
#include "engine/gui/Gestures.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "engine/gui/tests/WindowTestSupport.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace zj::gui::gestures;
using Log = std::vector<std::string>;

using zj::gui::test::PointText;

// Writes the gestures of the first pass: "tap x,y", "pan x,y velocity state", "swipe x,y direction".
class CGestureLogWindow : public zj::gui::CBaseWindow {
public:
    // The log is borrowed and has to outlive the window. The fixture declares its log before the
    // manager that holds the window, so the manager is destroyed first.
    explicit CGestureLogWindow(Log* log) : m_log(log) {}
    bool OnTap(const POINT& point, int pass) override { return Write(pass, "tap " + PointText(point)); }
    bool OnSwipe(const POINT& point, int32_t direction, int pass) override
    {
        return Write(pass, "swipe " + PointText(point) + " " + std::to_string(direction));
    }
    bool OnPan(const POINT& point, float velocity, int32_t state, int pass) override
    {
        // A stream prints the velocity in its short form, 0.55 or 0, which the expected lines rely
        // on; std::to_string would give 0.550000.
        std::ostringstream text;
        text << "pan " << PointText(point) << " " << velocity << " " << state;
        return Write(pass, text.str());
    }

private:
    bool Write(int pass, const std::string& line)
    {
        // Only pass 0 is written, so a gesture offered again in a later pass does not appear
        // twice, yet every pass gets the same answer.
        if (pass == 0)
            m_log->push_back(line);
        return true;
    }

    Log* m_log;
};

enum class EStep { Down, Move, Up };

struct CStep {
    EStep kind;
    int x;
    int y;
    // Milliseconds on the script's own clock. Velocities and swipe limits are worked out from
    // these, so the results do not depend on how fast the test runs.
    uint32_t time;
};

class Gestures : public testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be in place before the class is registered and the window created,
        // since those calls and the message queue work through it.
        window::SetWindowBackend(&backend);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"Main";
        RegisterClassW(&windowClass);
        host.window = CreateWindowExW(0, u"Main", u"", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
        // Takes out whatever creating the window queued, while there is still no root window or
        // recogniser to react to it.
        Pump();
        log.clear();
        // The screen has the window's own size and a scale of 1, so a press scripted at 100,100 is
        // reported as 100,100.
        manager.SetScreenTransform({0, 0, 1024, 768}, {1, 1});
        manager.SetRootWindow(zj::gui::CWindowPtr(new CGestureLogWindow(&log)));
        manager.Update();
        // The order the host adds them in.
        manager.AddGestureRecognizer(tap);
        // With the tap ahead of the drag, a click's release logs the tap before the drag's end
        // report, as the "Click" case expects.
        manager.AddGestureRecognizer(drag);
        manager.AddGestureRecognizer(swipe);
    }

    void TearDown() override
    {
        // The manager lets go of its windows while the host and the backend are still there. The
        // backend is unset last, before the fixture that owns it is destroyed.
        manager.Clear();
        zj::gui::CCursorManager::Destroy();
        window::SetWindowBackend(nullptr);
    }

    // Queues the steps as input events and hands the messages they become to the
    // manager, the host answering each message's own time. Each step is taken before the
    // next is queued, since the queue merges waiting moves as the system's does.
    void Play(const std::vector<CStep>& steps)
    {
        for (const CStep& step : steps) {
            window::CWindowEvent event;
            event.kind = step.kind == EStep::Move ? window::EWindowEventKind::MouseMove
                : step.kind == EStep::Down        ? window::EWindowEventKind::ButtonDown
                                                  : window::EWindowEventKind::ButtonUp;
            event.x = step.x;
            event.y = step.y;
            event.time = step.time;
            backend.QueueEvent(event);
            Pump();
        }
    }

    void Pump()
    {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Set before the message is handed on, so that a recogniser asking the host for the
            // time gets the time of this message and not that of the previous one.
            host.messageTime = message.time;
            manager.OnWindowMessage(message.message, message.wParam, message.lParam);
        }
    }

    // The lines of the log that begin with kind ("" keeps all).
    Log Only(const std::string& kind) const
    {
        Log lines;
        for (const std::string& line : log) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test; "pan" does not pick up a line that merely contains it.
            if (line.rfind(kind, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    window::CScriptedWindowBackend backend;
    zj::gui::test::CRecordingGuiHost host;
    zj::gui::test::CScopedGuiHost hostScope{host};
    Log log;
    std::shared_ptr<CTapGestureRecognizer> tap = std::make_shared<CTapGestureRecognizer>();
    std::shared_ptr<CDragGestureRecognizer> drag = std::make_shared<CDragGestureRecognizer>();
    std::shared_ptr<CSwipeGestureRecognizer> swipe = std::make_shared<CSwipeGestureRecognizer>();
    // Declared last and so destroyed first, while the recognisers, the log and the host it uses
    // still exist.
    zj::gui::CWidgetManager manager;
};

TEST_F(Gestures, TheRecognisersHaveTheirNamesAndTypes)
{
    EXPECT_EQ(tap->GetName(), "CTapGestureRecognizer");
    EXPECT_EQ(drag->GetName(), "CDragGestureRecognizer");
    EXPECT_EQ(swipe->GetName(), "CSwipeGestureRecognizer");
    EXPECT_EQ(tap->GetType(), 2);
    EXPECT_EQ(drag->GetType(), 4);
    EXPECT_EQ(swipe->GetType(), 6);
    // SetUp added the three recognisers, and each addition told the host the recogniser's type, in
    // the order of adding.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"gesture 2", "gesture 4", "gesture 6"}));
}

struct CSequenceCase {
    const char* name;
    std::vector<CStep> steps;
    std::string kind; // the reports compared
    Log reports;
};

// The swipe rows show that distance is counted afresh after each report. The sweep to 350 reports
// at 200 and 300, and its last 50 pixels give nothing. The slow sweep needs 400 ms for 100 pixels
// and reports none. Moves count before any press, but after a release they are ignored until the
// next press.
class Sequences : public Gestures, public testing::WithParamInterface<CSequenceCase> {};

TEST_P(Sequences, GiveTheirReports)
{
    Play(GetParam().steps);
    EXPECT_EQ(Only(GetParam().kind), GetParam().reports);
}

// Steps every 10 pixels (and 10 ms, or 40 ms when slow) from (100, 100) at 1000 ms to x.
std::vector<CStep> Sweep(int toX, uint32_t msPerStep)
{
    // Sweep(350, 10) makes 25 moves, from 110 at 1010 ms to 350 at 1250 ms, and releases at 1260
    // ms. toX should be 100 plus a multiple of 10, or the release lands away from the last move.
    std::vector<CStep> steps{{EStep::Down, 100, 100, 1000}};
    uint32_t time = 1000;
    for (int x = 110; x <= toX; x += 10)
        steps.push_back({EStep::Move, x, 100, time += msPerStep});
    steps.push_back({EStep::Up, toX, 100, time + msPerStep});
    return steps;
}

// A pan line ends in its state: 1 on the press, 2 on a move, 3 on the release. Velocity is pixels
// per millisecond since the last event: 11 pixels in 20 ms give 0.55, and 30 in 20 ms give 1.5.
// The last move of "Velocity" has the same time as the one before, so no time has passed and the
// former 1.5 stays. Eight pixels still make a tap, reported where the press was; eleven make a
// drag.
INSTANTIATE_TEST_SUITE_P(Table, Sequences,
    testing::Values(
        CSequenceCase{"Click", {{EStep::Down, 100, 100, 1000}, {EStep::Up, 100, 100, 1050}}, "",
            {"pan 100,100 0 1", "tap 100,100", "pan 100,100 0 3"}},
        CSequenceCase{"EightPixels",
            {{EStep::Down, 100, 100, 1000}, {EStep::Move, 108, 100, 1020}, {EStep::Up, 108, 100, 1040}}, "",
            {"pan 100,100 0 1", "tap 100,100", "pan 108,100 0 3"}},
        CSequenceCase{"ElevenPixels",
            {{EStep::Down, 100, 100, 1000}, {EStep::Move, 111, 100, 1020}, {EStep::Up, 111, 100, 1040}}, "",
            {"pan 100,100 0 1", "pan 111,100 0.55 2", "pan 111,100 0 3"}},
        CSequenceCase{"LeftIn200Ms",
            {{EStep::Down, 400, 100, 1000}, {EStep::Move, 350, 100, 1050}, {EStep::Move, 300, 100, 1100},
                {EStep::Move, 250, 100, 1150}, {EStep::Up, 250, 100, 1200}},
            "swipe", {"swipe 300,100 1"}},
        CSequenceCase{"LongFastMovement", Sweep(350, 10), "swipe", {"swipe 200,100 2", "swipe 300,100 2"}},
        CSequenceCase{"SlowMovement", Sweep(250, 40), "swipe", {}},
        CSequenceCase{"Velocity",
            {{EStep::Down, 100, 100, 1000}, {EStep::Move, 100, 120, 1050}, {EStep::Move, 100, 150, 1070},
                {EStep::Move, 100, 170, 1070}},
            "pan", {"pan 100,100 0 1", "pan 100,120 0.4 2", "pan 100,150 1.5 2", "pan 100,170 1.5 2"}},
        CSequenceCase{"MovesWithoutAButton",
            {{EStep::Move, 100, 100, 1000}, {EStep::Move, 150, 100, 1050}, {EStep::Move, 200, 100, 1100},
                {EStep::Down, 200, 100, 1200}, {EStep::Up, 200, 100, 1250}, {EStep::Move, 300, 100, 1300},
                {EStep::Move, 400, 100, 1350}, {EStep::Down, 400, 100, 1400}, {EStep::Move, 500, 100, 1450}},
            "swipe", {"swipe 200,100 2", "swipe 500,100 2"}},
        CSequenceCase{"ReleaseWithoutAPress", {{EStep::Up, 100, 100, 1000}}, "", {}}),
    [](const testing::TestParamInfo<CSequenceCase>& info) { return std::string(info.param.name); });

TEST_F(Gestures, AReleaseWithoutAPressFailsTheTap)
{
    Play({{EStep::Up, 100, 100, 1000}});
    EXPECT_EQ(tap->GetState(), kStateFailed);
    // The next press starts afresh.
    Play({{EStep::Down, 10, 10, 2000}, {EStep::Up, 12, 10, 2010}});
    // The release was at 12,10, so this also shows that a tap is reported at the point of its
    // press.
    EXPECT_EQ(Only("tap"), (Log{"tap 10,10"}));
}

TEST_F(Gestures, ATapIsDecidedByDistanceAloneWhateverTheHold)
{
    // The hold lasts 8000 ms, while the pointer moves by only 2 pixels.
    Play({{EStep::Down, 100, 100, 1000}, {EStep::Up, 102, 100, 9000}});
    EXPECT_EQ(Only("tap"), (Log{"tap 100,100"}));
    EXPECT_EQ(tap->GetState(), kStateEnded);
}

TEST_F(Gestures, APressWhileDraggingFailsTheDragAndReportsNothingForIt)
{
    // The second press comes with no release between. The move after it would be a pan report if
    // the drag were still running.
    Play({{EStep::Down, 100, 100, 1000}, {EStep::Down, 300, 100, 1010}, {EStep::Move, 310, 100, 1020}});
    EXPECT_EQ(drag->GetState(), kStateFailed);
    EXPECT_EQ(Only("pan"), (Log{"pan 100,100 0 1"}));
}

TEST_F(Gestures, ReportsStopWhenTheManagerIsGone)
{
    // The shared pointer keeps the recogniser alive after the manager's scope ends, as a host
    // holding its own reference would.
    auto orphan = std::make_shared<CDragGestureRecognizer>();
    {
        zj::gui::CWidgetManager other;
        other.AddGestureRecognizer(orphan);
    }
    orphan->OnMouseDown({POINT{1, 1}}, 0); // would reach a destroyed manager
    // The press is still recognised, so only the reporting has stopped and not the recogniser's
    // own work.
    EXPECT_EQ(orphan->GetState(), kStateBegan);
}

struct CDirectionCase {
    int dx;
    int dy;
    int32_t direction;
};

class Directions : public testing::TestWithParam<CDirectionCase> {};

TEST_P(Directions, FollowTheQuarterTurnedVector)
{
    // Both points are offset from 500,500, so only the difference matters. Screen y grows
    // downwards, which makes a negative dy an upward swipe.
    EXPECT_EQ(SwipeDirection({500, 500}, {500 + GetParam().dx, 500 + GetParam().dy}), GetParam().direction);
}

// The exact diagonals settle the borders between directions: both right-hand ones count as right,
// both left-hand ones as none. A movement of zero length also reads as right.
INSTANTIATE_TEST_SUITE_P(Table, Directions,
    testing::Values(CDirectionCase{-150, 0, kSwipeLeft}, CDirectionCase{150, 0, kSwipeRight},
        CDirectionCase{0, -150, kSwipeUp}, CDirectionCase{0, 150, kSwipeDown}, CDirectionCase{-150, 20, kSwipeLeft},
        CDirectionCase{20, 150, kSwipeDown}, CDirectionCase{100, 100, kSwipeRight},
        CDirectionCase{100, -100, kSwipeRight}, CDirectionCase{-100, -100, kSwipeNone},
        CDirectionCase{-100, 100, kSwipeNone}, CDirectionCase{0, 0, kSwipeRight}));

} // namespace
