/*
 * Keeps one node of a GUI tree and carries layout, input, updates and drawing through it. The
 * child list runs front to back by layer, so pointer walks go forwards and drawing goes backwards
 * over the same list. Input points are taken from the parent's space into the child's at each
 * level, undoing the placement that drawing applies. RemoveChild only marks a child with kRemoved;
 * input walks skip it from then on, and the next UpdateTree takes it out before effects, children
 * and the widget's own Update run. Handlers may change the tree in mid-walk, so the code works on
 * copies, indices or held references where it calls out.
 */
#include "engine/gui/BaseWidget.h"

#include "engine/core/AppSettings.h"
#include "engine/core/ColorText.h"
#include "engine/core/InternKeyString.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/ToolTipHelperWidget.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_set>

namespace zj::gui {

namespace {

CApplyGuiFunction g_applyGui = nullptr;

// The result is never null: when interning yields nothing, the shared empty key stands in. GetName
// relies on this, as it dereferences m_name without a check.
const zj::core::CKeyString* Intern(const zj::core::CKeyString& name)
{
    const zj::core::CKeyString* interned = zj::core::InternKeyString(name);
    return interned ? interned : &zj::core::CSettingsGroup::GetEmptyKey();
}

// Descending by layer as unsigned numbers, so -1 comes first.
bool InFrontOf(const CWidgetPtr& a, const CWidgetPtr& b)
{
    return static_cast<uint32_t>(a->GetLayer()) > static_cast<uint32_t>(b->GetLayer());
}

bool DebugRenderOn()
{
    // The setting is read once, on the first call, and kept for the life of the process, so a
    // later change to debug_render has no effect. Without settings at that moment the answer stays
    // false.
    static const bool on = [] {
        zj::core::CAppSettings* settings = zj::core::GetAppSettings();
        if (!settings)
            return false;
        const zj::core::CSettingsGroup* node =
            settings->GetRoot().GetChild(zj::core::CKeyStringStorage<16>("settings"), false);
        return node && node->GetAttribute(zj::core::CKeyStringStorage<16>("debug_render")) == "true";
    }();
    return on;
}

// The new children, in the order they were added, placed among the others as adding
// them one at a time would place them.
CBaseWidget::CChildList MergeByLayer(CBaseWidget::CChildList added, const CBaseWidget::CChildList& others)
{
    const auto higher = [](const CWidgetPtr& a, const CWidgetPtr& b) {
        return static_cast<uint32_t>(a->GetLayer()) > static_cast<uint32_t>(b->GetLayer());
    };
    // Reversing first makes the stable sort leave the newest child ahead among equal layers. For
    // example, A(1), B(2), C(1) added to X(2), Y(1) become C, B, A, then B, C, A, and the merge
    // yields B, X, C, A, Y, just as three AddChild calls would. The merge needs the other children
    // already in descending layer order.
    std::reverse(added.begin(), added.end());
    std::stable_sort(added.begin(), added.end(), higher);
    CBaseWidget::CChildList merged;
    merged.reserve(others.size() + added.size());
    // On equal layers the merge takes from its first range: the new children.
    std::merge(added.begin(), added.end(), others.begin(), others.end(), std::back_inserter(merged), higher);
    return merged;
}

// Widgets that take no input, nor pass it on to their children.
constexpr uint32_t kUnreachable = CBaseWidget::kDisabled | CBaseWidget::kRemoved;

// A widget scaled to nothing on an axis has no space to map points into; the pointer
// walks offer it nothing (keys need no point and still reach it).
bool HasInverse(const zj::misc::CMatrix3& transform)
{
    const float determinant = zj::misc::CMatrix3::Determinant(transform);
    // The finite test also turns away a determinant that is NaN, which would pass the comparison
    // with zero.
    return determinant != 0.0f && std::isfinite(determinant);
}

// Half away from zero, held to the 32-bit range; false for a value that is not a number
// (a transform so close to singular that its inverse overflowed).
bool RoundToInt32(float value, int32_t& out)
{
    if (std::isnan(value))
        return false;
    // The work is done in double because a float cannot hold INT32_MAX exactly, so a clamp in
    // float could let through a value one too large for the cast. So -2.5 gives -3, and an
    // infinity lands on the nearest end of the range.
    const double rounded = std::round(static_cast<double>(value));
    out = static_cast<int32_t>(std::clamp(rounded, double{INT32_MIN}, double{INT32_MAX}));
    return true;
}

// Toward zero, held to the 32-bit range, so a huge or broken size cannot overflow.
int32_t TruncateToInt32(float value)
{
    // A size that is not a number counts as 0, which leaves HitTest with an empty range on that
    // axis.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(truncated, double{INT32_MIN}, double{INT32_MAX}));
}

} // namespace

// Passing null takes the function out again, after which LoadFromAsset answers false.
void SetApplyGuiFunction(CApplyGuiFunction function) { g_applyGui = function; }

CBaseWidget::CBaseWidget(const zj::core::CKeyString& name) : m_name(Intern(name))
{
    // With the identity, the position alone places a new widget in its parent.
    zj::misc::CMatrix3::MakeIdentity(m_transform);
}

// The flag word is copied as it stands, without the hidden and disabled notifications that
// SetFlags would send.
CBaseWidget::CBaseWidget(const CBaseWidget& source)
    : zj::misc::CRefCountedObj(source)
    , zj::res::IAssetDependencies(source)
    , m_name(source.m_name)
    , m_position(source.m_position)
    , m_layoutPosition(source.m_layoutPosition)
    , m_size(source.m_size)
    , m_transform(source.m_transform)
    , m_color(source.m_color)
    , m_flags(source.m_flags)
    , m_insets(source.m_insets)
    , m_childOrderDirty(source.m_childOrderDirty)
    , m_nameFromLayout(source.m_nameFromLayout)
{
    if (source.m_renderEffect)
        m_renderEffect = source.m_renderEffect->Clone();
    // Effects are cloned, not shared, so the copy and the source can run and finish them
    // independently. An effect whose Clone gives null is left out. CopyFrom comes before Attach,
    // so an effect already has its state when it meets its new widget.
    for (const CEffectPtr& effect : source.m_effects) {
        CEffectPtr copy(effect->Clone());
        if (!copy)
            continue;
        copy->CopyFrom(*effect);
        m_effects.push_back(copy);
        copy->Attach(*this);
    }
}

CBaseWidget::~CBaseWidget()
{
    m_renderEffect.reset();
    m_effects.clear();
    m_layoutBox.reset();
    // Children that other holders keep alive must not point at this freed widget.
    for (const CWidgetPtr& child : m_children)
        child->ClearParent();
    m_children.clear();
}

void CBaseWidget::SetName(const zj::core::CKeyString& name) { m_name = Intern(name); }

void CBaseWidget::SetSizeEx(float width, float height, bool deep)
{
    // The old size is kept because the children are told the size before the change, while the new
    // one is already stored when they are called.
    const CVector2 old = m_size;
    m_size = {width, height};
    if (m_layoutBox) {
        m_layoutBox->ResizeChildren();
        m_layoutBox->Arrange(0, 0, true, deep);
    }
    // The size is read again after the layout pass, so the comparison uses whatever size stands by
    // then. Equal sizes end here, and children get no call for a resize that changed nothing.
    const CVector2 now = GetSize();
    if (now.x == old.x && now.y == old.y)
        return;
    // The loop runs over a copy of the list, since a child's handler may add or drop siblings and
    // invalidate iterators into m_children.
    for (const CWidgetPtr& child : CChildList(m_children))
        child->OnParentResized(old.x, old.y);
}

// Goes through the virtual SetSizeEx, so a type that overrides that one also governs plain
// resizes.
void CBaseWidget::SetSize(float width, float height) { SetSizeEx(width, height, false); }

// The base input operations: keys go to every child that asked for them and are never
// consumed here; pointer events go down the walk.
bool CBaseWidget::OnChar(uint32_t character, uint32_t modifiers, int64_t data, int)
{
    // The incoming pass is ignored, as the key walk has only the event mask form. The walk's
    // answer is dropped too, so a caller sees false even when a child consumed the key.
    OfferKeyToChildren(m_children, kEventChar, &CBaseWidget::OnChar, character, modifiers, data);
    return false;
}

bool CBaseWidget::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int)
{
    OfferKeyToChildren(m_children, kEventKeyDown, &CBaseWidget::OnKeyDown, key, modifiers, data);
    return false;
}

