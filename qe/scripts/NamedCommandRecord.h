#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qe::scripts {

// A named-command record of one argument, as the converter writes it.
inline constexpr size_t kNamedCommandRecordSize = 300;

// Fills buffer (300 bytes) with the record of command name with one argument
// (argumentName, argumentValue), so that it can be handed to CCommandRegistry::Create.
// False, with the buffer left zeroed, when a text does not fit a key string (87 bytes).
bool BuildNamedCommandRecord(uint8_t (&buffer)[kNamedCommandRecordSize], std::string_view name,
                             std::string_view argumentName, std::string_view argumentValue);

} // namespace qe::scripts
