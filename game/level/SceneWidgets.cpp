/*
 * Draws the level scene's small widgets: progress bars clipped to their value, a labelled button,
 * an arrow that can fade out and an object that carries one number. Bars look up their image
 * children in the copy constructor, so a bar made by the plain constructor has none bound; a
 * button binds its image in Setup, and its copies find theirs by child index. Clips and transforms
 * are set between push and pop calls, so they end with the widget that set them. The arrow's fade
 * runs through its owner, so SetScene has to come before a Show that should fade.
 */
#include "game/level/SceneWidgets.h"

#include "engine/core/Matrix3.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextRender.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>

namespace game {

using zj::graphics::CRenderer;
using zj::misc::CMatrix3;
using zj::misc::CVector2;

namespace {

const zj::res::CAssetKey kBackground("background");
const zj::res::CAssetKey kBar("bar");
const zj::res::CAssetKey kGloss("gloss");
const zj::res::CAssetKey kMoneyBack("money_back");
const zj::res::CAssetKey kWaterIcon("gamescreen_icons_water");

// The rectangle's four corners, clockwise from the top left.
void ClipTo(CRenderer& renderer, float left, float top, float width, float height)
{
    const CVector2 corners[4] = {{left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}};
    renderer.ClipToRect(corners);
}

// The corner above and to the left of an object placed by its centre.
CVector2 TopLeft(const qe::CSceneObject& object)
{
    // A centre at (100, 50) with a size of 40 by 20 gives (80, 40).
    const CVector2 at = object.GetPosition();
    const CVector2 size = object.GetSize();
    return {at.x - size.x / 2, at.y - size.y / 2};
}

// A negative time becomes 0 here, so the cast to uint32_t in Show cannot turn -5 into a huge
// delay.
int32_t ClampedMs(const Value& value) { return std::clamp(value.AsInt(), 0, static_cast<int32_t>(qe::actions::CAction::kForever)); }

} // namespace

// ---- CSceneProgressBar

CSceneProgressBar::CSceneProgressBar(qe::CScene& scene) : CBaseObject(scene)
{
}

// The base copy runs first, so the images looked up are the new bar's own children. Value, maximum
// and level are not carried over: a clone starts with all three at 0 and needs them set again.
CSceneProgressBar::CSceneProgressBar(const CSceneProgressBar& other)
    : CBaseObject(other), m_direction(other.m_direction), m_background(GetImageChild(kBackground)),
      m_bar(GetImageChild(kBar))
{
}

CSceneProgressBar::~CSceneProgressBar() = default;

std::unique_ptr<qe::CSceneObject> CSceneProgressBar::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CSceneProgressBar(*this));
}

CVector2 CSceneProgressBar::GetPosition() const
{
    return m_background != nullptr ? m_background->GetPosition() : CBaseObject::GetPosition();
}

// Clamped against the maximum of the moment, so SetMaximum has to come first: on a fresh bar the
// maximum is 0 and a value of 30 is stored as 0.
void CSceneProgressBar::SetValue(uint32_t value) { m_value = std::min(value, m_maximum); }

void CSceneProgressBar::Draw(CRenderer& renderer)
{
    CBaseObject::Draw(renderer);
    renderer.PushTransform();
    if (m_background != nullptr)
        m_background->Render(renderer);
    // Without a maximum there is no share to show.
    if (m_bar != nullptr && m_maximum != 0) {
        const CVector2 topLeft = TopLeft(*m_bar);
        const CVector2 size = m_bar->GetSize();
        const float f = Fraction();
        // The background is already drawn by now, so the clip cuts the bar image alone and ends
        // with PopState.
        renderer.PushState();
        // The left edge stays and the width shrinks: a bar 80 wide at 20 of 80 shows its left 20.
        if (m_direction == 0 || m_direction == 2) {
            ClipTo(renderer, topLeft.x, topLeft.y, size.x * f, size.y);
        } else if (m_direction == 1) {
            // The clip's top moves down by the unfilled part so that the lower edge stays put: a
            // bar 80 high at a quarter has 20 filled and starts 60 below its top.
            const float filled = size.y * f;
            ClipTo(renderer, topLeft.x, topLeft.y + (size.y - filled), size.x, filled);
        } else {
            // A direction other than 0, 1 or 2 shows the whole bar whatever the value is.
            ClipTo(renderer, topLeft.x, topLeft.y, size.x, size.y);
        }
        m_bar->Render(renderer);
        renderer.PopState();
    }
    renderer.PopTransform();
}

