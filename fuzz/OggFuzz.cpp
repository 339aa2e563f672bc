// Ogg Vorbis in memory: the headers read, the length scanned, the whole stream decoded,
// then a seek to the middle and a rewind that decodes again.
#include "engine/sound/openal/OggStream.h"

#include <cstddef>
#include <cstdint>

namespace {

void DecodeAll(zj::sound::COggStream& stream)
{
    int16_t pcm[2048];
    for (int chunk = 0; chunk < 512 && !stream.IsFinished(); ++chunk) {
        if (stream.Decode(pcm, sizeof(pcm)) == 0)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    zj::sound::COggStream stream;
    if (!stream.Open(data, static_cast<uint32_t>(size)))
        return 0;
    const double length = stream.GetLength();
    DecodeAll(stream);
    stream.Seek(length / 2);
    stream.Decode(nullptr, 4096);
    if (stream.Rewind())
        DecodeAll(stream);
    return 0;
}
