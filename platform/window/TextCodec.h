#pragma once

// UTF-8 and UTF-16 for the window layer's text: titles, typed characters and the
// clipboard. The engine's codec sits above this layer, so it keeps its own small one.
// Broken sequences become U+FFFD.
#include <string>
#include <string_view>

namespace platform::window {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace platform::window
