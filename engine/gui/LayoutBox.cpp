/*
 * Computes sizes and positions for widgets by running a tree of boxes beside the widget tree. A
 * box either belongs to a widget, whose size and insets then overrule its own copies, or has no
 * owner and only groups other boxes inside the nearest owning widget. Loading and cloning gather
 * new widgets in one list while they build the boxes, and the outermost call hands that list over.
 * Measuring must come before arranging, because arranging only reads the sizes it finds. Children
 * with an absolute position count in neither pass and are placed from their anchors instead.
 */
#include "engine/gui/LayoutBox.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/TemplateExpansion.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace zj::gui {

namespace {

// The point is a fraction of a widget's size on each axis, so (0, 0) is the left top corner and
// (1, 1) the right bottom one.
struct CNamedPoint {
    const char* name;
    CVector2 point;
};

// LoadAnchor takes the first name that fits the text. No name here is the beginning of another, so
// the order does not matter; a new name that breaks this would have to stand in the right place.
constexpr CNamedPoint kAnchorNames[] = {
    {"left-top", {0, 0}},
    {"left-bottom", {0, 1}},
    {"right-top", {1, 0}},
    {"right-bottom", {1, 1}},
    {"center", {0.5f, 0.5f}},
};

// The index of text among names, or -1.
int IndexOf(const std::string& text, std::initializer_list<const char*> names)
{
    // The result is used directly as a Pack or Align value or as a choice of direction, so the
    // callers must list the words in the order of those values.
    int index = 0;
    for (const char* name : names) {
        if (text == name)
            return index;
        ++index;
    }
    return -1;
}

// The layout code is written once for both directions: "along" is the axis on which the children
// follow each other and "across" the other one. Make is the inverse, so Make(30, 10, false) gives
// a width of 10 and a height of 30.
float Along(const CVector2& size, bool horizontal) { return horizontal ? size.x : size.y; }
float Across(const CVector2& size, bool horizontal) { return horizontal ? size.y : size.x; }
CVector2 Make(float along, float across, bool horizontal)
{
    return horizontal ? CVector2{along, across} : CVector2{across, along};
}

} // namespace

// Acts as all or nothing for the children: when the expansion fails at any depth, the child list
// is cut back to its former length and the gathered widgets are dropped without reaching the
// owner. Layout attributes already read stay changed.
void CBaseWidget::CLayoutBox::Load(
    const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates, CBaseWidget* owner)
{
    const CTemplateExpansion expansion;
    const size_t boxes = m_children.size();
    CChildList made;
    LoadNode(node, templates, owner, made);
    if (CTemplateExpansion::Failed()) {
        m_children.resize(boxes);
        return;
    }
    if (owner)
        owner->AddChildren(made);
}

