/*
 * Finds widgets by a slash-separated path and changes the state, picture or text of what it finds.
 * ParsePath turns the text into steps, and CPathWalk follows them down from the root, collecting
 * matches in drawing order. The typed finders go through one template, and the ByPath setters act
 * on the first match only, doing nothing when there is none. With recursive set, a setter puts a
 * slash before the path, which makes the search start at any depth. Results are plain pointers
 * that hold no reference.
 */
#include "game/ui/WidgetPath.h"

#include "engine/app/Application.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/Widget.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/LayoutText.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/Widget.h"

#include <cmath>
#include <string_view>

namespace game {

namespace {

using zj::gui::CBaseWidget;

// One piece of a path between slashes. The name is filled in only for kName and the index only for
// kIndex.
struct SStep {
    enum EKind { kName, kAnyChild, kIndex, kAnyDepth };
    EKind kind;
    std::string name;
    int32_t index = 0;
};

// A step by the piece's first character.
SStep ParseStep(std::string_view piece)
{
    // Two slashes in a row, or one at the start or end, leave an empty piece, which stands for any
    // number of levels, none included.
    if (piece.empty())
        return {SStep::kAnyDepth, {}};
    // Only the first character decides, so "*abc" also matches every child.
    if (piece.front() == '*')
        return {SStep::kAnyChild, {}};
    if (piece.front() == '[') {
        // Trailing ']' and leading '[' go; what stays is read as atoi reads it (a piece of
        // brackets alone reads 0 either way).
        while (!piece.empty() && piece.back() == ']')
            piece.remove_suffix(1);
        while (!piece.empty() && piece.front() == '[')
            piece.remove_prefix(1);
        // "[2]" reads as 2. A negative number is let through here and matches nothing in the walk.
        return {SStep::kIndex, {}, ParseLeadingInt(piece)};
    }
    return {SStep::kName, std::string(piece)};
}

// "a//b/[1]" gives four steps: the name a, any depth, the name b, index 1. The result has at least
// one step, even for an empty path, so callers may use back().
std::vector<SStep> ParsePath(std::string_view path)
{
    std::vector<SStep> steps;
    for (;;) {
        const size_t cut = path.find('/');
        // Without a further slash cut is npos, and substr then takes all that is left.
        steps.push_back(ParseStep(path.substr(0, cut)));
        if (cut == std::string_view::npos)
            return steps;
        path.remove_prefix(cut + 1);
    }
}

// The length first: most names differ in it, and the text comparison is the walk's cost.
bool HasName(const CBaseWidget& widget, const std::string& name)
{
    const zj::core::CKeyString& own = widget.GetName();
    return own.GetLength() == name.size() && own.CompareText(zj::core::CKeyString::kNarrow, name.c_str()) == 0;
}

// Walks the tree by recursion, one step of the path at a time. It refers to the caller's steps and
// result vector, which must both outlive it. The root itself is never a match, only widgets below
// it. A widget reached in two ways is listed twice: with "/a//b" and one a inside another, a b in
// the inner one is found from both.
class CPathWalk {
public:
    CPathWalk(const std::vector<SStep>& steps, std::vector<CBaseWidget*>& out) : m_steps(steps), m_out(out) {}

