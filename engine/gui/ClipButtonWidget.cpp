/*
 * Runs a push button that shows each state through a clip widget, with a label if the node asks
 * for one. Load reads the template, makes the label and clips and shows the start state, while
 * BindParts reconnects a copy to its own parts. The mouse handlers choose the next state and
 * SetState hides the old part, shows the new one and restarts its clip. States with the same clip
 * id share one part, and m_sharedWith records this for copies. A press counts when the release
 * hits a button that is still pressed and has not moved on screen; OnPressed then reports it.
 */
#include "engine/gui/ClipButtonWidget.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;

// Leaves almost no tolerance: near 100, neighbouring floats are about 0.0000076 apart, so even one
// such step counts as movement.
constexpr float kUnmoved = 1.1920929e-7f;
constexpr uint32_t kAllAnchors = 15;
constexpr uint32_t kMouseMoveAndUp = 0x48;

// The table is indexed by state without a range check, so the caller must pass 0 to kStateCount -
// 1.
const zj::core::CKeyString& PartName(int state)
{
    static const zj::core::CKeyString* const kNames[] = {&zj::core::kClipButtonPartStateNormal,
        &zj::core::kClipButtonPartStateOver, &zj::core::kClipButtonPartStatePressed,
        &zj::core::kClipButtonPartStateDisabled};
    return *kNames[state];
}

void SetHidden(CBaseWidget& widget, bool hidden)
{
    const uint32_t flags = widget.GetFlags();
    widget.SetFlags(hidden ? flags | CBaseWidget::kHidden : flags & ~CBaseWidget::kHidden);
}

} // namespace

CClipButtonWidget::CClipButtonWidget(const zj::core::CKeyString& name) : CWidget(name, 0, kMouseMoveAndUp) {}

CClipButtonWidget::CClipButtonWidget(const CClipButtonWidget& source)
    : CWidget(source)
    , pressedCallback(source.pressedCallback)
    , overCallback(source.overCallback)
    , lostOverCallback(source.lostOverCallback)
    , m_useAlpha(source.m_useAlpha)
    , m_soundOnPress(source.m_soundOnPress)
    , m_soundOnOver(source.m_soundOnOver)
    , m_soundOnDisabledPress(source.m_soundOnDisabledPress)
{
    // BindParts needs this to know which states reuse a part, since a sharing state has no child
    // under its own name.
    std::copy(std::begin(source.m_sharedWith), std::end(source.m_sharedWith), m_sharedWith);
}

CClipButtonWidget::~CClipButtonWidget() = default;

// Gives null for a state outside the range, a state without a clip and a removed widget, so
// callers have to test the result.
CClipWidget* CClipButtonWidget::CurrentPart() const
{
    if (m_state < 0 || m_state >= kStateCount || (GetFlags() & kRemoved) != 0)
        return nullptr;
    return m_parts[m_state].get();
}

void CClipButtonWidget::SetState(int state)
{
    // Repeated calls with the same state leave the clip playing instead of restarting it.
    if (state == m_state)
        return;
    CClipWidget* const old = CurrentPart();
    // Hidden before m_state changes, because CurrentPart looks the part up by m_state.
    if (old)
        SetHidden(*old, true);
    m_state = state;
    CClipWidget* const shown = CurrentPart();
    if (!shown)
        return;
    // Needed even if both states share the part, as it was hidden just above. In that case the
    // clip plays on without a rewind.
    SetHidden(*shown, false);
    if (shown != old) {
        shown->GetClip().Rewind();
        shown->GetClip().Resume();
    }
}

void CClipButtonWidget::ShowStartState()
{
    const int state = IsInactive() ? kStateDisabled : kStateNormal;
    if (state != m_state) {
        SetState(state);
        return;
    }
    // SetState does nothing when the state is already current, yet LoadParts creates its parts
    // hidden, so this case has to show the part directly.
    if (CClipWidget* part = CurrentPart())
        SetHidden(*part, false);
}

void CClipButtonWidget::SendToParent(const char* name)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, this);
}

void CClipButtonWidget::OnPressed()
{
    PlayWidgetSound(m_soundOnPress);
    SendToParent("pressed");
    // Calling an empty std::function throws, hence the test.
    if (pressedCallback)
        pressedCallback();
}

// Enabling goes back to normal even under the pointer; the next pass 0 move inside brings the over
// state.
void CClipButtonWidget::OnDisabledChanged(bool disabled) { SetState(disabled ? kStateDisabled : kStateNormal); }

// Tells whether the button itself, not the pointer, has moved since m_pressPosition was last
// stored by a press or a move.
bool CClipButtonWidget::IsUnmoved()
{
    const CVector2 now = GetScreenPosition(true);
    return std::fabs(now.x - m_pressPosition.x) < kUnmoved && std::fabs(now.y - m_pressPosition.y) < kUnmoved;
}