// Recursive part of Load. The owner is passed down unchanged through nested boxes, while every new
// widget goes to made, so nothing is attached until the whole tree has succeeded.
void CBaseWidget::CLayoutBox::LoadNode(const zj::core::CSettingsGroup& node,
    const zj::core::CSettingsGroup& templates, CBaseWidget* owner, CChildList& made)
{
    const CTemplateExpansion::CNode entry(node, templates);
    if (!entry.Allowed())
        return;
    // Width and height raise the minimum size and never lower it: with a minimum of 50, a width of
    // 30 leaves 50. The box is then resized only if it is smaller than the minimum.
    float value = 0;
    if (ReadAttributeFloat(node, "width", value))
        m_minSize.x = std::max(m_minSize.x, value);
    if (ReadAttributeFloat(node, "height", value))
        m_minSize.y = std::max(m_minSize.y, value);
    const CVector2 size = GetWidgetSize();
    const CVector2 target{std::max(size.x, m_minSize.x), std::max(size.y, m_minSize.y)};
    if (target.x != size.x || target.y != size.y)
        SetSize(target.x, target.y);

    ReadAttributeBool(node, "abs_pos", m_absolute);
    // A word that is not in the list keeps the present direction, which for a nested box was set
    // from its element name before this call.
    if (const std::string* orient = FindWidgetAttribute(node, "orient")) {
        if (const int index = IndexOf(*orient, {"horizontal", "vertical"}); index >= 0)
            m_horizontal = index == 0;
    }
    // A negative number is ignored, since the cast to unsigned would turn -1 into 4294967295 and
    // swamp every other share.
    int32_t flex = 0;
    if (ReadAttributeInt(node, "flex", flex) && flex >= 0)
        m_flex = static_cast<uint32_t>(flex);
    // The words stand in the order of the Align values, so "stretch" gives 0 and "end" gives 3.
    // The pack words below follow Pack in the same way.
    if (const std::string* align = FindWidgetAttribute(node, "align")) {
        if (const int index = IndexOf(*align, {"stretch", "start", "center", "end"}); index >= 0)
            m_align = index;
    }
    if (const std::string* pack = FindWidgetAttribute(node, "pack")) {
        if (const int index = IndexOf(*pack, {"start", "center", "end"}); index >= 0)
            m_pack = index;
    }
    // The lookup gives the shared empty node when there is none, which leaves the insets.
    if (const zj::core::CSettingsGroup* insets = node.GetNamedObject(zj::res::CAssetKey("insets"), false);
        insets != &zj::core::CSettingsGroup::GetEmptyGroup()) {
        // The edges start at 0 and not at the present insets, so the group replaces all four
        // together: a group with only left set to 4 gives 4, 0, 0, 0.
        float edges[4] = {0, 0, 0, 0};
        const char* names[4] = {"left", "right", "top", "bottom"};
        for (int i = 0; i < 4; ++i)
            ReadAttributeFloat(*insets, names[i], edges[i]);
        SetInsets(edges[0], edges[1], edges[2], edges[3]);
    }
    LoadAnchor(node);

    for (const zj::core::CSettingsGroup* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
        const zj::core::CKeyString& name = child->GetName();
        const std::string_view text = zj::res::KeyText(name);
        if (text == "vbox" || text == "hbox" || text == "spacer") {
            // These elements make a box without a widget; widgets found inside it still become
            // children of the enclosing owner. The direction is set before LoadNode so that an
            // "orient" attribute can override it.
            auto box = std::make_shared<CLayoutBox>(nullptr);
            box->m_horizontal = text == "hbox";
            box->LoadNode(*child, templates, owner, made);
            m_children.push_back(std::move(box));
            continue;
        }
        CWidgetPtr widget(CreateWidget(name));
        if (!widget)
            continue;
        // The count can end the whole load, so this returns instead of going on with the next
        // element.
        if (!CTemplateExpansion::CountWidget())
            return;
        widget->Load(*child, templates);
        if (CTemplateExpansion::Failed())
            return;
        // Only a widget with a layout box takes part in the layout. One without a box still
        // becomes a child of the owner but is not moved or sized here.
        if (CLayoutBoxPtr box = widget->GetLayoutBox())
            m_children.push_back(std::move(box));
        made.push_back(std::move(widget));
    }
}

// Reads the widget's own anchor and, after a comma, the point in the parent it is tied to. Either
// both are set or neither is. "right-top,center" gives (1, 0) and (0.5, 0.5), while "center" alone
// gives nothing.
void CBaseWidget::CLayoutBox::LoadAnchor(const zj::core::CSettingsGroup& node)
{
    m_anchor.reset();
    m_parentAnchor.reset();
    const std::string* text = FindWidgetAttribute(node, "anchor");
    if (!text)
        return;
    for (const CNamedPoint& named : kAnchorNames) {
        if (text->compare(0, std::strlen(named.name), named.name) == 0) {
            m_anchor = named.point;
            break;
        }
    }
    // The comma is part of the search, so the name must follow it directly without a space.
    for (const CNamedPoint& named : kAnchorNames) {
        if (text->find(std::string(",") + named.name) != std::string::npos) {
            m_parentAnchor = named.point;
            break;
        }
    }
    if (m_anchor && m_parentAnchor)
        return;
    // The numeric form needs all four numbers: "0.5 0.5, 1 1" ties the widget's middle to the
    // parent's right bottom corner. A single name matched above is overwritten or cleared here.
    CVector2 own{};
    CVector2 parent{};
    if (std::sscanf(text->c_str(), "%f %f, %f %f", &own.x, &own.y, &parent.x, &parent.y) == 4) {
        m_anchor = own;
        m_parentAnchor = parent;
    } else {
        m_anchor.reset();
        m_parentAnchor.reset();
    }
}