bool CBaseWidget::OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data, int)
{
    OfferKeyToChildren(m_children, kEventKeyUp, &CBaseWidget::OnKeyUp, key, modifiers, data);
    return false;
}

bool CBaseWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    // Children are called through virtual dispatch, and a child that keeps this base version walks
    // its own children in turn. That recursion carries the event down the tree, with the same pass
    // at each level.
    return OfferToChildren(m_children, kEventMouseMove, &CBaseWidget::OnMouseMove, point, pass, modifiers);
}

bool CBaseWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    return OfferToChildren(m_children, kEventMouseDown, &CBaseWidget::OnMouseDown, point, pass, button, modifiers);
}

bool CBaseWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    return OfferToChildren(m_children, kEventMouseUp, &CBaseWidget::OnMouseUp, point, pass, button, modifiers);
}

bool CBaseWidget::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    return OfferToChildren(m_children, kEventDoubleClick, &CBaseWidget::OnDoubleClick, point, pass, modifiers);
}

bool CBaseWidget::OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass)
{
    return OfferToChildren(m_children, kEventMouseWheel, &CBaseWidget::OnMouseWheel, point, pass, delta, modifiers);
}

bool CBaseWidget::OnTap(const platform::POINT& point, int pass)
{
    return OfferToChildren(m_children, kEventTap, &CBaseWidget::OnTap, point, pass);
}

