#pragma once

// A WebM (VP8) video played into a texture that the renderer draws like any image.
// Playback time follows the frame clock (Update); frames are decoded when a Draw finds
// the time outside the shown frame, on the main thread or one frame ahead on the engine
// thread pool. Main thread only.
#include "engine/core/Color.h"
#include "engine/core/KeyString.h"

#include <cstdint>
#include <memory>

namespace zj::graphics {

class CRenderer;

class CVideo {
public:
    // Colour video and its mask video; the opaque video always answers false.
    virtual bool LoadWithMask(const uint8_t* colour, uint32_t colourSize, const uint8_t* alpha,
                              uint32_t alphaSize) = 0;
    // The translucent video always answers false. The data must outlive the load.
    virtual bool Load(const uint8_t* data, uint32_t size) = 0;
    virtual ~CVideo() = default;
    // Stops any decoding, closes the streams and releases the texture.
    virtual void Unload() = 0;
    // Pauses nest: every Pause needs its Resume.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Plays on from ms; nothing at or past the duration.
    virtual void Seek(uint32_t ms) = 0;
    // Advances the picture (unless paused) and draws it; a width or height below 0 is
    // the video's own.
    virtual void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) = 0;
    virtual void DrawSized(CRenderer& renderer, float x, float y, float width, float height) = 0;
    virtual void DrawAt(CRenderer& renderer, float x, float y) = 0;
    // Adds the frame time while loaded and not paused.
    virtual void Update() = 0;
    virtual uint32_t GetTime() const = 0;
    virtual uint32_t GetDuration() const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual void SetLooping(bool looping) = 0;
};

// A translucent video when alpha data is given, else an opaque one. Null (and the
// success flag false) for a name containing ".ogv"; a video that fails to load is still
// returned, with the success flag false, and draws nothing.
std::unique_ptr<CVideo> CreateVideo(const zj::core::CKeyString& fileName, const uint8_t* colour, uint32_t colourSize,
                                    const uint8_t* alpha, uint32_t alphaSize, bool* success);

} // namespace zj::graphics