// An owner's insets replace the stored ones at each call, so m_insets is only a cache for an owned
// box and the real value for one without an owner.
const CBaseWidget::CInsets& CBaseWidget::CLayoutBox::RefreshInsets()
{
    if (m_owner)
        m_insets = m_owner->GetInsets();
    return m_insets;
}

CVector2 CBaseWidget::CLayoutBox::GetWidgetSize()
{
    if (m_owner)
        m_size = m_owner->GetSize();
    return m_size;
}

// Adds up what is needed to share out the length: the lengths of the children without flex, the
// sum of all flex values and the number of children that are not absolute.
CBaseWidget::CLayoutBox::CSums CBaseWidget::CLayoutBox::SumChildren()
{
    CSums sums;
    for (const CLayoutBoxPtr& child : m_children) {
        if (child->m_absolute)
            continue;
        ++sums.counted;
        sums.flexTotal += child->m_flex;
        if (child->m_flex == 0)
            sums.fixed += Along(child->GetWidgetSize(), m_horizontal);
    }
    return sums;
}

// Children are measured first, so their sizes are final when the parent reads them. A box with no
// counted children only grows, to its content size; a box with children is set to the computed
// size and may also shrink, down to its minimum.
void CBaseWidget::CLayoutBox::Measure()
{
    for (const CLayoutBoxPtr& child : m_children)
        child->Measure();
    const CSums sums = SumChildren();
    if (sums.counted == 0) {
        if (!m_owner)
            return;
        const CVector2 content = m_owner->GetContentSize();
        const CVector2 size = GetWidgetSize();
        const CVector2 target{std::max(content.x, size.x), std::max(content.y, size.y)};
        if (target.x != size.x || target.y != size.y)
            SetSize(target.x, target.y);
        return;
    }
    // Each flexible child gets length in proportion to its flex, so the total must suit the most
    // demanding one. With flex 1 at 30 and flex 2 at 40 the totals needed are 30 * 3 / 1 = 90 and
    // 40 * 3 / 2 = 60; 90 is taken and gives them 30 and 60.
    float flexShare = 0;
    float acrossMax = 0;
    for (const CLayoutBoxPtr& child : m_children) {
        if (child->m_absolute)
            continue;
        const CVector2 size = child->GetWidgetSize();
        acrossMax = std::max(acrossMax, Across(size, m_horizontal));
        if (child->m_flex > 0)
            flexShare = std::max(flexShare,
                Along(size, m_horizontal) * static_cast<float>(sums.flexTotal) / static_cast<float>(child->m_flex));
    }
    const CInsets& insets = RefreshInsets();
    const CVector2 inner = Make(sums.fixed + flexShare, acrossMax, m_horizontal);
    float width = insets.left + insets.right + inner.x;
    float height = insets.top + insets.bottom + inner.y;
    if (m_owner) {
        const CVector2 content = m_owner->GetContentSize();
        width = std::max(width, content.x);
        height = std::max(height, content.y);
    }
    SetSize(width, height);
}

// Shares out the length left by the fixed children: with 200 inside, 50 fixed and flex 1 and 2,
// the flexible children get 50 and 100. Fixed children keep their length and change only across,
// when stretched. A share below zero is lifted to the child's minimum by SetSize.
void CBaseWidget::CLayoutBox::ResizeChildren()
{
    const CSums sums = SumChildren();
    const CInsets& insets = RefreshInsets();
    const CVector2 size = GetWidgetSize();
    const CVector2 inner{size.x - insets.left - insets.right, size.y - insets.top - insets.bottom};
    const float innerAlong = Along(inner, m_horizontal);
    const float innerAcross = Across(inner, m_horizontal);
    // The loop runs over a copy of the list, because resizing a child runs widget code, and a
    // change to m_children during the loop would invalidate the iteration. The copy also keeps
    // each box alive.
    for (const CLayoutBoxPtr& child : std::vector<CLayoutBoxPtr>(m_children)) {
        if (child->m_absolute)
            continue;
        const CVector2 current = child->GetWidgetSize();
        const float across = m_align == kAlignStretch ? innerAcross : Across(current, m_horizontal);
        if (child->m_flex > 0) {
            const float along = (innerAlong - sums.fixed) * static_cast<float>(child->m_flex) /
                static_cast<float>(sums.flexTotal);
            const CVector2 next = Make(along, across, m_horizontal);
            child->SetSize(next.x, next.y);
        } else if (m_align == kAlignStretch) {
            const CVector2 next = Make(Along(current, m_horizontal), innerAcross, m_horizontal);
            child->SetSize(next.x, next.y);
        }
    }
}

