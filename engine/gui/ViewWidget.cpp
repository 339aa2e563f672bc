/*
 * Maps a content widget into a view through a camera that holds a centre position and a scale,
 * each with its own controllers. Load reads the camera settings, builds the content widget and
 * fits the camera; gestures then reach Pan and Zoom with immediate changes. These mark the
 * transform dirty, and the next Update hands the rebuilt matrix to the content widget. View size,
 * content size and scale limits must be in place before Fit, because every clamp is computed from
 * them.
 */
#include "engine/gui/ViewWidget.h"

#include "engine/core/Format.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace zj::gui {

using zj::core::CSettingsGroup;
using zj::misc::CMatrix3;

namespace {

// Treats the point as a row vector, so the translation sits in m[6] and m[7].
CVector2 Apply(const CVector2& point, const CMatrix3& matrix)
{
    const float* m = matrix.m;
    return {point.x * m[0] + point.y * m[3] + m[6], point.x * m[1] + point.y * m[4] + m[7]};
}

// The low scale bound of one axis: the minimum, or the fit when larger. An empty
// content has no fit, which would be infinite or not a number.
float LowScale(float minimum, float view, float content)
{
    return content > 0 ? std::max(minimum, view / content) : minimum;
}

// The fit can exceed the maximum, and std::clamp is undefined for a reversed range. View 1024 over
// content 512 gives a low of 2; with a maximum of 1 the range becomes 1 to 2.
float ClampAxis(float value, float low, float high)
{
    if (low > high)
        std::swap(low, high);
    return std::clamp(value, low, high);
}

} // namespace

// The content point at lands in the middle of the view. With a view 1024 wide, at.x 512 and a
// scale of 2, content x 0 goes to -512, then -1024, then -512.
CMatrix3 CViewCamera::BuildTransform(const CVector2& at, const CVector2& by) const
{
    CMatrix3 transform;
    CMatrix3 scaling;
    CMatrix3 centring;
    transform.MakeTranslation(-at.x, -at.y);
    scaling.MakeScale(by.x, by.y);
    centring.MakeTranslation(viewSize.x * 0.5f, viewSize.y * 0.5f);
    transform.MultiplyInPlace(scaling);
    transform.MultiplyInPlace(centring);
    return transform;
}

CMatrix3 CViewCamera::GetTransform(bool clearDirty)
{
    if (clearDirty)
        dirty = false;
    return BuildTransform(position.value, scale.value);
}

// Uses the values of this moment, not the destinations, so the answer matches what is displayed
// while a controller is still running.
CVector2 CViewCamera::ScreenToContent(const CVector2& point) const
{
    CMatrix3 inverse;
    CMatrix3::Invert(inverse, BuildTransform(position.value, scale.value));
    return Apply(point, inverse);
}

bool CViewCamera::ClampScale(CVector2& value) const
{
    // The old value is kept for the comparison; differences below FLT_EPSILON count as no change.
    const CVector2 before = value;
    value.x = ClampAxis(value.x, LowScale(minScale.x, viewSize.x, contentSize.x), maxScale.x);
    value.y = ClampAxis(value.y, LowScale(minScale.y, viewSize.y, contentSize.y), maxScale.y);
    return std::fabs(value.x - before.x) >= FLT_EPSILON || std::fabs(value.y - before.y) >= FLT_EPSILON;
}

// Finds where the content's two corners would appear and moves at so that an edge inside the view
// goes back to the view's edge. With view and content 1024 wide and a scale of 2, at.x 100 puts
// the left edge at 312, so at.x becomes 256. One edge per axis is corrected, the left or top one
// first.
void CViewCamera::ClampPosition(CVector2& at, bool useDestinationScale) const
{
    const CVector2 s = useDestinationScale ? scale.GetDestination() : scale.value;
    const CMatrix3 transform = BuildTransform(at, s);
    const CVector2 origin = Apply({0, 0}, transform);
    const CVector2 corner = Apply(contentSize, transform);
    if (origin.x > 0)
        at.x = viewSize.x * 0.5f / s.x;
    else if (viewSize.x > corner.x)
        at.x = contentSize.x - viewSize.x * 0.5f / s.x;
    if (origin.y > 0)
        at.y = viewSize.y * 0.5f / s.y;
    else if (viewSize.y > corner.y)
        at.y = contentSize.y - viewSize.y * 0.5f / s.y;
}

// The delta is in view pixels and is divided by the scale: 100 pixels at scale 2 move the position
// by 50. The fill and work-area modes ignore panning and keep their fitted position.
void CViewCamera::Pan(const CVector2& delta, bool immediate)
{
    if (scaleMode != kModeScale)
        return;
    CVector2 to{position.value.x + delta.x / scale.value.x, position.value.y + delta.y / scale.value.y};
    ClampPosition(to, true);
    if (immediate) {
        position.value = to;
        dirty = true;
    } else {
        position.SetTarget(to);
    }
}