bool CClipButtonWidget::HitTest(const platform::POINT& point)
{
    if (!CWidget::HitTest(point))
        return false;
    if (!m_useAlpha)
        return true;
    CClipWidget* const part = CurrentPart();
    // With alpha testing on, the current part has to accept the point too. Without a current part
    // the base's answer stands.
    return !part || part->HitTest(point);
}

// Takes the larger value on each axis: a 120 by 20 label and a 100 by 40 normal part give 120 by
// 40. The other states' parts are not measured.
CVector2 CClipButtonWidget::GetContentSize()
{
    CVector2 size = m_label ? m_label->GetContentSize() : CVector2{0, 0};
    if (m_parts[kStateNormal]) {
        const CVector2 part = m_parts[kStateNormal]->GetSize();
        size.x = std::max(size.x, part.x);
        size.y = std::max(size.y, part.y);
    }
    return size;
}

// Pass 0 can start a hover and the other passes can end it. An inactive button leaves early, so
// moves do not replace its disabled look.
bool CClipButtonWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    CWidget::OnMouseMove(point, modifiers, pass);
    if (IsInactive())
        return false;
    const bool inside = HitTest(point);
    if (pass == 0) {
        // The cursor manager goes back to the pointer at every move, so a hovered or
        // pressed button asks for the hand again each time.
        if (inside && m_state != kStateDisabled && m_state != kStateNone)
            CCursorManager::Instance().SetCursor(kCursorHand);
        // Entering only from normal sends the event and sound once per hover and keeps a pressed
        // button pressed while the pointer moves over it.
        if (inside && m_state == kStateNormal) {
            if (overCallback)
                overCallback();
            SendToParent("overed");
            PlayWidgetSound(m_soundOnOver);
            SetState(kStateOver);
        }
    } else if ((!inside || !IsUnmoved()) && m_state != kStateNormal) {
        // Reached when the pointer has left or the button has moved under it. A pressed button
        // loses its press here too, so a later release does not fire it.
        if (lostOverCallback)
            lostOverCallback();
        SendToParent("lost_over");
        SetState(kStateNormal);
    }
    // Stored after the comparison, so each later move is measured from the previous one.
    m_pressPosition = GetScreenPosition(true);
    return inside;
}

bool CClipButtonWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    CWidget::OnMouseDown(point, button, modifiers, pass);
    if (pass != 0 || IsInactive() || button != 0)
        return false;
    SetState(kStatePressed);
    // The release compares against this position unless a move stores a newer one first.
    m_pressPosition = GetScreenPosition(true);
    return true;
}

bool CClipButtonWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    CWidget::OnMouseUp(point, button, modifiers, pass);
    const bool inside = HitTest(point);
    // Has to come before the inactive check, which would return without the sound.
    if (pass == 0 && inside && m_state == kStateDisabled)
        PlayWidgetSound(m_soundOnDisabledPress);
    if (IsInactive() || button != 0)
        return false;
    // Pass 0 only reports the hit; the state change and the press itself belong to the later pass.
    if (pass == 0)
        return inside;
    if (!inside) {
        SetState(kStateNormal);
        return false;
    }
    // Saved because the next step overwrites it. Going to over before OnPressed also means that a
    // handler which disables the button keeps its new state.
    const int before = m_state;
    if (m_state != kStateNormal)
        SetState(kStateOver);
    // A release whose press began elsewhere finds another state here and does not fire.
    if (before == kStatePressed && IsUnmoved()) {
        OnPressed();
        return true;
    }
    return false;
}

// Only reports the hit; the press itself goes through OnMouseDown and OnMouseUp.
bool CClipButtonWidget::OnTap(const platform::POINT& point, int) { return HitTest(point); }

// The base loads first because the label and the parts are sized from GetSize. Template values are
// read before the node's, so the node's override them.
void CClipButtonWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    // The node names its template by "template", unlike most widgets.
    const CSettingsGroup* found = templates.GetChildByAttribute(zj::res::MakeKey("clip_button_template"),
        zj::res::MakeKey("id"), AttributeText(node, "template"), false);
    const CSettingsGroup& buttonTemplate = found ? *found : CSettingsGroup::GetEmptyGroup();
    m_soundOnPress = AttributeKey(buttonTemplate, "sound_on_press");
    m_soundOnOver = AttributeKey(buttonTemplate, "sound_on_over");
    m_soundOnDisabledPress = AttributeKey(buttonTemplate, "sound_on_disabled_press");
    ReadAttributeBool(buttonTemplate, "use_alpha", m_useAlpha);
    // The presence test keeps the template's sound when the node names none.
    if (FindWidgetAttribute(node, "sound_on_press"))
        m_soundOnPress = AttributeKey(node, "sound_on_press");
    if (FindWidgetAttribute(node, "sound_on_over"))
        m_soundOnOver = AttributeKey(node, "sound_on_over");
    if (FindWidgetAttribute(node, "sound_on_disabled_press"))
        m_soundOnDisabledPress = AttributeKey(node, "sound_on_disabled_press");
    // Must be settled before LoadParts, which hands the value to each part.
    ReadAttributeBool(node, "use_alpha", m_useAlpha);
    LoadLabel(node, buttonTemplate, templates);
    LoadParts(buttonTemplate);
    ShowStartState();
}

