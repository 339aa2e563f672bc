#pragma once

// A video of a colour stream and a mask stream whose luma is the alpha channel.
// Width, height and duration are the colour stream's.
#include "engine/graphics/DecodeTask.h"
#include "engine/graphics/VideoPlayback.h"

#include <memory>

namespace zj::graphics {

class CWebMTranslucentVideo : public CVideoPlayback {
public:
    CWebMTranslucentVideo();
    ~CWebMTranslucentVideo() override;

    bool LoadWithMask(const uint8_t* colour, uint32_t colourSize, const uint8_t* alpha, uint32_t alphaSize) override;
    bool Load(const uint8_t*, uint32_t) override { return false; }
    void Unload() override;

    const CWebMStream& GetColourStream() const { return m_colour; }
    const CWebMStream& GetAlphaStream() const { return m_alpha; }
    // The streams the next look-ahead decodes (CDecodeTaskTranslucent::ESelector).
    int32_t GetSelector() const { return m_task != nullptr ? m_task->selector : -1; }

protected:
    void Advance(int64_t t) override;
    void ResetIntervals() override;
    int64_t StreamDuration() const override { return m_colour.GetDuration(); }

private:
    void CloseStreams();
    // Cancels the look-ahead and moves both cursors level with their decoders.
    void SettleTask();
    // True when the task's picture is the one for t.
    bool TaskHolds(int64_t t) const;
    void ReadShown();
    void StartLookAhead();

    CWebMStream m_colour;
    CWebMStream m_alpha;
    std::unique_ptr<CDecodeTaskTranslucent> m_task;
    SFrameInterval m_shownColour, m_nextColour;
    SFrameInterval m_shownAlpha, m_nextAlpha;
};

} // namespace zj::graphics
