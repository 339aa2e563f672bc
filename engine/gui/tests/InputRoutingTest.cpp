// Input routing through widget trees of recording widgets: the pointer walk in both
// passes, the keyboard walk, the conversion into a child's space and the hit test.
#include "engine/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;
using platform::POINT;
using Log = std::vector<std::string>;

// Writes one line per call of its input operations: its name, the operation, the point,
// the other arguments and the pass. It answers `answer`; with passOn it also offers the
// event to its own children through the base operation and consumes what they consumed.
class CInputWidget : public CWidget {
public:
    // The mask holds the event kinds the widget asks for. The log is borrowed and has to outlive
    // the widget.
    CInputWidget(const std::string& name, uint32_t mask, Log* log) : CWidget(MakeKey(name), 0, mask), m_log(log) {}

    // Like the other overrides, this wraps the base call in a lambda instead of making it straight
    // away, so Note can write this widget's line before any child writes its own.
    bool OnChar(uint32_t c, uint32_t m, int64_t d, int pass) override
    {
        return Key("char", c, m, d, pass, [&] { return CWidget::OnChar(c, m, d, pass); });
    }
    bool OnKeyDown(uint32_t k, uint32_t m, int64_t d, int pass) override
    {
        return Key("keydown", k, m, d, pass, [&] { return CWidget::OnKeyDown(k, m, d, pass); });
    }
    bool OnKeyUp(uint32_t k, uint32_t m, int64_t d, int pass) override
    {
        return Key("keyup", k, m, d, pass, [&] { return CWidget::OnKeyUp(k, m, d, pass); });
    }
    bool OnMouseMove(const POINT& p, uint32_t m, int pass) override
    {
        return Point("move", p, Args(m), pass, [&] { return CWidget::OnMouseMove(p, m, pass); });
    }
    bool OnMouseDown(const POINT& p, uint32_t b, uint32_t m, int pass) override
    {
        return Point("down", p, Args(b, m), pass, [&] { return CWidget::OnMouseDown(p, b, m, pass); });
    }
    bool OnMouseUp(const POINT& p, uint32_t b, uint32_t m, int pass) override
    {
        return Point("up", p, Args(b, m), pass, [&] { return CWidget::OnMouseUp(p, b, m, pass); });
    }
    bool OnDoubleClick(const POINT& p, uint32_t m, int pass) override
    {
        return Point("double", p, Args(m), pass, [&] { return CWidget::OnDoubleClick(p, m, pass); });
    }
    bool OnMouseWheel(const POINT& p, int32_t delta, uint32_t m, int pass) override
    {
        return Point("wheel", p, Args(delta, m), pass, [&] { return CWidget::OnMouseWheel(p, delta, m, pass); });
    }
    bool OnTap(const POINT& p, int pass) override
    {
        return Point("tap", p, "", pass, [&] { return CWidget::OnTap(p, pass); });
    }
    bool OnReservedGesture1(const POINT& p, int pass) override
    {
        return Point("gesture1", p, "", pass, [&] { return CWidget::OnReservedGesture1(p, pass); });
    }
    bool OnReservedGesture2(const POINT& p, int32_t v, int pass) override
    {
        return Point("gesture2", p, Args(v), pass, [&] { return CWidget::OnReservedGesture2(p, v, pass); });
    }
    bool OnSwipe(const POINT& p, int32_t direction, int pass) override
    {
        return Point("swipe", p, Args(direction), pass, [&] { return CWidget::OnSwipe(p, direction, pass); });
    }
    bool OnPinch(const POINT& p, float s, int32_t a, int32_t b, int pass) override
    {
        return Point("pinch", p, Args(s, a, b), pass, [&] { return CWidget::OnPinch(p, s, a, b, pass); });
    }
    bool OnReservedGesture3(const POINT& p, float v, int32_t a, int32_t b, int pass) override
    {
        return Point("gesture3", p, Args(v, a, b), pass, [&] { return CWidget::OnReservedGesture3(p, v, a, b, pass); });
    }
    bool OnPan(const POINT& p, float velocity, int32_t state, int pass) override
    {
        return Point("pan", p, Args(velocity, state), pass, [&] { return CWidget::OnPan(p, velocity, state, pass); });
    }
    // The copy writes into the same log as its source, since the pointer is copied with the other
    // members.
    CBaseWidget* Clone() override { return new CInputWidget(*this); }

