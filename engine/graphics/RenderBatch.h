#pragma once

// The vertex batch and device-state cache: it keeps what it wants sent and what it
// last sent of every state it handles, collects pre-transformed vertices in one
// client-memory buffer and draws each run of equal states with one DrawPrimitiveUP.
// It also runs the scene: begin, clear, end and present with an event-query throttle
// that keeps frames from queueing up.
#include "engine/core/Color.h"
#include "engine/graphics/RenderSnapshot.h"
#include "engine/graphics/RenderTypes.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zj::graphics {

class CShader;

// One adapter display mode; only 32-bit modes are listed, so the colour flag is set.
struct CD3D9DisplayMode {
    uint32_t width;
    uint32_t height;
    bool colorFlag;
};

class CRenderBatch {
public:
    static constexpr uint32_t kStageCount = 2;
    static constexpr uint32_t kStageSlots = 25;
    static constexpr uint32_t kBufferBytes = 192000;

    // One texture stage as wanted or as sent: its texture and its state slots, indexed
    // like the device's texture stage states.
    struct CStageRecord {
        platform::IDirect3DTexture9* texture;
        uint32_t slots[kStageSlots];
    };

    CRenderBatch();
    CRenderBatch(const CRenderBatch&) = delete;
    CRenderBatch& operator=(const CRenderBatch&) = delete;

    // Appends vertices of a kind (see EPrimitiveKind); the buffered run is drawn first
    // when the kind, the vertex format or a wanted state differs. Of a list kind only
    // whole primitives are drawn: a trailing part is dropped before the next append.
    // Dropped while drawing is disabled.
    void AddPrimitives(int32_t kind, const void* vertices, uint32_t count, uint32_t fvf, uint32_t stride);
    void Flush();
    bool NeedsApply() const;
    // Sends every wanted state that differs from what was sent (all with force).
    void ApplyStates(bool force);
    void ApplyBlendModes(bool force);

    // The fixed device states, after every device creation or reset; false without a device.
    bool InitRenderStates();
    bool BeginScene();
    bool Clear(const CColor& color);
    bool EndScene();
    void ListDisplayModes(std::vector<CD3D9DisplayMode>& modes) const;

    // Wanted values; a different value marks the states as changed.
    void SetWantedShader(std::shared_ptr<CShader> shader);
    void SetWantedBlendMode(int32_t mode);
    void SetWantedAlphaBlendMode(int32_t mode);
    void SetWantedTexture(uint32_t stage, platform::IDirect3DTexture9* texture);
    // Null is the back buffer.
    void SetWantedRenderTarget(platform::IDirect3DTexture9* texture);
    // The stage's state slot, by its index in the stage record.
    void SetWantedStageSlot(uint32_t stage, uint32_t slot, uint32_t value);

    const std::shared_ptr<CShader>& GetWantedShader() const { return m_wantedShader; }
    int32_t GetWantedBlendMode() const { return m_wantedBlend; }
    int32_t GetWantedAlphaBlendMode() const { return m_wantedAlphaBlend; }
    platform::IDirect3DTexture9* GetWantedTexture(uint32_t stage) const { return m_wanted[stage].texture; }
    platform::IDirect3DTexture9* GetWantedRenderTarget() const { return m_wantedTarget; }
    const CStageRecord& GetWantedStage(uint32_t stage) const { return m_wanted[stage]; }
    const CStageRecord& GetAppliedStage(uint32_t stage) const { return m_applied[stage]; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    bool AreStatesChanged() const { return m_statesChanged; }

    // Render effects switch drawing off and on inside a scene.
    void SetDrawingEnabled(bool enabled) { m_drawingEnabled = enabled; }
    bool IsDrawingEnabled() const { return m_drawingEnabled; }

    // Asks for the next frame to be recorded; it takes effect at the next BeginScene.
    void SetCaptureStatistics(bool capture) { m_captureRequested = capture; }
    bool IsCapturing() const { return m_snapshot != nullptr; }
    // The record of the frame being captured, or null.
    const CRenderSnapshot* GetSnapshot() const { return m_snapshot.get(); }
    // The local time the snapshot file is named after.
    void SetSnapshotClock(LocalTimeSource clock) { m_snapshotClock = std::move(clock); }

    bool IsThrottleOn() const { return m_throttleOn; }
    // How the throttle waits between polls of its query (milliseconds, always 0).
    void SetThrottleSleep(std::function<void(uint32_t)> sleep) { m_sleep = std::move(sleep); }

private:
    static constexpr uint32_t kNoPrimitiveType = 0x7FFFFFFF;

    void SendStage(platform::IDirect3DDevice9* device, uint32_t stage, bool force);
    void SendRenderTarget(platform::IDirect3DDevice9* device);
    void SendShader(platform::IDirect3DDevice9* device);
    void ClearWantedTextures();
    // The query that Present is made to wait for, or null.
    platform::IDirect3DQuery9* IssueThrottleQuery(platform::IDirect3DDevice9* device);
    void WaitForQuery(platform::IDirect3DQuery9* query);
    void WriteSnapshot();

    bool m_throttleOn = true;
    bool m_statesChanged = false;
    bool m_captureRequested = false;
    bool m_drawingEnabled = false;
    CStageRecord m_wanted[kStageCount]{};
    CStageRecord m_applied[kStageCount]{};
    int32_t m_wantedBlend = BlendNormal;
    int32_t m_appliedBlend = 0;
    int32_t m_wantedAlphaBlend = AlphaBlendAdditive;
    int32_t m_appliedAlphaBlend = 0;
    std::shared_ptr<CShader> m_wantedShader;
    std::shared_ptr<CShader> m_appliedShader;
    platform::IDirect3DTexture9* m_wantedTarget = nullptr;
    platform::IDirect3DTexture9* m_appliedTarget = nullptr;
    uint32_t m_primitiveType = kNoPrimitiveType;
    int32_t m_kind = 0;
    uint32_t m_fvf = 0;
    uint32_t m_stride = 0;
    uint32_t m_vertexCount = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    std::unique_ptr<CRenderSnapshot> m_snapshot;
    LocalTimeSource m_snapshotClock;
    std::function<void(uint32_t)> m_sleep;
};

} // namespace zj::graphics
