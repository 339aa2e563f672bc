// Particle system XML: whatever record the reader gives has sound key strings, since the
// factory hashes them and systems view them in place.
#include "engine/graphics/ParticleParams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<zj::graphics::SParticleParams> params =
        zj::graphics::ParseParticleXml(reinterpret_cast<const char*>(data), size);
    if (params && (!params->assetId.IsValid() || !params->texId.IsValid()))
        std::abort();
    return 0;
}
