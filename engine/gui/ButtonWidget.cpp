/*
 * Implements a push button built from up to four state images and an optional label, cross-faded
 * by a timer. SetStatesImage cuts the images from one texture, SetStates picks the pair to fade
 * between, and Update turns the timer's total into alphas and a label colour. The mouse handlers
 * move m_state and the timer's direction, and OnMouseUp ends a valid click in OnAction. Load
 * builds the parts from a template, while BindParts finds them again by name among the button's
 * children. The state number indexes the images, part names, mask letters and label colours alike,
 * so their order must agree.
 */
#include "engine/gui/ButtonWidget.h"

#include "engine/core/Clock.h"
#include "engine/core/ColorText.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CColor;

// The constructor adds these bits to the caller's event mask, so a caller cannot leave them out.
constexpr uint32_t kOwnEvents = 0x8848;
constexpr uint32_t kAllAnchors =
    CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;
constexpr const char kStateLetters[] = "nopd";
// Tolerance for a button that has not moved between press and release. Floats of 2 and more lie at
// least 2.4e-7 apart, so for such coordinates the test amounts to equality.
constexpr float kUnmoved = 1.1920929e-7f;

// The state is not range checked and must be 0 to 3. SetStatesImage names the parts with these
// keys and BindParts looks them up by the same keys.
const zj::core::CKeyString& PartName(int state)
{
    static const zj::core::CKeyString* const kNames[] = {&zj::core::kButtonPartStateNormal,
        &zj::core::kButtonPartStateOver, &zj::core::kButtonPartStatePressed, &zj::core::kButtonPartStateDisabled};
    return *kNames[state];
}

std::string_view MaskText(const zj::core::CKeyString& mask) { return zj::res::KeyText(mask); }

// Letters of "nopd" in the mask; never 0, so a mask without them gives one frame.
int CountStateLetters(std::string_view mask)
{
    // Each letter is searched for once, so repeated letters count once and foreign ones not at
    // all: "npd" gives 3 and "nnx" gives 1.
    int count = 0;
    for (const char letter : std::string_view(kStateLetters))
        count += mask.find(letter) != std::string_view::npos ? 1 : 0;
    return std::max(count, 1);
}

CColor WithAlpha(CColor color, int alpha)
{
    color.a = static_cast<int16_t>(alpha);
    return color;
}

void SetHidden(CBaseWidget& widget, bool hidden)
{
    const uint32_t flags = widget.GetFlags();
    widget.SetFlags(hidden ? flags | CBaseWidget::kHidden : flags & ~CBaseWidget::kHidden);
}

// Drops the fraction, so 2.7 gives 2 and -2.7 gives -2. NaN becomes 0 and large values stop at the
// int32 limits, because converting them directly would be undefined. The clamp works in double
// since a float cannot hold INT32_MAX exactly.
int32_t Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(value)), double{INT32_MIN}, double{INT32_MAX}));
}

// The remainder made a whole number of steps, rounding up; true when it changed.
bool RoundToSteps(int64_t& remainder, int64_t step)
{
    // A step of 0 means no stepping, and testing it first also avoids a division by zero. With a
    // step of 10, a remainder of 25 becomes (2 + 1) * 10 = 30, while 30 is left alone.
    if (step == 0 || remainder % step == 0)
        return false;
    remainder = (remainder / step + 1) * step;
    return true;
}

} // namespace

