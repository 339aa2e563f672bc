#pragma once

// The engine's one renderer. It owns the render-state stack and the vertex batch, maps
// the fixed design (source) size onto the window with a uniform or stretched scale and
// letterbox bars, runs the per-frame begin/end cycle with lost-device recovery, and
// offers the render-state and draw operations that everything on screen uses.
// Coordinates are design units before the current transform; the view matrix maps
// them to window pixels. Main thread only.
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/Matrix3.h"
#include "engine/graphics/Aspect.h"
#include "engine/graphics/RenderBatch.h"
#include "engine/graphics/RenderStateStack.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/graphics/TextRender.h"
#include "engine/res/ImageAssetDesc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zj::fonts {
class CFont;
}

namespace zj::graphics {

class CShader;
class CSurface;
class CTexture;
class IRendererHost;

class CRenderer {
public:
    // The renderer made last is the process's current one until it is destroyed.
    CRenderer();
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // The process's renderer, or null; shaders flush pending geometry through it.
    static CRenderer* GetCurrent();

    // The application registers itself; null leaves the renderer without one.
    void SetHost(IRendererHost* host) { m_host = host; }

    // Life cycle and mode.
    // Lists the adapter's display modes.
    void Init();
    // Applies a mode; the same mode again does nothing and answers true.
    bool SetScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height);
    void SetKeepAspect(bool keepAspect);
    void SetSourceSize(uint32_t width, uint32_t height);
    // Creates or resets the device for the stored mode and computes the scale.
    bool InitGraphics();
    // Recovers a lost or missing device; false while the device cannot draw.
    bool CheckDevice();
    // Applies a pending windowed mode switch through the application.
    void ApplyPendingScreenMode();
    bool BeginFrame();
    bool EndFrame();
    // Releases textures, shaders and the device holder's objects (all of them unless
    // keepDevice); they come back when next used.
    void ResetDeviceResources(bool keepDevice);
    void ResetState();
    // The application asks for the current kind of mode to be applied again with another
    // colour flag (on setting and display changes).
    void RequestScreenModeSwitch(bool colorFlag);
    bool IsSwitchPending() const { return m_switchPending; }
    bool IsSwitchUnderWay() const { return m_switchUnderWay; }

    zj::misc::CVector2 GetAspectK() const { return m_aspect.scale; }
    zj::misc::CVector2 GetAspectOffset() const { return m_aspect.offset; }
    // The visible area in window pixels.
    CRectF GetViewportRect() const;
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetSourceWidth() const { return m_sourceWidth; }
    uint32_t GetSourceHeight() const { return m_sourceHeight; }
    bool IsFullscreen() const { return m_isFullscreen; }
    bool IsKeepAspect() const { return m_keepAspect; }
    bool GetColorFlag() const { return m_colorFlag; }
    bool NeedsReset() const { return m_needsReset; }
    uint32_t GetModeHash() const { return m_modeHash; }
    const std::vector<CD3D9DisplayMode>& GetDisplayModes() const { return m_displayModes; }

    // Render states; "current" is the top of each stack.
    void PushTransform() { m_stack.PushTransform(); }
    void PopTransform() { m_stack.PopTransform(); }
    void SetTransform(const zj::misc::CMatrix3& transform) { m_stack.SetTransform(transform); }
    // current := matrix x current: the given matrix applies first.
    void MultiplyTransform(const zj::misc::CMatrix3& matrix);
    const zj::misc::CMatrix3& GetTransform() const { return m_stack.GetTransform(); }
    const zj::misc::CMatrix3& GetViewMatrix() const { return m_stack.GetViewMatrix(); }
    void SetViewMatrix(const zj::misc::CMatrix3& view) { m_stack.SetViewMatrix(view); }
    void PushColor() { m_stack.PushColor(); }
    void PopColor() { m_stack.PopColor(); }
    void SetColor(const CColor& color) { m_stack.SetColor(color); }
    const CColor& GetColor() const { return m_stack.GetColor(); }
    void PushBlendMode() { m_stack.PushBlendMode(); }
    void PopBlendMode() { m_stack.PopBlendMode(); }
    void SetBlendMode(int32_t mode) { m_stack.SetBlendMode(mode); }
    void SetAlphaBlendMode(int32_t mode) { m_stack.SetAlphaBlendMode(mode); }
    void PushShader() { m_stack.PushShader(); }
    void PopShader() { m_stack.PopShader(); }
    void SetShader(std::shared_ptr<CShader> shader) { m_stack.SetShader(std::move(shader)); }
    // Stores the texture's surface in slot 0 or 1 of the current state; other slots are ignored.
    void SetTextureSlot(const CTexture* texture, int slot);
    void ClipToRect(const zj::misc::CVector2 corners[4]) { m_stack.ClipToRect(corners); }
    void PushState() { m_stack.PushState(); }
    void PopState() { m_stack.PopState(); }
    // A surface with the render-target bit becomes the wanted target, null the back
    // buffer; another surface leaves the target as it is. The surface is remembered.
    void SetRenderTarget(CSurface* surface);
    CSurface* GetRenderTarget() const { return m_renderTarget; }
    void Clear(const CColor& color) { m_batch.Clear(color); }
    void Flush() { m_batch.Flush(); }

    // Geometry is not cut to the clip region while suspended (render effects).
    void SetClipSuspended(bool suspended) { m_clipSuspended = suspended; }
    bool IsClipSuspended() const { return m_clipSuspended; }
    // Untextured primitives use the default simple shader instead of the current one.
    void SetSimpleShaderForUntextured(bool simple) { m_simpleShaderForUntextured = simple; }
    bool IsSimpleShaderForUntextured() const { return m_simpleShaderForUntextured; }