void CClipButtonWidget::LoadLabel(
    const CSettingsGroup& node, const CSettingsGroup& buttonTemplate, const CSettingsGroup& templates)
{
    // The node's label_template only decides whether there is a label; the label loads its
    // settings from the button template.
    if (AttributeText(node, "label_template").empty())
        return;
    m_label = new CLabelWidget(nullptr, u"", zj::core::kClipButtonPartLabel, 0, 0);
    m_label->SetNameFromLayout(false);
    m_label->Load(buttonTemplate, templates);
    m_label->SetAnchorFlags(kAllAnchors);
    // Set after the label's Load so that the node's text is the one that remains.
    m_label->SetText(node.GetAttributeWide(zj::res::MakeKey("text")));
    m_label->FitSizeToText(true);
    const CVector2 size = GetSize();
    m_label->SetSize(size.x, size.y);
    AddChild(m_label);
}

void CClipButtonWidget::LoadParts(const CSettingsGroup& buttonTemplate)
{
    static const char* const kClipNames[] = {"clip_normal", "clip_over", "clip_pressed", "clip_disabled"};
    const CVector2 layoutSize = GetSize();
    // Both sides must be nonzero: 200 by 0 counts as unsized, and the clips then keep their
    // natural size. The value is fixed before the loop, so growth of the button does not affect
    // later clips.
    const bool sized = layoutSize.x != 0 && layoutSize.y != 0;
    std::map<std::string, int> loaded; // clip id -> the state that made its part
    for (int state = 0; state < kStateCount; ++state) {
        const std::string& id = AttributeText(buttonTemplate, kClipNames[state]);
        // If clip_normal and clip_over name the same id, state 0 makes the part and state 1 points
        // to it with m_sharedWith[1] = 0. Empty ids and clips that failed to load are never
        // recorded here.
        if (const auto found = loaded.find(id); found != loaded.end()) {
            m_parts[state] = m_parts[found->second];
            m_sharedWith[state] = found->second;
            continue;
        }
        if (id.empty())
            continue;
        zj::misc::CRefPtr<CClipWidget> part(new CClipWidget(PartName(state), 0, 0));
        // A failed load leaves the state without a part and does not stop the others.
        if (!part->GetClip().Load(zj::res::MakeKey(id), true))
            continue;
        part->SetUseAlpha(m_useAlpha);
        part->SetNameFromLayout(false);
        part->AddFlags(kHidden);
        if (sized) {
            part->SetSize(layoutSize.x, layoutSize.y);
        } else {
            const zj::misc::CVector2 natural = part->GetClip().GetSize();
            part->SetSize(natural.x, natural.y);
            const CVector2 size = GetSize();
            // The button grows only if the clip is larger on both axes: at 100 by 50, a 120 by 40
            // clip changes nothing, while a 120 by 60 clip makes it 120 by 60.
            if (natural.x > size.x && natural.y > size.y)
                SetSize(natural.x, natural.y);
        }
        m_parts[state] = part;
        // A negative value marks a part of its own, which BindParts finds by name.
        m_sharedWith[state] = -1;
        loaded[id] = state;
        AddChild(CWidgetPtr(part.get()));
    }
}

void CClipButtonWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_label = FindPart<CLabelWidget>(*this, zj::core::kClipButtonPartLabel);
    for (int state = 0; state < kStateCount; ++state) {
        const int shared = m_sharedWith[state];
        // Sharing points to an earlier state, so m_parts[shared] has already been bound by this
        // loop.
        m_parts[state] = shared >= 0 && shared < state ? m_parts[shared] : FindPart<CClipWidget>(*this, PartName(state));
    }
    // The copied parts keep the source's visibility; only the start state's may show.
    for (const zj::misc::CRefPtr<CClipWidget>& part : m_parts) {
        if (part)
            SetHidden(*part, true);
    }
    SetState(IsInactive() ? kStateDisabled : kStateNormal);
}

zj::core::Result CClipButtonWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::Result failed = static_cast<zj::core::Result>(0x80000000u);
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (const zj::misc::CRefPtr<CClipWidget>& part : m_parts) {
        // A shared part is asked once for each state that uses it.
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return failed;
    }
    if (m_label && m_label->GetDependencies(list, none) != zj::core::kResultOk)
        return failed;
    for (const zj::core::CKeyString* sound : {&m_soundOnPress, &m_soundOnOver, &m_soundOnDisabledPress}) {
        if (sound->GetLength() != 0 && list)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*sound)));
    }
    // Whatever error the base returns, the caller gets the same failure value as for a part.
    return CWidget::GetDependencies(list, id) != zj::core::kResultOk ? failed : zj::core::kResultOk;
}

} // namespace zj::gui