CButtonWidget::CButtonWidget(const zj::graphics::CImage& image, CLabelWidget* label, const zj::core::CKeyString& name,
    int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kOwnEvents)
    , m_label(label)
    , m_fadeTimer(zj::core::CTimer::Create(nullptr))
    , m_statesMask("nopd")
{
    if (image.GetTexture())
        SetStatesImage(image);
    CVector2 size = m_label ? m_label->GetSize() : CVector2{0, 0};
    const zj::graphics::CPixelSize pixels = image.GetSize();
    // The default mask "nopd" has four frames side by side, so one frame is a quarter of the image
    // width. A 400 by 50 image with an 80 by 60 label gives a button of 100 by 60.
    size.x = std::max(size.x, static_cast<float>(pixels.width) / 4);
    size.y = std::max(size.y, static_cast<float>(pixels.height));
    if (m_label)
        AddChild(m_label);
    SetSize(size.x, size.y);
    SetStates(kStateNormal, kStateOver);
    // SetStates leaves the timer running towards the target, so the direction is turned back for
    // the button to rest on its normal image.
    m_fadeTimer->speed = 1;
}

// The copy needs its own timer because each button destroys the one it holds. The label and state
// images are not taken from the source; BindParts sets them from the copy's own children.
CButtonWidget::CButtonWidget(const CButtonWidget& source)
    : CWidget(source)
    , pressedCallback(source.pressedCallback)
    , overCallback(source.overCallback)
    , lostOverCallback(source.lostOverCallback)
    , m_fadeTimer(zj::core::CTimer::Create(nullptr))
    , m_soundOnPress(source.m_soundOnPress)
    , m_soundOnOver(source.m_soundOnOver)
    , m_soundOnDisabledPress(source.m_soundOnDisabledPress)
    , m_statesMask(source.m_statesMask)
    , m_tileStepX(source.m_tileStepX)
    , m_tileStepY(source.m_tileStepY)
    , m_useAlpha(source.m_useAlpha)
    , m_useTiling(source.m_useTiling)
{
    std::copy(std::begin(source.m_labelColors), std::end(source.m_labelColors), m_labelColors);
}

CButtonWidget::~CButtonWidget() { zj::core::CTimer::Destroy(m_fadeTimer); }

// Frames lie left to right in the order of "nopd", whatever the order in the mask, and a state
// without a letter reuses the first frame. With mask "nod" and a texture area 300 wide from x 0,
// frames are 100 wide: normal starts at 0, over at 100, disabled at 200, and pressed falls back to
// 0. Without a texture or surface nothing changes and the answer is false.
bool CButtonWidget::SetStatesImage(const zj::graphics::CImage& image)
{
    const std::shared_ptr<zj::graphics::CTexture>& texture = image.GetTexture();
    if (!texture || !texture->GetSurface())
        return false;
    const float surfaceWidth = texture->GetSurface()->GetWidth();
    const float surfaceHeight = texture->GetSurface()->GetHeight();
    const zj::res::CTexRect uv = texture->GetFullRect();
    // The texture may be one area of a larger surface, so its relative rectangle is scaled to
    // surface pixels: a left edge of 0.25 on a surface 512 wide starts at 128.
    const int32_t x0 = Truncate(surfaceWidth * uv.left);
    const int32_t y0 = Truncate(uv.top * surfaceHeight);
    const float fullWidth = (uv.right - uv.left) * surfaceWidth;
    const float fullHeight = (uv.bottom - uv.top) * surfaceHeight;
    const std::string_view mask = MaskText(m_statesMask);
    const int32_t frameWidth = Truncate(fullWidth / static_cast<float>(CountStateLetters(mask)));

    const CVector2 size = GetSize();
    int32_t nextX = x0;
    for (int state = 0; state < kStateCount; ++state) {
        int32_t frameX = x0;
        if (mask.find(kStateLetters[state]) != std::string_view::npos) {
            frameX = nextX;
            nextX += frameWidth;
        }
        zj::misc::CRefPtr<CImageWidget> part(new CImageWidget(image, PartName(state), 0, 0));
        part->SetNameFromLayout(false);
        part->SetSize(size.x, size.y);
        part->SetAnchorFlags(kAllAnchors);
        zj::graphics::CImage& drawn = part->GetImage();
        drawn.SetSourceRect(frameX, y0, frameWidth, Truncate(fullHeight));
        drawn.SetFlags(zj::graphics::CImage::kFlagWholePixels | (m_useTiling ? zj::graphics::CImage::kFlagNineSlice : 0));
        // Every part starts hidden; the constructor and Load call SetStates afterwards to reveal
        // the current pair.
        part->AddFlags(kHidden);
        m_parts[state] = part;
    }
    // Added from disabled down to normal, so in both pairs used here, normal with over and over
    // with pressed, the base is added after its target.
    for (int state = kStateDisabled; state >= kStateNormal; --state)
        AddChild(CWidgetPtr(m_parts[state].get()));
    return true;
}

