#pragma once

// Attribute readers shared by the render effects' loaders.
#include "engine/core/SettingsGroup.h"

#include <string>

namespace zj::graphics {

// The attribute's text, or null when the node has no such attribute.
const std::string* FindAttribute(const zj::core::CSettingsGroup& node, const char* name);
// The attribute as a float; a missing attribute or number reads 0.
float AttributeFloat(const zj::core::CSettingsGroup& node, const char* name);
// A present attribute sets the flag: true only for the exact text "true".
void ReadBool(const zj::core::CSettingsGroup& node, const char* name, bool& flag);
// Up to count space-separated numbers; missing ones read 0.
void ParseFloats(const std::string& text, float* out, int count);
void ParseInts(const std::string& text, int* out, int count);

} // namespace zj::graphics
