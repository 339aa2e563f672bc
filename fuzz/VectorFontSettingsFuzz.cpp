// Vector font settings documents; whatever they hold, the metrics stay consistent and the
// scale stays positive.
#include "engine/fonts/VectorFontSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::fonts::CVectorFontSettings settings;
    if (!settings.Load(data, size))
        return 0;
    const auto ascent = static_cast<int32_t>(
        static_cast<uint32_t>(settings.metrics.pixelHeight) - static_cast<uint32_t>(settings.metrics.descent));
    if (settings.metrics.ascent != ascent)
        std::abort();
    if (!(settings.scaleX > 0) || !(settings.scaleY > 0))
        std::abort();
    return 0;
}