// ---- CHouseProgressBar

CHouseProgressBar::CHouseProgressBar(qe::CScene& scene) : CSceneProgressBar(scene)
{
    // Set on the prototype; the base's copy constructor carries the direction on to the clones.
    m_direction = 1;
}

CHouseProgressBar::CHouseProgressBar(const CHouseProgressBar& other)
    : CSceneProgressBar(other), m_gloss(GetImageChild(kGloss))
{
}

CHouseProgressBar::~CHouseProgressBar() = default;

std::unique_ptr<qe::CSceneObject> CHouseProgressBar::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CHouseProgressBar(*this));
}

void CHouseProgressBar::Draw(CRenderer& renderer)
{
    // Background and bar go first so that the gloss lies over them.
    CSceneProgressBar::Draw(renderer);
    if (m_gloss == nullptr)
        return;
    // The gloss covers the whole bar once anything is filled, nothing before.
    const float share = m_value > 0 ? 1.0f : 0.0f;
    const CVector2 topLeft = TopLeft(*m_gloss);
    const CVector2 size = m_gloss->GetSize();
    const CVector2 pivot = m_gloss->GetPosition();
    const float angle = m_gloss->GetAngle();
    renderer.PushState();
    CMatrix3 turn;
    CMatrix3::MakeRotationAboutPoint(turn, angle, pivot);
    // The clip is set while the transform is turned by the gloss's angle, so that the rectangle
    // lines up with the turned image. The second turn, by the opposite angle about the same pivot,
    // cancels the first: 30 and then -30 degrees leave the transform as it was for Render, while
    // the clip stays turned.
    renderer.MultiplyTransform(turn);
    // At a value of 0 the share is 0, the clip has no width and nothing of the gloss shows.
    ClipTo(renderer, topLeft.x, topLeft.y, size.x * share, size.y);
    CMatrix3::MakeRotationAboutPoint(turn, -angle, pivot);
    renderer.MultiplyTransform(turn);
    m_gloss->Render(renderer);
    renderer.PopState();
}

// ---- CWellProgressBar

CWellProgressBar::CWellProgressBar(qe::CScene& scene) : CSceneProgressBar(scene)
{
    m_direction = 1;
}

CWellProgressBar::CWellProgressBar(const CWellProgressBar& other)
    : CSceneProgressBar(other), m_moneyBack(GetImageChild(kMoneyBack)), m_waterIcon(GetImageChild(kWaterIcon)),
      m_gloss(GetImageChild(kGloss))
{
}

CWellProgressBar::~CWellProgressBar() = default;

std::unique_ptr<qe::CSceneObject> CWellProgressBar::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CWellProgressBar(*this));
}

void CWellProgressBar::Draw(CRenderer& renderer)
{
    CSceneProgressBar::Draw(renderer);
    // Drawn last, over the bar. Unlike the house bar's gloss it does not depend on the value; only
    // its own hidden flag keeps it away.
    if (m_gloss != nullptr && !m_gloss->HasFlag(kFlagHidden))
        m_gloss->Render(renderer);
}

void CWellProgressBar::ShowMoneyIcon(bool show)
{
    for (qe::CImageObject* icon : {m_moneyBack, m_waterIcon}) {
        // One icon may be missing from the prototype; the other is still switched.
        if (icon == nullptr)
            continue;
        if (show)
            icon->ClearFlags(kFlagHidden);
        else
            icon->AddFlags(kFlagHidden);
    }
}

// ---- SceneButtonText

int32_t SceneButtonText::ParseJustification(const std::string& text)
{
    // Each axis is searched for on its own, the centre first, so the order of the words does not
    // matter. A text with "center_x" and "bottom" gives 2 | 32 = 34; one that names neither axis
    // falls back to left and top, 1 | 16 = 17.
    int32_t bits = text.find("center_x") != std::string::npos ? kCentreX
        : text.find("right") != std::string::npos                ? kRight
                                                                  : kLeft;
    bits |= text.find("center_y") != std::string::npos ? kCentreY
        : text.find("bottom") != std::string::npos       ? kBottom
                                                         : kTop;
    return bits;
}

