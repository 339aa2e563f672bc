/*
 * Scrolls a single inner box along one axis inside a clipping box, by dragging or on request. Load
 * builds the inner box from the settings node; OnPan and OnMouseUp drive the state in m_state and
 * give the controller its target; Update steps the controller and moves the inner box by the
 * change in its output. m_offset holds that last output: a finger coordinate after a drag, the
 * inner box's position after ScrollTo, so what moves the box is a difference of two outputs.
 * Update steps in kDragging and kAnimating alone, and ScrollTo works from kIdle alone.
 */
#include "engine/gui/DragBoxWidget.h"

#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace zj::gui {

using zj::core::CSettingsGroup;
using zj::graphics::SaturatingTrunc;

namespace {

platform::POINT Truncated(float x, float y)
{
    return {SaturatingTrunc(x), SaturatingTrunc(y)};
}

// A node with the name and attributes of node but none of its children.
std::shared_ptr<CSettingsGroup> ShallowCopy(const CSettingsGroup& node)
{
    auto copy = std::make_shared<CSettingsGroup>(node.GetName());
    for (size_t i = 0; i < node.GetAttributeCount(); ++i) {
        const zj::core::CKeyString& key = node.GetAttributeKey(i);
        copy->SetAttribute(key, node.GetAttribute(key));
    }
    return copy;
}

std::shared_ptr<CSettingsGroup> DeepCopy(const CSettingsGroup& node)
{
    auto copy = std::make_shared<CSettingsGroup>();
    node.CopyTo(*copy);
    return copy;
}

// The inner box's node: the first element of "inner_box", or one made from the drag
// box's attributes placed at the origin; then the drag box's other elements.
std::shared_ptr<CSettingsGroup> InnerNode(const CSettingsGroup& node)
{
    const zj::res::CAssetKey innerBox("inner_box");
    std::shared_ptr<CSettingsGroup> inner;
    const CSettingsGroup* box = node.GetChild(innerBox, false);
    // Both null and the shared empty group mean that the node has no "inner_box".
    if (box != nullptr && box != &CSettingsGroup::GetEmptyGroup()) {
        inner = DeepCopy(*box->GetFirstChildOrEmpty());
    } else {
        // The copy keeps the drag box's name, by which Load knows not to create a widget of that
        // type from it. Place, size and id belong to the drag box itself and are replaced; the
        // other attributes carry over.
        inner = ShallowCopy(node);
        for (const char* name : {"abs_pos", "width", "height", "x", "y", "id"})
            inner->RemoveAttribute(zj::res::MakeKey(name));
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"abs_pos", "true"}, {"width", "0"},
                 {"height", "0"}, {"x", "0"}, {"y", "0"}, {"id", "box"}})
            inner->SetAttribute(zj::res::MakeKey(name), value);
    }
    // Elements beside "inner_box" become children of the inner box too, so they scroll with it.
    for (const CSettingsGroup* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (zj::res::KeyText(child->GetName()) != "inner_box")
            inner->AddChild(DeepCopy(*child), child->GetName());
    }
    return inner;
}

} // namespace

// The pan event is added to the caller's mask, since dragging rests on OnPan.
CDragBoxWidget::CDragBoxWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventPan)
{
}

CDragBoxWidget::CDragBoxWidget(const CDragBoxWidget& source)
    : CWidget(source)
    , m_parameters(source.m_parameters)
    , m_offset(source.m_offset)
    , m_threshold(source.m_threshold)
    , m_anchorLimit(source.m_anchorLimit)
    , m_stickMode(source.m_stickMode)
    , m_debugDraw(source.m_debugDraw)
    , m_scale(source.m_scale)
    , m_stopCallback(source.m_stopCallback)
    , m_startInset(source.m_startInset)
{
}

CDragBoxWidget::~CDragBoxWidget()
{
    m_stopCallback = nullptr;
    m_controller = nullptr;
}

// Without a layout box the axis is horizontal.
bool CDragBoxWidget::IsHorizontal() const
{
    const CLayoutBoxPtr box = GetLayoutBox();
    return !box || box->IsHorizontal();
}

CBaseWidget& CDragBoxWidget::Inner()
{
    return GetChildIterator().size() == 1 ? *GetChildIterator().front() : *this;
}

void CDragBoxWidget::MoveInner(float delta)
{
    if (GetChildIterator().size() != 1)
        return;
    CWidget& inner = *GetChildIterator().front();
    const CVector2 at = inner.GetPosition(false);
    if (IsHorizontal())
        inner.SetPositionXY(at.x + delta, at.y);
    else
        inner.SetPositionXY(at.x, at.y + delta);
}