    // The matches of steps i.. below widget, in the walk order.
    void Walk(size_t i, CBaseWidget& widget)
    {
        const SStep& step = m_steps[i];
        // The engine keeps children front to back: drawing order is the list reversed.
        const CBaseWidget::CChildList& children = widget.GetChildIterator();
        switch (step.kind) {
        case SStep::kName:
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                if (HasName(**child, step.name))
                    Take(i, **child);
            }
            break;
        case SStep::kAnyChild:
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                Take(i, **child);
            break;
        case SStep::kIndex:
            // Indexes count in drawing order, from the end of the list: of four children "[0]" is
            // children[3] and "[3]" is children[0]. The range check comes first, because the
            // unsigned subtraction would wrap for a larger index.
            if (step.index >= 0 && static_cast<size_t>(step.index) < children.size())
                Take(i, *children[children.size() - 1 - static_cast<size_t>(step.index)]);
            break;
        case SStep::kAnyDepth:
            // The rest of the path is tried at this widget before going deeper, so nearer matches
            // in a branch come first. Step i + 1 exists because FindWidgetsByPath turns away paths
            // that end in this kind.
            Walk(i + 1, widget);
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                Walk(i, **child);
            break;
        }
    }

private:
    // A widget matched by step i: a result at the last step, else where the rest starts.
    void Take(size_t i, CBaseWidget& widget)
    {
        if (i + 1 == m_steps.size())
            m_out.push_back(&widget);
        else
            Walk(i + 1, widget);
    }

    const std::vector<SStep>& m_steps;
    std::vector<CBaseWidget*>& m_out;
};

// The first match of the query (recursive: at any depth), or null.
template <class T>
T* FirstOfType(CBaseWidget* root, const std::string& path, bool recursive)
{
    // The slash turns "ok" into "/ok", an any-depth step and a name. The first T counts here,
    // while ChangeFlags takes the first match of whatever class.
    const std::vector<T*> found = FindWidgetsOfType<T>(recursive ? "/" + path : path, root);
    return found.empty() ? nullptr : found.front();
}

// Sets and clears the bits of the first match in one SetFlags.
void ChangeFlags(CBaseWidget* root, const std::string& path, bool recursive, uint32_t set, uint32_t clear)
{
    const std::vector<CBaseWidget*> found = FindWidgetsByPath(recursive ? "/" + path : path, root);
    // Bits named in neither mask keep their state; a bit named in both ends up cleared.
    if (!found.empty())
        found.front()->SetFlags((found.front()->GetFlags() | set) & ~clear);
}

void ChangeFlags(CBaseWidget* widget, uint32_t set, uint32_t clear)
{
    // The same change for a widget already at hand; null is ignored.
    if (widget)
        widget->SetFlags((widget->GetFlags() | set) & ~clear);
}

} // namespace

std::vector<CBaseWidget*> FindWidgetsByPath(const std::string& path, CBaseWidget* root)
{
    std::vector<CBaseWidget*> found;
    const std::vector<SStep> steps = ParsePath(path);
    // An empty path or one ending in a slash, such as "a/", names no widget and finds nothing. The
    // walk relies on this check, as it would otherwise read past the last step.
    if (steps.back().kind == SStep::kAnyDepth)
        return found;
    // The topmost window is held while it is walked.
    zj::gui::CWindowPtr topmost;
    // Without a root the search starts at the topmost window; with no application or no window the
    // result is empty.
    if (!root) {
        zj::core::CApplication* application = zj::core::GetApplication();
        if (!application)
            return found;
        topmost = application->GetTopmostWindow();
        root = topmost.get();
        if (!root)
            return found;
    }
    // The hold on the topmost window ends on return, so a caller that keeps a result for longer
    // needs its own reference.
    CPathWalk(steps, found).Walk(0, *root);
    return found;
}

std::vector<CBaseWidget*> FindWidgetsUnique(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<CBaseWidget>(path, root);
}

// This finder and those down to FindGameWidgets differ only in the class they ask for; the path
// and the root are passed on unchanged.
std::vector<ui::CLabel*> FindLabels(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CLabel>(path, root);
}

std::vector<ui::CImage*> FindImages(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CImage>(path, root);
}

std::vector<ui::CButton*> FindButtons(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CButton>(path, root);
}

std::vector<ui::CProgressBar*> FindProgressBars(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CProgressBar>(path, root);
}

std::vector<zj::gui::CClipWidget*> FindClipWidgets(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<zj::gui::CClipWidget>(path, root);
}

std::vector<zj::gui::CDragBoxWidget*> FindDragBoxWidgets(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<zj::gui::CDragBoxWidget>(path, root);
}

