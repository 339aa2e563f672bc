// Frame captures: read from bytes as the frame benchmark and the tests read their files.
#include "platform/d3d9/testing/FrameCapture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    platform::d3d9test::SFrameCapture capture;
    std::string error;
    platform::d3d9test::ReadFrameCapture(bytes, &capture, &error);
    return 0;
}
