/*
 * Turns mouse input into a small state machine and draws the widget scaled by whichever effect
 * applies. A press starts in OnMouseDown, which stores the state and the screen position, is
 * cancelled by OnMouseMove when the pointer leaves, and ends in OnMouseUp, which calls Press if
 * both still hold. Update advances the effect objects by the frame time and Render reads their
 * factors. m_state is the button's own state; GetState lays blocking by ancestors over it without
 * changing it.
 */
#include "game/ui/Button.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/Matrix3.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/ui/AnimatedValues.h"
#include "game/ui/ConfiguredTime.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/LayoutText.h"

#include <cmath>

namespace game::ui {

namespace {

using zj::gui::FindWidgetAttribute;
using zj::gui::ReadAttributeFloat;
using zj::res::MakeKey;

constexpr int32_t kHandCursor = 101;
// Either flag on an ancestor is enough to block the button.
constexpr uint32_t kAncestorBlocked = zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled;

// The entry of "effects.config" with that name; the shared null when there is none.
const Value& EffectEntry(const std::string& name)
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const Value kNone;
    const Value& config = GetProjectConfig("effects.config");
    if (config.GetType() != Value::ValueTypeObject || !config.HasKey(name))
        return kNone;
    return config[name];
}

float Member(const Value& entry, const char* name)
{
    // An entry that is no object, such as the shared null, gives 0 for every member, so an unknown
    // effect name yields parameters of all zeros instead of failing.
    return entry.GetType() == Value::ValueTypeObject && entry.HasKey(name) ? entry[name].AsFloat() : 0.0f;
}

// A time of the entry in seconds, held to 0 .. 24 h; 0 when it has none.
float TimeMember(const Value& entry, const char* name)
{
    return entry.GetType() == Value::ValueTypeObject && entry.HasKey(name) ? ui::ConfiguredFractionalSeconds(entry[name], name)
                                                                           : 0.0f;
}

std::unique_ptr<CButton::CIdleParams> ReadIdleParams(const std::string& name)
{
    const Value& entry = EffectEntry(name);
    auto params = std::make_unique<CButton::CIdleParams>();
    params->time = TimeMember(entry, "time");
    params->vertical = Member(entry, "vertical");
    params->horizontal = Member(entry, "horizontal");
    params->delay = TimeMember(entry, "delay");
    return params;
}

std::unique_ptr<CButton::CScaleParams> ReadScaleParams(const std::string& name)
{
    const Value& entry = EffectEntry(name);
    auto params = std::make_unique<CButton::CScaleParams>();
    params->delay = TimeMember(entry, "delay");
    params->time = TimeMember(entry, "time");
    params->scaleLow = Member(entry, "scale_low");
    params->scaleHigh = Member(entry, "scale_high");
    return params;
}

// The percent of the size that a pixel amplitude is; an axis of no size gets none.
float PercentOf(float pixels, float size)
{
    // Pulse amplitudes are configured in pixels but used as percentages: 5 pixels on a width of
    // 200 give 2.5. The test keeps a button without a size from dividing by zero.
    return size > 0 ? 100 * pixels / size : 0;
}

} // namespace

// Moves and releases are added to the caller's mask because a press or hover must also end when
// the pointer is no longer over the button.
CButton::CButton(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove | kEventMouseUp)
{
}

CButton::~CButton() = default;

void CButton::SetSizeEx(float width, float height, bool deep)
{
    CWidget::SetSizeEx(width, height, deep);
    // The bounce is configured in pixels but hands out factors, so it has to learn of each size
    // change. The size is read back so that it matches what the base class kept.
    if (m_bounce) {
        const zj::misc::CVector2 size = GetSize();
        m_bounce->UpdateForSize(size.x, size.y);
    }
}

void CButton::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    if (m_bounce) {
        const zj::misc::CVector2 size = GetSize();
        m_bounce->UpdateForSize(size.x, size.y);
    }
}