void CDragBoxWidget::StartController(float target, float start)
{
    m_controller = std::make_shared<zj::misc::CPid<float>>(m_parameters, target, start);
}

// The controller from the drag, or from the animation that was caught, is kept; SetSnapTarget
// gives it a new target or leaves the old one.
void CDragBoxWidget::EndDrag()
{
    m_state = kAnimating;
    SetSnapTarget();
}

bool CDragBoxWidget::OnPan(const platform::POINT& point, float, int32_t state, int pass)
{
    if (m_dragLocked)
        return false;
    // In later passes the pan is never consumed; they serve to notice that the finger has left the
    // box.
    if (pass != 0) {
        if (HitTest(point))
            return false;
        // The pan left the box: the drag ends here and does not come back.
        if (m_state == kMoved)
            m_state = kIdle;
        else if (m_state == kDragging || m_state == kCaught)
            EndDrag();
        return false;
    }
    const int32_t c = IsHorizontal() ? point.x : point.y;
    // State 1 begins a pan, 2 moves it, and 3 or 0 ends it. A press during an animation gives
    // kCaught, in which Update no longer steps, so the content holds still under the finger.
    if (state == 1) {
        if (m_state == kIdle || m_state == kAnimating) {
            m_state = m_state == kIdle ? kTouched : kCaught;
            m_lastCoordinate = c;
        }
    } else if (state == 2) {
        if (m_state == kTouched)
            m_state = kMoved;
        if (m_state == kMoved || m_state == kCaught) {
            // m_lastCoordinate stays at the press until the threshold is reached, so slow steps
            // add up. With threshold 10 and a press at 100, 104 and 109 wait and 110 starts the
            // drag, with the controller going from 100 to 110. The 64-bit difference cannot
            // overflow.
            const uint64_t moved = std::llabs(static_cast<int64_t>(m_lastCoordinate) - c);
            if (moved < static_cast<uint32_t>(m_threshold))
                return true;
            m_state = kDragging;
            m_offset = static_cast<float>(m_lastCoordinate);
            m_forward = m_lastCoordinate <= c;
            m_lastCoordinate = c;
            StartController(static_cast<float>(c), m_offset);
        } else if (m_state == kDragging) {
            m_forward = m_lastCoordinate <= c;
            m_lastCoordinate = c;
            // The controller exists here: kDragging is entered together with StartController, and
            // Update drops the controller in kAnimating alone.
            m_controller->SetTarget(static_cast<float>(c));
        }
    } else if (state == 3 || state == 0) {
        if (m_state == kMoved)
            m_state = kIdle;
        else if (m_state == kDragging || m_state == kCaught)
            EndDrag();
    }
    return true;
}

bool CDragBoxWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // A press that never became a drag ends here. In kCaught the finger stopped an animation
    // without passing the threshold, so the box must be sent on to a snap target or it would stay
    // where it was caught.
    if (m_state == kTouched)
        m_state = kIdle;
    else if (m_state == kCaught)
        EndDrag();
    return CWidget::OnMouseUp(point, button, modifiers, pass);
}

// Finds the first child start visible in the box and gives the distance from the start inset to
// it. With box 100, content 320, children every 80, inset 0 and the inner box at -50, the starts
// are -50, 30, 110 and 190; 30 is inside, so move is 30.
bool CDragBoxWidget::ScanStarts(float& move)
{
    CBaseWidget& inner = Inner();
    const CVector2 at = inner.GetPosition(false);
    const float B = Along(GetSize());
    const float S = Along(inner.GetSize());
    const float P = Along(at);
    // One past the box's length, so a start inside the box is smaller.
    float K = B + 1;
    float J = 0;
    float N = 0;
    for (const CWidgetPtr& child : inner.GetChildIterator()) {
        const CVector2 position = child->GetPosition(false);
        J = std::max(J, Along(position));
        const CVector2 q{at.x + position.x, at.y + position.y};
        if (HitTest(Truncated(q.x, q.y))) {
            K = std::min(K, Along(q));
            N = Along(position);
        }
    }
    // No snap when the child found is the one that starts farthest along, when the content from K
    // onwards would not fill the box, or when the inner box is not scrolled past its start.
    if (N != J && B - (S + P - K) < 0 && P < 0) {
        move = K - m_startInset;
        return true;
    }
    return false;
}

