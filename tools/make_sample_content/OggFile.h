#pragma once

#include "tools/make_sample_content/Synth.h"

#include <cstdint>
#include <vector>

namespace zj::tools::sample {

// Mono samples as an Ogg Vorbis stream from libvorbisenc at the given quality (-0.1 to
// 1), under a fixed stream serial so that the same samples always give the same bytes.
std::vector<uint8_t> EncodeOgg(const CSamples& samples, float quality, int serial);

} // namespace zj::tools::sample
