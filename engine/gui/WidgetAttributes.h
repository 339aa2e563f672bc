#pragma once

// Readers of the numeric and boolean attributes of widget layouts. Layouts come from
// packages and shared folders, so a value that is not one number as a whole is logged
// on channel "gui" and treated as absent; an empty value reads 0.
#include "engine/core/SettingsGroup.h"

#include <cstdint>

namespace zj::gui {

// True and out set when the attribute is present and a valid number (empty reads 0).
bool ReadAttributeFloat(const zj::core::CSettingsGroup& node, const char* name, float& out);
bool ReadAttributeInt(const zj::core::CSettingsGroup& node, const char* name, int32_t& out);
// True when the attribute is present; value is true only for the exact text "true".
bool ReadAttributeBool(const zj::core::CSettingsGroup& node, const char* name, bool& value);
// The attribute's text, or null when absent.
const std::string* FindWidgetAttribute(const zj::core::CSettingsGroup& node, const char* name);

} // namespace zj::gui
