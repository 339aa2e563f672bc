#pragma once

#include "netlib/src/NetworkData.h"

// Stateless conversions of a buffer into another form. An empty input (no block or size
// 0) gives an empty result; so does a failure inside.
namespace netlib {

// Standard alphabet with "=" padding, on one line.
NetworkData ToBase64(const NetworkData& data);
// Decodes one-line base64 text; text that is not base64 gives an empty result.
NetworkData FromBase64(const NetworkData& text);
// Two lower-case hexadecimal digits per byte, high half first; no terminating zero.
NetworkData ToHex(const NetworkData& data);
// Letters, digits and "-._~" stay, every other byte (zero included) becomes "%XX". When
// escaping fails the input comes back unchanged.
NetworkData UrlEscape(const NetworkData& data);

} // namespace netlib
