#pragma once

// The base of every widget and window: name, geometry, transform, colour, flag word,
// children sorted by layer, widget effects, an optional render effect and an optional
// layout box. It loads itself from a layout node, draws and updates its tree and
// purges removed children at the next update, so walks never change the list they
// traverse.
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/KeyString.h"
#include "engine/core/Matrix3.h"
#include "engine/core/RefCountedObj.h"
#include "engine/gui/Effect.h"
#include "engine/res/AssetDependencies.h"
#include "platform/os/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zj::core {
class CSettingsGroup;
}

namespace zj::graphics {
class CRenderer;
class CRenderPipelineControl;
}

namespace zj::gui {

class CWidget;
using CWidgetPtr = zj::misc::CRefPtr<CWidget>;
using zj::misc::CVector2;

class CBaseWidget : public zj::misc::CRefCountedObj, public zj::res::IAssetDependencies {
public:
    class CLayoutBox;
    using CLayoutBoxPtr = std::shared_ptr<CLayoutBox>;
    using CChildList = std::vector<CWidgetPtr>;

    static constexpr uint32_t kHidden = 1;
    static constexpr uint32_t kDisabled = 2;
    static constexpr uint32_t kClip = 4;
    static constexpr uint32_t kRemoved = 8;
    static constexpr uint32_t kSubPixel = 0x10;
    static constexpr uint32_t kEffectsFrozen = 0x20;
    static constexpr uint32_t kChildrenFrozen = 0x40;

    // Event kinds: the bits of an event mask, one per input operation.
    static constexpr uint32_t kEventChar = 1;
    static constexpr uint32_t kEventKeyDown = 2;
    static constexpr uint32_t kEventKeyUp = 4;
    static constexpr uint32_t kEventMouseMove = 8;
    static constexpr uint32_t kEventMouseDown = 32;
    static constexpr uint32_t kEventMouseUp = 64;
    static constexpr uint32_t kEventDoubleClick = 128;
    static constexpr uint32_t kEventMouseWheel = 256;
    static constexpr uint32_t kEventTap = 512;
    static constexpr uint32_t kEventReservedGesture1 = 1024;
    static constexpr uint32_t kEventReservedGesture2 = 2048;
    static constexpr uint32_t kEventSwipe = 4096;
    static constexpr uint32_t kEventPinch = 8192;
    static constexpr uint32_t kEventReservedGesture3 = 16384;
    static constexpr uint32_t kEventPan = 32768;

    // Left, right, top, bottom.
    struct CInsets {
        float left;
        float right;
        float top;
        float bottom;
    };

    explicit CBaseWidget(const zj::core::CKeyString& name);
    // Copies the widget's own state and effects; children, box, parent and the
    // cloned-from link are not copied.
    CBaseWidget(const CBaseWidget& source);
    CBaseWidget& operator=(const CBaseWidget&) = delete;
    ~CBaseWidget() override;