// Places the box and then its children, top-down. With useLayoutPosition the owner keeps its place
// unless it is absolute and anchored; otherwise it moves to x, y. The deep flag decides only
// whether absolute children are visited.
void CBaseWidget::CLayoutBox::Arrange(float x, float y, bool useLayoutPosition, bool deep)
{
    // Children of an owned box are placed relative to the owner, so the origin returns to zero. A
    // box without an owner passes x, y on, because its widgets belong to a widget further out.
    CVector2 origin{x, y};
    if (m_owner) {
        origin = {0, 0};
        if (!useLayoutPosition) {
            m_owner->SetPositionXY(x, y);
        } else if (m_owner->GetParent() && m_absolute && m_anchor) {
            // The anchor point of the widget lands on the parent's anchor point, shifted by the
            // layout position. With both anchors (1, 1), a parent of 200 x 100, a size of 50 x 20
            // and a layout position of (-10, -5), the result is (140, 75).
            const CVector2 parentSize = m_owner->GetParent()->GetSize();
            const CVector2 ownSize = GetWidgetSize();
            const CVector2 parentAnchor = m_parentAnchor.value_or(CVector2{0, 0});
            const CVector2& layout = m_owner->GetLayoutPosition();
            m_owner->SetPosition({layout.x + parentAnchor.x * parentSize.x - m_anchor->x * ownSize.x,
                layout.y + parentAnchor.y * parentSize.y - m_anchor->y * ownSize.y});
        }
    }
    CVector2 sum{0, 0};
    for (const CLayoutBoxPtr& child : m_children) {
        if (child->m_absolute)
            continue;
        const CVector2 size = child->GetWidgetSize();
        sum.x += size.x;
        sum.y += size.y;
    }
    const CInsets insets = RefreshInsets();
    const CVector2 size = GetWidgetSize();
    const CVector2 inner{size.x - insets.left - insets.right, size.y - insets.top - insets.bottom};
    CVector2 cursor{origin.x + insets.left, origin.y + insets.top};
    // With 100 inside and children of 30 and 20, the free space is 50: centre packing starts at 25
    // and end packing at 50. If the children overflow, the space is negative and these two modes
    // start before the inset edge.
    const float freeSpace = m_horizontal ? inner.x - sum.x : inner.y - sum.y;
    const float packShift = m_pack == kPackStart ? 0 : m_pack == kPackCenter ? freeSpace / 2 : freeSpace;
    (m_horizontal ? cursor.x : cursor.y) += packShift;
    // The part of the free room across that lies before a child. Stretched children fill the room
    // already, so they start at its edge.
    const float factor = m_align == kAlignStretch || m_align == kAlignStart ? 0 : m_align == kAlignCenter ? 0.5f : 1;

    for (const CLayoutBoxPtr& child : std::vector<CLayoutBoxPtr>(m_children)) {
        if (child->m_absolute) {
            if (deep)
                child->Arrange(0, 0, true, true);
            continue;
        }
        const CVector2 childSize = child->GetWidgetSize();
        if (m_horizontal)
            child->Arrange(cursor.x, cursor.y + (inner.y - childSize.y) * factor, false, deep);
        else
            child->Arrange(cursor.x + (inner.x - childSize.x) * factor, cursor.y, false, deep);
        // The size is read again, since arranging the child may have changed it and the next child
        // must start where this one really ends.
        const CVector2 after = child->GetWidgetSize();
        (m_horizontal ? cursor.x : cursor.y) += Along(after, m_horizontal);
    }
}