void SceneButtonText::Load(const Value& config)
{
    text = zj::core::AnsiToWide(config["text"].AsString());
    x = config["x"].AsFloat();
    y = config["y"].AsFloat();
    width = config["width"].AsFloat();
    height = config["height"].AsFloat();
    // Without the key the scale keeps its value, 1 in a fresh label.
    if (config.HasKey("scale"))
        scale = config["scale"].AsFloat();
    font = zj::res::GetFontsFactory()->GetFont(zj::res::MakeKey(config["font"].AsString()));
    justification = ParseJustification(config["justification"].AsString());
    // Comes last because the measuring needs the text, font, box and scale set above.
    Layout();
}

void SceneButtonText::SetBoxSize(float w, float h)
{
    width = w;
    height = h;
    Layout();
}

void SceneButtonText::SetText(const std::u16string& newText)
{
    text = newText;
    Layout();
}

void SceneButtonText::Layout()
{
    CRenderer* renderer = CRenderer::GetCurrent();
    // The last measured size and offsets stay in place, so a label loaded before there is a
    // renderer needs another Layout later; SetText and SetBoxSize both run one.
    if (font == nullptr || renderer == nullptr)
        return;
    const zj::graphics::CTextBox box{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    int32_t measured[2] = {0, 0};
    // A failed measurement counts as an empty text, so a centred label then starts at the middle
    // of its box.
    if (!renderer->GetTextRender().MeasureText(font, text.c_str(), box, 0, static_cast<uint32_t>(text.size()), measured))
        measured[0] = measured[1] = 0;
    // The text is measured unscaled, so the scale is applied here: 100 measured at scale 0.5 is
    // 50, and centred in a box 200 wide with x at 0 it starts at (200 - 50) / 2 = 75.
    textWidth = static_cast<float>(measured[0]) * scale;
    textHeight = static_cast<float>(measured[1]) * scale;
    if ((justification & kCentreX) != 0)
        textX = (width - textWidth) / 2 + x;
    else if ((justification & kRight) != 0)
        textX = x + width - textWidth;
    if ((justification & kCentreY) != 0)
        textY = (height - textHeight) / 2 + y;
    else if ((justification & kBottom) != 0)
        textY = y + height - textHeight;
}

void SceneButtonText::Draw(CRenderer& renderer, const CVector2& anchor) const
{
    if (font == nullptr)
        return;
    renderer.PushTransform();
    CMatrix3 scaling;
    // Scaling about the text's own start keeps that point where Layout put it, and the text
    // shrinks or grows away from it, in line with the scaled width Layout counted on.
    CMatrix3::MakeScaleAboutPoint(scaling, scale, scale, {textX, textY});
    CMatrix3 translation;
    translation.MakeTranslation(x + anchor.x, y + anchor.y);
    CMatrix3 placed;
    scaling.Multiply(placed, translation);
    renderer.MultiplyTransform(placed);
    renderer.DrawText(font, text, textX, textY, -1, -1, color);
    renderer.PopTransform();
}

// ---- CSceneButton

CSceneButton::CSceneButton(qe::CScene& scene) : CBaseObject(scene)
{
}

// The image binding follows to the copy's own child at the same place.
CSceneButton::CSceneButton(const CSceneButton& other)
    : CBaseObject(other), m_disabled(other.m_disabled), m_text(other.m_text)
{
    // Relies on the base copy keeping the children in order: the image at index 2 of the original
    // is at index 2 of the copy. The cast holds because the matching child is an image object. A
    // button that was never set up has no image, so the loop does not run.
    for (size_t i = 0; other.m_image != nullptr && i < other.GetChildCount(); ++i) {
        if (other.GetChild(i) == other.m_image)
            m_image = static_cast<qe::CImageObject*>(GetChild(i));
    }
}

CSceneButton::~CSceneButton() = default;

std::unique_ptr<qe::CSceneObject> CSceneButton::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CSceneButton(*this));
}

CVector2 CSceneButton::GetPosition() const
{
    return m_image != nullptr ? m_image->GetPosition() : CBaseObject::GetPosition();
}

bool CSceneButton::OnTouch(const platform::POINT&) { return !m_disabled; }

void CSceneButton::Draw(CRenderer& renderer)
{
    CBaseObject::Draw(renderer);
    // The anchor is worked out at each draw, so the label follows an image that moves. Without an
    // image no label is drawn.
    if (m_image != nullptr)
        m_text.Draw(renderer, TopLeft(*m_image));
}