// Like ScanStarts, but picks the child whose end is the first one visible and measures to that
// child's start, so a child cut off at the near side comes back whole. In the same example the
// ends are 30, 110, 190 and 270; 30 is inside, its child starts at -50, and move is -50.
bool CDragBoxWidget::ScanEnds(float& move)
{
    CBaseWidget& inner = Inner();
    const CVector2 at = inner.GetPosition(false);
    const float B = Along(GetSize());
    const float S = Along(inner.GetSize());
    const float P = Along(at);
    float K = B + 1;
    float J = 0;
    float N = 0;
    float R = 0;
    for (const CWidgetPtr& child : inner.GetChildIterator()) {
        const CVector2 position = child->GetPosition(false);
        J = std::max(J, Along(position));
        const CVector2 q{at.x + position.x, at.y + position.y};
        const CVector2 size = child->GetSize();
        const CVector2 e{q.x + size.x, q.y + size.y};
        // The cross coordinate is fixed at 1, so the test depends on the position along the axis.
        const platform::POINT test = IsHorizontal() ? Truncated(e.x, 1) : Truncated(1, e.y);
        if (HitTest(test) && K > Along(e)) {
            K = Along(e);
            R = Along(q);
            N = Along(position);
        }
    }
    if (N != J && B - (S + P - R) < 0 && P < 0) {
        move = R - m_startInset;
        return true;
    }
    return false;
}

// Turns a wanted shift of the inner box into a controller target. Update moves the box by the
// change of m_offset, so a target of O - M moves it by -M in all.
void CDragBoxWidget::SetSnapTarget()
{
    if (!m_controller)
        return;
    CBaseWidget& inner = Inner();
    const float B = Along(GetSize());
    const float S = Along(inner.GetSize());
    const float P = Along(inner.GetPosition(false));
    const float O = m_offset;
    // Content that fits in the box goes back to position 0.
    if (B >= S) {
        m_controller->SetTarget(O - P);
        return;
    }
    bool scanStarts = false;
    switch (m_stickMode) {
    case kStickUpLeft: scanStarts = true; break;
    case kStickDownRight: scanStarts = false; break;
    case kStickByWay: scanStarts = !m_forward; break;
    default: return; // glides to where the finger was last
    }
    float M = 0;
    // Without a child to snap to, the content goes to the box's start or end. With box 100,
    // content 300 and position -250, M is -50, so the inner box moves to -200 and ends at 100.
    if (!(scanStarts ? ScanStarts(M) : ScanEnds(M)))
        M = P > 0 ? P : S - B + P;
    const float A = static_cast<float>(m_anchorLimit);
    // The snap is taken when it is at most about one box length and within the anchor limit plus
    // the start inset, in either direction.
    if (B + 1 > M && A + m_startInset >= std::fabs(M)) {
        m_controller->SetTarget(O - M);
        return;
    }
    // Too far from a page boundary: only the viewport's bounds hold.
    if (S + P > B && P < 0)
        return;
    // Pulls the content's end up to the box's end, or its start back to the box's start.
    m_controller->SetTarget(P < 0 ? O + (B - (S + P)) : O - P);
}

void CDragBoxWidget::Update()
{
    CWidget::Update();
    if ((m_state != kDragging && m_state != kAnimating) || !m_controller)
        return;
    m_controller->Step(m_offset);
    const float output = m_controller->GetOutput();
    MoveInner(output - m_offset);
    m_offset = output;
    // The order matters: the target is read before the controller is dropped, and both state and
    // controller are reset before the callback, so the callback can call ScrollTo, which needs
    // kIdle, without its new controller being thrown away.
    if (m_state == kAnimating && m_controller->IsSettled()) {
        m_state = kIdle;
        MoveInner(m_controller->GetTarget() - m_offset); // the last jump, at most the tolerance
        m_controller = nullptr;
        if (m_stopCallback)
            m_stopCallback();
    }
}

