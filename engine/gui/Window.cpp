/*
 * Builds a window from a settings node and its template, sizes it to its background image, then
 * runs its tooltip, sounds, effects and dragging. Load creates the background before it calls
 * SetSize, because the tile rounding reads that image. The tooltip label and its background are
 * held outside the child list, so preparing, listing dependencies, updating and drawing reach them
 * by hand. ShowToolTip places just the label; the background follows in the next Update. The mouse
 * handlers share a drag flag and a grab point: a press sets them, moves read them and a release
 * clears the flag.
 */
#include "engine/gui/Window.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/ColorText.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WindowEffectRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;

// Toward zero, held to the 32-bit range.
int32_t Truncate(float value)
{
    // NaN would pass through the clamp unchanged, and casting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Clamped as double, which holds both limits exactly; as a float, INT32_MAX would round up to
    // 2147483648 and overflow the cast. So -3.7 gives -3 and 1e10 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(value)), double{INT32_MIN}, double{INT32_MAX}));
}

const std::string& Text(const CSettingsGroup& node, const char* name)
{
    const std::string* value = FindWidgetAttribute(node, name);
    return value ? *value : CSettingsGroup::GetEmptyString();
}

// The attribute's text as an asset key (empty when missing).
zj::res::CAssetKey KeyOf(const CSettingsGroup& node, const char* name) { return zj::res::MakeKey(Text(node, name)); }

// The first "window_template" whose "id" is the node's "window_template", or the shared
// empty node.
const CSettingsGroup& WindowTemplate(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup* found = templates.GetChildByAttribute(
        zj::res::MakeKey("window_template"), zj::res::MakeKey("id"), Text(node, "window_template"), false);
    // The empty group lets the reads in Load fall back to their defaults without a null check.
    return found ? *found : CSettingsGroup::GetEmptyGroup();
}

// A named object of the node; the shared empty node when it has none.
const CSettingsGroup& NamedObject(const CSettingsGroup& node, const char* name)
{
    return *node.GetNamedObject(zj::res::MakeKey(name), false);
}

// A float attribute; 0 when missing, empty or not a number.
float FloatOf(const CSettingsGroup& node, const char* name)
{
    float value = 0;
    return ReadAttributeFloat(node, name, value) ? value : 0.0f;
}

// -1 for the first word, 1 for the second, else 0.
int JustificationOf(const std::string& text, const char* first, const char* second)
{
    // Words are searched for inside the text, so one string can serve both axes: "top right" gives
    // 1 for left/right and -1 for top/bottom. The first word wins when both occur.
    if (text.find(first) != std::string::npos)
        return -1;
    return text.find(second) != std::string::npos ? 1 : 0;
}

// The remainder made a whole number of steps, rounding up; true when it changed.
bool RoundToSteps(int64_t& remainder, int64_t step)
{
    // A step of 0 means no rounding on this axis, and must be tested first because a remainder by
    // 0 is undefined.
    if (step == 0 || remainder % step == 0)
        return false;
    // The division drops the part step and one whole step is added: 47 with a step of 10 gives (4
    // + 1) * 10 = 50.
    remainder = (remainder / step + 1) * step;
    return true;
}

// Plays a sound by id with the sound type's own values; an empty id plays nothing.
void PlaySound(const zj::core::CKeyString& id)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (!audio || id.GetLength() == 0)
        return;
    constexpr int keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
    audio->Play(id, keep, keep, keep, keep, keep);
}

// The lower and upper bounds, in increasing order, that value is held between.
float ClampBetween(float value, float a, float b) { return std::clamp(value, std::min(a, b), std::max(a, b)); }

// DeepClone returns the base type, so the copy is cast back to T. The temporary keeps the new
// object alive until the returned pointer has taken its own reference.
template <typename T>
zj::misc::CRefPtr<T> DeepCloneAs(const zj::misc::CRefPtr<T>& source)
{
    if (!source)
        return nullptr;
    return zj::misc::CRefPtr<T>(dynamic_cast<T*>(CBaseWidget::DeepClone(*source).get()));
}

} // namespace