    // With both flags left false the widget only records, and the walk carries on to the next one.
    bool answer = false;
    bool passOn = false;

private:
    // Puts a space before each value, in argument order, so the result can be appended straight to
    // a point or an operation name: Args(2, 1) gives " 2 1".
    template <typename... T>
    static std::string Args(const T&... values)
    {
        std::ostringstream out;
        ((out << ' ' << values), ...);
        return out.str();
    }

    // Keys have no point, so the codes follow the operation directly, as in "a keydown 65 2 77
    // p1".
    template <typename F>
    bool Key(const char* op, uint32_t code, uint32_t modifiers, int64_t data, int pass, F base)
    {
        return Note(Name() + " " + op + Args(code, modifiers, data) + " p" + std::to_string(pass), base);
    }

    // The point is written as the widget received it, already in its own space, as in "front down
    // 5,5 0 0 p0". The expected logs depend on this exact spacing.
    template <typename F>
    bool Point(const char* op, const POINT& p, const std::string& args, int pass, F base)
    {
        return Note(Name() + " " + op + " " + std::to_string(p.x) + "," + std::to_string(p.y) + args + " p" +
                std::to_string(pass),
            base);
    }

    // Logging comes first, so a parent's line stands before those of its children. The base call
    // runs whenever passOn is set, even if answer is already true, and a false result from it
    // never clears answer.
    template <typename F>
    bool Note(const std::string& line, F base)
    {
        m_log->push_back(line);
        bool consumed = answer;
        if (passOn && base())
            consumed = true;
        return consumed;
    }

    std::string Name() const { return std::string(zj::res::KeyText(GetName())); }

    Log* m_log;
};

using CInputWidgetPtr = zj::misc::CRefPtr<CInputWidget>;

// Masks for the cases below. They matter in pass 1 and for keys; in pass 0 the point decides, so
// many cases there use 0.
constexpr uint32_t kMove = CBaseWidget::kEventMouseMove;
constexpr uint32_t kDown = CBaseWidget::kEventMouseDown;
constexpr uint32_t kKeyDown = CBaseWidget::kEventKeyDown;

// A tree under a root without overrides, so that the root runs the base walk.
class CTree {
public:
    CTree() : root(new CWidget(MakeKey("root"), 0, 0)) {}

    // Added in front of the parent's earlier children.
    CInputWidgetPtr Add(CBaseWidget& parent, const std::string& name, float x, float y, float size, uint32_t mask)
    {
        // The widget keeps the address of this tree's log, so a CTree must stay where it was
        // built: widgets of a copied tree would still write into the first one's log. The returned
        // pointer lets a case set flags or a transform after the widget is in the tree.
        CInputWidgetPtr widget(new CInputWidget(name, mask, &log));
        widget->SetPositionXY(x, y);
        widget->SetSize(size, size);
        parent.AddChild(widget);
        return widget;
    }
    CInputWidgetPtr Add(const std::string& name, float x, float y, float size, uint32_t mask)
    {
        return Add(*root, name, x, y, size, mask);
    }

    // Declared before root, so it is destroyed after it and the widgets never hold a pointer to a
    // log that is gone.
    Log log;
    CWidgetPtr root;
};

// The parameters are named after their places in the nine values. Points are row vectors: x' = m0
// * x + m3 * y and y' = m1 * x + m4 * y, with no translation.
zj::misc::CMatrix3 Matrix(float m0, float m1, float m3, float m4)
{
    zj::misc::CMatrix3 m;
    m.Set(m0, m1, 0, m3, m4, 0, 0, 0, 1);
    return m;
}