// Shows the two images of a pair and starts a fade towards the target. Callers that want to rest
// on the base set the speed to 1 afterwards. The timer's total is not reset, so the fade goes on
// from where it stood.
void CButtonWidget::SetStates(int base, int target)
{
    m_fadeBase = base;
    m_fadeTarget = target;
    m_fadeTimer->speed = -1;
    for (int state = 0; state < kStateCount; ++state) {
        if (!m_parts[state])
            continue;
        // Update leaves partly faded alphas behind, so they are restored before an image takes
        // another role.
        m_parts[state]->SetColor(WithAlpha(m_parts[state]->GetColor(), 255));
        SetHidden(*m_parts[state], state != base && state != target);
    }
    if (m_label)
        m_label->SetColor(m_labelColors[base]);
}

void CButtonWidget::ShowOnly(int shown)
{
    for (int state = 0; state < kStateCount; ++state) {
        if (m_parts[state])
            SetHidden(*m_parts[state], state != shown);
    }
}

// A total of 0 shows the target and a total equal to m_fadeTime shows the base, so a negative
// speed fades towards the target and a positive one back to the base.
void CButtonWidget::Update()
{
    CImageWidget* base = m_parts[m_fadeBase].get();
    CImageWidget* target = m_parts[m_fadeTarget].get();
    // Without both images there is no fade at all, and the label keeps the colour it was last
    // given.
    if (m_fadeBase == m_fadeTarget || !base || !target)
        return;
    const CColor& from = m_labelColors[m_fadeBase];
    const CColor& to = m_labelColors[m_fadeTarget];
    int baseAlpha = 0;
    CColor labelColor = from;
    // With no fade time the division below is impossible, so the timer's direction alone picks the
    // end state.
    if (m_fadeTime == 0) {
        const bool towardsTarget = m_fadeTimer->speed < 0;
        baseAlpha = towardsTarget ? 0 : 255;
        labelColor = towardsTarget ? to : from;
    } else {
        // The total is pulled back into range in the timer itself, so that a change of direction
        // takes effect at once instead of first running off the excess.
        if (m_fadeTimer->total < 0)
            m_fadeTimer->total = 0;
        else if (static_cast<float>(m_fadeTimer->total) > m_fadeTime)
            m_fadeTimer->total = Truncate(m_fadeTime);
        // With a fade time of 200 and a total of 50, f is 0.25 and the base alpha 63. A label
        // channel going from 100 to 200 becomes 100 * 0.75 + 100 = 175.
        const float f = static_cast<float>(m_fadeTimer->total) / m_fadeTime;
        baseAlpha = static_cast<int>(f * 255);
        const auto blend = [f](int16_t a, int16_t b) {
            return static_cast<int16_t>(static_cast<int>((b - a) * (1 - f) + a));
        };
        labelColor.r = blend(from.r, to.r);
        labelColor.g = blend(from.g, to.g);
        labelColor.b = blend(from.b, to.b);
        labelColor.a = blend(from.a, to.a);
    }
    CColor baseColor = WithAlpha(base->GetColor(), baseAlpha);
    baseColor.Clamp();
    labelColor.Clamp();
    base->SetColor(baseColor);
    // The target stays opaque while the base fades, instead of both being half transparent midway.
    // It disappears only once the base is fully opaque.
    target->SetColor(WithAlpha(target->GetColor(), baseAlpha == 255 ? 0 : 255));
    if (m_label)
        m_label->SetColor(labelColor);
}