// Keeps the content under point in place by panning away the shift that the new scale causes. View
// width 1024, position 512, scale 1 and point 768: at scale 2 that content would appear at 1024,
// so Pan gets 256 and moves the position by 128 to 640, which shows it at 768 again.
void CViewCamera::Zoom(const CVector2& point, float factor, bool immediate)
{
    if (scaleMode != kModeScale)
        return;
    const CVector2 content = ScreenToContent(point);
    CVector2 to{scale.value.x * factor, scale.value.y * factor};
    ClampScale(to);
    // Where the content point will appear at the new scale.
    const CVector2 shown = Apply(content, BuildTransform(position.value, to));
    // In the immediate case the scale has to be stored before Pan runs, because Pan divides its
    // delta by scale.value.
    if (immediate) {
        scale.value = to;
        dirty = true;
    } else {
        scale.SetTarget(to);
    }
    Pan({shown.x - point.x, shown.y - point.y}, immediate);
}

// Fill stretches each axis on its own, work-area uses the larger factor for both so the
// proportions stay, and scale mode starts from 1. With a view of 1024x768, content of 2048x768 and
// minimums of 0.1, fill gives 0.5 and 1 while work-area gives 1 and 1, before clamping.
void CViewCamera::Fit(bool immediate)
{
    CVector2 centre{contentSize.x * 0.5f, contentSize.y * 0.5f};
    CVector2 to{1, 1};
    if (scaleMode == kModeFill) {
        to = {LowScale(minScale.x, viewSize.x, contentSize.x), LowScale(minScale.y, viewSize.y, contentSize.y)};
    } else if (scaleMode == kModeWorkArea) {
        // The work area is x, y, width and height, so its middle is the start plus half the
        // length.
        centre = {workArea[0] + workArea[2] * 0.5f, workArea[1] + workArea[3] * 0.5f};
        const float both = std::max(
            LowScale(minScale.x, viewSize.x, contentSize.x), LowScale(minScale.y, viewSize.y, contentSize.y));
        to = {both, both};
    }
    ClampScale(to);
    if (immediate) {
        scale.value = to;
        scale.StopPids();
        // Here the new scale is already in scale.value; in the branch below it is so far just the
        // destination, hence the other flag.
        ClampPosition(centre, false);
        position.value = centre;
        position.StopPids();
        dirty = true;
    } else {
        scale.SetTarget(to);
        ClampPosition(centre, true);
        position.SetTarget(centre);
    }
}

void CViewCamera::Update()
{
    // Tested before stepping, so the step that ends a run still marks the transform dirty and its
    // final value reaches the content.
    if (scale.IsRunning() || position.IsRunning())
        dirty = true;
    scale.UpdatePids();
    position.UpdatePids();
}

CViewWidget::CViewWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
    m_camera.scaleMode = CViewCamera::kModeScale;
    m_content = new CWidget(zj::core::kViewPartBox, 0, 0);
    m_content->SetNameFromLayout(false);
    AddChild(m_content);
}

// The content pointer stays null in the copy until BindParts finds the copied child; Update leaves
// the transform alone meanwhile.
CViewWidget::CViewWidget(const CViewWidget& source)
    : CWidget(source), m_camera(source.m_camera), m_lastPinchScale(source.m_lastPinchScale)
{
}

CViewWidget::~CViewWidget()
{
    m_content = nullptr;
    m_camera.scale.StopPids();
    m_camera.position.StopPids();
}

void CViewWidget::BindParts(CBaseWidget*)
{
    // Looks for the name given to the content in the constructor and in Load, so the three places
    // must agree.
    m_content = FindChildWidget(zj::core::kViewPartBox, false);
}

// The base class gets the gesture first, and the camera moves if it was not consumed there. State
// 2 is a continued drag; other states just record the starting point. The delta is old minus new,
// because moving the camera left makes the content follow a finger going right.
bool CViewWidget::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    if (CWidget::OnPan(point, velocity, state, pass))
        return true;
    if (pass != 0)
        return false;
    const CVector2 at{static_cast<float>(point.x), static_cast<float>(point.y)};
    if (state == 2)
        m_camera.Pan({m_lastPanPoint.x - at.x, m_lastPanPoint.y - at.y}, true);
    m_lastPanPoint = at;
    return true;
}

