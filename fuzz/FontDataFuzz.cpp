// Font data blocks: the checker must refuse every block that is not well made.
#include "engine/fonts/FontData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::fonts::CheckFontData(data, size);
    return 0;
}