    CRenderStateStack& GetStateStack() { return m_stack; }
    CRenderBatch& GetBatch() { return m_batch; }
    // The text render that labels and edit fields measure, place carets and hit test with.
    CTextRender& GetTextRender() { return m_textRender; }

    // Draw operations.
    // Untextured filled quadrilateral of corners p0 top-left, p1 top-right,
    // p2 bottom-right, p3 bottom-left.
    void FillQuad(const zj::misc::CVector2 corners[4], const CColor& color);
    void DrawLine(const zj::misc::CVector2& from, const zj::misc::CVector2& to, const CColor& color);
    // The outline as the lines p0-p3, p1-p0, p2-p1 and p3-p2 of its corners.
    void DrawRect(const CRectF& rect, const CColor& color);
    // A texel rectangle of 0 width or height draws the whole image.
    void DrawImage(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color);
    void DrawImageUV(const CTexture* texture, const CRectF& rect, const zj::res::CTexRect& uv, const CColor& color);
    void DrawImageFrame(const CTexture* texture, const CRectF& rect, uint32_t frame, const CColor& color);
    // The frame at a point, in the texture's logical size.
    void DrawImageFrameAt(const CTexture* texture, float x, float y, uint32_t frame, const CColor& color);
    void DrawImageQuad(const CTexture* texture, const zj::misc::CVector2 corners[4], const zj::res::CTexRect& uv,
        const CColor& color);
    void DrawImageFrameQuad(const CTexture* texture, const zj::misc::CVector2 corners[4], uint32_t frame,
        const CColor& color);
    // Text aligned on a point: horizontal alignment 0 centres it, 1 puts its right edge
    // there, other values its left edge; vertical alignment 0 centres the first line's
    // baseline (baseline mode), 1 puts the bottom there, other values the top. Nothing
    // for a null font or an empty text.
    // The point is cut to whole design units.
    void DrawText(zj::fonts::CFont* font, const std::u16string& text, float x, float y, int32_t horizontalAlignment,
        int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor = CColor(0));
    void DrawText(zj::fonts::CFont* font, const char16_t* text, float x, float y, int32_t horizontalAlignment,
        int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor = CColor(0));
    // CTextRender::RenderText with this renderer and its state stack. The string form
    // takes a length of 0 as its size and cuts a larger one to it.
    bool RenderText(zj::fonts::CFont* font, const std::u16string& text, const CTextBox& box, uint32_t flags,
        uint32_t length, const CColor& textColor, const CColor& backgroundColor, const CColor& selectedTextColor,
        const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd);
    bool RenderText(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
        const CColor& textColor, const CColor& backgroundColor, const CColor& selectedTextColor,
        const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd);
    // Nine-slice: corners keep their size, edges repeat along the borders, the middle
    // repeats over the inside.
    void DrawImageTiled(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color);
    void DrawImageFrameTiled(const CTexture* texture, const CRectF& rect, uint32_t frame, const CColor& color);
    void DrawImageTiledUV(const CTexture* texture, const CRectF& rect, const zj::res::CTexRect& uv, const CColor& color);
    // The texel rectangle as UV relative to the surface size.
    static zj::res::CTexRect TexelsToUV(const CTexture* texture, const CTexelRect& texels);
    // The frame's destination moved and scaled by its trim.
    static CRectF TrimmedRect(const CTexture* texture, const CRectF& rect, uint32_t frame);

private:
    // The glyph quads are bound and appended as images are.
    friend class CTextRender::WalkModuleNormalRender;

    // Draws length units of text (0: up to the terminator) aligned on the point.
    void DrawAlignedText(zj::fonts::CFont* font, const char16_t* text, uint32_t length, float x, float y,
        int32_t horizontalAlignment, int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor);

    // Mode.
    void ApplyAspect();
    CModeRecord MakeModeRecord() const;

    // Draw steps.
    // The vertex colour of a draw, false when it draws nothing.
    bool VertexColor(const CColor& color, bool image, uint32_t& argb) const;
    void TransformAndClip(CRenderVertex* vertices, int32_t& count);
    // The bounds, in drawing coordinates, of what the window and the active clip let be
    // seen; false when the transform cannot be inverted (then nothing is left out).
    bool VisibleLocalRect(CRectF* local) const;
    void BuildImageQuad(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color);
    void BuildImageQuadUV(const CTexture* texture, const CRectF& rect, const zj::res::CTexRect& uv, const CColor& color);
    void BuildImageQuadCorners(const CTexture* texture, const zj::misc::CVector2 corners[4], const zj::res::CTexRect& uv,
        const CColor& color);
    // Binds the surface for a textured draw; false when it has no device texture to draw with.
    bool BindTexture(CSurface* surface);
    void BindNoTexture();
    void SetUntexturedStates();
    void AppendTextured(const CTexture* texture, CRenderVertex* vertices, int32_t count);

    bool m_keepAspect = true;
    bool m_isFullscreen = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_colorFlag = false;
    std::vector<CD3D9DisplayMode> m_displayModes;
    CRenderStateStack m_stack;
    CTextRender m_textRender;
    CRenderBatch m_batch;
    bool m_needsReset = false;
    bool m_clipSuspended = false;
    uint32_t m_sourceWidth = 0;
    uint32_t m_sourceHeight = 0;
    CAspect m_aspect{{1, 1}, {0, 0}};
    bool m_switchPending = false;
    bool m_switchUnderWay = false;
    uint8_t m_pendingColorFlag = 0;
    bool m_simpleShaderForUntextured = true;
    uint32_t m_modeHash = 0;
    CSurface* m_renderTarget = nullptr;
    IRendererHost* m_host = nullptr;
};

} // namespace zj::graphics