void CButton::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);

    // A borrowed pointer, found after the base class has loaded. It is null when the child is
    // missing or is not a CImage, and the code that uses it checks for that.
    m_picture = dynamic_cast<CImage*>(FindChild(MakeKey("image_button"), false).get());
    ReadAttributeFloat(node, "press_scale", m_pressScale);
    float scale = 0;
    if (ReadAttributeFloat(node, "scale", scale)) {
        m_mirrorX = scale;
        m_mirrorY = scale;
    }
    if (const std::string* bounce = FindWidgetAttribute(node, "bounce"); bounce && *bounce == "true")
        m_bounce = std::make_unique<ButtonBounce>();
    // The amplitudes are used only when "bounce" is "true", which is why that attribute is read
    // first. They mean nothing without a size, so the present one is passed on at once.
    if (const std::string* params = FindWidgetAttribute(node, "bounce_params"); params && m_bounce) {
        m_bounce->LoadPixelAmplitudes(*params);
        const zj::misc::CVector2 size = GetSize();
        m_bounce->UpdateForSize(size.x, size.y);
    }
    if (const std::string* align = FindWidgetAttribute(node, "press_align"))
        ReadNumberPair(*align, m_pressAnchorX, m_pressAnchorY);
    // The parameters are kept apart from the running pulse, because the pulse is thrown away by a
    // press and at the end of each cycle and is then built anew from them.
    if (const std::string* effect = FindWidgetAttribute(node, "normal_effect"); effect && !effect->empty()) {
        m_idleParams = ReadIdleParams(*effect);
        StartIdlePulse(true);
    }
    if (const std::string* effect = FindWidgetAttribute(node, "mouse_down_effect"); effect && !effect->empty())
        m_pressParams = ReadScaleParams(*effect);
    if (const std::string* effect = FindWidgetAttribute(node, "mouse_up_effect"); effect && !effect->empty())
        m_releaseParams = ReadScaleParams(*effect);
    const std::string* sound = FindWidgetAttribute(node, "sound_on_press");
    const std::string soundText = sound ? *sound : std::string();
    m_pressSound.AssignN(zj::core::CKeyString::kNarrow, soundText.data(), soundText.size());
    if (const std::string* doubleClick = FindWidgetAttribute(node, "enable_double_click"))
        m_doubleClick = *doubleClick == "true";
}

// Does nothing without idle parameters, so callers need not check. The percentages are worked out
// from the size at this moment; a later resize shows from the next restart on.
void CButton::StartIdlePulse(bool first)
{
    if (!m_idleParams)
        return;
    const zj::misc::CVector2 size = GetSize();
    m_idle = std::make_unique<ButtonPulse>(PercentOf(m_idleParams->vertical, size.y),
        PercentOf(m_idleParams->horizontal, size.x), first ? m_idleParams->delay : 0.0f, m_idleParams->time);
}

float CButton::GetPulseXFactor() const
{
    return m_idle ? m_idle->GetXFactor() : 1.0f;
}

float CButton::GetPulseYFactor() const
{
    return m_idle ? m_idle->GetYFactor() : 1.0f;
}

std::u16string CButton::GetText()
{
    // The caption is looked up on each call, so a replaced or missing child is no problem: without
    // a label the text is empty and SetText has no effect.
    if (auto* label = dynamic_cast<CLabel*>(FindChild(MakeKey("text_button"), false).get()))
        return label->GetText();
    return std::u16string();
}

void CButton::SetText(const std::u16string& text)
{
    if (auto* label = dynamic_cast<CLabel*>(FindChild(MakeKey("text_button"), false).get()))
        label->SetText(text);
}

zj::graphics::CImage CButton::GetImage()
{
    return m_picture ? m_picture->GetImage() : zj::graphics::CImage();
}

void CButton::SetImageObject(const zj::graphics::CImage& image)
{
    if (m_picture)
        m_picture->SetImageObject(image);
}

void CButton::SetImage(const zj::core::CKeyString& imageId)
{
    if (m_picture)
        m_picture->SetImage(imageId);
}

int32_t CButton::GetState()
{
    // A button that is pressed while an ancestor gets blocked reports 3 here but keeps its stored
    // state, which shows again once the ancestor is free.
    return IsEnabled() ? m_state : kStateDisabled;
}

void CButton::Press()
{
    if (GetState() != kStateDisabled)
        OnPressed();
}

bool CButton::IsEnabled()
{
    if (m_state == kStateDisabled)
        return false;
    // The walk starts at the parent, so the button's own hidden and disabled flags play no part
    // here; its own disabling is the state tested above.
    for (const zj::gui::CBaseWidget* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor->GetFlags() & kAncestorBlocked)
            return false;
    }
    return true;
}

