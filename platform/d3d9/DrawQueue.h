#pragma once

// The draws and clears of one target, kept until the device must show their pixels (a
// present, a read-back, a lock, a query, a change of target) and then drawn in
// submission order, in horizontal bands across the band executor's workers: each band
// draws every command clipped to its rows, so the pixels are those of one pass.
#include "platform/d3d9/DrawPipeline.h"
#include "platform/d3d9/SoftResources.h"
#include "platform/d3d9/SoftShader.h"

#include <memory>
#include <vector>

namespace platform::d3d9 {

class CDrawQueue {
public:
    CDrawQueue() = default;
    ~CDrawQueue();
    CDrawQueue(const CDrawQueue&) = delete;
    CDrawQueue& operator=(const CDrawQueue&) = delete;

    bool IsEmpty() const { return m_commands.empty(); }
    // Holds as much as it should before it is drawn.
    bool IsFull() const { return m_vertices.size() >= kFullVertices || m_commands.size() >= kFullCommands; }
    // The target the queued commands draw into; null when empty.
    const CPixelStore* GetTarget() const { return m_target; }

    // Fills the rectangles (already clipped to the target) with the value.
    void AddClear(CPixelStore& target, const std::vector<SClipRect>& rects, std::uint32_t value);
    // The setup's states are copied; the textures and program are held until drawn.
    void AddDraw(const SDrawSetup& setup, CSoftTexture* const textures[kStageCount], CSoftPixelShader* program,
        D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<SVertex>& vertices);

    // Draws everything queued, then empties the queue.
    void Flush();
    // Empties the queue without drawing.
    void Drop();

private:
    static constexpr size_t kFullVertices = 1u << 20;
    static constexpr size_t kFullCommands = 1u << 16;
    // Texels of triangles drawn again as they were, across all bands: a full-screen
    // background and a window over it at 1600 x 900 with room to spare.
    static constexpr size_t kSpanCacheBytes = size_t{48} << 20;

    struct SCommand {
        bool clear;
        std::uint32_t value;       // clear
        size_t firstRect, rects;   // clear
        SDrawSetup setup;          // draw; its states point into m_states
        D3DPRIMITIVETYPE type;
        UINT primitives;
        size_t firstVertex;
    };

    static void RunBand(void* self, UINT band);
    void Draw(CDrawPipeline& pipeline, std::int32_t top, std::int32_t bottom) const;

    CPixelStore* m_target = nullptr;
    std::vector<SCommand> m_commands;
    std::vector<SVertex> m_vertices;
    std::vector<SClipRect> m_rects;
    std::vector<std::unique_ptr<SDeviceStates>> m_states; // the first m_usedStates in use
    size_t m_usedStates = 0;
    std::vector<CSoftTexture*> m_heldTextures;
    std::vector<CSoftPixelShader*> m_heldPrograms;
    bool m_hasProgram = false;
    // One pipeline per band, kept with their buffers from frame to frame.
    std::vector<std::unique_ptr<CDrawPipeline>> m_pipelines;
    UINT m_bands = 1;
};

} // namespace platform::d3d9