void CSceneButton::Setup(const zj::core::CKeyString& id, const Value& config)
{
    // The id "sell" looks for the child "sell_image".
    m_image = GetImageChild(zj::res::MakeKey(std::string(zj::res::KeyText(id)) + "_image"));
    // Paused so that the image rests on the frame that SetDisabled picks.
    if (m_image != nullptr)
        m_image->SetPaused(true);
    if (config.HasKey("label")) {
        m_text.Load(config["label"]);
        const CVector2 size = m_image != nullptr ? m_image->GetSize() : CVector2{0, 0};
        // The image's size replaces the width and height the label read from the config; only its
        // x and y remain. Without an image the box is 0 by 0.
        m_text.SetBoxSize(size.x, size.y);
    }
    // Comes after the binding, since it also sets the image's frame and touch flag.
    SetDisabled(false);
}

// The button and its image each carry the no-touch flag, so both have to change together. Before
// Setup has bound an image only the button's own state changes.
void CSceneButton::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    if (disabled)
        AddFlags(kFlagNoTouch);
    else
        ClearFlags(kFlagNoTouch);
    if (m_image == nullptr)
        return;
    m_image->SetFrame(disabled ? 3 : 0);
    if (disabled)
        m_image->AddFlags(kFlagNoTouch);
    else
        m_image->ClearFlags(kFlagNoTouch);
}

// ---- CArrowPointer

CArrowPointer::CArrowPointer(qe::CScene& scene) : qe::CImageObject(scene)
{
}

// The copy is bound to the same scene; the original's fade stays the original's.
CArrowPointer::CArrowPointer(const CArrowPointer& other)
    : qe::CImageObject(other), CActionClient(other), m_scene(other.m_scene)
{
}

CArrowPointer::~CArrowPointer() = default;

std::unique_ptr<qe::CSceneObject> CArrowPointer::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CArrowPointer(*this));
}

void CArrowPointer::SetScene(IActionListOwner* owner)
{
    // Kept beside the client's own owner because Show needs it for the clock and to tell whether a
    // fade can run at all.
    m_scene = owner;
    SetOwner(owner);
}

void CArrowPointer::DropFade()
{
    // The stop comes first, while m_fade still names the action.
    StopAction(m_fade);
    m_fade = nullptr;
}

void CArrowPointer::Show(bool fade)
{
    // An earlier fade has to end before the alpha is reset, or it would go on lowering the alpha
    // of the arrow just shown.
    DropFade();
    ClearFlags(kFlagHidden);
    SetAlpha(-1.0f);
    if (!fade || m_scene == nullptr)
        return;
    const Value& times = CConfigManager::GetInstance()->GetMiscSettings()["arrow_pointer"];
    const auto showTime = static_cast<uint32_t>(ClampedMs(times["show_time"]));
    const auto hideTime = static_cast<uint32_t>(ClampedMs(times["hide_time"]));
    // With a show time of 2000 and a hide time of 500 the alpha starts to fall after 2000 ms and
    // reaches 0 at 2500. The fade does not set the hidden flag; only Hide does.
    m_fade = new qe::actions::CSequenceAction(new qe::actions::CDelayAction(showTime, m_scene->GetClock()),
        new qe::actions::CAlphaAction(this, 1.0f, 0.0f, hideTime));
    // If the action is not taken on, the pointer is dropped so that GetFadeAction does not report
    // a fade that never runs. The arrow then stays shown until Hide.
    if (!RunAction(m_fade.get(), &CArrowPointer::OnFadeFinished))
        m_fade = nullptr;
}

void CArrowPointer::Hide()
{
    AddFlags(kFlagHidden);
    DropFade();
}

void CArrowPointer::OnFadeFinished(CActionClient* client)
{
    // The client is the arrow that passed this callback to RunAction. CActionClient is its second
    // base, so the static_cast also adjusts the address back to the whole object.
    static_cast<CArrowPointer*>(client)->m_fade = nullptr;
}

// ---- CBalance

CBalance::CBalance(qe::CScene& scene) : CGameObject(scene)
{
}

// The number is copied too, unlike the value of a progress bar.
CBalance::CBalance(const CBalance& other) = default;

CBalance::~CBalance() = default;

std::unique_ptr<qe::CSceneObject> CBalance::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CBalance(*this));
}

} // namespace game
