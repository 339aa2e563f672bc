// The texture containers: a PVR header, and an LZO container unwrapped and its PVR
// header read.
#include "engine/graphics/PvrContainer.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::graphics::CPvrInfo info;
#ifdef ZJ_FUZZ_LZO
    zj::graphics::CLzoOutput output;
    if (!zj::graphics::DecompressLzoContainer(data, static_cast<uint32_t>(size), &output))
        return 0;
    zj::fuzz::Touch(output.data, output.size);
    if (zj::graphics::ParsePvrInfo(output.data, output.size, &info))
        zj::fuzz::Touch(output.data + zj::graphics::kPvrHeaderSize, info.dataSize);
#else
    if (zj::graphics::ParsePvrInfo(data, static_cast<uint32_t>(size), &info))
        zj::fuzz::Touch(data + zj::graphics::kPvrHeaderSize, info.dataSize);
#endif
    return 0;
}