bool CBaseWidget::OnReservedGesture1(const platform::POINT& point, int pass)
{
    return OfferToChildren(m_children, kEventReservedGesture1, &CBaseWidget::OnReservedGesture1, point, pass);
}

bool CBaseWidget::OnReservedGesture2(const platform::POINT& point, int32_t value, int pass)
{
    return OfferToChildren(m_children, kEventReservedGesture2, &CBaseWidget::OnReservedGesture2, point, pass, value);
}

bool CBaseWidget::OnSwipe(const platform::POINT& point, int32_t direction, int pass)
{
    return OfferToChildren(m_children, kEventSwipe, &CBaseWidget::OnSwipe, point, pass, direction);
}

bool CBaseWidget::OnPinch(const platform::POINT& point, float scale, int32_t a, int32_t b, int pass)
{
    return OfferToChildren(m_children, kEventPinch, &CBaseWidget::OnPinch, point, pass, scale, a, b);
}

bool CBaseWidget::OnReservedGesture3(const platform::POINT& point, float value, int32_t a, int32_t b, int pass)
{
    return OfferToChildren(
        m_children, kEventReservedGesture3, &CBaseWidget::OnReservedGesture3, point, pass, value, a, b);
}

bool CBaseWidget::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    return OfferToChildren(m_children, kEventPan, &CBaseWidget::OnPan, point, pass, velocity, state);
}

// Children are taken by index and held while they are called, so a handler that adds or
// drops children cannot leave the walk on a freed element.
template <typename Operation, typename... Args>
bool CBaseWidget::OfferToChildren(const CChildList& children, uint32_t kind, Operation operation,
    const platform::POINT& point, int pass, const Args&... args)
{
    // Pass 0 ignores the event masks. A child must contain the point before its own children are
    // offered anything, so a descendant lying outside its parent's bounds is not reached. A child
    // that was hit but answers false does not end the walk; the siblings behind it are still
    // tried.
    if (pass == 0) {
        for (size_t i = 0; i < children.size(); ++i) {
            const CWidgetPtr child = children[i];
            if (child->GetFlags() & kUnreachable)
                continue;
            const std::optional<platform::POINT> local = child->ScreenToLocal(point);
            if (local && child->HitTest(*local) && (child.get()->*operation)(*local, args..., 0))
                return true;
        }
        return false;
    }
    // Pass 1 makes no hit test, so a widget that asked for a kind hears of it even when the
    // pointer is elsewhere. GetEventMask decides whether the subtree is entered at all, and
    // GetOwnEventMask whether the child itself is called.
    bool consumed = false;
    for (size_t i = 0; i < children.size(); ++i) {
        const CWidgetPtr child = children[i];
        if ((child->GetFlags() & kUnreachable) || !(child->GetEventMask() & kind))
            continue;
        const std::optional<platform::POINT> local = child->ScreenToLocal(point);
        if (!local)
            continue;
        // When the child is passed over, its children are walked with the point already in the
        // child's space, because their positions are relative to it.
        const bool handled = (child->GetOwnEventMask() & kind)
            ? (child.get()->*operation)(*local, args..., 1)
            : OfferToChildren(child->GetChildIterator(), kind, operation, *local, 1, args...);
        // The call was made before this line, so an earlier consumer does not keep later children
        // from getting the event.
        consumed = consumed || handled;
    }
    return consumed;
}