// The minimum size always wins. A box without an owner passes the size to its children itself;
// with an owner, the size goes through the widget and is read back, as the widget has the last
// word on it.
void CBaseWidget::CLayoutBox::SetSize(float width, float height)
{
    m_size = {std::max(width, m_minSize.x), std::max(height, m_minSize.y)};
    if (!m_owner) {
        ResizeChildren();
        return;
    }
    m_owner->SetSize(m_size.x, m_size.y);
    GetWidgetSize();
}

// Only raises the minimum on each axis; a smaller value than the present one has no effect.
void CBaseWidget::CLayoutBox::SetMinSize(float width, float height)
{
    m_minSize = {std::max(m_minSize.x, width), std::max(m_minSize.y, height)};
    const CVector2 size = GetWidgetSize();
    const CVector2 target{std::max(size.x, m_minSize.x), std::max(size.y, m_minSize.y)};
    if (target.x != size.x || target.y != size.y)
        SetSize(target.x, target.y);
}

// The owner must be told as well, or the next RefreshInsets would overwrite the new values with
// its old ones.
void CBaseWidget::CLayoutBox::SetInsets(float left, float right, float top, float bottom)
{
    m_insets = {left, right, top, bottom};
    if (m_owner)
        m_owner->SetInsetValues(m_insets);
}

// Null clears both anchors, as in SetParentAnchor, so no half of a pair is left. When only the own
// anchor is set, Arrange takes (0, 0) for the parent's.
void CBaseWidget::CLayoutBox::SetAnchor(const CVector2* anchor)
{
    if (anchor) {
        m_anchor = *anchor;
    } else {
        m_anchor.reset();
        m_parentAnchor.reset();
    }
}

void CBaseWidget::CLayoutBox::SetParentAnchor(const CVector2* anchor)
{
    if (anchor) {
        m_parentAnchor = *anchor;
    } else {
        m_anchor.reset();
        m_parentAnchor.reset();
    }
}

// Searches the whole subtree and not just the direct children, so the caller need not know which
// nested box holds it.
void CBaseWidget::CLayoutBox::RemoveChildBox(const CLayoutBoxPtr& box)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), box), m_children.end());
    for (const CLayoutBoxPtr& child : m_children)
        child->RemoveChildBox(box);
}

// Looks at direct children only; if existing is not among them, nothing is inserted.
void CBaseWidget::CLayoutBox::InsertChildBoxAfter(const CLayoutBoxPtr& newBox, const CLayoutBoxPtr& existing)
{
    const auto at = std::find(m_children.begin(), m_children.end(), existing);
    if (at != m_children.end())
        m_children.insert(at + 1, newBox);
}

// Does the sums of Measure without resizing anything; only the cached size and insets are
// refreshed. Nested boxes are judged by their own preferred sizes, not by the sizes they have now,
// but a childless box with an owner never reports less than its present size.
CVector2 CBaseWidget::CLayoutBox::ComputePreferredSize()
{
    // Absolute children get an entry too, so that the indexes of sizes and m_children stay in
    // step.
    std::vector<CVector2> sizes;
    sizes.reserve(m_children.size());
    for (const CLayoutBoxPtr& child : m_children)
        sizes.push_back(child->ComputePreferredSize());
    CVector2 result{0, 0};
    uint32_t flexTotal = 0;
    float fixed = 0;
    float acrossMax = 0;
    bool counted = false;
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->m_absolute)
            continue;
        counted = true;
        flexTotal += m_children[i]->m_flex;
        if (m_children[i]->m_flex == 0)
            fixed += Along(sizes[i], m_horizontal);
        acrossMax = std::max(acrossMax, Across(sizes[i], m_horizontal));
    }
    if (counted) {
        float flexShare = 0;
        for (size_t i = 0; i < m_children.size(); ++i) {
            const uint32_t flex = m_children[i]->m_flex;
            if (!m_children[i]->m_absolute && flex > 0)
                flexShare = std::max(flexShare,
                    Along(sizes[i], m_horizontal) * static_cast<float>(flexTotal) / static_cast<float>(flex));
        }
        const CInsets& insets = RefreshInsets();
        const CVector2 inner = Make(fixed + flexShare, acrossMax, m_horizontal);
        result = {insets.left + insets.right + inner.x, insets.top + insets.bottom + inner.y};
        if (m_owner) {
            const CVector2 content = m_owner->GetContentSize();
            result = {std::max(result.x, content.x), std::max(result.y, content.y)};
        }
    } else if (m_owner) {
        const CVector2 content = m_owner->GetContentSize();
        const CVector2 size = GetWidgetSize();
        result = {std::max(content.x, size.x), std::max(content.y, size.y)};
    }
    return {std::max(result.x, m_minSize.x), std::max(result.y, m_minSize.y)};
}