CWindow::CWindow() : CBaseWindow(zj::res::EmptyKey()) {}

// The drag flag and grab point are left at their defaults, so a copy made during a drag does not
// follow the pointer.
CWindow::CWindow(const CWindow& source)
    : CBaseWindow(source)
    , m_toolTipBackground(DeepCloneAs(source.m_toolTipBackground))
    , m_toolTipLabel(DeepCloneAs(source.m_toolTipLabel))
    , m_moveable(source.m_moveable)
    , m_showEffect(source.m_showEffect)
    , m_hideEffect(source.m_hideEffect)
    , m_openSound(source.m_openSound)
    , m_closeSound(source.m_closeSound)
    , m_tileStepX(source.m_tileStepX)
    , m_tileStepY(source.m_tileStepY)
{
    std::copy(std::begin(source.m_toolTipInsets), std::end(source.m_toolTipInsets), m_toolTipInsets);
}

// Defined here, where the widget types held by the members are complete; the header just declares
// them.
CWindow::~CWindow() = default;

void CWindow::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& windowTemplate = WindowTemplate(node, templates);

    // Packages come first, since the assets named further down may live in them. The space keeps
    // the last id of one list apart from the first of the other.
    const std::string packages = Text(windowTemplate, "packages") + " " + Text(node, "packages");
    if (AddPackageIds(packages) || !IsAllLoaded())
        LoadPackages(false);

    m_openSound = KeyOf(windowTemplate, "open_sound");
    m_closeSound = KeyOf(windowTemplate, "close_sound");
    m_showEffect = KeyOf(windowTemplate, "show_effect");
    m_hideEffect = KeyOf(windowTemplate, "hide_effect");
    ReadAttributeInt(windowTemplate, "tile_step_x", m_tileStepX);
    ReadAttributeInt(windowTemplate, "tile_step_y", m_tileStepY);

    const CSettingsGroup& insets = NamedObject(windowTemplate, "insets");
    SetInsetValues({FloatOf(insets, "left"), FloatOf(insets, "right"), FloatOf(insets, "top"),
        FloatOf(insets, "bottom")});
    // Read from the node, not the template, so windows that share a template can differ here.
    ReadAttributeBool(node, "moveable", m_moveable);

    // A reload replaces the part; the old one must not stay drawn under the new one.
    if (m_background)
        RemoveChild(m_background);
    m_background = new CImageWidget(KeyOf(windowTemplate, "background"), zj::res::MakeKey(kBackgroundPartName), 0, 0);
    m_background->SetNameFromLayout(false);

    if (!Text(windowTemplate, "label_template").empty())
        LoadToolTip(windowTemplate, templates);

    const CVector2 backgroundSize = m_background->GetSize();
    // Tile rounding may enlarge the size, so the result is read back and given to the background
    // instead of the image's own size.
    SetSize(backgroundSize.x, backgroundSize.y);
    const CVector2 size = GetSize();
    m_background->SetSize(size.x, size.y);
    m_background->SetAnchorFlags(
        CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom);
    zj::graphics::CImage& image = m_background->GetImage();
    // Nine-slice drawing keeps the corners unscaled and stretches the middle, which is why SetSize
    // rounds just the middle part.
    image.SetFlags(image.GetFlags() | zj::graphics::CImage::kFlagNineSlice | zj::graphics::CImage::kFlagWholePixels);
    AddChild(m_background);

        CBaseWindow::Load(node, templates);
    }

