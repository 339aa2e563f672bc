#pragma once

// Internal to netlib: bounds on what a server answer may unpack to.

#include <cstdint>

namespace netlib::detail {

// Gzip answers unpack to at most this many bytes: server answers are outside input.
constexpr uint32_t kDefaultMaxDecodedAnswer = 256u * 1024u * 1024u;

uint32_t GetMaxDecodedAnswer();

// For tests only, so that the bound can be passed without a quarter-gigabyte answer.
// 0 brings the default back.
void ReplaceMaxDecodedAnswerForTesting(uint32_t limit);

} // namespace netlib::detail
