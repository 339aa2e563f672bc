#pragma once

// The flexible box layout: a tree of boxes running through nested widgets. Measure
// computes sizes bottom-up, arrange places children top-down, and a size change of a
// box's owner distributes the size to its child boxes.
#include "engine/gui/BaseWidget.h"

#include <optional>

namespace zj::gui {

class CBaseWidget::CLayoutBox {
public:
    enum Pack : int32_t { kPackStart = 0, kPackCenter = 1, kPackEnd = 2 };
    enum Align : int32_t { kAlignStretch = 0, kAlignStart = 1, kAlignCenter = 2, kAlignEnd = 3 };

    explicit CLayoutBox(CBaseWidget* owner) : m_owner(owner) {}

    // The layout attributes of node and its child elements; widgets made from the
    // elements become children of owner.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates, CBaseWidget* owner);
    void LoadAnchor(const zj::core::CSettingsGroup& node);
    void Measure();
    void Arrange(float x, float y, bool useLayoutPosition, bool deep);
    void ResizeChildren();
    void SetSize(float width, float height);
    void SetMinSize(float width, float height);
    void SetInsets(float left, float right, float top, float bottom);
    void SetPack(int32_t pack) { m_pack = pack; }
    void SetAlign(int32_t align) { m_align = align; }
    void SetFlex(uint32_t flex) { m_flex = flex; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    void SetAbsolutePosition(bool absolute) { m_absolute = absolute; }
    void SetAnchor(const CVector2* anchor);
    void SetParentAnchor(const CVector2* anchor);
    CVector2 GetWidgetSize();
    void RemoveChildBox(const CLayoutBoxPtr& box);
    void InsertChildBoxAfter(const CLayoutBoxPtr& newBox, const CLayoutBoxPtr& existing);
    void AddChildBox(CLayoutBoxPtr box) { m_children.push_back(std::move(box)); }
    CVector2 ComputePreferredSize();
    static CLayoutBoxPtr Clone(const CLayoutBox& source, CBaseWidget* owner, CBaseWidget* receiver);

    CBaseWidget* GetOwner() const { return m_owner; }
    std::vector<CLayoutBoxPtr>& GetChildBoxes() { return m_children; }
    const CVector2& GetMinSize() const { return m_minSize; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsAbsolute() const { return m_absolute; }
    int32_t GetPack() const { return m_pack; }
    int32_t GetAlign() const { return m_align; }
    uint32_t GetFlex() const { return m_flex; }
    const CInsets& GetBoxInsets() const { return m_insets; }
    const std::optional<CVector2>& GetAnchor() const { return m_anchor; }
    const std::optional<CVector2>& GetParentAnchor() const { return m_parentAnchor; }

private:
    struct CSums {
        float fixed = 0;
        uint32_t flexTotal = 0;
        int counted = 0;
    };

    const CInsets& RefreshInsets();
    CSums SumChildren();
    // Load and Clone without adding the widgets they make to the owner: they gather
    // them, and the outermost call adds them at once.
    void LoadNode(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates, CBaseWidget* owner,
        CChildList& made);
    static CLayoutBoxPtr CloneInto(const CLayoutBox& source, CBaseWidget* owner, CBaseWidget* receiver,
        CChildList& made);

    CBaseWidget* m_owner;
    std::vector<CLayoutBoxPtr> m_children;
    CVector2 m_size{0, 0};
    CVector2 m_minSize{0, 0};
    bool m_horizontal = true;
    bool m_absolute = false;
    int32_t m_pack = kPackStart;
    int32_t m_align = kAlignStretch;
    uint32_t m_flex = 0;
    CInsets m_insets{0, 0, 0, 0};
    std::optional<CVector2> m_anchor;
    std::optional<CVector2> m_parentAnchor;
};

} // namespace zj::gui
