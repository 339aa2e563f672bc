#pragma once

// Internal to netlib: one answer header line as libcurl hands it over.

#include <string>

namespace netlib::detail {

// A field line "Name: value": the value without the blanks and tabs around it and
// without the line end. False for a line without a colon.
bool ParseHeaderLine(const std::string& line, std::string& name, std::string& value);

} // namespace netlib::detail
