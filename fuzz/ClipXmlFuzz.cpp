// Clip XML: whatever the reader accepts must be clip data that the validator accepts.
#include "engine/misc/anim/ClipData.h"
#include "engine/misc/anim/ClipXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char* clip = nullptr;
    if (!zj::misc::anim::ParseClipXml(&clip, reinterpret_cast<const char*>(data), size))
        return 0;
    const auto* header = reinterpret_cast<const zj::misc::anim::ClipDataHeader*>(clip);
    if (!zj::misc::anim::ValidateClipData(clip, header->totalSize))
        std::abort();
    delete[] clip;
    return 0;
}
