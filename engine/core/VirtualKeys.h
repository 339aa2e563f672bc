#pragma once

#include <cstdint>

namespace zj::core {

// Engine key codes of virtual keys: digits and letters keep their code, the keys of the
// table in VirtualKeys.cpp get codes from 10000 on, and every other key gives 0.
uint32_t TranslateVirtualKey(uint32_t virtualKey);

} // namespace zj::core