// States other than the requested one count as a change, so enabling a button that is over or
// pressed resets it to normal and drops the press.
void CButtonWidget::SetDisabled(bool disabled)
{
    const int state = disabled ? kStateDisabled : kStateNormal;
    if (state == m_state)
        return;
    m_state = state;
    if (disabled) {
        // Equal indices make Update return early; otherwise it would overwrite the label's
        // disabled colour on the next frame.
        m_fadeBase = m_fadeTarget;
        ShowOnly(kStateDisabled);
        if (m_label)
            m_label->SetColor(m_labelColors[kStateDisabled]);
        return;
    }
    SetStates(kStateNormal, kStateOver);
    m_fadeTimer->speed = 1;
}

void CButtonWidget::SetText(const std::u16string& text)
{
    if (m_label)
        m_label->SetText(text);
}

void CButtonWidget::SendToParent(const char* name)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, this);
}

void CButtonWidget::OnAction()
{
    PlayWidgetSound(m_soundOnPress);
    if (pressedCallback)
        pressedCallback();
    SendToParent("pressed");
}

// Widens the requested size so that what remains beside the two outer thirds of the image is a
// whole number of tile steps. With an image width of 30 and a step of 10, a width of 57 leaves 37,
// which is rounded to 40, and the button becomes 60 wide.
void CButtonWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    if ((m_tileStepX == 0 && m_tileStepY == 0) || !m_parts[kStateNormal])
        return;
    const zj::graphics::CPixelSize image = m_parts[kStateNormal]->GetImage().GetSize();
    const int64_t bw = (image.width / 3) * 2;
    const int64_t bh = (image.height / 3) * 2;
    int64_t rx = Truncate(width) - bw;
    int64_t ry = Truncate(height) - bh;
    const bool changedX = RoundToSteps(rx, m_tileStepX);
    const bool changedY = RoundToSteps(ry, m_tileStepY);
    // The rounded values are whole steps already, so the second call changes nothing.
    if (changedX || changedY)
        SetSize(changedX ? static_cast<float>(rx + bw) : width, changedY ? static_cast<float>(ry + bh) : height);
}

// Takes the larger of label and image in each direction. The image width is divided by the mask's
// length, so 400 with "nopd" counts as 100.
CVector2 CButtonWidget::GetContentSize()
{
    CVector2 size = m_label ? m_label->GetContentSize() : CVector2{0, 0};
    if (m_parts[kStateNormal]) {
        const zj::graphics::CPixelSize image = m_parts[kStateNormal]->GetImage().GetSize();
        // An empty mask counts as one frame, as in SetStatesImage.
        const size_t letters = std::max<size_t>(MaskText(m_statesMask).size(), 1);
        size.x = std::max(size.x, static_cast<float>(image.width) / static_cast<float>(letters));
        size.y = std::max(size.y, static_cast<float>(image.height));
    }
    return size;
}

bool CButtonWidget::HitTest(const platform::POINT& point)
{
    if (!CWidget::HitTest(point))
        return false;
    return !m_useAlpha || HitTestAlpha(point);
}