void CDragBoxWidget::Render(zj::graphics::CRenderer& renderer)
{
    if (m_debugDraw) {
        const CVector2 size = GetSize();
        const CVector2 corners[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
        for (int i = 0; i < 4; ++i)
            renderer.DrawLine(corners[i], corners[(i + 1) % 4], GetColor());
    }
    CWidget::Render(renderer);
}

// Null when no start lies inside, as when a child longer than the box is scrolled to its middle.
CWidgetPtr CDragBoxWidget::GetCurrentPage()
{
    CBaseWidget& inner = Inner();
    const CVector2 at = inner.GetPosition(false);
    CWidgetPtr page;
    for (const CWidgetPtr& child : inner.GetChildIterator()) {
        const CVector2 position = child->GetPosition(false);
        if (HitTest(Truncated(at.x + position.x, at.y + position.y)))
            page = child;
    }
    return page;
}

// The child's position must be relative to the inner box. A child at 240 asks for the inner box at
// -240, which ScrollTo then limits.
void CDragBoxWidget::ScrollToChild(CBaseWidget* child, bool immediate)
{
    if (child != nullptr && !GetChildIterator().empty())
        ScrollTo(-Along(child->GetPosition(false)), immediate);
}

void CDragBoxWidget::ScrollTo(float position, bool immediate)
{
    if (m_state != kIdle)
        return;
    CBaseWidget& inner = Inner();
    const float B = Along(GetSize());
    const float S = Along(inner.GetSize());
    if (position >= 0)
        position = 0;
    else if (B - (S + position) > 0)
        position = B - S;
    m_offset = Along(inner.GetPosition(false));
    // An immediate scroll stays idle and does not run the stop callback.
    if (immediate) {
        MoveInner(position - m_offset);
        return;
    }
    m_state = kAnimating;
    StartController(position, m_offset);
}

// Runs twice in Load, first for the template and then for the node, so a value in the node
// replaces the template's. An unknown "stick_mode" gives kStickNone.
void CDragBoxWidget::ReadSettings(const CSettingsGroup& node)
{
    ReadAttributeFloat(node, "kp", m_parameters.kp);
    ReadAttributeFloat(node, "kd", m_parameters.kd);
    ReadAttributeFloat(node, "ki", m_parameters.ki);
    ReadAttributeFloat(node, "error", m_parameters.tolerance);
    ReadAttributeInt(node, "threshold", m_threshold);
    int32_t limit = 0;
    if (ReadAttributeInt(node, "anchor_limit", limit))
        m_anchorLimit = static_cast<uint32_t>(limit);
    ReadAttributeBool(node, "debug_draw", m_debugDraw);
    if (const std::string* mode = FindWidgetAttribute(node, "stick_mode")) {
        m_stickMode = *mode == "upleft" ? kStickUpLeft
            : *mode == "downright"      ? kStickDownRight
            : *mode == "byway"          ? kStickByWay
                                        : kStickNone;
    }
    ReadAttributeFloat(node, "scale", m_scale);
}

void CDragBoxWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    // The base class gets the node without its children; they belong to the inner box and would
    // otherwise be loaded into the drag box as well.
    CWidget::Load(*ShallowCopy(node), templates);

    const std::shared_ptr<CSettingsGroup> innerNode = InnerNode(node);
    const zj::core::CKeyString& innerName = innerNode->GetName();
    CWidgetPtr inner;
    // A node with the drag box's own name is the copy made by InnerNode. Creating that type from
    // it would nest drag boxes without end, so it becomes a plain widget.
    if (zj::res::KeyText(innerName) != zj::res::KeyText(node.GetName()) && IsWidgetTypeRegistered(innerName))
        inner = CreateWidget(innerName);
    if (!inner)
        inner = new CWidget(zj::res::EmptyKey(), 0, 0);
    inner->Load(*innerNode, templates);
    inner->UpdateLayoutFlat();
    AddChild(inner);
    const CInsets insets = inner->GetInsets();
    m_startInset = IsHorizontal() ? insets.left : insets.top;
    UpdateLayoutFlat();

    // The default limit is half the box's length, 160 for a width of 321. It needs the layout done
    // above and must come before ReadSettings, so that "anchor_limit" can replace it.
    m_anchorLimit = static_cast<uint32_t>(SaturatingTrunc(Along(GetSize()))) >> 1;
    const std::string* templateId = FindWidgetAttribute(node, "drag_box_template");
    const CSettingsGroup* found = templates.GetChildByAttribute(zj::res::MakeKey("drag_box_template"),
        zj::res::MakeKey("id"), templateId ? *templateId : std::string(), false);
    ReadSettings(found ? *found : CSettingsGroup::GetEmptyGroup());
    ReadSettings(node);

    // The scale is known once both settings nodes are read.
    zj::misc::CMatrix3 transform;
    transform.MakeScale(m_scale, m_scale);
    SetTransform(transform);
    AddFlags(kClip);
}

} // namespace zj::gui
