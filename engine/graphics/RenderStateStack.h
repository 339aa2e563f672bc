#pragma once

// What the draw operations read as "current": seven stacks of 32 entries (transform,
// colour, clip region, blend mode, alpha-blend mode, shader, texture slots) and the
// view matrix from design units to window pixels.
//
// A push beyond the 32 entries is refused, logged and counted, and the matching pop is
// then ignored too, so brackets stay balanced. A pop that would empty a stack (other
// than the clip stack, which is empty while nothing is clipped) is refused and logged.
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/Matrix3.h"
#include "engine/graphics/ClipRegion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace zj::graphics {

class CShader;
class CSurface;

// The texture slots of one state: slot 1 is bound as the second stage's texture with
// every primitive (masks); slot 0 is carried along. The tag is carried and never read.
struct CRenderStateEntry {
    CSurface* slot0 = nullptr;
    CSurface* slot1 = nullptr;
    int32_t tag = -1;
};

class CRenderStateStack {
public:
    static constexpr int32_t kDepth = 32;

    CRenderStateStack();

    // Every stack back to its one initial entry (identity, opaque white, BlendNormal,
    // AlphaBlendAdditive, no shader, empty slots) and no clip; the view matrix stays.
    void Reset();

    void PushTransform();
    void PopTransform();
    void SetTransform(const zj::misc::CMatrix3& transform) { m_transforms.Top() = transform; }
    const zj::misc::CMatrix3& GetTransform() const { return m_transforms.Top(); }

    void PushColor();
    void PopColor();
    void SetColor(const CColor& color) { m_colors.Top() = color; }
    const CColor& GetColor() const { return m_colors.Top(); }

    void PushBlendMode();
    void PopBlendMode();
    void SetBlendMode(int32_t mode) { m_blendModes.Top() = mode; }
    int32_t GetBlendMode() const { return m_blendModes.Top(); }

    void SetAlphaBlendMode(int32_t mode) { m_alphaBlendModes.Top() = mode; }
    int32_t GetAlphaBlendMode() const { return m_alphaBlendModes.Top(); }

    void PushShader();
    void PopShader();
    void SetShader(std::shared_ptr<CShader> shader) { m_shaders.Top() = std::move(shader); }
    // The current shader, after letting it create its missing device objects.
    std::shared_ptr<CShader> GetShader();
    const std::shared_ptr<CShader>& PeekShader() const { return m_shaders.Top(); }

    void SetTextureSlots(const CRenderStateEntry& entry) { m_slots.Top() = entry; }
    const CRenderStateEntry& GetTextureSlots() const { return m_slots.Top(); }

    // The current clip region, or null while nothing is clipped.
    const CClipRegion* GetClip() const { return m_clipTop >= 0 ? &m_clips[m_clipTop] : nullptr; }
    // Narrows the clip to the rectangle of four corners (design units, mapped by the
    // current transform and the view): the first region is pushed, later ones replace
    // the top with its intersection. PushState and PopState bracket the nesting.
    void ClipToRect(const zj::misc::CVector2 corners[4]);

    // Pushes or pops every stack at once; the clip only while one is active.
    void PushState();
    void PopState();

    const zj::misc::CMatrix3& GetViewMatrix() const { return m_view; }
    void SetViewMatrix(const zj::misc::CMatrix3& view) { m_view = view; }
    // view := scale x translation.
    void SetViewFromScale(const zj::misc::CVector2& scale, const zj::misc::CVector2& offset);

    // Pushes refused because a stack was full, over all stacks.
    uint32_t GetRefusedPushes() const { return m_refusedPushes; }

private:
    template <class T, size_t... I>
    static std::array<T, sizeof...(I)> Filled(const T& value, std::index_sequence<I...>)
    {
        return {{((void)I, value)...}};
    }

    template <class T>
    struct CStack {
        explicit CStack(const T& fill = T()) : entries(Filled(fill, std::make_index_sequence<kDepth>())) {}

        std::array<T, kDepth> entries;
        int32_t top = -1;
        uint32_t refused = 0;

        T& Top() { return entries[top]; }
        const T& Top() const { return entries[top]; }
    };

    template <class T>
    void Push(CStack<T>& stack, const char* name);
    template <class T>
    void Pop(CStack<T>& stack, const char* name);
    template <class T>
    static void Restart(CStack<T>& stack, const T& initial);

    void PushClip();
    void PopClip();
    // The clip top becomes quad cut by the current top region.
    void IntersectClip(const zj::misc::CVector2 quad[4]);

    CStack<zj::misc::CMatrix3> m_transforms;
    CStack<CColor> m_colors{CColor(0xFFFFFFFFu)};
    CStack<int32_t> m_blendModes;
    CStack<int32_t> m_alphaBlendModes;
    CStack<std::shared_ptr<CShader>> m_shaders;
    CStack<CRenderStateEntry> m_slots;
    std::array<CClipRegion, kDepth> m_clips;
    int32_t m_clipTop = -1;
    uint32_t m_clipRefused = 0;
    zj::misc::CMatrix3 m_view;
    uint32_t m_refusedPushes = 0;
    // The overflow and the clip reduction are logged the first time only (Reset keeps these).
    bool m_loggedRefusedPush = false;
    bool m_loggedClipReduction = false;
};

} // namespace zj::graphics