void CWindow::LoadToolTip(const CSettingsGroup& windowTemplate, const CSettingsGroup& templates)
{
    m_toolTipLabel = new CLabelWidget();
    m_toolTipLabel->Load(windowTemplate, templates);
    m_toolTipLabel->SetJustification(0, -1);
    // Hidden until ShowToolTip sets the flags to 0.
    m_toolTipLabel->SetFlags(kHidden);
    m_toolTipLabel->SetInsetValues({0, 0, 0, 0});
    m_toolTipLabel->ClearParent();

    if (const std::string& image = Text(windowTemplate, "tool_tip_background"); !image.empty()) {
        m_toolTipBackground = new CImageWidget(zj::res::MakeKey(image), zj::res::EmptyKey(), 0, 0);
        zj::graphics::CImage& drawn = m_toolTipBackground->GetImage();
        drawn.SetFlags(drawn.GetFlags() | zj::graphics::CImage::kFlagNineSlice);
    }
    // Insets, justification and the multi-line setting are read just for a label with a
    // background; otherwise the defaults set above stand.
    if (m_toolTipBackground) {
        const CSettingsGroup& insets = NamedObject(windowTemplate, "tool_tip_background_insets");
        m_toolTipInsets[0] = Truncate(FloatOf(insets, "left"));
        m_toolTipInsets[1] = Truncate(FloatOf(insets, "right"));
        m_toolTipInsets[2] = Truncate(FloatOf(insets, "top"));
        m_toolTipInsets[3] = Truncate(FloatOf(insets, "bottom"));
        const std::string& justification = Text(windowTemplate, "label_justification");
        m_toolTipLabel->SetJustification(
            JustificationOf(justification, "left", "right"), JustificationOf(justification, "top", "bottom"));
        const bool multiLine = Text(windowTemplate, "multi_string_flag") == "true";
        m_toolTipLabel->SetMultiLine(multiLine);
        if (multiLine)
            m_toolTipLabel->SetSize(FloatOf(windowTemplate, "label_width"), 0);
    }
    if (const std::string& color = Text(windowTemplate, "tool_tip_color"); !color.empty())
        m_toolTipLabel->SetColor(zj::graphics::CreateColorFromString(color));
    if (const std::string& color = Text(windowTemplate, "tool_tip_bkcolor"); !color.empty())
        m_toolTipLabel->SetTextBackgroundColor(zj::graphics::CreateColorFromString(color));
}

void CWindow::SetSize(float width, float height)
{
    CBaseWindow::SetSize(width, height);
    if ((m_tileStepX == 0 && m_tileStepY == 0) || !m_background)
        return;
    const zj::graphics::CPixelSize image = m_background->GetImage().GetSize();
    // The two outer thirds are not tiled. The division comes first, so a width of 50 gives 16 * 2
    // = 32, not 33.
    const int64_t bx = (image.width / 3) * 2;
    const int64_t by = (image.height / 3) * 2;
    const CVector2 size = GetSize();
    // 64-bit, because taking the border from a size held at the 32-bit limit could overflow. With
    // a 30-pixel image and a step of 10, a width of 47 leaves 27, which becomes 30, and the window
    // ends 50 wide.
    int64_t rx = Truncate(size.x) - bx;
    int64_t ry = Truncate(size.y) - by;
    // Two separate calls, because joining them with || would skip the y axis whenever x changed.
    const bool changedX = RoundToSteps(rx, m_tileStepX);
    const bool changedY = RoundToSteps(ry, m_tileStepY);
    // The rounded size is a multiple already; set directly, so that a size that cannot
    // hold it (a removed window reads 0) cannot recurse.
    if (changedX || changedY)
        CBaseWindow::SetSize(static_cast<float>(rx + bx), static_cast<float>(ry + by));
}