// The receiver gets the copied widgets. If it is also the owner, CloneInto has already added them
// and emptied the list, so the call here then adds nothing.
CBaseWidget::CLayoutBoxPtr CBaseWidget::CLayoutBox::Clone(
    const CLayoutBox& source, CBaseWidget* owner, CBaseWidget* receiver)
{
    CChildList made;
    CLayoutBoxPtr box = CloneInto(source, owner, receiver, made);
    if (receiver)
        receiver->AddChildren(made);
    return box;
}

// Gives null without a receiver, or when the owner is some other widget than the receiver. Boxes
// without a widget are copied by recursion with the same receiver; boxes with one come along with
// the clone of their widget.
CBaseWidget::CLayoutBoxPtr CBaseWidget::CLayoutBox::CloneInto(
    const CLayoutBox& source, CBaseWidget* owner, CBaseWidget* receiver, CChildList& made)
{
    if (!receiver || (owner && owner != receiver))
        return nullptr;
    auto box = std::make_shared<CLayoutBox>(owner);
    box->m_size = source.m_size;
    box->m_minSize = source.m_minSize;
    box->m_horizontal = source.m_horizontal;
    box->m_absolute = source.m_absolute;
    box->m_pack = source.m_pack;
    box->m_align = source.m_align;
    box->m_flex = source.m_flex;
    box->m_insets = source.m_insets;
    box->m_anchor = source.m_anchor;
    box->m_parentAnchor = source.m_parentAnchor;

    for (const CLayoutBoxPtr& child : source.m_children) {
        if (CBaseWidget* widget = child->m_owner) {
            zj::misc::CRefPtr<CBaseWidget> copy = DeepClone(*widget);
            // Types that give no copy are left out of the copied tree.
            auto* copiedWidget = dynamic_cast<CWidget*>(copy.get());
            if (!copiedWidget)
                continue;
            made.push_back(CWidgetPtr(copiedWidget));
            if (CLayoutBoxPtr copiedBox = copiedWidget->GetLayoutBox())
                box->m_children.push_back(std::move(copiedBox));
        } else if (CLayoutBoxPtr copiedBox = CloneInto(*child, nullptr, receiver, made)) {
            box->m_children.push_back(std::move(copiedBox));
        }
    }

    // The boxes may list widgets in another order than the source's child list, and widgets
    // without a box are not reached through them at all. This step clones those as well and
    // rebuilds the child list in the source's order.
    CBaseWidget* sourceOwner = source.m_owner;
    if (owner && sourceOwner) {
        owner->AddChildren(made);
        made.clear();
        owner->SetLayoutBox(box);
        // The copies by their originals, the first of each as a search in order would find.
        std::unordered_map<const CBaseWidget*, CWidgetPtr> copies;
        // Relies on each clone naming its original. emplace ignores a key that is already there,
        // which keeps the first match.
        for (const CWidgetPtr& current : owner->GetChildList())
            copies.emplace(current->GetClonedFrom(), current);
        CChildList ordered;
        CChildList missing;
        for (const CWidgetPtr& sourceChild : sourceOwner->GetChildIterator()) {
            if (const auto match = copies.find(sourceChild.get()); match != copies.end()) {
                ordered.push_back(match->second);
                continue;
            }
            zj::misc::CRefPtr<CBaseWidget> copy = DeepClone(*sourceChild);
            if (auto* copiedWidget = dynamic_cast<CWidget*>(copy.get())) {
                CWidgetPtr held(copiedWidget);
                missing.push_back(held);
                ordered.push_back(held);
            }
        }
        // The missing copies must be added as children before the list is replaced, so that they
        // are attached like the others. Children that match no source child drop out of the list
        // here.
        owner->AddChildren(missing);
        owner->GetChildList() = std::move(ordered);
    }
    return box;
}

} // namespace zj::gui