bool CBaseWidget::OfferKeyToChildren(const CChildList& children, uint32_t kind,
    bool (CBaseWidget::*operation)(uint32_t, uint32_t, int64_t, int), uint32_t code, uint32_t modifiers, int64_t data)
{
    bool consumed = false;
    for (size_t i = 0; i < children.size(); ++i) {
        const CWidgetPtr child = children[i];
        // The call stands last in the condition, so it runs only for a reachable child that wants
        // the kind, and it does not depend on what consumed already holds.
        if (!(child->GetFlags() & kUnreachable) && (child->GetEventMask() & kind) &&
            (child.get()->*operation)(code, modifiers, data, 1))
            consumed = true;
    }
    return consumed;
}

std::optional<platform::POINT> CBaseWidget::ScreenToLocal(const platform::POINT& point) const
{
    if (!HasInverse(m_transform))
        return std::nullopt;
    zj::misc::CMatrix3 inverse;
    zj::misc::CMatrix3::Invert(inverse, m_transform);
    // Drawing applies the transform first and the position second, so here the position comes off
    // first. With position (10, 20) and a scale of 2, the point (31, 50) becomes (21, 30), then
    // (10.5, 15), and rounds to (11, 15).
    const float dx = static_cast<float>(point.x) - m_position.x;
    const float dy = static_cast<float>(point.y) - m_position.y;
    const float* m = inverse.m;
    platform::POINT local{};
    if (!RoundToInt32(dx * m[0] + dy * m[3] + m[6], local.x) || !RoundToInt32(dx * m[1] + dy * m[4] + m[7], local.y))
        return std::nullopt;
    return local;
}

void CBaseWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    // The id replaces the name only while m_nameFromLayout is set, so SetNameFromLayout(false)
    // before loading preserves a name given in code.
    if (const std::string* id = FindWidgetAttribute(node, "id"); id && !id->empty() && m_nameFromLayout) {
        zj::core::CKeyStringStorage<256> name;
        name.AssignN(zj::core::CKeyString::kNarrow, id->data(), id->size());
        m_name = Intern(name);
    }
    ReadAttributeFloat(node, "x", m_position.x);
    ReadAttributeFloat(node, "y", m_position.y);
    // The loaded position is also stored as the layout position, so both start out equal after a
    // load.
    m_layoutPosition = m_position;
    if (const std::string* color = FindWidgetAttribute(node, "color"))
        m_color = zj::graphics::CreateColorFromString(*color);

    // Each load builds a new box, and the widget lets go of the one it had.
    m_layoutBox = std::make_shared<CLayoutBox>(this);
    m_layoutBox->Load(node, templates, this);

    if (const std::u16string text = node.GetAttributeWide(zj::core::CKeyStringStorage<16>("tool_tip_text"));
        !text.empty())
        SetToolTipText(text);

    // An attribute can only switch a flag on; a false value leaves the present state alone. The
    // test of m_flags avoids a second notification when the flag is already set. Unlike in
    // SetFlags, the bit is stored before the handler runs.
    bool on = false;
    if (ReadAttributeBool(node, "disabled", on) && on && !(m_flags & kDisabled)) {
        m_flags |= kDisabled;
        OnDisabledChanged(true);
    }
    if (ReadAttributeBool(node, "hidden", on) && on && !(m_flags & kHidden)) {
        m_flags |= kHidden;
        OnHiddenChanged(true);
    }
    if (const std::string* effectName = FindWidgetAttribute(node, "render_effect")) {
        zj::core::CKeyStringStorage<256> id;
        id.AssignN(zj::core::CKeyString::kNarrow, effectName->data(), effectName->size());
        std::unique_ptr<zj::graphics::CRenderPipelineControl> effect;
        zj::graphics::CRenderEffectLibrary::NewEffect(effect, id);
        // An active effect stays in place, and the new one is then destroyed at the end of this
        // block.
        if (!m_renderEffect || !m_renderEffect->IsActive())
            m_renderEffect = std::move(effect);
    }
}

