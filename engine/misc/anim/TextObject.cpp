/*
 * Fits a text's box to what the font measures, carries that growth to the object's quad and
 * keypoints, and draws the text through the quad. A new text is expanded first; Relayout then
 * measures it and hands the resulting box to SetBounds, which turns new size over old size into
 * factors for ResizeQuad. Measuring and drawing use the same rounded box and flags, so the drawn
 * lines match the measured ones. Set the font, flags and box before the text: without a font the
 * layout is skipped, and the setters for font and flags do not run it again.
 */
#include "engine/misc/anim/TextObject.h"

#include "engine/core/Matrix3.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/QuadCoordinates.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextRender.h"
#include "engine/graphics/Texture.h"
#include "engine/res/StringsFactory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zj::misc::anim {

using zj::graphics::CColor;
using zj::graphics::CTextBox;
using zj::graphics::CTextRender;
using zj::misc::CMatrix3;
using zj::misc::CVector2;

const char* const CTextObject::kTypeName = "text";

namespace {

// Halves away from zero; what is not a number, or does not fit, is held to the int range.
int32_t RoundToInt(float value)
{
    // NaN fails both range comparisons below, and converting it to an integer is undefined, so it
    // is caught first.
    if (std::isnan(value))
        return 0;
    const float rounded = std::round(value);
    // 2147483520 is the largest float below 2^31; the next one up no longer fits an int32_t, and
    // the cast would be undefined.
    if (rounded >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

CTextBox RoundedBox(const CTextObject::CBox& box)
{
    // Position and size are rounded separately: x 0.5 and width 10.5 become 1 and 11, so the right
    // edge lands at 12 rather than 11.
    return {RoundToInt(box.x), RoundToInt(box.y), RoundToInt(box.width), RoundToInt(box.height)};
}

// trunc(a x b / 255), held to 0..255.
int16_t Modulate(int16_t a, int16_t b)
{
    // 255 is the neutral factor: 128 with 255 stays 128, while 128 with 128 gives 16384 / 255 =
    // 64.25, cut to 64.
    return static_cast<int16_t>(std::clamp(std::trunc(a * static_cast<float>(b) / 255.0f), 0.0f, 255.0f));
}

CColor Modulate(const CColor& a, const CColor& b)
{
    CColor mixed(0);
    mixed.r = Modulate(a.r, b.r);
    mixed.g = Modulate(a.g, b.g);
    mixed.b = Modulate(a.b, b.b);
    mixed.a = Modulate(a.a, b.a);
    return mixed;
}

// The text without references expanded when there is no strings factory.
std::u16string ExpandWide(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    return strings != nullptr ? strings->ExpandStringRefs(text) : text;
}

std::u16string ExpandAnsi(const std::string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    return strings != nullptr ? strings->ExpandStringRefsAnsi(text) : zj::core::AnsiToWide(text);
}

} // namespace

CTextObject::CTextObject() : CClipObject(nullptr) {}

CTextObject::~CTextObject() = default;

uint32_t CTextObject::RenderFlags(int32_t textFlags)
{
    // The mask keeps the anchor bits out of the render flags. The default 0x1492 has alignment
    // bits 0x12, which become 0x240; its 0x80 and 0x400 matter only to ResizeQuad.
    uint32_t flags = static_cast<uint32_t>(textFlags & kAlignmentMask) << 5;
    if ((textFlags & kWordWrap) != 0)
        flags |= CTextRender::kWordWrap;
    return flags;
}

CTextRender& CTextObject::SharedTextRender()
{
    static CTextRender render;
    return render;
}

void CTextObject::SetText(const std::string& text)
{
    // The source keeps the references unexpanded. The expanded text must be in place before
    // Relayout, which measures m_text.
    m_textSource = text;
    m_text = ExpandAnsi(text);
    Relayout();
}

void CTextObject::SetTextId(const std::u16string& text)
{
    m_textSource.clear();
    m_text = ExpandWide(text);
    Relayout();
}

void CTextObject::Relayout()
{
    // Without a font nothing can be measured, so the box, quad and keypoints stay as they are.
    if (m_font == nullptr)
        return;
    const CTextBox rounded = RoundedBox(m_box);
    const uint32_t flags = RenderFlags(m_textFlags);
    const auto length = static_cast<uint32_t>(m_text.size());
    CTextRender& render = SharedTextRender();
    float width = 0;
    float height = 0;
    if ((m_textFlags & kWordWrap) != 0) {
        // The bottom of the last character, measured from the box's top.
        int32_t rect[4] = {};
        if (render.GetCharRect(m_font, m_text.c_str(), rounded, flags, length, static_cast<int32_t>(length) - 1, rect))
            height = static_cast<float>(int64_t{rect[1]} + rect[3] - rounded.y);
        // Wrapped lines break at the box's width, so that width is kept and only the height can
        // grow.
        width = static_cast<float>(rounded.width);
    } else {
        int32_t size[2] = {};
        render.MeasureText(m_font, m_text.c_str(), rounded, flags, length, size);
        // The current box is the lower limit, so a shorter text set later does not shrink a box
        // that has grown. A text 150 wide and 18 high in a 100 x 20 box gives 150 x 20.
        width = static_cast<float>(std::max(size[0], rounded.width));
        height = static_cast<float>(size[1]);
    }
    SetBounds({m_box.x, m_box.y, width, std::max(height, static_cast<float>(rounded.height))}, true);
}

// Corners 0 to 3 are top left, top right, bottom right and bottom left, relative to the position
// and before the turn. Example with kKeepLeft: sides at -50 and 50 and fx 1.5 first give -50 and
// 100. The position, at the middle, then moves by 25 and the sides become -75 and 75, so the left
// edge has not moved.
void CTextObject::ResizeQuad(ClipGeometry& geometry, float fx, float fy) const
{
    CVector2* c = geometry.corners.points;
    // Where the position lies in the quad; the quad is taken unturned, which gives the
    // same place as in the turned one.
    const CVector2 place = zj::graphics::QuadInverseCoordinates(c, {0, 0});

    const float w = c[2].x - c[0].x;
    const float newWidth = w * fx;
    // The first anchor set wins, in the order left, centre, right. With none of them the width
    // stays as it was, whatever fx is.
    if ((m_textFlags & kKeepLeft) != 0) {
        c[1].x = c[2].x = c[0].x + newWidth;
    } else if ((m_textFlags & kKeepCentre) != 0) {
        const float d = (newWidth - w) / 2;
        c[1].x = c[2].x = c[1].x + d;
        c[0].x = c[3].x = c[0].x - d;
    } else if ((m_textFlags & kKeepRight) != 0) {
        c[0].x = c[3].x = c[1].x - newWidth;
    }

    // The height follows the same scheme with its own anchors. With kKeepMiddle a height of 20 and
    // fy 2 gives d = 10, added above and below.
    const float h = c[2].y - c[0].y;
    const float newHeight = h * fy;
    if ((m_textFlags & kKeepTop) != 0) {
        c[2].y = c[3].y = c[0].y + newHeight;
    } else if ((m_textFlags & kKeepMiddle) != 0) {
        const float d = (newHeight - h) / 2;
        c[2].y = c[3].y = c[2].y + d;
        c[0].y = c[1].y = c[0].y - d;
    } else if ((m_textFlags & kKeepBottom) != 0) {
        c[0].y = c[1].y = c[2].y - newHeight;
    }

    // The position moves to its old relative place in the resized quad; the corners move
    // the other way, so the quad stays where the anchors put it, also when turned.
    const CVector2 shift = zj::graphics::ProjectQuadPoint(c, place.x, place.y);
    for (int i = 0; i < 4; ++i)
        c[i] = {c[i].x - shift.x, c[i].y - shift.y};
    // The shift is measured in the unturned quad, but the position lies outside the turn, so the
    // shift is turned before it is added. At a quarter turn a shift along x moves the position
    // along y.
    const CVector2 moved = RotatePoint(shift, geometry.angle);
    geometry.position = {geometry.position.x + moved.x, geometry.position.y + moved.y};
}

void CTextObject::ResetCorners()
{
    // This is a reference to the corners ResizeQuad changes, so both factors are worked out before
    // the call. Keypoints are not touched here.
    const ClipCorners& c = m_geometry.corners;
    const float w = c.points[2].x - c.points[0].x;
    const float h = c.points[2].y - c.points[0].y;
    // A side of 0 (a new object's quad) cannot be scaled: it keeps factor 1.
    const float fx = w != 0 ? m_box.width / w : 1.0f;
    const float fy = h != 0 ? m_box.height / h : 1.0f;
    ResizeQuad(m_geometry, fx, fy);
}

void CTextObject::SetBounds(const CBox& box, bool adjust)
{
    // Both old sides must be clear of 0, as they are divisors below. A new object's box is 0 x 0,
    // so its first box is only stored.
    if (adjust && std::fabs(m_box.width) > 0.001f && std::fabs(m_box.height) > 0.001f) {
        const float fx = box.width / m_box.width;
        const float fy = box.height / m_box.height;
        // An unchanged size leaves the quad and the keypoints (and the clip data) alone.
        if (fx != 1.0f || fy != 1.0f) {
            ResizeQuad(m_geometry, fx, fy);
            // ResizeQuad's results are written back into the keypoints, so the object needs its
            // own before it asks for them.
            DetachKeypoints();
            ClipKeypoint* keypoints = GetOwnKeypoints();
            const int count = keypoints != nullptr ? GetKeypointCount() : 0;
            for (int i = 0; i < count; ++i) {
                ClipKeypoint& keypoint = keypoints[i];
                // A keypoint has its own position, corners and angle, so it is resized as a
                // separate quad with the same factors and anchors.
                ClipGeometry geometry{{keypoint.x, keypoint.y}, ClipCorners::FromFloats(keypoint.corners), keypoint.angle};
                ResizeQuad(geometry, fx, fy);
                keypoint.x = geometry.position.x;
                keypoint.y = geometry.position.y;
                for (int k = 0; k < 4; ++k) {
                    keypoint.corners[2 * k] = geometry.corners.points[k].x;
                    keypoint.corners[2 * k + 1] = geometry.corners.points[k].y;
                }
            }
        }
    }
    // Stored last, because the factors above need the old size.
    m_box = box;
}

zj::core::Result CTextObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (m_font != nullptr && list != nullptr) {
        if (m_font->GetId().GetLength() != 0) {
            list->emplace_back();
            zj::res::CopyKey(list->back(), m_font->GetId());
        }
        // A failure here ends the call before the base class adds its part; entries already added
        // stay in the list.
        if (m_font->GetDependencies(list, id) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return CClipObject::GetDependencies(list, id);
}

void CTextObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    // The kind is checked before the cast, since only a text record has the longer tail read
    // below.
    const ClipTextRecord* text = record != nullptr && record->kind == kClipKindText
        ? reinterpret_cast<const ClipTextRecord*>(record)
        : nullptr;
    if (text != nullptr) {
        if (zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory()) {
            // A font that is not found leaves the present one in place, whereas the background
            // below is replaced even by null.
            if (zj::fonts::CFont* font = fonts->GetFont(text->font.View()))
                m_font = font;
        }
        // The flags go in before the box, because SetBounds resizes about the anchors they name.
        m_textFlags = text->textFlags;
        SetBounds({text->bounds[0], text->bounds[1], text->bounds[2], text->bounds[3]}, true);
        zj::res::CGraphicsFactory* graphics = zj::res::GetGraphicsFactory();
        m_background = graphics != nullptr ? graphics->GetImage(text->background.View()) : nullptr;
        m_backgroundColor = text->backgroundColor.ToColor();
        m_insets = {text->insets[0], text->insets[1], text->insets[2], text->insets[3]};
    }
    // The text follows the common part, so a box that grows to fit it scales the quad and
    // keypoints as that load left them.
    CClipObject::LoadFromRecord(record, paths);
    if (text != nullptr)
        SetText(std::string(zj::res::KeyText(text->text.View())));
}

std::unique_ptr<CClipObject> CTextObject::Clone()
{
    return std::make_unique<CTextObject>(*this);
}

bool CTextObject::PrepareResources()
{
    if (m_font != nullptr)
        m_font->PrepareTexture();
    return true;
}

void CTextObject::Draw(zj::graphics::CRenderer& renderer)
{
    // A box side of 0 (a wrapped text without a box) cannot be mapped onto the quad.
    if (!IsVisible() || m_box.width == 0 || m_box.height == 0)
        return;
    // The early return comes before this push, so pushes and pops stay balanced.
    renderer.PushTransform();
    if (m_additive) {
        renderer.PushBlendMode();
        renderer.SetBlendMode(3);
    }

    const CVector2* c = m_geometry.corners.points;
    const float w = c[2].x - c[0].x;
    const float h = c[2].y - c[0].y;
    CMatrix3 transform;
    CMatrix3 step;
    // Steps multiplied in later act later on a point. With a box 200 wide and a quad from -50 to
    // 50, x = 200 scales to 100 and ends at 50 once the corner is added.
    transform.MakeScale(w / m_box.width, h / m_box.height);
    // Mirroring sends 0..w to -w..0, and the move by w brings it back, so the text flips within
    // its own quad.
    if ((m_flip & 1) != 0) {
        step.MakeScale(-1, 1);
        transform.MultiplyInPlace(step);
        step.MakeTranslation(w, 0);
        transform.MultiplyInPlace(step);
    }
    if ((m_flip & 2) != 0) {
        step.MakeScale(1, -1);
        transform.MultiplyInPlace(step);
        step.MakeTranslation(0, h);
        transform.MultiplyInPlace(step);
    }
    // The corners are relative to the position, so turning between these two moves turns the quad
    // about the position.
    step.MakeTranslation(c[0].x, c[0].y);
    transform.MultiplyInPlace(step);
    CMatrix3::MakeRotation(step, m_geometry.angle);
    transform.MultiplyInPlace(step);
    step.MakeTranslation(m_geometry.position.x, m_geometry.position.y);
    transform.MultiplyInPlace(step);
    renderer.MultiplyTransform(transform);

    if (m_background != nullptr) {
        renderer.PushColor();
        // The tint is the renderer's current colour times the background's own; m_color applies to
        // the text alone. The pop below keeps the tint off the text.
        renderer.SetColor(Modulate(renderer.GetColor(), m_backgroundColor));
        // The insets are in box units and scale with the quad. A 100 x 20 box with insets of 5
        // gives a 110 x 30 background.
        const zj::graphics::CRectF rect{m_box.x - m_insets.left, m_box.y - m_insets.top,
            m_box.width + m_insets.left + m_insets.right, m_box.height + m_insets.top + m_insets.bottom};
        renderer.DrawImageTiledUV(m_background.get(), rect, m_background->GetFullRect(), CColor(0xFFFFFFFFu));
        renderer.PopColor();
    }
    if (m_font != nullptr) {
        renderer.RenderText(m_font, m_text, RoundedBox(m_box), RenderFlags(m_textFlags), 0, m_color, CColor(0),
            CColor(0), CColor(0), -1, -1);
    }

    if (m_additive)
        renderer.PopBlendMode();
    renderer.PopTransform();
}

} // namespace zj::misc::anim