bool CButtonWidget::HitTestAlpha(const platform::POINT& point)
{
    if (!m_parts[kStateNormal])
        return false;
    const zj::graphics::CImage& image = m_parts[kStateNormal]->GetImage();
    zj::graphics::CTexture* texture = image.GetTexture().get();
    if (!texture)
        return false;
    if (const zj::res::CAlphamasksFactory* masks = zj::res::GetAlphamasksFactory()) {
        // An answer of 0 leaves the decision to the pixel test below; 2 is a hit and other values
        // are a miss.
        const int answer = masks->HitTest(texture, point.x, point.y);
        if (answer != 0)
            return answer == 2;
    }
    const zj::core::CTimer* timer = image.GetTimer();
    const int32_t frame = texture->GetFrameIndex(timer ? timer->total : 0);
    const uint8_t* pixel = texture->GetPixelAddress(point.x, point.y, frame);
    // A null pixel alone does not trigger the read back; the surface must also have no pixels at
    // all. Once they are filled in, later tests skip this step.
    if (!pixel && texture->GetSurface()->GetPixels() == nullptr) {
        // A texture loaded without a CPU copy: fill one from the device once.
        texture->EnsurePixelBuffer();
        texture->ReadBack();
        pixel = texture->GetPixelAddress(point.x, point.y, frame);
    }
    // The fourth byte is the alpha, and any value above 0 counts as solid.
    return pixel && pixel[3] != 0;
}

// Pass 0 counts as being on the button whatever HitTest says; other passes depend on it. A move
// that is off the button is what ends the over state.
bool CButtonWidget::OnMouseMove(const platform::POINT& point, uint32_t, int pass)
{
    const bool inside = HitTest(point);
    if (m_state == kStateDisabled)
        return pass == 0 || inside;
    if (pass == 0 || inside) {
        CCursorManager::Instance().SetCursor(kCursorHand);
        m_fadeTimer->speed = -1;
        // Only the step from normal to over plays the sound and notifies, so further moves on the
        // button stay silent.
        if (m_state == kStateNormal) {
            m_state = kStateOver;
            PlayWidgetSound(m_soundOnOver);
            if (overCallback)
                overCallback();
            SendToParent("overed");
        }
        return true;
    }
    if (m_state == kStateOver) {
        m_state = kStateNormal;
        if (lostOverCallback)
            lostOverCallback();
        SendToParent("lost_over");
    }
    // A pressed button keeps its state when the pointer leaves. Only its image fades back to the
    // base, and OnMouseUp decides later whether the press counts.
    m_fadeTimer->speed = 1;
    return false;
}

bool CButtonWidget::OnMouseDown(const platform::POINT& point, uint32_t, uint32_t, int pass)
{
    if (m_state == kStateDisabled || pass != 0)
        return pass == 0 || HitTest(point);
    SetStates(kStateOver, kStatePressed);
    // This is the button's own place on the screen, not the pointer's; OnMouseUp compares it to
    // notice a button that moved during the press.
    m_pressPosition = GetScreenPosition(true);
    m_state = kStatePressed;
    return true;
}

bool CButtonWidget::OnMouseUp(const platform::POINT& point, uint32_t, uint32_t, int pass)
{
    const bool inside = HitTest(point);
    if (m_state == kStateDisabled) {
        // Both passes reach a button under the pointer; the sound is for one release.
        if (inside && pass == 0)
            PlayWidgetSound(m_soundOnDisabledPress);
        return pass == 0 || inside;
    }
    const bool wasPressed = m_state == kStatePressed;
    // The state and images are settled before OnAction, so a callback that disables the button is
    // not overwritten afterwards.
    m_state = inside ? kStateOver : kStateNormal;
    if (wasPressed) {
        SetStates(kStateNormal, kStateOver);
        const CVector2 now = GetScreenPosition(true);
        // A click needs a press, a release inside and a button that stayed in place, so a button
        // that travels along with scrolled content does not fire.
        if (inside && std::fabs(now.x - m_pressPosition.x) <= kUnmoved &&
            std::fabs(now.y - m_pressPosition.y) <= kUnmoved)
            OnAction();
    }
    return pass == 0;
}

// Treated as another press, so the release that follows can click again. The 0 stands in for the
// button argument, which OnMouseDown ignores.
bool CButtonWidget::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    return OnMouseDown(point, 0, modifiers, pass);
}