CVector2 CWindow::GetContentSize()
{
    if (!m_background)
        return {0, 0};
    const zj::graphics::CPixelSize size = m_background->GetImage().GetSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

bool CWindow::PrepareResources()
{
    if (m_toolTipBackground)
        m_toolTipBackground->PrepareResources();
    if (m_toolTipLabel)
        m_toolTipLabel->PrepareResources();
    return true;
}

void CWindow::BindParts(CBaseWidget* /*source*/)
{
    // Null when no child has the name or the child is no image widget; SetSize and GetContentSize
    // both allow for that.
    m_background = dynamic_cast<CImageWidget*>(FindChild(zj::res::MakeKey(kBackgroundPartName), false).get());
}

zj::core::Result CWindow::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    if (m_background)
        m_background->GetDependencies(list, none);
    if (m_toolTipBackground)
        m_toolTipBackground->GetDependencies(list, none);
    if (m_toolTipLabel)
        m_toolTipLabel->GetDependencies(list, none);
    // The sounds are listed when named, so no empty id enters the list. The effect names are not
    // listed: they are looked up in the effect registry.
    if (m_openSound.GetLength() != 0)
        list->push_back(m_openSound);
    if (m_closeSound.GetLength() != 0)
        list->push_back(m_closeSound);
    return CBaseWindow::GetDependencies(list, id);
}

void CWindow::Update()
{
    if (m_toolTipBackground && m_toolTipLabel) {
        CVector2 corners[4];
        // The transformed corners are used, not position and size, so a turned or scaled label
        // still gets a box that encloses it.
        m_toolTipLabel->GetTransformedCorners(corners);
        float minX = corners[0].x, minY = corners[0].y, maxX = corners[0].x, maxY = corners[0].y;
        for (const CVector2& corner : corners) {
            minX = std::min(minX, corner.x);
            minY = std::min(minY, corner.y);
            maxX = std::max(maxX, corner.x);
            maxY = std::max(maxY, corner.y);
        }
        const auto [left, right, top, bottom] = m_toolTipInsets;
        // Insets shrink the label's box and negative ones grow it: a box from (100, 50) to (200,
        // 80) with insets of -8, -8, -4, -4 gives position (92, 46) and size 116 x 38.
        m_toolTipBackground->SetPositionXY(
            static_cast<float>(Truncate(left + minX)), static_cast<float>(Truncate(top + minY)));
        m_toolTipBackground->SetSize(static_cast<float>(Truncate((maxX - minX) - static_cast<float>(left + right))),
            static_cast<float>(Truncate((maxY - minY) - static_cast<float>(top + bottom))));
    }
    CBaseWindow::Update();
}

void CWindow::Render(zj::graphics::CRenderer& renderer)
{
    CBaseWindow::Render(renderer);
    if (!m_toolTipLabel || (m_toolTipLabel->GetFlags() & kHidden))
        return;
    // The background is drawn first, or it would cover the text.
    if (m_toolTipBackground)
        RenderChild(*m_toolTipBackground, renderer);
    RenderChild(*m_toolTipLabel, renderer);
}

void CWindow::ShowToolTip(const platform::POINT& point, const std::u16string& text)
{
    if (!m_toolTipLabel)
        return;
    m_toolTipLabel->SetText(text);
    m_toolTipLabel->SetFlags(0);
    // The size must be fitted to the new text before it is read, because the centring depends on
    // it.
    m_toolTipLabel->FitSizeToText(true);
    const CVector2 size = m_toolTipLabel->GetSize();
    const float x = static_cast<float>(point.x) - size.x / 2;
    const float y = static_cast<float>(point.y);
    m_toolTipLabel->SetPositionXY(x, y);

    // The box kept inside the window: the tooltip background's when there is one.
    float x0 = x, y0 = y, width = size.x, height = size.y;
    const auto [left, right, top, bottom] = m_toolTipInsets;
    if (m_toolTipBackground) {
        // The same box that Update will give the background. The min and abs allow for a label
        // with a negative size.
        x0 = static_cast<float>(left) + std::min(x, x + size.x);
        y0 = static_cast<float>(top) + std::min(y, y + size.y);
        width = std::abs(size.x) - static_cast<float>(left + right);
        height = std::abs(size.y) - static_cast<float>(top + bottom);
    }
    const CVector2 window = GetSize();
    // In a window 200 wide, a plain label 60 wide shown at x = 190 starts at 160, would end at
    // 220, and is moved to 140. A box too wide for the window keeps its left edge at 0 if it began
    // below 0, otherwise its right edge at the border.
    if (x0 < 0)
        x0 = 0;
    else if (window.x < x0 + width)
        x0 = window.x - width;
    if (y0 < 0)
        y0 = 0;
    else if (window.y < y0 + height)
        y0 = window.y - height;
    // Turns the box's corner back into the label's, since Update adds the insets again.
    if (m_toolTipBackground) {
        x0 -= static_cast<float>(left);
        y0 -= static_cast<float>(top);
    }
    m_toolTipLabel->SetPositionXY(x0, y0);
}

