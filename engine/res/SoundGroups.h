#pragma once

#include "engine/core/KeyString.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>

// The one-byte group codes that sound types and playing sounds store, and their names:
// 0 "other", 1 "sound", 2 "music", 3 "voice", and the custom groups of
// "properties/custom_sound_groups.xml", read once on first use.
namespace zj::res {

// The code of a group name (exact case); 0 after an error on channel "sound" when unknown.
uint8_t GroupCodeOf(const zj::core::CKeyString& name);
// The name of a group code; "other" after an error on channel "sound" when unknown.
CAssetKey GroupNameOf(uint8_t code);
// Forgets the custom groups; the next lookup reads the file again.
void DestroyCustomSoundGroups();

} // namespace zj::res
