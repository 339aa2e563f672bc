// The settings reader: a settings document read into a group of its own.
#include "engine/core/SettingsGroup.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::core::CSettingsGroup group;
    zj::core::CSettingsGroup::LoadXmlFromMemory(group, data, size);
    return 0;
}