void CWindow::HideToolTip()
{
    if (m_toolTipLabel)
        m_toolTipLabel->SetFlags(kHidden);
}

bool CWindow::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    if (CBaseWindow::OnMouseDown(point, button, modifiers, pass))
        return true;
    if (pass == 1)
        return false;
    const CVector2 size = GetSize();
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(point.y);
    // The far edges are outside. A press that misses also ends a drag that was still marked.
    m_dragging = m_moveable && x >= 0 && x < size.x && y >= 0 && y < size.y;
    m_grabPoint = {x, y};
    return m_dragging;
}

bool CWindow::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    if (!m_dragging)
        return CBaseWindow::OnMouseMove(point, modifiers, pass);
    // Both passes bring the same point; moving in each would carry the window twice the
    // pointer's distance and lose the grab point.
    if (pass != 0)
        return true;
    // The grab point is in window space and is not updated: once the window has moved, the pointer
    // is over that same point again, so the next event yields just the new distance.
    const float dx = static_cast<float>(point.x) - m_grabPoint.x;
    const float dy = static_cast<float>(point.y) - m_grabPoint.y;
    const CVector2 absolute = GetScreenPosition(true);
    CVector2 moved{absolute.x + dx, absolute.y + dy};
    // The design screen holds the window; without a renderer there is none to hold it to.
    if (const zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent()) {
        const CVector2 size = GetSize();
        // A window wider than the screen makes the upper bound negative, so the bounds are ordered
        // first: 1000 on a screen of 800 may lie from -200 to 0.
        moved.x = ClampBetween(moved.x, 0, static_cast<float>(renderer->GetSourceWidth()) - size.x);
        moved.y = ClampBetween(moved.y, 0, static_cast<float>(renderer->GetSourceHeight()) - size.y);
    }
    const CVector2 position = GetPosition(false);
    // The limit applies to the screen position, so the distance left after it is added to the
    // window's own position: from 95, a move of 10 against a limit of 100 adds 5.
    SetPositionXY(position.x + (moved.x - absolute.x), position.y + (moved.y - absolute.y));
    return true;
}

bool CWindow::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    m_dragging = false;
    return CBaseWindow::OnMouseUp(point, button, modifiers, pass);
}

void CWindow::Show()
{
    PlaySound(m_openSound);
    if (m_showEffect.GetLength() == 0)
        return;
    if (IsWindowEffectRegistered(m_showEffect))
        AddEffect(CEffectPtr(CreateWindowEffect(m_showEffect)));
    // Cleared even when the name is not registered, so a later registration does not bring the
    // effect to this window.
    m_showEffect.Clear(zj::core::CKeyString::kNarrow);
}

bool CWindow::Hide()
{
    PlaySound(m_closeSound);
    if (m_hideEffect.GetLength() != 0 && IsWindowEffectRegistered(m_hideEffect)) {
        AddEffect(CEffectPtr(CreateWindowEffect(m_hideEffect)));
        // Unlike in Show, an unregistered name is kept, and the next Hide tries it again.
        m_hideEffect.Clear(zj::core::CKeyString::kNarrow);
    }
    return true;
}

} // namespace zj::gui