// The order matters: tiling and the mask must be known before SetStatesImage cuts the frames, and
// the images and label must exist before the content size is taken. Where both template and node
// are asked for a value, the node comes second and wins.
void CButtonWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& buttonTemplate = FindWidgetTemplate(node, templates, "button_template");
    ReadAttributeBool(buttonTemplate, "use_tiling", m_useTiling);
    ReadAttributeBool(node, "use_tiling", m_useTiling);
    ReadAttributeInt(buttonTemplate, "tile_step_x", m_tileStepX);
    ReadAttributeInt(buttonTemplate, "tile_step_y", m_tileStepY);
    ReadAttributeFloat(buttonTemplate, "image_fade_time", m_fadeTime);
    m_soundOnPress = AttributeKey(buttonTemplate, "sound_on_press");
    m_soundOnOver = AttributeKey(buttonTemplate, "sound_on_over");
    m_soundOnDisabledPress = AttributeKey(buttonTemplate, "sound_on_disabled_press");
    // At most the first 23 characters of the mask are kept.
    if (const std::string* mask = FindWidgetAttribute(buttonTemplate, "states_mask"))
        m_statesMask.AssignN(zj::core::CKeyString::kNarrow, mask->data(), std::min<size_t>(mask->size(), 23));

    SetStatesImage(zj::graphics::CImage(AttributeKey(buttonTemplate, "image")));

    if (!AttributeText(buttonTemplate, "label_template").empty()) {
        m_label = new CLabelWidget(nullptr, u"", zj::core::kButtonPartLabel, 0, 0);
        m_label->SetNameFromLayout(false);
        m_label->Load(buttonTemplate, templates);
        m_label->SetAnchorFlags(kAllAnchors);
        m_label->SetText(node.GetAttributeWide(zj::res::MakeKey("text")));
        m_label->FitSizeToText(true);
    }

    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    if (m_label) {
        // Read back instead of reusing the content size, because SetSize may have rounded it up to
        // whole tile steps.
        const CVector2 size = GetSize();
        m_label->SetSize(size.x, size.y);
        AddChild(m_label);
    }

    static const char* const kColorNames[] = {"color_normal", "color_over", "color_pressed", "color_disabled"};
    // The colours have to be in place before SetStates, which gives the label its base colour.
    for (int state = 0; state < kStateCount; ++state) {
        if (const std::string* color = FindWidgetAttribute(buttonTemplate, kColorNames[state]))
            m_labelColors[state] = zj::graphics::CreateColorFromString(*color);
    }
    SetStates(kStateNormal, kStateOver);
    m_fadeTimer->speed = 1;

    bool disabled = false;
    // The second attribute name is consulted only when the first is absent. This runs after
    // SetStates, which would otherwise show the normal and over images on a disabled button.
    if (!ReadAttributeBool(node, "disabled", disabled))
        ReadAttributeBool(node, "disable_button", disabled);
    SetDisabled(disabled);

    ReadAttributeBool(buttonTemplate, "use_alpha", m_useAlpha);
    ReadAttributeBool(node, "use_alpha", m_useAlpha);
    CWidget::Load(node, templates);
}

// A part that is not found leaves a null pointer, which the drawing and fading methods check for.
// The button restarts at rest on its normal image.
void CButtonWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_label = FindPart<CLabelWidget>(*this, zj::core::kButtonPartLabel);
    for (int state = 0; state < kStateCount; ++state)
        m_parts[state] = FindPart<CImageWidget>(*this, PartName(state));
    SetStates(kStateNormal, kStateOver);
    m_fadeTimer->speed = 1;
}

// Collects from the state images, the label and the sounds before the base class. The first
// failure ends the collection, and entries added until then stay in the list.
zj::core::Result CButtonWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (const zj::misc::CRefPtr<CImageWidget>& part : m_parts) {
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    if (m_label && m_label->GetDependencies(list, none) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    for (const zj::core::CKeyString* sound : {&m_soundOnPress, &m_soundOnOver, &m_soundOnDisabledPress}) {
        if (sound->GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*sound)));
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