void CButton::Enable()
{
    // Also drops a hover or press in progress: a release that follows finds no pressed state and
    // does not count.
    m_state = kNormal;
}

void CButton::Disable()
{
    m_state = kStateDisabled;
}

// The parent is told last, after the callback has run, so this object must survive the callback.
// OnMouseUp holds a reference for that; any other caller of Press needs one of its own if the
// callback can drop the button.
void CButton::OnPressed()
{
    constexpr int32_t keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
    if (m_pressSound.GetLength() != 0) {
        if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
            audio->Play(m_pressSound, keep, keep, keep, keep, keep);
    }
    if (m_onPress) {
        // The callback may replace itself.
        const std::function<void()> callback = m_onPress;
        callback();
    }
    if (zj::gui::CBaseWidget* parent = GetParent())
        parent->OnEvent("pressed", this);
}

bool CButton::HitTest(const platform::POINT& point)
{
    CImage* background = GetBackground();
    // With a background or picture, a hit on either is enough and the button's size is not
    // consulted, so the shape can be smaller or larger than the widget's rectangle.
    if (background || m_picture)
        return (background && background->HitTest(point)) || (m_picture && m_picture->HitTest(point));
    const zj::misc::CVector2 size = GetSize();
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(point.y);
    return x >= 0 && x <= size.x && y >= 0 && y <= size.y;
}

bool CButton::SameScreenPosition()
{
    const zj::misc::CVector2 now = GetScreenPosition(true);
    // Both axes must stay within the tolerance, so scrolling in either direction spoils the press.
    return std::fabs(now.x - m_pressX) <= kAnimationEpsilon && std::fabs(now.y - m_pressY) <= kAnimationEpsilon;
}

void CButton::BeginPress(bool storePosition)
{
    // The idle pulse stops at once, so it cannot mix with the pressed look.
    m_idle.reset();
    m_state = kPressed;
    if (storePosition) {
        const zj::misc::CVector2 now = GetScreenPosition(true);
        m_pressX = now.x;
        m_pressY = now.y;
    }
}

bool CButton::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // Children see the event before the button does. Past pass 0 the button starts no press and
    // only hands on their answer.
    const bool children = CWidget::OnMouseDown(point, button, modifiers, pass);
    if (pass != 0)
        return children;
    // A button disabled itself still answers true, while one blocked by an ancestor falls through
    // to the children's answer.
    if (m_state == kStateDisabled)
        return true;
    if (!IsEnabled())
        return children;
    BeginPress(true);
    return true;
}

bool CButton::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    const bool children = CWidget::OnMouseMove(point, modifiers, pass);
    if (pass == 0 && m_state == kStateDisabled)
        return true;
    if (!IsEnabled())
        return children;
    // Pass 0 counts as over the button without a test; in other passes the point has to be tested.
    const bool over = pass == 0 || HitTest(point);
    // True while no press position is stored, that is, for plain hovering. With a stored position,
    // the button must also still be where it was pressed.
    const bool pressedHere = m_pressX == kNoPosition && m_pressY == kNoPosition;
    if (over && (pressedHere || SameScreenPosition())) {
        zj::gui::CCursorManager::Instance().SetCursor(kHandCursor);
        // Only the normal state turns into hover, so moving inside the button does not end a
        // press.
        if (m_state == kNormal)
            m_state = kHover;
        return true;
    }
    // Leaving cancels the press for good: coming back gives hover, and a release then finds no
    // pressed state.
    if (m_state == kHover || m_state == kPressed)
        m_state = kNormal;
    return children;
}

bool CButton::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // The press may drop the last reference to this button (a list rebuilt by the callback).
    const zj::misc::CRefPtr<CButton> self(this);
    CWidget::OnMouseUp(point, button, modifiers, pass);
    if (pass == 0 && m_state == kStateDisabled)
        return true;
    if (!IsEnabled())
        return false;
    const bool inside = HitTest(point);
    const int32_t old = m_state;
    // The new state is set before Press so that a callback that disables the button has the last
    // word; setting it afterwards would enable the button again.
    m_state = inside ? kHover : kNormal;
    if (old == kPressed && inside && SameScreenPosition())
        Press();
    // Cleared only after the comparison above has used it. These writes follow the callback, which
    // is another reason for holding the reference.
    m_pressX = kNoPosition;
    m_pressY = kNoPosition;
    return pass == 0;
}

