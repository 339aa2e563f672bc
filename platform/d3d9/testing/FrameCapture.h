#pragma once

// A captured frame read back from its file (platform/d3d9/CaptureFormat.h), every size
// and count checked against the format's limits before anything is allocated for it,
// and every texture a record names stored before it.
#include "platform/d3d9/CaptureFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d9test {

struct SCaptureTexture {
    std::uint64_t hash;
    std::uint32_t width, height;
    std::vector<std::uint32_t> texels; // BGRA8, width per row
};

struct SCaptureVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

// One call; only the fields of its kind are filled.
struct SCaptureCall {
    d3d9::capture::ERecord kind = d3d9::capture::ERecord::Draw;
    // Target
    std::uint32_t target = 0, width = 0, height = 0, format = 0;
    int content = -1; // texture index of the target's first content, or -1
    bool restore = false; // the content is read: the target's next call is not a whole clear
    // Clear
    std::uint32_t flags = 0, colour = 0;
    std::vector<std::array<std::int32_t, 4>> rects;
    // States: render, then stage, then sampler states
    std::vector<std::uint32_t> states;
    // Textures: texture index per stage, -1 for none
    std::array<int, d3d9::capture::kStages> textures{};
    // Draw
    std::uint32_t primitiveType = 0, primitives = 0;
    std::vector<SCaptureVertex> vertices;
};

struct SFrameCapture {
    std::uint32_t width = 0, height = 0; // the back buffer, target 0
    std::vector<SCaptureTexture> textures;
    std::vector<SCaptureCall> calls;
    // The size and format of each target id.
    struct STarget {
        std::uint32_t width, height, format;
    };
    std::vector<STarget> targets;
};

// False with a message naming the fault and where it lies when the bytes are not a
// whole, well-formed capture.
bool ReadFrameCapture(const std::vector<std::uint8_t>& bytes, SFrameCapture* capture, std::string* error);
// The same for a file; false also when it cannot be read or is larger than a capture can be.
bool ReadFrameCaptureFile(const std::string& path, SFrameCapture* capture, std::string* error);

} // namespace platform::d3d9test
