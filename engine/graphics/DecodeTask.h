#pragma once

// The look-ahead jobs of the WebM videos on the engine thread pool: decode the frame
// after the shown one and convert it into the video's ahead buffer. The owning video
// reads the counts and the buffer only after waiting for the task.
#include "engine/graphics/WebMStream.h"
#include "engine/mt/ThreadPool.h"

#include <cstdint>

namespace zj::graphics {

// Where a task converts to: the buffer and its size in pixels.
struct SDecodeTarget {
    uint8_t* pixels = nullptr;
    uint32_t rowWidth = 0;
    uint32_t rows = 0;
};

class CDecodeTask : public zj::mt::CThreadPool::CTask {
public:
    CDecodeTask(const void* owner, CWebMStream* stream) : m_owner(owner), m_stream(stream) {}

    bool Run(const zj::mt::CThreadPool::CWorker& worker) override;

    SDecodeTarget target;
    uint32_t count = 0; // frames decoded ahead of the cursor

private:
    const void* m_owner;
    CWebMStream* m_stream;
};

class CDecodeTaskTranslucent : public zj::mt::CThreadPool::CTask {
public:
    // Which streams to decode ahead.
    enum ESelector : int32_t { DecodeBoth = 0, DecodeColour = 1, DecodeAlpha = 2 };

    CDecodeTaskTranslucent(const void* owner, CWebMStream* colour, CWebMStream* alpha)
        : m_owner(owner), m_colour(colour), m_alpha(alpha)
    {
    }

    bool Run(const zj::mt::CThreadPool::CWorker& worker) override;

    SDecodeTarget target;
    uint32_t colourCount = 0;
    uint32_t alphaCount = 0;
    int32_t selector = DecodeBoth;

private:
    const void* m_owner;
    CWebMStream* m_colour;
    CWebMStream* m_alpha;
};

} // namespace zj::graphics
