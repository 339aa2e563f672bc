#pragma once

#include "engine/core/Color.h"
#include "engine/misc/anim/ClipObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zj::fonts {
class CFont;
}

namespace zj::graphics {
class CTexture;
class CTextRender;
} // namespace zj::graphics

namespace zj::misc::anim {

// The clip object that shows a text laid out in a box, over an optional nine-slice
// background, placed by its quad. Setting a text expands its string references and grows
// the box to fit; the quad and every keypoint grow with it, anchored at the edges the
// text flags name, so the animation keeps the text's size.
class CTextObject : public CClipObject {
public:
    static const char* const kTypeName;

    // Text flags: the alignment (bits 0-5, the renderer's alignment shifted right by 5),
    // the anchors kept when the box is resized, and word wrap.
    static constexpr int32_t kAlignmentMask = 0x3F;
    static constexpr int32_t kKeepLeft = 0x40;
    static constexpr int32_t kKeepCentre = 0x80;
    static constexpr int32_t kKeepRight = 0x100;
    static constexpr int32_t kKeepTop = 0x200;
    static constexpr int32_t kKeepMiddle = 0x400;
    static constexpr int32_t kKeepBottom = 0x800;
    static constexpr int32_t kWordWrap = 0x1000;
    // Centred both ways, wrapped, growing equally on both sides in both directions.
    static constexpr int32_t kDefaultFlags = 0x1492;

    // The text box, in the object's own units.
    struct CBox {
        float x;
        float y;
        float width;
        float height;
    };
    // Margins of the background around the box.
    struct CInsets {
        float left;
        float top;
        float right;
        float bottom;
    };

    CTextObject();
    CTextObject(const CTextObject& other) = default;
    ~CTextObject() override;

    // The text as the clip data gives it (UTF-8): kept as the source, shown with its
    // string references expanded.
    void SetText(const std::string& text);
    // A wide text, shown with its string references expanded; the source is cleared.
    void SetTextId(const std::u16string& text);
    // Replaces the box. With adjust, a box that had a size scales the quad and every
    // keypoint by new size / old size (the keypoints become the object's own).
    void SetBounds(const CBox& box, bool adjust);
    // Grows the box to fit the text: in height always, in width only without word wrap.
    void Relayout();

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    zj::misc::CVector2 GetPosition() override { return m_geometry.position; }
    void SetCorners(const ClipCorners& corners) override { m_geometry.corners = corners; }
    ClipCorners GetCorners() override { return m_geometry.corners; }
    // Fits the quad to the box's size.
    void ResetCorners() override;
    void SetAngle(float radians) override { m_geometry.angle = radians; }
    float GetAngle() override { return m_geometry.angle; }
    void SetColor(const zj::graphics::CColor& color) override { m_color = color; }
    zj::graphics::CColor GetColor() override { return m_color; }
    void SetAdditive(bool additive) override { m_additive = additive; }
    bool GetAdditive() override { return m_additive; }
    int32_t GetFlip() override { return m_flip; }
    void SetFlip(int32_t bits) override { m_flip = bits; }
    int32_t GetControlFlags() override { return 0; }
    void SetControlFlags(int32_t) override {}
    ClipGeometry GetGeometry() override { return m_geometry; }
    // Font, flags, box, background and insets from the record's tail, then the common
    // part, then the text.
    void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths) override;
    const char* GetTypeName() override { return kTypeName; }
    // Shares the font and the background.
    std::unique_ptr<CClipObject> Clone() override;
    // Asks the font for its texture.
    bool PrepareResources() override;
    void SetPositionRaw(const zj::misc::CVector2& position) override { m_geometry.position = position; }

    // The font stays the fonts factory's.
    zj::fonts::CFont* GetFont() const { return m_font; }
    void SetFont(zj::fonts::CFont* font) { m_font = font; }
    const std::string& GetTextSource() const { return m_textSource; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetTextFlags() const { return m_textFlags; }
    void SetTextFlags(int32_t flags) { m_textFlags = flags; }
    const CBox& GetBounds() const { return m_box; }
    const CInsets& GetInsets() const { return m_insets; }
    void SetInsets(const CInsets& insets) { m_insets = insets; }
    const std::shared_ptr<zj::graphics::CTexture>& GetBackground() const { return m_background; }
    void SetBackground(std::shared_ptr<zj::graphics::CTexture> background) { m_background = std::move(background); }
    const zj::graphics::CColor& GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const zj::graphics::CColor& color) { m_backgroundColor = color; }

private:
    // The text flags as the text render's layout flags.
    static uint32_t RenderFlags(int32_t textFlags);
    // The one text render every text object measures with, made on first use.
    static zj::graphics::CTextRender& SharedTextRender();

    // Resizes the geometry's quad by the factors about the anchors of the text flags,
    // keeping the position's relative place in it.
    void ResizeQuad(ClipGeometry& geometry, float fx, float fy) const;

    ClipGeometry m_geometry{};
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    bool m_additive = false;
    int32_t m_flip = 0;
    zj::fonts::CFont* m_font = nullptr;
    std::string m_textSource;
    std::u16string m_text;
    int32_t m_textFlags = kDefaultFlags;
    CBox m_box{0, 0, 0, 0};
    CInsets m_insets{5, 5, 5, 5};
    std::shared_ptr<zj::graphics::CTexture> m_background;
    zj::graphics::CColor m_backgroundColor{0xFFFFFFFFu};
};

} // namespace zj::misc::anim