// build fills an empty tree and deliver sends one event to its root. expected lists the calls in
// order, and consumed is what the root must return.
struct CRoutingCase {
    const char* name;
    std::function<void(CTree&)> build;
    std::function<bool(CBaseWidget&)> deliver;
    Log expected;
    bool consumed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would show the case as raw bytes.
void PrintTo(const CRoutingCase& c, std::ostream* out) { *out << c.name; }

class Routing : public ::testing::TestWithParam<CRoutingCase> {};

TEST_P(Routing, CallsTheWidgetsTheWalkReaches)
{
    const CRoutingCase& c = GetParam();
    CTree tree;
    c.build(tree);
    // The event must be delivered before the log is compared, as the log is empty until then.
    EXPECT_EQ(c.deliver(*tree.root), c.consumed);
    EXPECT_EQ(tree.log, c.expected);
}

// The zero button and modifiers appear in the log as " 0 0" for a press; a move has modifiers only
// and shows a single " 0".
bool DownAt(CBaseWidget& root, int32_t x, int32_t y, int pass) { return root.OnMouseDown({x, y}, 0, 0, pass); }
bool MoveAt(CBaseWidget& root, int32_t x, int32_t y, int pass) { return root.OnMouseMove({x, y}, 0, pass); }

const CRoutingCase kRoutingCases[] = {
    {"FrontChildFirstThenTheOneBehind",
        [](CTree& t) {
            // Later additions lie in front, so "front" is called first. Neither consumes, so both
            // appear.
            t.Add("back", 0, 0, 10, 0);
            t.Add("front", 0, 0, 10, 0);
        },
        [](CBaseWidget& r) { return DownAt(r, 5, 5, 0); }, {"front down 5,5 0 0 p0", "back down 5,5 0 0 p0"}, false},
    {"AConsumingFrontChildStopsTheWalk",
        [](CTree& t) {
            // "back" would consume too, so the result alone could not tell who did; its missing
            // line shows that the walk stopped.
            t.Add("back", 0, 0, 10, 0)->answer = true;
            t.Add("front", 0, 0, 10, 0)->answer = true;
        },
        [](CBaseWidget& r) { return DownAt(r, 5, 5, 0); }, {"front down 5,5 0 0 p0"}, true},
    {"OnlyChildrenUnderThePointInPassZero",
        [](CTree& t) {
            // x 25 lies outside left's columns 0 to 9. It is 25 - 20 = 5 in the space of "right".
            t.Add("left", 0, 0, 10, kDown);
            t.Add("right", 20, 0, 10, kDown);
        },
        [](CBaseWidget& r) { return DownAt(r, 25, 9, 0); }, {"right down 5,9 0 0 p0"}, false},
    {"AConsumingGrandchildStopsTheParentsWalk",
        [](CTree& t) {
            // "box" answers false itself but returns what "inner" consumed, and that keeps the
            // walk from "sibling" behind it. The point shrinks by each position on the way: 20,
            // then 20 - 10 = 10, then 10 - 5 = 5.
            t.Add("sibling", 0, 0, 50, 0)->answer = true;
            CInputWidgetPtr box = t.Add("box", 10, 10, 30, 0);
            box->passOn = true;
            t.Add(*box, "inner", 5, 5, 10, 0)->answer = true;
        },
        [](CBaseWidget& r) { return DownAt(r, 20, 20, 0); }, {"box down 10,10 0 0 p0", "inner down 5,5 0 0 p0"}, true},
    {"AHiddenChildUnderThePointConsumes",
        [](CTree& t) {
            // Being hidden does not take a widget out of the hit test, so the one in front gets
            // the press before "back" does.
            t.Add("back", 0, 0, 10, 0)->answer = true;
            CInputWidgetPtr hidden = t.Add("hidden", 0, 0, 10, 0);
            hidden->answer = true;
            hidden->AddFlags(CBaseWidget::kHidden);
        },
        [](CBaseWidget& r) { return DownAt(r, 1, 1, 0); }, {"hidden down 1,1 0 0 p0"}, true},
    {"DisabledAndRemovedSubtreesReceiveNothingInPassZero",
        [](CTree& t) {
            // All three widgets cover the point and asked for presses, and two would consume. Any
            // call that slipped through would therefore show in the log.
            CInputWidgetPtr disabled = t.Add("disabled", 0, 0, 10, kDown);
            disabled->passOn = true;
            t.Add(*disabled, "under_disabled", 0, 0, 10, kDown)->answer = true;
            disabled->AddFlags(CBaseWidget::kDisabled);
            CInputWidgetPtr removed = t.Add("removed", 0, 0, 10, kDown);
            removed->answer = true;
            t.root->RemoveChild(removed);
        },
        [](CBaseWidget& r) { return DownAt(r, 5, 5, 0); }, {}, false},
    {"DisabledAndRemovedSubtreesReceiveNothingInPassOne",
        [](CTree& t) {
            // The disabled parent did not ask for moves but its child did, so this checks that the
            // walk does not pass through a disabled widget to reach an asking one.
            CInputWidgetPtr disabled = t.Add("disabled", 0, 0, 10, 0);
            t.Add(*disabled, "under_disabled", 0, 0, 10, kMove);
            disabled->AddFlags(CBaseWidget::kDisabled);
            t.root->RemoveChild(t.Add("removed", 0, 0, 10, kMove));
        },
        [](CBaseWidget& r) { return MoveAt(r, 5, 5, 1); }, {}, false},
    {"PassOneSkipsTheOverrideOfAChildThatDidNotAsk",
        [](CTree& t) {
            // "box" asked for presses only, so its own override is left out, yet the walk goes on
            // to its child. The point is still converted through both: 20 - 10 - 5 = 5.
            CInputWidgetPtr box = t.Add("box", 10, 10, 30, kDown);
            box->passOn = true;
            t.Add(*box, "asking", 5, 5, 10, kMove)->answer = true;
            t.Add("other", 0, 0, 50, 0);
        },
        [](CBaseWidget& r) { return MoveAt(r, 20, 20, 1); }, {"asking move 5,5 0 p1"}, true},
    {"PassOneVisitsEveryAskingWidgetAndAddsUpTheResults",
        [](CTree& t) {
            // "b" is in front and answers false; "a" then answers true, which makes the whole
            // result true.
            t.Add("a", 0, 0, 10, kMove)->answer = true;
            t.Add("b", 0, 0, 10, kMove);
        },
        [](CBaseWidget& r) { return MoveAt(r, 5, 5, 1); }, {"b move 5,5 0 p1", "a move 5,5 0 p1"}, true},
    {"PassOneReachesAMaskedWidgetOutsideItsRectangle",
        [](CTree& t) {
            // Pass 1 has no hit test, so coordinates can be negative: 0 - 50 - 10 = -60 and 3 - 50
            // - 10 = -57.
            CInputWidgetPtr box = t.Add("box", 50, 50, 20, 0);
            t.Add(*box, "watcher", 10, 10, 5, kMove);
        },
        [](CBaseWidget& r) { return MoveAt(r, 0, 3, 1); }, {"watcher move -60,-57 0 p1"}, false},
    {"AChildScaledByTwoGetsItsOwnPoint",
        [](CTree& t) { t.Add("scaled", 100, 50, 10, 0)->SetTransform(Matrix(2, 0, 0, 2)); },
        [](CBaseWidget& r) { return DownAt(r, 110, 60, 0); }, {"scaled down 5,5 0 0 p0"}, false},
    // A quarter turn scaled by 2 maps (x, y) to (-2y, 2x): (-3, 5) comes back as
    // (2.5, 1.5) and (3, 5) as (2.5, -1.5), ties going away from zero.
    {"ARotatedChildGetsRoundedPoints",
        [](CTree& t) { t.Add("turned", 20, 20, 10, 0)->SetTransform(Matrix(0, 2, -2, 0)); },
        [](CBaseWidget& r) { return DownAt(r, 17, 25, 0); }, {"turned down 3,2 0 0 p0"}, false},
    {"NegativeTiesRoundAwayFromZero",
        [](CTree& t) { t.Add("turned", 20, 20, 10, kMove)->SetTransform(Matrix(0, 2, -2, 0)); },
        [](CBaseWidget& r) { return MoveAt(r, 23, 25, 1); }, {"turned move 3,-2 0 p1"}, false},
    {"AChildScaledToNothingIsNeverHit",
        [](CTree& t) {
            // With an x scale of 0 the matrix has no inverse, so there is no point to give "flat".
            // It is passed over although it lies in front and would consume.
            t.Add("back", 0, 0, 10, 0);
            CInputWidgetPtr flat = t.Add("flat", 0, 0, 10, kDown);
            flat->answer = true;
            flat->SetTransform(Matrix(0, 0, 0, 1));
        },
        [](CBaseWidget& r) { return DownAt(r, 0, 0, 0); }, {"back down 0,0 0 0 p0"}, false},
    {"AChildScaledToNothingIsSkippedInPassOne",
        [](CTree& t) {
            // A single zero scale, here in y, is enough to shut out the widget and its whole
            // subtree, even though both asked for moves.
            CInputWidgetPtr flat = t.Add("flat", 0, 0, 10, kMove);
            flat->passOn = true;
            t.Add(*flat, "under_flat", 0, 0, 10, kMove);
            flat->SetTransform(Matrix(1, 0, 0, 0));
            t.Add("plain", 0, 0, 10, kMove);
        },
        [](CBaseWidget& r) { return MoveAt(r, 1, 1, 1); }, {"plain move 1,1 0 p1"}, false},
    {"KeysGoToEveryAskingChildWithPassOneAndAreNotConsumed",
        [](CTree& t) {
            // The root is called with pass 0, but the children see pass 1. "box" has a zero mask
            // but holds an asking child and is called; "deaf" has neither and is not. The result
            // stays false although "a" and "inner" answer true.
            t.Add("a", 0, 0, 10, kKeyDown)->answer = true;
            t.Add("b", 0, 0, 10, kKeyDown);
            CInputWidgetPtr box = t.Add("box", 0, 0, 10, 0);
            box->passOn = true;
            t.Add(*box, "inner", 0, 0, 10, kKeyDown)->answer = true;
            t.Add("deaf", 0, 0, 10, kMove);
            t.Add("disabled", 0, 0, 10, kKeyDown)->AddFlags(CBaseWidget::kDisabled);
            t.Add("flat", 0, 0, 10, kKeyDown)->SetTransform(Matrix(0, 0, 0, 0));
        },
        [](CBaseWidget& r) { return r.OnKeyDown(65, 2, 77, 0); },
        // Keys need no point: a child scaled to nothing still gets them.
        {"flat keydown 65 2 77 p1", "box keydown 65 2 77 p1", "inner keydown 65 2 77 p1", "b keydown 65 2 77 p1",
            "a keydown 65 2 77 p1"},
        false},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Routing, ::testing::ValuesIn(kRoutingCases),
    [](const auto& info) { return std::string(info.param.name); });

// Every operation walks with its own kind bit and hands its arguments on unchanged: a
// child that asked for the kind gets it in pass 1, one that asked for all other kinds
// does not, and in pass 0 the child under the point gets it whatever its mask.
struct COperationCase {
    const char* name;
    // The event bit this operation has to look for in a child's mask.
    uint32_t kind;
    std::function<bool(CBaseWidget&, POINT, int)> call;
    std::string line; // after the widget's name and before the point
    std::string args; // after the point
};

void PrintTo(const COperationCase& c, std::ostream* out) { *out << c.name; }

class Operations : public ::testing::TestWithParam<COperationCase> {};

TEST_P(Operations, UseTheirKindAndPassTheirArgumentsOn)
{
    const COperationCase& c = GetParam();
    CTree tree;
    // "others" has every bit except the tested one, so an operation that checked the wrong bit
    // would call it and add a line.
    tree.Add("others", 0, 0, 1, ~c.kind);
    tree.Add("asking", 10, 10, 10, c.kind);
    // Splits keys from pointer events by value. This relies on the three key kinds being no
    // greater than kEventKeyUp and on the pointer kinds being greater.
    const bool pointer = c.kind > CBaseWidget::kEventKeyUp;
    EXPECT_FALSE(c.call(*tree.root, {15, 13}, 1));
    // The child stands at (10, 10), so (15, 13) reaches it as 5,3; a key line has no point.
    const std::string point = pointer ? " 5,3" : "";
    EXPECT_EQ(tree.log, Log{"asking " + c.line + point + c.args + " p1"});
    if (!pointer)
        return;
    tree.log.clear();
    // The second half needs a fresh tree whose only child asked for nothing. It is called because
    // (12, 19) is inside its 10 x 10 square, on the last row, and reaches it as 2,9.
    CTree hit;
    hit.Add("deaf", 10, 10, 10, 0)->answer = true;
    EXPECT_TRUE(c.call(*hit.root, {12, 19}, 0));
    EXPECT_EQ(hit.log, Log{"deaf " + c.line + " 2,9" + c.args + " p0"});
}

// The arguments within a case differ from one another, so swapped ones would change the line.
// Negative values check that the sign survives, and the fractions, such as 0.25, are exact in
// binary and print without rounding. 0x263A is logged in decimal as 9786.
const COperationCase kOperationCases[] = {
    {"Char", CBaseWidget::kEventChar, [](CBaseWidget& w, POINT, int p) { return w.OnChar(0x263A, 1, -5, p); },
        "char", " 9786 1 -5"},
    {"KeyDown", CBaseWidget::kEventKeyDown, [](CBaseWidget& w, POINT, int p) { return w.OnKeyDown(13, 4, 9, p); },
        "keydown", " 13 4 9"},
    {"KeyUp", CBaseWidget::kEventKeyUp, [](CBaseWidget& w, POINT, int p) { return w.OnKeyUp(27, 0, 3, p); }, "keyup",
        " 27 0 3"},
    {"MouseMove", CBaseWidget::kEventMouseMove,
        [](CBaseWidget& w, POINT at, int p) { return w.OnMouseMove(at, 3, p); }, "move", " 3"},
    {"MouseDown", CBaseWidget::kEventMouseDown,
        [](CBaseWidget& w, POINT at, int p) { return w.OnMouseDown(at, 2, 1, p); }, "down", " 2 1"},
    {"MouseUp", CBaseWidget::kEventMouseUp, [](CBaseWidget& w, POINT at, int p) { return w.OnMouseUp(at, 1, 6, p); },
        "up", " 1 6"},
    {"DoubleClick", CBaseWidget::kEventDoubleClick,
        [](CBaseWidget& w, POINT at, int p) { return w.OnDoubleClick(at, 5, p); }, "double", " 5"},
    {"MouseWheel", CBaseWidget::kEventMouseWheel,
        [](CBaseWidget& w, POINT at, int p) { return w.OnMouseWheel(at, -120, 2, p); }, "wheel", " -120 2"},
    {"Tap", CBaseWidget::kEventTap, [](CBaseWidget& w, POINT at, int p) { return w.OnTap(at, p); }, "tap", ""},
    {"ReservedGesture1", CBaseWidget::kEventReservedGesture1,
        [](CBaseWidget& w, POINT at, int p) { return w.OnReservedGesture1(at, p); }, "gesture1", ""},
    {"ReservedGesture2", CBaseWidget::kEventReservedGesture2,
        [](CBaseWidget& w, POINT at, int p) { return w.OnReservedGesture2(at, 44, p); }, "gesture2", " 44"},
    {"Swipe", CBaseWidget::kEventSwipe, [](CBaseWidget& w, POINT at, int p) { return w.OnSwipe(at, 3, p); }, "swipe",
        " 3"},
    {"Pinch", CBaseWidget::kEventPinch,
        [](CBaseWidget& w, POINT at, int p) { return w.OnPinch(at, 1.5f, 7, -8, p); }, "pinch", " 1.5 7 -8"},
    {"ReservedGesture3", CBaseWidget::kEventReservedGesture3,
        [](CBaseWidget& w, POINT at, int p) { return w.OnReservedGesture3(at, 0.25f, 1, 2, p); }, "gesture3",
        " 0.25 1 2"},
    {"Pan", CBaseWidget::kEventPan, [](CBaseWidget& w, POINT at, int p) { return w.OnPan(at, -2.5f, 3, p); }, "pan",
        " -2.5 3"},
};

INSTANTIATE_TEST_SUITE_P(All, Operations, ::testing::ValuesIn(kOperationCases),
    [](const auto& info) { return std::string(info.param.name); });

struct CHitCase {
    const char* name;
    float width;
    float height;
    POINT point;
    // Adds kRemoved to the widget before the test.
    bool removed;
    bool hit;
};

void PrintTo(const CHitCase& c, std::ostream* out) { *out << c.name; }

class HitTest : public ::testing::TestWithParam<CHitCase> {};

TEST_P(HitTest, IsInsideTheTruncatedSize)
{
    const CHitCase& c = GetParam();
    CTestWidgetPtr widget = Make("w", 1);
    widget->SetSize(c.width, c.height);
    // Set in every case, so the cases that hit also show that neither flag keeps a widget from
    // being hit.
    widget->AddFlags(CBaseWidget::kHidden | CBaseWidget::kDisabled);
    if (c.removed)
        widget->AddFlags(CBaseWidget::kRemoved);
    EXPECT_EQ(widget->HitTest(c.point), c.hit);
}

// A width of 10.9 counts as 10, so x 9 is the last column inside and 10 is already outside, though
// it is less than 10.9. The height of 5 gives rows 0 to 4. 1e30 does not fit a 32-bit integer,
// where a plain cast would be undefined, yet a point near the top of the range must be inside.
INSTANTIATE_TEST_SUITE_P(Cases, HitTest,
    ::testing::Values(CHitCase{"Origin", 10.9f, 5, {0, 0}, false, true},
        CHitCase{"LastColumnOfTheTruncatedWidth", 10.9f, 5, {9, 4}, false, true},
        CHitCase{"TruncatedWidthIsOutside", 10.9f, 5, {10, 0}, false, false},
        CHitCase{"HeightIsOutside", 10.9f, 5, {0, 5}, false, false},
        CHitCase{"Negative", 10.9f, 5, {-1, 2}, false, false},
        CHitCase{"RemovedHasNoSize", 10.9f, 5, {0, 0}, true, false},
        CHitCase{"HugeSizeHoldsTheRange", 1e30f, 1e30f, {2147483000, 7}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenToLocal, UndoesPositionAndTransformAndHasNoPointForASingularOne)
{
    CTestWidgetPtr widget = Make("w", 1);
    // Without a transform only the position is undone: x is 12 - 10.5 = 1.5 and y is 0 + 4 = 4.
    widget->SetPositionXY(10.5f, -4);
    EXPECT_EQ(widget->ScreenToLocal({12, 0})->x, 2) << "1.5 rounds away from zero";
    EXPECT_EQ(widget->ScreenToLocal({12, 0})->y, 4);
    EXPECT_EQ(widget->ScreenToLocal({9, 0})->x, -2) << "-1.5 rounds away from zero";
    zj::misc::CMatrix3 moved = Matrix(2, 0, 0, 4);
    // Matrix leaves the translation at zero, so it is written straight into the third row.
    moved.m[6] = 6;
    moved.m[7] = -8;
    widget->SetTransform(moved);
    // (12 - 10.5 - 6) / 2 = -2.25 and (0 + 4 + 8) / 4 = 3: the translation row is undone too.
    EXPECT_EQ(widget->ScreenToLocal({12, 0})->x, -2);
    EXPECT_EQ(widget->ScreenToLocal({12, 0})->y, 3);
    // The determinant is 1 * 4 - 2 * 2 = 0 although no entry is zero, so a check for zero scales
    // alone would miss it.
    widget->SetTransform(Matrix(1, 2, 2, 4));
    EXPECT_FALSE(widget->ScreenToLocal({12, 0}).has_value());
    // The product 1e-60 is far below the smallest float, so the determinant becomes 0 although
    // both scales are not.
    widget->SetTransform(Matrix(1e-30f, 0, 0, 1e-30f));
    EXPECT_FALSE(widget->ScreenToLocal({12, 0}).has_value()) << "a determinant that underflows to 0";
}

} // namespace