bool CBaseWidget::HitTest(const platform::POINT& point)
{
    const CVector2 size = GetSize();
    // The upper bounds are exclusive and truncated: a width of 10.9 accepts x from 0 to 9. A
    // widget marked removed has size zero and is never hit by this test.
    return point.x >= 0 && point.y >= 0 && point.x < TruncateToInt32(size.x) && point.y < TruncateToInt32(size.y);
}

bool CBaseWidget::LoadFromAsset(const zj::core::CKeyString& id) { return g_applyGui && g_applyGui(id, *this); }

zj::core::Result CBaseWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& /*id*/)
{
    for (const CWidgetPtr& child : m_children) {
        // The first child that fails ends the walk, and its own code is replaced by the general
        // failure value. The list may by then hold entries from the children before it.
        if (child->GetDependencies(list, zj::core::CSettingsGroup::GetEmptyKey()) != 0)
            return static_cast<zj::core::Result>(0x80000000u);
    }
    return 0;
}

void CBaseWidget::AddChild(const CWidgetPtr& child)
{
    // Null and a child already in the list are ignored, so a second call neither moves the child
    // nor sets its parent again.
    if (!child || std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return;
    // Layer 0 means that no layer was chosen. The child takes the layer of the frontmost sibling
    // not at -1, or 1 if there is none. With siblings at -1, 5 and 3 it gets 5 and goes in between
    // the -1 and the 5.
    if (child->GetLayer() == 0) {
        int32_t layer = 1;
        for (const CWidgetPtr& existing : m_children) {
            if (existing->GetLayer() != -1) {
                layer = existing->GetLayer();
                break;
            }
        }
        child->SetLayer(layer);
    }
    // The layer must be settled before this search, which finds the insertion point by comparing
    // it. A child at -1 is the largest unsigned value, so it goes to the very front.
    const auto at = std::find_if(m_children.begin(), m_children.end(), [&](const CWidgetPtr& existing) {
        return static_cast<uint32_t>(existing->GetLayer()) <= static_cast<uint32_t>(child->GetLayer());
    });
    m_children.insert(at, child);
    child->SetParent(this);
}

// AddChild places each child before the first one of its layer or a lower one (layers
// compared unsigned), so among equal layers the newest comes first. Here each child is
// appended and told its parent in turn, so that it finds the siblings added before it, as
// it would one by one; then one stable sort of the new children, newest first, and one
// merge with the others give the same order.
void CBaseWidget::AddChildren(const CChildList& children)
{
    std::unordered_set<const CBaseWidget*> present;
    present.reserve(m_children.size() + children.size());
    std::optional<int32_t> firstLayer; // of the first child not at -1, which a default takes
    for (const CWidgetPtr& existing : m_children) {
        present.insert(existing.get());
        if (!firstLayer && existing->GetLayer() != -1)
            firstLayer = existing->GetLayer();
    }
    CChildList added;
    added.reserve(children.size());
    std::unordered_set<const CBaseWidget*> fresh;
    fresh.reserve(children.size());
    for (const CWidgetPtr& child : children) {
        // The set starts with the present children and grows with each new one, so this single
        // test rejects both children already here and repeats within the batch.
        if (!child || !present.insert(child.get()).second)
            continue;
        fresh.insert(child.get());
        if (child->GetLayer() == 0)
            child->SetLayer(firstLayer.value_or(1));
        const int32_t layer = child->GetLayer();
        // A child whose layer is at least that of the current first would be inserted ahead of it,
        // and so becomes the source of the next default. With an existing child at 5, adding
        // layers 0, 7 and 0 gives 5, 7 and 7.
        if (layer != -1 && (!firstLayer || static_cast<uint32_t>(*firstLayer) <= static_cast<uint32_t>(layer)))
            firstLayer = layer;
        added.push_back(child);
        m_children.push_back(child);
        child->SetParent(this);
    }
    // The other children are gathered from the list as it is now, not as it was on entry, so that
    // one put in during a SetParent call is not lost.
    CChildList others;
    others.reserve(m_children.size());
    for (const CWidgetPtr& child : m_children) {
        if (fresh.count(child.get()) == 0)
            others.push_back(child);
    }
    m_children = MergeByLayer(std::move(added), others);
}

bool CBaseWidget::RemoveChild(const CWidgetPtr& child) { return RemoveChildRaw(child.get()); }

bool CBaseWidget::RemoveChildRaw(CBaseWidget* child)
{
    if (!child || child->GetParent() != this)
        return false;
    // The child keeps its parent and its place in the list until the purge, so this can be called
    // while the children are being walked. Its GetSize and GetInsets report zero from here on.
    child->AddFlags(kRemoved);
    return true;
}

void CBaseWidget::PurgeRemovedChildren()
{
    for (size_t i = 0; i < m_children.size();) {
        // This reference keeps the child alive through the erase, which may drop the list's last
        // hold on it. The index does not advance after an erase, because the next child has moved
        // into the same slot.
        CWidgetPtr child = m_children[i];
        if (!(child->GetFlags() & kRemoved)) {
            ++i;
            continue;
        }
        child->ClearParent();
        // The child's box leaves the parent's box as well; otherwise the layout would go on
        // arranging a widget that is gone.
        if (m_layoutBox) {
            if (CLayoutBoxPtr box = child->GetLayoutBox())
                m_layoutBox->RemoveChildBox(box);
        }
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Unlike RemoveChild this empties the list at once. With keepLayout the widget's own box survives
// without its child boxes; otherwise the box goes too.
void CBaseWidget::RemoveAllChildren(bool keepLayout)
{
    for (const CWidgetPtr& child : m_children)
        child->ClearParent();
    m_children.clear();
    if (keepLayout) {
        if (m_layoutBox)
            m_layoutBox->GetChildBoxes().clear();
    } else {
        m_layoutBox.reset();
    }
}

void CBaseWidget::ReplaceChild(CWidget* newChild, CWidget* oldChild)
{
    if (newChild == oldChild || !newChild || !oldChild)
        return;
    CWidgetPtr keep(newChild);
    newChild->SetLayer(oldChild->GetLayer());
    // Taking newChild out first means it cannot be listed twice. The search for oldChild has to
    // come after, since the erase invalidates iterators.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), keep), m_children.end());
    const auto at = std::find(m_children.begin(), m_children.end(), CWidgetPtr(oldChild));
    m_children.insert(at, keep);
}

zj::misc::CRefPtr<CBaseWidget> CBaseWidget::FindChild(const zj::core::CKeyString& name, bool recursive) const
{
    return FindChildWidget(name, recursive);
}

CWidgetPtr CBaseWidget::FindChildWidget(const zj::core::CKeyString& name, bool recursive) const
{
    // All direct children are compared before any subtree is entered, so a direct child wins over
    // a deeper widget of the same name. Among equals at one level the frontmost is returned.
    for (const CWidgetPtr& child : m_children) {
        if (child->GetName().Equals(zj::core::CKeyString::kNarrow, name))
            return child;
    }
    if (recursive) {
        for (const CWidgetPtr& child : m_children) {
            if (CWidgetPtr found = child->FindChildWidget(name, true))
                return found;
        }
    }
    return nullptr;
}

void CBaseWidget::SetFlags(uint32_t flags)
{
    // The exclusive or leaves just the bits that differ: going from 1 to 3 gives 2, so only
    // OnDisabledChanged(true) is called. A handler that reads GetFlags still sees the old word.
    const uint32_t changed = flags ^ m_flags;
    if (changed & kHidden)
        OnHiddenChanged((flags & kHidden) != 0);
    if (changed & kDisabled)
        OnDisabledChanged((flags & kDisabled) != 0);
    m_flags = flags;
}

CVector2 CBaseWidget::GetPosition(bool absolute) const
{
    CVector2 position = m_position;
    // Only positions are summed up the parent chain; the scale or rotation of an ancestor does not
    // enter the result.
    if (absolute && m_parent) {
        const CVector2 parent = m_parent->GetPosition(true);
        position.x += parent.x;
        position.y += parent.y;
    }
    return position;
}

CVector2 CBaseWidget::GetSize() const { return (m_flags & kRemoved) ? CVector2{0, 0} : m_size; }

CBaseWidget::CInsets CBaseWidget::GetInsets() const
{
    return (m_flags & kRemoved) ? CInsets{0, 0, 0, 0} : m_insets;
}

void CBaseWidget::GetTransformedCorners(CVector2 corners[4]) const
{
    const CVector2 size = GetSize();
    // The corners come out in the parent's space, in order around the rectangle. A size of (10, 4)
    // with a scale of 2 at position (5, 5) gives (5, 5), (25, 5), (25, 13) and (5, 13).
    const CVector2 local[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
    const float* m = m_transform.m;
    for (int i = 0; i < 4; ++i) {
        corners[i].x = local[i].x * m[0] + local[i].y * m[3] + m[6] + m_position.x;
        corners[i].y = local[i].x * m[1] + local[i].y * m[4] + m[7] + m_position.y;
    }
}

void CBaseWidget::UpdateLayout(bool deep)
{
    if (!m_layoutBox)
        return;
    // The local pointer keeps the box alive if the widget's box is replaced or dropped during
    // these calls. Arrange follows Measure so that it works from fresh measurements; ArrangeLayout
    // skips that step.
    CLayoutBoxPtr box = m_layoutBox;
    box->Measure();
    box->Arrange(0, 0, true, deep);
}

void CBaseWidget::ArrangeLayout(bool deep)
{
    if (CLayoutBoxPtr box = m_layoutBox)
        box->Arrange(0, 0, true, deep);
}

void CBaseWidget::SetToolTipText(const std::u16string& text)
{
    zj::misc::CRefPtr<CToolTipHelperWidget> helper(new CToolTipHelperWidget);
    helper->SetText(text);
    helper->SetPositionXY(0, 0);
    // The helper gets the size the widget has at this moment; the base code does not link the two
    // sizes afterwards.
    const CVector2 size = GetSize();
    helper->SetSize(size.x, size.y);
    AddChild(helper);
}

void CBaseWidget::AddEffect(const CEffectPtr& effect)
{
    if (!effect)
        return;
    m_effects.push_back(effect);
    effect->Attach(*this);
}

void CBaseWidget::SwapRenderPipelineControl(std::unique_ptr<zj::graphics::CRenderPipelineControl>& effect)
{
    // Refusing to swap an active effect protects RenderChild, which calls Begin before the child
    // draws and End after it. The caller's pointer is then unchanged; after a swap it owns the
    // former effect.
    if (m_renderEffect && m_renderEffect->IsActive())
        return;
    std::swap(m_renderEffect, effect);
}

void CBaseWidget::UpdateTree()
{
    // The purge comes first, so removed children get no further update. One that is marked later
    // in this same pass stays listed until the next one.
    PurgeRemovedChildren();
    m_effects.erase(std::remove_if(m_effects.begin(), m_effects.end(),
                        [](const CEffectPtr& effect) { return effect->IsFinished(); }),
        m_effects.end());
    if (!(m_flags & kEffectsFrozen)) {
        // Effects and children are both walked over copies, because an update may add or drop
        // entries. The two frozen flags each stop one of these walks, while kDisabled stops only
        // the widget's own Update.
        for (const CEffectPtr& effect : std::vector<CEffectPtr>(m_effects))
            effect->Update(*this);
    }
    if (!(m_flags & kChildrenFrozen)) {
        for (const CWidgetPtr& child : CChildList(m_children))
            child->UpdateTree();
    }
    if (!(m_flags & kDisabled))
        Update();
    // Sorting comes last, so layer changes made by the updates above already count when the tree
    // is next drawn.
    if (m_childOrderDirty) {
        SortChildren();
        m_childOrderDirty = false;
    }
}

// The sort is stable, so children on equal layers keep their order and do not trade places from
// one sort to the next.
void CBaseWidget::SortChildren() { std::stable_sort(m_children.begin(), m_children.end(), InFrontOf); }

void CBaseWidget::Render(zj::graphics::CRenderer& renderer)
{
    if (DebugRenderOn())
        DrawDebugFrame(renderer);
    // The list is front to back, so it is drawn in reverse and the front child ends up on top. The
    // iterators point into the live list, so drawing must not add or drop children.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if (!((*it)->GetFlags() & kHidden))
            RenderChild(**it, renderer);
    }
}

void CBaseWidget::DrawDebugFrame(zj::graphics::CRenderer& renderer)
{
    const float* m = m_transform.m;
    // The renderer already carries this widget's transform, so the lengths of the two axis rows,
    // which are its scale, are divided out. A width of 100 under a scale of 2 is drawn as 50 and
    // appears as 100, so the frame shows the unscaled size.
    const float row0 = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float row1 = std::sqrt(m[3] * m[3] + m[4] * m[4] + m[5] * m[5]);
    // A widget scaled to nothing has no frame to show.
    if (row0 == 0 || row1 == 0)
        return;
    const CVector2 size = GetSize();
    const float w = size.x / row0;
    const float h = size.y / row1;
    const CVector2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i)
        renderer.DrawLine(corners[i], corners[(i + 1) % 4], m_color);
}

void CBaseWidget::RenderChild(CBaseWidget& child, zj::graphics::CRenderer& renderer)
{
    // The guard restores the renderer's state on every way out, an exception included, so a
    // child's transform, colour and clip do not reach its siblings.
    struct CStateGuard {
        zj::graphics::CRenderer& renderer;
        ~CStateGuard() { renderer.PopState(); }
    };
    renderer.PushState();
    CStateGuard guard{renderer};

    CVector2 position = child.GetPosition(false);
    // Whole positions keep the child on the pixel grid of its parent: 10.7 becomes 10. A widget
    // with kSubPixel keeps the fraction, which suits slow movement.
    if (!(child.GetFlags() & kSubPixel))
        position = {std::trunc(position.x), std::trunc(position.y)};
    zj::misc::CMatrix3 translation;
    translation.MakeTranslation(position.x, position.y);
    zj::misc::CMatrix3 placed;
    child.GetTransform().Multiply(placed, translation);
    renderer.MultiplyTransform(placed);

    const zj::graphics::CColor& current = renderer.GetColor();
    const zj::graphics::CColor& own = child.GetColor();
    zj::graphics::CColor color(0);
    // Colours multiply down the tree with 255 as one, so a parent's fade also fades its
    // descendants: 128 over 128 gives 64. Channels are signed 16-bit values and may lie outside 0
    // to 255, hence the Clamp before use.
    color.r = static_cast<int16_t>(static_cast<int32_t>(current.r * own.r / 255.0f));
    color.g = static_cast<int16_t>(static_cast<int32_t>(current.g * own.g / 255.0f));
    color.b = static_cast<int16_t>(static_cast<int32_t>(current.b * own.b / 255.0f));
    color.a = static_cast<int16_t>(static_cast<int32_t>(current.a * own.a / 255.0f));
    color.Clamp();
    renderer.SetColor(color);

    if (child.GetFlags() & kClip) {
        // The clip is set after the transform, with corners in the child's own space, and before
        // any effect begins.
        const CVector2 size = child.GetSize();
        const CVector2 corners[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
        renderer.ClipToRect(corners);
    }
    zj::graphics::CRenderPipelineControl* effect = child.GetRenderPipelineControl();
    if (effect)
        effect->Begin(renderer);
    // The copy ensures that the effects that began are the very ones that end, even if the list
    // changes while the child draws. They end in reverse order, so that they nest.
    const std::vector<CEffectPtr> effects = child.GetEffects();
    for (const CEffectPtr& widgetEffect : effects)
        widgetEffect->BeginRender(child, renderer);
    child.Render(renderer);
    for (auto it = effects.rbegin(); it != effects.rend(); ++it)
        (*it)->EndRender(child, renderer);
    // The effect is fetched again because drawing may have changed it, and End is called only if
    // it is active.
    effect = child.GetRenderPipelineControl();
    if (effect && effect->IsActive())
        effect->End(renderer);
}

zj::misc::CRefPtr<CBaseWidget> CBaseWidget::DeepClone(CBaseWidget& source)
{
    zj::misc::CRefPtr<CBaseWidget> copy(source.Clone());
    if (!copy)
        return nullptr;
    // This is a plain pointer that does not keep the source alive.
    copy->m_clonedFrom = &source;
    if (source.m_layoutBox)
        CLayoutBox::Clone(*source.m_layoutBox, copy.get(), copy.get());
    // BindParts runs last, once the box tree has been cloned, so an override can look up its parts
    // in the finished copy.
    copy->BindParts(&source);
    return copy;
}

} // namespace zj::gui