    virtual void SetPosition(const CVector2& position) { m_position = position; }
    virtual void SetPositionXY(float x, float y) { m_position = {x, y}; }
    virtual void SetLayoutPosition(const CVector2& position) { m_layoutPosition = position; }
    virtual void StoreLayoutPosition() { m_layoutPosition = m_position; }
    virtual CVector2 GetScreenPosition(bool toScreen) = 0;
    virtual void SetSizeEx(float width, float height, bool deep);
    virtual void SetSize(float width, float height);
    virtual CVector2 GetContentSize() { return {0, 0}; }
    virtual void SetTransform(const zj::misc::CMatrix3& transform) { m_transform = transform; }
    virtual void SetColor(const zj::graphics::CColor& color) { m_color = color; }
    virtual void SetFocusedWidget(CBaseWidget* /*widget*/) {}
    virtual void OnEvent(const char* /*name*/, CBaseWidget* /*sender*/) {}
    virtual void OnChildLayerChanged(CBaseWidget* /*child*/) { m_childOrderDirty = true; }
    virtual void OnHiddenChanged(bool /*hidden*/) {}
    virtual void OnDisabledChanged(bool /*disabled*/) {}
    // Input, true when consumed; the last argument is the pass (0 by hit test, 1 by event
    // mask). The keyboard operations offer the key to the children and answer false; the
    // pointer and gesture operations offer the event to the children (OfferToChildren).
    virtual bool OnChar(uint32_t character, uint32_t modifiers, int64_t data, int pass);
    virtual bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass);
    virtual bool OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data, int pass);
    virtual bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass);
    virtual bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass);
    virtual bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass);
    virtual bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass);
    virtual bool OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass);
    virtual bool OnTap(const platform::POINT& point, int pass);
    virtual bool OnReservedGesture1(const platform::POINT& point, int pass);
    virtual bool OnReservedGesture2(const platform::POINT& point, int32_t value, int pass);
    virtual bool OnSwipe(const platform::POINT& point, int32_t direction, int pass);
    virtual bool OnPinch(const platform::POINT& point, float scale, int32_t a, int32_t b, int pass);
    virtual bool OnReservedGesture3(const platform::POINT& point, float value, int32_t a, int32_t b, int pass);
    virtual bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass);
    virtual void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates);
    // Inside [0, width) x [0, height) of GetSize, truncated; flags are not consulted.
    virtual bool HitTest(const platform::POINT& point);
    virtual bool LoadFromAsset(const zj::core::CKeyString& id);
    virtual void SetParent(CBaseWidget* parent) { m_parent = parent; }
    virtual void ClearParent() { m_parent = nullptr; }
    virtual bool PrepareResources() { return true; }
    virtual void Render(zj::graphics::CRenderer& renderer);
    virtual void Update() {}
    virtual CBaseWidget* Clone() = 0;
    virtual void BindParts(CBaseWidget* /*source*/) {}

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Children.
    void AddChild(const CWidgetPtr& child);
    // The same as AddChild of each in turn, in one pass over the children.
    void AddChildren(const CChildList& children);
    bool RemoveChild(const CWidgetPtr& child);
    bool RemoveChildRaw(CBaseWidget* child);
    void PurgeRemovedChildren();
    void RemoveAllChildren(bool keepLayout);
    void ReplaceChild(CWidget* newChild, CWidget* oldChild);
    zj::misc::CRefPtr<CBaseWidget> FindChild(const zj::core::CKeyString& name, bool recursive) const;
    CWidgetPtr FindChildWidget(const zj::core::CKeyString& name, bool recursive) const;
    const CChildList& GetChildIterator() const { return m_children; }
    CChildList& GetChildList() { return m_children; }

    // Flags, with the hidden and disabled notifications before the word is stored.
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags);
    void AddFlags(uint32_t bits) { SetFlags(m_flags | bits); }

    const zj::core::CKeyString& GetName() const { return *m_name; }
    void SetName(const zj::core::CKeyString& name);
    void SetNameFromLayout(bool on) { m_nameFromLayout = on; }
    CVector2 GetPosition(bool absolute) const;
    const CVector2& GetLayoutPosition() const { return m_layoutPosition; }
    // Zero while the widget is marked removed.
    CVector2 GetSize() const;
    CInsets GetInsets() const;
    void SetInsetValues(const CInsets& insets) { m_insets = insets; }
    const zj::misc::CMatrix3& GetTransform() const { return m_transform; }
    const zj::graphics::CColor& GetColor() const { return m_color; }
    void GetTransformedCorners(CVector2 corners[4]) const;
    CBaseWidget* GetParent() const { return m_parent; }
    CBaseWidget* GetClonedFrom() const { return m_clonedFrom; }
    void SetClonedFrom(CBaseWidget* source) { m_clonedFrom = source; }

    CLayoutBoxPtr GetLayoutBox() const { return m_layoutBox; }
    void SetLayoutBox(CLayoutBoxPtr box) { m_layoutBox = std::move(box); }
    void UpdateLayout(bool deep);
    void UpdateLayoutFlat() { UpdateLayout(false); }
    void ArrangeLayout(bool deep);
    void ArrangeLayoutFlat() { ArrangeLayout(false); }

    // Adds one more tooltip helper child with the text, covering this widget.
    void SetToolTipText(const std::u16string& text);
    void AddEffect(const CEffectPtr& effect);
    const std::vector<CEffectPtr>& GetEffects() const { return m_effects; }
    zj::graphics::CRenderPipelineControl* GetRenderPipelineControl() const { return m_renderEffect.get(); }
    // Exchanges the render effect with the given one, unless the current one is active.
    void SwapRenderPipelineControl(std::unique_ptr<zj::graphics::CRenderPipelineControl>& effect);

    // A point of the parent's space in this widget's space: the position and the transform
    // undone, rounded half away from zero. None when the transform has no inverse (a widget
    // scaled to nothing), so such a widget is never hit.
    std::optional<platform::POINT> ScreenToLocal(const platform::POINT& point) const;

    void UpdateTree();
    void RenderChild(CBaseWidget& child, zj::graphics::CRenderer& renderer);

    // A copy of the source with its children and box tree copied too, in the source's
    // child order; children whose type gives no copy are left out.
    static zj::misc::CRefPtr<CBaseWidget> DeepClone(CBaseWidget& source);

protected:
    // The pointer walk over children, front to back. Pass 0: enabled children under the
    // point (hidden ones too) get the event in their space until one consumes it. Pass 1:
    // every enabled child whose subtree asked for the kind; a child that did not ask
    // itself is skipped over to its descendants. True when a call consumed the event.
    // The operation is a member of CBaseWidget taking the point, then args, then the pass.
    // Its instances are those of the base operations; derived types walk through them.
    template <typename Operation, typename... Args>
    static bool OfferToChildren(const CChildList& children, uint32_t kind, Operation operation,
        const platform::POINT& point, int pass, const Args&... args);
    // The keyboard walk: every enabled child whose subtree asked for the kind gets the key
    // with pass 1, whatever the others answered; one scaled to nothing gets none. True when
    // any consumed it.
    static bool OfferKeyToChildren(const CChildList& children, uint32_t kind,
        bool (CBaseWidget::*operation)(uint32_t, uint32_t, int64_t, int), uint32_t code, uint32_t modifiers,
        int64_t data);

private:
    void SortChildren();
    void DrawDebugFrame(zj::graphics::CRenderer& renderer);

    const zj::core::CKeyString* m_name;
    CVector2 m_position{0, 0};
    CVector2 m_layoutPosition{0, 0};
    CVector2 m_size{0, 0};
    zj::misc::CMatrix3 m_transform;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    uint32_t m_flags = 0;
    CInsets m_insets{0, 0, 0, 0};
    CChildList m_children;
    CLayoutBoxPtr m_layoutBox;
    bool m_childOrderDirty = false;
    std::vector<CEffectPtr> m_effects;
    CBaseWidget* m_parent = nullptr;
    CBaseWidget* m_clonedFrom = nullptr;
    bool m_nameFromLayout = true;
    std::unique_ptr<zj::graphics::CRenderPipelineControl> m_renderEffect;
};

// The process-wide function that applies a GUI asset to a widget (the GUI factory
// installs it); LoadFromAsset is false while none is installed.
using CApplyGuiFunction = bool (*)(const zj::core::CKeyString& id, CBaseWidget& widget);
void SetApplyGuiFunction(CApplyGuiFunction function);

} // namespace zj::gui