bool CViewWidget::OnPinch(const platform::POINT& point, float scale, int32_t value, int32_t state, int pass)
{
    if (CWidget::OnPinch(point, scale, value, state, pass))
        return true;
    if (pass != 0)
        return false;
    // The gesture reports a running scale, so the step is the ratio to the previous report: 1.2
    // followed by 1.5 zooms by 1.25.
    if (state == 2)
        m_camera.Zoom({static_cast<float>(point.x), static_cast<float>(point.y)}, scale / m_lastPinchScale, true);
    m_lastPinchScale = scale;
    return true;
}

// Called for the template and then for the node. A float attribute that is absent or not a number
// leaves its field as it was, so the template's value survives unless the node gives its own.
void CViewWidget::ReadCamera(const CSettingsGroup& node)
{
    zj::misc::CPidParameters& scale = m_camera.scale.parameters;
    zj::misc::CPidParameters& move = m_camera.position.parameters;
    ReadAttributeFloat(node, "scale_kp", scale.kp);
    ReadAttributeFloat(node, "scale_ki", scale.ki);
    ReadAttributeFloat(node, "scale_kd", scale.kd);
    ReadAttributeFloat(node, "scale_error", scale.tolerance);
    ReadAttributeFloat(node, "move_kp", move.kp);
    ReadAttributeFloat(node, "move_ki", move.ki);
    ReadAttributeFloat(node, "move_kd", move.kd);
    ReadAttributeFloat(node, "move_error", move.tolerance);
    CSettingsGroup::ReadAttributeVector(node, zj::res::CAssetKey("min_scale"), m_camera.minScale);
    CSettingsGroup::ReadAttributeVector(node, zj::res::CAssetKey("max_scale"), m_camera.maxScale);
    if (const std::string* type = FindWidgetAttribute(node, "scale_type")) {
        if (*type == "fill")
            m_camera.scaleMode = CViewCamera::kModeFill;
        else if (*type == "work-area")
            m_camera.scaleMode = CViewCamera::kModeWorkArea;
        else if (*type == "scale")
            m_camera.scaleMode = CViewCamera::kModeScale;
    }
    if (const std::string* area = FindWidgetAttribute(node, "work_area"))
        zj::core::ParseFloats(*area, m_camera.workArea, 4);
    CSettingsGroup::ReadAttributeVector(node, zj::res::CAssetKey("content_size"), m_camera.contentSize);
}

void CViewWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    // A second Load starts afresh; without this the old content widget would stay beside the new
    // one.
    RemoveAllChildren(false);
    m_content = nullptr;

    const std::string* templateId = FindWidgetAttribute(node, "view_widget_template");
    const CSettingsGroup* found = templates.GetChildByAttribute(zj::res::CAssetKey("view_widget_template"),
        zj::res::CAssetKey("id"), templateId ? std::string_view(*templateId) : std::string_view(), false);
    if (found != nullptr)
        ReadCamera(*found);
    ReadCamera(node);

    // The widget part from the name and attributes alone: the children go to the content.
    CSettingsGroup own(node.GetName());
    for (size_t i = 0; i < node.GetAttributeCount(); ++i) {
        const zj::core::CKeyString& key = node.GetAttributeKey(i);
        own.SetAttribute(key, node.GetAttribute(key));
    }
    CWidget::Load(own, templates);
    // Taken after the base class has loaded the attributes and before Fit, which needs the view's
    // size.
    m_camera.viewSize = GetSize();

    CSettingsGroup contentNode;
    node.CopyTo(contentNode);
    // These place and name the view itself; left in, they would give the content the view's id and
    // offset it within the view. Width and height are replaced by the content size for the same
    // reason.
    for (const char* dropped : {"id", "x", "y", "anchor"})
        contentNode.RemoveAttribute(zj::res::MakeKey(dropped));
    contentNode.SetAttribute(zj::res::CAssetKey("width"), zj::core::FloatToString(m_camera.contentSize.x));
    contentNode.SetAttribute(zj::res::CAssetKey("height"), zj::core::FloatToString(m_camera.contentSize.y));
    contentNode.SetAttribute(zj::res::CAssetKey("abs_pos"), "true");

    m_content = new CWidget(zj::core::kViewPartBox, 0, 0);
    m_content->SetNameFromLayout(false);
    m_content->Load(contentNode, templates);
    AddChild(m_content);
    if (CLayoutBoxPtr box = GetLayoutBox(); box && m_content->GetLayoutBox())
        box->AddChildBox(m_content->GetLayoutBox());

    m_camera.Fit(true);
}

void CViewWidget::Update()
{
    CWidget::Update();
    m_camera.Update();
    // While there is no content the flag is left set, so the first Update that has one applies the
    // transform.
    if (m_content && m_camera.dirty)
        m_content->SetTransform(m_camera.GetTransform(true));
}

} // namespace zj::gui