std::vector<ui::CWidget*> FindGameWidgets(const std::string& path, CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CWidget>(path, root);
}

void FindFirstGameWidget(CBaseWidget* root, const std::string& path, ui::CWidget*& out)
{
    // With no match out keeps its old value, so the caller sets it to null beforehand to tell the
    // two cases apart.
    const std::vector<ui::CWidget*> found = FindGameWidgets(path, root);
    if (!found.empty())
        out = found.front();
}

void FindLabel(CBaseWidget* root, const std::string& path, ui::CLabel*& out)
{
    // As in FindFirstGameWidget, out is written only when a label is found.
    const std::vector<ui::CLabel*> found = FindLabels(path, root);
    if (!found.empty())
        out = found.front();
}

void HideWidget(CBaseWidget* widget)
{
    // Hiding leaves the disabled bit alone, and disabling leaves the hidden bit alone; each can be
    // undone separately.
    ChangeFlags(widget, CBaseWidget::kHidden, 0);
}

void ShowWidget(CBaseWidget* widget)
{
    ChangeFlags(widget, 0, CBaseWidget::kHidden);
}

void DisableWidget(CBaseWidget* widget)
{
    ChangeFlags(widget, CBaseWidget::kDisabled, 0);
}

void EnableWidget(CBaseWidget* widget)
{
    ChangeFlags(widget, 0, CBaseWidget::kDisabled);
}

void SetWidgetAlpha(CBaseWidget* widget, float alpha)
{
    if (!widget)
        return;
    // NaN fails both comparisons and becomes 0; the conversion below is then defined.
    alpha = alpha >= 0.0f ? (alpha <= 1.0f ? alpha : 1.0f) : 0.0f;
    zj::graphics::CColor color = widget->GetColor();
    // Cut, not rounded: 0.5 gives 127.5 and is stored as 127. The other colour parts go back as
    // they were read.
    color.a = static_cast<int16_t>(alpha * 255.0f);
    widget->SetColor(color);
}

void HideChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    // Of several matches only the first in walk order changes, here and in the flag setters below.
    ChangeFlags(root, path, recursive, CBaseWidget::kHidden, 0);
}

void ShowChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    ChangeFlags(root, path, recursive, 0, CBaseWidget::kHidden);
}

void DisableChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    ChangeFlags(root, path, recursive, CBaseWidget::kDisabled, 0);
}

void EnableChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    ChangeFlags(root, path, recursive, 0, CBaseWidget::kDisabled);
}

void HideAndDisableChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    // Both bits go into one SetFlags call, so the widget is never left with just one of them
    // changed.
    ChangeFlags(root, path, recursive, CBaseWidget::kHidden | CBaseWidget::kDisabled, 0);
}

void ShowAndEnableChildByPath(CBaseWidget* root, const std::string& path, bool recursive)
{
    ChangeFlags(root, path, recursive, 0, CBaseWidget::kHidden | CBaseWidget::kDisabled);
}

void SetChildImageByPath(CBaseWidget* root, const std::string& path, const zj::core::CKeyString& imageId, bool recursive)
{
    // A widget on the path that is no CImage is not touched.
    if (ui::CImage* image = FirstOfType<ui::CImage>(root, path, recursive))
        image->SetImage(imageId);
}

void SetChildTextByPath(CBaseWidget* root, const std::string& path, const std::u16string& text, bool recursive)
{
    if (ui::CLabel* label = FirstOfType<ui::CLabel>(root, path, recursive)) {
        label->SetText(text);
        // Comes after the text, so that the scale is worked out for the new content.
        label->UpdateAutoScale();
    }
}

void SetChildNumberByPath(CBaseWidget* root, const std::string& path, int32_t value, bool recursive)
{
    if (ui::CLabel* label = FirstOfType<ui::CLabel>(root, path, recursive)) {
        label->SetNumber(value, 0);
        // A number changes the label's content too, so the scale is updated here as well.
        label->UpdateAutoScale();
    }
}

} // namespace game
