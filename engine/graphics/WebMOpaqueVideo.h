#pragma once

// A video of one WebM stream, drawn opaque.
#include "engine/graphics/DecodeTask.h"
#include "engine/graphics/VideoPlayback.h"

#include <memory>

namespace zj::graphics {

class CWebMOpaqueVideo : public CVideoPlayback {
public:
    CWebMOpaqueVideo();
    ~CWebMOpaqueVideo() override;

    bool LoadWithMask(const uint8_t*, uint32_t, const uint8_t*, uint32_t) override { return false; }
    bool Load(const uint8_t* data, uint32_t size) override;
    void Unload() override;

    const CWebMStream& GetStream() const { return m_stream; }

protected:
    void Advance(int64_t t) override;
    void ResetIntervals() override;
    int64_t StreamDuration() const override { return m_stream.GetDuration(); }

private:
    // Cancels the look-ahead and moves the cursor level with the decoder.
    void SettleTask();
    void StartLookAhead();

    CWebMStream m_stream;
    std::unique_ptr<CDecodeTask> m_task;
    SFrameInterval m_shown;
    SFrameInterval m_next;
};

} // namespace zj::graphics