bool CButton::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    // Treated as a full press, position included, so the second click of a fast pair counts as
    // well.
    if (m_doubleClick)
        return OnMouseDown(point, 0, modifiers, pass);
    const bool children = CWidget::OnDoubleClick(point, modifiers, pass);
    if (pass != 0)
        return children;
    if (m_state == kStateDisabled)
        return true;
    if (!IsEnabled())
        return children;
    // The position is not stored. After an earlier release has reset it to -1000000, the button
    // looks pressed, but its release fails the position test and does not call Press.
    BeginPress(false);
    return true;
}

void CButton::Update()
{
    // Milliseconds to seconds, converted to float first: 16 ms gives 0.016, where integer division
    // would give 0.
    const float dt = static_cast<float>(zj::core::GetTimeManager().GetLastDelta()) / 1000.0f;
    if (m_idle) {
        m_idle->Step(dt);
        // A finished pulse is replaced by a new one without the delay, so the delay is waited out
        // once and the pulse then repeats.
        if (m_idle->IsFinished())
            StartIdlePulse(false);
    }
    if (m_pressParams) {
        const int32_t state = GetState();
        if (state == kPressed) {
            // Created on the first update after the press and kept while it lasts, so the
            // animation runs on instead of starting over each frame.
            if (!m_pressRuntime)
                m_pressRuntime = std::make_unique<ButtonPressScale>(m_pressParams->scaleLow, m_pressParams->scaleHigh,
                    m_pressParams->delay, m_pressParams->time);
            m_pressRuntime->Step(dt);
        } else if (state == kNormal || state == kHover) {
            // Dropped on release so that the next press begins from the start; the idle pulse that
            // the press stopped comes back here.
            m_pressRuntime.reset();
            if (!m_idle)
                StartIdlePulse(false);
        } else if (m_pressRuntime) {
            // Reached when the button is disabled or blocked during a press: the animation goes on
            // until the state is normal or hover again.
            m_pressRuntime->Step(dt);
        }
    }
    if (m_bounce)
        m_bounce->Step(dt);
}

void CButton::DrawScaled(zj::graphics::CRenderer& renderer, float sx, float sy, const zj::misc::CVector2& point)
{
    zj::misc::CMatrix3 transform;
    // The given point, in the button's own coordinates, stays in place while the rest scales
    // around it. Push and pop must stay paired, or the scale would leak into whatever is drawn
    // next.
    zj::misc::CMatrix3::MakeScaleAboutPoint(transform, sx, sy, point);
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    CWidget::Render(renderer);
    renderer.PopTransform();
}

void CButton::Render(zj::graphics::CRenderer& renderer)
{
    const zj::misc::CVector2 size = GetSize();
    const zj::misc::CVector2 centre{size.x / 2, size.y / 2};
    // The "scale" attribute and the bounce multiply: 1.2 and 0.5 give 0.6. Branches below that
    // draw with an effect's own factors use those in place of this product.
    float sx = m_mirrorX;
    float sy = m_mirrorY;
    if (m_bounce) {
        sx *= m_bounce->GetXFactor();
        sy *= m_bounce->GetYFactor();
    }
    const int32_t state = GetState();
    if (state == kPressed && m_pressParams) {
        // There is no runtime until Update has seen the press, so a frame drawn before that is
        // unscaled.
        if (m_pressRuntime)
            DrawScaled(renderer, m_pressRuntime->GetValue(), m_pressRuntime->GetValue(), centre);
        else
            CWidget::Render(renderer);
    } else if (state == kPressed) {
        // The anchor is a fraction of the size. With the defaults, a 200 by 100 button shrinks to
        // 0.9 around (100, 50), so its left edge moves from 0 to 10.
        DrawScaled(renderer, m_pressScale * sx, m_pressScale * sy,
            {m_pressAnchorX * size.x, m_pressAnchorY * size.y});
    } else if (m_idleParams || m_releaseParams) {
        if (m_idle)
            DrawScaled(renderer, m_idle->GetXFactor(), m_idle->GetYFactor(), centre);
        else
            CWidget::Render(renderer);
    } else {
        DrawScaled(renderer, sx, sy, centre);
    }
}

} // namespace game::ui
